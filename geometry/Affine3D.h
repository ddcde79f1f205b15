#pragma once
// Affine3D: a 3x3 linear part and a translation, twelve doubles in four rows:
// x axis, y axis, z axis (the linear part M, laid out as a Matrix3D), origin t.
// A point maps as p -> p.x row0 + p.y row1 + p.z row2 + row3 = p*M + t (local to
// global). A product applies its left operand first. See Matrix3D.h for the
// conventions and the singularity threshold.

#include "geometry/Matrix3D.h"
#include "geometry/Point3D.h"

struct Affine3D {
  Matrix3D m;          // rows 0..2: the axes
  Point3D t;           // row 3: the origin

  // The identity (unit axes, origin 0).
  constexpr Affine3D() = default;
  constexpr Affine3D(const Matrix3D& linear, const Point3D& origin) : m(linear), t(origin) {}

  constexpr void SetIdentity() { m.SetIdentity(); t = Point3D::Zero; }
  constexpr void SetZero() { m = Matrix3D(Point3D(), Point3D(), Point3D()); t = Point3D(); }

  // Row i, 0 to 3 (3 is the origin).
  constexpr Point3D& Row(short i) { return i < 3 ? m.row[i] : t; }
  constexpr const Point3D& Row(short i) const { return i < 3 ? m.row[i] : t; }
  static constexpr int RowCount() { return 4; }
  static constexpr int AxisCount() { return 3; }

  constexpr Matrix3D& Linear() { return m; }
  constexpr const Matrix3D& Linear() const { return m; }
  constexpr Point3D& Origin() { return t; }
  constexpr const Point3D& Origin() const { return t; }
  constexpr Point3D GetOrigin() const { return t; }
  constexpr void SetOrigin(const Point3D& p) { t = p; }

  // p*M + t (local to global).
  Point3D TransformPoint(const Point3D& p) const { return m.Apply(p) + t; }
  void TransformPointInPlace(Point3D& p) const { p = TransformPoint(p); }
  // (p - t)*M^T (global to local); the exact inverse only for orthonormal axes.
  Point3D InverseTransformPoint(const Point3D& p) const { return m.ApplyTransposed(p - t); }
  void InverseTransformPointInPlace(Point3D& p) const { p = InverseTransformPoint(p); }

  // A then B: out.M = A.M * B.M, out.t = A.t * B.M + B.t.
  static void Multiply(const Affine3D& a, const Affine3D& b, Affine3D& out);
  // A then the linear map R: out.M = A.M * R, out.t = A.t * R.
  static void MultiplyMatrix(const Affine3D& a, const Matrix3D& r, Affine3D& out);
  // out.M = identity, out.t = p.
  static void SetTranslation(const Point3D& p, Affine3D& out);
  // out.M = M, out.t = 0.
  static void SetLinear(const Matrix3D& linear, Affine3D& out);
  // out.M = M, out.t = p.
  static void SetLinearThenTranslate(const Matrix3D& linear, const Point3D& p, Affine3D& out);
  // out.M = M, out.t = p*M.
  static void SetTranslateThenLinear(const Point3D& p, const Matrix3D& linear, Affine3D& out);
  // out = A with out.t = A.t + p.
  static void ThenTranslate(const Affine3D& a, const Point3D& p, Affine3D& out);
  // out = A with out.t = A.t + p*A.M.
  static void TranslateThen(const Point3D& p, const Affine3D& a, Affine3D& out);

  // Rotation about the axis a x b through centre that turns the direction of a
  // onto that of b (angle atan2(|a x b|, a.b)). Parallel or zero directions
  // (|a x b|^2 < 1e-12) give the identity.
  static void SetRotationBetween(const Point3D& a, const Point3D& b, const Point3D& centre, Affine3D& out);

  // out = A^-1 and 0. When the linear part is singular: out = (A.M, -A.t*A.M)
  // and -1.
  static short Inverse(const Affine3D& a, Affine3D& out);
  // out = A^-1 and 0; when singular out = a copy of A and -1.
  static short InverseOrCopy(const Affine3D& a, Affine3D& out);
  // out.M = A.M^T, out.t = (-A.t)*A.M^T; no test (for orthonormal axes).
  static void RigidInverse(const Affine3D& a, Affine3D& out);

  // Builders from axis rotations, scales and translations (S holds the factors
  // along x, y, z; s, c the sine and cosine of a rotation; p a translation).
  // A, then the rotation: all four rows of A, translation included, times R.
  static void MultiplyRotationX(const Affine3D& a, double s, double c, Affine3D& out);
  static void MultiplyRotationY(const Affine3D& a, double s, double c, Affine3D& out);
  static void MultiplyRotationZ(const Affine3D& a, double s, double c, Affine3D& out);
  // The rotation, then A: out.M = R * A.M, out.t = A.t.
  static void PreMultiplyRotationX(double s, double c, const Affine3D& a, Affine3D& out);
  static void PreMultiplyRotationY(double s, double c, const Affine3D& a, Affine3D& out);
  static void PreMultiplyRotationZ(double s, double c, const Affine3D& a, Affine3D& out);
  // Scale, then A: out.M = diag(S) * A.M, out.t = A.t.
  static void PreScale(const Point3D& scale, const Affine3D& a, Affine3D& out);
  // A, then scale: all four rows times S column by column.
  static void PostScale(const Affine3D& a, const Point3D& scale, Affine3D& out);
  // Move by p, then rotate: out.M = R(s, c), out.t = p * R.
  static void SetTranslateThenRotateX(const Point3D& p, double s, double c, Affine3D& out);
  static void SetTranslateThenRotateY(const Point3D& p, double s, double c, Affine3D& out);
  static void SetTranslateThenRotateZ(const Point3D& p, double s, double c, Affine3D& out);
  // Rotate, then move by p: out.M = R(s, c), out.t = p.
  static void SetRotateThenTranslateX(double s, double c, const Point3D& p, Affine3D& out);
  static void SetRotateThenTranslateY(double s, double c, const Point3D& p, Affine3D& out);
  static void SetRotateThenTranslateZ(double s, double c, const Point3D& p, Affine3D& out);
  // out.M = diag(S) with zeros elsewhere; out.t = p, or p * diag(S) for
  // translate-then-scale.
  static void SetScaleThenTranslate(const Point3D& scale, const Point3D& p, Affine3D& out);
  static void SetTranslateThenScale(const Point3D& p, const Point3D& scale, Affine3D& out);
};
