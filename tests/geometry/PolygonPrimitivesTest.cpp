/*
 * Checks the 2D primitives Polygon2D, Triangle2D, Segment2D and LineEquation2D, together with the
 * free helpers PseudoAngle, PointInSpan, CrossBelow and PointsNear. Each object gets its own
 * tolerance at construction, and the queries return small integer codes or booleans that the tests
 * pin down. Segment behaviour is driven by case tables that run through loose and proper
 * intersection and a contact-code query. One test maps every table case by an offset and a scale,
 * with a matching tolerance, and requires the same codes and correspondingly mapped points.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/LineEquation2D.h"
#include "geometry/Polygon2D.h"
#include "geometry/Segment2D.h"
#include "geometry/Triangle2D.h"

namespace {
// A counter-clockwise unit square has signed area +1 and orientation -1. The reversed square gives
// 1, and three coincident points give 0.
TEST(Polygon2D, OrientationCodeIsMinusOneCounterClockwise) {
  std::vector<Point2D> sq = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const Polygon2D p(sq, 1e-6);
  EXPECT_DOUBLE_EQ(p.SignedArea(), 1.0);
  EXPECT_EQ(p.Orientation(), -1);
  EXPECT_DOUBLE_EQ(p.Perimeter(), 4.0);
  std::vector<Point2D> cw(sq.rbegin(), sq.rend());
  EXPECT_EQ(Polygon2D(cw, 1e-6).Orientation(), 1);
  std::vector<Point2D> same = {{2, 2}, {2, 2}, {2, 2}};
  EXPECT_EQ(Polygon2D(same, 1e-6).Orientation(), 0);
  std::vector<Point2D> none;
  Point2D lo(5, 5), hi(5, 5);
  // lo and hi start at 5, so a zero sum proves that an empty polygon overwrites both corners with
  // zeros.
  Polygon2D(none, 1e-6).BoundingBox(lo, hi);
  EXPECT_EQ(lo.x + lo.y + hi.x + hi.y, 0.0);
  std::int16_t a, b, c, d;
  // The lowest x, 0, occurs at indices 1 and 2, and the first is taken. The lowest y is at index
  // 2, while index 3 holds both the highest x and the highest y.
  std::vector<Point2D> tri = {{1, 1}, {0, 1}, {0, 0}, {2, 3}};
  Polygon2D(tri, 1e-6).ExtremeIndices(a, b, c, d);
  EXPECT_EQ(a, 1);  // first of the two with x = 0
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(d, 3);
}

// The triangle is counter-clockwise, so its code is -1. (3,3) fails because x + y = 6 exceeds the
// hypotenuse's 4, while (2,2) lies on the hypotenuse.
TEST(Triangle2D, ContainmentExcludesEdgesAndCorners) {
  const Point2D a(0, 0), b(4, 0), c(0, 4);
  const Triangle2D t(a, b, c, 1e-9);
  EXPECT_EQ(t.Orientation(), -1);
  EXPECT_TRUE(t.ContainsPoint(Point2D(1, 1)));
  EXPECT_FALSE(t.ContainsPoint(Point2D(2, 0)));  // on an edge
  EXPECT_FALSE(t.ContainsPoint(a));
  EXPECT_FALSE(t.ContainsPoint(Point2D(3, 3)));
  EXPECT_TRUE(t.OnBoundary(Point2D(2, 2)));
  EXPECT_TRUE(t.StrictlyContains(Point2D(1, 1)));
  Point2D m(9, 9);
  // For this right triangle the circumcentre is the midpoint of the hypotenuse from (4,0) to
  // (0,4), which is (2,2).
  ASSERT_TRUE(t.Circumcentre(m));
  EXPECT_NEAR(m.x, 2.0, 1e-12);
  EXPECT_NEAR(m.y, 2.0, 1e-12);
  const Point2D d(2, 2);
  m = Point2D(9, 9);
  // The points (0,0), (2,2) and (4,4) are collinear, so there is no circumcentre and m keeps its
  // value of 9.
  EXPECT_FALSE(Triangle2D(a, d, Point2D(4, 4), 1e-9).Circumcentre(m));
  EXPECT_EQ(m.x, 9.0);
  const Point2D tiny(1e-10, 0);
  // Legs of 1e-10, far below the 1e-9 tolerance, make the triangle count as degenerate.
  EXPECT_EQ(Triangle2D(a, tiny, Point2D(0, 1e-10), 1e-9).Orientation(), 0);
  EXPECT_DOUBLE_EQ(t.Area(), 8.0);
  // A point that is not finite lies in no triangle.
  EXPECT_FALSE(t.ContainsPoint(Point2D(NAN, 1)));
  EXPECT_FALSE(t.ContainsPoint(Point2D(INFINITY, 1)));
  EXPECT_FALSE(t.StrictlyContains(Point2D(1, NAN)));
}

// Here proper is the expected result of Intersect in strict mode and loose the result in lenient
// mode. The field at is the point expected only when loose is true.
struct IntersectCase {
  const char* name;
  Point2D a0, a1, b0, b1;
  bool proper, loose;
  Point2D at;
};

// Strict mode accepts only the true crossing. Lenient mode also accepts an end contact, a T
// contact, a collinear overlap and a zero-length segment lying on the other. For the overlap it
// reports (1, 0).
TEST(Segment2D, IntersectInBothModes) {
  const IntersectCase cases[] = {
      {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, true, {1, 1}},
      {"touch at an end", {0, 0}, {2, 0}, {2, 0}, {3, 5}, false, true, {2, 0}},
      {"T contact", {0, 0}, {2, 0}, {1, 0}, {1, 3}, false, true, {1, 0}},
      {"collinear overlap", {0, 0}, {2, 0}, {1, 0}, {3, 0}, false, true, {1, 0}},
      {"apart", {0, 0}, {1, 0}, {2, 1}, {3, 1}, false, false, {0, 0}},
      {"degenerate on the other", {1, 0}, {1, 0}, {0, 0}, {2, 0}, false, true, {1, 0}},
      {"degenerate off the other", {1, 1}, {1, 1}, {0, 0}, {2, 0}, false, false, {0, 0}},
  };
  for (const IntersectCase& c : cases) {
    const Segment2D s(c.a0, c.a1, 1e-9), o(c.b0, c.b1, 1e-9);
    Point2D out;
    EXPECT_EQ(s.Intersect(o, out, true), c.proper) << c.name;
    // The output is reset before the lenient call, so the point check proves that call wrote it.
    out = Point2D(-9, -9);
    EXPECT_EQ(s.Intersect(o, out, false), c.loose) << c.name;
    if (c.loose) {
      EXPECT_NEAR(out.x, c.at.x, 1e-12) << c.name;
      EXPECT_NEAR(out.y, c.at.y, 1e-12) << c.name;
    }
  }
}

TEST(Segment2D, ContactCodesAndPointTests) {
  struct Case { Point2D a0, a1, b0, b1; std::int16_t code; Point2D at; };
  // Contact codes are 0 for no contact, 1 for an interior crossing, 2 for a shared end and 3 for
  // an end lying on the other segment. For an overlap the point reported is (2, 0), unlike
  // Intersect's (1, 0).
  const Case cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, 1, {1, 1}},   // crossing
      {{0, 0}, {2, 0}, {2, 0}, {2, 5}, 2, {2, 0}},   // shared end: this segment's end
      {{0, 0}, {2, 0}, {1, 0}, {1, 3}, 3, {1, 0}},   // end on line
      {{0, 0}, {2, 0}, {1, 0}, {3, 0}, 3, {2, 0}},   // overlap: last end in the other's span
      {{0, 0}, {1, 0}, {0, 1}, {1, 1}, 0, {0, 0}},   // parallel apart
      {{0, 0}, {1, 1}, {3, 0}, {2, 1}, 0, {0, 0}},   // lines cross off the segments
      {{0, 0}, {NAN, 1}, {0, 2}, {2, 0}, 0, {0, 0}}, // not a number: no crossing
  };
  for (const Case& c : cases) {
    const Segment2D s(c.a0, c.a1, 1e-9), o(c.b0, c.b1, 1e-9);
    Point2D out;
    EXPECT_EQ(s.Contact(o, out), c.code);
    if (c.code != 0) {
      EXPECT_NEAR(out.x, c.at.x, 1e-12);
      EXPECT_NEAR(out.y, c.at.y, 1e-12);
    }
  }
  const Point2D p0(0, 0), p1(4, 0), p2(8, 0);
  const Segment2D s(p0, p1, 1e-6);
  // An offset of 5e-7 lies within the 1e-6 tolerance. A zero-length segment contains no point, not
  // even its own.
  EXPECT_TRUE(s.ContainsPoint(Point2D(2, 5e-7)));
  EXPECT_FALSE(s.ContainsPoint(Point2D(5, 0)));
  EXPECT_FALSE(Segment2D(p0, p0, 1e-6).ContainsPoint(p0));
  // ClassifyPoint gives 1 for an interior point, 2 for an end and 0 for a point past an end or off
  // the line.
  EXPECT_EQ(s.ClassifyPoint(Point2D(2, 0), 1e-6), 1);
  EXPECT_EQ(s.ClassifyPoint(Point2D(4, 0), 1e-6), 2);
  EXPECT_EQ(s.ClassifyPoint(Point2D(6, 0), 1e-6), 0);
  EXPECT_EQ(s.ClassifyPoint(Point2D(2, 1), 1e-6), 0);
  EXPECT_DOUBLE_EQ(s.DistanceToPoint(Point2D(2, 1), 1e-6), 1.0);  // inside the circle over the segment
  // The circle over the segment has centre (2,0) and radius 2. (2,3) lies 3 away, so the answer is
  // the end distance sqrt(4 + 9), even though its foot falls inside the span. (7,4) is 5 from the
  // end (4,0).
  EXPECT_DOUBLE_EQ(s.DistanceToPoint(Point2D(2, 3), 1e-6), std::sqrt(13.0));  // outside: nearest end
  EXPECT_DOUBLE_EQ(s.DistanceToPoint(Point2D(7, 4), 1e-6), 5.0);
  EXPECT_TRUE(s.IsCollinearWith(Segment2D(p1, p2, 1e-6), true));
  // (1,-1)-(2,1) crosses the x axis at x = 1.5, while (1,1)-(2,1) is parallel to it.
  EXPECT_TRUE(s.Crosses(Segment2D(Point2D(1, -1), Point2D(2, 1), 1e-6)));
  EXPECT_FALSE(s.Crosses(Segment2D(Point2D(1, 1), Point2D(2, 1), 1e-6)));
}

TEST(Segment2D, AnswersDoNotDependOnPositionOrScale) {
  // The contact and meeting cases of the tables above, moved far from the
  // origin and scaled with their tolerance: the same codes, the moved points.
  struct Case { Point2D a0, a1, b0, b1; std::int16_t code; bool loose; Point2D at; };
  const Case cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, 1, true, {1, 1}},
      {{0, 0}, {2, 0}, {2, 0}, {2, 5}, 2, true, {2, 0}},
      {{0, 0}, {2, 0}, {1, 0}, {1, 3}, 3, true, {1, 0}},
      {{0, 0}, {2, 0}, {1, 0}, {3, 0}, 3, true, {1, 0}},
      {{0, 0}, {1, 0}, {0, 1}, {1, 1}, 0, false, {0, 0}},
      {{0, 0}, {1, 1}, {3, 0}, {2, 1}, 0, false, {0, 0}},
      {{0.3, 0.1}, {2.9, 1.7}, {0.2, 1.9}, {2.1, 0.3}, 1, true, {0, 0}},  // point checked against the unit frame
      {{0, 0}, {3, 1e-3}, {1, -2}, {1.0002, 2}, 1, true, {0, 0}},
      {{0, 0}, {2, 0}, {1, 2.5e-10}, {1, 3}, 3, true, {0, 0}},  // an end nearer than tol to the other
  };
  struct Frame { double offset, scale; };
  // There are four frames: a shift of 1e6, a shrink to 1e-6, a growth to 1e6, and a shift of -1e6
  // combined with a scale of 1e-3.
  for (const Frame f : {Frame{1e6, 1.0}, Frame{0.0, 1e-6}, Frame{0.0, 1e6}, Frame{-1e6, 1e-3}}) {
    for (const Case& c : cases) {
      const auto map = [&f](const Point2D& p) { return Point2D(f.offset + f.scale * p.x, f.offset + f.scale * p.y); };
      const Point2D a0 = map(c.a0), a1 = map(c.a1), b0 = map(c.b0), b1 = map(c.b1);
      // Scaling the tolerance with the frame keeps it at 1e-9 of the case's own size.
      const double tol = 1e-9 * f.scale;
      // The expected point comes from the unit-frame answer and is then mapped, so this test never
      // reads the table's at column.
      const Segment2D unit(c.a0, c.a1, 1e-9), unitOther(c.b0, c.b1, 1e-9);
      const Segment2D s(a0, a1, tol), o(b0, b1, tol);
      Point2D expected, out;
      ASSERT_EQ(unit.Contact(unitOther, expected), c.code);
      EXPECT_EQ(s.Contact(o, out), c.code) << f.offset << " " << f.scale;
      // The slack scales with the frame and adds 4e-16 times the offset. At an offset of 1e6 that
      // is 4e-10, a few units in the last place of such a coordinate.
      const double slack = 1e-12 * f.scale + 4e-16 * std::fabs(f.offset);
      if (c.code != 0) {
        EXPECT_NEAR(out.x, map(expected).x, slack) << f.offset << " " << f.scale;
        EXPECT_NEAR(out.y, map(expected).y, slack) << f.offset << " " << f.scale;
      }
      ASSERT_EQ(unit.Intersect(unitOther, expected, false), c.loose);
      EXPECT_EQ(s.Intersect(o, out, false), c.loose) << f.offset << " " << f.scale;
      if (c.loose) {
        EXPECT_NEAR(out.x, map(expected).x, slack) << f.offset << " " << f.scale;
        EXPECT_NEAR(out.y, map(expected).y, slack) << f.offset << " " << f.scale;
      }
      EXPECT_EQ(s.Crosses(o), unit.Crosses(unitOther));
    }
  }
}

TEST(PolygonPrimitives, PseudoAngleAndPointTests) {
  struct Case { Point2D to; double angle; };
  // Angles are in degrees, measured counter-clockwise from +x over 0 to 360. A zero-length
  // direction gives angle 0, and dist always equals the length.
  const Case cases[] = {{{1, 0}, 0}, {{0, 1}, 90}, {{-1, 0}, 180}, {{0, -1}, 270}, {{1, 1}, 45}, {{0, 0}, 0}};
  for (const Case& c : cases) {
    double angle = -1, dist = -1;
    Point2D::PseudoAngle(Point2D(0, 0), c.to, angle, dist);
    EXPECT_DOUBLE_EQ(angle, c.angle);
    EXPECT_DOUBLE_EQ(dist, c.to.Length());
  }
  // The box spanned by the two points is widened by 0.1, and its bounds count. So 2.05 and -0.1
  // pass, 2.2 fails, the corner order does not matter, and NaN fails.
  EXPECT_EQ(PointInSpan(Point2D(0, 0), Point2D(2, 2), Point2D(2.05, 1), 0.1), 1);
  EXPECT_EQ(PointInSpan(Point2D(0, 0), Point2D(2, 2), Point2D(2.2, 1), 0.1), 0);
  EXPECT_EQ(PointInSpan(Point2D(2, 2), Point2D(0, 0), Point2D(-0.1, 2.1), 0.1), 1);  // bounds included
  EXPECT_EQ(PointInSpan(Point2D(0, 0), Point2D(2, 2), Point2D(NAN, 1), 0.1), 0);
  // The cross product of (10,0) and (5,0.009) is 0.09, under the 0.1 limit; with 0.011 it is 0.11,
  // over the limit.
  EXPECT_EQ(CrossBelow(Point2D(0, 0), Point2D(10, 0), Point2D(5, 0.009), 0.1), 1);  // raw cross 0.09
  EXPECT_EQ(CrossBelow(Point2D(0, 0), Point2D(10, 0), Point2D(5, 0.011), 0.1), 0);
  const Point2D q(1, 1);
  // PointsNear builds a predicate. (1.05, 0.95) lies within 0.1 of q on each axis.
  EXPECT_TRUE(PointsNear(q, 0.1)(Point2D(1.05, 0.95)));
}

TEST(LineEquation2D, ValidityAndIntersection) {
  // x is the vertical line x = 1 and y is the horizontal line y = 2. Intersect returns 0 with the
  // meeting point, or -1 for parallel lines and leaves out unchanged. (4, 0) is 3 from x = 1.
  const LineEquation2D x(Point2D(1, -5), Point2D(1, 5)), y(Point2D(-5, 2), Point2D(5, 2));
  Point2D out(9, 9);
  ASSERT_EQ(x.Intersect(y, out), 0);
  EXPECT_DOUBLE_EQ(out.x, 1.0);
  EXPECT_DOUBLE_EQ(out.y, 2.0);
  EXPECT_DOUBLE_EQ(x.Distance(Point2D(4, 0)), 3.0);
  EXPECT_FALSE(LineEquation2D(Point2D(1, 1), Point2D(1, 1)).IsValid());
  out = Point2D(9, 9);
  EXPECT_EQ(x.Intersect(LineEquation2D(Point2D(2, 0), Point2D(2, 1)), out), -1);
  EXPECT_EQ(out.x, 9.0);
  const LineEquation2D f = LineEquation2D::FromDirection(Point2D(1, 1), 0.0, 2.0);  // x = 3
  EXPECT_NEAR(f.Distance(Point2D(3, 7)), 0.0, 1e-15);
  EXPECT_EQ(f.Side(Point2D(0, 0)), -f.Side(Point2D(5, 0)));
}
}  // namespace
