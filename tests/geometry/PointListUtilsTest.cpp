#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/PointListUtils.h"

namespace {

TEST(PointListOrientation, CounterClockwiseIsMinusOne) {
  std::vector<Point3D> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  EXPECT_EQ(PointListOrientation(square), -1);
  std::vector<Point3D> reversed(square.rbegin(), square.rend());
  EXPECT_EQ(PointListOrientation(reversed), 1);
  // The leftmost point need not be first; z plays no part.
  std::vector<Point3D> triangle = {{5, 5, 9}, {-2, 1, -3}, {4, 0, 7}};
  EXPECT_EQ(PointListOrientation(triangle), -1);  // counter-clockwise (area 15.5)
  EXPECT_EQ(PointListOrientation({{0, 0, 0}}), 0);
  EXPECT_EQ(PointListOrientation({}), 0);
  EXPECT_EQ(PointListOrientation({{0, 0, 0}, {1, 1, 0}}), 0);
}

TEST(PointListOrientation, CollinearNeighboursFallBackToTheirHeights) {
  // The leftmost point has collinear neighbours on a vertical line: the sense
  // comes from next.y - prev.y.
  std::vector<Point3D> ccw = {{0, 0, 0}, {0, -1, 0}, {2, 0, 0}, {0, 1, 0}};
  EXPECT_EQ(PointListOrientation(ccw), -1);
  // next above prev: the list runs clockwise.
  std::vector<Point3D> cw = {{0, 0, 0}, {0, 1, 0}, {2, 0, 0}, {0, -1, 0}};
  EXPECT_EQ(PointListOrientation(cw), 1);
}

TEST(PointListBox, BoxesAndMarginReports) {
  double lo = 0.0, hi = 1.0;
  EXPECT_FALSE(GrowRange(lo, hi, 0.5, 0.0));
  EXPECT_FALSE(GrowRange(lo, hi, 1.05, 0.1));  // moved, but by less than the margin
  EXPECT_DOUBLE_EQ(hi, 1.05);
  EXPECT_TRUE(GrowRange(lo, hi, -0.5, 0.1));
  EXPECT_DOUBLE_EQ(lo, -0.5);

  Point3D mn(7, 7, 7), mx(7, 7, 7);
  EXPECT_FALSE(PointListBox(mn, mx, {}, 0.0));
  EXPECT_EQ(mn.x, 7.0);
  EXPECT_EQ(mx.z, 7.0);
  ASSERT_TRUE(PointListBox(mn, mx, {{1, 2, 3}, {-1, 5, 0}, {0, 0, 4}}, 0.0));
  EXPECT_EQ(mn.x, -1.0);
  EXPECT_EQ(mn.y, 0.0);
  EXPECT_EQ(mn.z, 0.0);
  EXPECT_EQ(mx.x, 1.0);
  EXPECT_EQ(mx.y, 5.0);
  EXPECT_EQ(mx.z, 4.0);

  // Every coordinate grows even when an earlier one already reported.
  Point3D a(0, 0, 0), b(1, 1, 1);
  EXPECT_TRUE(GrowBox3D(a, b, {2, 2, -3}, 0.5));
  EXPECT_EQ(b.x, 2.0);
  EXPECT_EQ(b.y, 2.0);
  EXPECT_EQ(a.z, -3.0);

  mn = mx = Point3D(7, 7, 7);
  EXPECT_FALSE(PointListsBox(mn, mx, {{}, {}}, 0.0));
  EXPECT_EQ(mn.x, 7.0);
  ASSERT_TRUE(PointListsBox(mn, mx, {{}, {{2, 2, 2}}, {{3, -1, 2}, {2, 0, 5}}}, 0.0));
  EXPECT_EQ(mn.x, 2.0);
  EXPECT_EQ(mn.y, -1.0);
  EXPECT_EQ(mx.x, 3.0);
  EXPECT_EQ(mx.z, 5.0);
}

TEST(TriangleHeightAt, HeightOfThePlaneAndInsideTest) {
  const Point3D c0(0, 0, 0), c1(1, 0, 1), c2(0, 1, 2);  // plane z = x + 2y
  struct Case {
    Point2D q;
    double height;
    bool inside;
  };
  const Case cases[] = {
      {{0.25, 0.25}, 0.75, true},
      {{1.0, 1.0}, 3.0, false},
      {{-0.5, 0.2}, -0.1, false},
      {{0.5, 0.5}, 1.5, true},  // on the hypotenuse: inside within the margin
  };
  for (const Case& c : cases) {
    double h = -99.0;
    EXPECT_EQ(TriangleHeightAt(c.q, c0, c1, c2, h, 1e-9), c.inside) << c.q.x << "," << c.q.y;
    EXPECT_NEAR(h, c.height, 1e-12);
    // The corners in the other order (D < 0) answer the same.
    h = -99.0;
    EXPECT_EQ(TriangleHeightAt(c.q, c0, c2, c1, h, 1e-9), c.inside);
    EXPECT_NEAR(h, c.height, 1e-12);
  }
  double h = 42.0;
  EXPECT_FALSE(TriangleHeightAt({0.5, 0.5}, {0, 0, 0}, {1, 1, 1}, {2, 2, 5}, h, 1e-9));
  EXPECT_EQ(h, 42.0);
}

}  // namespace
