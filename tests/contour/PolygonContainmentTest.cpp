#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "ContourTestSupport.h"
#include "contour/PolygonContainment.h"

namespace {

TEST(PolygonContainment, BoundaryPointsByBothTests) {
  std::vector<Point2D> sq = Box(0, 0, 10, 10);
  struct Case { Point2D p; int strict; bool in; bool inExcl; };
  const Case cases[] = {
      {{5, 5}, 1, true, true},     {{5, 0}, 0, true, false},    {{0, 0}, 0, true, false},
      {{20, 5}, 0, false, false},  {{-0.5, 5}, 0, false, false}, {{9.999, 5}, 0, true, false},
      {{10.005, 5}, 0, true, false}};
  for (const Case& c : cases) {
    Polygon2D poly(sq, 0.01);
    EXPECT_EQ(poly.ContainsPoint(c.p), c.strict) << c.p.x << "," << c.p.y;
    EXPECT_EQ(poly.Contains(c.p, false), c.in) << c.p.x << "," << c.p.y;
    EXPECT_EQ(poly.Contains(c.p, true), c.inExcl) << c.p.x << "," << c.p.y;
  }
}

TEST(PolygonContainment, RayThroughVertexIsReaimed) {
  // The first ray from (2, 2) toward (-4, 2) runs exactly through the vertex
  // (0, 2); the second, aimed higher, decides.
  std::vector<Point2D> p = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 2}};
  Polygon2D poly(p, 1e-6);
  std::int16_t count = -1;
  const Point2D from(2, 2), aim(-4, 2);
  EXPECT_EQ(poly.CountCrossings(Segment2D(from, aim, 1e-6), count, nullptr), 3);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(poly.ContainsPoint(Point2D(2, 2)), 1);
  EXPECT_EQ(poly.ContainsPoint(Point2D(5, 2)), 0);
  // A concave notch: a point inside the notch is outside.
  std::vector<Point2D> u = {{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}};
  Polygon2D notch(u, 1e-6);
  EXPECT_EQ(notch.ContainsPoint(Point2D(3, 4)), 0);
  EXPECT_EQ(notch.ContainsPoint(Point2D(1, 4)), 1);
  EXPECT_FALSE(notch.Contains(Point2D(3, 4), false));
  EXPECT_TRUE(notch.Contains(Point2D(5, 4), false));
}

TEST(PolygonContainment, RayThroughAVertexCountsOnce) {
  // The segment aimed beyond the box's upper right corner runs exactly
  // through the vertex (t/2, 5), where the boundary passes through: one
  // crossing, the point 5 units inside is inside.
  const double t = 11 + 1e-9;
  std::vector<Point2D> p = {{-5, -5}, {10, -5}, {t / 2, 5}, {10, 10}, {-5, 10}};
  for (const bool boundaryOutside : {false, true}) EXPECT_TRUE(Polygon2D(p, 1e-9).Contains({0, 0}, boundaryOutside));
  EXPECT_EQ(Polygon2D(p, 1e-9).ContainsPoint({0, 0}), 1);
  // Exact parity: a vertex touching the ray from one side is not a crossing.
  std::vector<Point2D> spike = {{0, 0}, {4, 0}, {4, 4}, {3, 2}, {2, 4}, {0, 4}};
  EXPECT_EQ(ExactPointInRing(spike, {1, 2}), RingSide::Inside);
  EXPECT_EQ(ExactPointInRing(spike, {3.9, 3.5}), RingSide::Inside);
  EXPECT_EQ(ExactPointInRing(spike, {3, 3}), RingSide::Outside);
  EXPECT_EQ(ExactPointInRing(spike, {3, 2}), RingSide::Boundary);
  EXPECT_EQ(ExactPointInRing(spike, {2, 0}), RingSide::Boundary);
}

TEST(PolygonContainment, AnswersDoNotDependOnPositionOrScale) {
  // A star of radii 4 and 1.5, around the origin, around (10^6, 10^6) and
  // scaled by 10^-6 and 10^6 with its tolerance: every sampled point has
  // the same answer as in the unit frame, and that answer is the exact one
  // away from the boundary.
  std::vector<Point2D> star;
  for (int i = 0; i < 8; ++i) {
    const double a = i * std::numbers::pi / 4, r = i % 2 != 0 ? 1.5 : 4.0;
    star.emplace_back(r * std::cos(a), r * std::sin(a));
  }
  std::mt19937 rng(TestSeed(4412));
  std::uniform_real_distribution<double> u(-4.2, 4.2);
  std::vector<Point2D> samples;
  for (int k = 0; k < 300; ++k) samples.push_back({u(rng), u(rng)});
  struct Frame { double offset, scale; };
  for (const Frame f : {Frame{1e6, 1.0}, Frame{0.0, 1e-6}, Frame{0.0, 1e6}, Frame{-1e6, 1e-3}}) {
    std::vector<Point2D> moved;
    for (const Point2D& p : star) moved.emplace_back(f.offset + f.scale * p.x, f.offset + f.scale * p.y);
    int disagreements = 0;
    for (const Point2D& q : samples) {
      std::vector<Point2D> unit = star;
      const std::int16_t expected = Polygon2D(unit, 1e-9).ContainsPoint(q);
      EXPECT_EQ(expected, ExactPointInRing(star, q) == RingSide::Inside ? 1 : 0);
      const Point2D m(f.offset + f.scale * q.x, f.offset + f.scale * q.y);
      if (Polygon2D(moved, 1e-9 * f.scale).ContainsPoint(m) != expected) ++disagreements;
      if (Polygon2D(moved, 1e-9 * f.scale).Contains(m, true) != (expected == 1)) ++disagreements;
    }
    EXPECT_EQ(disagreements, 0) << f.offset << " " << f.scale;
  }
}

TEST(PolygonContainment, CountCrossings) {
  std::vector<Point2D> sq = Box(0, 0, 4, 4);
  Polygon2D poly(sq, 1e-6);
  std::vector<Point2D> contacts;
  std::int16_t count = -1;
  const Point2D a(-2, 2), b(-1, 3), c(2, 2), d(5, 5), e(-1, -1);
  EXPECT_EQ(poly.CountCrossings(Segment2D(a, b, 1e-6), count, &contacts), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(poly.CountCrossings(Segment2D(a, c, 1e-6), count, &contacts), 1);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(contacts.size(), 1u);
  EXPECT_NEAR(contacts[0].x, 0.0, 1e-12);
  EXPECT_EQ(poly.CountCrossings(Segment2D(c, d, 1e-6), count, &contacts), 3);  // through the corner (4, 4)
  EXPECT_EQ(count, 0);
  EXPECT_EQ(poly.CountCrossings(Segment2D(e, d, 1e-6), count, nullptr), 3);
}

TEST(PolygonContainment, OnBoundaryRaisesTheTolerance) {
  std::vector<Point2D> sq = Box(0, 0, 1, 1);
  Polygon2D poly(sq, 1e-10);
  EXPECT_EQ(poly.OnBoundary(Point2D(0.5, 0.0)), 1);
  EXPECT_DOUBLE_EQ(poly.Tolerance(), 1e-8);
  EXPECT_EQ(poly.OnBoundary(Point2D(0.5, 0.5)), 0);
  EXPECT_DOUBLE_EQ(poly.Tolerance(), 1e-6);
  // A polygon not taller than its tolerance holds nothing strictly.
  std::vector<Point2D> flat = {{0, 0}, {10, 0}, {10, 0.001}, {0, 0.001}};
  Polygon2D thin(flat, 0.01);
  EXPECT_EQ(thin.ContainsPoint(Point2D(5, 0.0005)), 0);
}

TEST(PolygonContainment, Segments) {
  std::vector<Point2D> u = {{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}};
  const Polygon2D poly(u, 1e-6);
  const Point2D p0(0, 0), p1(6, 0), inA(1, 1), inB(5, 1), top1(2, 6), top2(4, 6), mid(3, 1), mid2(3, 1);
  EXPECT_TRUE(poly.SegmentInPolygon(Segment2D(p0, p1, 1e-6), false));   // along an edge
  EXPECT_FALSE(poly.SegmentInPolygon(Segment2D(p0, p1, 1e-6), true));
  EXPECT_TRUE(poly.SegmentInPolygon(Segment2D(inA, inB, 1e-6), false));  // under the notch
  EXPECT_FALSE(poly.SegmentInPolygon(Segment2D(top1, top2, 1e-6), false));  // across the notch
  EXPECT_TRUE(poly.SegmentInPolygon(Segment2D(mid, mid2, 1e-6), false));     // zero length, inside
  EXPECT_FALSE(poly.SegmentInPolygon(Segment2D(mid, mid2, 1e-6), true));
  const Point2D out(3, 4);
  EXPECT_FALSE(poly.SegmentInPolygon(Segment2D(inA, out, 1e-6), false));  // crosses the notch wall
  // Coordinates that are not numbers: never inside.
  const Point2D nanEnd(std::nan(""), 1), infEnd(std::numeric_limits<double>::infinity(), 1);
  EXPECT_FALSE(poly.SegmentInPolygon(Segment2D(inA, nanEnd, 1e-6), false));
  EXPECT_FALSE(poly.SegmentInPolygon(Segment2D(nanEnd, inA, 1e-6), false));
  EXPECT_FALSE(poly.SegmentInPolygon(Segment2D(inA, infEnd, 1e-6), false));
  std::vector<Point2D> spoiled = u;
  spoiled[3] = nanEnd;
  EXPECT_FALSE(Polygon2D(spoiled, 1e-6).SegmentInPolygon(Segment2D(inA, inB, 1e-6), false));

  std::vector<Point2D> inner = Box(0.5, 0.5, 1.5, 1.5), crossing = Box(5, 5, 7, 7), outer = Box(-1, -1, 7, 7);
  EXPECT_TRUE(poly.ContainsPolygon(Polygon2D(inner, 1e-6), true));
  EXPECT_FALSE(poly.ContainsPolygon(Polygon2D(crossing, 1e-6), false));
  EXPECT_TRUE(poly.EdgesIntersect(Polygon2D(crossing, 1e-6), true));
  EXPECT_FALSE(poly.EdgesIntersect(Polygon2D(inner, 1e-6), false));
  Polygon2D big(outer, 1e-6);
  EXPECT_EQ(Polygon2D(inner, 1e-6).LiesInside(big), 1);
  Polygon2D notch(u, 1e-6);
  EXPECT_EQ(Polygon2D(crossing, 1e-6).LiesInside(notch), 0);
  EXPECT_EQ(Polygon2D(u, 1e-6).LiesInside(notch), 0);  // shares its boundary
}

TEST(PolygonContainment, ComparePointsXY) {
  EXPECT_EQ(ComparePointsXY({1, 5}, {2, 0}), -1);
  EXPECT_EQ(ComparePointsXY({2, 1}, {2, 0}), 1);
  EXPECT_EQ(ComparePointsXY({2, 0}, {2, 0}), 0);
}

}  // namespace
