/*
 * Measures and checks modeller contours for the mesh pipeline: closed perimeters, planarity of
 * points mapped into a frame, self-intersection, how many divisions a segment gets, and whether a
 * size would ask for too many elements. Every tolerance derives from the global geometric one,
 * with the planar and coincidence checks allowing 1000 times it. Failing size checks log their
 * reason with lengths passed through the pipeline's ReportedLength.
 */
#include "mesh/engines/ContourMeasures.h"

#include <algorithm>
#include <cmath>

#include "geometry/GeomTolerance.h"
#include "geometry/PointPredicates.h"
#include "mesh/engines/MeshLog.h"
#include "mesh/engines/MeshPipelineState.h"
#include "modeller/kernel/ModContour.h"

namespace {

double PlanarLimit() { return 1000.0 * GetGeomTolerance(); }

Point3D InFrame(ModContour* c, Mod* frame, const Point3D& p) {
  return frame != nullptr ? frame->TransformPoint(p) : c->TransformPoint(p);
}

}  // namespace

double ContourPerimeter(const ModContour* c) {
  if (c == nullptr || c->inputNodes.empty()) return 0.0;
  const std::vector<ModContourNode>& n = c->inputNodes;
  double sum = 0.0;
  // The last node joins back to the first; a single node gives 0.
  for (std::size_t i = 0; i < n.size(); ++i) sum += n[i].position.Distance(n[(i + 1) % n.size()].position);
  return sum;
}

std::int32_t SegmentDivisionCountOfNodes(const QUARNOPT* options, const ModContour* c, const Point3D& p,
                                         const Point3D& q, std::int32_t count, double size, double* ratio) {
  const MeshPipelineState& s = MeshPipeline();
  return SegmentDivisionCount(p.Distance(q), ContourPerimeter(c), options, count, s.divisionUsesDefaultSize,
                              s.defaultDivisionSize, size, ratio);
}

void AppendPointsOfContour(std::vector<Point3D>& out, ModContour* c, Mod* frame) {
  if (c == nullptr) return;
  for (const ModContourNode& n : c->inputNodes) out.push_back(InFrame(c, frame, n.position));
}

std::int32_t FillContourPoints(std::vector<Point3D>& out, ModContour* c, Mod* frame) {
  out.clear();
  AppendPointsOfContour(out, c, frame);
  // Points are filled either way, but only framed points are checked, so without a frame the
  // result is always 1.
  if (frame == nullptr) return 1;
  for (const Point3D& p : out)
    if (std::fabs(p.z) > PlanarLimit()) return 0;
  return 1;
}

bool IsContourPlanar(ModContour* c, Mod* frame) {
  if (c == nullptr) return true;
  for (const ModContourNode& n : c->inputNodes)
    if (std::fabs(InFrame(c, frame, n.position).z) > PlanarLimit()) return false;
  return true;
}

bool AreContourNodesPlanar(ModContour* c, Mod* frame) {
  if (c == nullptr) return true;
  for (const ModContourNode& n : c->nodes)
    if (std::fabs(InFrame(c, frame, n.position).z) > PlanarLimit()) return false;
  return true;
}

// Compares raw node z values, untransformed, with the first node's.
bool IsContourLevel(const ModContour* c) {
  if (c == nullptr || c->inputNodes.empty()) return true;
  const double z0 = c->inputNodes.front().position.z;
  for (const ModContourNode& n : c->inputNodes)
    if (std::fabs(n.position.z - z0) > PlanarLimit()) return false;
  return true;
}

bool IsContourSimple(ModContour* c, Mod* frame) {
  if (c == nullptr || c->inputNodes.empty()) return false;
  std::vector<Point3D> p;
  AppendPointsOfContour(p, c, frame);
  // Repeating the first point closes the polygon: edge k runs from p[k-1] to p[k].
  p.push_back(p.front());
  const double tolSq = GetGeomToleranceSquared();
  for (std::size_t k = 1; k < p.size(); ++k) {
    const double dx = p[k].x - p[k - 1].x;
    const double dy = p[k].y - p[k - 1].y;
    if (dx * dx + dy * dy < tolSq) return false;
  }
  // Each edge is tested against every earlier one, adjacent ones included; the bounds k >= 2 and j
  // >= 1 stop the unsigned counters before they could wrap.
  for (std::size_t k = p.size() - 1; k >= 2; --k) {
    for (std::size_t j = k - 1; j >= 1; --j) {
      const short kind = SegmentIntersection2D(p[k - 1].x, p[k - 1].y, p[k].x, p[k].y, p[j - 1].x, p[j - 1].y,
                                               p[j].x, p[j].y, nullptr, nullptr);
      if (kind == 1 || kind == 3) return false;
    }
  }
  return true;
}

bool SegmentsCoincideLoose(const Point3D& a1, const Point3D& a2, const Point3D& b1, const Point3D& b2) {
  const double limit = PlanarLimit();
  return (a1.Distance(b1) < limit && a2.Distance(b2) < limit) || (a1.Distance(b2) < limit && a2.Distance(b1) < limit);
}

std::int32_t SegmentDivisionCount(double length, double perimeter, const QUARNOPT* options, std::int32_t count,
                                  std::int32_t useDefault, double defaultSize, double size, double* ratio) {
  const double optionsSize = options != nullptr ? options->targetSize : 0.0;
  if (count < 0) count = options != nullptr ? options->divisionsU : 0;
  if (length <= GetGeomTolerance()) return 0;
  if (count <= 0 && !(optionsSize > 0.0)) return 0;

  double x;
  // The options' size wins when positive and syncing is skipped or defaults are off; then the
  // default size, when defaults are on and size is not positive; then perimeter / (4 × count) for
  // a negative size, else size / count. A count of 0 in the last two gives an infinite or NaN x,
  // refused below.
  if (optionsSize > 0.0 && ((options != nullptr && options->skipSync != 0) || useDefault == 0))
    x = optionsSize;
  else if (useDefault != 0 && !(size > 0.0))
    x = defaultSize;
  else if (size < 0.0)
    x = perimeter / (4.0 * count);
  else
    x = size / count;

  const double extent = std::max(std::fabs(perimeter), length);
  // Also refuses any x that would cut the larger of perimeter and length into over a million
  // pieces.
  if (!std::isfinite(x) || !(x > 0.0) || x < extent * 1e-6) {
    const MeshPipelineState& s = MeshPipeline();
    MESH_Log::AddFormatted(MESH_LOG_ERROR, "Element size %lg too small for a contour of extent %lg",
                           s.ReportedLength(x), s.ReportedLength(extent));
    return kDivisionRefused;
  }
  const double r = length / x;
  if (ratio != nullptr) *ratio = r;
  // Truncating r - 0.5 gives r rounded, minus one: 4.6 gives 4, 4.4 gives 3, and any r below 1.5
  // gives 0.
  return static_cast<std::int32_t>(r - 0.5);
}

double EstimatedElementCount(double area, double size) {
  if (!(size > 0.0)) return HUGE_VAL;
  // Divides by the area of an equilateral triangle of side size: area 100 with size 1 gives about
  // 231; a size that is not positive gives HUGE_VAL, so the check fails.
  return std::fabs(area) / (size * size * std::sqrt(3.0) / 4.0);
}

bool CheckElementEstimate(double area, double size) {
  const double n = EstimatedElementCount(area, size);
  if (n <= kMaxEstimatedElements) return true;
  MESH_Log::AddFormatted(MESH_LOG_ERROR, "About %.3g elements of size %lg asked for; at most %.3g are meshed", n,
                         MeshPipeline().ReportedLength(size), kMaxEstimatedElements);
  return false;
}
