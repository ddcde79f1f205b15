#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "mesh/surface/SurfaceMeshSmoothing.h"
#include "mesh/surface/SurfaceMeshTopology.h"
#include "modeller/kernel/ModContour.h"
#include "tests/mesh/surface/SurfaceMeshFixtures.h"

using namespace surface_test;

namespace {

double MeanShapeRatio(const ModContour& c) {
  double s = 0.0;
  for (std::int32_t e = 0; e < static_cast<std::int32_t>(c.elements.size()); ++e) s += ElementShapeRatio(c, e);
  return s / static_cast<double>(c.elements.size());
}

// Grid node (i, j) of an nx x ny grid.
std::size_t GridNode(int nx, int i, int j) { return static_cast<std::size_t>(j * (nx + 1) + i); }

TEST(SurfaceMeshSmoothing, PerturbedPlanarGridsImproveWithoutMovingTheBorderOrInverting) {
  const ToleranceScope tolerance(1e-10);
  const unsigned seed = TestSeed(3201);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> offset(-0.3, 0.3);
  constexpr int n = 6;

  for (const bool triangles : {true, false}) {
    SCOPED_TRACE(triangles ? "triangles" : "quadrilaterals");
    ModContour c;
    FillGrid(c, n, n, 1.0, 1.0, triangles, Flat);
    for (int j = 1; j < n; ++j)
      for (int i = 1; i < n; ++i) c.nodes[GridNode(n, i, j)].position += Point3D{offset(random), offset(random), 0.0};
    const std::vector<ModContourNode> before = c.nodes;
    const double quality = MeanShapeRatio(c);

    double moved = 0.0;
    for (int pass = 0; pass < 3; ++pass) SmoothSurfaceMesh(c);
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        const std::size_t k = GridNode(n, i, j);
        const bool border = i == 0 || j == 0 || i == n || j == n;
        if (border) EXPECT_TRUE(Same(c.nodes[k].position, before[k].position)) << i << ", " << j;
        EXPECT_NEAR(c.nodes[k].position.z, 0.0, 1e-12);
        moved += c.nodes[k].position.Distance(before[k].position);
      }
    EXPECT_GT(moved, 0.5);
    for (std::size_t e = 0; e < c.elements.size(); ++e) EXPECT_GT(SignedAreaXY(c, e), 0.0) << "element " << e;
    EXPECT_NEAR(TotalAreaXY(c), n * n, 1e-9);
    EXPECT_GT(MeanShapeRatio(c), quality);
  }
}

TEST(SurfaceMeshSmoothing, ARegularFanIsAFixedPoint) {
  ModContour c;
  c.nodes.emplace_back(Point3D(1, 2, 3));
  for (int k = 0; k < 6; ++k) {
    const double a = k * std::numbers::pi / 3.0;
    c.nodes.emplace_back(Point3D(1 + std::cos(a), 2 + std::sin(a), 3));
  }
  for (std::int32_t k = 1; k <= 6; ++k) AddElement(c, {0, k, k % 6 + 1});
  SmoothSurfaceMesh(c);
  ExpectNear(c.nodes[0].position, Point3D(1, 2, 3), 1e-14);
}

TEST(SurfaceMeshSmoothing, AMoveThatWouldInvertAnElementIsNotTaken) {
  // A star-shaped but non-convex ring: the area-weighted centre lies outside
  // the region from which the centre sees every ring edge.
  ModContour c;
  c.nodes.emplace_back(Point3D());
  const double ring[6][2] = {{0.3, 0.0}, {0.7, 1.6}, {-0.8, 1.6}, {-0.8, 0.2}, {-0.3, -0.5}, {0.9, -0.8}};
  for (const auto& p : ring) c.nodes.emplace_back(Point3D(p[0], p[1], 0.0));
  for (std::int32_t k = 1; k <= 6; ++k) AddElement(c, {0, k, k % 6 + 1});
  const double area = TotalAreaXY(c);
  SmoothSurfaceMesh(c);
  ExpectNear(c.nodes[0].position, Point3D(), 0.0);
  for (std::size_t e = 0; e < c.elements.size(); ++e) EXPECT_GT(SignedAreaXY(c, e), 0.0) << e;
  EXPECT_NEAR(TotalAreaXY(c), area, 1e-12);
}

TEST(SurfaceMeshSmoothing, NodesAtACreaseStay) {
  // A 6 x 4 strip folded by 90 degrees along u = 3: the nodes on the fold and
  // next to it have neighbours whose normals tilt by 45 degrees.
  const ToleranceScope tolerance(1e-10);
  constexpr int nx = 6, ny = 4;
  ModContour c;
  FillGrid(c, nx, ny, 1.0, 1.0, true,
           [](double u, double v) { return u <= 3.0 ? Point3D(u, v, 0.0) : Point3D(3.0, v, u - 3.0); });
  const unsigned seed = TestSeed(3202);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> offset(-0.2, 0.2);
  for (int j = 1; j < ny; ++j)
    for (int i = 1; i < nx; ++i) {
      const double d = offset(random);
      c.nodes[GridNode(nx, i, j)].position += i == 3 ? Point3D(0, d, 0) : i < 3 ? Point3D(d, d, 0) : Point3D(0, d, d);
    }
  const std::vector<ModContourNode> before = c.nodes;
  SmoothSurfaceMesh(c);
  bool farNodesMoved = false;
  for (int j = 1; j < ny; ++j)
    for (int i = 1; i < nx; ++i) {
      const std::size_t k = GridNode(nx, i, j);
      if (i >= 2 && i <= 4)
        EXPECT_TRUE(Same(c.nodes[k].position, before[k].position)) << i << ", " << j;
      else
        farNodesMoved = farNodesMoved || !Same(c.nodes[k].position, before[k].position);
    }
  EXPECT_TRUE(farNodesMoved);
}

TEST(SurfaceMeshSmoothing, ADegenerateElementEndsThePass) {
  const ToleranceScope tolerance(1e-10);
  constexpr int n = 4;
  ModContour c;
  FillGrid(c, n, n, 1.0, 1.0, true, Flat);
  // Node (1, 1), the first interior node, keeps a fan triangle whose three
  // corners coincide; node (3, 3), later in node order, is displaced.
  c.nodes[GridNode(n, 2, 1)].position = c.nodes[GridNode(n, 1, 1)].position;
  c.nodes[GridNode(n, 2, 2)].position = c.nodes[GridNode(n, 1, 1)].position;
  c.nodes[GridNode(n, 3, 3)].position += Point3D(0.3, -0.2, 0.0);
  const std::vector<ModContourNode> before = c.nodes;
  SmoothSurfaceMesh(c);
  for (std::size_t k = 0; k < c.nodes.size(); ++k) EXPECT_TRUE(Same(c.nodes[k].position, before[k].position)) << k;
}

// ---- Sliver collapse ------------------------------------------------------------

TEST(SurfaceMeshSmoothing, ASliverCollapsesIntoItsShortEdgeAndTheMeshStaysConforming) {
  const ToleranceScope tolerance(1e-10);
  constexpr int n = 4;
  ModContour c;
  FillGrid(c, n, n, 1.0, 1.0, true, Flat);
  // Interior node (2, 2) pulled next to (2, 1): the triangles on their
  // common edge become slivers.
  const auto removed = static_cast<std::int32_t>(GridNode(n, 2, 2));
  const auto kept = static_cast<std::int32_t>(GridNode(n, 2, 1));
  c.nodes[static_cast<std::size_t>(removed)].position = Point3D(2.0, 1.05, 0.0);
  const std::size_t nodeCount = c.nodes.size();
  c.CollapseSliverTriangles();

  ASSERT_EQ(c.elements.size(), 2u * n * n);  // emptied elements keep their places
  EXPECT_EQ(c.nodes.size(), nodeCount);      // the merged node stays, unused
  EXPECT_EQ(CheckSurfaceMesh(c), "");
  int emptied = 0;
  for (std::size_t e = 0; e < c.elements.size(); ++e) {
    const auto& nodes = c.elements[e].nodeIndices;
    if (nodes.empty()) {
      ++emptied;
      continue;
    }
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), removed), 0) << e;
    EXPECT_GT(SignedAreaXY(c, e), 0.0) << e;
  }
  EXPECT_EQ(emptied, 2);
  EXPECT_NEAR(TotalAreaXY(c), n * n, 1e-12);
  NodeElementIncidence incidence;
  BuildContourNodeElementIncidence(c, incidence);
  EXPECT_EQ(incidence[static_cast<std::size_t>(kept)].size(), 8u);  // 6 - 2 slivers + 4 of the merged node
}

TEST(SurfaceMeshSmoothing, OnlyASliverWhoseFarCornerIsInteriorCollapses) {
  const ToleranceScope tolerance(1e-10);
  // A hexagon fan around node 0. Rim nodes 1 and 2 drawn together make the
  // sliver (0, 1, 2) whose short edge 1-2 ends at rim node 2: it stays. The
  // centre drawn next to rim node 4 makes slivers whose short edge ends at the
  // interior centre: the centre merges into node 4.
  const struct {
    const char* name;
    bool rimPair;
    int emptied;
  } cases[] = {{"far corner on the rim", true, 0}, {"far corner interior", false, 2}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    ModContour c;
    c.nodes.emplace_back(Point3D());
    for (int k = 0; k < 6; ++k) {
      const double a = k * std::numbers::pi / 3.0 + (t.rimPair && k == 1 ? 0.95 : 0.0);
      c.nodes.emplace_back(Point3D(std::cos(a), std::sin(a), 0.0));
    }
    for (std::int32_t k = 1; k <= 6; ++k) AddElement(c, {0, k, k % 6 + 1});
    if (!t.rimPair) c.nodes[0].position = 0.97 * c.nodes[4].position;
    const double area = TotalAreaXY(c);
    c.CollapseSliverTriangles();
    int emptied = 0;
    for (std::size_t e = 0; e < c.elements.size(); ++e) {
      if (c.elements[e].nodeIndices.empty()) {
        ++emptied;
        continue;
      }
      EXPECT_GT(SignedAreaXY(c, e), 0.0) << e;
    }
    EXPECT_EQ(emptied, t.emptied);
    EXPECT_EQ(CheckSurfaceMesh(c), "");
    EXPECT_NEAR(TotalAreaXY(c), area, 1e-12);
  }
}

TEST(SurfaceMeshSmoothing, ASliverNamingNoNodeSpreadsNothing) {
  // A hexagon fan whose rim node 1 is named 99 (no such node) in both its
  // elements: the centre still counts as interior, and the element
  // (99, 0, 2) measures as a sliver whose short edge runs from 99 to the
  // centre. Merging the centre into 99 would spread the bad index.
  const ToleranceScope tolerance(1e-10);
  ModContour c;
  c.nodes.emplace_back(Point3D());
  for (int k = 0; k < 6; ++k) {
    const double a = k * std::numbers::pi / 3.0;
    c.nodes.emplace_back(Point3D(std::cos(a), std::sin(a), 0.0));
  }
  AddElement(c, {99, 0, 2});
  for (std::int32_t k = 2; k <= 5; ++k) AddElement(c, {0, k, k + 1});
  AddElement(c, {0, 6, 99});
  const std::vector<ModContourElem> before = c.elements;
  c.CollapseSliverTriangles();
  for (std::size_t e = 0; e < before.size(); ++e) EXPECT_EQ(c.elements[e].nodeIndices, before[e].nodeIndices) << e;
}

TEST(SurfaceMeshSmoothing, NothingCollapsesInAMeshWithoutArea) {
  ModContour c;
  AddNodes(c, {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(2, 0, 0)});
  AddElement(c, {0, 1, 2});
  AddElement(c, {0, 5, 9});  // names no node
  c.CollapseSliverTriangles();
  EXPECT_EQ(c.elements[0].nodeIndices, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(c.elements[1].nodeIndices, (std::vector<std::int32_t>{0, 5, 9}));
  ModContour empty;
  empty.CollapseSliverTriangles();
  SmoothSurfaceMesh(empty);
  SmoothSurfaceMesh(c);
  EXPECT_TRUE(Same(c.nodes[1].position, Point3D(1, 0, 0)));
}

}  // namespace
