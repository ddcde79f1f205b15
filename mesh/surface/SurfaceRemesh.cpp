/*
 * Finds the boundary of a surface mesh and meshes again the region that boundary encloses.
 * FindBoundaryEdges collects the edges that one element uses. The chaining functions walk those
 * edges, through a sorted node-to-edge index, into node loops, and they mark each taken edge in
 * the edge list itself. FindBoundaryLoops turns the loops into point lists. CheckBorderLoops and
 * the planarity check decide whether the loops bound one plane region. MeshWithBorderLoops and
 * RunMeshingSteps then drive MeshPrep, MeshMesh and MeshPost in that order, under the run lock,
 * with a provider made current. RemeshWithFixedBorders works on a copy and writes back only after
 * a success.
 */
#include "mesh/surface/SurfaceRemesh.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/GeomTolerance.h"
#include "geometry/PolygonPredicates.h"
#include "mesh/pipeline/BorderStructureProvider.h"
#include "mesh/pipeline/MeshMesh.h"
#include "mesh/pipeline/MeshPost.h"
#include "mesh/pipeline/MeshPrep.h"
#include "mesh/surface/SurfaceMeshTopology.h"
#include "mesh/engines/ContourMeasures.h"
#include "mesh/engines/EmiMesher.h"
#include "mesh/engines/ExtStructureInterface.h"
#include "mesh/engines/MeshPipelineState.h"
#include "modeller/kernel/ModContour.h"
#include "modeller/kernel/ModContourLike.h"
#include "platform/RunLock.h"

// ---- Boundary edges and loops ---------------------------------------------------

bool FindBoundaryEdges(ModContourLike& view, BoundaryEdgeList& edges) {
  NodeElementIncidence incidence;
  BuildNodeElementIncidence(view, incidence);
  const int nodeCount = std::max(0, view.nodes.GetCount());
  NeighbourCounts counts;
  // Example: triangles (0,1,2) and (0,2,3). At node 0, neighbour 2 is met twice (the shared edge)
  // and 1 and 3 once each, giving edges (0,1) and (0,3); node 1 adds (1,2) and node 2 adds (2,3).
  // Counting only higher neighbours lists each edge once, with the lower node first.
  for (std::int32_t i = 0; i < nodeCount; ++i) {
    // Neighbours of higher index met once lie across an edge of one element.
    counts.clear();
    for (const std::int32_t e : incidence[static_cast<std::size_t>(i)]) {
      std::int32_t before = 0, after = 0;
      if (ElementNodeNeighbours(view.elements.GetElement(e), i, before, after) < 0) return false;
      // This rejects the mesh so that every edge node, and so every loop node whose position
      // FindBoundaryLoops reads later, names a real node.
      if (before < 0 || after < 0 || before >= nodeCount || after >= nodeCount) return false;  // names no node
      if (before > i) CountNeighbourOccurrence(before, counts);
      if (after > i) CountNeighbourOccurrence(after, counts);
    }
    for (const NeighbourCount& c : counts)
      if (c.count == 1) edges.push_back({i, c.node, false});
  }
  return true;
}

bool FindBoundaryEdges(const ModContour& contour, BoundaryEdgeList& edges) {
  ModContourLike view(&contour);
  return FindBoundaryEdges(view, edges);
}

namespace {

// The edges at each node, in list order: (node, edge index) pairs sorted.
class EdgesAtNodes {
 public:
  // Each edge enters twice, once under each of its end nodes, so Continue can reach it from either
  // side.
  explicit EdgesAtNodes(const BoundaryEdgeList& edges) {
    pairs_.reserve(2 * edges.size());
    for (std::size_t k = 0; k < edges.size(); ++k) {
      pairs_.emplace_back(edges[k].first, static_cast<std::int32_t>(k));
      pairs_.emplace_back(edges[k].second, static_cast<std::int32_t>(k));
    }
    std::sort(pairs_.begin(), pairs_.end());
  }

  // The first free edge at node `end`, in list order, whose other node is not
  // `back`; its index and the other node, or -1.
  std::int32_t Continue(const BoundaryEdgeList& edges, std::int32_t end, std::int32_t back, std::int32_t& next) const {
    // Edge indices are never negative, so (end, -1) sorts before every pair for node end, and
    // lower_bound lands on that node's first edge.
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), std::make_pair(end, std::int32_t{-1}));
    for (; it != pairs_.end() && it->first == end; ++it) {
      const BoundaryEdge& e = edges[static_cast<std::size_t>(it->second)];
      if (e.chained) continue;
      if (e.first == end && e.second != back) {
        next = e.second;
        return it->second;
      }
      if (e.second == end && e.first != back) {
        next = e.first;
        return it->second;
      }
    }
    return -1;
  }

 private:
  std::vector<std::pair<std::int32_t, std::int32_t>> pairs_;
};

// The marks live in edges, not in the index, so one index serves repeated calls over the same
// list.
bool ChainNextLoop(BoundaryEdgeList& edges, const EdgesAtNodes& index, NodeLoop& loop) {
  const auto free = std::find_if(edges.begin(), edges.end(), [](const BoundaryEdge& e) { return !e.chained; });
  if (free == edges.end()) return false;
  free->chained = true;
  const std::int32_t start = free->first;
  loop.push_back(free->first);
  loop.push_back(free->second);
  std::int32_t back = free->first;
  std::int32_t end = free->second;
  for (;;) {
    std::int32_t next = 0;
    const std::int32_t k = index.Continue(edges, end, back, next);
    // No free edge continues the chain, so it stays open; its edges stay marked, so the next call
    // starts from another edge.
    if (k < 0) return false;
    edges[static_cast<std::size_t>(k)].chained = true;
    // Example: with edges (0,1), (0,3), (1,2), (2,3), the walk takes (0,1), (1,2), (2,3) and then
    // (0,3) back to 0, giving the loop 0, 1, 2, 3 without repeating the start.
    if (next == start) return true;
    loop.push_back(next);
    back = end;
    end = next;
  }
}

}  // namespace

bool ChainNextLoop(BoundaryEdgeList& edges, NodeLoop& loop) {
  const EdgesAtNodes index(edges);
  return ChainNextLoop(edges, index, loop);
}

bool ChainSingleLoop(BoundaryEdgeList& edges, NodeLoop& loop) {
  if (edges.size() < 2) return false;
  if (!ChainNextLoop(edges, loop)) return false;
  // A first loop can close and still leave edges free, which means the boundary has more than one
  // loop.
  return std::all_of(edges.begin(), edges.end(), [](const BoundaryEdge& e) { return e.chained; });
}

bool ChainAllLoops(BoundaryEdgeList& edges, std::vector<NodeLoop>& loops) {
  if (edges.size() < 2) return false;
  const EdgesAtNodes index(edges);
  for (;;) {
    NodeLoop loop;
    // The result is ignored, so open chains are kept too. An empty loop means no free edge is
    // left. Each call marks at least one edge, so this loop ends.
    ChainNextLoop(edges, index, loop);
    if (loop.empty()) return true;
    loops.push_back(std::move(loop));
  }
}

bool FindBoundaryLoops(ModContourLike& view, BorderLoops& loops) {
  BoundaryEdgeList edges;
  std::vector<NodeLoop> chained;
  if (!FindBoundaryEdges(view, edges) || !ChainAllLoops(edges, chained)) return false;
  for (const NodeLoop& loop : chained) {
    std::vector<Point3D> points;
    points.reserve(loop.size());
    for (const std::int32_t n : loop) points.push_back(view.nodes.GetNode(n).position);
    loops.push_back(std::move(points));
  }
  return true;
}

bool FindBoundaryLoops(const ModContour& contour, BorderLoops& loops) {
  ModContourLike view(&contour);
  return FindBoundaryLoops(view, loops);
}

bool ExtractBoundaryLoop(ModContour& contour) {
  BoundaryEdgeList edges;
  NodeLoop loop;
  if (!FindBoundaryEdges(contour, edges) || !ChainSingleLoop(edges, loop)) return false;
  for (const std::int32_t n : loop) {
    // The index is in range here, because FindBoundaryEdges checked every edge node against the
    // node count.
    ModContourNode node(contour.nodes[static_cast<std::size_t>(n)].position);
    node.dataset.divisionCount = 0;
    node.dataset.divisionMode = 2;
    contour.inputNodes.push_back(node);
  }
  return true;
}

// ---- Border loops ------------------------------------------------------------------

void PointListBox(const std::vector<Point3D>& points, Point3D& min, Point3D& max) {
  // Starting from the first point rather than from infinities leaves an empty list at the origin.
  min = max = points.empty() ? Point3D() : points.front();
  for (const Point3D& p : points) {
    min = Point3D(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
    max = Point3D(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
  }
}

void TransformPointList(std::vector<Point3D>& points, Mod& object) {
  for (Point3D& p : points) p = object.TransformPoint(p);
}

bool CheckBorderLoops(Mod& object, BorderLoops& loops) {
  if (loops.empty()) return false;
  // A single loop is accepted without the plane and containment checks.
  if (loops.size() == 1) return true;
  const double tol = GetGeomTolerance();
  // The checks run on a transformed copy, so the caller's loops keep their global coordinates and
  // stay untouched on failure.
  BorderLoops local = loops;
  std::size_t outer = 0;
  double longest = -1.0;
  for (std::size_t k = 0; k < local.size(); ++k) {
    std::vector<Point3D>& loop = local[k];
    if (loop.size() < 3) return false;
    TransformPointList(loop, object);
    Point3D min, max;
    PointListBox(loop, min, max);
    // Not-a-number coordinates fail here too.
    if (!(std::fabs(min.z) <= tol) || !(std::fabs(max.z) <= tol)) return false;
    // The box diagonal stands in for the size of a loop; the loop with the widest box is taken as
    // the outer one.
    const double diagonal = min.Distance(max);
    if (diagonal > longest) {
      longest = diagonal;
      outer = k;
    }
  }
  for (std::size_t k = 0; k < local.size(); ++k)
    if (k != outer && PolygonContainsPolygon(local[outer], local[k], 1) == 0) return false;
  // The swap is made on the caller's list, and only after every check has passed.
  if (outer != 0) std::swap(loops[0], loops[outer]);
  return true;
}

bool AreMeshNodesPlanar(ModContour& contour) { return AreContourNodesPlanar(&contour, &contour); }

// ---- Contour members ----------------------------------------------------------------

void ModContour::ClearMesh() {
  // Clear also drops the merge caches, which would name the removed nodes,
  // and the stored counts, which would report them.
  const std::int32_t mode = prepareMode;
  // prepareMode is carried across Clear, so the cleared contour keeps its preparation mode.
  Clear();
  prepareMode = mode;
}

bool ModContour::NeedsRemeshing() {
  const std::size_t n = inputNodes.size();
  if (n == 0) return false;
  double spacing = 0.0;
  // The modulo closes the input polygon. With four input nodes on a 10 by 10 square, spacing is 40
  // / 4 = 10; a single input node gives a spacing of 0.
  for (std::size_t i = 0; i < n; ++i) spacing += inputNodes[i].position.Distance(inputNodes[(i + 1) % n].position);
  spacing /= static_cast<double>(n);

  double meanEdge = 0.0, meanArea = 0.0;
  std::vector<double> edges;
  MeanEdgeAndArea(meanEdge, meanArea, &edges, nullptr);
  if (meanEdge > 2.0 * spacing) return true;
  const auto coarse = std::count_if(edges.begin(), edges.end(), [&](double e) { return e > 2.2 * spacing; });
  // Example with spacing 10 and ten elements whose mean edges are 23, 23, 23 and seven of 12: E is
  // 15.3, which is not above 20, but 3 elements exceed 22 and 3 > 2, so the answer is true.
  return !edges.empty() && static_cast<double>(coarse) > 0.2 * static_cast<double>(edges.size());
}

// ---- Meshing runs ---------------------------------------------------------------------

namespace {

// Holds the run lock and makes a provider current for one run.
struct RemeshRun {
  // Members are built in order, the lock first, and destroyed in reverse, so the previous provider
  // is current again before the lock is released.
  explicit RemeshRun(ExtStructureInterface* provider) : current(provider) {}
  RunLock lock;
  ExtStructureInterfacScope current;
};

}  // namespace

MeshingStepsResult RunMeshingSteps(ModContour& contour, QUARNOPT& options, MeshSizeRecord& sizeRecord,
                                   BorderLoops* holes) {
  bool failed = false;
  // holes is cleared before the run, so after a failure it is left empty.
  if (holes != nullptr) holes->clear();
  MeshPrep prep(&contour, &options, &sizeRecord, nullptr, nullptr);
  MeshMesh mesh(&prep, &contour, &options, &sizeRecord);
  MeshPost post(&prep, &mesh, &contour, &options, &sizeRecord);
  prep.UserSizeFlag(0);
  prep.QuickModeFlag(0);
  prep.Prepare(0);
  if (mesh.Generate(0) == 0)
    failed = true;
  else if (post.Run() != 0)
    failed = true;
  if (holes != nullptr && !failed) {
    const std::int32_t count = prep.GetHoleCount();
    for (std::int32_t h = 0; h < count; ++h) {
      std::vector<Point3D> points;
      prep.GetHolePoints(h, &points);
      holes->push_back(std::move(points));
    }
  }
  return failed ? MeshingStepsResult::Failed : MeshingStepsResult::Succeeded;
}

bool MeshWithBorderLoops(ModContour& contour, const BorderLoops& loops, double size, std::int32_t quad) {
  ExtBorderStructureInterface provider(loops);
  const RemeshRun run(&provider);

  QUARNOPT options;
  options.method = QUARN_METHOD_DELAUNAY;
  options.flags = QUARN_FLAG_GRID_NODES;
  options.elementCode = quad != 0 ? QUARN_ELEMENT_Q4 : QUARN_ELEMENT_T3;
  options.quadratic = 0;
  options.smoothing = 0;
  options.divisionsU = 0;
  options.methodPreference = 4;
  options.targetSize = 0.0;
  MeshSizeRecord sizeRecord;

  // A size that is not above 0, NaN included, falls back to perimeter per point: one 10 by 10
  // square loop of 4 points gives 40 / 4 = 10.
  double target = size;
  if (!(size > 0.0)) {
    double perimeter = 0.0;
    std::size_t points = 0;
    for (const std::vector<Point3D>& loop : loops) {
      perimeter += PolygonPerimeter(loop);
      points += loop.size();
    }
    target = points > 0 ? perimeter / static_cast<double>(points) : perimeter;
  }

  bool ok = false;
  {
    MeshPrep prep(&contour, &options, &sizeRecord, nullptr, nullptr);
    MeshMesh mesh(&prep, &contour, &options, &sizeRecord);
    MeshPost post(&prep, &mesh, &contour, &options, &sizeRecord);
    // A target of zero, infinity or NaN leaves the EMI size as it was; the size is still reset
    // after the run.
    if (target > 0.0 && std::isfinite(target)) {
      EmiSetTargetSizeFixed(1);
      EmiSetTargetSize(target);
    }
    prep.UserSizeFlag(0);
    prep.QuickModeFlag(0);
    prep.Prepare(0);
    // A mesh the post-processing rejects has been rolled back.
    ok = mesh.Generate(0) != 0 && post.Run() == 0;
  }
  // The steps are destroyed at the end of the block, before this reset; the run lock is held until
  // the function returns.
  EmiSetTargetSize(-1.0);
  EmiSetTargetSizeFixed(0);
  return ok;
}

bool ModContour::RemeshWithFixedBorders(double size, std::vector<std::vector<Point3D>>* loops, std::int32_t quad) {
  // All work happens on the copy, so this contour changes only when the new mesh succeeds.
  ModContour copy;
  CopyTo(&copy, 0);
  BorderLoops own;
  BorderLoops& border = loops != nullptr ? *loops : own;
  if (!FindBoundaryLoops(copy, border) || border.empty()) return false;
  // The input nodes must be set now because NeedsRemeshing measures their spacing. The local
  // system is refitted after them, and the planarity check and CheckBorderLoops work in that
  // system.
  copy.SetInputNodesFromPoints(border.front());
  copy.RefitLCS();
  if (!copy.NeedsRemeshing()) return false;
  if (!AreMeshNodesPlanar(copy) || !CheckBorderLoops(copy, border)) return false;

  // The input nodes are set again because CheckBorderLoops may have swapped another loop to the
  // front as the outer one.
  copy.SetInputNodesFromPoints(border.front());
  copy.ClearMesh();
  if (!MeshWithBorderLoops(copy, border, size, quad)) return false;

  ClearMesh();
  DeleteSegments();  // the copy brings clones of them back
  copy.CopyTo(this, 0);
  inputNodes.clear();
  storedInputNodeCount = 0;  // else the emptied list would report the copy's count
  return true;
}

bool ModContour::RemeshWithRetry(ExtStructureInterface* structure, std::int32_t d1, std::int32_t d2,
                                 std::vector<std::vector<Point3D>>* holes) {
  const RemeshRun run(structure);
  QUARNOPT options;
  options.method = QUARN_METHOD_COONS;
  options.flags = QUARN_FLAG_GRID_NODES;
  options.elementCode = QUARN_ELEMENT_Q4;
  options.quadratic = 0;
  options.smoothing = 0;
  options.divisionsU = static_cast<std::int16_t>(d1);
  options.divisionsV = static_cast<std::int16_t>(d2);
  options.methodPreference = 3;
  options.targetSize = 0.0;
  MeshSizeRecord sizeRecord;

  // The setting is saved from the pipeline state, so the caller's value comes back whatever the
  // result.
  const std::int32_t saved = MeshPipeline().divisionUsesDefaultSize;
  SetDivisionUsesDefaultSize(0);
  ClearMesh();
  bool failed = RunMeshingSteps(*this, options, sizeRecord, holes) == MeshingStepsResult::Failed;
  // The fallback reuses the options and the size record and does not clear the mesh again, so it
  // starts from what the failed Coons run left. RunMeshingSteps empties holes once more, so only
  // the Delaunay run's holes remain.
  if (failed) {
    options.method = QUARN_METHOD_DELAUNAY;
    failed = RunMeshingSteps(*this, options, sizeRecord, holes) == MeshingStepsResult::Failed;
  }
  SetDivisionUsesDefaultSize(saved);
  return !failed;
}
