// Predicates of graded node generation: tolerance comparisons, the relation
// of a segment to a circle, angles and arcs, the tolerant sort and the
// point-in-region test over contour lists.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "EngineListFixture.h"
#include "EngineTestStore.h"
#include "mesh/engines/EngineCallbacks.h"
#include "mesh/engines/GradedGeometry.h"
#include "mesh/engines/GradedRun.h"

namespace {

constexpr double kPi = std::numbers::pi;

std::int16_t GetNode(std::int32_t n, double* x, double* y) { return EngineGetBridge().getNodeNormalized(n, x, y); }
std::int16_t NoSpacing(std::int32_t, double*, double*, double*) { return -1; }
std::int32_t AddNode(double x, double y, std::int16_t f) { return EngineGetBridge().addNodeDenormalized(x, y, f); }

TEST(GradedGeometry, SegmentAgainstCircle) {
  const GradedCircle unit{0, 0, 1};
  struct Case {
    Point2D a, b;
    int code;
  } cases[] = {
      {{0.1, 0}, {0, 0.2}, 1},    // both inside
      {{1, 0}, {0, 1}, 2},        // both ends on the circle
      {{0.2, 0}, {0, 1}, 3},      // A inside, B on
      {{1, 0}, {0, 0.3}, 4},      // A on, B inside
      {{1, 0}, {-2, 0.5}, 5},     // A on, B outside, through the disc
      {{1, 0}, {2, 0}, 6},        // A on, B outside, staying outside
      {{0.5, 0}, {2, 0}, 7},      // A inside, B outside
      {{-2, 0.5}, {1, 0}, 8},
      {{2, 0}, {1, 0}, 9},
      {{2, 0}, {0.5, 0}, 10},
      {{2, 2}, {3, 2}, 11},       // no contact
      {{-2, 1}, {2, 1}, 12},      // tangent
      {{-2, 0.5}, {2, 0.5}, 13},  // crossing twice
      {{0, 0}, {0, 0}, 100},      // zero length
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifySegmentCircle(c.a, c.b, unit), c.code) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
  }
  EXPECT_EQ(ClassifySegmentCircle({0, 0}, {1, 0}, GradedCircle{0, 0, 0}), 100);
}

TEST(GradedGeometry, CrossingsAnglesArcsAndSort) {
  const GradedCircle c{1, 1, 2};
  Point2D x1;
  Point2D x2;
  int n = 0;
  ASSERT_EQ(SegmentCircleCrossings(c, {-5, 1}, {5, 1}, &x1, &x2, &n), 0);
  EXPECT_EQ(n, 2);
  EXPECT_NEAR(x1.x, -1, 1e-12);
  EXPECT_NEAR(x2.x, 3, 1e-12);
  // A steep segment through the centre, with one end inside.
  ASSERT_EQ(SegmentCircleCrossings(c, {1, 1.5}, {1, 9}, &x1, &x2, &n), 0);
  EXPECT_EQ(n, 1);
  EXPECT_NEAR(x1.y, 3, 1e-12);
  EXPECT_EQ(SegmentCircleCrossings(c, {0, 0}, {0, 0}, &x1, &x2, &n), 107);

  double t = -1;
  ASSERT_EQ(AngleOnCircle(c, {3, 1}, &t), 0);
  EXPECT_EQ(t, 0.0);
  ASSERT_EQ(AngleOnCircle(c, {-1, 1}, &t), 0);
  EXPECT_EQ(t, kPi);
  ASSERT_EQ(AngleOnCircle(c, {1, -1}, &t), 0);
  EXPECT_NEAR(t, 3 * kPi / 2, 1e-12);
  EXPECT_EQ(AngleOnCircle(c, {4, 1}, &t), 103);

  EXPECT_NEAR(ArcLength(5.0, 1.0, 1.0), 2 * kPi - 4, 1e-12);
  EXPECT_NEAR(ArcLength(1.0, 2.5, 2.0), 3.0, 1e-12);
  EXPECT_NEAR(ArcLength(0.0, 2 * kPi, 1.5), 3 * kPi, 1e-12);
  EXPECT_EQ(ArcLength(1.0, 1.0 + 1e-7, 1.0), 0.0);

  std::vector<double> v = {0.3, 0.1, 0.2};
  SortAnglesAscending(v.data(), 3, &IsNotLessWithinTolerance);
  EXPECT_EQ(v, (std::vector<double>{0.1, 0.2, 0.3}));
  std::vector<double> close = {1.0 + 1e-7, 1.0};
  SortAnglesAscending(close.data(), 2, &IsNotLessWithinTolerance);
  EXPECT_EQ(close, (std::vector<double>{1.0 + 1e-7, 1.0}));
  std::vector<double> nan = {std::nan(""), 1.0, 0.5};
  SortAnglesAscending(nan.data(), 3, &IsNotLessWithinTolerance);  // ends
}

// A run over one contour of the given points (list 0) and no other node.
struct ContourRun {
  explicit ContourRun(const std::vector<Point2D>& points) {
    std::vector<std::int32_t> contour;
    for (const Point2D& p : points) contour.push_back(store.Add(p.x, p.y));
    lists = std::make_unique<TestListSet>(std::vector<std::vector<std::int32_t>>{contour, {}, {}, {}, {}});
    run = std::make_unique<GradedRun>(5, lists->lists(), lists->counts(), &AddNode, &GetNode, &NoSpacing);
  }
  int Inside(double x, double y) {
    int in = -1;
    EXPECT_EQ(run->PointInContours({x, y}, &in), 0);
    return in;
  }
  EngineTestStore store;
  std::unique_ptr<TestListSet> lists;
  std::unique_ptr<GradedRun> run;
};

TEST(GradedGeometry, PointInContoursCountsEdgesAndVerticesOnce) {
  ContourRun square({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(square.Inside(5, 5), 1);
  EXPECT_EQ(square.Inside(5, 0), 1);   // on a horizontal edge
  EXPECT_EQ(square.Inside(0, 5), 1);   // on a vertical edge
  EXPECT_EQ(square.Inside(10, 10), 1); // at a corner
  EXPECT_EQ(square.Inside(11, 5), 0);
  EXPECT_EQ(square.Inside(5, 10.5), 0);

  // A "C" whose mouth holds the point; the inner side has a vertex on the
  // point's row, which must count once (twice would put the point inside).
  ContourRun c({{0, 0}, {10, 0}, {10, 3}, {3, 3}, {2, 5}, {3, 7}, {10, 7}, {10, 10}, {0, 10}});
  EXPECT_EQ(c.Inside(6, 5), 0);
  EXPECT_EQ(c.Inside(1, 5), 1);
  EXPECT_EQ(c.Inside(6, 1.5), 1);
}

}  // namespace
