#include "model/SegmentContact.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "geometry/ExactPredicates.h"

namespace {

// 16 units in the last place of the magnitude m.
double Rounding(double m) { return 16.0 * DBL_EPSILON * m; }

// Squared distance from (x, y) to the segment (a)-(b), from differences. The
// ends are taken in a fixed order (the lower x first, then the lower y), so a
// segment gives the same rounding whichever way it is given.
double DistanceSquared(double x, double y, double ax, double ay, double bx, double by) {
  if (bx < ax || (bx == ax && by < ay)) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  const double dx = bx - ax, dy = by - ay;
  const double px = x - ax, py = y - ay;
  const double dd = dx * dx + dy * dy;
  double t = dd > 0 ? (px * dx + py * dy) / dd : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = px - t * dx, ey = py - t * dy;
  return ex * ex + ey * ey;
}

bool Finite(double a, double b, double c, double d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

}  // namespace

SegmentContact ContactOfSegments(double ax, double ay, double bx, double by, double cx, double cy,
                                 double dx, double dy) {
  if (!Finite(ax, ay, bx, by) || !Finite(cx, cy, dx, dy)) return SegmentContact::kApart;
  {
    // Boxes further apart than any band can reach (|dx| + |dy| bounds a
    // length from above): apart, without the lengths.
    const double size = std::max({std::fabs(ax), std::fabs(ay), std::fabs(bx), std::fabs(by),
                                  std::fabs(cx), std::fabs(cy), std::fabs(dx), std::fabs(dy)});
    const double reach = 1e-6 * std::min(std::fabs(bx - ax) + std::fabs(by - ay),
                                         std::fabs(dx - cx) + std::fabs(dy - cy)) +
                         2 * Rounding(size);
    if (std::min(cx, dx) - std::max(ax, bx) > reach || std::min(ax, bx) - std::max(cx, dx) > reach ||
        std::min(cy, dy) - std::max(ay, by) > reach || std::min(ay, by) - std::max(cy, dy) > reach)
      return SegmentContact::kApart;
  }
  const double lp = std::hypot(bx - ax, by - ay), lq = std::hypot(dx - cx, dy - cy);
  if (!(lp > 0) || !(lq > 0) || !std::isfinite(lp) || !std::isfinite(lq))
    return SegmentContact::kApart;
  const double size = std::max({std::fabs(ax), std::fabs(ay), std::fabs(bx), std::fabs(by),
                                std::fabs(cx), std::fabs(cy), std::fabs(dx), std::fabs(dy)});
  const double band = 1e-6 * std::min(lp, lq) + Rounding(size);
  const double band2 = band * band;
  if (DistanceSquared(cx, cy, ax, ay, bx, by) <= band2 ||
      DistanceSquared(dx, dy, ax, ay, bx, by) <= band2 ||
      DistanceSquared(ax, ay, cx, cy, dx, dy) <= band2 ||
      DistanceSquared(bx, by, cx, cy, dx, dy) <= band2)
    return SegmentContact::kTouch;
  const Point2D a(ax, ay), b(bx, by), c(cx, cy), d(dx, dy);
  const int o1 = OrientationSign(a, b, c), o2 = OrientationSign(a, b, d);
  const int o3 = OrientationSign(c, d, a), o4 = OrientationSign(c, d, b);
  return o1 * o2 < 0 && o3 * o4 < 0 ? SegmentContact::kCross : SegmentContact::kApart;
}

bool PointTouchesSegment(double x, double y, double ax, double ay, double bx, double by) {
  if (!Finite(x, y, ax, ay) || !std::isfinite(bx) || !std::isfinite(by)) return false;
  {
    // Off the segment's box by more than any band: not on it.
    const double size = std::max({std::fabs(x), std::fabs(y), std::fabs(ax), std::fabs(ay),
                                  std::fabs(bx), std::fabs(by)});
    const double reach = 1e-6 * (std::fabs(bx - ax) + std::fabs(by - ay)) + 2 * Rounding(size);
    if (x - std::max(ax, bx) > reach || std::min(ax, bx) - x > reach ||
        y - std::max(ay, by) > reach || std::min(ay, by) - y > reach)
      return false;
  }
  const double length = std::hypot(bx - ax, by - ay);
  const double size = std::max({std::fabs(x), std::fabs(y), std::fabs(ax), std::fabs(ay),
                                std::fabs(bx), std::fabs(by)});
  const double band = 1e-6 * length + Rounding(size);
  return DistanceSquared(x, y, ax, ay, bx, by) <= band * band;
}

bool SideCrossesRowLeftOf(double x, double y, double ax, double ay, double bx, double by) {
  // The lower and the upper end; a side that does not span the row, or lies
  // along it, is not crossed.
  const bool up = ay < y && y <= by;
  const bool down = by < y && y <= ay;
  if (!up && !down) return false;
  const Point2D lower = up ? Point2D(ax, ay) : Point2D(bx, by);
  const Point2D upper = up ? Point2D(bx, by) : Point2D(ax, ay);
  // Strictly right of the upward side.
  return OrientationSign(lower, upper, Point2D(x, y)) < 0;
}
