/*
 * Implements the out-of-line parts of the plane transform algebra: inverses of 2x2 and affine
 * maps, the reflection about an implicit line, the LocalFrame2D builders and the Compose2D and
 * Convert2D overloads. Every composition goes through Mul, the 2x2 product a·b, after Rot and Sca
 * expand a rotation or a scale into its matrix. The header's row-vector rule p -> p*M + t
 * therefore fixes each translation term. Frame builders that reject their input fall back to
 * SetIdentityAt, which leaves the valid flag 0.
 */
#include "geometry/Transform2D.h"

#include <cmath>

namespace {
// The bound is absolute, not scaled by the size of the entries, so diag(1e-9, 1e-9), whose det is
// 1e-18, is reported singular.
constexpr double kSingularDet = 2.220446049250313e-16;  // 2^-52

// The plain product a·b. With row vectors p*(a·b) = (p*a)*b, so a is the map applied first, which
// is why each Compose2D passes its first operand as a.
Matrix2D Mul(const Matrix2D& a, const Matrix2D& b) {
  return {a.m00 * b.m00 + a.m01 * b.m10, a.m00 * b.m01 + a.m01 * b.m11,
          a.m10 * b.m00 + a.m11 * b.m10, a.m10 * b.m01 + a.m11 * b.m11};
}
// Rows (c, s) and (-s, c), so p*Rot(r) equals r.Apply(p); Sca is the diagonal of the two factors.
Matrix2D Rot(const Rotation2D& r) { return {r.c, r.s, -r.s, r.c}; }
Matrix2D Sca(const Scale2D& s) { return {s.sx, 0.0, 0.0, s.sy}; }
}  // namespace

Rotation2D::Rotation2D(double angle) : s(std::sin(angle)), c(std::cos(angle)) {}

void Rotation2D::ToMatrix(Matrix2D& out) const { out = Rot(*this); }

void Scale2D::ToMatrix(Matrix2D& out) const { out = Sca(*this); }

int Matrix2D::Invert(Matrix2D& out) const {
  const double det = m00 * m11 - m01 * m10;
  if (!(std::fabs(det) >= kSingularDet)) {  // NaN counts as singular
    out = *this;
    return -1;
  }
  // The adjugate divided by det: for diag(2, 4), det 8, the result is diag(0.5, 0.25).
  out = Matrix2D(m11 / det, -m01 / det, -m10 / det, m00 / det);
  return 0;
}

int Affine2D::Invert(Affine2D& out) const {
  Matrix2D n(true);
  // n starts as the identity, but Invert overwrites it on both paths, either with the inverse or
  // with a copy of m.
  const int result = m.Invert(n);
  // The Point2D-then-Matrix2D overload gives (n, (-t)*n), because solving q = p*M + t for p gives
  // p = q*N - t*N.
  Compose2D(-t, n, out);
  return result;
}

// Skips the determinant: the transpose is the inverse only when the rows of m are orthonormal, and
// any other m gives a map that is not an inverse.
void Affine2D::InvertOrthonormal(Affine2D& out) const {
  Matrix2D n;
  m.Transpose(n);
  out = Affine2D(n, (-t) * n);
}

void Affine2D::SetReflection(const ImplicitLine2D& line) {
  if (!line.IsValid()) return;
  double a, b, c;
  line.GetCoefficients(a, b, c);
  // The linear part is I - 2 (a, b)ᵀ(a, b)/n, which is symmetric, so row and column order agree.
  // Example: the line x = 1 is (1, 0, -1), giving n = 1, diagonal (-1, 1), zero off-diagonal and t
  // = (2, 0), so (3, 5) maps to (-3 + 2, 5) = (-1, 5).
  const double n = a * a + b * b;
  m.m11 = (a * a - b * b) / n;
  m.m00 = -m.m11;
  m.m10 = m.m01 = -2.0 * a * b / n;
  t = Point2D(-2.0 * a * c / n, -2.0 * b * c / n);
}

LocalFrame2D& LocalFrame2D::SetIdentityAt(const Point2D& origin) {
  m.SetIdentity();
  t = origin;
  valid = 0;
  return *this;
}

LocalFrame2D& LocalFrame2D::SetFromSinCos(const Point2D& origin, double s, double c) {
  // The negated test also sends NaN inputs to the identity. An accepted pair is stored as given,
  // not normalised, so its squared length may differ from 1 by up to 1e-10.
  if (!(std::fabs(s * s + c * c - 1.0) < 1e-10)) return SetIdentityAt(origin);
  m = Matrix2D(c, s, -s, c);
  t = origin;
  valid = 1;
  return *this;
}

LocalFrame2D& LocalFrame2D::SetFromAngle(const Point2D& origin, double angle) {
  // A non-finite angle makes sin and cos NaN, which SetFromSinCos rejects.
  return SetFromSinCos(origin, std::sin(angle), std::cos(angle));
}

LocalFrame2D& LocalFrame2D::SetFromDirection(const Point2D& origin, const Point2D& direction, double minLength) {
  const double len = direction.Length();
  // The negated test rejects a NaN length, and len == 0.0 still guards the division when minLength
  // is zero or negative. Example: direction (3, 4) has length 5 and gives the x axis (0.6, 0.8)
  // and the y axis (-0.8, 0.6).
  if (!(len >= minLength) || len == 0.0) return SetIdentityAt(origin);
  const Point2D x = direction / len;
  m = Matrix2D(x.x, x.y, -x.y, x.x);
  t = origin;
  valid = 1;
  return *this;
}

LocalFrame2D& LocalFrame2D::SetFromAffine(const Affine2D& a) {
  m = a.m;
  t = a.t;
  valid = 1;
  return *this;
}

void LocalFrame2D::GetOriginAndXAxis(Point2D* origin, Point2D* xAxis) const {
  if (origin) *origin = t;
  if (xAxis) *xAxis = m.Row(0);
}

void Compose2D(const Matrix2D& a, const Matrix2D& b, Matrix2D& out) { out = Mul(a, b); }
// Applying p*a.m + a.t and then *b.m + b.t gives linear part a.m·b.m and translation a.t*b.m +
// b.t. The overloads below follow this rule, with a missing translation taken as zero or a missing
// linear part as the identity.
void Compose2D(const Affine2D& a, const Affine2D& b, Affine2D& out) { out = Affine2D(Mul(a.m, b.m), a.t * b.m + b.t); }
void Compose2D(const Affine2D& a, const Matrix2D& b, Affine2D& out) { out = Affine2D(Mul(a.m, b), a.t * b); }
void Compose2D(const Matrix2D& a, const Affine2D& b, Affine2D& out) { out = Affine2D(Mul(a, b.m), b.t); }
void Compose2D(const Matrix2D& a, const Rotation2D& r, Matrix2D& out) { out = Mul(a, Rot(r)); }
void Compose2D(const Rotation2D& r, const Matrix2D& b, Matrix2D& out) { out = Mul(Rot(r), b); }
void Compose2D(const Affine2D& a, const Rotation2D& r, Affine2D& out) { out = Affine2D(Mul(a.m, Rot(r)), a.t * Rot(r)); }
void Compose2D(const Rotation2D& r, const Affine2D& b, Affine2D& out) { out = Affine2D(Mul(Rot(r), b.m), b.t); }
void Compose2D(const Scale2D& s, const Rotation2D& r, Matrix2D& out) { out = Mul(Sca(s), Rot(r)); }
void Compose2D(const Rotation2D& r, const Scale2D& s, Matrix2D& out) { out = Mul(Rot(r), Sca(s)); }
void Compose2D(const Scale2D& s, const Matrix2D& b, Matrix2D& out) { out = Mul(Sca(s), b); }
void Compose2D(const Matrix2D& a, const Scale2D& s, Matrix2D& out) { out = Mul(a, Sca(s)); }
void Compose2D(const Scale2D& s, const Affine2D& b, Affine2D& out) { out = Affine2D(Mul(Sca(s), b.m), b.t); }
void Compose2D(const Affine2D& a, const Scale2D& s, Affine2D& out) {
  out = Affine2D(Mul(a.m, Sca(s)), Point2D(a.t.x * s.sx, a.t.y * s.sy));
}
// Translation first: (q + p)*R = q*R + p*R, so the translation is p turned by r. In the reverse
// order, on the next line, p stays as given.
void Compose2D(const Point2D& p, const Rotation2D& r, Affine2D& out) { out = Affine2D(Rot(r), p * Rot(r)); }
void Compose2D(const Rotation2D& r, const Point2D& p, Affine2D& out) { out = Affine2D(Rot(r), p); }
void Compose2D(const Point2D& p, const Scale2D& s, Affine2D& out) { out = Affine2D(Sca(s), Point2D(p.x * s.sx, p.y * s.sy)); }
void Compose2D(const Scale2D& s, const Point2D& p, Affine2D& out) { out = Affine2D(Sca(s), p); }
void Compose2D(const Point2D& p, const Matrix2D& b, Affine2D& out) { out = Affine2D(b, p * b); }
void Compose2D(const Matrix2D& b, const Point2D& p, Affine2D& out) { out = Affine2D(b, p); }
void Compose2D(const Point2D& p, const Affine2D& b, Affine2D& out) { out = Affine2D(b.m, b.t + p * b.m); }
void Compose2D(const Affine2D& a, const Point2D& p, Affine2D& out) { out = Affine2D(a.m, a.t + p); }

void Convert2D(const Rotation2D& r, Matrix2D& out) { r.ToMatrix(out); }
void Convert2D(const Rotation2D& r, Affine2D& out) { out = Affine2D(Rot(r), Point2D::Zero); }
// Matrix2D() is the identity, so out is the pure translation by p.
void Convert2D(const Point2D& p, Affine2D& out) { out = Affine2D(Matrix2D(), p); }
void Convert2D(const Scale2D& s, Matrix2D& out) { s.ToMatrix(out); }
void Convert2D(const Matrix2D& m, Affine2D& out) { out = Affine2D(m, Point2D::Zero); }
