/*
 * Translates the meshing step's engine lists into a regular-mesh driver run and brings its mesh
 * back. FeedAndRunDelaunay trims each list to its count and feeds its nodes through a shared map
 * from structure number to driver index, where MapNodeToMesher adds a node on first use. It then
 * reads each list again as a loop of driver indices, so feeding must come before filling. After
 * meshing, EmitMesherElements numbers the driver's new nodes and adds the elements to the
 * structure; on failure DriverFailureText turns the driver's report into log text.
 */
#include "mesh/pipeline/DelaunayFeed.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "mesh/pipeline/BoundaryNodeLists.h"
#include "mesh/pipeline/MeshPrep.h"
#include "mesh/pipeline/StageTimer.h"
#include "mesh/pipeline/StaticCallbacks.h"
#include "mesh/engines/MeshLog.h"
#include "mesh/engines/MeshPipelineState.h"
#include "mesh/delaunay/MH_Config.h"
#include "mesh/delaunay/MH_RegularMesh.h"
#include "modeller/kernel/ModContour.h"

namespace {

// -1 and -5 to -3 are commands with no count of their own; -2 is left to the callers since its
// count follows it.
bool IsPassedCommand(std::int32_t v) { return v == -1 || (v >= -5 && v <= -3); }

// Calls visit(v) for every node item of the list: up to count items or a 0,
// commands passed over, a -2 passed over with its count.
template <typename Visit>
void ForEachNodeItem(const std::int32_t* items, std::int32_t count, Visit visit) {
  if (items == nullptr) return;
  // count bounds item positions, not nodes: a -2 and its count use two. Any other value, negatives
  // besides the commands included, reaches visit.
  for (std::int32_t i = 0; i < count && items[i] != 0; ++i) {
    const std::int32_t v = items[i];
    if (IsPassedCommand(v)) continue;
    if (v == -2) {
      ++i;
      continue;
    }
    visit(v);
  }
}

}  // namespace

void AssignEngineList(std::vector<std::int32_t>& out, const std::int32_t* items, std::int32_t count) {
  if (items != nullptr) {
    std::int64_t counted = 0;
    // The count is tested first: a list that the engines edited in place may
    // end at its count without a 0.
    for (std::size_t i = 0; counted < count && items[i] != 0; ++i) {
      const std::int32_t v = items[i];
      out.push_back(v);
      // A -2 counts its k nodes instead of itself; a -2 followed by 0 ends the copy there, the -2
      // already appended and the 0 added below.
      if (v == -2) {
        if (items[i + 1] == 0) break;
        out.push_back(items[i + 1]);
        counted += items[i + 1];
        ++i;
      } else if (!IsPassedCommand(v)) {
        ++counted;
      }
    }
  }
  // An empty out gets nothing, so a null or empty list gives an empty list.
  if (!out.empty() && out.back() != 0) out.push_back(0);
}

std::int32_t MapNodeToMesher(MH_RegularMesh& driver, std::vector<std::int32_t>& map, std::int32_t v) {
  // Numbers of 0 or below are not nodes.
  if (v <= 0) return -1;
  const auto u = static_cast<std::size_t>(v);
  // A node already fed answers its cached index without being read again.
  if (u < map.size() && map[u] >= 0) return map[u];
  double x = 0.0, y = 0.0;
  // A node the bridge cannot read gives -1 and leaves the map as it was; one the driver refuses
  // (MH_NoIndex) keeps -1 too, so each later use of either reads and feeds it again.
  if (StaticGetNodeNormalized(v, &x, &y) != 0) return u < map.size() ? map[u] : -1;
  if (map.size() <= u) map.resize(u + 1, -1);
  // The node keeps its structure number: the driver may round or straighten
  // its position, and its elements still name this node.
  MH_Node node(x, y, v);
  node.kind = MH_KindInput;
  const std::uint32_t index = driver.nodes.Add(node);
  if (index != MH_NoIndex) map[u] = static_cast<std::int32_t>(index);
  return map[u];
}

void FeedListNodes(MH_RegularMesh& driver, std::vector<std::int32_t>& map, const std::int32_t* items,
                   std::int32_t count) {
  // The answers are dropped: this gives every node its driver index before FillLoopNodes, which
  // only reads the map.
  ForEachNodeItem(items, count, [&](std::int32_t v) { MapNodeToMesher(driver, map, v); });
}

void FeedNodeList(MH_RegularMesh& driver, std::vector<std::int32_t>& map, const std::vector<std::int32_t>& list) {
  FeedListNodes(driver, map, list.data(), static_cast<std::int32_t>(list.size()));
}

void FillLoopNodes(MH_Loop& loop, const std::vector<std::int32_t>& map, const std::int32_t* items,
                   std::int32_t count) {
  ForEachNodeItem(items, count, [&](std::int32_t v) {
    const auto u = static_cast<std::size_t>(v);
    // A number past the map's end, a negative item cast to size_t included, gives -1.
    loop.AddNode(u < map.size() ? map[u] : -1);
  });
}

void FillLoopNodesFromList(MH_Loop& loop, const std::vector<std::int32_t>& map, const std::vector<std::int32_t>& list) {
  FillLoopNodes(loop, map, list.data(), static_cast<std::int32_t>(list.size()));
}

void AddSegmentLoops(std::vector<MH_Loop>& loops, MH_RegularMesh& driver, std::vector<std::int32_t>& map,
                     const std::vector<UserEleData>& lines) {
  if (lines.empty()) return;
  // One segment loop is reused: cleared, given the two mapped end nodes and copied into loops for
  // each line, with room reserved for all lines first.
  MH_Loop segment(&driver);
  segment.SetSegmentFlag(1);
  loops.reserve(loops.size() + lines.size());
  for (const UserEleData& line : lines) {
    segment.ClearNodes();
    segment.AddNode(MapNodeToMesher(driver, map, line.first));
    segment.AddNode(MapNodeToMesher(driver, map, line.second));
    loops.push_back(segment);
  }
}

void EmitMesherElements(MH_RegularMesh& driver, std::int16_t kind, bool trianglesOnly) {
  const std::uint32_t count = driver.elements.Count();
  const std::uint32_t nodeCount = driver.nodes.Count();
  // Elements of other node counts, or with a node index outside the driver's node array, are
  // passed over in both passes.
  auto usable = [&](const MH_Element& element) {
    if (element.count != 3 && element.count != 4) return false;
    for (int k = 0; k < element.count; ++k)
      if (element.nodes[k] < 0 || static_cast<std::uint32_t>(element.nodes[k]) >= nodeCount) return false;
    return true;
  };
  // The driver nodes without a structure node (the driver's own: lattice
  // and refinement points), in the order the elements first use them, become
  // new structure nodes in one pass. They are distinct vertices of the
  // driver's mesh and are not merged by position: near a sharp corner or a
  // small node mesh size they can lie closer than the merge distance, and
  // merging them would collapse the elements between them.
  std::vector<std::uint32_t> pending;
  std::vector<Point2D> points;
  std::vector<bool> queued(nodeCount, false);
  std::size_t triangles = 0;
  for (std::uint32_t e = 0; e < count; ++e) {
    const MH_Element& element = driver.elements.At(e);
    if (!usable(element)) continue;
    triangles += element.count == 3 ? 1 : 0;
    for (int k = 0; k < element.count; ++k) {
      const auto index = static_cast<std::uint32_t>(element.nodes[k]);
      const MH_Node& node = driver.nodes.At(index);
      // queued keeps a node used by several elements to one new structure node.
      if (node.number != 0 || queued[index]) continue;
      queued[index] = true;
      pending.push_back(index);
      points.emplace_back(node.x, node.y);
    }
  }
  // Room for everything added here and, with quadrilaterals, for those the
  // consolidation then makes of triangle pairs: the element array is not
  // copied while it grows.
  if (ModContour* c = MeshPipeline().callbackStructure; c != nullptr) {
    c->nodes.reserve(c->nodes.size() + points.size());
    // With count 10 of which 4 triangles, this reserves 20 more elements with trianglesOnly (two
    // per quadrilateral) and 12 without.
    c->elements.reserve(c->elements.size() + (trianglesOnly ? 2 * std::size_t{count} : count + triangles / 2));
  }
  std::vector<std::int32_t> numbers;
  // numbers[k] is the structure number of pending[k]; writing it back lets the second pass find
  // every element node's number.
  StaticAddNodesDenormalized(points, kind, numbers, false);
  for (std::size_t k = 0; k < pending.size(); ++k) driver.nodes.At(pending[k]).number = numbers[k];

  for (std::uint32_t e = 0; e < count; ++e) {
    const MH_Element& element = driver.elements.At(e);
    if (!usable(element)) continue;
    const int m = element.count;
    std::int32_t n[4] = {0, 0, 0, 0};
    bool valid = true;
    for (int k = 0; k < m; ++k) {
      n[k] = driver.nodes.At(static_cast<std::uint32_t>(element.nodes[k])).number;
      // An element with a node still at 0 or with a repeated node is dropped rather than added
      // degenerate.
      valid = valid && n[k] != 0;
    }
    for (int a = 0; a < m && valid; ++a)
      for (int b = a + 1; b < m; ++b) valid = valid && n[a] != n[b];
    if (!valid) continue;
    if (m == 3) {
      StaticAddElement(n, 3);
    } else if (!trianglesOnly) {
      StaticAddElement(n, 4);
    } else {
      std::int32_t first[3] = {n[0], n[1], n[2]};
      std::int32_t second[3] = {n[0], n[2], n[3]};
      StaticAddElement(first, 3);
      StaticAddElement(second, 3);
    }
  }
}

void EmitFreeUserNodes(const std::vector<std::int32_t>& list) {
  for (std::int32_t item : list)
    if (item != 0) StaticAddElement(&item, -1);
}

std::string DriverFailureText(const MH_RegularMesh& driver) {
  const MH_FailureReport& f = driver.LastFailure();
  if (f.failure == MH_Failure::None) return "";
  const MeshPipelineState& s = MeshPipeline();
  // A driver node's position in the caller's coordinates.
  auto at = [&](std::int32_t index, double px, double py) {
    double x = px, y = py;
    if (index >= 0) {
      if (static_cast<std::uint32_t>(index) >= driver.nodes.Count()) return std::string("(?)");
      x = driver.nodes.At(static_cast<std::uint32_t>(index)).x;
      y = driver.nodes.At(static_cast<std::uint32_t>(index)).y;
    }
    s.normalizer.FromNormalized(&x, &y);
    const Point3D p = s.ReportedPoint(Point3D(x, y, 0.0));
    char text[96];
    std::snprintf(text, sizeof text, "(%.10g, %.10g)", p.x, p.y);
    return std::string(text);
  };
  std::string text = std::string("Delaunay: ") + MH_FailureText(f.failure);
  switch (f.failure) {
    // Two crossing segments: nodes 0-1 and 2-3.
    case MH_Failure::ContoursCross:
      text += ", " + at(f.nodes[0], 0, 0) + "-" + at(f.nodes[1], 0, 0) + " and " + at(f.nodes[2], 0, 0) + "-" +
              at(f.nodes[3], 0, 0);
      break;
    case MH_Failure::InputNotValid:
    case MH_Failure::HoleOutside:
    case MH_Failure::HoleWithoutInside:
    case MH_Failure::BorderCaught:
    case MH_Failure::ElementFolded:
      if (f.nodes[0] >= 0) text += " (at " + at(f.nodes[0], 0, 0) + ")";
      break;
    case MH_Failure::NotCovered: {
      // Areas scale with the square of the length unit: if ReportedLength(1.0) were 10, an area of
      // 0.5 would read 50.
      const double unit = s.ReportedLength(1.0) * s.ReportedLength(1.0);
      char areas[128];
      std::snprintf(areas, sizeof areas, ": they cover %.17g of its %.17g", f.elementArea * unit,
                    f.regionArea * unit);
      text += areas;
      break;
    }
    case MH_Failure::Aborted:
      if (const MH_Abort* abort = driver.LastAbort()) {
        text += std::string(": ") + MH_AbortReasonText(abort->Reason()) + " in " + abort->Where();
        // The point is printed only when the abort carries one (X not NaN).
        if (!std::isnan(abort->X())) text += " at " + at(-1, abort->X(), abort->Y());
      }
      break;
    default:
      break;
  }
  return text;
}

int LoadDelaunaySettings() {
  // Always answers 0.
  MH_LoadConfig();
  return 0;
}

std::int16_t FeedAndRunDelaunay(MeshPrep& prep, std::int32_t count, const std::int32_t* counts,
                                std::int32_t* const* lists, double h, double areaFactor, std::int16_t boundaryLayers,
                                bool prepassGood, std::int16_t kind, bool trianglesOnly, std::string* why) {
  // The last four lists are not contours, so count must exceed 4 to leave at least the outer
  // contour.
  const std::int32_t n = count - 4;
  if (n <= 0 || counts == nullptr || lists == nullptr) return static_cast<std::int16_t>(MH_MeshResult::BadInput);
  const bool quick = prep.QuickModeFlag(-1) != 0;
  MeshStageTimes& times = MeshPipeline().stageTimes;
  std::vector<std::int32_t> map;
  MH_RegularMesh driver;
  // Held in an optional so the feed timing can end at reset() before the driver runs; the driver
  // and emit timers end with their scopes.
  std::optional<StageTimer> feeding(std::in_place, times.feed);
  if (prep.ConservativeDelaunay() != 0) driver.SetFlags(1);
  // Quick mode asks for elements 100 times the size (h 0.02 becomes 2) and later only triangulates
  // the given nodes.
  driver.SetElementSize(quick ? 100.0 * h : h);
  driver.SetAreaFactor(areaFactor);
  // One layer less is passed, never below 0: 3 becomes 2, 0 stays 0.
  driver.SetBoundaryLayers(static_cast<std::int16_t>(std::max(0, boundaryLayers - 1)));

  // The n contour loops are made up front so loop pos is contour pos; loop 0 is the outer contour
  // and each later one a hole.
  driver.loops.assign(static_cast<std::size_t>(n), MH_Loop(&driver));
  for (std::int32_t pos = 0; pos < n; ++pos) {
    std::vector<std::int32_t> a, b;
    AssignEngineList(a, lists[pos], counts[pos]);
    // The trimmed list a is expanded into b through the bridge, and b's nodes are fed before b is
    // read as the loop.
    ExpandNodeList(b, a, &StaticAddNode, &StaticGetNodeNormalized, nullptr);
    FeedNodeList(driver, map, b);
    MH_Loop& loop = driver.loops[static_cast<std::size_t>(pos)];
    FillLoopNodesFromList(loop, map, b);
    if (pos > 0) loop.SetHoleFlag(1);
  }
  for (std::int32_t pos = n; pos <= n + 2; ++pos) {
    // Lists n to n + 2 become free node sets, n + 2 only when prepassGood, and an empty or missing
    // list makes no loop; these lists are read as given, not expanded.
    if (pos == n + 2 && !prepassGood) continue;
    if (counts[pos] <= 0 || lists[pos] == nullptr || lists[pos][0] == 0) continue;
    driver.loops.emplace_back(&driver);
    FeedListNodes(driver, map, lists[pos], counts[pos]);
    MH_Loop& loop = driver.loops.back();
    FillLoopNodes(loop, map, lists[pos], counts[pos]);
    loop.SetNodeSetFlag(1);
  }
  // User line pieces, then user lines, become two-node segments.
  AddSegmentLoops(driver.loops, driver, map, prep.impl->userLinePieces);
  AddSegmentLoops(driver.loops, driver, map, prep.impl->userLines);

  feeding.reset();
  std::int16_t c = 0;
  {
    const StageTimer meshing(times.driver);
    c = static_cast<std::int16_t>(quick ? driver.TriangulateNodes() : driver.GenerateQualityMesh());
  }
  // A complete mesh whose band keeps some triangles below the quality
  // bounds is still a mesh of the region: it is kept, with a warning.
  if (c == static_cast<std::int16_t>(MH_MeshResult::SmallAngles)) {
    MESH_Log::AddFormatted(MESH_LOG_WARNING, "Delaunay warning #%d: triangles below the quality bounds", c);
    c = 0;
  }
  // Any other code keeps the elements out and, when asked, fills why.
  if (c != 0 && why != nullptr) *why = DriverFailureText(driver);
  const StageTimer emitting(times.emit);
  if (c == 0) {
    const std::int32_t cut = prep.UserElementsFlag(-1);
    // The user-elements flag is held at 0 while the driver's elements are added, then set back to
    // the value read before; quick mode gives the new nodes kind 1.
    prep.UserElementsFlag(0);
    EmitMesherElements(driver, quick ? 1 : kind, trianglesOnly);
    prep.UserElementsFlag(static_cast<std::int16_t>(cut));
  }
  return c;
}
