/*
 * Answers orientation and segment-crossing questions exactly. OrientationSign first evaluates the
 * determinant in doubles and keeps that sign when it exceeds an error bound; otherwise ExactSign
 * adds the six coordinate products with no rounding, using TwoProduct and ExpansionSum.
 * ClassifySegmentCrossing takes the four orientations of each segment's ends against the other
 * segment's line and settles the ties with bounding-box and span comparisons.
 */
#include "geometry/ExactPredicates.h"

#include <algorithm>
#include <cmath>

#include "geometry/ExactArithmetic.h"

namespace {

int Sign(double v) { return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0); }

// The determinant as the exact sum of its six coordinate products.
int ExactSign(const Point2D& a, const Point2D& b, const Point2D& c) {
  // Expanding the determinant gives eight products; the two a.x a.y terms cancel, leaving these
  // six pairs.
  const double f[6][2] = {{b.x, c.y}, {-b.x, a.y}, {-a.x, c.y}, {-b.y, c.x}, {b.y, a.x}, {a.y, c.x}};
  // Each product adds at most two terms, so twelve terms can hold the sum of all six.
  double sum[12], next[12];
  int n = 0;
  for (const auto& term : f) {
    double product[2];
    // The error goes in product[0] and the rounded product in product[1], smaller first, as an
    // expansion requires.
    product[1] = exact::TwoProduct(term[0], term[1], product[0]);
    if (n == 0) {
      sum[0] = product[0];
      sum[1] = product[1];
      n = 2;
      continue;
    }
    n = exact::ExpansionSum(n, sum, 2, product, next);
    // The merged result is copied back so that sum holds the running total when the next product
    // is added.
    std::copy(next, next + n, sum);
  }
  // Zero terms are dropped: the last one has the sign of the sum.
  return Sign(sum[n - 1]);
}

bool InBox(const Point2D& p, const Point2D& a, const Point2D& b) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

bool Same(const Point2D& p, const Point2D& q) { return p.x == q.x && p.y == q.y; }

}  // namespace

int OrientationSign(const Point2D& a, const Point2D& b, const Point2D& c) {
  const double left = (b.x - a.x) * (c.y - a.y);
  const double right = (b.y - a.y) * (c.x - a.x);
  const double det = left - right;
  // Bound on the rounding error of det relative to |left| + |right|: the
  // subtractions of the coordinates, the two products and the difference.
  const double bound = 3.3306690738754716e-16 * (std::fabs(left) + std::fabs(right));
  if (det > bound || -det > bound) return Sign(det);
  // A NaN or infinite det fails both comparisons above, so it answers 0 here instead of being
  // expanded.
  if (!std::isfinite(det)) return 0;
  return ExactSign(a, b, c);
}

SegmentCrossing ClassifySegmentCrossing(const Point2D& p0, const Point2D& p1, const Point2D& q0, const Point2D& q1) {
  const bool pPoint = Same(p0, p1), qPoint = Same(q0, q1);
  if (pPoint && qPoint) return Same(p0, q0) ? SegmentCrossing::Touch : SegmentCrossing::None;
  if (pPoint) return OrientationSign(q0, q1, p0) == 0 && InBox(p0, q0, q1) ? SegmentCrossing::Touch : SegmentCrossing::None;
  if (qPoint) return OrientationSign(p0, p1, q0) == 0 && InBox(q0, p0, p1) ? SegmentCrossing::Touch : SegmentCrossing::None;
  const int o1 = OrientationSign(p0, p1, q0), o2 = OrientationSign(p0, p1, q1);
  const int o3 = OrientationSign(q0, q1, p0), o4 = OrientationSign(q0, q1, p1);
  if (o1 == 0 && o2 == 0) {
    // Collinear: compare the spans along the axis of the larger extent.
    const bool byX = std::fabs(p1.x - p0.x) >= std::fabs(p1.y - p0.y);
    const auto key = [byX](const Point2D& p) { return byX ? p.x : p.y; };
    const double a0 = std::min(key(p0), key(p1)), a1 = std::max(key(p0), key(p1));
    const double b0 = std::min(key(q0), key(q1)), b1 = std::max(key(q0), key(q1));
    const double lo = std::max(a0, b0), hi = std::min(a1, b1);
    if (lo < hi) return SegmentCrossing::Overlap;
    // Example: spans [0, 2] and [2, 5] give lo = hi = 2, a single shared point.
    return lo == hi ? SegmentCrossing::Touch : SegmentCrossing::None;
  }
  // Each segment's ends lie strictly on opposite sides of the other segment's line.
  if (o1 * o2 < 0 && o3 * o4 < 0) return SegmentCrossing::Proper;
  // A zero orientation puts that end on the other segment's line, and the box test then places it
  // within that segment.
  if ((o1 == 0 && InBox(q0, p0, p1)) || (o2 == 0 && InBox(q1, p0, p1)) || (o3 == 0 && InBox(p0, q0, q1)) ||
      (o4 == 0 && InBox(p1, q0, q1)))
    return SegmentCrossing::Touch;
  return SegmentCrossing::None;
}
