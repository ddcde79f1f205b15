#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FakePrep.h"
#include "mesh/prep/UserCurveDivision.h"

namespace {

const double kPi = std::acos(-1.0);

Point3D OnCircle(double r, double a) { return {1 + r * std::cos(a), -2 + r * std::sin(a), 3}; }

// Pieces of the arc of radius r from angle 0 to sweep (through sweep / 2),
// with the given element size; the points are checked to lie on the circle.
int Pieces(double r, double sweep, double size, bool circle = false) {
  QUARNOPT options;
  options.targetSize = size;
  std::vector<DefEdge> edges;
  Point3D centre;
  DivideArcThroughPoints(OnCircle(r, 0), OnCircle(r, circle ? kPi : sweep), OnCircle(r, circle ? kPi / 2 : sweep / 2),
                         circle, centre, edges, 0.0, options, 0, 1.0);
  EXPECT_NEAR(centre.Distance({1, -2, 3}), 0.0, 1e-12);
  if (edges.empty()) return 0;
  for (const Point3D& p : edges.front().points) EXPECT_NEAR(p.Distance(centre), r, 1e-9);
  return static_cast<int>(edges.front().points.size()) - 1;
}

TEST(UserCurveDivision, PieceCountsBySizeAndSweep) {
  const struct {
    double r, sweep, size;
    bool circle;
    int pieces;
  } cases[] = {
      {1, kPi / 2, 10, false, 3},    // size larger than the arc: the sweep's 3
      {1, kPi, 10, false, 4},        // half circle
      {1, 0, 10, true, 6},           // full circle
      {1, 0.5, 0, false, 1},         // no size, flat arc
      {1, 1.0, 0, false, 2},         // no size: the sweep alone
      {10, kPi / 2, 1, false, 20},   // (int)(15.708 / 0.75 - 0.5)
      {10, 2 * kPi / 3, 0.5, false, 55},  // (int)(20.944 / 0.375 - 0.5)
  };
  for (const auto& c : cases)
    EXPECT_EQ(Pieces(c.r, c.sweep, c.size, c.circle), c.pieces) << "r " << c.r << " sweep " << c.sweep;
  // Collinear points form no arc.
  QUARNOPT options;
  std::vector<DefEdge> edges;
  Point3D centre;
  DivideArcThroughPoints({0, 0, 0}, {2, 0, 0}, {1, 0, 0}, false, centre, edges, 0.0, options, 0, 1.0);
  EXPECT_TRUE(edges.empty());
}

TEST(UserCurveDivision, UserItemsOfEachForm) {
  FakePrep prep;
  prep.options.targetSize = 100.0;
  std::vector<DefEdge> items(3);
  // An arc with a straight tail, a circle with too few points, a polyline.
  items[0].curveKind = DefCurveKind::Fillet;
  items[0].points = {OnCircle(1, 0), OnCircle(1, kPi), {5, 5, 3}};
  items[0].curvePoint = OnCircle(1, kPi / 2);
  items[1].curveKind = DefCurveKind::Circle;
  items[1].points = {OnCircle(1, 0), OnCircle(1, 1), OnCircle(1, 2)};
  items[2].points = {{0, 0, 0}, {1, 1, 1}};
  DivideUserItems(items, prep);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].curveKind, DefCurveKind::Arc);
  EXPECT_EQ(items[0].points.size(), 5u);  // half circle: 4 pieces
  EXPECT_NEAR(items[0].points.back().Distance(OnCircle(1, kPi)), 0.0, 1e-12);
  EXPECT_EQ(items[1].points.size(), 3u);
  EXPECT_EQ(items[1].curveKind, DefCurveKind::Circle);
  EXPECT_EQ(items[2].points.size(), 2u);
  // The tail: a two-point polyline from the arc's end to the last point.
  EXPECT_EQ(items[3].curveKind, DefCurveKind::None);
  ASSERT_EQ(items[3].points.size(), 2u);
  EXPECT_NEAR(items[3].points[0].Distance(OnCircle(1, kPi)), 0.0, 1e-12);
  EXPECT_EQ(items[3].points[1].x, 5.0);

  // A full circle of four points: 6 pieces from point 0 round to it again.
  std::vector<DefEdge> circle(1);
  circle[0].curveKind = DefCurveKind::Circle;
  circle[0].points = {OnCircle(1, 0), OnCircle(1, 1), OnCircle(1, 2), OnCircle(1, 3)};
  DivideUserItems(circle, prep);
  ASSERT_EQ(circle[0].points.size(), 7u);
  EXPECT_NEAR(circle[0].points.front().Distance(circle[0].points.back()), 0.0, 1e-9);
}

}  // namespace
