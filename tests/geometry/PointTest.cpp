/*
 * Checks Point2D and Point3D conventions, plus SignedAtan2. The tests cover right-handed cross
 * products, normalising that leaves a zero vector at zero, and IEEE infinities on division by
 * zero. They also cover which point each of MixPoints2D and Lerp weights, the range and sign of
 * polar angles, signed 2D and unsigned 3D AngleTo, SpanContains, tolerant equality, and the unit
 * constants and coordinate views.
 */
#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "geometry/Point2D.h"
#include "geometry/Point3D.h"

namespace {
constexpr double pi = std::numbers::pi;

TEST(Point, CrossProductFollowsRightHandRule) {
  EXPECT_EQ(Point3D::UnitX.Cross(Point3D::UnitY).z, 1.0);
  // (2·6 - 3·5, 3·4 - 1·6, 1·5 - 2·4) = (-3, 6, -3); the 2D form gives the z part alone, 1·5 - 2·4
  // = -3.
  const Point3D c = Point3D(1, 2, 3).Cross(Point3D(4, 5, 6));
  EXPECT_EQ(c.x, -3.0);
  EXPECT_EQ(c.y, 6.0);
  EXPECT_EQ(c.z, -3.0);
  EXPECT_EQ(Point2D(1, 2).Cross(Point2D(4, 5)), -3.0);
}

TEST(Point, NormalizeLeavesZeroVectorAlone) {
  Point3D z;
  z.Normalize();
  EXPECT_EQ(z.Length(), 0.0);
  EXPECT_EQ(Point3D().Normalized().Length(), 0.0);
  EXPECT_EQ(Point2D().Normalized().Length(), 0.0);
  // (3,4,12) has length 13.
  EXPECT_DOUBLE_EQ(Point3D(3, 4, 12).Normalized().Length(), 1.0);
  EXPECT_DOUBLE_EQ(Point2D(3, 4).Normalized().x, 0.6);
}

TEST(Point, DivisionByZeroGivesInfinityWithoutError) {
  const Point2D p = Point2D(1, -1) / 0.0;
  EXPECT_TRUE(std::isinf(p.x) && p.x > 0);
  EXPECT_TRUE(std::isinf(p.y) && p.y < 0);
}

TEST(Point, MixWeightsFirstPointAndLerpWeightsSecond) {
  // The factor 0.25 weights the first point, 0.25·10 = 2.5. In Lerp it weights the second, 0.25·30
  // = 7.5.
  const Point2D m = MixPoints2D(Point2D(10, 0), Point2D(0, 0), 0.25);
  EXPECT_DOUBLE_EQ(m.x, 2.5);
  Point3D out;
  Point3D(0, 0, 0).Lerp(Point3D(10, 20, 30), 0.25, out);
  EXPECT_DOUBLE_EQ(out.z, 7.5);
}

TEST(Point, PolarAngleConventions) {
  struct Case { double x, y, angle; };
  // Both signed zeros on the negative x axis give +pi, and the origin gives 0.
  const Case cases[] = {
      {-1, -0.0, pi}, {-1, 0.0, pi}, {0, 0, 0}, {0, -2, -pi / 2}, {0, 3, pi / 2},
      {1, 1, pi / 4}, {-1, -1, -3 * pi / 4}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(PolarAngle2D(c.x, c.y), c.angle) << c.x << "," << c.y;
  }
}

TEST(Point, AngleToIsSignedTurnAcrossTheNegativeAxis) {
  EXPECT_DOUBLE_EQ(Point2D(1, 0).AngleTo(Point2D(0, -1)), -pi / 2);
  // The turn crosses the negative x axis as +0.002, not as a near full circle.
  const double small = Point2D(-1, 0.001).AngleTo(Point2D(-1, -0.001));
  EXPECT_GT(small, 0.0);
  EXPECT_NEAR(small, 0.002, 1e-8);
  // 3D angles are unsigned, from 0 to pi, and a zero vector gives 0.
  EXPECT_EQ(Point3D(1, 2, 3).AngleTo(Point3D(1, 2, 3)), 0.0);
  EXPECT_DOUBLE_EQ(Point3D(1, 2, 3).AngleTo(Point3D(-1, -2, -3)), pi);
  EXPECT_EQ(Point3D(1, 2, 3).AngleTo(Point3D()), 0.0);
  EXPECT_DOUBLE_EQ(Point3D(1, 0, 0).AngleTo(Point3D(1, 1, 0)), pi / 4);
}

TEST(Point, SpanContainsLooksOnlyAlongTheLargerExtent) {
  const Point2D a(0, 0), b(2, 1);
  // The x extent 2 exceeds the y extent 1, so only x is tested: x = 1 is inside. A point 1e-7 past
  // a and b itself are both rejected.
  EXPECT_TRUE(a.SpanContains(b, Point2D(1, 5)));
  EXPECT_FALSE(a.SpanContains(b, Point2D(1e-7, 0)));
  EXPECT_FALSE(a.SpanContains(b, b));
  // Equal extents fall to y, and 0.5 lies inside 0..1 although x = 9 is far off.
  EXPECT_TRUE(Point2D(0, 0).SpanContains(Point2D(1, 1), Point2D(9, 0.5)));  // tie: y
}

TEST(Point, EqualityIsWithinTolerance) {
  // Coordinates 5e-11 apart compare equal; 1e-9 apart do not.
  EXPECT_TRUE(Point2D(1, 1) == Point2D(1 + 5e-11, 1 - 5e-11));
  EXPECT_FALSE(Point2D(1, 1) == Point2D(1 + 1e-9, 1));
}

TEST(Point, ConstantAxesAndViews) {
  EXPECT_EQ(Point3D::UnitZ.z, 1.0);
  EXPECT_EQ(Point2D::UnitY.y, 1.0);
  const Point3D p(1, 2, 3);
  EXPECT_EQ(p.YZ().x, 2.0);
  EXPECT_EQ(p.XZ().y, 3.0);
  Point3D lo(1, 5, 3);
  // SetMin works per coordinate: x keeps 1 and y takes 4.
  lo.SetMin(Point3D(2, 4, 3));
  EXPECT_EQ(lo.x, 1.0);
  EXPECT_EQ(lo.y, 4.0);
}
}  // namespace

#include "geometry/ScalarHelpers.h"

namespace {
// The first argument is the y part. Unlike std::atan2, a negative zero y on the negative x axis
// still gives +pi.
TEST(SignedAtan2, NegativeXAxisIsPlusPiForBothZeros) {
  EXPECT_EQ(SignedAtan2(0.0, -1.0), std::numbers::pi);
  EXPECT_EQ(SignedAtan2(-0.0, -1.0), std::numbers::pi);
  EXPECT_EQ(SignedAtan2(0.0, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(SignedAtan2(-1.0, -1.0), -0.75 * std::numbers::pi);
  EXPECT_DOUBLE_EQ(SignedAtan2(-2.0, 0.0), -0.5 * std::numbers::pi);
}
}  // namespace
