/*
 * Checks the 3D matrix and affine builders against products of plain axis rotations and diagonal
 * scales. Axis, Product and Diag build the reference matrices with Matrix3D's own SetAxisRotation,
 * Multiply and SetScale. ExpectSameMap compares an affine transform with an explicit point map, so
 * each builder is checked both as a matrix product and by where it sends points. Output arguments
 * start filled with junk values, so a builder that leaves any entry unwritten fails the
 * comparison.
 */
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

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

void ExpectNear(const Matrix3D& a, const Matrix3D& b, double tol = 1e-12) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a(r, c), b(r, c), tol) << r << "," << c;
}

void ExpectNear(const Affine3D& a, const Affine3D& b, double tol = 1e-12) {
  ExpectNear(a.m, b.m, tol);
  ExpectNear(a.t, b.t, tol);
}

// Takes an angle and passes on its sine and cosine, the form the builders under test expect.
Matrix3D Axis(int axis, double angle) {
  Matrix3D m;
  Matrix3D::SetAxisRotation(axis, std::sin(angle), std::cos(angle), m);
  return m;
}

Matrix3D Product(const Matrix3D& a, const Matrix3D& b) {
  Matrix3D out;
  Matrix3D::Multiply(a, b, out);
  return out;
}

Matrix3D Diag(const Point3D& s) {
  Matrix3D m;
  m.SetScale(s);
  return m;
}

// A general matrix and transform to be multiplied by the builders.
const Matrix3D kP({1.0, 2.0, -0.5}, {0.3, -1.1, 4.0}, {2.5, 0.7, 1.9});
const Affine3D kA(kP, {3.0, -2.0, 0.25});
const Point3D kS(2.0, -3.0, 0.5);

// Each case pairs a two-axis builder with its axes in order, so one loop covers all six orderings.
TEST(TransformBuilders, TwoAxisRotationsEqualTheProductOfTheAxisMatrices) {
  using Build = std::function<void(double, double, Matrix3D&)>;
  struct Case {
    std::string name;
    int axis1, axis2;
    Build build;
  };
  const std::vector<Case> cases = {
      {"XY", 0, 1, [](double a, double b, Matrix3D& m) { Matrix3D::SetRotationXY(RotationAboutX(a), RotationAboutY(b), m); }},
      {"YX", 1, 0, [](double a, double b, Matrix3D& m) { Matrix3D::SetRotationYX(RotationAboutY(a), RotationAboutX(b), m); }},
      {"YZ", 1, 2, [](double a, double b, Matrix3D& m) { Matrix3D::SetRotationYZ(RotationAboutY(a), RotationAboutZ(b), m); }},
      {"ZY", 2, 1, [](double a, double b, Matrix3D& m) { Matrix3D::SetRotationZY(RotationAboutZ(a), RotationAboutY(b), m); }},
      {"XZ", 0, 2, [](double a, double b, Matrix3D& m) { Matrix3D::SetRotationXZ(RotationAboutX(a), RotationAboutZ(b), m); }},
      {"ZX", 2, 0, [](double a, double b, Matrix3D& m) { Matrix3D::SetRotationZX(RotationAboutZ(a), RotationAboutX(b), m); }},
  };
  const double a1 = 0.7, a2 = -1.3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled with 9s so that any entry the builder leaves unwritten fails the comparison.
    Matrix3D m(Point3D(9, 9, 9), Point3D(9, 9, 9), Point3D(9, 9, 9));
    c.build(a1, a2, m);
    // The first factor of the product is the first rotation applied, as the next test confirms
    // with quarter turns.
    ExpectNear(m, Product(Axis(c.axis1, a1), Axis(c.axis2, a2)));
    // Zero angles give exactly the identity, zero entries included.
    c.build(0.0, 0.0, m);
    ExpectNear(m, Matrix3D(), 0.0);
  }
}

TEST(TransformBuilders, QuarterTurnsAboutXThenYCarryYOntoX) {
  Matrix3D m;
  Matrix3D::SetRotationXY(RotationAboutX(pi / 2), RotationAboutY(pi / 2), m);
  // (0, 1, 0) goes to (0, 0, 1) about x, then to (1, 0, 0) about y.
  ExpectNear(m.Apply(Point3D::UnitY), Point3D::UnitX);
}

TEST(TransformBuilders, ScaledRotationsApplyScaleAndRotationInTheirOrder) {
  const double a = 0.9, s = std::sin(a), c = std::cos(a);
  using Builder = void (*)(const Point3D&, double, double, Matrix3D&);
  using ReverseBuilder = void (*)(double, double, const Point3D&, Matrix3D&);
  const Builder scaleFirst[] = {Matrix3D::SetScaleRotationX, Matrix3D::SetScaleRotationY, Matrix3D::SetScaleRotationZ};
  const ReverseBuilder rotateFirst[] = {Matrix3D::SetRotationScaleX, Matrix3D::SetRotationScaleY,
                                        Matrix3D::SetRotationScaleZ};
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    Matrix3D m;
    scaleFirst[axis](kS, s, c, m);
    // Scale first is diag(S) times the axis matrix, following the same rule as SetRotationXY: the
    // left factor acts first.
    ExpectNear(m, Product(Diag(kS), Axis(axis, a)));
    rotateFirst[axis](s, c, kS, m);
    ExpectNear(m, Product(Axis(axis, a), Diag(kS)));
  }
}

TEST(TransformBuilders, ScaleAndRotationCommuteOnlyForEqualFactorsInTheRotationPlane) {
  const double s = std::sin(0.4), c = std::cos(0.4);
  Matrix3D a, b;
  // Equal factors in the xy plane make the scale commute exactly with a turn about z, hence the
  // zero tolerance.
  Matrix3D::SetScaleRotationZ({2.0, 2.0, 5.0}, s, c, a);
  Matrix3D::SetRotationScaleZ(s, c, {2.0, 2.0, 5.0}, b);
  ExpectNear(a, b, 0.0);
  Matrix3D::SetScaleRotationZ({2.0, 3.0, 5.0}, s, c, a);
  Matrix3D::SetRotationScaleZ(s, c, {2.0, 3.0, 5.0}, b);
  // With factors 2 and 3, entry (0, 1) is scaled by 2 in one order and by 3 in the other, so the
  // two differ by sin 0.4, about 0.39.
  EXPECT_GT(std::fabs(a(0, 1) - b(0, 1)), 0.1);
  // With angle 0 both are diag(S).
  Matrix3D::SetScaleRotationZ({2.0, 3.0, 5.0}, 0.0, 1.0, a);
  Matrix3D::SetRotationScaleZ(0.0, 1.0, {2.0, 3.0, 5.0}, b);
  ExpectNear(a, Diag({2.0, 3.0, 5.0}), 0.0);
  ExpectNear(b, Diag({2.0, 3.0, 5.0}), 0.0);
}

TEST(TransformBuilders, MatrixPreAndPostProducts) {
  const double a = -0.6, s = std::sin(a), c = std::cos(a);
  Matrix3D out;
  // PreScale puts diag(S) on the left of the matrix and PostScale puts it on the right;
  // PreMultiplyRotation puts the axis matrix on the left.
  Matrix3D::PreScale(kS, kP, out);
  ExpectNear(out, Product(Diag(kS), kP));
  Matrix3D::PostScale(kP, kS, out);
  ExpectNear(out, Product(kP, Diag(kS)));
  using Pre = void (*)(double, double, const Matrix3D&, Matrix3D&);
  const Pre pre[] = {Matrix3D::PreMultiplyRotationX, Matrix3D::PreMultiplyRotationY, Matrix3D::PreMultiplyRotationZ};
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    pre[axis](s, c, kP, out);
    ExpectNear(out, Product(Axis(axis, a), kP));
  }
}

// Reference: the transform as an explicit map of points.
void ExpectSameMap(const Affine3D& got, const std::function<Point3D(const Point3D&)>& map) {
  // The origin and the three unit points fix an affine map, and (-2, 3, 7) adds a point with all
  // its coordinates mixed.
  for (const Point3D& p : {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(0, 1, 0), Point3D(0, 0, 1), Point3D(-2, 3, 7)})
    ExpectNear(got.TransformPoint(p), map(p));
}

TEST(TransformBuilders, AffineProductsWithRotationsAndScales) {
  const double a = 1.1, s = std::sin(a), c = std::cos(a);
  using Post = void (*)(const Affine3D&, double, double, Affine3D&);
  using Pre = void (*)(double, double, const Affine3D&, Affine3D&);
  const Post post[] = {Affine3D::MultiplyRotationX, Affine3D::MultiplyRotationY, Affine3D::MultiplyRotationZ};
  const Pre pre[] = {Affine3D::PreMultiplyRotationX, Affine3D::PreMultiplyRotationY, Affine3D::PreMultiplyRotationZ};
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    const Matrix3D r = Axis(axis, a);
    Affine3D out;
    // A, then the rotation: the translation turns as well.
    post[axis](kA, s, c, out);
    ExpectSameMap(out, [&](const Point3D& p) { return r.Apply(kA.TransformPoint(p)); });
    // The rotation, then A: the translation stays.
    pre[axis](s, c, kA, out);
    ExpectSameMap(out, [&](const Point3D& p) { return kA.TransformPoint(r.Apply(p)); });
    // Equality is exact, since only the matrix part changes when the rotation acts first.
    ExpectNear(out.t, kA.t, 0.0);
  }
  const Matrix3D d = Diag(kS);
  Affine3D out;
  Affine3D::PreScale(kS, kA, out);
  ExpectSameMap(out, [&](const Point3D& p) { return kA.TransformPoint(d.Apply(p)); });
  // Scaling before A leaves A's translation untouched; scaling after A, on the next line, scales
  // the translation too.
  ExpectNear(out.t, kA.t, 0.0);
  Affine3D::PostScale(kA, kS, out);
  ExpectSameMap(out, [&](const Point3D& p) { return d.Apply(kA.TransformPoint(p)); });
}

TEST(TransformBuilders, TranslateThenRotateAndRotateThenTranslate) {
  const Point3D p(1.0, 0.0, 0.0);
  Affine3D a;
  // With sin 1 and cos 0 this is a quarter turn about z: the origin moves to (1, 0, 0) and then
  // turns to (0, 1, 0). Rotating first keeps it at the origin before p is added.
  Affine3D::SetTranslateThenRotateZ(p, 1.0, 0.0, a);
  ExpectNear(a.TransformPoint(Point3D::Zero), Point3D(0, 1, 0));
  Affine3D::SetRotateThenTranslateZ(1.0, 0.0, p, a);
  ExpectNear(a.TransformPoint(Point3D::Zero), Point3D(1, 0, 0));

  const double ang = 0.35, s = std::sin(ang), c = std::cos(ang);
  const Point3D q(0.5, -2.0, 3.0);
  using Tr = void (*)(const Point3D&, double, double, Affine3D&);
  using Rt = void (*)(double, double, const Point3D&, Affine3D&);
  // In each name the order of operations matches the order of the parameters: a point before the
  // angle means translate first.
  const Tr tr[] = {Affine3D::SetTranslateThenRotateX, Affine3D::SetTranslateThenRotateY,
                   Affine3D::SetTranslateThenRotateZ};
  const Rt rt[] = {Affine3D::SetRotateThenTranslateX, Affine3D::SetRotateThenTranslateY,
                   Affine3D::SetRotateThenTranslateZ};
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    const Matrix3D r = Axis(axis, ang);
    tr[axis](q, s, c, a);
    ExpectSameMap(a, [&](const Point3D& x) { return r.Apply(x + q); });
    rt[axis](s, c, q, a);
    ExpectSameMap(a, [&](const Point3D& x) { return r.Apply(x) + q; });
  }
}

TEST(TransformBuilders, ScaleAndTranslateStartFromAZeroedTransform) {
  const Point3D p(1.0, 2.0, -4.0);
  // Every entry starts at 7; the exact comparisons show that the builders reset the off-diagonal
  // parts rather than scaling into them.
  Affine3D a(Matrix3D(Point3D(7, 7, 7), Point3D(7, 7, 7), Point3D(7, 7, 7)), Point3D(7, 7, 7));
  Affine3D::SetScaleThenTranslate(kS, p, a);
  ExpectNear(a, Affine3D(Diag(kS), p), 0.0);
  Affine3D::SetTranslateThenScale(p, kS, a);
  // Translating first sends p through the scale: (1, 2, -4) times (2, -3, 0.5) gives (2, -6, -2).
  ExpectNear(a, Affine3D(Diag(kS), Point3D(2.0, -6.0, -2.0)), 0.0);
  ExpectSameMap(a, [&](const Point3D& x) { return Diag(kS).Apply(x + p); });
}

}  // namespace
