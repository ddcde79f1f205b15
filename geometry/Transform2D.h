#pragma once
// The transform algebra of the plane: rotations (Rotation2D), scale pairs
// (Scale2D), 2x2 matrices (Matrix2D), affine maps (Affine2D) and 2D frames
// (LocalFrame2D).
//
// Convention: a point is a row vector multiplied from the right by the
// transform, p -> p*M + t; in a composition Compose2D(first, second, out) the
// first operand is applied first. A Point2D operand of Compose2D or Convert2D
// always means the translation by that vector. A 2x2 linear part is singular
// when |det| < 2^-52.

#include "geometry/ImplicitLine2D.h"
#include "geometry/Point2D.h"

struct Matrix2D;

// Counter-clockwise turn by an angle, stored as (sin, cos) without normalising.
// Its matrix has the rows (cos, sin) and (-sin, cos).
struct Rotation2D {
  double s = 0.0;
  double c = 1.0;
  explicit Rotation2D(double angle);
  constexpr Rotation2D(double sine, double cosine) : s(sine), c(cosine) {}
  // (x c - y s, x s + y c).
  constexpr Point2D Apply(const Point2D& p) const { return {p.x * c - p.y * s, p.x * s + p.y * c}; }
  // The turn by minus the angle: (x c + y s, y c - x s).
  constexpr Point2D ApplyInverse(const Point2D& p) const { return {p.x * c + p.y * s, p.y * c - p.x * s}; }
  void ToMatrix(Matrix2D& out) const;
};

// The rotation by the sum of both angles.
constexpr Rotation2D operator*(const Rotation2D& a, const Rotation2D& b) {
  return {a.c * b.s + b.c * a.s, a.c * b.c - a.s * b.s};
}
constexpr Point2D operator*(const Point2D& p, const Rotation2D& r) { return r.Apply(p); }
constexpr Point2D& operator*=(Point2D& p, const Rotation2D& r) { return p = r.Apply(p); }
constexpr Point2D& operator/=(Point2D& p, const Rotation2D& r) { return p = r.ApplyInverse(p); }

// Diagonal matrix (sx, sy).
struct Scale2D {
  double sx = 1.0;
  double sy = 1.0;
  constexpr Scale2D(double x, double y) : sx(x), sy(y) {}
  void ToMatrix(Matrix2D& out) const;
};

struct Matrix2D {
  double m00 = 1.0, m01 = 0.0;  // row 0
  double m10 = 0.0, m11 = 1.0;  // row 1

  // The identity.
  constexpr Matrix2D() = default;
  // Elements left as the identity: there is no uninitialised state here, the
  // flag only selects the scratch-matrix form.
  constexpr explicit Matrix2D(bool) {}
  constexpr Matrix2D(double a00, double a01, double a10, double a11) : m00(a00), m01(a01), m10(a10), m11(a11) {}
  constexpr void SetIdentity() { *this = Matrix2D(); }

  // Row i (0 or 1) as a point.
  constexpr Point2D Row(short i) const { return i == 0 ? Point2D(m00, m01) : Point2D(m10, m11); }
  static constexpr int RowCount() { return 2; }

  constexpr double Determinant() const { return m00 * m11 - m10 * m01; }
  constexpr void Transpose(Matrix2D& out) const { out = Matrix2D(m00, m10, m01, m11); }
  // 0 and out = M^-1; -1 and out = a copy of M when |det| < 2^-52.
  int Invert(Matrix2D& out) const;
};

// p*M = (x m00 + y m10, x m01 + y m11).
constexpr Point2D operator*(const Point2D& p, const Matrix2D& m) {
  return {p.x * m.m00 + p.y * m.m10, p.x * m.m01 + p.y * m.m11};
}
// M*p (column form) = (m00 x + m01 y, m10 x + m11 y): for orthonormal rows, the
// coordinates of the vector along them.
constexpr Point2D operator*(const Matrix2D& m, const Point2D& p) {
  return {m.m00 * p.x + m.m01 * p.y, m.m10 * p.x + m.m11 * p.y};
}

// Linear part M (rows 0 and 1, laid out as a Matrix2D) and translation t (row 2).
struct Affine2D {
  Matrix2D m;
  Point2D t;

  constexpr Affine2D() = default;
  constexpr Affine2D(const Matrix2D& linear, const Point2D& translation) : m(linear), t(translation) {}
  constexpr void Reset() { *this = Affine2D(); }
  constexpr void SetIdentity() { *this = Affine2D(); }

  constexpr Matrix2D& LinearPart() { return m; }
  constexpr const Matrix2D& LinearPart() const { return m; }
  constexpr void SetTranslation(const Point2D& p) { t = p; }
  constexpr void GetTranslation(Point2D& out) const { out = t; }
  constexpr double Determinant() const { return m.Determinant(); }

  // Row i: 0 and 1 the linear part, 2 the translation.
  constexpr Point2D Row(short i) const { return i < 2 ? m.Row(i) : t; }
  static constexpr int RowCount() { return 3; }
  static constexpr int ColumnCount() { return 2; }

  // p*M + t; for a LocalFrame2D the global point of local coordinates.
  constexpr Point2D TransformPoint(const Point2D& p) const { return p * m + t; }
  // TransformPoint by value (defined in the contour library).
  Point2D Apply(const Point2D& p) const;

  // General inverse: linear part N = M^-1, translation (-t)*N. Returns 0, or
  // -1 for a singular linear part, when out is (M, -t*M) (not an inverse).
  int Invert(Affine2D& out) const;
  // Inverse for an orthonormal linear part: N = M^T, translation (-t)*N.
  void InvertOrthonormal(Affine2D& out) const;
  // The mirror image about the line a x + b y + c = 0: p -> p - 2 v(p)/(a^2 +
  // b^2) (a, b). A degenerate line leaves the transform as it was.
  void SetReflection(const ImplicitLine2D& line);
};

constexpr Point2D& operator*=(Point2D& p, const Affine2D& a) { return p = a.TransformPoint(p); }
// As LocalFrame2D::ToLocal: ((p - t).row0, (p - t).row1); the inverse of
// TransformPoint only for orthonormal rows (not checked).
constexpr Point2D& operator/=(Point2D& p, const Affine2D& a) { return p = a.m * (p - a.t); }

// A frame: rows x axis, y axis (the x axis turned a right angle
// counter-clockwise) and origin, with a valid flag. Every builder writes all
// six elements and the flag; an unusable input gives the identity axes at the
// origin with valid 0.
struct LocalFrame2D : Affine2D {
  short valid = 0;

  // Identity axes at the zero origin; the flag is left 0.
  constexpr LocalFrame2D() = default;
  LocalFrame2D(const Point2D& origin, double angle) { SetFromAngle(origin, angle); }

  LocalFrame2D& SetIdentityAt(const Point2D& origin);
  // x axis (c, s), y axis (-s, c); identity (not valid) unless
  // |s^2 + c^2 - 1| < 1e-10.
  LocalFrame2D& SetFromSinCos(const Point2D& origin, double s, double c);
  LocalFrame2D& SetFromAngle(const Point2D& origin, double angle);
  // x axis = direction / |direction|; identity (not valid) when |direction| is
  // below minLength (a direction exactly that long is accepted).
  LocalFrame2D& SetFromDirection(const Point2D& origin, const Point2D& direction, double minLength);
  // Copies the six elements, valid = 1, without checking the axes.
  LocalFrame2D& SetFromAffine(const Affine2D& a);
  // Row 2 and row 0 into the outputs that are given.
  void GetOriginAndXAxis(Point2D* origin, Point2D* xAxis) const;

  bool IsValid() const { return valid != 0; }
  // ((p - origin).x axis, (p - origin).y axis).
  constexpr Point2D ToLocal(const Point2D& p) const { return m * (p - t); }
  constexpr void ToLocal(const Point2D& p, Point2D& out) const { out = ToLocal(p); }
};

// ---- Compositions: the result applies first, then second. -------------------
void Compose2D(const Matrix2D& a, const Matrix2D& b, Matrix2D& out);
void Compose2D(const Affine2D& a, const Affine2D& b, Affine2D& out);
void Compose2D(const Affine2D& a, const Matrix2D& b, Affine2D& out);
void Compose2D(const Matrix2D& a, const Affine2D& b, Affine2D& out);
void Compose2D(const Matrix2D& a, const Rotation2D& r, Matrix2D& out);
void Compose2D(const Rotation2D& r, const Matrix2D& b, Matrix2D& out);
void Compose2D(const Affine2D& a, const Rotation2D& r, Affine2D& out);
void Compose2D(const Rotation2D& r, const Affine2D& b, Affine2D& out);
void Compose2D(const Scale2D& s, const Rotation2D& r, Matrix2D& out);
void Compose2D(const Rotation2D& r, const Scale2D& s, Matrix2D& out);
void Compose2D(const Scale2D& s, const Matrix2D& b, Matrix2D& out);
void Compose2D(const Matrix2D& a, const Scale2D& s, Matrix2D& out);
void Compose2D(const Scale2D& s, const Affine2D& b, Affine2D& out);
void Compose2D(const Affine2D& a, const Scale2D& s, Affine2D& out);
void Compose2D(const Point2D& p, const Rotation2D& r, Affine2D& out);
void Compose2D(const Rotation2D& r, const Point2D& p, Affine2D& out);
void Compose2D(const Point2D& p, const Scale2D& s, Affine2D& out);
void Compose2D(const Scale2D& s, const Point2D& p, Affine2D& out);
void Compose2D(const Point2D& p, const Matrix2D& b, Affine2D& out);
void Compose2D(const Matrix2D& b, const Point2D& p, Affine2D& out);
void Compose2D(const Point2D& p, const Affine2D& b, Affine2D& out);
void Compose2D(const Affine2D& a, const Point2D& p, Affine2D& out);

// ---- Conversions. -------------------------------------------------------------
void Convert2D(const Rotation2D& r, Matrix2D& out);
void Convert2D(const Rotation2D& r, Affine2D& out);
void Convert2D(const Point2D& p, Affine2D& out);
void Convert2D(const Scale2D& s, Matrix2D& out);
void Convert2D(const Matrix2D& m, Affine2D& out);
