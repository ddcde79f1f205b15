#include <cmath>

#include <gtest/gtest.h>

#include "geometry/Plane3D.h"
#include "geometry/Triangle3D.h"

namespace {

void ExpectNear(const Point3D& a, const Point3D& b, double tol = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// A right triangle in the tilted plane y = z, right angle at p0.
struct TiltedTriangle : ::testing::Test {
  Point3D p0{0, 0, 0}, p1{2, 0, 0}, p2{0, 2, 2};
  Triangle3D t{p0, p1, p2, 1e-6};
};

TEST_F(TiltedTriangle, MeasuresAgreeWithTheGeometry) {
  ExpectNear(t.Normal(), {0, -4, 4});
  ExpectNear(t.Centroid(), {2.0 / 3, 2.0 / 3, 2.0 / 3});
  EXPECT_NEAR(t.Area(), 2.0 * std::sqrt(2.0), 1e-12);
  // The circumcentre of a right triangle is the midpoint of its hypotenuse.
  Point3D c;
  ASSERT_TRUE(t.Circumcentre(c));
  ExpectNear(c, {1, 1, 1});
}

TEST_F(TiltedTriangle, PointClassification) {
  struct Case {
    Point3D q;
    bool inPlane, contains, boundary, inside;
  };
  const Case cases[] = {
      {{0.5, 0.5, 0.5}, true, true, false, true},      // interior
      {{1, 0, 0}, true, false, true, false},           // on the edge p0p1
      {{0, 2, 2}, true, false, true, false},           // a corner
      {{2, 2, 2}, true, false, false, false},          // in the plane, outside
      {{0.5, 0.5, 0.6}, false, false, false, false},   // off the plane
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.q.x << "," << c.q.y << "," << c.q.z);
    EXPECT_EQ(t.IsPointInPlane(c.q), c.inPlane);
    EXPECT_EQ(t.ContainsPoint(c.q), c.contains);
    EXPECT_EQ(t.IsPointOnBoundary(c.q), c.boundary);
    EXPECT_EQ(t.ContainsPointInside(c.q), c.inside);
  }
}

TEST_F(TiltedTriangle, MeetsSegmentOnlyInItsPlane) {
  EXPECT_TRUE(t.MeetsSegment({0.2, 0.2, 0.2}, {0.6, 0.4, 0.4}));   // wholly inside
  EXPECT_TRUE(t.MeetsSegment({1, -1, -1}, {1, 3, 3}));             // across, midpoint outside
  EXPECT_FALSE(t.MeetsSegment({3, 0, 0}, {3, 2, 2}));              // beside it in the plane
  EXPECT_FALSE(t.MeetsSegment({0.5, 0.5, 0}, {0.5, 0.5, 1}));      // through it, out of the plane
}

TEST(Triangle3D, IntersectPlane) {
  const Plane3D xy(Point3D(0, 0, 0), Point3D(0, 0, 1));
  Point3D a(0, 0, -1), b(2, 0, 1), c(0, 2, 1);
  OptionalSegment3D s = Triangle3D(a, b, c, 1e-6).IntersectPlane(xy, false);
  ASSERT_TRUE(s.found);
  ExpectNear(s.segment.start, {1, 0, 0});
  ExpectNear(s.segment.end, {0, 1, 0});

  // A plane through a corner and across the opposite edge: the corner counts
  // only when not strict.
  Point3D p0(0, 0, 0), p1(2, 0, 0), p2(0, 2, 0);
  const Triangle3D flat(p0, p1, p2, 1e-6);
  const Plane3D diagonal(Point3D(0, 0, 0), Point3D(1, -1, 0));
  s = flat.IntersectPlane(diagonal, false);
  ASSERT_TRUE(s.found);
  ExpectNear(s.segment.start, {0, 0, 0});
  ExpectNear(s.segment.end, {1, 1, 0});
  EXPECT_FALSE(flat.IntersectPlane(diagonal, true).found);
  // A plane missing the triangle.
  EXPECT_FALSE(flat.IntersectPlane(Plane3D(Point3D(0, 0, 1), Point3D(0, 0, 1)), false).found);
}

TEST(Triangle3D, DegenerateCornersAnswerWithoutAFrame) {
  Point3D a(0, 0, 0), b(1, 1, 1), c(2, 2, 2);
  const Triangle3D t(a, b, c, 1e-6);
  EXPECT_EQ(t.Area(), 0.0);
  Point3D centre(5, 5, 5);
  EXPECT_FALSE(t.Circumcentre(centre));
  ExpectNear(centre, {5, 5, 5}, 0.0);
  EXPECT_FALSE(t.IsPointInPlane({0.5, 0.5, 0.5}));
  EXPECT_TRUE(t.ContainsPoint({0.5, 0.5, 0.5}));  // on an edge
  EXPECT_FALSE(t.ContainsPoint({0.5, 0.5, 0.0}));
  EXPECT_FALSE(t.MeetsSegment({0, 0, 0}, {2, 2, 2}));
}

TEST(Triangle3D, AssignmentCopiesIntoTheReferencedCorners) {
  Point3D a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
  Point3D d(5, 5, 5), e(6, 5, 5), f(5, 6, 5);
  Triangle3D target(a, b, c, 1e-6);
  const Triangle3D source(d, e, f, 1e-3);
  target = source;
  ExpectNear(a, d, 0.0);
  ExpectNear(b, e, 0.0);
  ExpectNear(c, f, 0.0);
  EXPECT_EQ(target.Tolerance(), 1e-3);
  Triangle3D& self = target;
  target = self;
  ExpectNear(a, d, 0.0);
}

}  // namespace
