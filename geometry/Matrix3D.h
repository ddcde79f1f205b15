#pragma once
// Matrix3D: a 3x3 matrix stored as three rows (Point3D each).
//
// Conventions shared by every 3D transform of the module:
// - points are row vectors multiplied from the left: (p*M)[c] = p.x M[0][c] +
//   p.y M[1][c] + p.z M[2][c], so the rows are the images of the unit axes;
// - a product A*B applies A first, then B;
// - Euler angles (a1, a2, a3) mean R_Y(a1) * R_X(a2) * R_Z(a3) (see
//   AxisRotation.h for the axis matrices);
// - a matrix is singular when |det| < 2^-52; the inverses then answer -1.
// An output argument is always a different object from the inputs.

#include "geometry/AxisRotation.h"
#include "geometry/Point3D.h"

struct Affine3D;

struct Matrix3D {
  Point3D row[3] = {Point3D::UnitX, Point3D::UnitY, Point3D::UnitZ};

  // The identity.
  constexpr Matrix3D() = default;
  constexpr Matrix3D(const Point3D& r0, const Point3D& r1, const Point3D& r2) : row{r0, r1, r2} {}

  constexpr void SetIdentity() { row[0] = Point3D::UnitX; row[1] = Point3D::UnitY; row[2] = Point3D::UnitZ; }

  // Element access by row r and column c (0 to 2).
  constexpr double operator()(int r, int c) const {
    const Point3D& p = row[r];
    return c == 0 ? p.x : (c == 1 ? p.y : p.z);
  }
  constexpr double& operator()(int r, int c) {
    Point3D& p = row[r];
    return c == 0 ? p.x : (c == 1 ? p.y : p.z);
  }

  constexpr Point3D& Row(short i) { return row[i]; }
  constexpr const Point3D& Row(short i) const { return row[i]; }
  static constexpr int RowCount() { return 3; }

  // Determinant by the rule of Sarrus, summed left to right:
  // (m00 m11 m22 + m10 m21 m02 + m20 m01 m12) - m02 m11 m20 - m12 m21 m00 - m01 m10 m22.
  double Determinant() const;

  // out = M^-1 and 0; when |det| < 2^-52 out = a copy of M and -1.
  short Invert(Matrix3D& out) const;

  // out = M^T.
  void Transpose(Matrix3D& out) const;

  // out = A*B.
  static void Multiply(const Matrix3D& a, const Matrix3D& b, Matrix3D& out);

  // p*M.
  Point3D Apply(const Point3D& p) const {
    return p.x * row[0] + p.y * row[1] + p.z * row[2];
  }
  void ApplyInPlace(Point3D& p) const { p = Apply(p); }
  // p*M^T = (row0.p, row1.p, row2.p); the inverse rotation for a rotation.
  Point3D ApplyTransposed(const Point3D& p) const { return {row[0].Dot(p), row[1].Dot(p), row[2].Dot(p)}; }
  void ApplyTransposedInPlace(Point3D& p) const { p = ApplyTransposed(p); }

  // Diagonal matrix (S.x, S.y, S.z).
  void SetScale(const Point3D& scale);

  // out = R_X(s, c), R_Y(s, c), R_Z(s, c).
  static void SetRotationX(double s, double c, Matrix3D& out) { SetAxisRotation(0, s, c, out); }
  static void SetRotationY(double s, double c, Matrix3D& out) { SetAxisRotation(1, s, c, out); }
  static void SetRotationZ(double s, double c, Matrix3D& out) { SetAxisRotation(2, s, c, out); }
  // The axis row and column 1 and 0, the remaining 2x2 block (c, s / -s, c)
  // in cyclic order (y,z for x; z,x for y; x,y for z).
  static void SetAxisRotation(int axis, double s, double c, Matrix3D& out);

  // out = P*R(s, c) for the axis: the axis column of P is copied, the other two
  // combined.
  static void MultiplyRotationX(const Matrix3D& p, double s, double c, Matrix3D& out);
  static void MultiplyRotationY(const Matrix3D& p, double s, double c, Matrix3D& out);
  static void MultiplyRotationZ(const Matrix3D& p, double s, double c, Matrix3D& out);
  Matrix3D MultiplyRotationX(const RotationAboutX& r) const;
  Matrix3D MultiplyRotationY(const RotationAboutY& r) const;
  Matrix3D MultiplyRotationZ(const RotationAboutZ& r) const;

  // Rotation by the angle with sine s and cosine c, counter-clockwise about the
  // axis k (need not be unit; must not be zero). For k = (0, 0, 1) this is
  // R_Z(s, c).
  static void SetAxisAngleRotation(const Point3D& k, double s, double c, Matrix3D& out);

  // M = R_Y(a1) * R_X(a2) * R_Z(a3): a point turns about the fixed y axis by a1,
  // then about x by a2, then about z by a3.
  void SetEulerYXZ(double a1, double a2, double a3);

  // The inverse of SetEulerYXZ for a rotation matrix: a2 in [-pi/2, pi/2],
  // a1 and a3 in [-pi, pi]; where cos a2 = 0 the split between a1 and a3 is
  // the one the decomposition produces. Writes nothing when any output is null.
  void GetEulerYXZ(double* a1, double* a2, double* a3) const;

  // R then B: out.M = R * B.M, out.t = B.t.
  static void MultiplyAffine(const Matrix3D& r, const Affine3D& b, Affine3D& out);

  // Builders from axis rotations and scales (S holds the factors along x, y,
  // z; s, c the sine and cosine of a rotation). Every entry is the single
  // product or factor of the closed form; the zeros are stored as 0.
  // Two-axis rotations, r1 applied first: out = R_1(r1) * R_2(r2).
  static void SetRotationXY(const RotationAboutX& r1, const RotationAboutY& r2, Matrix3D& out);
  static void SetRotationYX(const RotationAboutY& r1, const RotationAboutX& r2, Matrix3D& out);
  static void SetRotationYZ(const RotationAboutY& r1, const RotationAboutZ& r2, Matrix3D& out);
  static void SetRotationZY(const RotationAboutZ& r1, const RotationAboutY& r2, Matrix3D& out);
  static void SetRotationXZ(const RotationAboutX& r1, const RotationAboutZ& r2, Matrix3D& out);
  static void SetRotationZX(const RotationAboutZ& r1, const RotationAboutX& r2, Matrix3D& out);
  // out = diag(S) * R(s, c): scale, then rotate (row r of R times S[r]).
  static void SetScaleRotationX(const Point3D& scale, double s, double c, Matrix3D& out);
  static void SetScaleRotationY(const Point3D& scale, double s, double c, Matrix3D& out);
  static void SetScaleRotationZ(const Point3D& scale, double s, double c, Matrix3D& out);
  // out = R(s, c) * diag(S): rotate, then scale (column k of R times S[k]).
  static void SetRotationScaleX(double s, double c, const Point3D& scale, Matrix3D& out);
  static void SetRotationScaleY(double s, double c, const Point3D& scale, Matrix3D& out);
  static void SetRotationScaleZ(double s, double c, const Point3D& scale, Matrix3D& out);
  // out = diag(S) * P (row r of P times S[r]) and out = P * diag(S) (column k
  // of P times S[k]).
  static void PreScale(const Point3D& scale, const Matrix3D& p, Matrix3D& out);
  static void PostScale(const Matrix3D& p, const Point3D& scale, Matrix3D& out);
  // out = R(s, c) * P: the axis row of P is copied, the other two rows are
  // combined with the coefficients c and +-s.
  static void PreMultiplyRotationX(double s, double c, const Matrix3D& p, Matrix3D& out);
  static void PreMultiplyRotationY(double s, double c, const Matrix3D& p, Matrix3D& out);
  static void PreMultiplyRotationZ(double s, double c, const Matrix3D& p, Matrix3D& out);
};
