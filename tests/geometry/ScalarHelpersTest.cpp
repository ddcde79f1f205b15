/*
 * Checks the scalar and small-matrix helpers: polynomial root solvers, a tridiagonal solver, a 3x3
 * inverse, 4x4 determinants, 2D principal values and rotation, a process-wide rotation table,
 * plane and triangle tests, an orthonormal basis, a plane fit and a few scalar utilities. Most
 * answers are verified by substitution or by invariants such as trace and determinant rather than
 * against stored numbers. The rotation table is global state, so its test ends by resetting it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geometry/ScalarHelpers.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Evaluates a x^3 + b x^2 + c x + d in Horner form, to check roots by substitution.
double Cubic(double a, double b, double c, double d, double x) {
  return ((a * x + b) * x + c) * x + d;
}

TEST(ScalarHelpers, QuadraticRoots) {
  Point3D r;
  // A double root is counted twice. With a = b = 0 there is no root, a linear equation gives one
  // root, and x^2 + 1 has no real root.
  ASSERT_EQ(SolveQuadratic(1, -2, 1, r), 2);
  EXPECT_DOUBLE_EQ(r.x, 1.0);
  EXPECT_DOUBLE_EQ(r.y, 1.0);
  EXPECT_EQ(SolveQuadratic(0, 0, 5, r), 0);
  ASSERT_EQ(SolveQuadratic(0, 2, -4, r), 1);
  EXPECT_DOUBLE_EQ(r.x, 2.0);
  EXPECT_EQ(SolveQuadratic(1, 0, 1, r), 0);
}

TEST(ScalarHelpers, CubicRootsSatisfyThePolynomial) {
  Point3D r;
  // The roots come back in the order 1, 3, 2, and the test pins that order. x^3 - 8 has the single
  // real root 2.
  ASSERT_EQ(SolveCubic(1, -6, 11, -6, r), 3);
  EXPECT_NEAR(r.x, 1.0, 1e-12);
  EXPECT_NEAR(r.y, 3.0, 1e-12);
  EXPECT_NEAR(r.z, 2.0, 1e-12);
  ASSERT_EQ(SolveCubic(1, 0, 0, -8, r), 1);
  EXPECT_NEAR(r.x, 2.0, 1e-12);

  const unsigned seed = 20261216;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-5.0, 5.0);
  for (int i = 0; i < 200; ++i) {
    // Each cubic has three real roots by construction. Keeping a at 0.5 or above keeps the leading
    // coefficient away from zero.
    const double x1 = u(rng), x2 = u(rng), x3 = u(rng), a = 0.5 + std::fabs(u(rng));
    // a (x - x1)(x - x2)(x - x3)
    const double b = -a * (x1 + x2 + x3), c = a * (x1 * x2 + x1 * x3 + x2 * x3), d = -a * x1 * x2 * x3;
    const int n = SolveCubic(a, b, c, d, r);
    // Only at least one root is required, and each root returned is checked with a tolerance that
    // grows with |d|.
    ASSERT_GE(n, 1) << "seed " << seed;
    const double roots[3] = {r.x, r.y, r.z};
    for (int k = 0; k < n; ++k)
      EXPECT_NEAR(Cubic(a, b, c, d, roots[k]), 0.0, 1e-6 * (1 + std::fabs(d))) << "seed " << seed;
  }
}

TEST(ScalarHelpers, DepressedCubic) {
  Point3D r;
  // The arguments are a third of the linear coefficient and half the constant. So (-1, 0) stands
  // for x^3 - 3x, whose roots are 0 and plus or minus sqrt(3).
  ASSERT_EQ(SolveDepressedCubic(-1, 0, r), 3);
  EXPECT_DOUBLE_EQ(r.x, 0.0);
  EXPECT_NEAR(r.y, std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(r.z, -std::sqrt(3.0), 1e-15);
  // x^3 + 3x + 4 = 0 has the single real root -1.
  ASSERT_EQ(SolveDepressedCubic(1, 2, r), 1);
  EXPECT_NEAR(r.x, -1.0, 1e-12);
  // x^3 - 7x + 6 = (x - 1)(x - 2)(x + 3): a = -7/3, b = 3.
  ASSERT_EQ(SolveDepressedCubic(-7.0 / 3.0, 3.0, r), 3);
  for (double x : {r.x, r.y, r.z}) EXPECT_NEAR(x * x * x - 7 * x + 6, 0.0, 1e-10);
}

TEST(ScalarHelpers, TridiagonalMatchesDenseSolve) {
  // -x[i-1] + 4 x[i] - x[i+1] = rhs, checked by substituting back.
  const int n = 7;
  double sub[n], diag[n], super[n], rhs[n], x[n], work[n];
  for (int i = 0; i < n; ++i) {
    sub[i] = -1.0;
    diag[i] = 4.0 + i;
    super[i] = -1.0 + 0.1 * i;
    rhs[i] = std::sin(i + 1.0);
  }
  // A return of 0 means success. The solution is checked by substitution, which never reads sub[0]
  // or super[n-1].
  ASSERT_EQ(SolveTridiagonal(n, sub, diag, super, rhs, x, work), 0);
  for (int i = 0; i < n; ++i) {
    double lhs = diag[i] * x[i];
    if (i > 0) lhs += sub[i] * x[i - 1];
    if (i < n - 1) lhs += super[i] * x[i + 1];
    EXPECT_NEAR(lhs, rhs[i], 1e-13);
  }
  // A zero first pivot makes the solver return 1 and leave x[0] unwritten.
  diag[0] = 0.0;
  double untouched[n] = {9, 9, 9, 9, 9, 9, 9};
  EXPECT_EQ(SolveTridiagonal(n, sub, diag, super, rhs, untouched, work), 1);
  EXPECT_EQ(untouched[0], 9.0);
}

TEST(ScalarHelpers, SmallMatrices) {
  const double m[9] = {2, 1, 0, 1, 3, 1, 0, 1, 4};
  double inv[9];
  // The determinant by the first row is 2(12 - 1) - 1(4 - 0) = 18.
  const double det = Inverse3x3(m, inv);
  EXPECT_NEAR(det, 18.0, 1e-12);
  double prod[9];
  SquareMatMul(3, 0, m, inv, prod);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(prod[i * 3 + j], i == j ? 1.0 : 0.0, 1e-14);

  const double reflect[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};  // determinant -1
  double out[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
  EXPECT_DOUBLE_EQ(Inverse3x3(reflect, out), -1.0);
  EXPECT_EQ(out[0], 7.0);

  const double m4[16] = {1, 2, 0, 0, 0, 1, 3, 0, 0, 0, 1, 4, 5, 0, 0, 1};
  // Cofactors along column 0: 1 * 1 - 5 * 24.
  EXPECT_NEAR(Det4x4(m4), -119.0, 1e-12);
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  // The sign depends on the point order, so only the magnitude 1 is checked, for the unit right
  // triangle.
  EXPECT_NEAR(std::fabs(Det4x4OfThreePoints(a, b, c)), 1.0, 1e-15);
}

TEST(ScalarHelpers, PrincipalValuesKeepTraceAndDeterminant) {
  Point3D out;
  double angle = -1;
  // The tensor is read as (xx, yy, xy), as the trace and determinant checks below show. Equal
  // diagonal terms with no shear give two equal values and an angle of pi/2, while the zero tensor
  // gives an angle of 0.
  PrincipalValues2D(Point3D(1, 1, 0), out, &angle);
  EXPECT_DOUBLE_EQ(out.x, 1.0);
  EXPECT_DOUBLE_EQ(out.y, 1.0);
  EXPECT_DOUBLE_EQ(out.z, 0.0);
  EXPECT_DOUBLE_EQ(angle, kPi / 2);
  PrincipalValues2D(Point3D(0, 0, 0), out, &angle);
  EXPECT_DOUBLE_EQ(angle, 0.0);

  // The trace is 2 and the determinant is -3 - 4 = -7, so the principal values are 1 plus or minus
  // sqrt(8).
  const Point3D t(3.0, -1.0, 2.0);
  PrincipalValues2D(t, out, &angle);
  EXPECT_NEAR(out.x + out.y, t.x + t.y, 1e-12);
  EXPECT_NEAR(out.x * out.y, t.x * t.y - t.z * t.z, 1e-12);
  // Rotating into the principal direction removes the shear and gives s1.
  Point3D rotated;
  RotateTensor2D(t, rotated, std::sin(angle), std::cos(angle));
  EXPECT_NEAR(rotated.z, 0.0, 1e-12);
  EXPECT_NEAR(rotated.x, out.x, 1e-12);
}

TEST(ScalarHelpers, GlobalRotationTable) {
  // Angles of (0, 0, 90) turn (1, 0, 0) into (0, 1, 0). The classification codes for each set of
  // angles are pinned here.
  GlobalRotationFromAngles(0, 0, 90);
  Point3D p(1, 0, 0);
  GlobalRotationApply(p, Point3D());
  EXPECT_NEAR(p.x, 0.0, 1e-15);
  EXPECT_NEAR(p.y, 1.0, 1e-15);
  EXPECT_EQ(GlobalRotationClassify(), 0);
  GlobalRotationFromAngles(90, 0, 0);
  EXPECT_EQ(GlobalRotationClassify(), 1);
  GlobalRotationFromAngles(0, 0, -90);
  EXPECT_EQ(GlobalRotationClassify(), 2);
  GlobalRotationFromAngles(0, 0, 0);
  EXPECT_EQ(GlobalRotationClassify(), 3);
  // Save/restore round trip and guarded element access.
  GlobalRotationSet(1, 1, 5.0);
  EXPECT_EQ(GlobalRotationGet(1, 1), 5.0);
  // Restoring brings element (1,1) back to 1 from the earlier identity. An out-of-range row reads
  // as 0.
  GlobalRotationSaveRestore(1);
  EXPECT_EQ(GlobalRotationGet(1, 1), 1.0);
  EXPECT_EQ(GlobalRotationGet(4, 1), 0.0);
  GlobalRotationSet(-1, 0, 3.0);
  // The table is global, so it is reset to keep later tests from seeing the changes made here.
  GlobalRotationReset();
}

TEST(ScalarHelpers, PlanesAndTriangles) {
  const Point3D p(0, 0, 0), q(1, 0, 0), r(0, 1, 0);
  Point3D out;
  // p, q and r span the plane z = 0. The line from (0.2, 0.3, 5) along -z meets it at (0.2, 0.3,
  // 0), giving code 1. A line parallel to the plane and off it gives 0, and collinear defining
  // points give -1.
  EXPECT_EQ(IntersectLinePlane(p, q, r, Point3D(0.2, 0.3, 5), Point3D(0, 0, -2), out), 1);
  EXPECT_NEAR(out.z, 0.0, 1e-15);
  EXPECT_NEAR(out.x, 0.2, 1e-15);
  // A point on the plane answers 2 with itself, even for a direction in the plane.
  EXPECT_EQ(IntersectLinePlane(p, q, r, Point3D(0.5, 0.5, 0), Point3D(1, 0, 0), out), 2);
  EXPECT_EQ(out.x, 0.5);
  EXPECT_EQ(IntersectLinePlane(p, q, r, Point3D(0, 0, 1), Point3D(1, 0, 0), out), 0);
  EXPECT_EQ(IntersectLinePlane(p, q, Point3D(2, 0, 0), Point3D(0, 0, 1), Point3D(0, 0, 1), out), -1);
  // The distance is -2 for z = -2, so the sign follows the right-hand normal of p, q, r, which is
  // +z.
  EXPECT_NEAR(SignedDistanceToPlane(p, q, r, Point3D(3, 4, -2)), -2.0, 1e-15);

  const Point3D a(0, 0, 2), b(4, 0, 2), c(0, 4, 2);
  // A height of 7 off the triangle's plane at z = 2 does not matter. (3, 3) fails because x + y =
  // 6 > 4.
  EXPECT_EQ(PointInTriangle3D(Point3D(1, 1, 7), a, b, c), 1);
  EXPECT_EQ(PointInTriangle3D(Point3D(3, 3, 2), a, b, c), 0);
  EXPECT_EQ(PointInTriangle3D(Point3D(2, 0, 2), a, b, c), 1);  // on an edge

  const Point3D flat[4] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  // The flat points all lie at z = 1. Lifting one corner of the bent set makes it non-planar.
  EXPECT_EQ(ArePointsPlanar(flat, 4), 1);
  const Point3D bent[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0}};
  EXPECT_EQ(ArePointsPlanar(bent, 4), 0);
}

TEST(ScalarHelpers, OrthonormalBasisIsRightHanded) {
  const double normals[][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0.6, 0, 0.8}, {0.48, 0.6, 0.64}};
  for (const auto& n : normals) {
    double f[9];
    OrthonormalBasisFromNormal(n, f);
    const Point3D x(f[0], f[1], f[2]), y(f[3], f[4], f[5]), z(f[6], f[7], f[8]);
    EXPECT_NEAR(x.Length(), 1.0, 1e-14);
    EXPECT_NEAR(y.Length(), 1.0, 1e-14);
    EXPECT_NEAR(x.Dot(y), 0.0, 1e-14);
    // The triple product +1 means the frame is right-handed. Every listed normal has unit length,
    // for example 0.48^2 + 0.6^2 + 0.64^2 = 1.
    EXPECT_NEAR(TripleProduct3D(x, y, z), 1.0, 1e-14);
  }
}

TEST(ScalarHelpers, FitPlaneZAndScalars) {
  const double xs[] = {0, 1, 0, 1, 2}, ys[] = {0, 0, 1, 1, 3};
  double zs[5], out[3];
  for (int i = 0; i < 5; ++i) zs[i] = 2 * xs[i] - 3 * ys[i] + 0.5;
  // The samples lie exactly on z = 2x - 3y + 0.5, so out holds the coefficients of x and y and
  // then the constant. Samples with x = y cannot fix a plane, so the fit returns 1.
  ASSERT_EQ(FitPlaneZ(5, xs, ys, zs, out), 0);
  EXPECT_NEAR(out[0], 2.0, 1e-12);
  EXPECT_NEAR(out[1], -3.0, 1e-12);
  EXPECT_NEAR(out[2], 0.5, 1e-12);
  const double line[] = {0, 1, 2};
  EXPECT_EQ(FitPlaneZ(3, line, line, line, out), 1);

  // Zero counts as positive, while even a tiny negative number gives -1.
  EXPECT_EQ(SignOf(0.0), 1);
  EXPECT_EQ(SignOf(-1e-300), -1);
  EXPECT_DOUBLE_EQ(CubeRoot(-27.0), -3.0);
  // Integral of x * x over [0, 2] = 8/3.
  EXPECT_NEAR(IntegrateLinearProduct(0, 2, 0, 2, 2), 8.0 / 3.0, 1e-15);
  int16_t flags[4];
  // Bits 0 and 2 of 0b0101 are set, so flags 0 and 2 are 0. Bits 1 and 3 are clear, so flags 1 and
  // 3 are 1.
  ExpandClearBits(0b0101, 4, flags);
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(flags[1], 1);
  EXPECT_EQ(flags[2], 0);
  EXPECT_EQ(flags[3], 1);
}

}  // namespace
