/*
 * Tests how MH_Grid turns marked cells of a square into a regular quad region. SquareRegion feeds
 * the mesh a 10 x 10 input loop and, optionally, a node set. It then builds a grid of step 1,
 * snaps free nodes, marks every loop and expands the marks. Build runs BuildRegion into emptied
 * holes, elements and segments. The tests check the quads, the border segments, the node kinds and
 * the hole points that result.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "mesh/delaunay/GrowBitSet.h"
#include "mesh/delaunay/MH_Grid.h"
#include "mesh/delaunay/MH_Loop.h"
#include "mesh/delaunay/MH_Pools.h"
#include "mesh/delaunay/MH_RegularMesh.h"

namespace {

// The square [0, 10]^2 marked on a grid of h = 1 with the boundary factor
// 0.96 (origin (-1, -1), 12 x 12 cells).
struct SquareRegion {
  MH_RegularMesh mesh;
  MH_Grid grid;

  // The four corners take node indices 0 to 3, so the first free node is index 4. The contour's
  // nodes are gathered into contourSet before SnapFreeNodes runs, with a tolerance of 1e-8.
  explicit SquareRegion(int layers = 0, int16_t flags = 0, std::vector<std::pair<double, double>> free = {}) {
    MH_Loop loop(&mesh);
    for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}}) {
      MH_Node n(x, y, 0);
      n.kind = MH_KindInput;
      loop.AddNode(int32_t(mesh.nodes.Add(n)));
    }
    mesh.loops.push_back(loop);
    if (!free.empty()) {
      MH_Loop set(&mesh);
      set.SetNodeSetFlag(1);
      for (auto [x, y] : free) {
        MH_Node n(x, y, 0);
        n.kind = MH_KindInput;
        set.AddNode(int32_t(mesh.nodes.Add(n)));
      }
      mesh.loops.push_back(set);
    }
    MH_Box box;
    box.Add(0, 0);
    box.Add(10, 10);
    grid.Create(box, 1.0);
    grid.SetFlags(flags);
    GrowBitSet contourSet;
    mesh.loops[0].MarkNodes(contourSet);
    grid.SnapFreeNodes(mesh.nodes, contourSet, 1e-8);
    for (MH_Loop& l : mesh.loops) grid.MarkLoop(l, 0.96);
    grid.ExpandMarks(layers);
  }
  // The three outputs are cleared first so Build can run again on the same grid, as the
  // caught-border test does.
  void Build() {
    mesh.holes.Clear();
    mesh.elements.Clear();
    mesh.segments.Clear();
    grid.BuildRegion(mesh.nodes, mesh.holes, mesh.elements, mesh.segments);
  }
  std::vector<MH_Element> Quads() {
    std::vector<MH_Element> q;
    for (uint32_t k = 0; k < mesh.elements.Count(); ++k) q.push_back(mesh.elements.At(k));
    return q;
  }
  // Shoelace sum, positive for counter-clockwise order. The square (1,1),(2,1),(2,2),(1,2) gives
  // 0.5 * 2 = 1.
  double Area(const MH_Element& e) {
    double a = 0;
    for (int k = 0; k < e.count; ++k) {
      const MH_Node& p = mesh.nodes.At(uint32_t(e.nodes[k]));
      const MH_Node& q = mesh.nodes.At(uint32_t(e.nodes[(k + 1) % e.count]));
      a += p.x * q.y - p.y * q.x;
    }
    return 0.5 * a;
  }
};

TEST(RegularRegion, SquareGivesUnitQuadsOnTheInnerLattice) {
  struct Case {
    int layers;
    double lo, hi;
    uint32_t quads, segments;
  };
  // With no extra layers the lattice spans [1, 9]: 8 * 8 = 64 quads and 4 * 8 = 32 border edges.
  // One layer shrinks it to [2, 8]: 36 quads and 24 edges.
  for (const Case& c : {Case{0, 1, 9, 64, 32}, Case{1, 2, 8, 36, 24}}) {
    SquareRegion r(c.layers);
    r.Build();
    const auto quads = r.Quads();
    EXPECT_EQ(quads.size(), c.quads);
    double area = 0;
    for (const MH_Element& q : quads) {
      ASSERT_EQ(q.count, 4);
      EXPECT_DOUBLE_EQ(r.Area(q), 1.0);  // counter-clockwise unit squares
      area += r.Area(q);
      for (int k = 0; k < 4; ++k) {
        const MH_Node& n = r.mesh.nodes.At(uint32_t(q.nodes[k]));
        EXPECT_GE(n.x, c.lo);
        EXPECT_LE(n.x, c.hi);
        EXPECT_GE(n.y, c.lo);
        EXPECT_LE(n.y, c.hi);
      }
    }
    EXPECT_DOUBLE_EQ(area, (c.hi - c.lo) * (c.hi - c.lo));
    // The input corners stay, so for layers 0 the count is 4 + 9 * 9 = 85.
    const uint32_t side = uint32_t(c.hi - c.lo) + 1;
    EXPECT_EQ(r.mesh.nodes.Count(), 4u + side * side);

    // Border segments run along the region's border; their ends become kind 2.
    ASSERT_EQ(r.mesh.segments.Count(), c.segments);
    std::set<int32_t> border;
    for (uint32_t s = 0; s < r.mesh.segments.Count(); ++s) {
      const MH_Segment seg = r.mesh.segments.At(s);
      const MH_Node& a = r.mesh.nodes.At(uint32_t(seg.nodes[0]));
      const MH_Node& b = r.mesh.nodes.At(uint32_t(seg.nodes[1]));
      EXPECT_DOUBLE_EQ(a.Distance(b), 1.0);
      const bool onBorder = (a.x == c.lo && b.x == c.lo) || (a.x == c.hi && b.x == c.hi) ||
                            (a.y == c.lo && b.y == c.lo) || (a.y == c.hi && b.y == c.hi);
      EXPECT_TRUE(onBorder);
      border.insert(seg.nodes[0]);
      border.insert(seg.nodes[1]);
    }
    // Starts at 4 to skip the input corners, whose kind is left as input.
    for (uint32_t k = 4; k < r.mesh.nodes.Count(); ++k)
      EXPECT_EQ(r.mesh.nodes.At(k).kind, border.count(int32_t(k)) ? MH_KindBorder : MH_KindLattice) << k;

    ASSERT_EQ(r.mesh.holes.Count(), 1u);
    // One hole point per connected part, at the centre of its lower-left cell, e.g. (1.5, 1.5)
    // when layers is 0.
    EXPECT_EQ(r.mesh.holes.At(0).x, c.lo + 0.5);
    EXPECT_EQ(r.mesh.holes.At(0).y, c.lo + 0.5);
    EXPECT_EQ(r.mesh.holes.At(0).kind, MH_KindHolePoint);
  }
}

TEST(RegularRegion, EachConnectedPartGetsOneHolePoint) {
  SquareRegion r;
  // Marking a full column of cells cuts the region into two parts and removes 8 of the 64 quads,
  // leaving 56.
  for (int j = 1; j <= 12; ++j) r.grid.SetCellMark(6, j, 1);  // the column x in [4, 5]
  r.Build();
  EXPECT_EQ(r.mesh.holes.Count(), 2u);
  EXPECT_EQ(r.Quads().size(), 56u);
}

TEST(RegularRegion, FreeNodeOnALatticePointBecomesItsNode) {
  // The offset 5e-9 is inside the snap tolerance of 1e-8, and flag bit 1 enables snapping. The
  // node then serves lattice point (3, 4), so only 80 of the 81 lattice nodes are added.
  SquareRegion r(0, /*flags=*/1, {{3.0 + 5e-9, 4.0}});
  const uint32_t freeIndex = 4;
  EXPECT_EQ(r.mesh.nodes.At(freeIndex).x, 3.0);  // moved exactly onto the point
  r.Build();
  // 81 lattice points, one of them served by the free node.
  EXPECT_EQ(r.mesh.nodes.Count(), 5u + 80u);
  int uses = 0;
  for (const MH_Element& q : r.Quads())
    for (int k = 0; k < 4; ++k) uses += q.nodes[k] == int32_t(freeIndex);
  // An interior lattice point is a corner of exactly four unit quads.
  EXPECT_EQ(uses, 4);
  EXPECT_EQ(r.Quads().size(), 64u);

  // Without flag bit 1 the free node is not snapped and marks its cells.
  SquareRegion plain(0, 0, {{3.0 + 5e-9, 4.0}});
  EXPECT_EQ(plain.mesh.nodes.At(freeIndex).x, 3.0 + 5e-9);
  plain.Build();
  // The unsnapped node marks the four cells around (3, 4): 64 - 4 = 60.
  EXPECT_EQ(plain.Quads().size(), 60u);
}

TEST(RegularRegion, CellsAtACaughtBorderNodeLeaveTheRegion) {
  SquareRegion r;
  r.Build();
  // The border node at (1, 5) was caught on a split segment in the attempt.
  int32_t caught = -1;
  for (uint32_t k = 0; k < r.mesh.nodes.Count(); ++k)
    if (r.mesh.nodes.At(k).x == 1.0 && r.mesh.nodes.At(k).y == 5.0) caught = int32_t(k);
  ASSERT_GE(caught, 0);
  // The kind and vertex link stand for the state a node has after a meshing attempt.
  r.mesh.nodes.At(uint32_t(caught)).kind = MH_KindSplitBorder;
  MH_Vertex fed;  // every fed node carries a vertex link after an attempt
  r.mesh.nodes.At(uint32_t(caught)).vertex = &fed;
  r.Build();
  const auto quads = r.Quads();
  // (1, 5) lies on the left border, where two region cells meet it: 64 - 2 = 62.
  EXPECT_EQ(quads.size(), 62u);
  for (const MH_Element& q : quads)
    for (int k = 0; k < 4; ++k) EXPECT_NE(q.nodes[k], caught);
  // The border closes around the removed cells: 32 - 2 + 4 edges.
  EXPECT_EQ(r.mesh.segments.Count(), 34u);
  // The caught node is fed again as a fixed vertex, its link cleared.
  EXPECT_EQ(r.mesh.nodes.At(uint32_t(caught)).kind, MH_KindFixed);
  EXPECT_EQ(r.mesh.nodes.At(uint32_t(caught)).vertex, nullptr);
}

}  // namespace
