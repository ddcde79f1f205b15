/*
 * Provides tolerant 2-D geometry: comparisons that count values within a tolerance as equal, lines
 * written as a x + b y + c = 0, and tests of points, segments and circles built on them. The
 * functions keep no shared state. SegmentCircleCrossings chains the others: LineThroughPoints
 * builds the line, LineCircleIntersection solves it against the circle through SolveQuadratic, and
 * PointOnSegment keeps only the roots that lie on the segment. CentreSegmentDistance and
 * SegmentCircleCrossings first poll GradedCancelled and pass on any non-zero code it answers.
 */
#include "mesh/engines/GradedGeometry.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "mesh/engines/EngineCodes.h"
#include "mesh/engines/GradedRecords.h"

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A tolerance of zero or less falls back to kGradedTolerance, so every Tol* comparison below uses
// that fallback for it.
double Tol(double t) { return t <= 0.0 ? kGradedTolerance : t; }
double Distance(const Point2D& a, const Point2D& b) { return std::hypot(a.x - b.x, a.y - b.y); }
Point2D Swapped(const Point2D& p) { return {p.y, p.x}; }

constexpr std::int16_t kBad = CodeValue(GradedCode::kBadInput);
constexpr std::int16_t kInconsistent = CodeValue(GradedCode::kInconsistent);
constexpr std::int16_t kEqualPoints = CodeValue(GradedCode::kCancelled);
}  // namespace

bool TolDiffers(double a, double b, double t) { return std::fabs(a - b) > Tol(t); }
bool TolEqual(double a, double b, double t) { return std::fabs(a - b) <= Tol(t); }
// Strict comparisons need both the sign and a gap wider than the tolerance, so values within the
// tolerance are neither greater nor less.
bool TolGreater(double a, double b, double t) { return a - b > 0.0 && std::fabs(a - b) > Tol(t); }
bool TolLess(double a, double b, double t) { return a - b < 0.0 && std::fabs(a - b) > Tol(t); }
bool TolGreaterOrEqual(double a, double b, double t) { return a - b > 0.0 || std::fabs(a - b) <= Tol(t); }
bool TolLessOrEqual(double a, double b, double t) { return a - b < 0.0 || std::fabs(a - b) <= Tol(t); }
bool IsNotLessWithinTolerance(double a, double b) { return TolGreaterOrEqual(a, b); }
bool PointsTolEqual(const Point2D& a, const Point2D& b) { return TolEqual(a.x, b.x) && TolEqual(a.y, b.y); }

bool IsSteep(const Point2D& p, const Point2D& q) { return std::fabs(p.x - q.x) < std::fabs(p.y - q.y); }

// For a non-vertical line, b is 1 and a is minus the slope. For example, p (0,1) and q (2,5) give
// a = -2 and c = -1, so -2x + y - 1 = 0. Points that are equal within the tolerance answer
// kEqualPoints and leave the line unwritten.
std::int16_t LineThroughPoints(const Point2D& p, const Point2D& q, GradedLine* line) {
  if (PointsTolEqual(p, q)) return kEqualPoints;
  if (TolDiffers(p.x, q.x)) {
    line->a = -(p.y - q.y) / (p.x - q.x);
    line->b = 1.0;
    line->c = -p.y - line->a * p.x;
  } else {
    *line = GradedLine{1.0, 0.0, -p.x};
  }
  return 0;
}

int PointOnSegment(const GradedLine& line, const Point2D& a, const Point2D& b, const Point2D& x) {
  if (TolDiffers(line.a * x.x + line.b * x.y + line.c, 0.0)) return 0;
  // The point lies between a and b in x exactly when |x-a| + |b-x| equals |b-a|. The same test is
  // made in y on the next line.
  if (TolDiffers(std::fabs(x.x - a.x) + std::fabs(b.x - x.x), std::fabs(b.x - a.x))) return 0;
  return TolEqual(std::fabs(x.y - a.y) + std::fabs(b.y - x.y), std::fabs(b.y - a.y)) ? 1 : 0;
}

int InsideBoundingBox(const Point2D& p, const GradedBox& box) {
  // The box is widened by the tolerance on every side.
  if (TolGreater(p.x, box.xmax) || TolLess(p.x, box.xmin) || TolGreater(p.y, box.ymax) || TolLess(p.y, box.ymin)) {
    return 0;
  }
  return 1;
}

std::int16_t CentreSegmentDistance(const Point2D& c, const Point2D& a, const Point2D& b, double* d) {
  if (const std::int16_t code = GradedCancelled()) return code;
  if (PointsTolEqual(c, a) || PointsTolEqual(c, b)) {
    *d = 0.0;
    return 0;
  }
  if (PointsTolEqual(a, b)) {
    *d = Distance(c, a);
    return 0;
  }
  const double ex = b.x - a.x;
  const double ey = b.y - a.y;
  // t1 and t2 project a-c and b-c on the segment direction. When they have the same sign, the foot
  // of the perpendicular from c falls outside the segment, so the nearer end is taken.
  const double t1 = (a.x - c.x) * ex + (a.y - c.y) * ey;
  const double t2 = (b.x - c.x) * ex + (b.y - c.y) * ey;
  const double p = t1 * t2;
  if (TolGreaterOrEqual(p, 0.0, 1e-24)) {
    if (TolGreaterOrEqual(t1, 0.0, 1e-12) && TolGreaterOrEqual(t2, 0.0, 1e-12)) *d = Distance(c, a);
    if (TolLessOrEqual(t1, 0.0, 1e-12) && TolLessOrEqual(t2, 0.0, 1e-12)) *d = Distance(c, b);
  } else {
    *d = std::fabs(ex * (a.y - c.y) - ey * (a.x - c.x)) / Distance(a, b);
  }
  return 0;
}

// Codes: 1 means both ends are strictly inside the circle, 2 means both are on it, and 3 or 4
// means only b or only a is on it. 5 to 7 mean only a is in, 8 to 10 mean only b is in. 11, 12 and
// 13 mean both ends are outside, and the line misses, touches or cuts the circle. For example, the
// unit circle at the origin with a (-2,0) and b (2,0) gives d 0 < 1, so 13.
std::int16_t ClassifySegmentCircle(const Point2D& a, const Point2D& b, const GradedCircle& circle) {
  const double r = circle.r;
  if (TolLessOrEqual(r, 0.0)) return kBad;
  if (TolEqual(Distance(a, b), 0.0)) return kBad;
  const Point2D centre{circle.x, circle.y};
  const double da = Distance(centre, a);
  const double db = Distance(centre, b);
  auto inside = [r](double v) { return TolLess(v, r); };
  auto on = [r](double v) { return TolEqual(v, r); };
  const bool aIn = TolLessOrEqual(da, r);
  const bool bIn = TolLessOrEqual(db, r);
  if (aIn && bIn) {
    if (inside(da) && inside(db)) return 1;
    if (on(da) && on(db)) return 2;
    if (on(da)) return 4;
    if (on(db)) return 3;
    return kInconsistent;
  }
  double d = 0.0;
  if (const std::int16_t code = CentreSegmentDistance(centre, a, b, &d)) return code;
  if (aIn) {  // B outside
    // With a on the circle and b outside, a centre distance below r means the segment passes
    // through the inside (5). Otherwise it only leaves from a (6).
    if (on(da)) return TolGreaterOrEqual(d, r) ? 6 : 5;
    if (inside(da)) return 7;
    return kInconsistent;
  }
  if (bIn) {  // A outside
    if (on(db)) return TolGreaterOrEqual(d, r) ? 9 : 8;
    if (inside(db)) return 10;
    return kInconsistent;
  }
  if (TolGreater(d, r)) return 11;
  if (TolLess(d, r)) return 13;
  return 12;
}

std::int16_t SolveQuadratic(double a, double b, double c, double* x1, double* x2, int* m) {
  if (TolEqual(a, 0.0)) return kBad;
  const double disc = b * b - 4.0 * a * c;
  if (TolGreater(disc, 0.0)) {
    // When a is positive, x1 is the smaller root.
    const double s = std::sqrt(disc);
    *x1 = (-b - s) / (2.0 * a);
    *x2 = (-b + s) / (2.0 * a);
    *m = 2;
  } else if (TolEqual(disc, 0.0)) {
    *x1 = *x2 = -b / (2.0 * a);
    *m = 1;
  } else {
    *m = 0;
  }
  return 0;
}

void LineCircleIntersection(const GradedCircle& circle, const GradedLine& line, Point2D* x1, Point2D* x2, int* m) {
  // A radius that is not positive is taken as 0.
  const double r = TolGreater(circle.r, 0.0) ? circle.r : 0.0;
  const double cx = circle.x;
  const double cy = circle.y;
  double r1 = 0.0;
  double r2 = 0.0;
  *m = 0;
  if (TolDiffers(line.b, 0.0)) {
    // Substituting y = g x + h into (x-cx)^2 + (y-cy)^2 = r^2 gives the quadratic in x solved
    // here.
    const double g = -line.a / line.b;
    const double h = -line.c / line.b;
    if (SolveQuadratic(1.0 + g * g, 2.0 * (g * h - cx - g * cy), h * h - 2.0 * cy * h + cx * cx + cy * cy - r * r, &r1,
                       &r2, m) != 0) {
      *m = 0;
    }
    *x1 = {r1, g * r1 + h};
    *x2 = {r2, g * r2 + h};
  } else {
    // For a vertical line x = x0, the quadratic is solved in y. When m is 0, the outputs still
    // hold the untouched zeros.
    const double x0 = -line.c / line.a;
    if (SolveQuadratic(1.0, -2.0 * cy, (x0 - cx) * (x0 - cx) + cy * cy - r * r, &r1, &r2, m) != 0) *m = 0;
    *x1 = {x0, r1};
    *x2 = {x0, r2};
  }
}

std::int16_t SegmentCircleCrossings(const GradedCircle& circle, const Point2D& p0, const Point2D& q0, Point2D* x1,
                                    Point2D* x2, int* n) {
  if (const std::int16_t code = GradedCancelled()) return code;
  // Swapping x and y for steep segments keeps the line in the y = g x + h form, away from an
  // almost vertical slope. The results are swapped back at the end.
  const bool steep = IsSteep(p0, q0);
  const Point2D p = steep ? Swapped(p0) : p0;
  const Point2D q = steep ? Swapped(q0) : q0;
  GradedCircle c = circle;
  if (steep) std::swap(c.x, c.y);
  GradedLine line;
  if (const std::int16_t code = LineThroughPoints(p, q, &line)) return code;
  Point2D a;
  Point2D b;
  int m = 0;
  LineCircleIntersection(c, line, &a, &b, &m);
  *n = 0;
  if (m > 0) {
    const bool on1 = PointOnSegment(line, p, q, a) != 0;
    const bool on2 = PointOnSegment(line, p, q, b) != 0;
    if (on1 && on2) {
      *n = 2;
    } else if (on1) {
      *n = 1;
      // When only one root lies on the segment, both outputs hold that root.
      b = a;
    } else if (on2) {
      *n = 1;
      a = b;
    }
  }
  *x1 = steep ? Swapped(a) : a;
  *x2 = steep ? Swapped(b) : b;
  return 0;
}

Point2D PointOnCircle(const GradedCircle& circle, double t) {
  return {circle.x + circle.r * std::cos(t), circle.y + circle.r * std::sin(t)};
}

std::int16_t AngleOnCircle(const GradedCircle& circle, const Point2D& x, double* angle) {
  double c = (x.x - circle.x) / circle.r;
  if (TolGreater(c, 1.0) || TolLess(c, -1.0)) return kInconsistent;
  if (TolEqual(c, 1.0)) {
    // Values at exactly ±1 are pulled in by 1e-6 before acos. Points level with the centre are
    // then set to 0 or pi directly.
    c -= 1e-6;
  } else if (TolEqual(c, -1.0)) {
    c += 1e-6;
  }
  double t = std::acos(std::fmax(-1.0, std::fmin(1.0, c)));
  if (TolEqual(x.y, circle.y)) {
    if (TolLess(x.x, circle.x)) {
      t = kPi;
    } else if (TolGreater(x.x, circle.x)) {
      t = 0.0;
    }
  } else if (TolLess(x.y, circle.y)) {
    // Points below the centre get angles in (pi, 2pi), so the result runs counter-clockwise over
    // [0, 2pi).
    t = kTwoPi - t;
  }
  *angle = t;
  return 0;
}

// Measures counter-clockwise from start to end, wrapping past 2pi. For example, start 3pi/2, end
// pi/2 and r 2 give (2pi - pi) x 2 = 2pi.
double ArcLength(double start, double end, double r) {
  if (TolEqual(start, end)) return 0.0;
  if (TolEqual(std::fabs(start - end), kTwoPi)) return kTwoPi * r;
  if (TolLess(start, end)) return (end - start) * r;
  return (kTwoPi - (start - end)) * r;
}

void SortAnglesAscending(double* values, int n, bool (*predicate)(double, double)) {
  if (n <= 1) return;
  // Every exchange removes one pair in strict order, so n^2 passes bound the
  // sort even for values that never compare (NaN).
  bool clean = false;
  for (long pass = 0; !clean && pass <= static_cast<long>(n) * n; ++pass) {
    clean = true;
    for (int i = 0; i + 1 < n; ++i) {
      // A pair is exchanged whenever predicate(later, earlier) is false. A clean pass therefore
      // leaves predicate true for every neighbouring pair. The order that results depends on the
      // predicate passed in.
      if (!predicate(values[i + 1], values[i])) {
        std::swap(values[i], values[i + 1]);
        clean = false;
      }
    }
  }
}
