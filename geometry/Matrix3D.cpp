/*
 * Implements the 3x3 row-vector matrix operations: cofactor inversion, products and rotation
 * builders. Single-axis rotations all go through one helper that right-multiplies by an axis
 * rotation. SetEulerYXZ chains that helper three times from the identity. GetEulerYXZ undoes the
 * chain by reading one angle and then stripping that factor from the right, so each step relies on
 * the previous factor having been removed.
 */
#include "geometry/Matrix3D.h"

#include "geometry/Affine3D.h"

namespace {
constexpr double kSingularDet = 2.220446049250313e-16;  // 2^-52
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// out = P * R(s, c) about the axis: with i, j the other two axes in cyclic
// order, out[.][i] = c P[.][i] - s P[.][j] and out[.][j] = s P[.][i] + c P[.][j].
void MultiplyAxis(const Matrix3D& p, int axis, double s, double c, Matrix3D& out) {
  const int i = (axis + 1) % 3;
  const int j = (axis + 2) % 3;
  for (int r = 0; r < 3; ++r) {
    // Only the axis column is copied, and the other two are mixed. For axis 2 (i = 0, j = 1)
    // column 0 becomes c P[.][0] - s P[.][1].
    out(r, axis) = p(r, axis);
    out(r, j) = c * p(r, j) + s * p(r, i);
    out(r, i) = -s * p(r, j) + c * p(r, i);
  }
}
}  // namespace

double Matrix3D::Determinant() const {
  const Matrix3D& m = *this;
  return (m(0, 0) * m(1, 1) * m(2, 2) + m(1, 0) * m(2, 1) * m(0, 2) + m(2, 0) * m(0, 1) * m(1, 2)) -
         m(0, 2) * m(1, 1) * m(2, 0) - m(1, 2) * m(2, 1) * m(0, 0) - m(0, 1) * m(1, 0) * m(2, 2);
}

short Matrix3D::Invert(Matrix3D& out) const {
  const Matrix3D& m = *this;
  // c00, c01 and c02 are the cofactors of row 0. They give the determinant by expansion along that
  // row and, divided by it, column 0 of the inverse.
  const double c00 = m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1);
  const double c01 = m(1, 2) * m(2, 0) - m(1, 0) * m(2, 2);
  const double c02 = m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0);
  const double det = m(0, 0) * c00 + m(0, 1) * c01 + m(0, 2) * c02;
  if (!(std::fabs(det) >= kSingularDet)) {  // NaN counts as singular too
    out = m;
    return -1;
  }
  out(0, 0) = c00 / det;
  out(1, 0) = c01 / det;
  out(2, 0) = c02 / det;
  out(0, 1) = (m(0, 2) * m(2, 1) - m(0, 1) * m(2, 2)) / det;
  out(0, 2) = (m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1)) / det;
  out(1, 1) = (m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0)) / det;
  out(1, 2) = (m(0, 2) * m(1, 0) - m(0, 0) * m(1, 2)) / det;
  out(2, 1) = (m(0, 1) * m(2, 0) - m(0, 0) * m(2, 1)) / det;
  out(2, 2) = (m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0)) / det;
  return 0;
}

void Matrix3D::Transpose(Matrix3D& out) const {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out(c, r) = (*this)(r, c);
}

void Matrix3D::Multiply(const Matrix3D& a, const Matrix3D& b, Matrix3D& out) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out(i, j) = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j);
}

void Matrix3D::SetScale(const Point3D& scale) {
  row[0] = Point3D(scale.x, 0.0, 0.0);
  row[1] = Point3D(0.0, scale.y, 0.0);
  row[2] = Point3D(0.0, 0.0, scale.z);
}

void Matrix3D::SetAxisRotation(int axis, double s, double c, Matrix3D& out) {
  const int i = (axis + 1) % 3;
  const int j = (axis + 2) % 3;
  for (int k = 0; k < 3; ++k) {
    // Writing the axis row and column first and then the 2x2 block sets all nine entries. For
    // example, axis 2 gives rows (c, s, 0), (-s, c, 0), (0, 0, 1).
    out(axis, k) = k == axis ? 1.0 : 0.0;
    out(k, axis) = k == axis ? 1.0 : 0.0;
  }
  out(i, i) = c;
  out(i, j) = s;
  out(j, i) = -s;
  out(j, j) = c;
}

void Matrix3D::MultiplyRotationX(const Matrix3D& p, double s, double c, Matrix3D& out) { MultiplyAxis(p, 0, s, c, out); }
void Matrix3D::MultiplyRotationY(const Matrix3D& p, double s, double c, Matrix3D& out) { MultiplyAxis(p, 1, s, c, out); }
void Matrix3D::MultiplyRotationZ(const Matrix3D& p, double s, double c, Matrix3D& out) { MultiplyAxis(p, 2, s, c, out); }

Matrix3D Matrix3D::MultiplyRotationX(const RotationAboutX& r) const {
  Matrix3D out;
  MultiplyAxis(*this, 0, r.s, r.c, out);
  return out;
}
Matrix3D Matrix3D::MultiplyRotationY(const RotationAboutY& r) const {
  Matrix3D out;
  MultiplyAxis(*this, 1, r.s, r.c, out);
  return out;
}
Matrix3D Matrix3D::MultiplyRotationZ(const RotationAboutZ& r) const {
  Matrix3D out;
  MultiplyAxis(*this, 2, r.s, r.c, out);
  return out;
}

void Matrix3D::SetAxisAngleRotation(const Point3D& k, double s, double c, Matrix3D& out) {
  const double x = k.x, y = k.y, z = k.z;
  // Entries are divided by l = |k|^2, and the sine terms carry m = |k|, so k is normalised without
  // forming a unit vector. For k = (0, 0, 2): l = 4, m = 2, out(0,0) = 4c/4 = c, out(0,1) = 4s/4 =
  // s and out(2,2) = 1, which is R_Z.
  const double l = x * x + y * y + z * z;
  const double m = std::sqrt(l);
  const double oc = 1.0 - c;
  out(0, 0) = (x * x + (y * y + z * z) * c) / l;
  out(1, 1) = (y * y + (x * x + z * z) * c) / l;
  out(2, 2) = (z * z + (x * x + y * y) * c) / l;
  out(0, 1) = (x * y * oc + z * m * s) / l;
  out(1, 0) = (x * y * oc - z * m * s) / l;
  out(0, 2) = (x * z * oc - y * m * s) / l;
  out(2, 0) = (x * z * oc + y * m * s) / l;
  out(1, 2) = (y * z * oc + x * m * s) / l;
  out(2, 1) = (y * z * oc - x * m * s) / l;
}

void Matrix3D::SetEulerYXZ(double a1, double a2, double a3) {
  Matrix3D w1, w2;
  // Starting from the identity and right-multiplying keeps the order R_Y * R_X * R_Z. w1 and w2
  // exist because MultiplyAxis must not write into its input.
  MultiplyAxis(Matrix3D(), 1, std::sin(a1), std::cos(a1), w1);
  MultiplyAxis(w1, 0, std::sin(a2), std::cos(a2), w2);
  MultiplyAxis(w2, 2, std::sin(a3), std::cos(a3), *this);
}

void Matrix3D::GetEulerYXZ(double* a1, double* a2, double* a3) const {
  if (a1 == nullptr || a2 == nullptr || a3 == nullptr) return;
  Matrix3D w = *this;
  // Row 1 of R_Y R_X R_Z is (-cos a2 sin a3, cos a2 cos a3, sin a2). Read as a 2D direction, its
  // first two entries give a3 + pi/2 when cos a2 > 0.
  double z = PolarAngle2D(w(1, 0), w(1, 1)) - kHalfPi;
  if (z < -kPi) z += kTwoPi;
  *a3 = z;
  w = w.MultiplyRotationZ(RotationAboutZ(-z));
  const double x = PolarAngle2D(w(1, 1), w(1, 2));
  *a2 = x;
  // Once R_Z(-a3) and R_X(-a2) are stripped, only R_Y(a1) remains, whose row 0 is (cos a1, 0, -sin
  // a1); the minus sign is why the angle is negated.
  w = w.MultiplyRotationX(RotationAboutX(-x));
  *a1 = -PolarAngle2D(w(0, 0), w(0, 2));
}

void Matrix3D::MultiplyAffine(const Matrix3D& r, const Affine3D& b, Affine3D& out) {
  Multiply(r, b.m, out.m);
  out.t = b.t;
}
