/*
 * Checks 2D arcs built three ways: from start, end and a through point; from a centre, two ends
 * and a sense flag; and from a circle and a start point. Each arc is checked by its centre,
 * radius, start angle, signed sweep and end points, and degenerate point sets must come out
 * invalid. It also checks how ArcDivision splits an arc into pieces, where corrupt settings must
 * still give a count and a piece angle that is not NaN.
 */
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "geometry/Arc2D.h"

namespace {
constexpr double pi = std::numbers::pi;

void ExpectNear(const Point2D& a, const Point2D& b, double tol = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
}

TEST(Arc2D, ThroughThreePointsFollowsTheThroughPoint) {
  struct Case { Point2D a, b, m; double sweep; };
  // The through point picks the way round: (0, 1) gives +pi and (0, -1) gives -pi, while (-1, 0)
  // between (1, 0) and (0, 1) forces the long clockwise way, pi/2 - 2 pi = -1.5 pi.
  const Case cases[] = {
      {{1, 0}, {-1, 0}, {0, 1}, pi},
      {{1, 0}, {-1, 0}, {0, -1}, -pi},
      {{1, 0}, {0, 1}, {-1, 0}, pi / 2 - 2 * pi},
      {{1, 0}, {0, 1}, {std::sqrt(0.5), std::sqrt(0.5)}, pi / 2},
  };
  for (const Case& c : cases) {
    const Arc2D arc(c.a, c.b, c.m);
    ASSERT_TRUE(arc.valid);
    ExpectNear(arc.centre, Point2D(0, 0));
    EXPECT_NEAR(arc.radius, 1.0, 1e-12);
    EXPECT_NEAR(arc.startAngle, 0.0, 1e-12);
    EXPECT_NEAR(arc.sweep, c.sweep, 1e-12);
    ExpectNear(arc.StartPoint(), c.a);
    ExpectNear(arc.EndPoint(), c.b);
  }
  // A circle through three general points passes through all of them.
  const Point2D a(3, 1), b(-2, 4), m(0, -1);
  const Arc2D arc(a, b, m);
  ASSERT_TRUE(arc.valid);
  EXPECT_NEAR(arc.centre.Distance(b), arc.radius, 1e-12);
  EXPECT_NEAR(arc.centre.Distance(m), arc.radius, 1e-12);
}

TEST(Arc2D, NoCircleThroughDegeneratePoints) {
  // Collinear points, a repeated start and end, and a through point equal to the end all leave no
  // single circle.
  EXPECT_FALSE(Arc2D(Point2D(0, 0), Point2D(2, 2), Point2D(1, 1)).valid);
  EXPECT_FALSE(Arc2D(Point2D(0, 0), Point2D(0, 0), Point2D(1, 1)).valid);
  EXPECT_FALSE(Arc2D(Point2D(0, 0), Point2D(1, 1), Point2D(1, 1)).valid);
}

TEST(Arc2D, FromCentreAndEndsInEitherSense) {
  Arc2D arc;
  // From (1, 0) about the origin to (0, -1): false runs counter-clockwise for 1.5 pi and true
  // clockwise for -0.5 pi. An end on the start's own ray gives a full clockwise turn or no sweep
  // at all.
  arc.SetFromCentreAndEnds(Point2D(1, 0), Point2D(0, 0), Point2D(0, -1), false);
  EXPECT_NEAR(arc.sweep, 1.5 * pi, 1e-12);
  arc.SetFromCentreAndEnds(Point2D(1, 0), Point2D(0, 0), Point2D(0, -1), true);
  EXPECT_NEAR(arc.sweep, -0.5 * pi, 1e-12);
  arc.SetFromCentreAndEnds(Point2D(1, 0), Point2D(0, 0), Point2D(2, 0), true);
  EXPECT_NEAR(arc.sweep, -2 * pi, 1e-12);
  arc.SetFromCentreAndEnds(Point2D(1, 0), Point2D(0, 0), Point2D(2, 0), false);
  EXPECT_EQ(arc.sweep, 0.0);
}

TEST(Arc2D, StartFromAPointKeepsTheCircleRadius) {
  Arc2D arc;
  // The point (0, 5) only sets the direction: the start lands on the circle at (0, 2), at angle
  // pi/2.
  arc.SetFromCircleStart(Circle2D(Point2D(0, 0), 2), Point2D(0, 5), Point2D(), 1.0);
  EXPECT_NEAR(arc.startAngle, pi / 2, 1e-15);
  EXPECT_EQ(arc.radius, 2.0);
  ExpectNear(arc.StartPoint(), Point2D(0, 2));
  const Arc2D back(Circle2D(Point2D(), 1), 0.75 * pi, -1.5 * pi);
  ExpectNear(back.EndPoint(), Point2D(std::cos(-0.75 * pi), std::sin(-0.75 * pi)));
  const ArcDivision d;
  EXPECT_EQ(d.mode, 1);
  EXPECT_EQ(d.count, 36);
  EXPECT_EQ(d.fine, 0);
  EXPECT_EQ(d.step, 1.0);
}
}  // namespace

namespace {
TEST(ArcDivision, PiecesOfArcsByMode) {
  ArcDivision d;
  // The default mode 1 gives 36 pieces per full turn, so a half turn gets 18. The sign of the
  // sweep does not matter, and fine doubles the count.
  EXPECT_EQ(d.PieceCount(pi, 1.0), 18);
  EXPECT_EQ(d.PieceCount(-2 * pi, 1.0), 36);
  d.fine = 1;
  EXPECT_EQ(d.PieceCount(pi, 1.0), 36);
  d = ArcDivision();
  d.mode = 0;
  d.count = 2;
  EXPECT_EQ(d.PieceCount(0.3, 1.0), 3);
  d = ArcDivision();
  EXPECT_EQ(d.PieceCount(0.1, 1.0), 3);  // a short arc still gets three pieces
  d.mode = 2;
  d.step = 0.5;
  EXPECT_EQ(d.PieceCount(pi / 2, 2.0), 6);  // length pi -> 6.28 / 1 rounds to 6
  EXPECT_NEAR(d.PieceAngle(pi / 2, 2.0), pi / 12, 1e-15);
  // A length of 2 pi x 0.01 is far below the 0.5 step, yet the minimum of three still holds.
  EXPECT_EQ(d.PieceCount(2 * pi, 0.01), 3);
  d.step = 1e-30;  // below the tolerance: reset to the defaults
  EXPECT_EQ(d.PieceCount(pi, 1.0), 18);
  EXPECT_EQ(d.mode, 1);
  // Only a zero sweep yields no pieces at all.
  EXPECT_EQ(d.PieceCount(0.0, 1.0), 0);
  // Corrupt records: no pieces per circle leaves the minimum of three; a step
  // or radius that is not a number never yields a NaN piece angle.
  struct Case { short mode, count; double step, radius; int pieces; };
  const Case corrupt[] = {{1, 0, 1.0, 1.0, 3}, {1, -5, 1.0, 1.0, 3}, {0, -5, 1.0, 1.0, 3},
                          {2, 36, NAN, 1.0, 18}, {2, 36, 0.5, NAN, 1}};
  for (const Case& c : corrupt) {
    d = ArcDivision();
    d.mode = c.mode;
    d.count = c.count;
    d.step = c.step;
    EXPECT_EQ(d.PieceCount(pi, c.radius), c.pieces) << c.mode << " " << c.count;
    EXPECT_FALSE(std::isnan(d.PieceAngle(pi, c.radius)));
  }
}
}  // namespace
