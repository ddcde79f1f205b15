/*
 * Tests contour normals. A normal is computed per element from its nodes, and node normals are
 * area-weighted sums over the elements that use each node. The tests also cover the reverse flag,
 * the radial setting, node frames built from normals, and the polygon and corner-triple helpers.
 * AddNodes and AddElement write the nodes and the 0-based indices straight into the contour.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "KernelTestSupport.h"
#include "geometry/LocalFrame3D.h"
#include "modeller/kernel/ModContour.h"
#include "modeller/kernel/ModContourNormals.h"
#include "modeller/kernel/ModellerState.h"

namespace {

void AddNodes(ModContour& c, std::initializer_list<Point3D> points) {
  for (const Point3D& p : points) c.nodes.emplace_back(p);
}

// Bypasses ModContour::AddElement, so indices are 0-based and unchecked. That lets tests build
// elements that name no node.
void AddElement(ModContour& c, std::vector<std::int32_t> indices) {
  ModContourElem e;
  e.nodeIndices = std::move(indices);
  c.elements.push_back(e);
}

TEST(ContourNormals, UnitSquareElement) {
  ModContour c;
  AddNodes(c, {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0), Point3D(0, 1, 0), Point3D(5, 5, 5)});
  AddElement(c, {0, 1, 2, 3});
  // Presetting n to (9, 9, 9) shows that the call overwrites it.
  Point3D n(9, 9, 9);
  ASSERT_TRUE(c.GetElementNormal(0, n));
  ExpectNear(n, Point3D(0, 0, 1));

  for (const std::int32_t reverse : {0, 1}) {
    std::vector<Point3D> normals;
    EXPECT_EQ(c.ComputeNodeNormals(normals, reverse), 5);
    for (std::size_t k = 0; k < 4; ++k) ExpectNear(normals[k], Point3D(0, 0, reverse ? -1 : 1));
    // Node 4 at (5, 5, 5) is in no element. It stays zero with reverse as well, since only the
    // computed sums are flipped.
    ExpectNear(normals[4], Point3D());  // used by no element, with or without reverse
  }

  // Elements without a plane: five nodes, a node index naming no node, an
  // index past the elements.
  AddElement(c, {0, 1, 2, 3, 4});
  AddElement(c, {0, 1, 17});
  // Index 1 is the five-node element, 2 names node 17, and 3 and -1 lie outside the elements. Each
  // call fails and zeroes n.
  for (const std::int32_t i : {1, 2, 3, -1}) {
    n = Point3D(9, 9, 9);
    EXPECT_FALSE(c.GetElementNormal(i, n)) << i;
    ExpectNear(n, Point3D());
  }
  std::vector<Point3D> normals;
  c.ComputeNodeNormals(normals, 0);
  ExpectNear(normals[4], Point3D());  // the five-node element added nothing
  ExpectNear(normals[0], Point3D(0, 0, 1));

  LocalFrame3D frame;
  frame.Translate(Point3D(7, 7, 7));
  // Node 5 is past the five nodes and -1 is negative. Both return 0, and the frame keeps its
  // translation to (7, 7, 7).
  EXPECT_EQ(c.GetNodeFrame(5, frame, nullptr), 0);
  EXPECT_EQ(c.GetNodeFrame(-1, frame, &normals), 0);
  ExpectNear(frame.Origin(), Point3D(7, 7, 7));  // untouched
}

TEST(ContourNormals, PlanarMeshNormalsAllEqual) {
  // A 5 x 5 grid of spacing 0.5 in a tilted plane, meshed anticlockwise (seen
  // from the plane's normal) with every element shape: a 4-node and an
  // 8-node quadrilateral, then three 3-node triangles and a 6-node one.
  const Point3D normal = Point3D(1, 2, 3) / std::sqrt(14.0);
  const LocalFrame3D plane(Point3D(1, -1, 2), normal);
  ModContour c;
  // Nodes are numbered row by row, j * 5 + i, so node(4, 4) is 24.
  const auto node = [](int i, int j) { return j * 5 + i; };
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) c.nodes.emplace_back(plane.ToGlobal(Point3D(0.5 * i, 0.5 * j, 0)));
  AddElement(c, {node(0, 0), node(2, 0), node(2, 2), node(0, 2)});
  AddElement(c, {node(2, 0), node(3, 0), node(4, 0), node(4, 1), node(4, 2), node(3, 2), node(2, 2), node(2, 1)});
  AddElement(c, {node(0, 2), node(2, 2), node(2, 4)});
  AddElement(c, {node(0, 2), node(2, 4), node(0, 4)});
  AddElement(c, {node(2, 2), node(3, 2), node(4, 2), node(3, 3), node(2, 4), node(2, 3)});
  AddElement(c, {node(4, 2), node(4, 4), node(2, 4)});

  Point3D n;
  for (std::int32_t e = 0; e < 6; ++e) {
    ASSERT_TRUE(c.GetElementNormal(e, n)) << e;
    ExpectNear(n, normal, 1e-12);
  }
  std::vector<Point3D> normals;
  ASSERT_EQ(c.ComputeNodeNormals(normals, 0), 25);
  for (const std::int32_t k : {node(0, 0), node(2, 2), node(4, 4), node(3, 3), node(2, 1), node(0, 4)}) {
    ExpectNear(normals[static_cast<std::size_t>(k)], normal, 1e-12);
    // The node frame: orthonormal, right-handed, z along the normal, at the node.
    LocalFrame3D f;
    ASSERT_EQ(c.GetNodeFrame(k, f, &normals), 1);
    const Point3D x = f.AxisX(), y = f.AxisY(), z = f.AxisZ();
    EXPECT_NEAR(x.Length(), 1.0, 1e-12);
    EXPECT_NEAR(y.Length(), 1.0, 1e-12);
    EXPECT_NEAR(x.Dot(y), 0.0, 1e-12);
    ExpectNear(x.Cross(y), z, 1e-12);
    ExpectNear(z, normal, 1e-12);
    ExpectNear(f.Origin(), c.nodes[static_cast<std::size_t>(k)].position);
  }
  LocalFrame3D computed;
  // With no normals given, GetNodeFrame computes them itself.
  ASSERT_EQ(c.GetNodeFrame(node(3, 2), computed, nullptr), 1);  // normals computed on the way
  ExpectNear(computed.AxisZ(), normal, 1e-12);
}

TEST(ContourNormals, SharedNodesWeighByArea) {
  // Two triangles folded along A-B: one of area 1 facing +z, one of area 3
  // facing -y. The shared nodes take (0, -3, 1) / sqrt(10).
  ModContour c;
  AddNodes(c, {Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(1, 1, 0), Point3D(1, 0, 3)});
  AddElement(c, {0, 1, 2});
  // The second triangle's cross product is (2,0,0) x (1,0,3) = (0,-6,0), area 3, facing -y. Adding
  // it to area 1 along +z gives (0,-3,1) at the shared nodes.
  AddElement(c, {0, 1, 3});
  std::vector<Point3D> normals;
  c.ComputeNodeNormals(normals, 0);
  const Point3D shared = Point3D(0, -3, 1) / std::sqrt(10.0);
  ExpectNear(normals[0], shared);
  ExpectNear(normals[1], shared);
  ExpectNear(normals[2], Point3D(0, 0, 1));
  ExpectNear(normals[3], Point3D(0, -1, 0));
}

TEST(ContourNormals, WarpedQuadrilateralSplitsAtItsMiddle) {
  // Corners 0..2 follow the triangle (0, 1, 2), corner 3 the triangle (0, 2, 3).
  ModContour c;
  AddNodes(c, {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 1), Point3D(0, 1, 0)});
  AddElement(c, {0, 1, 2, 3});
  std::vector<Point3D> normals;
  c.ComputeNodeNormals(normals, 0);
  // Triangle (0,1,2) gives (1,0,0) x (1,1,1) = (0,-1,1), and triangle (0,2,3) gives (1,1,1) x
  // (0,1,0) = (-1,0,1). Corners 0 and 2 lie in both triangles yet take only the first, so corners
  // are not averaged over the split.
  const Point3D first = Point3D(0, -1, 1) / std::sqrt(2.0), second = Point3D(-1, 0, 1) / std::sqrt(2.0);
  for (std::size_t k = 0; k < 3; ++k) ExpectNear(normals[k], first);
  ExpectNear(normals[3], second);
  Point3D n;
  ASSERT_TRUE(c.GetElementNormal(0, n));
  ExpectNear(n, first);
}

TEST(ContourNormals, RadialNormalsPointAwayFromTheXAxis) {
  // The global setting is restored before any expectation runs, so a failing check cannot leave it
  // changed for later tests.
  const std::int32_t saved = ModellerState().settings.radialNodeNormals;
  ModellerState().settings.radialNodeNormals = 1;
  ModContour c;
  AddNodes(c, {Point3D(0, 2, 0), Point3D(3, 0, -2), Point3D(1, 1, 1), Point3D(4, 0, 0)});
  AddElement(c, {0, 1, 2});
  std::vector<Point3D> normals;
  c.ComputeNodeNormals(normals, 0);
  ModellerState().settings.radialNodeNormals = saved;
  // The radial normal is the node's (0, y, z) made unit length. Node (4, 0, 0) lies on the x axis
  // and gets zero.
  ExpectNear(normals[0], Point3D(0, 1, 0));
  ExpectNear(normals[1], Point3D(0, 0, -1));
  ExpectNear(normals[2], Point3D(0, 1, 1) / std::sqrt(2.0));
  ExpectNear(normals[3], Point3D());  // on the axis
}

TEST(ContourNormals, PolygonNormalsAndCornerTriples) {
  std::vector<Point3D> normals;
  // Flag 1 reverses the result: the anticlockwise rectangle gets -z instead of +z.
  PolygonNodeNormals({Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(2, 1, 0), Point3D(0, 1, 0)}, normals, 1);
  ASSERT_EQ(normals.size(), 4u);
  for (const Point3D& n : normals) ExpectNear(n, Point3D(0, 0, -1));
  PolygonNodeNormals({Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(3, 1, 0), Point3D(1, 2, 0), Point3D(0, 1, 0)},
                     normals, 1);
  ASSERT_EQ(normals.size(), 5u);
  for (const Point3D& n : normals) ExpectNear(n, Point3D());  // no corner triples for five points

  std::array<std::int32_t, 3> a{-1, -1, -1}, b{-1, -1, -1};
  // A count of 5 has no triples and leaves a untouched. The 8-node quadrilateral splits into
  // corners {0,2,4} and {0,4,6} along the diagonal from 0 to 4.
  EXPECT_FALSE(ElementCornerTriples(5, a, b));
  EXPECT_EQ(a[0], -1);
  ASSERT_TRUE(ElementCornerTriples(8, a, b));
  EXPECT_EQ(a, (std::array<std::int32_t, 3>{0, 2, 4}));
  EXPECT_EQ(b, (std::array<std::int32_t, 3>{0, 4, 6}));
}

}  // namespace
