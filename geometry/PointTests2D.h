#pragma once
// Small tolerance tests of the polygon toolkit. Every tolerance is an argument
// (the global geometric tolerance is not used); comparisons are plain
// floating-point comparisons, strict or not exactly as stated.

#include <cmath>
#include <cstdint>

#include "geometry/Point2D.h"
#include "geometry/PointPredicates.h"

// 1 when |p.x - q.x| <= tol and |p.y - q.y| <= tol.
inline std::int16_t PointsWithin(const Point2D& p, const Point2D& q, double tol) {
  return (std::fabs(p.x - q.x) <= tol && std::fabs(p.y - q.y) <= tol) ? 1 : 0;
}

// 1 when r lies in the box spanned by p and q grown by tol (edges included).
// Written as a containment test so that a NaN coordinate is never in a span.
inline std::int16_t PointInSpan(const Point2D& p, const Point2D& q, const Point2D& r, double tol) {
  const bool inX = (r.x >= p.x - tol || r.x >= q.x - tol) && (r.x <= p.x + tol || r.x <= q.x + tol);
  const bool inY = (r.y >= p.y - tol || r.y >= q.y - tol) && (r.y <= p.y + tol || r.y <= q.y + tol);
  return inX && inY ? 1 : 0;
}

// 1 when tol > |(q - p) x (r - p)| (the raw cross product, not divided by a
// length).
inline std::int16_t CrossBelow(const Point2D& p, const Point2D& q, const Point2D& r, double tol) {
  return tol > std::fabs((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) ? 1 : 0;
}

// 1 when v lies in [min(a, b) - tol, max(a, b) + tol].
inline std::int16_t ValueInRange(double v, double a, double b, double tol) {
  const double lo = a < b ? a : b, hi = a < b ? b : a;
  return (lo - tol <= v && v <= hi + tol) ? 1 : 0;
}

inline double SquaredDistanceXY(double x1, double y1, double x2, double y2) {
  return (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
}

// c and d both collinear with a and b (IsCollinear2D).
inline bool BothCollinear(const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d, double tol) {
  return IsCollinear2D(a, b, c, tol) && IsCollinear2D(a, b, d, tol);
}

// Comparison object: two points within a tolerance per coordinate. The bound
// form (with a point) is the predicate of linear searches for a near point.
struct PointsNear {
  double tolerance;
  const Point2D* bound = nullptr;  // not owned

  explicit PointsNear(double tol) : tolerance(tol) {}
  PointsNear(const Point2D& p, double tol) : tolerance(tol), bound(&p) {}
  bool operator()(const Point2D& p, const Point2D& q) const { return PointsWithin(p, q, tolerance) != 0; }
  bool operator()(const Point2D& q) const { return bound != nullptr && PointsWithin(*bound, q, tolerance) != 0; }
};
