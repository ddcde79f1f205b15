#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "geometry/Affine3D.h"
#include "geometry/Arc3D.h"

namespace {
constexpr double pi = std::numbers::pi;

void ExpectNear(const Point3D& a, const Point3D& b, double tol = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Arc3D, UpperHalfCircle) {
  const Arc3D arc({1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, -1);
  EXPECT_EQ(arc.Tolerance(), 1.1920928955078125e-7);
  ASSERT_TRUE(arc.IsValid());
  ExpectNear(arc.Centre(), {0, 0, 0});
  EXPECT_NEAR(arc.Radius(), 1.0, 1e-12);
  EXPECT_NEAR(arc.Sweep(), pi, 1e-12);
  ExpectNear(arc.Frame().AxisZ(), {0, 0, 1});
  EXPECT_NEAR(arc.ParameterOf({0, 1, 0}), 0.5, 1e-12);
  ExpectNear(arc.PointAt(0.25), {std::sqrt(0.5), std::sqrt(0.5), 0});
  EXPECT_TRUE(arc.ContainsPoint({0, 1, 0}, true));
  EXPECT_FALSE(arc.ContainsPoint({0, -1, 0}, false));
  EXPECT_TRUE(arc.ContainsPoint({1, 0, 0}, false));   // an end
  EXPECT_FALSE(arc.ContainsPoint({1, 0, 0}, true));
  EXPECT_FALSE(arc.ContainsPoint({0, 1, 0.01}, false));  // off the plane
  EXPECT_FALSE(arc.ContainsPoint({0, 1.01, 0}, false));  // off the circle
  Point3D lo, hi;
  ASSERT_TRUE(arc.BoundingBox(lo, hi));
  ExpectNear(lo, {-1, 0, 0});
  ExpectNear(hi, {1, 1, 0});
  EXPECT_EQ(arc.IntersectArc(arc, false).count, 0);
}

TEST(Arc3D, ThroughPointBeforeEndFixesTheSense) {
  // From (1, 0, 0) through (-1, 0, 0) to (0, 1, 0): three quarters of a turn,
  // counter-clockwise about -z.
  const Arc3D arc({1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, -1);
  ASSERT_TRUE(arc.IsValid());
  ExpectNear(arc.Frame().AxisZ(), {0, 0, -1});
  EXPECT_NEAR(arc.Sweep(), 1.5 * pi, 1e-12);
  EXPECT_NEAR(arc.ParameterOf({0, -1, 0}), 1.0 / 3.0, 1e-12);
  EXPECT_FALSE(arc.ContainsPoint({std::sqrt(0.5), std::sqrt(0.5), 0}, false));
  Point3D lo, hi;
  ASSERT_TRUE(arc.BoundingBox(lo, hi));
  ExpectNear(lo, {-1, -1, 0});
  ExpectNear(hi, {1, 1, 0});
}

TEST(Arc3D, TiltedArcInSpace) {
  // A quarter circle of radius 2 about (0, 0, 0) in the xy plane, carried by a
  // rigid map: its centre, radius and points follow the map.
  Affine3D m;
  Matrix3D::SetAxisAngleRotation({0.3, 1, -0.7}, std::sin(1.1), std::cos(1.1), m.m);
  m.t = {-3, 5, 1};
  const Point3D s = m.TransformPoint({2, 0, 0}), e = m.TransformPoint({0, 2, 0});
  const Point3D t = m.TransformPoint({std::sqrt(2.0), std::sqrt(2.0), 0});
  const Arc3D arc(s, e, t, 1e-9);
  ASSERT_TRUE(arc.IsValid());
  ExpectNear(arc.Centre(), m.t, 1e-9);
  EXPECT_NEAR(arc.Radius(), 2.0, 1e-9);
  EXPECT_NEAR(arc.Sweep(), pi / 2, 1e-9);
  ExpectNear(arc.PointAt(0), s, 1e-9);
  ExpectNear(arc.PointAt(1), e, 1e-9);
  ExpectNear(arc.PointAt(1.0 / 3), m.TransformPoint({2 * std::cos(pi / 6), 2 * std::sin(pi / 6), 0}), 1e-9);
  EXPECT_NEAR(arc.ParameterOf(t), 0.5, 1e-9);
  EXPECT_TRUE(arc.ContainsPoint(arc.PointAt(0.9), true));
  // The normal is twice the area of (start, end, through) along the arc's
  // plane normal.
  const Point3D n = arc.Normal();
  EXPECT_NEAR(std::fabs(n.Dot(m.m.row[2])), n.Length(), 1e-9);
  EXPECT_NEAR(arc.Plane().Distance(m.TransformPoint({-2, 0, 0})), 0.0, 1e-9);
}

TEST(Arc3D, CollinearPointsMakeNoArc) {
  const Arc3D arc({0, 0, 0}, {2, 0, 0}, {1, 0, 0}, -1);
  EXPECT_FALSE(arc.IsValid());
  EXPECT_EQ(arc.Radius(), 0.0);
  ExpectNear(arc.Centre(), {0, 0, 0}, 0.0);
  ExpectNear(arc.Normal(), {0, 0, 0}, 0.0);
  ExpectNear(arc.PointAt(0.5), {0, 0, 0}, 0.0);
  EXPECT_EQ(arc.ParameterOf({1, 0, 0}), 0.0);
  EXPECT_FALSE(arc.ContainsPoint({1, 0, 0}, false));
  EXPECT_FALSE(arc.Plane().IsValid());
  Point3D lo(9, 9, 9), hi(9, 9, 9);
  EXPECT_FALSE(arc.BoundingBox(lo, hi));
  ExpectNear(lo, {9, 9, 9}, 0.0);
  EXPECT_EQ(arc.IntersectSegment(Segment3D({1, -1, 0}, {1, 1, 0}), false).count, 0);
}

TEST(Arc3D, NotANumberMakesNoArc) {
  const double nan = std::nan("");
  const Arc3D arc({1, 0, 0}, {-1, 0, 0}, {0, nan, 0}, -1);
  EXPECT_FALSE(arc.IsValid());
  EXPECT_EQ(arc.Radius(), 0.0);
  Point3D lo, hi;
  EXPECT_FALSE(arc.BoundingBox(lo, hi));
  EXPECT_EQ(arc.IntersectSegment(Segment3D({0, -2, 0}, {0, 2, 0}), false).count, 0);
  EXPECT_FALSE(Segment3D({0, 0, 0}, {1, 0, 0}).ContainsPoint({nan, 0, 0}, 1e-6, false));
  EXPECT_FALSE(Segment3D({0, 0, 0}, {1, 0, 0}).IntersectSegment(Segment3D({nan, 0, 0}, {0, 1, 0}), 1e-6, false).found);
}

TEST(Arc3D, PointsTooCloseForACircumcentreMakeNoArc) {
  // The three points span a plane, but their triangle's area (2.5e-9) is below
  // the tolerance 2^-23, so no centre forms: the arc must not be valid and
  // must not answer with a stale centre. A finer tolerance makes it an arc.
  const Point3D s(0, 0, 0), e(1e-4, 0, 0), t(5e-5, 5e-5, 0);
  Arc3D arc(s, e, t, -1);
  EXPECT_FALSE(arc.IsValid());
  EXPECT_EQ(arc.Radius(), 0.0);
  ExpectNear(arc.Centre(), s, 0.0);
  EXPECT_FALSE(arc.ContainsPoint(t, false));

  // A valid arc first, then points too close: the old centre is not reused.
  arc.Set({1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, -1);
  ASSERT_TRUE(arc.IsValid());
  arc.Set(s, e, t, -1);
  EXPECT_FALSE(arc.IsValid());

  arc.Set(s, e, t, 1e-12);
  ASSERT_TRUE(arc.IsValid());
  ExpectNear(arc.Centre(), {5e-5, 0, 0}, 1e-15);
  EXPECT_NEAR(arc.Radius(), 5e-5, 1e-15);
}

TEST(Arc3D, IntersectSegment) {
  const Arc3D arc({1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, -1);
  // A secant in the plane: two points.
  PointPair3D r = arc.IntersectSegment(Segment3D({-2, 0.5, 0}, {2, 0.5, 0}), false);
  ASSERT_EQ(r.count, 2);
  ExpectNear(r.first, {std::sqrt(0.75), 0.5, 0}, 1e-9);
  ExpectNear(r.second, {-std::sqrt(0.75), 0.5, 0}, 1e-9);
  // The segment ends before the second point.
  r = arc.IntersectSegment(Segment3D({-0.5, 0.5, 0}, {2, 0.5, 0}), false);
  ASSERT_EQ(r.count, 1);
  ExpectNear(r.first, {std::sqrt(0.75), 0.5, 0}, 1e-9);
  // The secant's second point lies on the circle but off the arc.
  r = arc.IntersectSegment(Segment3D({0.5, -2, 0}, {0.5, 2, 0}), false);
  ASSERT_EQ(r.count, 1);
  ExpectNear(r.first, {0.5, std::sqrt(0.75), 0}, 1e-9);
  // A tangent: one point.
  r = arc.IntersectSegment(Segment3D({-2, 1, 0}, {2, 1, 0}), false);
  ASSERT_EQ(r.count, 1);
  ExpectNear(r.first, {0, 1, 0}, 1e-9);
  // Crossing the plane on the arc, and off it.
  r = arc.IntersectSegment(Segment3D({0, 1, -1}, {0, 1, 1}), false);
  ASSERT_EQ(r.count, 1);
  ExpectNear(r.first, {0, 1, 0}, 1e-9);
  EXPECT_EQ(arc.IntersectSegment(Segment3D({0, -1, -1}, {0, -1, 1}), false).count, 0);
  // Through an end: only when not strict.
  EXPECT_EQ(arc.IntersectSegment(Segment3D({1, -1, 0}, {1, -0.5, 0}), false).count, 0);
  EXPECT_EQ(arc.IntersectSegment(Segment3D({1, 0, -1}, {1, 0, 1}), false).count, 1);
  EXPECT_EQ(arc.IntersectSegment(Segment3D({1, 0, -1}, {1, 0, 1}), true).count, 0);
}

}  // namespace
