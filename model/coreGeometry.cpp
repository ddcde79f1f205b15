/*
 * Point, segment, ring and orientation tests scaled by one length unit, and a plane for
 * interpolating a value over x-y. The ring tests share PointInRing, which reads vertices through
 * an accessor lambda and checks the boundary before counting crossings. The indexed tests first
 * drop indices outside the shorter coordinate list. No state changes after construction, so any
 * call order works.
 */
#include "model/coreGeometry.h"

#include "model/SegmentContact.h"

#include <cmath>
#include <limits>

// The negated test also maps NaN to 1.
coreGeometry::coreGeometry(double unit) : unit_(std::isfinite(unit) && unit > 0.0 ? unit : 1.0) {}

coreGeometry coreGeometry::ForExtent(double extent) {
  // An extent of 50 gives unit 5, so IsPointOnSegment allows products within 2.5e-5.
  return coreGeometry(std::isfinite(extent) && extent > 0.0 ? extent / 10.0 : 1.0);
}

bool coreGeometry::IsPointOnSegment(double x, double y, double x1, double y1, double x2,
                                    double y2) const {
  const double dx = x2 - x1, dy = y2 - y1;
  const double ax = x - x1, ay = y - y1;
  // With unit 1 this gives a length tolerance of 1e-6 and a product tolerance of 1e-6 u^2; unit 5
  // gives 5e-6 and 2.5e-5.
  const double length = 1e-6 * unit_;
  const double product = length * unit_;
  // A zero-length segment would pass both product tests for every point.
  if (dx == 0.0 && dy == 0.0) return ax * ax + ay * ay < length * length;
  const double c = dy * ax - dx * ay;
  // Written as a negated range so that a NaN cross product answers false.
  if (!(-product < c && c < product)) return false;
  const double dot = dx * ax + dy * ay;
  return -product < dot && dot < dx * dx + dy * dy + product;
}

namespace {

// Ring access shared by the plain and the indexed test.
template <class PointAt>
bool PointInRing(size_t n, PointAt at, double x, double y, const coreGeometry& g,
                 bool boundaryValue) {
  // With no points the loops below would be skipped and the answer would be false anyway.
  if (n == 0) return false;
  for (size_t i = 0; i < n; ++i) {
    double xi, yi, xj, yj;
    at(i, xi, yi);
    // Index n wraps to 0, so the closing side is tested like the others.
    at(i + 1 == n ? 0 : i + 1, xj, yj);
    // The whole boundary pass runs before parity, so a point on any side never reaches the
    // crossing count.
    if (g.IsPointOnSegment(x, y, xi, yi, xj, yj)) return boundaryValue;
  }
  bool inside = false;
  for (size_t k = 0; k < n; ++k) {
    double xk, yk, xj, yj;
    at(k, xk, yk);
    at(k + 1 == n ? 0 : k + 1, xj, yj);
    // Each side counts when y is above one end and at or below the other. A horizontal side never
    // passes, so the division below never sees yj == yk, and a vertex at height y is counted once.
    if ((y > yk && yj >= y) || (y > yj && yk >= y)) {
      // x > xk + (y - yk)(xj - xk) / (yj - yk), from differences only.
      if (x - xk > (y - yk) * (xj - xk) / (yj - yk)) inside = !inside;
    }
  }
  return inside;
}

}  // namespace

bool coreGeometry::PointInPolygon(const double* x, const double* y, const std::vector<double>& xs,
                                  const std::vector<double>& ys, bool boundaryValue) const {
  // Coordinates beyond the shorter list are ignored.
  const size_t n = xs.size() < ys.size() ? xs.size() : ys.size();
  return PointInRing(
      n,
      [&](size_t i, double& px, double& py) {
        px = xs[i];
        py = ys[i];
      },
      *x, *y, *this, boundaryValue);
}

bool coreGeometry::PointInIndexedPolygon(const std::vector<int32_t>& indices, const double* x,
                                         const double* y, const std::vector<double>& xs,
                                         const std::vector<double>& ys, bool boundaryValue) const {
  const size_t size = xs.size() < ys.size() ? xs.size() : ys.size();
  std::vector<int32_t> valid;
  valid.reserve(indices.size());
  for (int32_t i : indices)
    if (i >= 0 && static_cast<size_t>(i) < size) valid.push_back(i);
  return PointInRing(
      valid.size(),
      [&](size_t i, double& px, double& py) {
        px = xs[valid[i]];
        py = ys[valid[i]];
      },
      *x, *y, *this, boundaryValue);
}

bool coreGeometry::ClassifySegmentIntersection(double px1, double py1, double px2, double py2,
                                               double qx1, double qy1, double qx2, double qy2,
                                               bool touching) const {
  // The unit is not passed on.
  return SegmentsConflict(px1, py1, px2, py2, qx1, qy1, qx2, qy2, touching);
}

bool coreGeometry::AreCollinear(double x1, double y1, double x2, double y2, double x3,
                                double y3) const {
  // The expression is twice the triangle's signed area.
  return std::fabs((x2 - x1) * (y3 - y2) - (x3 - x2) * (y2 - y1)) < 1e-5 * unit_ * unit_;
}

int32_t coreGeometry::PolygonOrientation(const std::vector<int32_t>& indices,
                                         const std::vector<double>& xs,
                                         const std::vector<double>& ys) const {
  const size_t size = xs.size() < ys.size() ? xs.size() : ys.size();
  std::vector<int32_t> valid;
  valid.reserve(indices.size());
  for (int32_t i : indices)
    if (i >= 0 && static_cast<size_t>(i) < size) valid.push_back(i);
  const size_t n = valid.size();
  if (n == 0) return 1;
  size_t best = 0;
  for (size_t i = 1; i < n; ++i) {
    const double yi = ys[valid[i]], xi = xs[valid[i]];
    const double yb = ys[valid[best]], xb = xs[valid[best]];
    const double tie = 1e-6 * unit_;
    // The lowest point, taking the larger x on ties, is a convex vertex, so the turn there gives
    // the ring's direction.
    if (yi < yb - tie || (yb - tie < yi && yi < yb + tie && xi > xb)) best = i;
  }
  const size_t p = best == 0 ? n - 1 : best - 1;
  // With one or two valid points p equals q, c is 0, and the answer is +1.
  const size_t q = best + 1 == n ? 0 : best + 1;
  const double xe = xs[valid[best]], ye = ys[valid[best]];
  const double xp = xs[valid[p]], yp = ys[valid[p]];
  const double xq = xs[valid[q]], yq = ys[valid[q]];
  // Square (0,0),(1,0),(1,1),(0,1): best is (1,0), c = 1 > 0, so the answer is -1.
  const double c = (xe - xp) * (yq - ye) - (xq - xe) * (ye - yp);
  return c > 0 ? -1 : 1;
}

corePlane::corePlane(double x1, double y1, double z1, double x2, double y2, double z2, double x3,
                     double y3, double z3) {
  const double ux = x2 - x1, uy = y2 - y1, uz = z2 - z1;
  const double vx = x3 - x2, vy = y3 - y2, vz = z3 - z2;
  // u x v is (P2 - P1) x (P3 - P2).
  nx = uy * vz - uz * vy;
  ny = uz * vx - ux * vz;
  nz = ux * vy - uy * vx;
  ox = x1;
  oy = y1;
  oz = z1;
}

double corePlane::ZAt(double x, double y) const {
  const double d = nx * (x - ox) + ny * (y - oy);
  // From n.(P - O) = 0. The points (0,0,0), (1,0,1), (1,1,1) give n = (-1,0,1), and ZAt(2,0) = 2.
  if (nz != 0.0) return oz - d / nz;
  const double big = std::numeric_limits<double>::max();
  return d < 0 ? -big : big;
}
