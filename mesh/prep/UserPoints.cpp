#include "mesh/prep/UserPoints.h"

#include <algorithm>
#include <cmath>
#include <optional>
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

void Note(std::int32_t level, const char* what, const Point3D& p, double fat) {
  MESH_Log::AddFormatted(level, "Point (%g,%g,%g) %s only by fat epsilon (%g).", p.x, p.y, p.z, what, fat);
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

void AddUserPointIn(MeshPrepContext& prep, const Point3D& point, bool forced, std::optional<RegionPolygons>& region);

}  // namespace

void AddUserPoint(MeshPrepContext& prep, const Point3D& point, bool forced) {
  std::optional<RegionPolygons> region;
  AddUserPointIn(prep, point, forced, region);
}

namespace {

// AddUserPoint, reading the region's polygons into `region` when they are
// first needed.
void AddUserPointIn(MeshPrepContext& prep, const Point3D& point, bool forced, std::optional<RegionPolygons>& region) {
  if (prep.Options().skipSync != 0 && !forced) return;
  Point3D P = point;
  if (ExtStructureInterface* structure = prep.Structure()) structure->PrepareUserPoint(&P, forced ? 1 : 0);

  const ToleranceScope tolerance;
  const double t = tolerance.Base(), fat = 100.0 * t;
  const Point3D L = prep.ContourToPlane(P);
  const auto makeNode = [&](std::vector<std::int32_t>& list) {
    tolerance.Exact();
    if (const std::int32_t n = prep.AddNode(L, 1)) AppendNodeOnce(list, n);
  };

  const std::int32_t i = prep.synchronizer.FindPointContour(P);
  if (i >= 0) {
    if (i == 0) makeNode(prep.outerUserNodes);
    else if (static_cast<std::size_t>(i - 1) < prep.holeUserNodes.size())
      makeNode(prep.holeUserNodes[static_cast<std::size_t>(i - 1)]);
    return;
  }

  if (prep.planar == 0) {
    std::vector<Point3D> polygon;
    if (ModContour* contour = prep.Contour()) AppendPointsOfContour(polygon, contour, contour);
    if (PointOnPolygon3D(L, polygon) != 0) makeNode(prep.outerUserNodes);
    return;
  }

  tolerance.Fat();
  if (!(std::fabs(L.z) < fat)) return;
  if (!(std::fabs(L.z) < t)) Note(MESH_LOG_NOTE, "on contour plane", P, fat);

  if (!region) region.emplace(prep);
  const PolygonEdgeIndex& outer = region->outerIndex;
  const std::vector<PolygonEdgeIndex>& holes = region->holeIndices;

  tolerance.Fat();
  if (PointOnPolygon2D(L.x, L.y, outer) != 0) {
    tolerance.Exact();
    if (PointOnPolygon2D(L.x, L.y, outer) == 0) Note(MESH_LOG_WARNING, "on contour edge", P, fat);
    makeNode(prep.outerUserNodes);
  } else if (PointInPolygon2D(L.x, L.y, outer, 1) != 0) {
    tolerance.Exact();
    if (PointInPolygon2D(L.x, L.y, outer, 1) == 0) Note(MESH_LOG_WARNING, "inside contour", P, fat);
    makeNode(prep.innerNodes);
  }
  for (std::size_t k = 0; k < holes.size(); ++k) {
    tolerance.Fat();
    if (PointOnPolygon2D(L.x, L.y, holes[k]) == 0) continue;
    if (k >= prep.holeUserNodes.size()) prep.holeUserNodes.resize(k + 1);
    makeNode(prep.holeUserNodes[k]);
  }
}

}  // namespace

void AddStructurePoints(MeshPrepContext& prep) {
  if (ExtStructureInterface* structure = prep.Structure()) {
    const QUARNOPT& options = prep.Options();
    const bool skip = options.skipSync != 0;
    const bool refinements = structure->GetRefinementPointCount() != 0 && (options.flags & 2) != 0;
    if (!skip || refinements) {
      std::optional<RegionPolygons> region;
      const std::int32_t count = structure->GetNodeCount();
      for (std::int32_t j = 1; j <= count; ++j) {
        if (structure->IsNodeUsable(j) == 0) continue;
        if (skip && structure->IsRefinementNode(j) == 0) continue;
        Point3D p;
        if (structure->GetNode(j, &p) == 0) AddUserPointIn(prep, p, skip, region);
      }
    }
  }
  AddUserPoints(prep);
}

void AddUserPoints(MeshPrepContext& prep) {
  std::optional<RegionPolygons> region;
  for (const Point3D& p : prep.userPoints) AddUserPointIn(prep, p, false, region);
  const ModContourInfo& own = prep.ContourInfo();
  const bool ownValid = own.contour >= 0 && own.piece >= 0 && own.part >= 0;
  for (const ContourUserPointRecord& record : MeshPipeline().contourUserPoints) {
    if (ownValid && record.info == own) continue;
    for (const Point3D& p : record.points) AddUserPointIn(prep, p, false, region);
  }
}
