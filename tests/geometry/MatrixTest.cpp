/*
 * Checks Matrix3D, the single-axis rotation records RotationAboutX/Y/Z, which hold a sine and a
 * cosine, and Affine3D, a matrix m with a translation t. The tests fix several conventions:
 * rotations are counterclockwise and right-handed, SetEulerYXZ turns about y, then x, then z, and
 * an Affine3D product applies its left operand first. Inversion returns 0 on success and −1 when
 * the matrix is singular. ExpectRotation confirms that a matrix is a proper rotation, and the two
 * ExpectNear overloads compare points and matrices.
 */
#include <cmath>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "geometry/Affine3D.h"
#include "geometry/AxisRotation.h"
#include "geometry/Matrix3D.h"

namespace {
constexpr double pi = std::numbers::pi;

void ExpectNear(const Point3D& a, const Point3D& b, double tol = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Compares entry by entry and reports the row and column that fails.
void ExpectNear(const Matrix3D& a, const Matrix3D& b, double tol = 1e-12) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a(r, c), b(r, c), tol) << r << "," << c;
}

void ExpectRotation(const Matrix3D& m) {
  Matrix3D t, mt;
  m.Transpose(t);
  Matrix3D::Multiply(m, t, mt);
  ExpectNear(mt, Matrix3D(), 1e-12);
  EXPECT_NEAR(m.Determinant(), 1.0, 1e-12);
}

TEST(AxisRotation, QuarterTurnsAreCounterClockwiseAboutEachAxis) {
  // sin(π/2) is 1, but cos(π/2) is about 6e-17 rather than 0; the 1e-12 tolerance absorbs this.
  const double s = std::sin(pi / 2), c = std::cos(pi / 2);
  ExpectNear(RotationAboutZ(s, c).Apply(Point3D::UnitX), Point3D::UnitY);
  ExpectNear(RotationAboutY(s, c).Apply(Point3D::UnitZ), Point3D::UnitX);
  ExpectNear(RotationAboutX(s, c).Apply(Point3D::UnitY), Point3D::UnitZ);
  // The records agree with the matrices.
  Matrix3D mx, my, mz;
  const Point3D p(0.3, -1.7, 2.2);
  const double a = 0.7;
  // The Set forms take the sine first and the cosine second. The record constructors take the
  // angle a instead.
  Matrix3D::SetRotationX(std::sin(a), std::cos(a), mx);
  Matrix3D::SetRotationY(std::sin(a), std::cos(a), my);
  Matrix3D::SetRotationZ(std::sin(a), std::cos(a), mz);
  ExpectNear(mx.Apply(p), RotationAboutX(a).Apply(p));
  ExpectNear(my.Apply(p), RotationAboutY(a).Apply(p));
  ExpectNear(mz.Apply(p), RotationAboutZ(a).Apply(p));
  ExpectNear(RotationAboutY(a).ApplyInverse(RotationAboutY(a).Apply(p)), p);
  Point3D q = p;
  RotationAboutX(a).ApplyInPlace(q);
  RotationAboutX(a).ApplyInverseInPlace(q);
  ExpectNear(q, p);
}

TEST(AxisRotation, ComposingAddsAngles) {
  // π/6 + π/3 = π/2, so the composed record holds s = 1 and c = 0.
  const RotationAboutZ r = RotationAboutZ(pi / 6) * RotationAboutZ(pi / 3);
  EXPECT_NEAR(r.s, 1.0, 1e-15);
  EXPECT_NEAR(r.c, 0.0, 1e-15);
}

TEST(Matrix3D, AxisAngleRotationAboutAGeneralAxis) {
  Matrix3D m, mz;
  // A third of a turn about the diagonal cycles the axes.
  Matrix3D::SetAxisAngleRotation(Point3D(1, 1, 1), std::sin(2 * pi / 3), std::cos(2 * pi / 3), m);
  ExpectNear(m.Apply(Point3D::UnitX), Point3D::UnitY);
  ExpectNear(m.Apply(Point3D::UnitY), Point3D::UnitZ);
  ExpectRotation(m);
  // The axis length does not matter.
  Matrix3D::SetAxisAngleRotation(Point3D(0, 0, 2), 0.6, 0.8, m);
  Matrix3D::SetRotationZ(0.6, 0.8, mz);
  ExpectNear(m, mz);
}

TEST(Matrix3D, EulerAnglesRoundTrip) {
  Matrix3D m;
  m.SetEulerYXZ(0.3, 1.2, -2.0);
  ExpectRotation(m);
  double a1, a2, a3;
  m.GetEulerYXZ(&a1, &a2, &a3);
  EXPECT_NEAR(a1, 0.3, 1e-12);
  EXPECT_NEAR(a2, 1.2, 1e-12);
  EXPECT_NEAR(a3, -2.0, 1e-12);
  // Composition order: y first, then x, then z, about fixed axes.
  const Point3D p(0.4, 0.5, -0.6);
  // y is applied first, then x, then z, all about fixed global axes.
  ExpectNear(m.Apply(p), RotationAboutZ(-2.0).Apply(RotationAboutX(1.2).Apply(RotationAboutY(0.3).Apply(p))));

  std::mt19937 rng(7);
  // Keeping the middle angle in (−π/2, π/2) and the outer ones in (−π, π) makes the decomposition
  // unique, so the angles come back.
  std::uniform_real_distribution<double> ang(-pi, pi), half(-pi / 2, pi / 2);
  for (int i = 0; i < 50; ++i) {
    const double b1 = ang(rng), b2 = half(rng), b3 = ang(rng);
    m.SetEulerYXZ(b1, b2, b3);
    m.GetEulerYXZ(&a1, &a2, &a3);
    EXPECT_NEAR(a1, b1, 1e-9);
    EXPECT_NEAR(a2, b2, 1e-9);
    EXPECT_NEAR(a3, b3, 1e-9);
  }
  // Gimbal lock: the split is free but the angles rebuild the matrix.
  m.SetEulerYXZ(0.4, pi / 2, 0.9);
  m.GetEulerYXZ(&a1, &a2, &a3);
  EXPECT_NEAR(a2, pi / 2, 1e-7);
  Matrix3D back;
  back.SetEulerYXZ(a1, a2, a3);
  ExpectNear(back, m, 1e-7);
  // Identity and a missing output.
  Matrix3D().GetEulerYXZ(&a1, &a2, &a3);
  EXPECT_EQ(a1, 0.0);
  EXPECT_EQ(a2, 0.0);
  EXPECT_EQ(a3, 0.0);
  a1 = 5.0;
  // A null output pointer is allowed, and a1 keeps its 5.0.
  m.GetEulerYXZ(&a1, &a2, nullptr);
  EXPECT_EQ(a1, 5.0);
}

TEST(Matrix3D, InverseTimesMatrixIsIdentity) {
  const Matrix3D m(Point3D(2, -1, 0.5), Point3D(0.3, 4, 1), Point3D(-1, 2, 3));
  Matrix3D inv, prod;
  ASSERT_EQ(m.Invert(inv), 0);
  Matrix3D::Multiply(inv, m, prod);
  ExpectNear(prod, Matrix3D());
  Matrix3D::Multiply(m, inv, prod);
  ExpectNear(prod, Matrix3D());
}

TEST(Matrix3D, SingularAtTheTwoToMinusFiftyTwoThreshold) {
  Matrix3D s, out;
  // A scale of 1e-17 falls below the 2^−52 threshold named by the test, so Invert returns −1 and
  // out is a copy of s. A scale of 1e-15 is above it and inverts to 1e15.
  s.SetScale(Point3D(1e-17, 1, 1));
  EXPECT_EQ(s.Invert(out), -1);
  ExpectNear(out, s, 0.0);
  s.SetScale(Point3D(1e-15, 1, 1));
  EXPECT_EQ(s.Invert(out), 0);
  EXPECT_NEAR(out(0, 0), 1e15, 1.0);
  // A NaN entry also counts as singular.
  const Matrix3D nan(Point3D(NAN, 0, 0), Point3D::UnitY, Point3D::UnitZ);
  EXPECT_EQ(nan.Invert(out), -1);
}

TEST(Affine3D, ProductsApplyTheLeftOperandFirst) {
  Affine3D a, b, ab;
  Matrix3D r;
  // Sine 1 and cosine 0 make a quarter turn about z.
  Matrix3D::SetRotationZ(1.0, 0.0, r);  // quarter turn
  Affine3D::SetLinearThenTranslate(r, Point3D(1, 0, 0), a);
  Affine3D::SetTranslation(Point3D(0, 0, 5), b);
  // ab maps p as b(a(p)).
  Affine3D::Multiply(a, b, ab);
  const Point3D p(1, 2, 3);
  ExpectNear(ab.TransformPoint(p), b.TransformPoint(a.TransformPoint(p)));
  Affine3D inv, id;
  // Both the full inverse and RigidInverse undo ab, because ab is a rotation plus a translation.
  ASSERT_EQ(Affine3D::Inverse(ab, inv), 0);
  ExpectNear(inv.TransformPoint(ab.TransformPoint(p)), p);
  Affine3D::Multiply(ab, inv, id);
  ExpectNear(id.m, Matrix3D());
  ExpectNear(id.t, Point3D());
  Affine3D rigid;
  Affine3D::RigidInverse(ab, rigid);
  ExpectNear(rigid.TransformPoint(ab.TransformPoint(p)), p);
}

TEST(Affine3D, InverseOfIdentityAndOfSingularTransforms) {
  Affine3D out;
  EXPECT_EQ(Affine3D::Inverse(Affine3D(), out), 0);
  ExpectNear(out.m, Matrix3D(), 0.0);
  Affine3D sing;
  sing.m.SetScale(Point3D(1, 0, 1));
  sing.t = Point3D(1, 2, 3);
  // The scale (1,0,1) is singular. InverseOrCopy also returns −1 and leaves a copy of sing in out,
  // translation included.
  EXPECT_EQ(Affine3D::Inverse(sing, out), -1);
  EXPECT_EQ(Affine3D::InverseOrCopy(sing, out), -1);
  ExpectNear(out.t, sing.t, 0.0);
}

TEST(Affine3D, InverseTransformPointInvertsOnlyOrthonormalAxes) {
  Affine3D a;
  Matrix3D r;
  r.SetEulerYXZ(0.2, -0.4, 1.1);
  Affine3D::SetLinearThenTranslate(r, Point3D(3, -2, 1), a);
  const Point3D p(1, 2, 3);
  ExpectNear(a.InverseTransformPoint(a.TransformPoint(p)), p);
  // With a uniform scale of 2, the round trip misses p by more than 1, so InverseTransformPoint
  // undoes m only when m is orthonormal.
  a.m.SetScale(Point3D(2, 2, 2));
  const Point3D q = a.InverseTransformPoint(a.TransformPoint(p));
  EXPECT_GT(q.Distance(p), 1.0);
}

TEST(Affine3D, RotationBetweenTwoDirections) {
  Affine3D out;
  // This turns +x onto +y about the point (1,1,0): (2,1,0) = centre + (1,0,0) goes to centre +
  // (0,1,0) = (1,2,0), and the centre stays put.
  Affine3D::SetRotationBetween(Point3D(1, 0, 0), Point3D(0, 1, 0), Point3D(1, 1, 0), out);
  ExpectNear(out.TransformPoint(Point3D(2, 1, 0)), Point3D(1, 2, 0));
  ExpectNear(out.TransformPoint(Point3D(1, 1, 0)), Point3D(1, 1, 0));
  // Directions that are parallel, here (2,4,6) = 2·(1,2,3), give the identity with a zero
  // translation, exactly.
  Affine3D::SetRotationBetween(Point3D(1, 2, 3), Point3D(2, 4, 6), Point3D(5, 5, 5), out);
  ExpectNear(out.m, Matrix3D(), 0.0);
  ExpectNear(out.t, Point3D(), 0.0);
  // A general pair: the direction of a lands on the direction of b.
  const Point3D a(1, -2, 0.5), b(-0.3, 0.2, 4);
  Affine3D::SetRotationBetween(a, b, Point3D(), out);
  // The lengths of a and b differ, so only their directions are compared.
  ExpectNear(out.m.Apply(a).Normalized(), b.Normalized());
  ExpectRotation(out.m);
}

TEST(Matrix3D, MultiplyRotationFormsBuildEulerMatrix) {
  Matrix3D y, yx, yxz, e;
  // Right-multiplying the identity by rotations about y, then x, then z gives SetEulerYXZ's matrix
  // exactly.
  Matrix3D::MultiplyRotationY(Matrix3D(), std::sin(0.5), std::cos(0.5), y);
  Matrix3D::MultiplyRotationX(y, std::sin(-0.25), std::cos(-0.25), yx);
  Matrix3D::MultiplyRotationZ(yx, std::sin(2.0), std::cos(2.0), yxz);
  e.SetEulerYXZ(0.5, -0.25, 2.0);
  ExpectNear(yxz, e, 0.0);
  Matrix3D rz;
  Matrix3D::SetRotationZ(0.6, 0.8, rz);
  // The member form with a record matches SetRotationZ built from the same sine and cosine.
  ExpectNear(Matrix3D().MultiplyRotationZ(RotationAboutZ(0.6, 0.8)), rz, 0.0);
}
}  // namespace
