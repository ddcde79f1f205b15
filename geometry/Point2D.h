#pragma once
// Point2D: the 2D point and vector value type (x, y doubles, in this order).
//
// One type serves for points and vectors. Angles are radians, counter-clockwise
// positive (y up). Trivially copyable, no virtual table; equality is only by
// tolerance (operator== compares each coordinate within the global geometric
// tolerance, see GeomTolerance.h).

#include <cmath>
#include <numbers>

#include "geometry/GeomTolerance.h"

// Direction angle of the vector (x, y) in (-pi, pi]. y = 0 and y = -0 both count
// as positive, so the negative x axis gives +pi, never -pi; (0, 0) gives 0.
inline double PolarAngle2D(double x, double y) {
  if (x != 0.0) {
    const double a = std::fabs(std::atan2(y, x));
    return y < 0.0 ? -a : a;
  }
  if (y > 0.0) return std::numbers::pi / 2.0;
  if (y < 0.0) return -std::numbers::pi / 2.0;
  return 0.0;
}

// Signed turn from the direction of (x1, y1) to that of (x2, y2), in [-pi, pi].
// Opposite directions give +pi or -pi depending on the operands' angles.
inline double AngleFromTo2D(double x1, double y1, double x2, double y2) {
  constexpr double pi = 3.141592653589793;
  double d = PolarAngle2D(x2, y2) - PolarAngle2D(x1, y1);
  if (d > pi) d -= 2.0 * pi;
  else if (d < -pi) d += 2.0 * pi;
  return d;
}

// v strictly between a and b, in either order; false when a == b.
inline bool IsStrictlyBetween(double v, double a, double b) {
  return a < b ? (a < v && v < b) : (b < v && v < a);
}

struct Point2D {
  double x = 0.0;
  double y = 0.0;

  static const Point2D Zero;
  static const Point2D UnitX;
  static const Point2D UnitY;

  constexpr Point2D() = default;
  constexpr Point2D(double px, double py) : x(px), y(py) {}

  // Sets (r cos angle, r sin angle).
  Point2D& SetPolar(double r, double angle) {
    x = r * std::cos(angle);
    y = r * std::sin(angle);
    return *this;
  }

  constexpr Point2D& AsVector() { return *this; }
  constexpr const Point2D& AsVector() const { return *this; }

  constexpr Point2D operator+(const Point2D& b) const { return {x + b.x, y + b.y}; }
  constexpr Point2D operator-(const Point2D& b) const { return {x - b.x, y - b.y}; }
  constexpr Point2D operator-() const { return {-x, -y}; }
  constexpr Point2D& operator+=(const Point2D& b) { x += b.x; y += b.y; return *this; }
  constexpr Point2D& operator-=(const Point2D& b) { x -= b.x; y -= b.y; return *this; }
  constexpr Point2D& operator*=(double s) { x *= s; y *= s; return *this; }
  // No test for s = 0: IEEE infinities or NaN result.
  constexpr Point2D& operator/=(double s) { x /= s; y /= s; return *this; }

  // out = b - a; returns out.
  static constexpr Point2D& VectorBetween(Point2D& out, const Point2D& a, const Point2D& b) {
    out = b - a;
    return out;
  }

  constexpr double Dot(const Point2D& b) const { return x * b.x + y * b.y; }
  // The z of the 3D cross product.
  constexpr double Cross(const Point2D& b) const { return x * b.y - y * b.x; }
  constexpr double SquaredLength() const { return x * x + y * y; }
  double Length() const { return std::sqrt(x * x + y * y); }
  constexpr double SquaredDistance(const Point2D& b) const { return (b - *this).SquaredLength(); }
  double Distance(const Point2D& b) const { return (b - *this).Length(); }

  // Divides by the length in place; a zero vector is left unchanged.
  Point2D& Normalize() {
    const double len = Length();
    if (len > 0.0) { x /= len; y /= len; }
    return *this;
  }
  Point2D Normalized() const { Point2D r = *this; return r.Normalize(); }

  // out = this + t (b - this); returns out.
  constexpr Point2D& Lerp(const Point2D& b, double t, Point2D& out) const {
    out = Point2D(x + t * (b.x - x), y + t * (b.y - y));
    return out;
  }

  double PolarAngle() const { return PolarAngle2D(x, y); }

  // A direction measure of to - from in [0, 360) that grows monotonically with
  // the true angle counter-clockwise from +x (0 east, 90 north, 180 west, 270
  // south), without trigonometry; distance = |to - from|. Coincident points
  // give 0 and 0.
  static void PseudoAngle(const Point2D& from, const Point2D& to, double& angle, double& distance) {
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double s = std::fabs(dx) + std::fabs(dy);
    double t = s == 0.0 ? 0.0 : dy / s;
    if (dx < 0.0) t = 2.0 - t;
    else if (dy < 0.0) t = 4.0 + t;
    angle = 90.0 * t;
    distance = std::sqrt(dx * dx + dy * dy);
  }
  double AngleTo(const Point2D& b) const { return AngleFromTo2D(x, y, b.x, b.y); }

  // Each coordinate within the global geometric tolerance (PointsEqual2D).
  bool operator==(const Point2D& b) const { return PointsEqual2D(x, y, b.x, b.y) != 0; }
  bool operator!=(const Point2D& b) const { return !(*this == b); }

  // True when c lies strictly inside the span from this point to b along the
  // axis of their larger extent (y when the y extent is at least the x extent),
  // at least 1e-6 inside both ends; false when c equals this point or b. The
  // other coordinate of c is not looked at.
  bool SpanContains(const Point2D& b, const Point2D& c) const {
    if (c == *this || c == b) return false;
    constexpr double margin = 1e-6;
    const bool useY = std::fabs(b.y - y) >= std::fabs(b.x - x);
    const double a0 = useY ? y : x;
    const double a1 = useY ? b.y : b.x;
    const double v = useY ? c.y : c.x;
    const double lo = a0 < a1 ? a0 : a1;
    const double hi = a0 < a1 ? a1 : a0;
    return lo + margin < v && v < hi - margin;
  }
};

inline constexpr Point2D Point2D::Zero{0.0, 0.0};
inline constexpr Point2D Point2D::UnitX{1.0, 0.0};
inline constexpr Point2D Point2D::UnitY{0.0, 1.0};

constexpr Point2D operator*(double s, const Point2D& a) { return {s * a.x, s * a.y}; }
constexpr Point2D operator*(const Point2D& a, double s) { return {s * a.x, s * a.y}; }
// No test for s = 0: IEEE infinities or NaN result.
constexpr Point2D operator/(const Point2D& a, double s) { return {a.x / s, a.y / s}; }

// t a + (1 - t) b: the weight t is on the first point.
constexpr Point2D MixPoints2D(const Point2D& a, const Point2D& b, double t) {
  return {t * a.x + (1.0 - t) * b.x, t * a.y + (1.0 - t) * b.y};
}

constexpr double SquaredDistance(const Point2D& a, const Point2D& b) { return a.SquaredDistance(b); }
