/*
 * Tests the surface-mesh topology helpers on small hand-built contours. They cover the per-node
 * element incidence lists and the neighbour, shared-element and interior-node queries built on
 * them, element measures and corner sums, node replacement, the node-frame crease check, and
 * IndexOrder sorting. Incidence must be rebuilt with BuildContourNodeElementIncidence whenever
 * nodes or elements change before it is queried again. Elements that name nodes the contour lacks
 * are checked to give zero or empty results rather than fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/GeomTolerance.h"
#include "mesh/surface/SurfaceMeshTopology.h"
#include "modeller/kernel/ModContour.h"
#include "tests/mesh/surface/SurfaceMeshFixtures.h"

using namespace surface_test;

namespace {

// A regular hexagon of unit radius around node 0, as a closed fan of six
// anticlockwise triangles (0, k, k + 1).
void FillHexagonFan(ModContour& c) {
  c.nodes.emplace_back(Point3D());
  for (int k = 0; k < 6; ++k) {
    const double a = k * std::numbers::pi / 3.0;
    c.nodes.emplace_back(Point3D(std::cos(a), std::sin(a), 0.0));
  }
  // The k % 6 + 1 wrap makes the last triangle (0, 6, 1), so the fan closes and node 0 has no open
  // edge.
  for (std::int32_t k = 1; k <= 6; ++k) AddElement(c, {0, k, k % 6 + 1});
}

TEST(SurfaceMeshTopology, IncidenceAndInteriorNodesOfAHexagonFan) {
  ModContour c;
  FillHexagonFan(c);
  NodeElementIncidence incidence;
  BuildContourNodeElementIncidence(c, incidence);
  // Seven nodes give seven lists plus one spare, and the spare is never filled.
  ASSERT_EQ(incidence.size(), 8u);  // node count + 1
  EXPECT_EQ(incidence[0], (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
  // Node 1 lies in element 0, (0, 1, 2), and in the closing element 5, (0, 6, 1).
  EXPECT_EQ(incidence[1], (std::vector<std::int32_t>{0, 5}));
  EXPECT_TRUE(incidence[7].empty());

  NeighbourCounts counts;
  EXPECT_TRUE(IsInteriorNode(c, 0, incidence, counts));
  // Each rim node lies on open outer edges, so none is interior.
  for (std::int32_t n = 1; n <= 6; ++n) EXPECT_FALSE(IsInteriorNode(c, n, incidence, counts)) << n;
  EXPECT_FALSE(IsInteriorNode(c, 7, incidence, counts));   // the spare list: used by nothing
  EXPECT_FALSE(IsInteriorNode(c, -1, incidence, counts));  // no such node

  std::vector<std::int32_t> neighbours;
  NodeNeighbours(c, incidence, 0, neighbours);
  EXPECT_EQ(neighbours, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));

  std::vector<std::int32_t> shared;
  SharedElements(0, 3, incidence, shared);
  // Element 1 is (0, 2, 3) and element 2 is (0, 3, 4), the only two triangles holding both nodes.
  EXPECT_EQ(shared, (std::vector<std::int32_t>{1, 2}));

  // One fan element replaced by a five-node element: the centre is no longer
  // surrounded by triangles and quadrilaterals only.
  c.nodes.emplace_back(Point3D(0.8, 0.2, 0.0));
  // The element repeats node 1 and has five nodes, which rules out the centre as interior.
  c.elements[0].nodeIndices = {0, 1, 7, 1, 2};
  // Node 7 was added, so the old incidence is one list short and must be rebuilt.
  BuildContourNodeElementIncidence(c, incidence);
  EXPECT_FALSE(IsInteriorNode(c, 0, incidence, counts));
}

TEST(SurfaceMeshTopology, NeighboursWithinElements) {
  ModContour c;
  AddNodes(c, {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0), Point3D(0, 1, 0), Point3D(2, 0, 0)});
  // Nodes 10 to 13 do not exist, and adjacency is read from the index list alone.
  AddElement(c, {10, 11, 12, 13});  // the quadrilateral (a, b, c, d)
  AddElement(c, {1, 4, 2});

  std::int32_t previous = 0, next = 0, opposite = 0;
  // Node 11 sits at position 1, so its opposite is two steps on, at position 3.
  ASSERT_TRUE(ElementNodeAdjacency(c, 0, 11, previous, next, opposite));
  EXPECT_EQ(previous, 10);
  EXPECT_EQ(next, 12);
  EXPECT_EQ(opposite, 13);
  // In the triangle (1, 4, 2), the previous node of position 0 wraps to the last node, and a
  // triangle has no opposite, so -1 is returned.
  ASSERT_TRUE(ElementNodeAdjacency(c, 1, 1, previous, next, opposite));
  EXPECT_EQ(previous, 2);
  EXPECT_EQ(next, 4);
  EXPECT_EQ(opposite, -1);
  // Node 3 is not in element 1, and element 2 does not exist.
  EXPECT_FALSE(ElementNodeAdjacency(c, 1, 3, previous, next, opposite));
  EXPECT_FALSE(ElementNodeAdjacency(c, 2, 1, previous, next, opposite));

  std::int32_t before = -7, after = -7;
  // For node 2 at the end of (1, 4, 2), the following neighbour wraps round to 1.
  EXPECT_EQ(ElementNodeNeighbours(c.elements[1].nodeIndices, 2, before, after), 2);
  EXPECT_EQ(before, 4);
  EXPECT_EQ(after, 1);
  // Neither 3 nor 4 nodes: not looked into.
  EXPECT_EQ(ElementNodeNeighbours(std::vector<std::int32_t>{1, 2}, 1, before, after), -1);
  EXPECT_EQ(ElementNodeNeighbours(std::vector<std::int32_t>{1, 2, 3, 4, 5}, 1, before, after), -1);

  NeighbourCounts counts;
  // Entries keep first-seen order: node 5 first with count 3, then node 3 with count 1.
  for (const std::int32_t n : {5, 3, 5, 5}) CountNeighbourOccurrence(n, counts);
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0].node, 5);
  EXPECT_EQ(counts[0].count, 3);
  EXPECT_EQ(counts[1].count, 1);
}

TEST(SurfaceMeshTopology, ElementMeasuresHaveTheirGeometricValues) {
  const ToleranceScope tolerance(1e-10);
  const double h = std::sqrt(3.0) / 2.0;
  ModContour c;
  AddNodes(c, {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(0.5, h, 0),  // equilateral
               Point3D(3, 0, 1), Point3D(7, 0, 1), Point3D(3, 3, 1),     // 3-4-5 right triangle
               Point3D(0, 0, 2), Point3D(4, 0, 2), Point3D(3, 2, 2), Point3D(1, 2, 2),  // trapezoid
               Point3D(0, 0, 5), Point3D(1e-12, 0, 5), Point3D(0, 1e-12, 5)});          // below tol
  AddElement(c, {0, 1, 2});
  AddElement(c, {3, 4, 5});
  AddElement(c, {6, 7, 8, 9});
  AddElement(c, {10, 11, 12});
  AddElement(c, {3, 4});  // two nodes: two edges, no area

  EXPECT_NEAR(ElementArea(c, 0), std::sqrt(3.0) / 4.0, 1e-14);
  // The ratio is 2 x area / longest edge squared: 2(sqrt3/4)/1 = sqrt3/2 here, and 2 x 6 / 25 =
  // 12/25 for the 3-4-5 triangle.
  EXPECT_NEAR(ElementShapeRatio(c, 0), std::sqrt(3.0) / 2.0, 1e-14);
  EXPECT_NEAR(ElementArea(c, 1), 6.0, 1e-14);
  // Edges are numbered from each node to the next: edge 0 is 3-4 (length 4), edge 1 is 4-5 (length
  // 5), edge 2 is 5-3 (length 3).
  EXPECT_EQ(ShortestElementEdge(c, 1), 2);  // 5-3 (length 3)
  EXPECT_EQ(LongestElementEdge(c, 1), 1);   // the hypotenuse
  EXPECT_NEAR(ElementEdgeLength(c, 1, 1), 5.0, 1e-14);
  // (4 + 5 + 3) / 3 = 4.
  EXPECT_NEAR(MeanElementEdgeLength(c, 1), 4.0, 1e-14);
  EXPECT_NEAR(ElementShapeRatio(c, 1), 12.0 / 25.0, 1e-14);
  EXPECT_NEAR(ElementArea(c, 2), 6.0, 1e-14);  // (4 + 2) / 2 x 2
  // The area, about 5e-25, is below the 1e-10 tolerance, so the ratio is 0.
  EXPECT_EQ(ElementShapeRatio(c, 3), 0.0);

  // A two-node element has edges 3-4 and 4-3, each of length 4, and no edge 2.
  EXPECT_EQ(ElementArea(c, 4), 0.0);
  EXPECT_EQ(ElementCornerSum(c, 4).Length(), 0.0);
  EXPECT_NEAR(ElementEdgeLength(c, 4, 1), 4.0, 1e-14);  // back from node 4 to node 3
  EXPECT_NEAR(MeanElementEdgeLength(c, 4), 4.0, 1e-14);
  EXPECT_EQ(ElementEdgeLength(c, 4, 2), 0.0);
  std::int32_t a = 0, b = 0;
  EXPECT_FALSE(ElementEdgeNodes(c, 9, 0, a, b));

  // Corner sums: three times the centroid of a triangle; the area-weighted
  // mean of the two triangles of a quadrilateral.
  ExpectNear(ElementCornerSum(c, 1), Point3D(13, 3, 3), 1e-14);
  // Triangle (6, 7, 9) spans (0,0), (4,0), (1,2), giving area 4 and corner sum (5, 2, 6). Triangle
  // (8, 7, 9) spans (3,2), (4,0), (1,2), giving area 2 and corner sum (8, 4, 6).
  const double a1 = 4.0, a2 = 2.0;  // triangles (0, 1, 3) and (2, 1, 3)
  const Point3D s1(5, 2, 6), s2(8, 4, 6);
  ExpectNear(ElementCornerSum(c, 2), (a1 * s1 + a2 * s2) / (a1 + a2), 1e-14);

  double meanEdge = 0.0, meanArea = 0.0;
  std::vector<double> edges, areas;
  // Per-element values cover all five elements. The total area is sqrt3/4 + 6 + 6 + the tiny area
  // + 0.
  c.MeanEdgeAndArea(meanEdge, meanArea, &edges, &areas);
  ASSERT_EQ(areas.size(), 5u);
  EXPECT_NEAR(meanArea, (std::sqrt(3.0) / 4.0 + 12.0 + ElementArea(c, 3)) / 5.0, 1e-14);
  EXPECT_NEAR(edges[1], 4.0, 1e-14);
  // The mean edge averages the per-element mean edge lengths, not the individual edges.
  EXPECT_NEAR(meanEdge, (edges[0] + edges[1] + edges[2] + edges[3] + edges[4]) / 5.0, 1e-14);
  ModContour empty;
  // An empty contour gives zero means without dividing by zero, and null output arrays are
  // accepted.
  empty.MeanEdgeAndArea(meanEdge, meanArea, nullptr, nullptr);
  EXPECT_EQ(meanEdge, 0.0);
  EXPECT_EQ(meanArea, 0.0);
}

TEST(SurfaceMeshTopology, MeshCentreAndNodeReplacement) {
  ModContour c;
  FillGrid(c, 2, 1, 1.0, 1.0, false, Flat);
  AddElement(c, {0, 1});  // neither a triangle nor a quadrilateral: not counted
  // Two unit squares: corner sums 3 x (0.5, 0.5) and 3 x (1.5, 0.5).
  ExpectNear(MeshCornerSumMean(c), Point3D(3.0, 1.5, 0.0), 1e-14);
  EXPECT_EQ(MeshCornerSumMean(ModContour()).Length(), 0.0);

  // Every occurrence of node 1 is rewritten, even where this repeats node 4 within one element.
  ReplaceNodeInElements(c, 1, 4);
  EXPECT_EQ(c.elements[0].nodeIndices, (std::vector<std::int32_t>{0, 4, 4, 3}));
  EXPECT_EQ(c.elements[2].nodeIndices, (std::vector<std::int32_t>{0, 4}));
}

TEST(SurfaceMeshTopology, NodeFrameRefusesACreaseBeyondAbout41Degrees) {
  ModContour c;
  FillHexagonFan(c);
  NodeElementIncidence incidence;
  BuildContourNodeElementIncidence(c, incidence);
  std::vector<Point3D> normals;
  c.ComputeNodeNormals(normals, 0);

  LocalFrame3D frame;
  // The final true turns on the crease test against neighbour normals.
  ASSERT_TRUE(CheckNodeFrame(c, 0, incidence, frame, normals, true));
  ExpectNear(frame.AxisZ(), Point3D(0, 0, 1));
  ExpectNear(frame.Origin(), Point3D());

  // A neighbour's normal tilted by the angle (degrees): z = cos(angle) in
  // the centre's frame, refused below 0.75 (41.4 degrees).
  const struct {
    double degrees;
    bool accepted;
  } cases[] = {{0.0, true}, {30.0, true}, {41.0, true}, {42.0, false}, {90.0, false}, {180.0, false}};
  for (const auto& t : cases) {
    std::vector<Point3D> tilted = normals;
    const double a = t.degrees * std::numbers::pi / 180.0;
    // Node 4's normal is rotated about y: cos 41 deg = 0.755 passes the 0.75 limit, and cos 42 deg
    // = 0.743 fails it.
    tilted[4] = Point3D(std::sin(a), 0.0, std::cos(a));
    EXPECT_EQ(CheckNodeFrame(c, 0, incidence, frame, tilted, true), t.accepted) << t.degrees;
    // With the crease test off, any tilt is accepted.
    EXPECT_TRUE(CheckNodeFrame(c, 0, incidence, frame, tilted, false)) << t.degrees;
  }
  EXPECT_FALSE(CheckNodeFrame(c, 9, incidence, frame, normals, false));  // no such node
}

TEST(SurfaceMeshTopology, ElementsNamingNoNodeAreToleratedEverywhere) {
  ModContour c;
  AddNodes(c, {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(0, 1, 0)});
  AddElement(c, {0, 1, 2});
  // Indices 99 and -4 are out of range, so element 1 is listed only under node 0.
  AddElement(c, {0, 99, -4});
  NodeElementIncidence incidence;
  BuildContourNodeElementIncidence(c, incidence);
  ASSERT_EQ(incidence.size(), 4u);
  EXPECT_EQ(incidence[0], (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(incidence[1], (std::vector<std::int32_t>{0}));
  EXPECT_EQ(ElementArea(c, 1), 0.0);
  EXPECT_EQ(ElementEdgeLength(c, 1, 0), 0.0);
  EXPECT_EQ(ElementShapeRatio(c, 1), 0.0);
  EXPECT_EQ(ElementCornerSum(c, 1).Length(), 0.0);
  // Node 7 does not exist, so the area is 0.
  EXPECT_EQ(NodeTriangleArea(c, 0, 1, 7), 0.0);
  NeighbourCounts counts;
  EXPECT_FALSE(IsInteriorNode(c, 0, incidence, counts));
  std::vector<std::int32_t> neighbours;
  NodeNeighbours(c, incidence, 0, neighbours);
  // Neighbours come in order of first appearance, including the invalid indices, so -4 follows 99.
  EXPECT_EQ(neighbours, (std::vector<std::int32_t>{1, 2, 99, -4}));
}

TEST(SurfaceMeshTopology, IndexOrderSortsIndicesByTheirValues) {
  const std::vector<double> values{3.0, -1.0, 2.0, -1.0};
  // The constructor refills indices with 0..n-1, dropping the previous contents.
  std::vector<std::int32_t> indices{7, 7};
  const IndexOrder order(values, indices);
  EXPECT_EQ(indices, (std::vector<std::int32_t>{0, 1, 2, 3}));
  // A stable sort keeps the tied -1 entries (indices 1 and 3) in their original order.
  std::stable_sort(indices.begin(), indices.end(), order);
  EXPECT_EQ(indices, (std::vector<std::int32_t>{1, 3, 2, 0}));
}

}  // namespace
