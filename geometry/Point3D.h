#pragma once
// Point3D: the 3D point and vector value type (x, y, z doubles, in this order).
//
// One type serves for points, displacements, directions and normals. Trivially
// copyable, no virtual table; compared only through tolerance predicates
// (PointsEqual3D).

#include <cmath>

#include "geometry/Point2D.h"

struct Point3D {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  static const Point3D Zero;
  static const Point3D UnitX;
  static const Point3D UnitY;
  static const Point3D UnitZ;

  constexpr Point3D() = default;
  constexpr Point3D(double px, double py, double pz) : x(px), y(py), z(pz) {}

  constexpr Point3D& AsVector() { return *this; }
  constexpr const Point3D& AsVector() const { return *this; }
  // x and y as a Point2D (a copy: a view would break aliasing rules).
  constexpr Point2D AsPoint2D() const { return {x, y}; }
  // Two-dimensional views.
  constexpr Point2D XY() const { return {x, y}; }
  constexpr Point2D YZ() const { return {y, z}; }
  constexpr Point2D XZ() const { return {x, z}; }

  constexpr Point3D operator+(const Point3D& b) const { return {x + b.x, y + b.y, z + b.z}; }
  constexpr Point3D operator-(const Point3D& b) const { return {x - b.x, y - b.y, z - b.z}; }
  constexpr Point3D operator-() const { return {-x, -y, -z}; }
  constexpr Point3D Negated() const { return {-x, -y, -z}; }
  constexpr Point3D& operator+=(const Point3D& b) { x += b.x; y += b.y; z += b.z; return *this; }
  constexpr Point3D& operator-=(const Point3D& b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
  constexpr Point3D& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
  // No test for s = 0: IEEE infinities or NaN result.
  constexpr Point3D& operator/=(double s) { x /= s; y /= s; z /= s; return *this; }

  // out = b - a; returns out.
  static constexpr Point3D& VectorBetween(Point3D& out, const Point3D& a, const Point3D& b) {
    out = b - a;
    return out;
  }
  // b - this.
  constexpr Point3D VectorTo(const Point3D& b) const { return b - *this; }

  constexpr double Dot(const Point3D& b) const { return x * b.x + y * b.y + z * b.z; }
  constexpr Point3D Cross(const Point3D& b) const {
    return {y * b.z - b.y * z, b.x * z - x * b.z, x * b.y - b.x * y};
  }
  constexpr double SquaredLength() const { return x * x + y * y + z * z; }
  double Length() const { return std::sqrt(SquaredLength()); }
  constexpr double SquaredDistance(const Point3D& b) const { return (b - *this).SquaredLength(); }
  double Distance(const Point3D& b) const { return (b - *this).Length(); }

  // Divides by the length in place; a zero vector is left unchanged.
  Point3D& Normalize() {
    const double len = Length();
    if (len > 0.0) { x /= len; y /= len; z /= len; }
    return *this;
  }
  Point3D Normalized() const { Point3D r = *this; return r.Normalize(); }

  // out = this + t (b - this); returns out.
  constexpr Point3D& Lerp(const Point3D& b, double t, Point3D& out) const {
    out = Point3D(x + t * (b.x - x), y + t * (b.y - y), z + t * (b.z - z));
    return out;
  }

  // Unsigned angle between the vectors, atan2(|a x b|, a.b), in [0, pi];
  // 0 when either is the zero vector.
  double AngleTo(const Point3D& b) const { return std::atan2(Cross(b).Length(), Dot(b)); }

  // True when |q - p| is strictly below tol in every coordinate; a negative
  // tol means 1e-10.
  static bool EqualsWithin(const Point3D& p, const Point3D& q, double tol) {
    if (tol < 0.0) tol = 1e-10;
    return std::fabs(q.x - p.x) < tol && std::fabs(q.y - p.y) < tol && std::fabs(q.z - p.z) < tol;
  }

  // Replace each coordinate by the smaller / larger of the two points'.
  constexpr Point3D& SetMin(const Point3D& b) {
    if (b.x < x) x = b.x;
    if (b.y < y) y = b.y;
    if (b.z < z) z = b.z;
    return *this;
  }
  constexpr Point3D& SetMax(const Point3D& b) {
    if (b.x > x) x = b.x;
    if (b.y > y) y = b.y;
    if (b.z > z) z = b.z;
    return *this;
  }
};

inline constexpr Point3D Point3D::Zero{0.0, 0.0, 0.0};
inline constexpr Point3D Point3D::UnitX{1.0, 0.0, 0.0};
inline constexpr Point3D Point3D::UnitY{0.0, 1.0, 0.0};
inline constexpr Point3D Point3D::UnitZ{0.0, 0.0, 1.0};

constexpr Point3D operator*(double s, const Point3D& a) { return {s * a.x, s * a.y, s * a.z}; }
constexpr Point3D operator*(const Point3D& a, double s) { return {s * a.x, s * a.y, s * a.z}; }
// No test for s = 0: IEEE infinities or NaN result.
constexpr Point3D operator/(const Point3D& a, double s) { return {a.x / s, a.y / s, a.z / s}; }

// |q - p|.
inline double PointDistance3D(const Point3D& p, const Point3D& q) { return (q - p).Length(); }
constexpr double SquaredDistance(const Point3D& a, const Point3D& b) { return a.SquaredDistance(b); }
