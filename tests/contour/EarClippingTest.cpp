#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "ContourTestSupport.h"
#include "contour/EarClipping.h"
#include "contour/PolygonContainment.h"

namespace {

double AreaSum(const std::vector<Triangle2D>& tris) {
  double a = 0.0;
  for (const Triangle2D& t : tris) a += t.Area();
  return a;
}

TEST(EarClipping, SimplePolygons) {
  struct Case { std::vector<Point2D> pts; std::size_t triangles; double area; };
  const std::vector<Point2D> sq = Box(0, 0, 1, 1);
  std::vector<Point2D> cw(sq.rbegin(), sq.rend());
  const Case cases[] = {
      {sq, 2, 1.0},
      {cw, 2, 1.0},
      {{{0, 0}, {1, 0}, {2, 0}}, 0, 0.0},                                 // collinear
      {{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 4, 3.0},         // L
      {{{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}}, 6, 28.0},  // U
  };
  for (const Case& c : cases) {
    std::vector<Point2D> pts = c.pts;
    const std::vector<Triangle2D> tris = Polygon2D(pts, 1e-9).Triangulate();
    EXPECT_EQ(tris.size(), c.triangles);
    EXPECT_NEAR(AreaSum(tris), c.area, 1e-12);
    for (const Triangle2D& t : tris) EXPECT_GT(t.Area(), 0.0);
  }
}

TEST(EarClipping, SquareWithHoleEitherWay) {
  // n + 2h - 2 triangles: 4 + 4 vertices, one hole: 8 triangles of area 8.
  std::vector<Point2D> outer = Box(0, 0, 3, 3);
  const std::vector<Point2D> hole = Box(1, 1, 2, 2);
  for (bool reversed : {false, true}) {
    std::vector<std::vector<Point2D>> holes{hole};
    if (reversed) std::reverse(holes[0].begin(), holes[0].end());
    std::vector<Point2D> store;
    std::vector<Triangle2D> tris;
    EXPECT_EQ(TriangulatePolygonWithHoles(Polygon2D(outer, 1e-9), tris, holes, store, nullptr),
              EarClipStatus::Complete);
    EXPECT_EQ(tris.size(), 8u);
    EXPECT_NEAR(AreaSum(tris), 8.0, 1e-12);
    EXPECT_EQ(store.size(), 8u);
    for (const Triangle2D& t : tris) {
      const Point2D c = t.Centroid();
      EXPECT_FALSE(c.x > 1 && c.x < 2 && c.y > 1 && c.y < 2) << "a triangle covers the hole";
    }
  }
}

TEST(EarClipping, TwoHolesAndOneOutside) {
  std::vector<Point2D> outer = Box(0, 0, 10, 4);
  std::vector<std::vector<Point2D>> holes{Box(1, 1, 3, 3), Box(6, 1, 8, 3), Box(20, 0, 21, 1)};
  std::vector<Point2D> store;
  std::vector<Triangle2D> tris;
  EXPECT_EQ(TriangulatePolygonWithHoles(Polygon2D(outer, 1e-9), tris, holes, store, nullptr),
            EarClipStatus::Complete);
  EXPECT_EQ(tris.size(), 12u + 2 * 2 - 2);  // n + 2h - 2, n counting the holes' vertices
  EXPECT_NEAR(AreaSum(tris), 40.0 - 8.0, 1e-12);
}

TEST(EarClipping, InteriorPoints) {
  std::vector<Point2D> outer = Box(0, 0, 2, 2);
  std::vector<Point2D> store;
  std::vector<Triangle2D> tris;
  const std::vector<Point2D> one{{1, 1}};
  EXPECT_EQ(TriangulatePolygonWithHoles(Polygon2D(outer, 1e-9), tris, {}, store, &one), EarClipStatus::Complete);
  ASSERT_EQ(tris.size(), 4u);
  for (const Triangle2D& t : tris) {
    const bool shares = t.A().x == 1 && t.A().y == 1 ? true : (t.B().x == 1 && t.B().y == 1) || (t.C().x == 1 && t.C().y == 1);
    EXPECT_TRUE(shares);
  }
  EXPECT_NEAR(AreaSum(tris), 4.0, 1e-12);
  const std::vector<Point2D> two{{0.5, 1}, {1.5, 1}};
  TriangulatePolygonWithHoles(Polygon2D(outer, 1e-9), tris, {}, store, &two);
  EXPECT_EQ(tris.size(), 6u);
  EXPECT_NEAR(AreaSum(tris), 4.0, 1e-12);
  // A point on the outline is not strictly inside and is not used.
  const std::vector<Point2D> onEdge{{1, 0}};
  TriangulatePolygonWithHoles(Polygon2D(outer, 1e-9), tris, {}, store, &onEdge);
  EXPECT_EQ(tris.size(), 2u);
}

TEST(EarClipping, NearPointsAreStoredOnce) {
  std::vector<Point2D> outer = {{0, 0}, {1, 0}, {1 + 1e-12, 1e-12}, {1, 1}, {0, 1}};
  std::vector<Point2D> store;
  std::vector<Triangle2D> tris;
  TriangulatePolygonWithHoles(Polygon2D(outer, 1e-9), tris, {}, store, nullptr);
  EXPECT_EQ(store.size(), 4u);
  EXPECT_EQ(tris.size(), 2u);
  IndexRing ring{3, 3, 1, 2, 2, 3};
  RemoveRepeatedIndices(ring);
  EXPECT_EQ(ring, (IndexRing{3, 1, 2}));  // each run keeps its last entry
}

TEST(EarClipping, DegenerateOutlineGivesNothing) {
  std::vector<Point2D> line = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  std::vector<Point2D> store;
  std::vector<Triangle2D> tris;
  EXPECT_EQ(TriangulatePolygonWithHoles(Polygon2D(line, 1e-9), tris, {}, store, nullptr), EarClipStatus::Degenerate);
  EXPECT_TRUE(tris.empty());
  std::vector<Point2D> nan = {{0, 0}, {std::nan(""), 0}, {1, 1}};
  EXPECT_TRUE(Polygon2D(nan, 1e-9).Triangulate().empty());
}

TEST(EarClipping, UnbridgeableHoleIsRefusedNotCovered) {
  // The outline folds back along its bottom edge (a spike from (-2, -1) to
  // (-1.75, -1)), so the bridge to the hole's nearest outline vertex leaves
  // the outline and no pair of bridges exists. Triangles of the outline alone
  // would cover the hole: the region is refused instead.
  std::vector<Point2D> outer = {{2.5, 1.5},  {-0.75, 2.75}, {-1, 3.75},  {-3, 1.5},
                                {-1.75, -1}, {-2, -1},      {3.25, -1}, {4.75, -0.25}};
  const std::vector<std::vector<Point2D>> holes{{{-0.5, 0}, {-0.75, -0.75}, {-0.5, -0.75}}};
  std::vector<Point2D> store;
  std::vector<Triangle2D> tris;
  EXPECT_EQ(TriangulatePolygonWithHoles(Polygon2D(outer, 1e-9), tris, holes, store, nullptr),
            EarClipStatus::HoleNotBridged);
  EXPECT_TRUE(tris.empty());
}

TEST(EarClipping, InteriorPoint) {
  std::vector<Point2D> rect = Box(0, 0, 4, 2);
  Point2D p(-1, -1);
  Polygon2D(rect, 1e-9).InteriorPoint(p);
  EXPECT_EQ(Polygon2D(rect, 1e-9).ContainsPoint(p), 1);
  std::vector<Point2D> two = {{0, 0}, {1, 1}};
  Polygon2D(two, 1e-9).InteriorPoint(p);
  EXPECT_EQ(p.x, 0.0);
  EXPECT_EQ(p.y, 0.0);
}

}  // namespace
