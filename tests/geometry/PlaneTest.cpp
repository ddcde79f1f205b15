/*
 * Checks Plane3D, Line3D and FitPlaneToPoints. Planes are built from three points or from a point
 * and a normal, then measured by signed and squared distance, side tests within the tolerance and
 * feet of perpendiculars. The tests also cover plane–plane and line–plane intersection and a
 * fitted plane through scattered points. Degenerate input (collinear points, zero or tiny
 * directions, parallel planes, NaN coordinates) must report not found or false. It must leave
 * outputs untouched or finite rather than produce NaN.
 */
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/LocalFrame3D.h"
#include "geometry/Plane3D.h"
#include "geometry/PlaneFit.h"

namespace {
// A tolerance of 0 demands exact equality in each coordinate.
void ExpectNear(const Point3D& a, const Point3D& b, double tol = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Plane3D, ThroughThreePointsSidesAndDistances) {
  const Plane3D p(Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(0, 1, 0));
  ExpectNear(p.Normal(), Point3D(0, 0, 1), 0.0);
  EXPECT_EQ(p.D(), 0.0);
  // The side test treats a height of 1e-11 as on the plane and 2e-10 as above it, in line with the
  // default 1e-10.
  EXPECT_EQ(p.SideOfPoint(Point3D(5, 5, 1e-11)), 0);
  EXPECT_EQ(p.SideOfPoint(Point3D(5, 5, 2e-10)), 1);
  EXPECT_EQ(p.SideOfPoint(Point3D(0, 0, -1)), -1);
  // The normal (0,0,2) is kept unnormalised: D = -(2·3) = -6, and the origin's signed distance is
  // -6/2 = -3.
  const Plane3D q(Point3D(0, 0, 3), Point3D(0, 0, 2));
  EXPECT_EQ(q.D(), -6.0);
  EXPECT_DOUBLE_EQ(q.SignedDistance(Point3D()), -3.0);
  // The raw value n·p + D here is 1e-10, but divided by the normal's length 2 it is 5e-11, so the
  // point is on the plane.
  EXPECT_EQ(q.SideOfPoint(Point3D(1, 1, 3 + 5e-11)), 0);  // with the norm cached
  EXPECT_DOUBLE_EQ(q.SquaredDistance(Point3D()), 9.0);
  // The signed squared distance keeps the sign of the signed distance: -3 gives -9.
  EXPECT_DOUBLE_EQ(q.SignedSquaredDistance(Point3D()), -9.0);
  // The foot on plane z = 3 keeps x and y and sets z to 3.
  const OptionalPoint3D f = q.FootOfPerpendicular(Point3D(4, -2, 10));
  EXPECT_TRUE(f.found);
  ExpectNear(f.point, Point3D(4, -2, 3));
  Point3D n, at;
  ASSERT_TRUE(q.GetNormalAndPoint(n, at));
  ExpectNear(at, Point3D(0, 0, 3));
}

TEST(Plane3D, CollinearPointsGiveADegeneratePlane) {
  // Collinear points give no normal; Distance then answers 0, and the foot is not found while its
  // point stays the query point.
  const Plane3D p(Point3D(0, 0, 0), Point3D(1, 1, 1), Point3D(2, 2, 2));
  EXPECT_FALSE(p.IsValid());
  EXPECT_EQ(p.Distance(Point3D(1, 0, 0)), 0.0);
  const OptionalPoint3D f = p.FootOfPerpendicular(Point3D(1, 0, 0));
  EXPECT_FALSE(f.found);
  ExpectNear(f.point, Point3D(1, 0, 0), 0.0);
}

TEST(Plane3D, PlanePlaneIntersection) {
  // Plane x = 1 and plane y = 2 meet in the vertical line through (1, 2, 0).
  const Plane3D x1(Point3D(1, 0, 0), Point3D(1, 0, 0));
  const Plane3D y2(Point3D(0, 2, 0), Point3D(0, 1, 0));
  // A tolerance of -1 selects the default.
  const OptionalLine3D l = x1.IntersectPlane(y2, -1);
  ASSERT_TRUE(l.found);
  ExpectNear(l.line.Direction(), Point3D(0, 0, 1));
  ExpectNear(l.line.Point(), Point3D(1, 2, 0));
  EXPECT_FALSE(x1.IntersectPlane(Plane3D(Point3D(5, 0, 0), Point3D(2, 0, 0)), -1).found);
  // Parallel planes x = 1 and x = 5 fail under a zero tolerance too, and the returned point must
  // still be finite.
  const OptionalLine3D parallelAtZero = x1.IntersectPlane(Plane3D(Point3D(5, 0, 0), Point3D(2, 0, 0)), 0.0);
  EXPECT_FALSE(parallelAtZero.found);
  EXPECT_FALSE(std::isnan(parallelAtZero.line.Point().x));
  // A general pair: the line lies on both planes, and the frame form gives the
  // point nearest the origin.
  const Plane3D a(Point3D(1, 2, 3), Point3D(1, -1, 2)), b(Point3D(-1, 0, 4), Point3D(0, 3, 1));
  // Both forms must give a line that stays on both planes at parameters -2, 0 and 3.
  for (const OptionalLine3D& r : {a.IntersectPlane(b, -1), a.IntersectPlaneInFrame(b)}) {
    ASSERT_TRUE(r.found);
    for (double s : {-2.0, 0.0, 3.0}) {
      const Point3D q = r.line.Point() + s * r.line.Direction();
      EXPECT_NEAR(a.Distance(q), 0.0, 1e-9);
      EXPECT_NEAR(b.Distance(q), 0.0, 1e-9);
    }
  }
  const OptionalLine3D r = a.IntersectPlaneInFrame(b);
  // A point whose position vector is perpendicular to the direction is the line's point nearest
  // the origin.
  EXPECT_NEAR(r.line.Point().Dot(r.line.Direction()), 0.0, 1e-9);
}

TEST(Line3D, PlaneCrossingsAndDistances) {
  const Plane3D z0(Point3D(), Point3D(0, 0, 1));
  OptionalPoint3D r = Line3D(Point3D(0, 0, 5), Point3D(0, 0, -1), -1).IntersectPlane(z0);
  EXPECT_TRUE(r.found);
  ExpectNear(r.point, Point3D(0, 0, 0));
  // (1,2,3) + t(1,1,-1) reaches z = 0 at t = 3, giving (4, 5, 0).
  r = Line3D(Point3D(1, 2, 3), Point3D(1, 1, -1), -1).IntersectPlane(z0);
  ExpectNear(r.point, Point3D(4, 5, 0));
  r = Line3D(Point3D(0, 0, 0), Point3D(1, 0, 0), -1).IntersectPlane(z0);
  EXPECT_FALSE(r.found);  // lies in the plane
  r = Line3D(Point3D(0, 0, 1), Point3D(1, 0, 0), -1).IntersectPlane(z0);
  EXPECT_FALSE(r.found);
  // A direction of length 1e-11 is below the default 1e-10 but above an explicit 1e-12.
  EXPECT_FALSE(Line3D(Point3D(), Point3D(1e-11, 0, 0), -1).IsValid());
  EXPECT_TRUE(Line3D(Point3D(), Point3D(1e-11, 0, 0), 1e-12).IsValid());
  // A zero direction is degenerate even under a zero tolerance: no division by
  // its zero length.
  const Line3D still(Point3D(1, 2, 3), Point3D(), 0.0);
  EXPECT_FALSE(still.IsValid());
  EXPECT_FALSE(still.FootOfPerpendicular(Point3D()).found);
  EXPECT_FALSE(still.IntersectPlane(z0).found);
  EXPECT_EQ(still.Distance(Point3D()), 0.0);
  const Line3D xAxis(Point3D(), Point3D(2, 0, 0), -1);
  // The x axis and the vertical line through (3,5,7) are 5 apart in y, giving 25. The parallel
  // line through (0,3,4) is sqrt(9+16) = 5 away.
  EXPECT_DOUBLE_EQ(xAxis.SquaredDistanceToLine(Line3D(Point3D(3, 5, 7), Point3D(0, 0, 1), -1)), 25.0);
  EXPECT_DOUBLE_EQ(xAxis.SquaredDistanceToLine(Line3D(Point3D(0, 3, 4), Point3D(-1, 0, 0), -1)), 25.0);
  EXPECT_DOUBLE_EQ(xAxis.Distance(Point3D(7, 3, 4)), 5.0);
  EXPECT_TRUE(z0.ContainsLine(xAxis, 1e-9));
  // The callers' -1 means the default 1e-10 for the distance test as well.
  EXPECT_TRUE(z0.ContainsLine(xAxis, -1));
  EXPECT_TRUE(z0.ContainsLine(Line3D(Point3D(0, 0, 5e-11), Point3D(1, 1, 0), -1), -1));
  EXPECT_FALSE(z0.ContainsLine(Line3D(Point3D(0, 0, 2e-10), Point3D(1, 1, 0), -1), -1));
  // A direction rising 1e-3 per unit of x leaves the plane, though the line passes through it at
  // the origin.
  EXPECT_FALSE(z0.ContainsLine(Line3D(Point3D(), Point3D(1, 0, 1e-3), -1), -1));
  ImplicitLine2D trace;
  // The line through (1,1,1) along y traces x = 1 in XY, and (3, 40) is 2 from it.
  EXPECT_TRUE(Line3D(Point3D(1, 1, 1), Point3D(0, 1, 0), -1).ToImplicitXY(trace));
  EXPECT_NEAR(trace.Distance(Point2D(3, 40)), 2.0, 1e-12);
}

// Thirty random points lie in the frame's z = 0 plane. The fit must return their mean and a unit
// normal parallel to n, with either sign accepted through fabs.
TEST(PlaneFit, RecoversARotatedPlane) {
  // Points scattered in a known plane: frame with normal n through c.
  const Point3D n = Point3D(0.3, -0.5, 0.8).Normalized();
  const Point3D centre(10, -4, 2.5);
  const LocalFrame3D f(centre, n);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-5, 5);
  std::vector<Point3D> pts;
  Point3D sum;
  for (int i = 0; i < 30; ++i) {
    pts.push_back(f.ToGlobal(Point3D{u(rng), u(rng), 0}));
    sum += pts.back();
  }
  Point3D c, normal;
  ASSERT_TRUE(FitPlaneToPoints(pts, c, normal));
  ExpectNear(c, sum / 30.0, 1e-12);
  EXPECT_NEAR(normal.Length(), 1.0, 1e-12);
  EXPECT_NEAR(std::fabs(normal.Dot(n)), 1.0, 1e-12);
  // The square in z = 0.
  const std::vector<Point3D> square = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  ASSERT_TRUE(FitPlaneToPoints(square, c, normal));
  ExpectNear(c, Point3D(0.5, 0.5, 0));
  EXPECT_NEAR(std::fabs(normal.z), 1.0, 1e-12);
}

TEST(PlaneFit, RefusesTooFewOrCollinearPoints) {
  const Point3D keep(7, 7, 7);
  // The sets are too few points, exactly collinear points, points off a line by only 1e-7, and a
  // NaN coordinate. Each must fail and leave c and n at their starting value.
  const std::vector<std::vector<Point3D>> bad = {
      {{0, 0, 0}, {1, 1, 1}},
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {5, 0, 0}},
      {{0, 0, 0}, {1, 1e-7, 0}, {2, 0, 0}},
      {{0, 0, 0}, {1, NAN, 0}, {2, 0, 0}, {0, 1, 1}},
  };
  for (const auto& pts : bad) {
    Point3D c = keep, n = keep;
    EXPECT_FALSE(FitPlaneToPoints(pts, c, n)) << pts.size();
    ExpectNear(c, keep, 0.0);
    ExpectNear(n, keep, 0.0);
  }
}
}  // namespace
