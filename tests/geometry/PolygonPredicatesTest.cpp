/*
 * Exercises the polygon predicate routines on two kinds of input: vectors of Point3D vertices, and
 * zero-terminated lists of node numbers whose coordinates come from the Coords callback reading
 * the shared g_nodes table. The fixture sets the global geometry tolerance to 1e-6 for each test
 * and puts back the earlier value afterwards. It also resets g_nodes and the g_calls counter, so a
 * test may replace the nodes freely. The tests cover orientation codes, extremes, point and
 * segment classification against a 4 x 4 square, containment, shape predicates, a distance sort
 * and a chord split whose pieces KeepSplit captures.
 */
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/PolygonPredicates.h"

namespace {
// Node coordinates for the node-list routines: node i is kNodes[i - 1].
std::vector<Point2D> g_nodes;
// Counts Coords calls so a test can prove a routine read no node at all.
int g_calls = 0;
// Node numbers are 1-based. at() throws std::out_of_range for node 0 or a number past the table,
// so a routine that read the list's terminator as a node would fail the test. The callback always
// returns 0.
int Coords(int node, double* x, double* y) {
  ++g_calls;
  *x = g_nodes.at(static_cast<std::size_t>(node - 1)).x;
  *y = g_nodes.at(static_cast<std::size_t>(node - 1)).y;
  return 0;
}

// With x0 < x1 and y0 < y1 the corners run counter-clockwise from the lower left. For example,
// Square(0, 0, 4, 4) gives (0,0), (4,0), (4,4), (0,4).
std::vector<Point3D> Square(double x0, double y0, double x1, double y1) {
  return {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
}

class PolygonPredicates : public ::testing::Test {
 protected:
  // The current tolerance is saved before it is overwritten, so TearDown can restore it and later
  // tests see no change.
  void SetUp() override {
    saved_ = GetGeomTolerance();
    SetGeomTolerance(1e-6);  // tol 1e-6
    // Nodes 1 to 4 are the square's corners in counter-clockwise order, and node 5 is its centre.
    g_nodes = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 2}};
    g_calls = 0;
  }
  void TearDown() override { SetGeomTolerance(saved_); }
  double saved_ = 0.0;
};

// Orientation codes are -1 for counter-clockwise and 1 for clockwise. The closed list shows that
// repeating the first node at the end does not change the answer.
TEST_F(PolygonPredicates, NodeContourOrientationAndExtremes) {
  const std::int32_t ccw[] = {1, 2, 3, 4, 0};
  const std::int32_t cw[] = {1, 4, 3, 2, 0};
  const std::int32_t closed[] = {1, 2, 3, 4, 1, 0};
  // The negative entry -2 and the node 5 after it form a pair that the routines below treat
  // specially rather than as two contour nodes.
  const std::int32_t withCommands[] = {2, 3, -2, 5, 4, 1, 0};
  EXPECT_EQ(NodeContourOrientation(ccw, Coords), -1);
  EXPECT_EQ(NodeContourOrientation(cw, Coords), 1);
  EXPECT_EQ(NodeContourOrientation(closed, Coords), -1);
  int a, b, c, d;
  // Nodes 2 (4,0) and 3 (4,4) share x = 4. So a and c both take index 0, b takes index 0 for the
  // lower y, and d takes index 1 for node 3.
  NodeContourExtremes(withCommands, Coords, a, b, c, d);
  // Only the leading run (nodes 2 and 3, both at x = 4) is read.
  EXPECT_EQ(a, 0);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(d, 1);
  std::vector<Point3D> poly;
  NodeListToPolygon(withCommands, poly, Coords);
  // The polygon holds nodes 2, 3, 4, 1, so poly[2] is node 4 at (0, 4).
  ASSERT_EQ(poly.size(), 4u);  // the division pair is skipped
  EXPECT_EQ(poly[2].x, 0.0);
  // An empty list answers zeros without asking for node 0.
  const std::int32_t empty[] = {0};
  g_calls = 0;
  // The outputs are preset to 7, so a sum of zero proves the routine wrote them.
  a = b = c = d = 7;
  NodeContourExtremes(empty, Coords, a, b, c, d);
  EXPECT_EQ(a + b + c + d, 0);
  EXPECT_EQ(g_calls, 0);
  EXPECT_EQ(NodeContourOrientation(empty, Coords), 0);
}

TEST_F(PolygonPredicates, PointsOnAndInside) {
  const auto sq = Square(0, 0, 4, 4);
  // The last argument decides how the boundary counts: 0 treats boundary points as inside and 1
  // treats them as outside, as (4, 1) shows.
  EXPECT_EQ(PointInPolygon2D(1, 1, sq, 0), 1);
  EXPECT_EQ(PointInPolygon2D(5, 1, sq, 0), 0);
  EXPECT_EQ(PointInPolygon2D(4, 1, sq, 0), 1);  // boundary
  EXPECT_EQ(PointInPolygon2D(4, 1, sq, 1), 0);
  EXPECT_EQ(PointOnPolygon2D(2, 4, sq), 1);
  EXPECT_EQ(PointOnPolygon3D(Point3D(2, 4, 0), sq), 1);
  EXPECT_EQ(PointOnPolygon3D(Point3D(2, 3, 0), sq), 0);
  // The first ray, to the middle height, would pass the vertex (0, 2).
  const std::vector<Point3D> diamond = {{0, 2, 0}, {2, 0, 0}, {4, 2, 0}, {2, 4, 0}};
  EXPECT_EQ(PointInPolygon2D(3, 2, diamond, 1), 1);
  // The point (3.9, 3.9) has x + y = 7.8, beyond the edge x + y = 6 between (4,2) and (2,4).
  EXPECT_EQ(PointInPolygon2D(3.9, 3.9, diamond, 1), 0);
  // A concave polygon against a brute-force area test on a grid.
  const std::vector<Point3D> ell = {{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}};
  // Samples sit at 0.25, 0.75, ..., 2.75, so none lies on an edge of the L shape and the boundary
  // flag cannot change an answer.
  for (double x = 0.25; x < 3; x += 0.5)
    for (double y = 0.25; y < 3; y += 0.5)
      EXPECT_EQ(PointInPolygon2D(x, y, ell, 1), (x < 1 || y < 1) ? 1 : 0) << x << "," << y;
  const std::int32_t list[] = {1, 2, 3, 4, 0};
  EXPECT_EQ(PointInNodeContour(2, 2, list, Coords, 1), 1);
  EXPECT_EQ(PointOnNodeContour(0, 2, list, Coords), 1);
  EXPECT_EQ(PointInPolygon2D(1, 1, {}, 0), 0);
}

TEST_F(PolygonPredicates, SegmentAgainstSquare) {
  const auto sq = Square(0, 0, 4, 4);
  int count = -1;
  // The segment from (-1,1) to (5,2) crosses the left and right edges, giving code 1 and count 2.
  // The diagonal only touches the corners (0,0) and (4,4): it gives code 3 and a count of 0.
  EXPECT_EQ(IntersectSegmentPolygon(-1, 1, 5, 2, sq, &count, nullptr, 0, nullptr), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(IntersectSegmentPolygon(-1, -1, 5, 5, sq, &count, nullptr, 0, nullptr), 3);  // through corners
  EXPECT_EQ(count, 0);
  EXPECT_EQ(IntersectSegmentPolygon(1, 1, 2, 2, sq, &count, nullptr, 0, nullptr), 0);  // wholly inside
  EXPECT_EQ(count, 0);

  std::vector<UserEleDataN2> pieces;
  const UserEleDataBas templ(7, 3, 2);
  // With a template, each piece copies its source, item and index (7, 3, 2). Flag 1 keeps only the
  // inside piece, from x = 0 to x = 4.
  EXPECT_EQ(IntersectSegmentPolygon(-1, 1, 5, 1, sq, &count, &pieces, 1, &templ), 1);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_DOUBLE_EQ(pieces[0].first.x, 0.0);
  EXPECT_DOUBLE_EQ(pieces[0].second.x, 4.0);
  EXPECT_EQ(pieces[0].source, 7);
  EXPECT_EQ(pieces[0].item, 3);
  EXPECT_EQ(pieces[0].index, 2);
  EXPECT_FALSE(pieces[0].isArc);
  pieces.clear();
  // Flag 0 keeps the two outside pieces, -1 to 0 and 4 to 5. Without a template a piece's source
  // is 0.
  IntersectSegmentPolygon(-1, 1, 5, 1, sq, &count, &pieces, 0, nullptr);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_DOUBLE_EQ(pieces[0].first.x, -1.0);
  EXPECT_DOUBLE_EQ(pieces[1].second.x, 5.0);
  EXPECT_EQ(pieces[1].source, 0);
  // From a boundary point outward, and across through two corners: the
  // contacts that coincide bound no zero-length piece.
  struct PieceCase { double x1, y1, x2, y2; int wantInside; std::size_t pieces; };
  // Each row gives the expected piece count. From the boundary point (4,2) outward there is one
  // outside piece and no inside piece. The diagonal gives two outside corner pieces, each sqrt(2)
  // long, and one inside piece, so every real piece is longer than 1.
  const PieceCase cases[] = {{4, 2, 6, 2, 0, 1}, {4, 2, 6, 2, 1, 0}, {-1, -1, 5, 5, 0, 2}, {-1, -1, 5, 5, 1, 1}};
  for (const PieceCase& c : cases) {
    pieces.clear();
    IntersectSegmentPolygon(c.x1, c.y1, c.x2, c.y2, sq, &count, &pieces, c.wantInside, nullptr);
    ASSERT_EQ(pieces.size(), c.pieces) << c.x1 << " " << c.wantInside;
    for (const UserEleDataN2& e : pieces) EXPECT_GT(Point2D(e.second).Distance(Point2D(e.first)), 1.0);
  }
  pieces.clear();
  // A segment wholly inside yields code 0 and no pieces, even when inside pieces are asked for.
  EXPECT_EQ(IntersectSegmentPolygon(1, 1, 2, 2, sq, &count, &pieces, 1, nullptr), 0);
  EXPECT_TRUE(pieces.empty());
}

TEST_F(PolygonPredicates, ContainmentAndCrossing) {
  const auto sq = Square(0, 0, 4, 4);
  // With mode 0 shared boundary is allowed and the square contains itself; with mode 1 it does
  // not. A square that overlaps only partly, or one that is smaller than the other, is not a
  // container.
  EXPECT_EQ(PolygonContainsPolygon(sq, sq, 0), 1);
  EXPECT_EQ(PolygonContainsPolygon(sq, sq, 1), 0);
  EXPECT_EQ(PolygonContainsPolygon(sq, Square(1, 1, 2, 2), 1), 1);
  EXPECT_EQ(PolygonContainsPolygon(sq, Square(3, 3, 5, 5), 0), 0);
  EXPECT_EQ(PolygonContainsPolygon(Square(1, 1, 2, 2), sq, 0), 0);
  EXPECT_EQ(PolygonEdgesCross(sq, Square(3, 3, 5, 5)), 1);
  EXPECT_EQ(PolygonEdgesCross(sq, Square(1, 1, 2, 2)), 0);
  // A hole touching the outline from inside: its edges touch, a shrunk copy
  // does not.
  const auto touching = Square(0, 1, 2, 2);
  EXPECT_EQ(PolygonEdgesCross(touching, sq), 1);
  // Shrinking by 0.01 pulls the touching square's left edge off x = 0, so no edges touch any more.
  EXPECT_EQ(ShrunkPolygonEdgesCross(touching, sq, 0.01), 0);
  const std::int32_t outer[] = {1, 2, 3, 4, 0};
  EXPECT_EQ(NodeContourContainsNodeContour(outer, outer, Coords, 0), 1);
}

TEST_F(PolygonPredicates, ShapesOfPolygons) {
  EXPECT_EQ(IsPolygonConvex({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), 1);
  EXPECT_EQ(IsPolygonConvex({{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}}), 0);
  EXPECT_EQ(IsPolygonConvex({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), 0);
  // The second argument 1 also requires the points to come in order along the line; with 0 only
  // collinearity is checked, so the out-of-order list passes. In the last call the point (1, 1.1,
  // 1) is off the line.
  EXPECT_EQ(IsPolylineStraight({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, 1), 1);
  EXPECT_EQ(IsPolylineStraight({{0, 0, 0}, {2, 2, 2}, {1, 1, 1}, {3, 3, 3}}, 1), 0);
  EXPECT_EQ(IsPolylineStraight({{0, 0, 0}, {2, 2, 2}, {1, 1, 1}, {3, 3, 3}}, 0), 1);
  EXPECT_EQ(IsPolylineStraight({{0, 0, 0}, {1, 1.1, 1}, {3, 3, 3}}, 0), 0);
  EXPECT_DOUBLE_EQ(PolygonPerimeter(Square(0, 0, 4, 4)), 16.0);
  double x0, y0, x1, y1;
  // An empty polygon returns 0 and writes zero bounds.
  EXPECT_EQ(PolygonBounds2D({}, x0, y0, x1, y1), 0);
  EXPECT_EQ(x1, 0.0);
  // Normal of a tilted counter-clockwise polygon: the right-hand normal.
  const std::vector<Point3D> tilted = {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}};
  // The tilted polygon lies in the plane z = x. Its unit normal is (-1, 0, 1)/sqrt(2), the sign
  // flips for the reversed order, and collinear points give the zero vector.
  const Point3D n = PolygonNormal3D(tilted, 1e-9);
  EXPECT_NEAR(n.x, -std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(n.z, std::sqrt(0.5), 1e-12);
  const std::vector<Point3D> reversed(tilted.rbegin(), tilted.rend());
  EXPECT_NEAR(PolygonNormal3D(reversed, 1e-9).z, -std::sqrt(0.5), 1e-12);
  EXPECT_EQ(PolygonNormal3D({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, 1e-9).Length(), 0.0);
}

TEST_F(PolygonPredicates, DistanceSortIsAStrictOrdering) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<Point2D> pts;
  for (int i = 0; i < 300; ++i) pts.push_back({u(rng), u(rng)});
  // These 100 points lie within 1e-7 of (0, 0.5) along x, so their distances nearly tie.
  for (int i = 0; i < 100; ++i) pts.emplace_back(1e-7 * u(rng), 0.5);  // near-ties well inside tolSq
  pts.emplace_back(NAN, 0);
  SortByDistanceFrom(pts, 0, 0.5);
  // The loop compares every adjacent pair except the last one, which would involve the NaN point
  // that is expected to end up last.
  for (std::size_t i = 0; i + 2 < pts.size(); ++i)
    EXPECT_LE(std::hypot(pts[i].x, pts[i].y - 0.5), std::hypot(pts[i + 1].x, pts[i + 1].y - 0.5));
  EXPECT_TRUE(std::isnan(pts.back().x));
}

std::vector<std::vector<std::int32_t>> g_split;
// Copies the list up to its zero terminator, then releases it with std::free. The callback
// therefore takes ownership of list, which must come from malloc-family allocation.
int KeepSplit(std::int32_t* list) {
  std::vector<std::int32_t> copy;
  for (const std::int32_t* it = list; *it != 0; ++it) copy.push_back(*it);
  g_split.push_back(copy);
  std::free(list);
  return 0;
}

TEST_F(PolygonPredicates, SplitAlongAChord) {
  g_nodes = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  const std::int32_t list[] = {1, 2, 3, 4, 0};
  g_split.clear();
  // The chord runs from new node 10 at (0.5,0.5) to new node 11 at (3.5,3.5) along the diagonal.
  // The callback receives the two contours in this order.
  EXPECT_EQ(SplitNodeContourAlongChord(10, 0.5, 0.5, 11, 3.5, 3.5, list, Coords, KeepSplit), 1);
  ASSERT_EQ(g_split.size(), 2u);
  EXPECT_EQ(g_split[0], (std::vector<std::int32_t>{1, 10, 11, 3, 4}));
  EXPECT_EQ(g_split[1], (std::vector<std::int32_t>{1, 2, 3, 11, 10}));
  g_split.clear();
  // An end at (5,5) lies outside the square, so the result is 0 and the callback is never called.
  EXPECT_EQ(SplitNodeContourAlongChord(10, 5, 5, 11, 3.5, 3.5, list, Coords, KeepSplit), 0);
  EXPECT_TRUE(g_split.empty());
}
}  // namespace
