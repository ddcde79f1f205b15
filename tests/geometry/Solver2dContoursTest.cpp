#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/Solver2d.h"

namespace {
constexpr double pi = std::numbers::pi;

LAContour Polygon(const std::vector<Point2D>& pts) {
  LAContour c;
  for (const Point2D& p : pts) c.emplace_back(p);
  return c;
}

LAContour Rectangle(double x0, double y0, double x1, double y1) {
  return Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// A circle of two half-circle arc edges (counter-clockwise).
LAContour Circle(const Point2D& c, double r) {
  LAContour k;
  k.push_back(LAEdge::Arc(c + Point2D(r, 0), c, pi));
  k.push_back(LAEdge::Arc(c - Point2D(r, 0), c, pi));
  return k;
}

TEST(Solver2dContours, PointInUnitSquare) {
  Solver2d s(1e-10);
  const LAContour a = Rectangle(0, 0, 1, 1);
  EXPECT_EQ(s.PointInContour(a, Point2D(0.5, 0.5)), 0);  // first ray hits the vertex (0, 0)
  EXPECT_EQ(s.PointInContour(a, Point2D(2, 2)), 1);
  EXPECT_EQ(s.PointInContour(a, Point2D(1, 0.5)), 2);
  EXPECT_EQ(s.Tolerance(), 1e-10);  // restored after the crossing count
  // A repeated first point as a zero-length closing edge changes nothing.
  LAContour closed = a;
  closed.emplace_back(Point2D(0, 0));
  EXPECT_EQ(s.PointInContour(closed, Point2D(0.5, 0.5)), 0);
  EXPECT_EQ(s.PointInContour(closed, Point2D(-0.5, 0.5)), 1);
  EXPECT_EQ(s.PointInContour(LAContour(), Point2D()), 1);
}

TEST(Solver2dContours, PointInCircleOfTwoArcs) {
  Solver2d s(1e-9);
  const LAContour c = Circle(Point2D(1, 2), 3);
  struct Case { Point2D p; int code; };
  const Case cases[] = {{{1, 2}, 0},       {{3.9, 2}, 0},       {{4.1, 2}, 1},   {{1, 5}, 2},
                        {{1, -1}, 2},      {{1 + 3 * std::cos(1.0), 2 + 3 * std::sin(1.0)}, 2},
                        {{3.2, 4.2}, 1},   {{-1.1, 0.0}, 0},    {{1, -1.01}, 1}};
  for (const Case& k : cases) EXPECT_EQ(s.PointInContour(c, k.p), k.code) << k.p.x << "," << k.p.y;
  // A whole circle as one clockwise edge: the disc is inside whatever the start
  // angle, and a circle through its rim crosses it.
  for (double a0 : {0.1, 1.1, 2.1, 3.7, 4.2}) {
    LAContour one;
    one.push_back(LAEdge::Arc(Point2D(2 * std::cos(a0), 2 * std::sin(a0)), Point2D(0, 0), -2 * pi));
    EXPECT_EQ(s.PointInContour(one, Point2D(0.5, 0.5)), 0) << a0;
    EXPECT_EQ(s.PointInContour(one, Point2D(-0.5, -0.5)), 0) << a0;
    EXPECT_EQ(s.PointInContour(one, Point2D(2.5, 0)), 1) << a0;
    EXPECT_EQ(s.ContourRelation(one, Circle(Point2D(2, 0), 1)), 2) << a0;
    EXPECT_EQ(s.ContourRelation(one, Circle(Point2D(0.5, 0), 1)), 0) << a0;
  }
}

TEST(Solver2dContours, PointInContourAtAnyScale) {
  // A square and a circle of size k about (o, o): points on a grid inside
  // and round them classified as at size 1, with the tolerance k 1e-9.
  struct Frame { double offset, scale; };
  for (const Frame f : {Frame{0, 1}, Frame{0, 1e-6}, Frame{0, 1e-3}, Frame{0, 1e6}, Frame{1e6, 1}}) {
    const auto at = [&f](double x, double y) { return Point2D(f.offset + f.scale * x, f.offset + f.scale * y); };
    const LAContour square = Polygon({at(0, 0), at(1, 0), at(1, 1), at(0, 1)});
    const LAContour circle = Circle(at(0.5, 0.5), 0.5 * f.scale);
    Solver2d s(1e-9 * f.scale);
    for (int i = -2; i <= 12; ++i)
      for (int j = -2; j <= 12; ++j) {
        const double x = (i + 0.5) / 10.0, y = (j + 0.5) / 10.0;
        const bool inSquare = x > 0 && x < 1 && y > 0 && y < 1;
        const bool inCircle = std::hypot(x - 0.5, y - 0.5) < 0.5;
        EXPECT_EQ(s.PointInContour(square, at(x, y)), inSquare ? 0 : 1) << f.scale << " " << x << " " << y;
        EXPECT_EQ(s.PointInContour(circle, at(x, y)), inCircle ? 0 : 1) << f.scale << " " << x << " " << y;
      }
  }
}

TEST(Solver2dContours, ContourRelationsOfSquares) {
  Solver2d s(1e-10);
  const LAContour a = Rectangle(0, 0, 1, 1);
  const LAContour inner = Rectangle(0.25, 0.25, 0.75, 0.75);
  EXPECT_EQ(s.ContourRelation(a, inner), 0);
  EXPECT_EQ(s.ContourRelation(inner, a), 1);
  EXPECT_EQ(s.ContourRelation(a, Rectangle(2, 2, 3, 3)), 3);
  EXPECT_EQ(s.ContourRelation(a, Rectangle(0.5, 0.5, 1.5, 1.5)), 2);
  EXPECT_EQ(s.ContourRelation(a, Rectangle(1, 0, 2, 1)), 5);
  EXPECT_EQ(s.ContourRelation(a, LAContour()), 3);
  // Sharing part of the boundary: the unit square is inside the 2 x 1
  // rectangle that extends it to the right, and a rectangle on top of a
  // shorter one is outside it, sharing boundary.
  const LAContour wide = Rectangle(0, 0, 2, 1);
  EXPECT_EQ(s.ContourRelation(a, wide), 1);
  EXPECT_EQ(s.ContourRelation(wide, a), 0);
  const LAContour above = Rectangle(-1, 1, 1, 3);
  EXPECT_EQ(s.ContourRelation(a, above), 5);
  EXPECT_EQ(s.ContourRelation(above, a), 5);
  // Squares touching at one corner are apart, also when the other one repeats
  // that corner as a zero-length closing edge.
  LAContour corner = Rectangle(1, 1, 2, 2);
  EXPECT_EQ(s.ContourRelation(a, corner), 3);
  corner.emplace_back(Point2D(1, 1));
  EXPECT_EQ(s.ContourRelation(a, corner), 3);
  EXPECT_EQ(s.ContourRelation(corner, a), 3);
  LAContour inside = inner;
  inside.emplace_back(inner[0].start);
  EXPECT_EQ(s.ContourRelation(a, inside), 0);
  EXPECT_EQ(s.ContourRelation(a, a), 0);
}

TEST(Solver2dContours, EdgeRelations) {
  Solver2d s(1e-10);
  const LAContour a = Rectangle(0, 0, 1, 1);
  EXPECT_EQ(s.SegmentRelation(a, ImplicitSegment2D(Point2D(0, 0), Point2D(1, 0))), 5);
  EXPECT_EQ(s.SegmentRelation(a, ImplicitSegment2D(Point2D(0.2, 0), Point2D(0.8, 0))), 5);
  EXPECT_EQ(s.SegmentRelation(a, ImplicitSegment2D(Point2D(0.2, 0.2), Point2D(0.8, 0.5))), 0);
  EXPECT_EQ(s.SegmentRelation(a, ImplicitSegment2D(Point2D(0.5, 0.5), Point2D(2, 0.5))), 2);
  EXPECT_EQ(s.SegmentRelation(a, ImplicitSegment2D(Point2D(2, 0), Point2D(2, 1))), 1);
  EXPECT_EQ(s.SegmentRelation(a, ImplicitSegment2D(Point2D(1, 0), Point2D(2, 1))), 4);
  // Edges that pass between outside and inside only through vertices of A, with
  // no crossing of an edge's interior: the diagonal extended beyond both
  // corners, a segment entering at a side and leaving through a corner, and an
  // arc about (1, 0) through the corners (1, 1) and (0, 0).
  EXPECT_EQ(s.SegmentRelation(a, ImplicitSegment2D(Point2D(-1, -1), Point2D(2, 2))), 2);
  EXPECT_EQ(s.SegmentRelation(a, ImplicitSegment2D(Point2D(0, 0.5), Point2D(2, -0.5))), 2);
  const Arc2D throughCorners(Circle2D(Point2D(1, 0), 1), 70 * pi / 180, 130 * pi / 180);
  EXPECT_EQ(s.ArcRelation(a, throughCorners), 2);
  // Touching a corner from outside stays outside with contact.
  EXPECT_EQ(s.SegmentRelation(a, ImplicitSegment2D(Point2D(0, 2), Point2D(2, 0))), 4);
  // A chord across the square from corner to corner lies inside.
  EXPECT_EQ(s.SegmentRelation(a, ImplicitSegment2D(Point2D(0, 0), Point2D(1, 1))), 0);
  // Touching a concave polygon at a vertex: both halves outside.
  const LAContour comb = Polygon({{0, 0}, {4, 0}, {4, 2}, {3, 1}, {2, 2}, {1, 1}, {0, 2}});
  EXPECT_EQ(s.SegmentRelation(comb, ImplicitSegment2D(Point2D(0, 2), Point2D(4, 2))), 4);
  // An arc over a pentagon, touching its apex.
  const LAContour penta = Polygon({{0, 0}, {4, 0}, {4, 2}, {2, 3}, {0, 2}});
  Arc2D over;
  over.SetFromCentreAndEnds(Point2D(4, 2), Point2D(2, 0.5), Point2D(0, 2), false);
  ASSERT_NEAR(over.radius, 2.5, 1e-12);
  EXPECT_EQ(s.ArcRelation(penta, over), 4);
  // The same arc seen from a circle's arc edge: it lies on it.
  const LAContour circ = Circle(Point2D(2, 0.5), 2.5);
  EXPECT_EQ(s.ArcRelation(circ, over), 5);
  EXPECT_TRUE(s.ArcOnContourEdge(circ, over));
  EXPECT_TRUE(s.SegmentOnContourEdge(a, ImplicitSegment2D(Point2D(0.2, 0), Point2D(0.8, 0))));
}

TEST(Solver2dContours, ContourRelationsOfCircles) {
  Solver2d s(1e-9);
  const LAContour outline = Rectangle(0, 0, 4, 4);
  const LAContour round = Circle(Point2D(2, 2), 1);
  // The hole against the outline: inside; a crossing circle crosses.
  EXPECT_EQ(s.ContourRelation(outline, round), 0);
  EXPECT_EQ(s.ContourRelation(outline, Circle(Point2D(4, 2), 1)), 2);
  EXPECT_EQ(s.ContourRelation(round, Circle(Point2D(2, 2), 0.5)), 0);
  // Circles touching at one point share no boundary edge: apart.
  EXPECT_EQ(s.ContourRelation(Circle(Point2D(0, 0), 1), Circle(Point2D(2, 0), 1)), 3);
  // Half discs sharing the diameter edge.
  LAContour top;
  top.push_back(LAEdge::Arc(Point2D(1, 0), Point2D(0, 0), pi));
  top.emplace_back(Point2D(-1, 0));
  LAContour bottom;
  bottom.push_back(LAEdge::Arc(Point2D(-1, 0), Point2D(0, 0), pi));
  bottom.emplace_back(Point2D(1, 0));
  EXPECT_EQ(s.ContourRelation(top, bottom), 5);
}

TEST(Solver2dContours, ArcAlongTheBoundaryWithoutToleranceEnds) {
  // With tolerance 0 an arc of B lying on an arc of A (the same circle) meets
  // A inside every piece it is split into; the split budget ends the
  // bisection (without it the pieces double down to depth 64).
  Solver2d s(0.0);
  const LAContour a = {LAEdge(Point2D(0.75, -1.75)), LAEdge::Arc(Point2D(0, 0), Point2D(-1.5, -0.25), 1.25),
                       LAEdge(Point2D(0.75, -1.75))};
  const LAContour b = {LAEdge::Arc(Point2D(-1.25, 1.2499999999999998), Point2D(-1.5, -0.25), -1.2404989719656427),
                       LAEdge(Point2D(0, 0)),
                       LAEdge::Arc(Point2D(0.75, -1.75), Point2D(-1.5, -0.25), -0.0095010280343572617),
                       LAEdge(Point2D(-1.25, 1.2499999999999998))};
  EXPECT_EQ(s.ContourRelation(a, b), 5);
}
}  // namespace
