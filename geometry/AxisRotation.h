#pragma once
// Rotations about one coordinate axis, stored as the sine then the cosine of
// the angle (radians, counter-clockwise seen from the positive end of the axis:
// about x y turns toward z, about y z toward x, about z x toward y).
//
// Points are row vectors multiplied from the left (p * R):
//   R_X(s, c) rows (1, 0, 0), (0, c, s), (0, -s, c)
//   R_Y(s, c) rows (c, 0, -s), (0, 1, 0), (s, 0, c)
//   R_Z(s, c) rows (c, s, 0), (-s, c, 0), (0, 0, 1)
// so (1, 0, 0) * R_Z = (c, s, 0). Apply and ApplyInverse are exact inverses up
// to rounding when s^2 + c^2 = 1; nothing is normalised.

#include <cmath>

#include "geometry/Point3D.h"

// Sine and cosine of the sum of two angles given by their sines and cosines.
constexpr double SineOfSum(double s1, double c1, double s2, double c2) { return c1 * s2 + c2 * s1; }
constexpr double CosineOfSum(double s1, double c1, double s2, double c2) { return c1 * c2 - s1 * s2; }

struct RotationAboutX {
  double s = 0.0;
  double c = 1.0;
  explicit RotationAboutX(double angle) : s(std::sin(angle)), c(std::cos(angle)) {}
  constexpr RotationAboutX(double sine, double cosine) : s(sine), c(cosine) {}
  // The rotation by the sum of both angles.
  friend constexpr RotationAboutX operator*(const RotationAboutX& a, const RotationAboutX& b) {
    return {SineOfSum(a.s, a.c, b.s, b.c), CosineOfSum(a.s, a.c, b.s, b.c)};
  }
  constexpr Point3D Apply(const Point3D& p) const { return {p.x, p.y * c - p.z * s, p.y * s + p.z * c}; }
  constexpr Point3D ApplyInverse(const Point3D& p) const { return {p.x, p.y * c + p.z * s, p.z * c - p.y * s}; }
  constexpr void ApplyInPlace(Point3D& p) const { p = Apply(p); }
  constexpr void ApplyInverseInPlace(Point3D& p) const { p = ApplyInverse(p); }
};

struct RotationAboutY {
  double s = 0.0;
  double c = 1.0;
  explicit RotationAboutY(double angle) : s(std::sin(angle)), c(std::cos(angle)) {}
  constexpr RotationAboutY(double sine, double cosine) : s(sine), c(cosine) {}
  friend constexpr RotationAboutY operator*(const RotationAboutY& a, const RotationAboutY& b) {
    return {SineOfSum(a.s, a.c, b.s, b.c), CosineOfSum(a.s, a.c, b.s, b.c)};
  }
  constexpr Point3D Apply(const Point3D& p) const { return {p.x * c + p.z * s, p.y, p.z * c - p.x * s}; }
  constexpr Point3D ApplyInverse(const Point3D& p) const { return {p.x * c - p.z * s, p.y, p.z * c + p.x * s}; }
  constexpr void ApplyInPlace(Point3D& p) const { p = Apply(p); }
  constexpr void ApplyInverseInPlace(Point3D& p) const { p = ApplyInverse(p); }
};

struct RotationAboutZ {
  double s = 0.0;
  double c = 1.0;
  explicit RotationAboutZ(double angle) : s(std::sin(angle)), c(std::cos(angle)) {}
  constexpr RotationAboutZ(double sine, double cosine) : s(sine), c(cosine) {}
  friend constexpr RotationAboutZ operator*(const RotationAboutZ& a, const RotationAboutZ& b) {
    return {SineOfSum(a.s, a.c, b.s, b.c), CosineOfSum(a.s, a.c, b.s, b.c)};
  }
  constexpr Point3D Apply(const Point3D& p) const { return {p.x * c - p.y * s, p.x * s + p.y * c, p.z}; }
  constexpr Point3D ApplyInverse(const Point3D& p) const { return {p.x * c + p.y * s, p.y * c - p.x * s, p.z}; }
  constexpr void ApplyInPlace(Point3D& p) const { p = Apply(p); }
  constexpr void ApplyInverseInPlace(Point3D& p) const { p = ApplyInverse(p); }
};

constexpr Point3D ApplyRotationAboutZ(const Point3D& p, const RotationAboutZ& r) { return r.Apply(p); }
constexpr Point3D ApplyInverseRotationAboutZ(const Point3D& p, const RotationAboutZ& r) { return r.ApplyInverse(p); }
