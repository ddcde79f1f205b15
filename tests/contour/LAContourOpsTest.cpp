#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "ContourTreeSupport.h"
#include "contour/LAContourBuilder.h"
#include "contour/LAContourOps.h"

namespace {
constexpr double pi = std::numbers::pi;

TEST(LAContourOps, AreasAndOrientation) {
  LAContour sq = RectPath(0, 0, 2, 2);
  EXPECT_DOUBLE_EQ(ContourArea(sq), 4.0);
  EXPECT_EQ(sq.Orientation(), -1);
  ReverseContour(sq);
  EXPECT_DOUBLE_EQ(ContourArea(sq), 4.0);
  EXPECT_EQ(sq.Orientation(), 1);
  EXPECT_EQ(sq.back().start.x, sq.front().start.x);  // the closing repetition stays last
  LAContour two;
  two.push_back(LAEdge::Arc({1, 0}, {0, 0}, pi));
  two.push_back(LAEdge::Arc({-1, 0}, {0, 0}, pi));
  EXPECT_NEAR(ContourArea(two), pi, 1e-15);
  EXPECT_NEAR(two[0].SectorArea(), pi / 2, 1e-15);
  // A side bulging by a sweep below 0.001 counts as straight.
  LAContour flat = RectPath(0, 0, 1, 1);
  flat[0] = LAEdge::Arc({0, 0}, {0.5, -1000}, 0.0009);
  EXPECT_DOUBLE_EQ(ContourArea(flat), 1.0);
  // A quarter-circle corner: the square less the corner outside the arc.
  LAContour round = {LAEdge({0, 0}), LAEdge({1, 0}), LAEdge::Arc({1, 0.5}, {0.5, 0.5}, pi / 2), LAEdge({0.5, 1}),
                     LAEdge({0, 1})};
  EXPECT_NEAR(ContourArea(round), 1.0 - 0.25 + pi / 16, 1e-15);
  EXPECT_EQ(ContourArea(LAContour{}), 0.0);
}

TEST(LAContourOps, AreaAndOrientationFarFromTheOrigin) {
  // The square with a quarter-circle corner about (10^6, -10^6) and scaled by
  // 10^-6 and 10^6: the scaled area, the same orientation.
  for (const double offset : {1e6, -1e6})
    for (const double scale : {1e-6, 1.0, 1e6}) {
      const auto at = [&](double x, double y) { return Point2D(offset + scale * x, -offset + scale * y); };
      const LAContour round = {LAEdge(at(0, 0)), LAEdge(at(1, 0)), LAEdge::Arc(at(1, 0.5), at(0.5, 0.5), pi / 2),
                               LAEdge(at(0.5, 1)), LAEdge(at(0, 1))};
      const double spacing = 4e-16 * std::fabs(offset) / scale;  // of the moved coordinates, in unit lengths
      EXPECT_NEAR(ContourArea(round) / (scale * scale), 1.0 - 0.25 + pi / 16, 1e-12 + 10 * spacing)
          << offset << " " << scale;
      EXPECT_EQ(round.Orientation(), -1) << offset << " " << scale;
    }
}

TEST(LAContourOps, AnglesAndMaps) {
  EXPECT_DOUBLE_EQ(DirectionAngle2D(0, 0, 0, 0), -pi / 2);
  EXPECT_DOUBLE_EQ(DirectionAngle2D(0, 0, -1, 0), pi);
  EXPECT_DOUBLE_EQ(DirectionAngle2D(0, 0, 0, -1), -pi / 2);
  EXPECT_DOUBLE_EQ(DirectionAngle2D(0, 0, -1, -1), -3 * pi / 4);
  LAContour c = CirclePath({0, 0}, 1);
  c.Transform(Affine2D(Matrix2D(-1, 0, 0, 1), Point2D()));
  EXPECT_LT(c[0].sweep, 0.0);
  LAContour r = CirclePath({0, 0}, 1);
  r.Transform(Affine2D(Matrix2D(0, 1, -1, 0), Point2D(2, 0)));
  EXPECT_GT(r[0].sweep, 0.0);
  EXPECT_NEAR(r[0].centre.x, 2.0, 1e-15);
  LAEdge e;
  LAEdge::MakeArc(e, {3, 4}, 0);
  EXPECT_EQ(e.type, 1);
  EXPECT_EQ(e.centre.x, 3.0);
  EXPECT_EQ(e.sweep, 0.0);
  BoundingBox2D box;
  EXPECT_EQ(CirclePath({1, 1}, 2).GetBoundingBox(box), 1);
  EXPECT_NEAR(box.min.y, -1.0, 1e-15);
  EXPECT_NEAR(box.max.x, 3.0, 1e-15);
}

TEST(LAContourOps, Polygonise) {
  const LAContour lines = RectPath(0, 0, 1, 1);
  LAContour out;
  PolygoniseContour(lines, out, 8, 1, 0.0);
  EXPECT_EQ(out.size(), lines.size());
  // A quarter arc on a contour whose box makes its radius small: per circle 8
  // gives trunc((pi/2 + pi/180) / (pi/4)) = 2 pieces.
  LAContour quarter = {LAEdge::Arc({1, 0}, {0, 0}, pi / 2), LAEdge({0, 1}), LAEdge({-10, 1}), LAEdge({-10, -10}),
                       LAEdge({1, -10})};
  PolygoniseContour(quarter, out, 8, 1, 0.0);
  EXPECT_EQ(out.size(), quarter.size() + 1);
  EXPECT_NEAR(out[1].start.x, std::cos(pi / 4), 1e-15);
  // A zero sweep: one line edge at its start; three when its radius is large.
  LAContour zero = {LAEdge::Arc({0, 0}, {0.1, 0}, 0.0), LAEdge({1, 0}), LAEdge({1, 1})};
  PolygoniseContour(zero, out, 8, 1, 0.0);
  EXPECT_EQ(out.size(), 3u);
  zero[0].centre = {100, 0};
  PolygoniseContour(zero, out, 8, 1, 0.0);
  EXPECT_EQ(out.size(), 5u);
  EXPECT_EQ(out[2].start.x, 0.0);
}

TEST(LAContourBuilder, RoundedCornerAndCircle) {
  LAContour c;
  std::vector<Point2D> pts;
  LAContourBuilder b(&c, &pts, 3, 0.001);
  b.AddPoint({0, 0});
  b.AddArcCorner({10, 0}, 1);
  b.AddPoint({10, 10});
  b.AddPoint({0, 10});
  ASSERT_TRUE(b.Close());
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[0].type, 0);
  EXPECT_EQ(c[1].type, 1);
  EXPECT_NEAR(c[1].start.x, 9.0, 1e-12);
  EXPECT_NEAR(c[1].start.y, 0.0, 1e-12);
  EXPECT_NEAR(c[1].centre.x, 9.0, 1e-12);
  EXPECT_NEAR(c[1].centre.y, 1.0, 1e-12);
  EXPECT_NEAR(c[1].sweep, pi / 2, 1e-12);
  EXPECT_NEAR(c[2].start.x, 10.0, 1e-12);
  EXPECT_NEAR(c[2].start.y, 1.0, 1e-12);
  EXPECT_EQ(pts.size(), 6u);  // three corners and three arc points
  EXPECT_NEAR(pts[3].x, 10.0, 1e-12);
  EXPECT_NEAR(pts[3].y, 1.0, 1e-12);
  EXPECT_TRUE(b.Close());  // the first outcome again

  LAContour circle;
  std::vector<Point2D> cp;
  LAContourBuilder one(&circle, &cp, 4, 0.001);
  one.AddArcCorner({0, 0}, 2);
  ASSERT_TRUE(one.Close());
  ASSERT_EQ(circle.size(), 3u);
  EXPECT_EQ(circle[0].start.x, 2.0);
  EXPECT_EQ(circle[0].sweep, -pi);
  EXPECT_EQ(circle[1].start.x, -2.0);
  EXPECT_EQ(circle[1].sweep, -pi);
  EXPECT_EQ(circle[2].type, 0);
  ASSERT_EQ(cp.size(), 4u);
  EXPECT_NEAR(cp[1].y, 2.0, 1e-12);
  EXPECT_NEAR(cp[3].y, -2.0, 1e-12);
  EXPECT_NEAR(ContourArea(circle), 4 * pi, 1e-12);
}

TEST(LAContourBuilder, RoundedCornersFarFromTheOrigin) {
  // The rectangle with two rounded corners about (10^6, -10^6) and at 10^-3
  // scale: the arcs' centres, ends and sweeps as at the origin, moved.
  struct Frame { double offset, scale; };
  for (const Frame f : {Frame{0, 1}, Frame{1e6, 1}, Frame{-3e6, 1}, Frame{1e6, 1e-3}}) {
    const auto at = [&f](double x, double y) { return Point2D(f.offset + f.scale * x, -f.offset + f.scale * y); };
    LAContour c;
    LAContourBuilder b(&c, nullptr, 3, 1e-3 * f.scale);
    b.AddPoint(at(0, 0));
    b.AddArcCorner(at(10, 0), 1 * f.scale);
    b.AddPoint(at(10, 10));
    b.AddArcCorner(at(0, 10), 2 * f.scale);
    ASSERT_TRUE(b.Close());
    ASSERT_EQ(c.size(), 6u);
    const double slack = 1e-12 * f.scale + 4e-16 * std::fabs(f.offset);
    EXPECT_NEAR(c[1].start.x, at(9, 0).x, slack);
    EXPECT_NEAR(c[1].start.y, at(9, 0).y, slack);
    EXPECT_NEAR(c[1].centre.x, at(9, 1).x, slack);
    EXPECT_NEAR(c[1].centre.y, at(9, 1).y, slack);
    EXPECT_NEAR(c[4].start.x, at(2, 10).x, slack);
    EXPECT_NEAR(c[4].start.y, at(2, 10).y, slack);
    EXPECT_NEAR(c[4].centre.x, at(2, 8).x, slack);
    EXPECT_NEAR(c[4].centre.y, at(2, 8).y, slack);
    for (std::size_t k : {1u, 4u}) EXPECT_NEAR(c[k].sweep, pi / 2, 1e-12);
    // The corners are rounded to the spacing of doubles at the offset.
    EXPECT_NEAR(ContourArea(c) / (f.scale * f.scale), 100 - (1 - pi / 4) * (1 + 4),
                1e-9 + 100 * 2.3e-16 * std::fabs(f.offset) / f.scale);
  }
}

TEST(LAContourBuilder, RefusalsAndAbort) {
  LAContour c;
  std::vector<Point2D> pts{{7, 7}};
  LAContourBuilder b(&c, &pts, 3, 0.001);
  b.AddPoint({0, 0});
  b.AddPoint({1, 1});
  b.AddPoint({2, 0});
  EXPECT_TRUE(b.Close());  // three plain corners
  EXPECT_EQ(c.size(), 3u);
  EXPECT_EQ(pts.size(), 4u);
  b.Abort();
  EXPECT_EQ(pts.size(), 1u);  // back to what it had at the last Reset
  EXPECT_FALSE(b.Close());
  b.AddPoint({5, 5});
  EXPECT_TRUE(c.empty());
  b.Reset();
  EXPECT_FALSE(b.Close());  // empty: stays open
  b.AddPoint({0, 0});
  b.AddPoint({1, 0});
  EXPECT_FALSE(b.Close());  // two corners
  b.Reset();
  b.AddPoint({0, 0});
  b.AddArcCorner({1, 0}, 0.5);  // straight on
  b.AddPoint({2, 0});
  EXPECT_FALSE(b.Close());
  EXPECT_EQ(b.State(), 0);
  b.Reset();
  b.AddPoint({0, 0});
  EXPECT_FALSE(b.Close());  // one plain corner
}

}  // namespace
