// Builders of Matrix3D and Affine3D values from axis rotations, scales and
// translations. Every entry is written from its closed form, so no product
// of full matrices is formed and untouched entries are exact zeros.

#include "geometry/Affine3D.h"
#include "geometry/Matrix3D.h"

namespace {

// Component-wise product, used for translations and rows that pass through a scale on the right,
// as in PostScale and SetTranslateThenScale.
Point3D Scaled(const Point3D& p, const Point3D& scale) { return {p.x * scale.x, p.y * scale.y, p.z * scale.z}; }

// Rows of R * P for the axis: with i, j the other two axes in cyclic order,
// R has the block rows i: (c, s), j: (-s, c), so row i of the result is
// c P[i] + s P[j] and row j is -s P[i] + c P[j]; the axis row is copied.
void PreMultiplyAxis(int axis, double s, double c, const Matrix3D& p, Matrix3D& out) {
  // The axis' two partners in cyclic order: axis 0 gives (1, 2), 1 gives (2, 0) and 2 gives (0,
  // 1). For the Y rotation this makes row 2 equal to c P[2] + s P[0].
  const int i = (axis + 1) % 3;
  const int j = (axis + 2) % 3;
  out.row[axis] = p.row[axis];
  out.row[i] = c * p.row[i] + s * p.row[j];
  out.row[j] = -s * p.row[i] + c * p.row[j];
}

}  // namespace

// Every SetRotationAB writes out the product R_A(r1)·R_B(r2) of the two axis matrices, each with
// block rows (c, s), (-s, c) in the cyclic order used by PreMultiplyAxis. Check: r1 a quarter turn
// (s1 = 1, c1 = 0) and r2 the identity (s2 = 0, c2 = 1) give rows (1, 0, 0), (0, 0, 1), (0, -1,
// 0), which is the X matrix itself.
void Matrix3D::SetRotationXY(const RotationAboutX& r1, const RotationAboutY& r2, Matrix3D& out) {
  const double s1 = r1.s, c1 = r1.c, s2 = r2.s, c2 = r2.c;
  out.row[0] = {c2, 0.0, -s2};
  out.row[1] = {s1 * s2, c1, s1 * c2};
  out.row[2] = {c1 * s2, -s1, c1 * c2};
}

// The order is reversed here, R_Y(r1)·R_X(r2), so row 1 is the X matrix's row and does not depend
// on r1.
void Matrix3D::SetRotationYX(const RotationAboutY& r1, const RotationAboutX& r2, Matrix3D& out) {
  const double s1 = r1.s, c1 = r1.c, s2 = r2.s, c2 = r2.c;
  out.row[0] = {c1, s1 * s2, -s1 * c2};
  out.row[1] = {0.0, c2, s2};
  out.row[2] = {s1, -c1 * s2, c1 * c2};
}

void Matrix3D::SetRotationYZ(const RotationAboutY& r1, const RotationAboutZ& r2, Matrix3D& out) {
  const double s1 = r1.s, c1 = r1.c, s2 = r2.s, c2 = r2.c;
  out.row[0] = {c1 * c2, c1 * s2, -s1};
  out.row[1] = {-s2, c2, 0.0};
  out.row[2] = {s1 * c2, s1 * s2, c1};
}

void Matrix3D::SetRotationZY(const RotationAboutZ& r1, const RotationAboutY& r2, Matrix3D& out) {
  const double s1 = r1.s, c1 = r1.c, s2 = r2.s, c2 = r2.c;
  out.row[0] = {c1 * c2, s1, -c1 * s2};
  out.row[1] = {-s1 * c2, c1, s1 * s2};
  out.row[2] = {s2, 0.0, c2};
}

void Matrix3D::SetRotationXZ(const RotationAboutX& r1, const RotationAboutZ& r2, Matrix3D& out) {
  const double s1 = r1.s, c1 = r1.c, s2 = r2.s, c2 = r2.c;
  out.row[0] = {c2, s2, 0.0};
  out.row[1] = {-c1 * s2, c1 * c2, s1};
  out.row[2] = {s1 * s2, -s1 * c2, c1};
}

void Matrix3D::SetRotationZX(const RotationAboutZ& r1, const RotationAboutX& r2, Matrix3D& out) {
  const double s1 = r1.s, c1 = r1.c, s2 = r2.s, c2 = r2.c;
  out.row[0] = {c1, s1 * c2, s1 * s2};
  out.row[1] = {-s1, c1 * c2, c1 * s2};
  out.row[2] = {0.0, -s2, c2};
}

// diag(scale)·R_X: row r of the rotation is multiplied by scale component r, so the scale factors
// run down the rows.
void Matrix3D::SetScaleRotationX(const Point3D& scale, double s, double c, Matrix3D& out) {
  out.row[0] = {scale.x, 0.0, 0.0};
  out.row[1] = {0.0, c * scale.y, s * scale.y};
  out.row[2] = {0.0, -s * scale.z, c * scale.z};
}

void Matrix3D::SetScaleRotationY(const Point3D& scale, double s, double c, Matrix3D& out) {
  out.row[0] = {c * scale.x, 0.0, -s * scale.x};
  out.row[1] = {0.0, scale.y, 0.0};
  out.row[2] = {s * scale.z, 0.0, c * scale.z};
}

void Matrix3D::SetScaleRotationZ(const Point3D& scale, double s, double c, Matrix3D& out) {
  out.row[0] = {c * scale.x, s * scale.x, 0.0};
  out.row[1] = {-s * scale.y, c * scale.y, 0.0};
  out.row[2] = {0.0, 0.0, scale.z};
}

// R_X·diag(scale): column k is multiplied by scale component k, the mirror of SetScaleRotationX.
// With scale (1, 2, 3) and a quarter turn (s = 1, c = 0), row 1 is (0, 0, 3) and row 2 is (0, -2,
// 0).
void Matrix3D::SetRotationScaleX(double s, double c, const Point3D& scale, Matrix3D& out) {
  out.row[0] = {scale.x, 0.0, 0.0};
  out.row[1] = {0.0, c * scale.y, s * scale.z};
  out.row[2] = {0.0, -s * scale.y, c * scale.z};
}

void Matrix3D::SetRotationScaleY(double s, double c, const Point3D& scale, Matrix3D& out) {
  out.row[0] = {c * scale.x, 0.0, -s * scale.z};
  out.row[1] = {0.0, scale.y, 0.0};
  out.row[2] = {s * scale.x, 0.0, c * scale.z};
}

void Matrix3D::SetRotationScaleZ(double s, double c, const Point3D& scale, Matrix3D& out) {
  out.row[0] = {c * scale.x, s * scale.y, 0.0};
  out.row[1] = {-s * scale.x, c * scale.y, 0.0};
  out.row[2] = {0.0, 0.0, scale.z};
}

// diag(scale)·P: each row of p is multiplied by a single scale factor.
void Matrix3D::PreScale(const Point3D& scale, const Matrix3D& p, Matrix3D& out) {
  out.row[0] = scale.x * p.row[0];
  out.row[1] = scale.y * p.row[1];
  out.row[2] = scale.z * p.row[2];
}

// P·diag(scale): every row is multiplied component-wise, which scales each column by one factor.
void Matrix3D::PostScale(const Matrix3D& p, const Point3D& scale, Matrix3D& out) {
  for (int r = 0; r < 3; ++r) out.row[r] = Scaled(p.row[r], scale);
}

void Matrix3D::PreMultiplyRotationX(double s, double c, const Matrix3D& p, Matrix3D& out) {
  PreMultiplyAxis(0, s, c, p, out);
}
void Matrix3D::PreMultiplyRotationY(double s, double c, const Matrix3D& p, Matrix3D& out) {
  PreMultiplyAxis(1, s, c, p, out);
}
void Matrix3D::PreMultiplyRotationZ(double s, double c, const Matrix3D& p, Matrix3D& out) {
  PreMultiplyAxis(2, s, c, p, out);
}

// The linear part goes through Matrix3D::MultiplyRotationX with the same (s, c), and the
// translation is turned by RotationAboutX(s, c), so the rotation acts on the whole map,
// translation included.
void Affine3D::MultiplyRotationX(const Affine3D& a, double s, double c, Affine3D& out) {
  Matrix3D::MultiplyRotationX(a.m, s, c, out.m);
  out.t = RotationAboutX(s, c).Apply(a.t);
}
void Affine3D::MultiplyRotationY(const Affine3D& a, double s, double c, Affine3D& out) {
  Matrix3D::MultiplyRotationY(a.m, s, c, out.m);
  out.t = RotationAboutY(s, c).Apply(a.t);
}
void Affine3D::MultiplyRotationZ(const Affine3D& a, double s, double c, Affine3D& out) {
  Matrix3D::MultiplyRotationZ(a.m, s, c, out.m);
  out.t = RotationAboutZ(s, c).Apply(a.t);
}

// The rotation is folded in ahead of the linear part as R·M, and the translation is copied: a map
// applied before p*M + t changes only the linear part.
void Affine3D::PreMultiplyRotationX(double s, double c, const Affine3D& a, Affine3D& out) {
  PreMultiplyAxis(0, s, c, a.m, out.m);
  out.t = a.t;
}
void Affine3D::PreMultiplyRotationY(double s, double c, const Affine3D& a, Affine3D& out) {
  PreMultiplyAxis(1, s, c, a.m, out.m);
  out.t = a.t;
}
void Affine3D::PreMultiplyRotationZ(double s, double c, const Affine3D& a, Affine3D& out) {
  PreMultiplyAxis(2, s, c, a.m, out.m);
  out.t = a.t;
}

// As with the pre-rotations: diag(scale)·M, with t copied unchanged.
void Affine3D::PreScale(const Point3D& scale, const Affine3D& a, Affine3D& out) {
  Matrix3D::PreScale(scale, a.m, out.m);
  out.t = a.t;
}

// The scale acts after the map, so t is scaled component-wise along with the columns of M. For
// example, t = (1, 2, 3) and scale (2, 2, 0.5) give (2, 4, 1.5).
void Affine3D::PostScale(const Affine3D& a, const Point3D& scale, Affine3D& out) {
  Matrix3D::PostScale(a.m, scale, out.m);
  out.t = Scaled(a.t, scale);
}

// The translation by p comes first, so the stored translation is p carried through the same
// rotation that forms the linear part.
void Affine3D::SetTranslateThenRotateX(const Point3D& p, double s, double c, Affine3D& out) {
  Matrix3D::SetRotationX(s, c, out.m);
  out.t = RotationAboutX(s, c).Apply(p);
}
void Affine3D::SetTranslateThenRotateY(const Point3D& p, double s, double c, Affine3D& out) {
  Matrix3D::SetRotationY(s, c, out.m);
  out.t = RotationAboutY(s, c).Apply(p);
}
void Affine3D::SetTranslateThenRotateZ(const Point3D& p, double s, double c, Affine3D& out) {
  Matrix3D::SetRotationZ(s, c, out.m);
  out.t = RotationAboutZ(s, c).Apply(p);
}

// Rotation comes first, so p is stored unchanged as the translation.
void Affine3D::SetRotateThenTranslateX(double s, double c, const Point3D& p, Affine3D& out) {
  Matrix3D::SetRotationX(s, c, out.m);
  out.t = p;
}
void Affine3D::SetRotateThenTranslateY(double s, double c, const Point3D& p, Affine3D& out) {
  Matrix3D::SetRotationY(s, c, out.m);
  out.t = p;
}
void Affine3D::SetRotateThenTranslateZ(double s, double c, const Point3D& p, Affine3D& out) {
  Matrix3D::SetRotationZ(s, c, out.m);
  out.t = p;
}

void Affine3D::SetScaleThenTranslate(const Point3D& scale, const Point3D& p, Affine3D& out) {
  out.SetZero();
  out.m.SetScale(scale);
  out.t = p;
}

// Translation first: (q + p)·S = q·S + p·S, so t is p scaled component-wise, the same rule as
// PostScale.
void Affine3D::SetTranslateThenScale(const Point3D& p, const Point3D& scale, Affine3D& out) {
  out.SetZero();
  out.m.SetScale(scale);
  out.t = Scaled(p, scale);
}
