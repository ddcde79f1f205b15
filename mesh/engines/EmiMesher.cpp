/*
 * Drives the EMI triangle mesher over a list set that the caller's arrays hold and that is changed
 * in place, and keeps the mesher's process-wide settings in Engines().emi. RunEmiMesher wraps
 * RunStages, which runs the stages in a fixed order and writes a listing between them. The spacing
 * registry is filled while fixed nodes are gathered, and the graded stage reads it back through
 * EmiGetNodeWithSpacing. The refinement map built from the current structure pairs engine nodes
 * with structure nodes for that same lookup. The run's stop paths and the out-of-memory path empty
 * the registry.
 */
#include "mesh/engines/EmiMesher.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "geometry/GeomTolerance.h"
#include "mesh/engines/BoundaryListEdits.h"
#include "mesh/engines/ContourTables.h"
#include "mesh/engines/ElementArray.h"
#include "mesh/engines/EngineCodes.h"
#include "mesh/engines/EngineNodeList.h"
#include "mesh/engines/EngineState.h"
#include "mesh/engines/ExtStructureInterface.h"
#include "mesh/engines/FrontTriangulator.h"
#include "mesh/engines/GradedNodes.h"
#include "mesh/engines/GridNodes.h"
#include "mesh/engines/MeshSmoothing.h"

namespace {
// Bits of the size record's mode: default size, user sizes, and a default refinement handed to the
// structure.
constexpr std::int16_t kSizeDefault = 1;  // size record mode bits
constexpr std::int16_t kSizeUser = 2;
constexpr std::int16_t kSizeDefaultRefinement = 4;
// Bounds the scan for the 0 terminator of a list the mesher does not own.
constexpr std::int32_t kMaxListLook = 9999;

EmiSettings& Emi() { return Engines().emi; }

std::int16_t OptionFlags() {
  const QUARNOPT* o = Emi().currentOptions;
  // When no options are set, every option flag reads as clear.
  return o != nullptr ? o->flags : 0;
}

std::int32_t NodeCountOf(const std::int32_t* list) {
  std::int32_t n = 0;
  while (n < kMaxListLook && list[n] != 0) ++n;
  // For example, {5, 8, 0} gives 2, and a list with no 0 among its first 9,999 items gives -1.
  return n < kMaxListLook ? n : -1;
}
}  // namespace

// ---- Settings ----------------------------------------------------------------------

std::int32_t EmiSetQuickMode(std::int32_t quick) { return Emi().quickMode = quick; }
std::int32_t EmiGetQuickMode() { return Emi().quickMode; }
MeshSizeRecord* EmiGetSizeRecord() { return &Emi().sizeRecord; }
void EmiSetElementSize(double size) { Emi().sizeRecord.size = size; }
void EmiSetSecondSize(double size) { Emi().sizeRecord.secondSize = size; }
void EmiSetUserNodeList(std::int32_t* list) { Emi().userNodeList = list; }
std::int32_t* EmiGetUserNodeList() { return Emi().userNodeList; }
void EmiSetFixedNodeList(std::int32_t* list) {
  Emi().fixedNodeList = list;
  // Clearing the used mark lets the new list serve one more registration.
  Emi().fixedNodeListUsed = false;
}
QUARNOPT* EmiGetCurrentOptions() { return Emi().currentOptions; }
void EmiSetTargetSize(double size) { Emi().targetSize = size; }
double EmiGetTargetSize() { return Emi().targetSize; }
std::int32_t EmiSetTargetSizeFixed(std::int32_t fixed) { return Emi().targetSizeFixed = fixed; }
std::int32_t EmiIsTargetSizeFixed() { return Emi().targetSizeFixed; }
// Null becomes the empty string, which WriteEmiList takes as "write no listing".
void EmiSetListingDirectory(const char* directory) { Emi().listingDirectory = directory != nullptr ? directory : ""; }

// ---- Spacing registry ------------------------------------------------------------

std::int16_t RegisterSpacingNodeArray(const std::int32_t* nodes, std::int32_t n) {
  EmiSettings& s = Emi();
  // A stored fixed list replaces the given nodes on the first registration after it is set; later
  // calls register nothing and answer 0.
  if (s.fixedNodeList != nullptr) {
    if (s.fixedNodeListUsed) return 0;
    s.fixedNodeListUsed = true;
    nodes = s.fixedNodeList;
    n = NodeCountOf(nodes);
    if (n < 0) return -1;
  }
  // The fixed list stays marked used even when this mode check then declines the registration.
  if ((s.sizeRecord.mode & kSizeDefault) == 0 || (OptionFlags() & QUARN_FLAG_NODE_PREPASS) == 0) return 0;
  // Nodes are appended without removing duplicates, and all of them share one spacing: the size
  // record's size at the latest registration.
  s.spacingNodeRegistry.nodes.insert(s.spacingNodeRegistry.nodes.end(), nodes, nodes + n);
  s.spacingNodeRegistry.spacing = s.sizeRecord.size;
  return 0;
}

std::int16_t RegisterSpacingNodes(const std::int32_t* list) {
  // The given list is not scanned while a fixed list is stored, since that list would replace it
  // anyway.
  if (Emi().fixedNodeList != nullptr) return RegisterSpacingNodeArray(nullptr, 0);
  const std::int32_t n = NodeCountOf(list);
  if (n < 0) return -1;
  return RegisterSpacingNodeArray(list, n);
}

std::int32_t* EmiCopySpacingRegistry(std::int32_t* count) {
  const std::vector<std::int32_t>& nodes = Emi().spacingNodeRegistry.nodes;
  // count is zeroed first, so both null answers leave it at 0.
  if (count != nullptr) *count = 0;
  if (nodes.empty()) return nullptr;
  std::int32_t* copy = AllocNodeArray(static_cast<std::int64_t>(nodes.size()));
  if (copy == nullptr) return nullptr;
  std::copy(nodes.begin(), nodes.end(), copy);
  if (count != nullptr) *count = static_cast<std::int32_t>(nodes.size());
  return copy;
}

void EmiClearSpacingRegistry() { Emi().spacingNodeRegistry.nodes.clear(); }

std::int32_t EmiReloadSizeRecord() {
  const std::int16_t mode = Emi().sizeRecord.mode;
  if ((mode & kSizeDefault) != 0) EmiClearSpacingRegistry();
  return (mode & kSizeUser) != 0 ? 1 : 0;
}

std::int16_t EmiAuxiliarySetting(std::int16_t value) {
  if (value >= 0) Emi().auxiliarySetting = value;
  return Emi().auxiliarySetting;
}

namespace {
// The node's spacing: its refinement record's size when the node is in the
// refinement map and that size is positive, else the registry's spacing when
// the node is registered, else -1.
double NodeSpacing(std::int32_t node) {
  const EmiSettings& s = Emi();
  const RefinementNodeMap& map = s.refinementNodeMap;
  // A mapped node whose structure gives a positive refinement size wins; a mapped node with no
  // structure or no positive size breaks out and falls back to the registry.
  for (std::size_t i = 0; i < map.engineNodes.size(); ++i) {
    if (map.engineNodes[i] != node) continue;
    ExtStructureInterface* structure = GetCurrentStructure();
    if (structure != nullptr) {
      const double size = structure->GetRefinementRecord(map.structureNodes[i]).size;
      if (size > 0.0) return size;
    }
    break;
  }
  for (std::int32_t n : s.spacingNodeRegistry.nodes) {
    if (n == node) return s.spacingNodeRegistry.spacing;
  }
  return -1.0;
}
}  // namespace

std::int16_t EmiGetNodeWithSpacing(std::int32_t node, double* x, double* y, double* spacing) {
  *x = *y = *spacing = 0.0;
  const double h = NodeSpacing(node);
  // A node without spacing is answered as -1 even when its coordinates exist.
  if (h < 0.0) return -1;
  const EngineBridge& b = EngineGetBridge();
  double px = 0.0;
  double py = 0.0;
  // The outputs stay zero when the coordinates cannot be read.
  if (b.getNodeNormalized == nullptr || b.getNodeNormalized(node, &px, &py) != 0) return -1;
  *x = px;
  *y = py;
  *spacing = h;
  return 0;
}

// ---- Stage 1 -----------------------------------------------------------------------

namespace {
// The structure's usable refinement points in the plane, made engine nodes;
// the map pairs them with their structure nodes.
std::vector<std::int32_t> CollectRefinementNodes() {
  EmiSettings& s = Emi();
  std::vector<std::int32_t> collected;
  ExtStructureInterface* structure = GetCurrentStructure();
  // The map is rebuilt on each collection, so it pairs only the nodes of the latest stage 1.
  s.refinementNodeMap.structureNodes.clear();
  s.refinementNodeMap.engineNodes.clear();
  if (structure == nullptr) return collected;
  const std::int16_t mode = s.sizeRecord.mode;
  structure->SetNodePrepassFlag((mode & kSizeUser) != 0);
  // The size record's size, third and fourth values and mode become the structure's default
  // refinement before its nodes are inspected.
  if ((mode & kSizeDefaultRefinement) != 0) {
    RefinementRecord r;
    r.size = s.sizeRecord.size;
    r.second = s.sizeRecord.thirdValue;
    r.third = s.sizeRecord.fourthValue;
    r.flags = mode;
    structure->SetDefaultRefinement(&r);
  }
  const EngineBridge& b = EngineGetBridge();
  const std::int32_t total = structure->GetNodeCount();
  // Structure nodes are numbered from 1 to the node count.
  for (std::int32_t j = 1; j <= total; ++j) {
    if (structure->IsNodeUsable(j) == 0 || structure->IsRefinementNode(j) == 0) continue;
    Point3D p;
    if (structure->GetNode(j, &p) != 0) continue;
    // Each point is mapped from the structure's local system to global coordinates, then into the
    // meshing step's frame, before the plane test.
    if (b.transformPoint != nullptr) p = b.transformPoint(p);
    if (b.frameToGlobal != nullptr) b.frameToGlobal(&p);
    // A point whose |z| reaches the geometric tolerance is skipped.
    if (!(std::fabs(p.z) < GetGeomTolerance())) continue;
    if (b.addNodeDenormalized == nullptr) continue;
    // The add may answer an existing node, so a refinement point on a contour node gets that
    // node's number, which step 3 can then match.
    const std::int32_t node = b.addNodeDenormalized(p.x, p.y, 1);
    if (node < 1) continue;
    collected.push_back(node);
    s.refinementNodeMap.structureNodes.push_back(j);
    s.refinementNodeMap.engineNodes.push_back(node);
  }
  return collected;
}
}  // namespace

std::int16_t GatherFixedNodes(std::int32_t count, std::int32_t* counts, std::int32_t** lists) {
  EmiSettings& s = Emi();
  const std::int16_t mode = s.sizeRecord.mode;
  const std::int32_t user = UserPointListIndex(count);
  const std::int32_t fixed = FixedNodeListIndex(count);
  // 1. The contours' explicit nodes, each once, in order. A command's
  // operands (a division's count, an arc's or circle's centre and count) are
  // no contour nodes; a list that ends inside a command ends there.
  std::vector<std::int32_t> a;
  for (std::int32_t i = 0; i < ContourListCount(count); ++i) {
    const std::int32_t* list = lists[i];
    if (list == nullptr) continue;
    // Items above 0 are nodes; for example, 3, 4, Arc, 9, 2, 5, End yields nodes 3, 4 and 5,
    // because 9 and 2 are the arc's operands.
    for (std::int32_t j = 0; list[j] != kNodeListEnd;) {
      const std::int32_t item = list[j];
      if (item > 0) {
        a.push_back(item);
        ++j;
        continue;
      }
      std::int32_t operands = 0;
      if (item == kNodeListDivision) operands = 1;
      if (item == kNodeListArc || item == kNodeListArcLong || item == kNodeListCircle) operands = 2;
      ++j;
      // Skipping stops at the end marker, so the outer loop sees the marker next and ends.
      for (std::int32_t o = 0; o < operands && list[j] != kNodeListEnd; ++o) ++j;
    }
  }
  std::int32_t na = static_cast<std::int32_t>(a.size());
  // Only first occurrences are kept, in order, so a contour that repeats its first node
  // contributes it once.
  RemoveDuplicateElements(a.data(), &na, sizeof(std::int32_t), CompareIntValues);
  a.resize(static_cast<std::size_t>(na));
  // A copy of the contour nodes for the on-contour test of step 3.
  const std::vector<std::int32_t> b = a;

  // 2. Default sizes on the graded path: the fixed node list or the contour
  // nodes take the size record's size.
  std::vector<std::int32_t> candidate;
  if ((mode & kSizeDefault) != 0 && (OptionFlags() & QUARN_FLAG_NODE_PREPASS) != 0 && !a.empty()) {
    // When a fixed list is stored, it supplies the candidates (up to its 0 terminator, at most
    // 9,999 items) and also replaces the nodes registered on its first use.
    RegisterSpacingNodeArray(a.data(), na);
    if (s.fixedNodeList != nullptr) {
      for (std::int32_t j = 0; j < kMaxListLook && s.fixedNodeList[j] != 0; ++j) candidate.push_back(s.fixedNodeList[j]);
    } else {
      candidate = a;
    }
  }

  // 3, 4. Refinement points on a contour node or an inner user point.
  std::vector<std::int32_t> q;
  // A collected point is kept when it is in the inner user-point list or equals a contour node.
  if ((mode & (kSizeUser | kSizeDefaultRefinement)) != 0) {
    q = CollectRefinementNodes();
    std::vector<std::int32_t> kept;
    for (std::int32_t n : q) {
      const bool inUser = lists[user] != nullptr && ListHasNode(counts, lists, user, n) != 0;
      bool onContour = false;
      for (std::int32_t m : b) onContour = onContour || m == n;
      if (inUser || onContour) kept.push_back(n);
    }
    q = kept;
    for (std::int32_t n : q) {
      if (lists[user] == nullptr) break;
      // The first occurrence of each kept point is moved out of the user-point list, so list
      // count-3 carries it instead.
      const std::int32_t at = FindElement(lists[user], counts[user], &n, sizeof n, CompareIntValues);
      if (at >= 0) RemoveElementAt(lists[user], &counts[user], at, sizeof n);
    }
    // A user list emptied this way becomes null with count 0.
    if (lists[user] != nullptr && counts[user] == 0) ReplaceNodeList(lists, counts, user, nullptr, 0);
  }

  // 5. List count-3: the candidate content, then the refinement nodes.
  std::vector<std::int32_t> content = candidate;
  content.insert(content.end(), q.begin(), q.end());
  // With no content, list count-3 is left as it was; RunStages does not read this answer but
  // checks the list's count.
  if (content.empty()) return -1;
  std::int32_t* array = AllocNodeArray(static_cast<std::int64_t>(content.size()) + 1);
  if (array == nullptr) return -1;
  for (std::size_t i = 0; i < content.size(); ++i) array[i] = content[i];
  ReplaceNodeList(lists, counts, fixed, array, static_cast<std::int32_t>(content.size()));
  return 0;
}

// ---- Listing ---------------------------------------------------------------------------

namespace {
// The listing file of a stage: <name>_<listing number>.lst in the listing
// directory.
std::filesystem::path EmiListFileName(const char* name) {
  // For example, directory out, name Emi3 and listing number 2 give out/Emi3_2.lst.
  return std::filesystem::path(Emi().listingDirectory) /
         (std::string(name) + "_" + std::to_string(Emi().listingNumber) + ".lst");
}
}  // namespace

void WriteEmiList(const char* name, std::int32_t count, const std::int32_t* counts, std::int32_t* const* lists) {
  if (Emi().listingDirectory.empty() || name == nullptr) return;
  const std::filesystem::path path = EmiListFileName(name);
  // An existing file of that name is overwritten, and a failed open skips the listing without any
  // report.
  std::FILE* f = std::fopen(path.string().c_str(), "wt");
  if (f == nullptr) return;
  const EngineBridge& b = EngineGetBridge();
  for (std::int32_t i = 0; i < count; ++i) {
    std::fprintf(f, "\n\nList #%ld - items %ld\n\n", static_cast<long>(i), static_cast<long>(counts[i]));
    for (std::int32_t j = 0; j < counts[i] && lists[i] != nullptr; ++j) {
      const std::int32_t item = lists[i][j];
      // A negative item is a command, printed with the next item as its operand; that item is then
      // skipped.
      if (item < 0) {
        std::fprintf(f, "cmd %ld(%ld)\n", static_cast<long>(item), static_cast<long>(lists[i][j + 1]));
        ++j;
        continue;
      }
      double x = 0.0;
      double y = 0.0;
      // With no getNode callback, or an unknown node, the coordinates print as 0 0.
      if (b.getNodeNormalized != nullptr) b.getNodeNormalized(item, &x, &y);
      std::fprintf(f, "%8ld: %lg %lg\n", static_cast<long>(item), x, y);
    }
  }
  std::fclose(f);
}

// ---- Driver ------------------------------------------------------------------------------

namespace {
std::int16_t RunStages(std::int16_t type, std::int32_t count, std::int32_t* counts, std::int32_t** lists,
                       QUARNOPT* options, std::int8_t nodesOnly) {
  EmiSettings& s = Emi();
  // Empties the registry so that one run's registrations do not carry into the next.
  auto stop = [&s](std::int16_t code) {
    s.spacingNodeRegistry.nodes.clear();
    return code;
  };
  if (count < kMinEngineLists || counts == nullptr || lists == nullptr) return CodeValue(EmiCode::kTooFewLists);
  if (type != 1 && type != 3) return CodeValue(EmiCode::kBadType);
  const EngineBridge& bridge = EngineGetBridge();
  const EngineAddNodeFn addNode = bridge.addNodeDenormalized != nullptr ? bridge.addNodeDenormalized : nullptr;
  const EngineGetNodeFn getNode = bridge.getNodeNormalized != nullptr ? bridge.getNodeNormalized : nullptr;
  if (addNode == nullptr || getNode == nullptr || options == nullptr) return CodeValue(EmiCode::kCallbackFailed);

  // 1. Current options, cleared cancel slots, the boundary edits' callbacks.
  s.currentOptions = options;
  // Null slots count as empty, so the stages' cancel polls answer 0.
  EmiSetContourCancel(nullptr);
  EmiSetFrontCancel(nullptr);
  EmiSetSmoothCancel(nullptr);
  EmiSetGridCancel(nullptr);
  EmiSetBoundaryCallbacks(addNode, getNode, nullptr);
  // A local copy of the flags, so clearing the pre-pass bit below affects this run only and leaves
  // options->flags as it was.
  std::int16_t flags = options->flags;
  std::int8_t endFlag = 1;
  double endLength = -1.0;

  WriteEmiList("Emi1", count, counts, lists);
  GatherFixedNodes(count, counts, lists);
  // An empty fixed-node list turns the graded path off, and a nodes-only run then answers 0 at
  // once.
  if (counts[FixedNodeListIndex(count)] == 0) {
    flags = static_cast<std::int16_t>(flags & ~QUARN_FLAG_NODE_PREPASS);
    if (nodesOnly != 0) return 0;
  }
  WriteEmiList("Emi2", count, counts, lists);

  std::int16_t code = 0;
  // Grid filling reads the options' own flags, not the local copy.
  const bool uniformFill = (options->flags & QUARN_FLAG_GRID_NODES) != 0;
  if ((flags & QUARN_FLAG_NODE_PREPASS) != 0) {
    if ((code = DropSegmentCommands(count, counts, lists)) != 0) return stop(code);
    WriteEmiList("Emi3", count, counts, lists);
    // The growth ratio is capped at 5; for example, 7.5 runs as 5 and 1.2 runs as given.
    const double ratio = options->growthRatio < 5.0 ? options->growthRatio : 5.0;
    // endFlag and endLength come back from the graded stage and steer edge splitting and grid
    // filling; on the contour path they stay 1 and -1.
    code = GenerateGradedNodes(count, lists, counts, addNode, getNode, &EmiGetNodeWithSpacing, nullptr, ratio,
                               options->maxSize, 1.0, type, &endFlag, &endLength);
    WriteEmiList("Emi4", count, counts, lists);
    // A graded-stage error stops the run only when gradedCodeSwitch is set; otherwise a nodes-only
    // run can still answer it below.
    if (s.gradedCodeSwitch != 0 && code != 0) return stop(code);
    if (uniformFill && endFlag != 0) {
      if ((code = SplitLongBoundaryEdges(count, counts, lists, endLength)) != 0) return stop(code);
    }
    if (nodesOnly != 0) return stop(code);
    if (type == 1) {
      // 6-node triangles need mid-side nodes on the boundary before triangulation.
      if ((code = InsertMidsideNodes(count, counts, lists)) != 0) return stop(code);
    }
  } else {
    if ((code = PrepareContours(count, counts, lists, type, addNode, getNode)) != 0) return stop(code);
  }
  if (uniformFill && endFlag != 0) {
    if ((code = GenerateGridNodes(count, counts, lists, type, addNode, getNode, endLength)) != 0) return stop(code);
  }
  WriteEmiList("Emi5", count, counts, lists);
  if ((code = DropContourNodes(count, counts, lists)) != 0) return stop(code);
  WriteEmiList("Emi6", count, counts, lists);
  std::int32_t elementCount = 0;
  std::int32_t* elements = nullptr;
  // A missing addElement becomes NoCallback, which answers 0 for every element.
  code = TriangulateFront(count, counts, lists, type, &elementCount, &elements, addNode, getNode,
                          bridge.addElement != nullptr ? bridge.addElement : EngineAddElementFn{NoCallback});
  if (code != 0) {
    // The element array from TriangulateFront is freed on each of the three exits that follow.
    std::free(elements);
    return stop(code);
  }
  // Smoothing runs only when the option is exactly 1.
  if (options->smoothing == 1) {
    code = SmoothMesh(count, counts, lists, type, elementCount, elements, getNode,
                      bridge.setNodeDenormalized != nullptr ? bridge.setNodeDenormalized : EngineSetNodeFn{NoCallback},
                      bridge.elementNodes != nullptr ? bridge.elementNodes : EngineElementNodesFn{NoCallback});
    if (code != 0) {
      std::free(elements);
      return stop(code);
    }
  }
  std::free(elements);
  // Only a run that reaches the end clears the options pointer.
  s.currentOptions = nullptr;
  return stop(0);
}
}  // namespace

std::int16_t RunEmiMesher(std::int16_t type, std::int32_t count, std::int32_t* counts, std::int32_t** lists,
                          QUARNOPT* options, const void*, std::int8_t nodesOnly) {
  // std::bad_alloc from any stage's allocations ends here: the registry is emptied and kNoMemory
  // is answered.
  try {
    return RunStages(type, count, counts, lists, options, nodesOnly);
  } catch (const std::bad_alloc&) {
    Engines().emi.spacingNodeRegistry.nodes.clear();
    return CodeValue(EmiCode::kNoMemory);
  }
}

std::int16_t EmiMeshFromLists(const std::int32_t* givenCounts, std::int32_t* const* givenLists, std::int32_t flag,
                              std::int16_t type, EngineAddNodeFn addNode, EngineGetNodeFn getNode, std::int32_t,
                              EngineAddElementFn addElement, std::int32_t) {
  std::int32_t n = 0;
  while (givenCounts[n] != 0) ++n;
  // For example, 2 given lists make a set of 6 lists with flag 0, or 5 with flag set.
  const std::int32_t total = flag != 0 ? n + 3 : n + 4;
  if (total < kMinEngineLists) return CodeValue(EmiCode::kTooFewLists);
  std::vector<std::int32_t> counts(static_cast<std::size_t>(total), 0);
  std::vector<std::int32_t*> lists(static_cast<std::size_t>(total), nullptr);
  auto release = [&lists]() {
    // free on null does nothing, so a partly allocated set is released the same way.
    for (std::int32_t* l : lists) std::free(l);
  };
  for (std::int32_t i = 0; i < total; ++i) {
    std::int32_t items = 0;
    if (i < n) {
      while (givenLists[i][items] != 0) ++items;
      counts[i] = givenCounts[i];
    }
    // Each list gets room for the larger of its item count and its stated count, plus two slots;
    // the lists past the given ones get two slots and count 0.
    lists[i] = AllocNodeArray(std::max(items, counts[i]) + 2);
    if (lists[i] == nullptr) {
      release();
      return -1;
    }
    for (std::int32_t j = 0; j < items; ++j) lists[i][j] = givenLists[i][j];
  }
  std::int16_t code = PrepareContours(total, counts.data(), lists.data(), type, addNode, getNode);
  // The grid stage gets step -1.0, the value the contour path of RunStages also passes.
  if (code == 0) code = GenerateGridNodes(total, counts.data(), lists.data(), type, addNode, getNode, -1.0);
  if (code == 0) {
    std::int32_t made = 0;
    std::int32_t* elements = nullptr;
    code = TriangulateFront(total, counts.data(), lists.data(), type, &made, &elements, addNode, getNode, addElement);
    std::free(elements);
  }
  // The copies are freed whatever the code; the nodes and elements already added stay in the
  // store.
  release();
  return code;
}
