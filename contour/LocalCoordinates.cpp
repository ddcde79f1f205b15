#include "contour/LocalCoordinates.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The origin coordinate for a box side [lo, hi] of the given extent.
double OriginOf(double lo, double hi, double extent) {
  const double centre = lo / 2.0 + hi / 2.0;
  if (!(std::fabs(centre) > 4.0 * extent)) return 0.0;
  // A multiple of a power of two g with g >= extent and g >= the spacing of
  // doubles at the box: every x of the box and the origin are then multiples
  // of the spacing at x, and |x - origin| < |x|, so the difference is exact.
  const double magnitude = std::max(std::fabs(lo), std::fabs(hi));
  const double spacing = std::nextafter(magnitude, std::numeric_limits<double>::infinity()) - magnitude;
  const double g = std::exp2(std::ceil(std::log2(std::max(extent, spacing))));
  return std::nearbyint(centre / g) * g;
}

}  // namespace

LocalCoordinates LocalCoordinates::ForBox(double x0, double y0, double x1, double y1) {
  LocalCoordinates m;
  const double extent = std::max(x1 - x0, y1 - y0);
  if (!std::isfinite(extent) || !(extent > 0.0) || !std::isfinite(x0) || !std::isfinite(y0)) return m;
  m.origin_ = Point2D(OriginOf(x0, x1, extent), OriginOf(y0, y1, extent));
  // 2^-k with extent 2^-k in [1, 2).
  int exponent = 0;
  std::frexp(extent, &exponent);  // extent = f 2^exponent, f in [0.5, 1)
  m.scale_ = std::ldexp(1.0, 1 - exponent);
  if (!std::isfinite(m.scale_) || m.scale_ == 0.0) m.scale_ = 1.0;
  return m;
}

LocalCoordinates LocalCoordinates::ForPoints(const std::vector<Point2D>& points) {
  if (points.empty()) return {};
  double x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
  for (const Point2D& p : points) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  return ForBox(x0, y0, x1, y1);
}

void LocalCoordinates::ToLocal(std::vector<Point2D>& points) const {
  if (IsIdentity()) return;
  for (Point2D& p : points) p = ToLocal(p);
}

void LocalCoordinates::ToGlobal(std::vector<Point2D>& points) const {
  if (IsIdentity()) return;
  for (Point2D& p : points) p = ToGlobal(p);
}
