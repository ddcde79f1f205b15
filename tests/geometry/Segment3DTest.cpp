#include <cmath>

#include <gtest/gtest.h>

#include "geometry/Affine3D.h"
#include "geometry/Plane3D.h"
#include "geometry/Segment3D.h"

namespace {

void ExpectNear(const Point3D& a, const Point3D& b, double tol = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Segment3D, ContainsPointWithAndWithoutTheEnds) {
  const Segment3D s({0, 0, 0}, {10, 0, 0});
  struct Case {
    Point3D q;
    bool loose, strict;
  };
  const Case cases[] = {
      {{0, 0, 0}, true, false},       // an end: only when not strict
      {{10, 0, 0}, true, false},
      {{5, 1e-7, 0}, true, true},     // within tol of the line
      {{5, 0, 2e-6}, false, false},   // beyond tol of the line
      {{10.5, 0, 0}, false, false},   // on the line beyond the end
      {{-1e-8, 0, 0}, true, false},   // just outside an end, within tol
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.ContainsPoint(c.q, 1e-6, false), c.loose) << c.q.x << "," << c.q.y << "," << c.q.z;
    EXPECT_EQ(s.ContainsPoint(c.q, 1e-6, true), c.strict) << c.q.x << "," << c.q.y << "," << c.q.z;
  }
  // A segment shorter than the tolerance holds points near its ends only when
  // not strict.
  const Segment3D tiny({1, 1, 1}, {1 + 1e-7, 1, 1});
  EXPECT_TRUE(tiny.ContainsPoint({1 + 5e-7, 1, 1}, 1e-6, false));
  EXPECT_FALSE(tiny.ContainsPoint({1 + 5e-7, 1, 1}, 1e-6, true));
  EXPECT_FALSE(tiny.ContainsPoint({1 + 1e-5, 1, 1}, 1e-6, false));
}

TEST(Segment3D, DistanceToPointInsideAndBeyondTheEnds) {
  const Segment3D s({0, 0, 0}, {2, 0, 0});
  unsigned char interior = 7;
  Point3D closest;
  EXPECT_DOUBLE_EQ(s.DistanceToPoint({1, 0.5, 0}, 1e-6, &interior, &closest), 0.5);
  EXPECT_EQ(interior, 1);
  ExpectNear(closest, {1, 0, 0});
  // Outside the ball over the segment: the nearer end, the end e on a tie.
  EXPECT_DOUBLE_EQ(s.DistanceToPoint({1, 5, 0}, 1e-6, &interior, &closest), std::sqrt(26.0));
  EXPECT_EQ(interior, 0);
  ExpectNear(closest, {2, 0, 0}, 0.0);
  EXPECT_DOUBLE_EQ(s.DistanceToPoint({-3, 4, 0}, 1e-6, nullptr, &closest), 5.0);
  ExpectNear(closest, {0, 0, 0}, 0.0);
  // A segment along the space diagonal: the foot of (0, 0, 1.5) lies at a
  // sixth of its length.
  const Segment3D d({0, 0, 0}, {3, 3, 3});
  EXPECT_NEAR(d.DistanceToPoint({0, 0, 1.5}, 1e-6, &interior, &closest), std::sqrt(1.5), 1e-12);
  EXPECT_EQ(interior, 1);
  ExpectNear(closest, {0.5, 0.5, 0.5});
}

TEST(Segment3D, IntersectPlaneHonoursTheEnds) {
  const Plane3D xy(Point3D(0, 0, 0), Point3D(0, 0, 1));
  OptionalPoint3D hit = Segment3D({1, 2, -1}, {3, 2, 1}).IntersectPlane(xy, 1e-6, false);
  ASSERT_TRUE(hit.found);
  ExpectNear(hit.point, {2, 2, 0});
  EXPECT_FALSE(Segment3D({0, 0, 1}, {0, 0, 2}).IntersectPlane(xy, 1e-6, false).found);
  // An end on the plane counts only when not strict.
  EXPECT_TRUE(Segment3D({0, 0, 0}, {0, 0, 1}).IntersectPlane(xy, 1e-6, false).found);
  hit = Segment3D({0, 0, 0}, {0, 0, 1}).IntersectPlane(xy, 1e-6, true);
  EXPECT_FALSE(hit.found);
  ExpectNear(hit.point, {0, 0, 0}, 0.0);
  // Parallel to the plane, even when lying in it: no single point.
  EXPECT_FALSE(Segment3D({0, 0, 0}, {1, 0, 0}).IntersectPlane(xy, 1e-6, false).found);
}

TEST(Segment3D, IntersectSegmentInAnyPlane) {
  // Crossing diagonals at z = 1; lifted apart they miss.
  const Segment3D a({0, 0, 1}, {2, 2, 1});
  OptionalPoint3D hit = a.IntersectSegment(Segment3D({0, 2, 1}, {2, 0, 1}), 1e-6, false);
  ASSERT_TRUE(hit.found);
  ExpectNear(hit.point, {1, 1, 1});
  EXPECT_FALSE(a.IntersectSegment(Segment3D({0, 2, 2}, {2, 0, 2}), 1e-6, false).found);
  // Lines that cross beyond one segment's end.
  EXPECT_FALSE(a.IntersectSegment(Segment3D({3, 0, 1}, {2.5, 0.5, 1}), 1e-6, false).found);

  // The same crossing moved into a tilted plane by a rigid map.
  Affine3D m;
  Matrix3D::SetAxisAngleRotation({1, -2, 0.5}, std::sin(0.8), std::cos(0.8), m.m);
  m.t = {4, -1, 2};
  const Segment3D ta(m.TransformPoint(a.start), m.TransformPoint(a.end));
  const Segment3D tb(m.TransformPoint({0, 2, 1}), m.TransformPoint({2, 0, 1}));
  hit = ta.IntersectSegment(tb, 1e-6, false);
  ASSERT_TRUE(hit.found);
  ExpectNear(hit.point, m.TransformPoint({1, 1, 1}), 1e-9);

  // A shared end (two of the four points coincide): found unless strict.
  const Segment3D b({1, 1, 1}, {2, 0, 5});
  const Segment3D c({0, 0, 0}, {1, 1, 1});
  hit = c.IntersectSegment(b, 1e-6, false);
  ASSERT_TRUE(hit.found);
  ExpectNear(hit.point, {1, 1, 1});
  EXPECT_FALSE(c.IntersectSegment(b, 1e-6, true).found);
  // Collinear overlapping segments: a touching end is the answer.
  hit = Segment3D({0, 0, 0}, {2, 2, 2}).IntersectSegment(Segment3D({2, 2, 2}, {5, 5, 5}), 1e-6, false);
  ASSERT_TRUE(hit.found);
  ExpectNear(hit.point, {2, 2, 2});
}

TEST(Segment3D, SegmentsCross3DOnlyProperCrossings) {
  Point3D at(9, 9, 9);
  // The diagonals of a unit square lifted to z = 2 cross at its centre.
  EXPECT_EQ(SegmentsCross3D({0, 0, 2}, {1, 1, 2}, {1, 0, 2}, {0, 1, 2}, &at), 1);
  ExpectNear(at, {0.5, 0.5, 2}, 1e-12);
  // In a tilted plane the crossing is found as well.
  Affine3D m;
  Matrix3D::SetAxisAngleRotation({1, 2, -1}, std::sin(0.6), std::cos(0.6), m.m);
  m.t = {3, 1, -2};
  EXPECT_EQ(SegmentsCross3D(m.TransformPoint({0, 0, 0}), m.TransformPoint({2, 0, 0}), m.TransformPoint({1, -1, 0}),
                            m.TransformPoint({1, 1, 0}), &at),
            1);
  ExpectNear(at, m.TransformPoint({1, 0, 0}), 1e-9);
  // Touching, an end on the other segment, skew and parallel segments: 0, point cleared.
  struct Case {
    Point3D p, q, r, s;
  };
  const Case none[] = {
      {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}},    // end on end
      {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 1, 0}},    // end on the interior
      {{0, 0, 0}, {2, 0, 0}, {1, -1, 1}, {1, 1, 1}},   // skew: passes above
      {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}},    // parallel
      {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}},    // no frame
  };
  for (const Case& c : none) {
    at = Point3D(9, 9, 9);
    EXPECT_EQ(SegmentsCross3D(c.p, c.q, c.r, c.s, &at), 0);
    ExpectNear(at, {0, 0, 0});
  }
  EXPECT_EQ(SegmentsCross3D({0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}, nullptr), 1);
}

}  // namespace
