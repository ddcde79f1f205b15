/*
 * Checks Solver2d's point-in-region and on-boundary queries against nested contours built from
 * edge lists. A ProSolidContour takes its outline through SetEdges, and holes (ProEmptyContour) or
 * islands (ProSolidContour) are attached with AddChild. The first test wraps the solid in a
 * ProComplexContour and checks every listed point with both queries. The second test queries the
 * solid directly while children are added and then deleted.
 */
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "contour/ProContour.h"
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

TEST(Solver2dRegions, SquareWithRoundHole) {
  Solver2d s(1e-9);
  ProSolidContour* solid = new ProSolidContour;
  const LAContour outline = Rectangle(0, 0, 4, 4);
  solid->SetEdges(&outline);
  auto* hole = new ProEmptyContour;
  const LAContour round = Circle(Point2D(2, 2), 1);
  hole->SetEdges(&round);
  solid->AddChild(hole);
  ProComplexContour region;
  region.AddChild(solid);

  struct Case { Point2D p; bool in; bool onBoundary; };
  // (3,2) lies on the hole's circle, so it is on the boundary but not in; (0,2) lies on the outer
  // edge and counts as both. (2.5,2.5) is about 0.707 from the centre, so it falls inside the
  // hole.
  const Case cases[] = {
      {{0.5, 0.5}, true, false},  {{2, 2}, false, false},  {{3, 2}, false, true},  {{2, 3.5}, true, false},
      {{0, 2}, true, true},       {{5, 5}, false, false},  {{2.5, 2.5}, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(s.PointInComplexContour(region, c.p), c.in) << c.p.x << "," << c.p.y;
    EXPECT_EQ(s.PointOnComplexContourBoundary(region, c.p), c.onBoundary) << c.p.x << "," << c.p.y;
  }
}

TEST(Solver2dRegions, SolidWithSquareHole) {
  Solver2d s(1e-10);
  ProSolidContour solid;
  const LAContour outline = Rectangle(0, 0, 1, 1), inner = Rectangle(0.25, 0.25, 0.75, 0.75);
  solid.SetEdges(&outline);
  auto* hole = new ProEmptyContour;
  hole->SetEdges(&inner);
  solid.AddChild(hole);
  EXPECT_TRUE(s.PointInSolidContour(solid, Point2D(0.1, 0.1)));
  EXPECT_FALSE(s.PointInSolidContour(solid, Point2D(0.5, 0.5)));
  // A point on the hole's edge counts as outside the solid, unlike (0,2) on the outer edge in the
  // first test.
  EXPECT_FALSE(s.PointInSolidContour(solid, Point2D(0.25, 0.5)));
  // An island in the hole, added after the hole: its points are in the region.
  auto* island = new ProSolidContour;
  const LAContour islandOutline = Rectangle(0.4, 0.4, 0.6, 0.6);
  island->SetEdges(&islandOutline);
  solid.AddChild(island);
  EXPECT_TRUE(s.PointInSolidContour(solid, Point2D(0.5, 0.5)));
  // (0.3,0.5) is in the hole but left of the island's 0.4 to 0.6 square.
  EXPECT_FALSE(s.PointInSolidContour(solid, Point2D(0.3, 0.5)));
  EXPECT_TRUE(s.PointInSolidContour(solid, Point2D(0.1, 0.1)));
  // Deleting a child detaches it, so the count drops from 2 to 1.
  delete island;
  EXPECT_EQ(solid.GetChildCount(), 1);
  delete hole;  // leaves its parent's list
  EXPECT_EQ(solid.GetChildCount(), 0);
  EXPECT_TRUE(s.PointInSolidContour(solid, Point2D(0.5, 0.5)));
}
}  // namespace
