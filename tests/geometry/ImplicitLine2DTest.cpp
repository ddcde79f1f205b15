#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "geometry/ImplicitLine2D.h"
#include "geometry/Point3D.h"

namespace {
constexpr double pi = std::numbers::pi;

TEST(ImplicitLine2D, SidesDistancesAndOffsetOfTheLineThroughTwoPoints) {
  ImplicitLine2D l(Point2D(0, 0), Point2D(1, 0));
  EXPECT_EQ(l.A(), 0.0);
  EXPECT_EQ(l.B(), -1.0);
  EXPECT_EQ(l.C(), 0.0);
  EXPECT_EQ(l.SideOfPoint(Point2D(0, 1), -1), -1);  // left of the direction
  EXPECT_EQ(l.SideOfPoint(Point2D(0, -1), -1), 1);
  EXPECT_EQ(l.SideOfPoint(Point2D(7, 5e-11), -1), 0);
  EXPECT_EQ(l.SideOfPoint(Point2D(7, 5e-11), 0), -1);  // tol 0: only exactly on the line
  EXPECT_DOUBLE_EQ(l.Distance(Point2D(5, 3)), 3.0);
  EXPECT_DOUBLE_EQ(l.SignedDistance(Point2D(5, 3)), -3.0);
  EXPECT_DOUBLE_EQ(l.SignedSquaredDistance(Point2D(5, 3)), -9.0);
  // The cached-norm and squared forms of SideOfPoint agree.
  EXPECT_EQ(l.SideOfPoint(Point2D(0, 1), 0.5), -1);
  l.SetThroughPointsWithOffset(Point2D(0, 0), Point2D(3, 0), 2);
  EXPECT_NEAR(l.Distance(Point2D(17, 2)), 0.0, 1e-15);  // the line y = 2
  const OptionalPoint2D f = ImplicitLine2D(Point2D(0, 0), Point2D(2, 2)).FootOfPerpendicular(Point2D(2, 0));
  EXPECT_TRUE(f.found);
  EXPECT_DOUBLE_EQ(f.point.x, 1.0);
  EXPECT_DOUBLE_EQ(f.point.y, 1.0);
}

TEST(ImplicitLine2D, DegenerateLineAnswersNothing) {
  const ImplicitLine2D l(Point2D(2, 3), Point2D(2, 3));
  EXPECT_FALSE(l.IsValid());
  EXPECT_EQ(l.SideOfPoint(Point2D(9, 9), -1), 0);
  EXPECT_EQ(l.Distance(Point2D(9, 9)), 0.0);
  const OptionalPoint2D f = l.FootOfPerpendicular(Point2D(9, 9));
  EXPECT_FALSE(f.found);
  EXPECT_EQ(f.point.x, 0.0);
  EXPECT_FALSE(IntersectLines2D(l, ImplicitLine2D(Point2D(0, 0), Point2D(1, 1))).found);
  EXPECT_FALSE(ImplicitLine2D().IsValid());
  ImplicitLine2D nan;
  nan.SetCoefficients(NAN, 1, 0);
  EXPECT_FALSE(nan.IsValid());
}

TEST(ImplicitLine2D, UnitLineFromAngle) {
  ImplicitLine2D l;
  l.SetPointAngle(Point2D(0, 0), 0.0);
  EXPECT_EQ(l.A(), 0.0);
  EXPECT_EQ(l.B(), -1.0);
  EXPECT_TRUE(l.IsValid());
  l.Normalize();
  EXPECT_EQ(l.B(), -1.0);
  l.SetPointAngleWithOffset(Point2D(1, 1), pi / 2, 1.5);  // x = 1 moved left by 1.5
  EXPECT_NEAR(l.Distance(Point2D(-0.5, 40)), 0.0, 1e-12);
}

TEST(ImplicitLine2D, IntersectionsAndTheParallelTest) {
  ImplicitLine2D x1, y2;
  x1.SetCoefficients(1, 0, -1);
  y2.SetCoefficients(0, 1, -2);
  OptionalPoint2D r = IntersectLines2D(x1, y2);
  ASSERT_TRUE(r.found);
  EXPECT_DOUBLE_EQ(r.point.x, 1.0);
  EXPECT_DOUBLE_EQ(r.point.y, 2.0);
  // The parallel test is on the angle between the lines, not on the size of
  // their coefficients: perpendicular lines with tiny or huge coefficients
  // meet, lines 1e-11 apart in direction are parallel whatever their size.
  for (const double k : {1e-6, 1e6}) {
    x1.SetCoefficients(k, 0, -k);
    y2.SetCoefficients(0, k, -2 * k);
    r = IntersectLines2D(x1, y2);
    ASSERT_TRUE(r.found) << k;
    EXPECT_DOUBLE_EQ(r.point.x, 1.0);
    EXPECT_DOUBLE_EQ(r.point.y, 2.0);
    const ImplicitLine2D flat = ImplicitLine2D::FromPointDirection(Point2D(0, 0), Point2D(k, 0));
    EXPECT_FALSE(IntersectLines2D(flat, ImplicitLine2D::FromPointDirection(Point2D(0, 1), Point2D(k, 1e-11 * k))).found)
        << k;
    r = IntersectLines2D(flat, ImplicitLine2D::FromPointDirection(Point2D(0, 1), Point2D(k, 1e-9 * k)));
    ASSERT_TRUE(r.found) << k;
    EXPECT_NEAR(r.point.x, -1e9, 1e-3) << k;
  }
  // Exactly parallel with tolerance 0 is not found rather than divided by 0.
  EXPECT_FALSE(ImplicitLine2D(Point2D(0, 0), Point2D(1, 0)).Intersect(ImplicitLine2D(Point2D(0, 1), Point2D(1, 1)), 0).found);
}

TEST(ImplicitSegment2D, RestrictedIntersections) {
  const ImplicitSegment2D s(Point2D(0, 0), Point2D(2, 0));
  ImplicitLine2D x;
  x.SetCoefficients(1, 0, -1);
  OptionalPoint2D r = IntersectLineSegment2D(x, s);
  EXPECT_TRUE(r.found);
  EXPECT_DOUBLE_EQ(r.point.x, 1.0);
  x.SetCoefficients(1, 0, -3);
  r = IntersectLineSegment2D(x, s);
  EXPECT_FALSE(r.found);
  EXPECT_DOUBLE_EQ(r.point.x, 3.0);  // the point is kept
  // Touching at a shared end passes with tolerance 0.
  r = s.IntersectSegment(ImplicitSegment2D(Point2D(2, 0), Point2D(3, 5)));
  EXPECT_TRUE(r.found);
  EXPECT_DOUBLE_EQ(r.point.x, 2.0);
  EXPECT_FALSE(s.IntersectSegment(ImplicitSegment2D(Point2D(3, -1), Point2D(3, 5))).found);
}

TEST(ImplicitSegment2D, CrossingAndFootAtAnyScaleAndPosition) {
  // The diagonals of a square of side k about (o, o) cross at its centre, and
  // the foot of a corner of the other diagonal on one is that centre too:
  // to within a few units in the last place of k, whatever k and o.
  struct Frame { double offset, scale; };
  for (const Frame f :
       {Frame{0, 1}, Frame{0, 1e-6}, Frame{0, 1e6}, Frame{1e6, 1e-3}, Frame{3e9, 1}, Frame{-3e9, 1e3}}) {
    const auto at = [&f](double x, double y) { return Point2D(f.offset + f.scale * x, f.offset + f.scale * y); };
    const ImplicitSegment2D d1(at(0, 0), at(1, 1)), d2(at(0, 1), at(1, 0));
    const Point2D centre = at(0.5, 0.5);
    const double slack = 1e-12 * f.scale + 4e-16 * std::fabs(f.offset);
    const OptionalPoint2D x = d1.IntersectSegment(d2);
    ASSERT_TRUE(x.found) << f.offset << " " << f.scale;
    EXPECT_LE(x.point.Distance(centre), slack) << f.offset << " " << f.scale;
    const OptionalPoint2D foot = d1.FootOfPerpendicular(at(0, 1));
    ASSERT_TRUE(foot.found) << f.offset << " " << f.scale;
    EXPECT_LE(foot.point.Distance(centre), slack) << f.offset << " " << f.scale;
    // Parallel sides do not cross.
    EXPECT_FALSE(ImplicitSegment2D(at(0, 0), at(1, 0)).IntersectSegment(ImplicitSegment2D(at(0, 1), at(1, 1))).found);
  }
}

TEST(ImplicitRay2D, HitsAtTheOriginCountAndBehindDoNot) {
  ImplicitRay2D a, b;
  a.SetOriginDirection(Point2D(0, 0), Point2D(1, 0));
  b.SetOriginThrough(Point2D(3, 0), Point2D(3, 1));  // starts on a's line
  EXPECT_TRUE(a.IntersectRay(b).found);
  b.SetOriginThrough(Point2D(3, 1), Point2D(3, 2));  // a's line is behind b
  const OptionalPoint2D r = a.IntersectRay(b);
  EXPECT_FALSE(r.found);
  EXPECT_DOUBLE_EQ(r.point.x, 3.0);
  b.SetOriginAngle(Point2D(-3, -1), pi / 2);  // crossing behind a
  EXPECT_FALSE(a.IntersectRay(b).found);
  EXPECT_FALSE(a.FootOfPerpendicular(Point2D(-1, 5)).found);
  EXPECT_TRUE(a.FootOfPerpendicular(Point2D(1, 5)).found);
}

TEST(ImplicitSegment2D, ContainsPoint) {
  const ImplicitSegment2D s(Point2D(0, 0), Point2D(4, 0));
  EXPECT_TRUE(s.ContainsPoint(Point2D(0, 0), 1e-6, false));
  EXPECT_FALSE(s.ContainsPoint(Point2D(0, 0), 1e-6, true));
  EXPECT_TRUE(s.ContainsPoint(Point2D(2, 1e-8), 1e-6, true));
  EXPECT_FALSE(s.ContainsPoint(Point2D(5, 0), 1e-6, false));
  EXPECT_FALSE(s.ContainsPoint(Point2D(2, 0.1), 1e-6, false));
  const ImplicitSegment2D tiny(Point2D(0, 0), Point2D(1e-7, 0));
  EXPECT_FALSE(tiny.ContainsPoint(Point2D(0.5e-5, 0), 1e-6, false));
  EXPECT_TRUE(tiny.ContainsPoint(Point2D(0.5e-6, 0), 1e-6, false));
}

TEST(ImplicitLine2D, CombinationUsesTheNewNorm) {
  // Bisector of the x axis and the y axis through the origin.
  ImplicitLine2D a(Point2D(0, 0), Point2D(5, 0)), b(Point2D(0, 0), Point2D(0, 3));
  (void)a.Distance(Point2D(1, 1));  // caches the norm 5
  a.CombineNormalized(b, true);
  EXPECT_NEAR(a.Distance(Point2D(1, -1)), std::sqrt(2.0), 1e-12);  // the line y = x
  EXPECT_NEAR(a.Distance(Point2D(1, 1)), 0.0, 1e-12);
  ImplicitLine2D c(Point2D(0, 0), Point2D(5, 0));
  c.CombineNormalized(ImplicitLine2D(), true);
  EXPECT_FALSE(c.IsValid());
  EXPECT_TRUE(Point3D::EqualsWithin(Point3D(1, 1, 1), Point3D(1, 1, 1 + 5e-11), -1));
  EXPECT_FALSE(Point3D::EqualsWithin(Point3D(1, 1, 1), Point3D(1, 1, 1 + 1e-10), 1e-10));
}
}  // namespace
