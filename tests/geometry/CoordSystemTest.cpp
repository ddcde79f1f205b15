/*
 * Checks the coordinate-system functions against a record that the fixture selects before each
 * test and clears after. Definitions answer 0 when accepted, 1 for degenerate points of the plane
 * and two-point kinds, and -1 for unknown kinds. Points are mapped to local coordinates and back
 * for plane, cylinder, cone and axis kinds. It also checks that a singular 3x3 inversion leaves
 * its output alone, and how an angle is carried through a point map about an axis.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/CoordSystem.h"

namespace {

constexpr double kPi = 3.141592653589793;

void ExpectNear(const Point3D& a, const Point3D& b, double tol = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

class CoordSystemTest : public ::testing::Test {
 protected:
  // Each test maps through its own record, and TearDown clears the selection so it never outlives
  // record_.
  void SetUp() override { SelectCoordSystem(&record_); }
  void TearDown() override { SelectCoordSystem(nullptr); }
  CoordSystemRecord record_;
};

TEST_F(CoordSystemTest, UnknownKindsMapUnchanged) {
  const Point3D pts[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int16_t kind : {0, 7}) {
    // Kinds 0 and 7 are refused with -1, and mapping then leaves points exactly as they are.
    EXPECT_EQ(DefineCoordSystem(kind, pts), -1);
    ExpectNear(ToCoordSystem({3, 4, 5}), {3, 4, 5}, 0);
    ExpectNear(FromCoordSystem({3, 4, 5}), {3, 4, 5}, 0);
  }
}

TEST_F(CoordSystemTest, PlaneFrames) {
  const Point3D up[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  ASSERT_EQ(DefineCoordSystem(1, up), 0);
  ExpectNear(ToCoordSystem({3, 4, 5}), {3, 4, 5});
  const Point3D down[3] = {{0, 0, 0}, {1, 0, 0}, {0, -1, 0}};
  // A plane whose second point lies below the first still maps (3, 4, 5) to itself.
  ASSERT_EQ(DefineCoordSystem(1, down), 0);
  ExpectNear(ToCoordSystem({3, 4, 5}), {3, 4, 5});
  const Point3D collinear[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  EXPECT_EQ(DefineCoordSystem(1, collinear), 1);
  // A failed definition maps nothing through stale data.
  ExpectNear(ToCoordSystem({3, 4, 5}), {3, 4, 5}, 0);
  // A tilted plane: round trip and the plane's own points have zero height.
  const Point3D tilted[3] = {{1, 2, 3}, {2, 2, 4}, {1, 3, 3}};
  ASSERT_EQ(DefineCoordSystem(1, tilted), 0);
  EXPECT_NEAR(ToCoordSystem(tilted[1]).z, 0.0, 1e-12);
  EXPECT_NEAR(ToCoordSystem(tilted[2]).z, 0.0, 1e-12);
  ExpectNear(FromCoordSystem(ToCoordSystem({-3, 7, 0.5})), {-3, 7, 0.5});
}

TEST_F(CoordSystemTest, CylinderUnrollsTheSurface) {
  const Point3D def[4] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 0}};
  // Local x is the angle from +x times the distance from the axis, y is the height and z is the
  // distance minus 2. For example, (0, 3, 0) lies a quarter turn round at distance 3, giving (1.5
  // pi, 0, 1).
  ASSERT_EQ(DefineCoordSystem(2, def), 0);
  const struct {
    Point3D global, local;
  } cases[] = {
      {{2, 0, 5}, {0, 5, 0}},
      {{0, 3, 0}, {1.5 * kPi, 0, 1}},
      {{0, -2, 0}, {3 * kPi, 0, 0}},
      {{0, 0, 7}, {0, 7, -2}},
  };
  for (const auto& c : cases) {
    ExpectNear(ToCoordSystem(c.global), c.local);
    // A point on the axis has no angle, so its way back is checked on its own below.
    if (c.local.z > -2) ExpectNear(FromCoordSystem(c.local), c.global);
  }
  ExpectNear(FromCoordSystem({0, 7, -2}), {0, 0, 7});
}

TEST_F(CoordSystemTest, ConeWithZeroHeightIsPlainAxes) {
  const Point3D flat[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
  ASSERT_EQ(DefineCoordSystem(3, flat), 0);
  ExpectNear(ToCoordSystem({0.3, 0.4, 2}), {0.3, 0.4, 2});
  // A cone of base radius 1 and height 1: a point on the axis has slant radius
  // 0 and angle pi; the apex region maps back through angle 0.
  const Point3D cone[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  ASSERT_EQ(DefineCoordSystem(3, cone), 0);
  const Point3D onAxis = ToCoordSystem({0, 0, 0.5});
  EXPECT_NEAR(onAxis.x, 0.0, 1e-12);
  EXPECT_NEAR(onAxis.y, 0.0, 1e-12);
  for (const Point3D p : {Point3D(0.4, 0.2, -0.3), Point3D(-1, 2, 0.5)})
    ExpectNear(FromCoordSystem(ToCoordSystem(p)), p);
}

TEST_F(CoordSystemTest, AxesKindsAreOrthonormalTowardsP1) {
  const Point3D five[3] = {{1, 1, 0}, {3, 1, 0}, {1, 2, 0}};  // p2 on the left of p1
  ASSERT_EQ(DefineCoordSystem(5, five), 0);
  EXPECT_EQ(CurrentCoordSystem()->kind, 5);
  // p1 lies 2 along local x, so local x runs from p0 towards p1.
  const Point3D l1 = ToCoordSystem(five[1]);
  EXPECT_NEAR(l1.x, 2.0, 1e-12);
  EXPECT_NEAR(l1.y, 0.0, 1e-12);
  EXPECT_GT(ToCoordSystem(five[2]).y, 0.0);
  ExpectNear(FromCoordSystem(ToCoordSystem({5, -2, 3})), {5, -2, 3});

  const Point3D six[2] = {{0, 0, 0}, {1, 1, 0}};
  ASSERT_EQ(DefineCoordSystem(6, six), 0);
  EXPECT_EQ(CurrentCoordSystem()->kind, 6);
  // With two points, local x runs along (1, 1, 0) normalized, and the local axes are orthonormal.
  const Point3D x = FromCoordSystem({1, 0, 0}) - FromCoordSystem({0, 0, 0});
  const Point3D y = FromCoordSystem({0, 1, 0}) - FromCoordSystem({0, 0, 0});
  EXPECT_NEAR(x.x, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(x.Dot(y), 0.0, 1e-12);
  EXPECT_NEAR(y.Length(), 1.0, 1e-12);
  const Point3D same[2] = {{1, 1, 1}, {1, 1, 1}};
  // Coincident points are refused with 1, and the current kind drops back to 0.
  EXPECT_EQ(DefineCoordSystem(6, same), 1);
  EXPECT_EQ(CurrentCoordSystem()->kind, 0);
}

TEST_F(CoordSystemTest, InvertMatrixRefusesSingular) {
  // The second row is twice the first, so the determinant is zero and out must stay untouched.
  const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
  double out[9] = {5, 5, 5, 5, 5, 5, 5, 5, 5};
  EXPECT_EQ(InvertMatrix3x3(singular, out), -1);
  EXPECT_EQ(out[4], 5.0);
}

TEST_F(CoordSystemTest, MapAngleAboutAxis) {
  const Point3D A(1, 2, 0), B(1, 2, 4);
  double result = 0;
  // An identity map keeps the direction, and 200 degrees comes back as -160, one full turn less.
  MapAngleAboutAxis(A, B, 200.0, [](const Point3D& in, Point3D& out) { out = in; }, &result);
  EXPECT_NEAR(result, -160.0, 1e-9);
  // A turn of 30 degrees about the axis A->B (vertical through (1, 2)).
  const auto turn = [](const Point3D& in, Point3D& out) {
    const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
    const double x = in.x - 1, y = in.y - 2;
    out = Point3D(1 + c * x - s * y, 2 + s * x + c * y, in.z);
  };
  // A 30 degree turn about the axis adds 30 to 10.
  MapAngleAboutAxis(A, B, 10.0, turn, &result);
  EXPECT_NEAR(result, 40.0, 1e-9);
  // The caller's record stays current, and a degenerate axis keeps the angle.
  EXPECT_EQ(CurrentCoordSystem(), &record_);
  MapAngleAboutAxis(A, A, 33.0, turn, &result);
  EXPECT_EQ(result, 33.0);
  EXPECT_EQ(CurrentCoordSystem(), &record_);
}

}  // namespace
