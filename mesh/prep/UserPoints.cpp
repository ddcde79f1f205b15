#include "mesh/prep/UserPoints.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "geometry/GeomTolerance.h"
#include "geometry/PolygonPredicates.h"
#include "mesh/engines/ContourMeasures.h"
#include "mesh/engines/MeshLog.h"
#include "mesh/engines/MeshPipelineState.h"
#include "mesh/prep/MeshPrepContext.h"
#include "modeller/kernel/ModContour.h"

namespace {

// Holds the global tolerance at a multiple of the value found on entry and
// restores that value when it ends.
class ToleranceScope {
 public:
  ToleranceScope() : base_(GetGeomTolerance()) {}
  ~ToleranceScope() { SetGeomTolerance(base_); }
  ToleranceScope(const ToleranceScope&) = delete;
  ToleranceScope& operator=(const ToleranceScope&) = delete;
  double Base() const { return base_; }
  void Fat() const { SetGeomTolerance(100.0 * base_); }
  void Exact() const { SetGeomTolerance(base_); }

 private:
  double base_;
};

void Note(std::int32_t level, const char* what, const Point3D& at, double fat) {
  const MeshPipelineState& s = MeshPipeline();
  const Point3D p = s.ReportedPoint(at);
  MESH_Log::AddFormatted(level, "Point (%g,%g,%g) %s only by fat epsilon (%g).", p.x, p.y, p.z, what,
                         s.ReportedLength(fat));
}

// The region's loops as polygons (normalised coordinates) with their edge
// indices. Adding user points changes neither the loops nor their nodes, so a
// run of points reads them once. Built while the fat tolerance holds, so the
// indices serve both tolerances.
struct RegionPolygons {
  std::vector<Point3D> outer;
  std::vector<std::vector<Point3D>> holes;
  PolygonEdgeIndex outerIndex;
  std::vector<PolygonEdgeIndex> holeIndices;
  explicit RegionPolygons(MeshPrepContext& prep) : outer(prep.LoopPolygon(prep.outerNodeLoop)), outerIndex(outer) {
    for (const auto& hole : prep.holeNodeLists) holes.push_back(prep.LoopPolygon(hole));
    holeIndices.reserve(holes.size());
    for (const auto& hole : holes) holeIndices.emplace_back(hole);
  }
  RegionPolygons(const RegionPolygons&) = delete;
  RegionPolygons& operator=(const RegionPolygons&) = delete;
};

// What a run of user points reads once: the region's polygons, when first
// needed, and for a run of many points the nodes of each list it appends to,
// so that a node goes in once without a scan of the list (only the run
// appends to these lists while it lasts).
class PointRun {
 public:
  explicit PointRun(bool many) : many_(many) {}
  std::optional<RegionPolygons> region;

  // AppendNodeOnce to a list: -1 the outer boundary's, -2 the inner nodes',
  // k >= 0 hole k's.
  void Append(MeshPrepContext& prep, std::int64_t which, std::int32_t node) {
    std::vector<std::int32_t>& list = which == -1   ? prep.outerUserNodes
                                      : which == -2 ? prep.innerNodes
                                                    : prep.holeUserNodes[static_cast<std::size_t>(which)];
    if (!many_) {
      AppendNodeOnce(list, node);
      return;
    }
    std::unordered_set<std::int32_t>& seen = seen_[which];
    if (seen.empty()) seen.insert(list.begin(), list.end());
    if (seen.insert(node).second) list.push_back(node);
  }

 private:
  bool many_;
  std::unordered_map<std::int64_t, std::unordered_set<std::int32_t>> seen_;
};

void AddUserPointIn(MeshPrepContext& prep, const Point3D& point, bool forced, PointRun& run);

}  // namespace

void AddUserPoint(MeshPrepContext& prep, const Point3D& point, bool forced) {
  PointRun run(false);
  AddUserPointIn(prep, point, forced, run);
}

namespace {

// AddUserPoint within a run of points.
void AddUserPointIn(MeshPrepContext& prep, const Point3D& point, bool forced, PointRun& run) {
  if (prep.Options().skipSync != 0 && !forced) return;
  Point3D P = point;
  if (ExtStructureInterface* structure = prep.Structure()) structure->PrepareUserPoint(&P, forced ? 1 : 0);

  const ToleranceScope tolerance;
  const double t = tolerance.Base(), fat = 100.0 * t;
  const Point3D L = prep.ContourToPlane(P);
  // The node of the point, into the list: -1 the outer boundary's, -2 the
  // inner nodes', k >= 0 hole k's.
  const auto makeNode = [&](std::int64_t list) {
    tolerance.Exact();
    if (const std::int32_t n = prep.AddNode(L, 1)) run.Append(prep, list, n);
  };

  const std::int32_t i = prep.synchronizer.FindPointContour(P);
  if (i >= 0) {
    if (i == 0) makeNode(-1);
    else if (static_cast<std::size_t>(i - 1) < prep.holeUserNodes.size())
      makeNode(i - 1);
    return;
  }

  if (prep.planar == 0) {
    std::vector<Point3D> polygon;
    if (ModContour* contour = prep.Contour()) AppendPointsOfContour(polygon, contour, contour);
    if (PointOnPolygon3D(L, polygon) != 0) makeNode(-1);
    return;
  }

  tolerance.Fat();
  if (!(std::fabs(L.z) < fat)) return;
  if (!(std::fabs(L.z) < t)) Note(MESH_LOG_NOTE, "on contour plane", P, fat);

  if (!run.region) run.region.emplace(prep);
  const PolygonEdgeIndex& outer = run.region->outerIndex;
  const std::vector<PolygonEdgeIndex>& holes = run.region->holeIndices;

  tolerance.Fat();
  if (PointOnPolygon2D(L.x, L.y, outer) != 0) {
    tolerance.Exact();
    if (PointOnPolygon2D(L.x, L.y, outer) == 0) Note(MESH_LOG_WARNING, "on contour edge", P, fat);
    makeNode(-1);
  } else if (PointInPolygon2D(L.x, L.y, outer, 1) != 0) {
    tolerance.Exact();
    if (PointInPolygon2D(L.x, L.y, outer, 1) == 0) Note(MESH_LOG_WARNING, "inside contour", P, fat);
    makeNode(-2);
  }
  for (std::size_t k = 0; k < holes.size(); ++k) {
    tolerance.Fat();
    if (PointOnPolygon2D(L.x, L.y, holes[k]) == 0) continue;
    if (k >= prep.holeUserNodes.size()) prep.holeUserNodes.resize(k + 1);
    makeNode(static_cast<std::int64_t>(k));
  }
}

}  // namespace

void AddStructurePoints(MeshPrepContext& prep) {
  if (ExtStructureInterface* structure = prep.Structure()) {
    const QUARNOPT& options = prep.Options();
    const bool skip = options.skipSync != 0;
    const bool refinements = structure->GetRefinementPointCount() != 0 && (options.flags & 2) != 0;
    if (!skip || refinements) {
      PointRun run(true);
      const std::int32_t count = structure->GetNodeCount();
      for (std::int32_t j = 1; j <= count; ++j) {
        if (structure->IsNodeUsable(j) == 0) continue;
        if (skip && structure->IsRefinementNode(j) == 0) continue;
        Point3D p;
        if (structure->GetNode(j, &p) == 0) AddUserPointIn(prep, p, skip, run);
      }
    }
  }
  AddUserPoints(prep);
}

void AddUserPoints(MeshPrepContext& prep) {
  PointRun run(true);
  for (const Point3D& p : prep.userPoints) AddUserPointIn(prep, p, false, run);
  const ModContourInfo& own = prep.ContourInfo();
  const bool ownValid = own.contour >= 0 && own.piece >= 0 && own.part >= 0;
  for (const ContourUserPointRecord& record : MeshPipeline().contourUserPoints) {
    if (ownValid && record.info == own) continue;
    for (const Point3D& p : record.points) AddUserPointIn(prep, p, false, run);
  }
}
