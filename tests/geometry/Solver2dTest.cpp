#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/Solver2d.h"

namespace {
constexpr double pi = std::numbers::pi;

void ExpectNear(const Point2D& a, const Point2D& b, double tol = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
}

Arc2D UnitArc(double start, double sweep) { return Arc2D(Circle2D(Point2D(0, 0), 1), start, sweep); }

TEST(Solver2d, PolarAnglesAndSweeps) {
  const Solver2d s(1e-10);
  EXPECT_EQ(s.PolarAngle(Point2D(1e-12, -1)), 1.5 * pi);
  EXPECT_EQ(s.PolarAngle(Point2D(0, 0)), 0.0);
  EXPECT_EQ(s.PolarAngle(Point2D(-1, 0)), pi);
  EXPECT_DOUBLE_EQ(s.PolarAngle(Point2D(1, -1)), 1.75 * pi);
  EXPECT_DOUBLE_EQ(s.PolarAngle(Point2D(-1, 1)), 0.75 * pi);
  EXPECT_DOUBLE_EQ(s.SweepBetween(Point2D(1, 0), Point2D(0, 0), Point2D(0, 1), false), pi / 2);
  EXPECT_DOUBLE_EQ(s.SweepBetween(Point2D(1, 0), Point2D(0, 0), Point2D(0, 1), true), 1.5 * pi);
  const std::vector<Point2D> pts = {{0, 1}, {0, -1}};
  EXPECT_EQ(s.FirstPointClockwise(Point2D(0, 0), Point2D(-1, 0), pts), 0);
  EXPECT_EQ(s.FirstPointCounterClockwise(Point2D(0, 0), Point2D(-1, 0), pts), 1);
  EXPECT_EQ(s.FirstPointClockwise(Point2D(0, 0), Point2D(1, 0), {}), -1);
}

TEST(Solver2d, PointsOnArcsFollowTheSense) {
  const Solver2d s(1e-10);
  const Point2D diag(std::sqrt(0.5), std::sqrt(0.5)), down(0, -1);
  EXPECT_TRUE(s.PointOnArc(UnitArc(0, pi / 2), diag));
  EXPECT_FALSE(s.PointOnArc(UnitArc(0, pi / 2), down));
  EXPECT_TRUE(s.PointOnArc(UnitArc(0, -pi / 2), down));
  EXPECT_FALSE(s.PointOnArc(UnitArc(0, -pi / 2), diag));
  for (double a : {0.3, 2.0, 4.0, 5.9}) {
    const Point2D p(std::cos(a), std::sin(a));
    EXPECT_TRUE(s.PointOnArc(UnitArc(0, 2 * pi), p));
    EXPECT_TRUE(s.PointOnArc(UnitArc(0, -2 * pi), p));
    EXPECT_FALSE(s.PointOnArc(UnitArc(0, 0), p));
  }
  EXPECT_FALSE(s.PointOnArc(UnitArc(0, 2 * pi), Point2D(0, 1.001)));
  // A clockwise full circle holds its whole circle from any start angle, also
  // where the end angle rounds to just below the start angle.
  for (double a0 : {0.1, 0.6, 1.1, 2.1, -1.8})
    for (int k = 0; k < 8; ++k)
      EXPECT_TRUE(s.PointOnArc(UnitArc(a0, -2 * pi), Point2D(std::cos(k * pi / 4), std::sin(k * pi / 4))))
          << a0 << " " << k;
  EXPECT_TRUE(s.PointOnSegment(ImplicitSegment2D(Point2D(0, 0), Point2D(2, 0)), Point2D(1, 5e-11)));
  EXPECT_FALSE(s.PointOnSegment(ImplicitSegment2D(Point2D(0, 0), Point2D(2, 0)), Point2D(2.1, 0)));
  ExpectNear(s.ArcMidPoint(UnitArc(0, -pi)), Point2D(0, -1));
}

TEST(Solver2d, CircleIntersectionsLieOnBothCircles) {
  const Solver2d s(1e-9);
  struct Case { Point2D c1; double r1; Point2D c2; double r2; std::vector<Point2D> pts; int two; };
  const Case cases[] = {
      {{0, 0}, 1, {2, 0}, 1, {{1, 0}}, 0},                     // outer tangency
      {{0, 0}, 2, {1, 0}, 1, {{2, 0}}, 0},                     // inner, first larger
      {{0, 0}, 1, {1, 0}, 2, {{-1, 0}}, 0},                    // inner, first smaller
      {{0, 0}, 1, {1, 0}, 1, {{0.5, std::sqrt(0.75)}, {0.5, -std::sqrt(0.75)}}, 1},
      {{0, 0}, 1, {0, 0}, 1, {}, 0},                           // concentric
      {{0, 0}, 1, {5, 0}, 1, {}, 0},                           // apart
      {{0, 0}, 5, {1, 0}, 1, {}, 0},                           // one inside the other
  };
  for (const Case& c : cases) {
    std::vector<Point2D> out = {{99, 99}};  // appended to
    std::int32_t two = -1;
    EXPECT_EQ(s.IntersectCircles(c.c1, c.r1, c.c2, c.r2, out, &two), static_cast<std::int32_t>(c.pts.size()));
    ASSERT_EQ(out.size(), c.pts.size() + 1);
    for (std::size_t i = 0; i < c.pts.size(); ++i) ExpectNear(out[i + 1], c.pts[i]);
    EXPECT_EQ(two, c.two);
  }
  // Inner tangency off the exact distance, and equal radii at a tiny distance:
  // the point stays on both circles.
  std::vector<Point2D> out;
  ASSERT_EQ(s.IntersectCircles(Point2D(0, 0), 2, Point2D(1 + 5e-10, 0), 1, out), 1);
  EXPECT_NEAR(out[0].Length(), 2.0, 1e-9);
  EXPECT_NEAR(out[0].Distance(Point2D(1 + 5e-10, 0)), 1.0, 1e-9);
  out.clear();
  ASSERT_EQ(s.IntersectCircles(Point2D(0, 0), 1, Point2D(1e-9, 0), 1, out), 1);
  EXPECT_TRUE(std::isfinite(out[0].x) && std::isfinite(out[0].y));
  EXPECT_NEAR(out[0].Length(), 1.0, 1e-9);
  // A solver with tolerance 0: concentric circles still give nothing, not a
  // point divided by the zero distance.
  const Solver2d exact(0.0);
  out.clear();
  EXPECT_EQ(exact.IntersectCircles(Point2D(1, 1), 2, Point2D(1, 1), 2, out), 0);
  EXPECT_EQ(exact.IntersectCircles(Point2D(1, 1), 0, Point2D(1, 1), 0, out), 0);
  EXPECT_TRUE(out.empty());
  // Random crossing circles.
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> u(-2, 2), r(0.5, 3);
  for (int i = 0; i < 100; ++i) {
    const Point2D c1{u(rng), u(rng)}, c2{u(rng), u(rng)};
    const double r1 = r(rng), r2 = r(rng);
    out.clear();
    s.IntersectCircles(c1, r1, c2, r2, out);
    for (const Point2D& p : out) {
      EXPECT_NEAR(p.Distance(c1), r1, 1e-8);
      EXPECT_NEAR(p.Distance(c2), r2, 1e-8);
    }
  }
}

TEST(Solver2d, CircleLineIntersections) {
  const Solver2d s(1e-10);
  std::vector<Point2D> out;
  ImplicitLine2D line;
  line.SetCoefficients(0, 1, 0);  // y = 0
  ASSERT_EQ(s.IntersectCircleLine(Circle2D(Point2D(), 1), line, out), 2);
  ExpectNear(out[0], Point2D(-1, 0));
  ExpectNear(out[1], Point2D(1, 0));
  line.SetCoefficients(1, 0, -0.5);  // x = 0.5
  ASSERT_EQ(s.IntersectCircleLine(Circle2D(Point2D(), 1), line, out), 2);
  ExpectNear(out[0], Point2D(0.5, -std::sqrt(0.75)));
  ExpectNear(out[1], Point2D(0.5, std::sqrt(0.75)));
  line.SetCoefficients(0, 1, -1);  // y = 1, tangent
  ASSERT_EQ(s.IntersectCircleLine(Circle2D(Point2D(), 1), line, out), 1);
  ExpectNear(out[0], Point2D(0, 1));
  line.SetCoefficients(-0.75, 1, -6.25);  // discriminant exactly 0
  ASSERT_EQ(s.IntersectCircleLine(Circle2D(Point2D(), 5), line, out), 1);
  EXPECT_EQ(out[0].x, -3.0);
  EXPECT_EQ(out[0].y, 4.0);
  // Off-centre circle, general line: both points on both.
  line.SetThroughPoints(Point2D(-3, 1), Point2D(4, 2.5));
  const Circle2D c(Point2D(1, 2), 2.5);
  ASSERT_EQ(s.IntersectCircleLine(c, line, out), 2);
  for (const Point2D& p : out) {
    EXPECT_NEAR(p.Distance(c.centre), c.radius, 1e-12);
    EXPECT_NEAR(line.Distance(p), 0.0, 1e-12);
  }
  // The line of a zero-length edge has no points and no division by zero.
  EXPECT_EQ(s.IntersectCircleLine(c, ImplicitLine2D(Point2D(1, 1), Point2D(1, 1)), out), 0);
  EXPECT_TRUE(out.empty());
}

TEST(Solver2d, TangentLinesTouchAtOnePoint) {
  // A segment on a line at distance r + g tol from the centre, in many
  // directions, at several positions and scales, against the whole circle:
  // within the tolerance (|g| < 1) one point, the foot of the perpendicular
  // from the centre, and only a touch; beyond it none, or two points on both.
  // The circle and the line alone (the line about the circle's centre) give
  // the same points.
  struct Frame { double offset, scale; };
  for (const Frame f : {Frame{0, 1}, Frame{1e6, 1}, Frame{0, 1e-6}, Frame{0, 1e6}, Frame{-3e7, 1e3}}) {
    const double tol = 1e-9 * f.scale, r = 1.3 * f.scale;
    const Point2D c(f.offset + 0.2 * f.scale, f.offset - 0.1 * f.scale);
    const Solver2d s(tol);
    const double slack = 0.05 * tol + 4e-16 * std::fabs(f.offset);  // and the rounding of the points
    for (int k = 0; k < 48; ++k) {
      const double t = 0.01 + k * pi / 24;
      const Point2D n(std::cos(t), std::sin(t)), u(-n.y, n.x);
      for (const double g : {0.0, 0.5, -0.5, 0.9, -0.9, 2.0, -2.0}) {
        const Point2D foot = c + n * (r + g * tol);
        const ImplicitSegment2D seg(foot - u * (2 * f.scale), foot + u * (2 * f.scale));
        SCOPED_TRACE("offset " + std::to_string(f.offset) + " scale " + std::to_string(f.scale) + " k " +
                     std::to_string(k) + " g " + std::to_string(g));
        std::vector<Point2D> out, alone;
        std::int32_t crossing = -1;
        const std::int32_t count = s.IntersectArcSegment(Arc2D(Circle2D(c, r), 0.0, 2 * pi), seg, out, &crossing);
        const ImplicitLine2D line(seg.Start() - c, seg.End() - c);
        EXPECT_EQ(s.IntersectCircleLine(Circle2D(Point2D(), r), line, alone), count);
        for (std::size_t i = 0; i < alone.size() && i < out.size(); ++i) EXPECT_EQ(alone[i] + c, out[i]);
        if (g > 1.0) {
          EXPECT_EQ(count, 0);
        } else if (g < -1.0) {
          ASSERT_EQ(count, 2);
          EXPECT_EQ(crossing, 1);
          for (const Point2D& p : out) {
            EXPECT_NEAR(p.Distance(c), r, slack);
            EXPECT_LE(line.Distance(p - c), slack);
          }
        } else {
          ASSERT_EQ(count, 1);
          EXPECT_EQ(crossing, 0);
          EXPECT_LE(out[0].Distance(foot), slack);
        }
      }
    }
  }
}

TEST(Solver2d, CircleLineCrossingsKeepTheirDigitsForSteepLines) {
  // A line a hair off the vertical (and the vertical itself) through a unit
  // circle, with a tolerance far below the hair: both points on the circle
  // and on the line, lower one first.
  const Solver2d s(1e-12);
  for (const double lean : {0.0, 1e-11, 1e-9, 1e-7}) {
    const ImplicitLine2D line(Point2D(0.3, -2), Point2D(0.3 + lean, 2));
    std::vector<Point2D> out;
    ASSERT_EQ(s.IntersectCircleLine(Circle2D(Point2D(), 1), line, out), 2) << lean;
    EXPECT_LT(out[0].y, out[1].y) << lean;
    for (const Point2D& p : out) {
      EXPECT_NEAR(p.Length(), 1.0, 1e-14) << lean;
      EXPECT_LE(line.Distance(p), 1e-14) << lean;
    }
  }
}

TEST(Solver2d, SegmentAndArcContacts) {
  const Solver2d s(1e-10);
  std::vector<Point2D> out;
  std::int32_t flag = -1;
  ASSERT_EQ(s.IntersectSegments(ImplicitSegment2D(Point2D(-1, 0), Point2D(1, 0)),
                                ImplicitSegment2D(Point2D(0, -1), Point2D(0, 1)), out, &flag), 1);
  ExpectNear(out[0], Point2D(0, 0));
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(s.IntersectSegments(ImplicitSegment2D(Point2D(0, 0), Point2D(2, 0)),
                                ImplicitSegment2D(Point2D(1, 0), Point2D(1, 1)), out, &flag), 1);
  ExpectNear(out[0], Point2D(1, 0));
  EXPECT_EQ(flag, 0);
  // Overlap: the two inner ends.
  EXPECT_EQ(s.IntersectSegments(ImplicitSegment2D(Point2D(0, 0), Point2D(2, 0)),
                                ImplicitSegment2D(Point2D(1, 0), Point2D(3, 0)), out, &flag), 2);

  // Arc and segment: a crossing, a tangent touch and a zero-length segment.
  const Arc2D upper = UnitArc(0, pi);
  ASSERT_EQ(s.IntersectArcSegment(upper, ImplicitSegment2D(Point2D(0.5, -1), Point2D(0.5, 2)), out, &flag), 1);
  ExpectNear(out[0], Point2D(0.5, std::sqrt(0.75)));
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(s.IntersectArcSegment(upper, ImplicitSegment2D(Point2D(-2, 1), Point2D(2, 1)), out, &flag), 1);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(s.IntersectArcSegment(upper, ImplicitSegment2D(Point2D(0, 1), Point2D(0, 1)), out, &flag), 1);
  ExpectNear(out[0], Point2D(0, 1));
  EXPECT_EQ(s.IntersectArcSegment(upper, ImplicitSegment2D(Point2D(0, 0), Point2D(0, 0)), out, &flag), 0);

  // Two arcs of crossing circles; only the points on both arcs count.
  const Arc2D right(Circle2D(Point2D(1, 0), 1), pi / 2, pi);
  ASSERT_EQ(s.IntersectArcs(upper, right, out, &flag), 1);
  ExpectNear(out[0], Point2D(0.5, std::sqrt(0.75)));
  EXPECT_EQ(flag, 1);
}

TEST(Solver2d, SplittingKeepsSenseAndSweep) {
  const Solver2d s(1e-10);
  std::vector<Arc2D> arcs;
  const Arc2D cw = UnitArc(pi / 2, -1.5 * pi);  // from (0, 1) clockwise to (-1, 0)
  const Point2D p(0, -1);
  ASSERT_EQ(s.SplitArcAtPoint(cw, p, arcs), 2);
  EXPECT_LT(arcs[0].sweep, 0.0);
  EXPECT_LT(arcs[1].sweep, 0.0);
  EXPECT_NEAR(arcs[0].sweep + arcs[1].sweep, cw.sweep, 1e-12);
  ExpectNear(arcs[0].EndPoint(), p);
  ExpectNear(arcs[1].EndPoint(), cw.EndPoint());
  EXPECT_EQ(s.SplitArcAtPoint(cw, Point2D(-1, 0), arcs), 1);
  EXPECT_EQ(s.SplitArcAtPoint(cw, Point2D(1, 0), arcs), 2);
  EXPECT_EQ(s.SplitArcAtPoint(cw, Point2D(0.5, 0.5), arcs), 0);
  std::vector<ImplicitSegment2D> segs;
  ASSERT_EQ(s.SplitSegmentAtPoint(ImplicitSegment2D(Point2D(0, 0), Point2D(4, 0)), Point2D(1, 0), segs), 2);
  ExpectNear(segs[0].End(), Point2D(1, 0));
  ExpectNear(segs[1].Start(), Point2D(1, 0));
}

TEST(Solver2d, PointListsAndEdgeCoverage) {
  const Solver2d s(1e-6);
  std::vector<Point2D> list = {{0, 0}, {2, 0}};
  s.InsertPointSorted(Point2D(1, 5), list, true, true);
  ASSERT_EQ(list.size(), 3u);
  ExpectNear(list[1], Point2D(1, 5));
  s.InsertPointSorted(Point2D(2, 1e-7), list, true, true);
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(s.AddPointIfNew(list, Point2D(0, 5e-7)), 0);
  EXPECT_EQ(s.AddPointIfNew(list, Point2D(0, 5)), 1);
  const ImplicitSegment2D a(Point2D(0, 0), Point2D(4, 0));
  EXPECT_TRUE(s.SegmentLiesOnSegment(a, ImplicitSegment2D(Point2D(1, 0), Point2D(3, 0))));
  EXPECT_FALSE(s.SegmentLiesOnSegment(a, ImplicitSegment2D(Point2D(1, 0), Point2D(5, 0))));
  EXPECT_TRUE(s.ArcLiesOnArc(UnitArc(0, pi), UnitArc(0.5, 1.0)));
  EXPECT_FALSE(s.ArcLiesOnArc(UnitArc(0, pi), UnitArc(2.5, 1.0)));
  // b covering a's ends but not its middle (the other way round the circle).
  EXPECT_FALSE(s.ArcLiesOnArc(UnitArc(0, pi), UnitArc(pi, pi)));
  // A full circle whose ends and middle all fall on a longer half arc.
  EXPECT_FALSE(s.ArcLiesOnArc(UnitArc(0, 1.2 * pi), UnitArc(0.1, 2 * pi)));
  EXPECT_FALSE(s.ArcLiesOnArc(UnitArc(0, 1.2 * pi), UnitArc(0.1, -2 * pi)));
  EXPECT_TRUE(s.ArcLiesOnArc(UnitArc(0, 2 * pi), UnitArc(0.1, 2 * pi)));
  EXPECT_TRUE(s.ArcLiesOnArc(UnitArc(0, -pi), UnitArc(-0.5, -1.0)));
  Solver2d t(0.5);
  {
    Solver2dToleranceScope scope(t, 1e-7);
    EXPECT_EQ(t.Tolerance(), 1e-7);
  }
  EXPECT_EQ(t.Tolerance(), 0.5);
}
}  // namespace
