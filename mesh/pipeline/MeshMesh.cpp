/*
 * Runs one meshing engine over the boundary lists that the preparation step left in its
 * implementation object, and lets that engine write nodes and elements into the structure through
 * the Static* callbacks. Generate first builds the four Coons sides, whatever the method. It then
 * takes the Coons, isoparametric or Delaunay branch by the options' method, and records the
 * structure's node and element counts just before each engine runs. Those counts are shared state:
 * RemoveElementsInBlockedRegions and the post-processing's rollback and checks treat only elements
 * from elementsBefore on as new. The engine settings that the Delaunay branch changes are reset
 * before it leaves.
 */
#include "mesh/pipeline/MeshMesh.h"

#include <algorithm>
#include <string>
#include <vector>

#include "geometry/PolygonPredicates.h"
#include "mesh/pipeline/BoundaryChecks.h"
#include "mesh/pipeline/BoundaryLists.h"
#include "mesh/pipeline/BoundaryNodeLists.h"
#include "mesh/pipeline/CoonsSides.h"
#include "mesh/pipeline/DelaunayFeed.h"
#include "mesh/pipeline/MeshPrep.h"
#include "mesh/pipeline/StageTimer.h"
#include "mesh/pipeline/StaticCallbacks.h"
#include "mesh/engines/CoonsMesher.h"
#include "mesh/engines/ContourMeasures.h"
#include "mesh/engines/EmiMesher.h"
#include "mesh/engines/EngineCodes.h"
#include "mesh/engines/EngineState.h"
#include "mesh/engines/ExtStructureInterface.h"
#include "mesh/engines/IsoparametricMesher.h"
#include "mesh/engines/MeshLog.h"
#include "mesh/engines/MeshPipelineState.h"
#include "mesh/engines/QuadConsolidator.h"
#include "mesh/engines/SegmentLists.h"
#include "mesh/engines/StaticInterface.h"
#include "mesh/engines/ViewInterface.h"
#include "modeller/kernel/ModContour.h"

MeshMesh::MeshMesh(MeshPrep* prep, ModContour* structure, QUARNOPT* options, MeshSizeRecord* sizeRecord)
    : structure(structure),
      options(options),
      sizeRecord(sizeRecord),
      impl(std::make_unique<d4MeshMesh>(this)),
      prep(prep) {
  // After these two lines neither pointer is null, so Generate dereferences options and sizeRecord
  // without checks; a null argument leaves the step working on impl's own copy.
  if (this->options == nullptr) this->options = &impl->options;
  if (this->sizeRecord == nullptr) this->sizeRecord = &impl->sizeRecord;
  impl->options.Copy(*this->options);
  impl->sizeRecord = *this->sizeRecord;
}

namespace {

// Snapshot taken just before an engine adds anything; rolling the mesh back means truncating the
// structure to these counts.
void Record(d4MeshMesh& impl, const ModContour* structure) {
  impl.nodesBefore = structure->GetNodeCount();
  impl.elementsBefore = structure->GetElementCount();
}

// Whether the structure holds quadrilaterals and no triangles from `first`
// on: a mesh the consolidation has nothing to do in.
bool OnlyQuadrilaterals(const ModContour* structure, std::int32_t first) {
  // Node counts 3 and 6 count as triangles, 4 and 8 as quadrilaterals, and other sizes are
  // ignored: sizes {4, 8, 2} answer true, {4, 3} false. An empty range answers false, and a
  // negative first is read as 0.
  bool quads = false;
  for (std::size_t e = static_cast<std::size_t>(std::max(first, 0)); e < structure->elements.size(); ++e) {
    const std::size_t n = structure->elements[e].nodeIndices.size();
    if (n == 3 || n == 6) return false;
    quads = quads || n == 4 || n == 8;
  }
  return quads;
}

}  // namespace

std::uint8_t d4MeshMesh::RemoveElementsInBlockedRegions(StaticInterface* /*si*/) {
  MeshMesh& step = *owner;
  d4MeshPrep& d = *step.prep->impl;
  const bool coons = options.method == QUARN_METHOD_COONS;
  // There is nothing to do without blocked lists, and hole lists count only for the Coons method;
  // the answer is 1 on every path.
  if (d.blockedNodeLists.empty() && (!coons || d.holeNodeLists.empty())) return 1;
  std::vector<const std::vector<std::int32_t>*> regions;
  for (const auto& list : d.blockedNodeLists) regions.push_back(&list);
  if (coons)
    for (const auto& list : d.holeNodeLists) regions.push_back(&list);
  std::vector<std::vector<std::int32_t>> loops;
  for (const auto* list : regions) loops.push_back(PlainNodeLoop(*list));

  ModContour* c = step.structure;
  // e is a 0-based position, while the structure's element calls take e + 1. The count is read
  // again on each turn and e is not advanced after a deletion, so the element that then sits at e
  // + 1 is tested next.
  for (std::int32_t e = elementsBefore; e < c->GetElementCount();) {
    const std::int32_t n = c->GetElementNodeCount(e + 1);
    if (n < 3) {
      ++e;
      continue;
    }
    const std::int32_t* buffer = c->GetElementNodes(e + 1);
    // The buffer's first entry is skipped; the n node numbers follow it.
    const std::vector<std::int32_t> nodes(buffer + 1, buffer + 1 + n);
    double cx = 0.0, cy = 0.0;
    std::vector<std::pair<double, double>> at;
    for (const std::int32_t v : nodes) {
      double x = 0.0, y = 0.0;
      StaticGetNodeNormalized(v, &x, &y);
      at.emplace_back(x, y);
      // Each coordinate is divided by n as it is added, so cx and cy end as the mean of the nodes:
      // for a unit square's four corners, (0.5, 0.5).
      cx += x / n;
      cy += y / n;
    }
    bool erased = false;
    for (const auto& loop : loops) {
      // The centroid is tested with last argument 1 and each node with 0. An element goes only
      // when both tests hold for the same loop, so a quadrilateral with its centroid inside and
      // one node outside stays.
      if (PointInNodeContour(cx, cy, loop.data(), &StaticNodeCoordsNormalized, 1) == 0) continue;
      const bool all = std::all_of(at.begin(), at.end(), [&](const auto& p) {
        return PointInNodeContour(p.first, p.second, loop.data(), &StaticNodeCoordsNormalized, 0) != 0;
      });
      if (!all) continue;
      c->DeleteElement(e + 1);
      erased = true;
      break;
    }
    if (!erased) ++e;
  }
  return 1;
}

std::int32_t MeshMesh::Generate(std::int16_t kind) {
  QUARNOPT& o = *options;
  d4MeshPrep& d = *prep->impl;
  const bool skip = o.skipSync != 0;
  StaticInterface si(structure, this, nullptr);
  const CurrentStaticInterfaceScope current(&si);
  InstallStaticBridge();
  MeshPipelineState& state = MeshPipeline();

  std::vector<std::int32_t> s0, s1, s2, s3;
  MeshGener gener(this);
  // The isoparametric and Delaunay branches read s0 as the outer boundary, and Delaunay also
  // passes s1 on. ok starts as this call's result and is only ever lowered, so a failed side build
  // is reported even when the engine succeeds.
  std::int32_t ok = gener.BuildCoonsSides(s0, s1, s2, s3);
  // A Coons failure counted earlier in the run stops this call before any engine is touched.
  if (o.method == QUARN_METHOD_COONS && prep->GetFailureState() != 0) return 0;
  state.normalizer.Clear();
  const bool quick = prep->QuickModeFlag(-1) != 0;
  // Blocked-region removal is skipped only when quick mode and the global flag are both set.
  const bool removeBlocked = !(quick && GetMeshPrepGlobalFlag() != 0);
  std::int16_t c = 0;

  if (o.method == QUARN_METHOD_COONS) {
    WorkingListSet set;
    for (std::vector<std::int32_t>* side : {&s0, &s1, &s2, &s3}) AddEngineList(set, *side);
    std::int32_t** lists = nullptr;
    std::int32_t* counts = nullptr;
    if (BuildBoundaryArrays(&lists, &counts, set) == BoundaryArraysResult::Ok) {
      const std::int16_t v = o.coonsVariant;
      std::int16_t t = o.elementCode;
      // Accepted variants are rotated before the call: 0 becomes 1, 1 becomes 2, anything else 0.
      // Variant 3 turns triangle codes into the matching quadrilateral ones (T6 to Q8), and
      // variant 4 does the reverse. For these variants the last two side counts are zeroed, so the
      // engine sees only the first two sides.
      if (IsShortCodeBelow3(v)) {
        SetCoonsVariant(v == 0 ? 1 : v == 1 ? 2 : 0);
      } else {
        if (v == 3) t = t == QUARN_ELEMENT_T3 ? QUARN_ELEMENT_Q4 : t == QUARN_ELEMENT_T6 ? QUARN_ELEMENT_Q8 : t;
        if (v == 4) t = t == QUARN_ELEMENT_Q4 ? QUARN_ELEMENT_T3 : t == QUARN_ELEMENT_Q8 ? QUARN_ELEMENT_T6 : t;
        counts[2] = 0;
        counts[3] = 0;
      }
      // The workspace is sized by the longest side plus 10, and the 0 keeps a negative count out:
      // side counts 12, 9, 0, 0 give 22.
      AllocCoons(std::max({0, counts[0], counts[1], counts[2], counts[3]}) + 10);
      // MeshCoons points the entries at its own expanded sides, which FreeCoons frees.
      const std::vector<std::int32_t*> ownLists(lists, lists + set.lists.size());
      Record(*impl, structure);
      // With either of the first two sides empty, the mesher does not run, c stays 0, and
      // FreeCoons still follows.
      if (counts[0] != 0 && counts[1] != 0) {
        // The engine points the side entries at its own expanded sides; the
        // arrays built here stay ours to free.
        std::int32_t* sides[4] = {lists[0], lists[1], lists[2], lists[3]};
        c = MeshCoons(counts, sides, t, &StaticAddNode, &StaticGetNode, &StaticAddElement, 1);
        if (c != 0) {
          // The raised failure state makes the next Generate of the run return at once for Coons;
          // the post-processing raises it too on its Coons rejections.
          prep->SetFailureState(prep->GetFailureState() + 1);
          ok = 0;
          // The suffix names the variant as the options give it, not the rotated value passed to
          // the engine.
          const char* suffix = v == 0 ? " TR QUARN_COONS_1" : v == 1 ? " TR QUARN_COONS_2"
                               : v == 2 ? " TR QUARN_COONS_3" : " QUADR";
          MESH_Log::AddFormatted(MESH_LOG_ERROR, "Coons error #%d%s", c, suffix);
        }
      }
      FreeCoons();
      // Order matters here: this runs after FreeCoons has freed the engine's sides and before
      // FreeBoundaryArrays, which must see the pointers it allocated.
      std::copy(ownLists.begin(), ownLists.end(), lists);
      d.SnapNodesOnForcedSides();
      if (removeBlocked) impl->RemoveElementsInBlockedRegions(&si);
      FreeBoundaryArrays(&lists, &counts, set.lists.empty() ? 0 : static_cast<std::int32_t>(set.lists.size()));
    } else {
      ok = 0;
    }
  } else if (o.method == QUARN_METHOD_ISOPARAMETRIC) {
    Record(*impl, structure);
    // The engine reads the boundary's first eight entries as its nodes: the
    // list without division markers.
    std::vector<std::int32_t> boundary = PlainNodeLoop(s0);
    c = MeshIsoparametric(boundary.data(), o.divisionsU, o.divisionsV, o.elementCode, &StaticAddNode,
                          &StaticGetNode, &StaticAddElement);
    if (c != 0) {
      ok = 0;
      MESH_Log::AddFormatted(MESH_LOG_ERROR, "Izopar error #%d", c);
    }
  } else if (o.method == QUARN_METHOD_DELAUNAY) {
    // A retry first builds the normalizer from the plain outer and hole loops; an empty result
    // ends the attempt with ok = 0 and no engine call.
    const bool retry = prep->GetDelaunayRetryFlag() != 0;
    bool run = true;
    if (retry) {
      const std::vector<std::int32_t> outer = PlainNodeLoop(s0);
      std::vector<std::vector<std::int32_t>> holes;
      std::vector<const std::int32_t*> holePointers;
      for (const auto& h : d.holeNodeLists) holes.push_back(PlainNodeLoop(h));
      for (const auto& h : holes) holePointers.push_back(h.data());
      BuildNodeNormalizer(state.normalizer, outer.data(), holePointers, &StaticGetNodeNormalized);
      if (state.normalizer.Normalized().empty()) {
        ok = 0;
        run = false;
        prep->SetDelaunayRetryFlag(0);  // the retry is spent whatever its outcome
      }
    }
    if (run) {
      WorkingListSet set;
      AddEngineList(set, s0);
      // Holes are expanded in place in the preparation's lists, so every later reader of
      // holeNodeLists, the post-processing's coverage check included, sees the expanded loops.
      // Per-hole node data goes in only outside skip mode and when it exists for that hole.
      for (std::size_t h = 0; h < d.holeNodeLists.size(); ++h) {
        std::vector<std::int32_t> expanded;
        const std::vector<DefNodeDataset>* data = !skip && h < d.holeNodeData.size() ? &d.holeNodeData[h] : nullptr;
        ExpandNodeList(expanded, d.holeNodeLists[h], &StaticAddNode, &StaticGetNodeNormalized, data);
        d.holeNodeLists[h] = std::move(expanded);
      }
      for (auto& h : d.holeNodeLists) AddEngineList(set, h);
      d.RemoveInnerNodesInHoles();

      // The engine's size record takes the step's mode and sizes; its mode also picks the log
      // suffix when the run fails.
      MeshSizeRecord* engineSize = EmiGetSizeRecord();
      engineSize->mode = sizeRecord->mode;
      engineSize->size = sizeRecord->size;
      engineSize->secondSize = sizeRecord->secondSize;

      std::vector<std::int32_t> f;
      d.CollectBoundaryNodes(f, set);
      // With bit 1 of the mode set, every boundary node is fixed; otherwise the fixed list holds a
      // single 0 entry.
      std::vector<std::int32_t> g = (sizeRecord->mode & 1) != 0 ? f : std::vector<std::int32_t>{0};
      EmiSetUserNodeList(f.data());
      EmiSetFixedNodeList(g.data());
      // The set's order fixes each list's slot in lists and counts: boundary, holes, inner nodes,
      // fixed nodes, then s1.
      AddEngineList(set, d.innerNodes);
      AddEngineList(set, g);
      AddEngineList(set, s1);
      AddEngineList(set, s1);
      std::int32_t** lists = nullptr;
      std::int32_t* counts = nullptr;
      const auto count = static_cast<std::int32_t>(set.lists.size());
      // On failure c becomes nonzero and both pointers are null, so the engine calls below are
      // skipped and ok ends 0.
      if (BuildBoundaryArrays(&lists, &counts, set) != BoundaryArraysResult::Ok) {
        c = 1;  // the list arrays could not be had
        lists = nullptr;
        counts = nullptr;
      }
      EmiSetGridDrawLine(&ViewDrawLine);
      EmiSetFrontDrawLine(&ViewDrawLineStatus);
      Record(*impl, structure);

      std::int16_t e = o.elementCode;
      // Quadrilateral codes are meshed as triangles of the same order; the consolidation below
      // tests o.elementCode, not e.
      if (e == QUARN_ELEMENT_Q4) e = QUARN_ELEMENT_T3;
      if (e == QUARN_ELEMENT_Q8) e = QUARN_ELEMENT_T6;
      EmiSetElementSize(sizeRecord->size);
      EmiSetQuickMode(d.quickMode);

      const QUARNOPT& own = d.options;
      // h is the default division size unless skip mode brings a positive target size, or the
      // state does not ask for the default; then it is the target size or a quarter of the
      // perimeter per U division. Perimeter 40 with divisionsU 5 gives 40 / 20 = 2; divisionsU 0
      // is taken as 1, giving 10.
      double h = state.defaultDivisionSize;
      if (own.skipSync != 0 && own.targetSize > 0.0) {
        h = own.targetSize;
      } else if (state.divisionUsesDefaultSize == 0) {
        h = own.targetSize > 0.0 ? own.targetSize
                                 : ContourPerimeter(structure) / (4.0 * std::max<std::int32_t>(1, own.divisionsU));
      }

      std::vector<ConstraintSegment> pairs;
      const std::int32_t framed = d.lcsOverride != nullptr ? 1 : 0;
      if (lists != nullptr) {
        RemoveRepeatedNodes(count, counts, lists);
        if (state.boundaryCheckSwitch != 0) {
          CheckDuplicatedPoints(count, counts, lists);
          CheckIdenticalPoints(lists[0]);
        }
        if (skip) {
          EmiSetUserSegments({});
        } else {
          for (const std::vector<UserEleData>* lines : {&d.userLinePieces, &d.userLines})
            for (const UserEleData& line : *lines) {
              Point3D a, b;
              if (StaticGetNode(line.first, &a.x, &a.y, &a.z) != 0 || StaticGetNode(line.second, &b.x, &b.y, &b.z) != 0)
                continue;
              pairs.push_back(ConstraintSegment{a, b});
            }
          EmiSetConstraintSegments(pairs, framed);
          EmiSetUserSegments(d.emiUserSegments);
        }
        EmiSetConstraintSegments(pairs, framed);
      }

      // A fixed engine target size is kept. maxSize is lowered to the fixed size when that is
      // positive, else to h, and m0 restores it after the run: maxSize 5 with a fixed size 2 runs
      // with 2.
      if (EmiIsTargetSizeFixed() == 0) EmiSetTargetSize(h);
      const double m0 = o.maxSize;
      const double t = EmiGetTargetSize();
      if (EmiIsTargetSizeFixed() != 0 && t > 0.0 && o.maxSize > t)
        o.maxSize = t;
      else if (h > 0.0 && o.maxSize > h)
        o.maxSize = h;
      // While the engine runs, the bridge works in the override's local frame; it is reset to no
      // transform right after.
      if (d.lcsOverride != nullptr) si.Reset(structure, &d.lcsOverride->rotate.frame.transform);

      std::string driverFailure;  // why the Delaunay driver failed, for the log
      if (lists != nullptr) {
        // When quick or QuarnoptHasFlag4 holds, the optional EMI pre-pass runs first and its
        // success goes to the Delaunay driver, which runs only with more than four lists. In skip
        // mode a driver failure falls back to a full EMI run.
        if (quick || QuarnoptHasFlag4(&o)) {
          bool prepassGood = false;
          if ((o.flags & QUARN_FLAG_NODE_PREPASS) != 0) {
            c = RunEmiMesher(e, count, counts, lists, &o, &si, 1);
            prepassGood = c == 0;
          }
          if (count - 4 > 0) {
            const bool trianglesOnly = o.elementCode == QUARN_ELEMENT_T3 || o.elementCode == QUARN_ELEMENT_T6;
            c = FeedAndRunDelaunay(*prep, count, counts, lists, h, o.areaFactor, o.boundaryLayers, prepassGood, kind,
                                   trianglesOnly, &driverFailure);
          }
          if (c != 0 && skip) c = RunEmiMesher(e, count, counts, lists, &o, &si, 0);
        } else {
          c = RunEmiMesher(e, count, counts, lists, &o, &si, 0);
        }
      }

      if (d.lcsOverride != nullptr) si.Reset(structure, nullptr);
      o.maxSize = m0;
      state.normalizer.Clear();
      if (c != 0) ok = 0;
      // The retry flag is raised only by a failed first attempt; a success or any retry clears it.
      prep->SetDelaunayRetryFlag(!retry && c != 0 ? 1 : 0);
      // Engine-global settings are reset on every path through this branch, so a later call does
      // not inherit them.
      EmiSetFixedNodeList(nullptr);
      EmiSetUserNodeList(nullptr);
      EmiSetQuickMode(0);
      EmiSetTargetSize(-1.0);
      if (skip) EmitFreeUserNodes(d.freeUserNodes);
      if (c != 0) {
        std::string text = "Delaunay error #" + std::to_string(c);
        if (e == QUARN_ELEMENT_T6) text += " E_TRIAN6N";
        if (e == QUARN_ELEMENT_T3) text += " E_TRIAN3N";
        if (engineSize->mode == QUARN_EMI_DEFA) text += " QUARN_EMI_DEFA";
        if (engineSize->mode == QUARN_EMI_USER) text += " QUARN_EMI_USER";
        const CString message(text.c_str());
        MESH_Log::AddMessage(GetMeshLog(), &message, MESH_LOG_ERROR);
        if (!driverFailure.empty()) {
          const CString why(driverFailure.c_str());
          MESH_Log::AddMessage(GetMeshLog(), &why, MESH_LOG_ERROR);
        }
      }
      if (removeBlocked) impl->RemoveElementsInBlockedRegions(&si);
      // Quadrilateral element codes are consolidated outside quick mode; a kNoTriangles answer is
      // no error when the new elements are already all quadrilaterals.
      if (!quick && (o.elementCode == QUARN_ELEMENT_Q4 || o.elementCode == QUARN_ELEMENT_Q8)) {
        const StageTimer timer(state.stageTimes.consolidation);
        QuadConsolidator consolidator;
        consolidator.SetInterface(&si);
        const int r = consolidator.ConsolidateQuads(o.consolidationThreshold);
        const bool nothingToMerge =
            r == static_cast<int>(ConsolidationCode::kNoTriangles) && OnlyQuadrilaterals(structure, impl->elementsBefore);
        if (r != 0 && !nothingToMerge) {
          ok = 0;
          MESH_Log::AddFormatted(MESH_LOG_ERROR, "Consolidation error #%d", r);
        }
      }
      pairs.clear();
      EmiSetConstraintSegments(pairs, 0);
      FreeBoundaryArrays(&lists, &counts, count);
      // A third removal pass runs on the elements as they stand after consolidation.
      if (removeBlocked) impl->RemoveElementsInBlockedRegions(&si);
    }
  }

  // Closing steps.
  if (skip)
    for (std::int32_t node : d.freeUserNodes)
      if (node != 0) StaticAddElement(&node, -1);
  // Return points reach the current external structure only when the last engine code is 0, even
  // if ok was lowered elsewhere.
  if (c == 0) {
    ExtStructureInterface* provider = GetCurrentStructure();
    if (provider != nullptr)
      for (const Point3D& p : d.returnPoints) provider->AddNode(p, 1);
  }
  // The text dump happens outside quick mode only; the answer is ok, 1 or 0.
  if (!quick) DumpMeshText(structure, false);
  return ok;
}
