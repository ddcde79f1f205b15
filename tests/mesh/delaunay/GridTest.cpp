#include "mesh/delaunay/MH_Grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "mesh/delaunay/MH_Loop.h"
#include "mesh/delaunay/MH_RegularMesh.h"

namespace {

using Pts = std::vector<std::pair<double, double>>;

MH_Box BoxOf(double x0, double y0, double x1, double y1) {
  MH_Box b;
  b.Add(x0, y0);
  b.Add(x1, y1);
  return b;
}

MH_Loop& AddLoop(MH_RegularMesh& mesh, const Pts& pts, bool hole = false) {
  MH_Loop loop(&mesh);
  for (const auto& [x, y] : pts) loop.AddNode(int32_t(mesh.nodes.Add(MH_Node(x, y, 0))));
  if (hole) loop.SetHoleFlag(1);
  // Room for every loop of a test, so references to earlier loops stay valid.
  if (mesh.loops.capacity() < 16) mesh.loops.reserve(16);
  mesh.loops.push_back(loop);
  return mesh.loops.back();
}

// Unmarked cells as (i, j) pairs.
std::vector<std::pair<int, int>> Unmarked(const d4MH_Grid& g) {
  std::vector<std::pair<int, int>> out;
  for (int i = 1; i <= int(g.nx()); ++i)
    for (int j = 1; j <= int(g.ny()); ++j)
      if (!g.IsCellMarked(g.CellNumber(i, j))) out.emplace_back(i, j);
  return out;
}

TEST(Grid, DimensionsNumberingAndLookups) {
  d4MH_Grid g(BoxOf(0, 0, 10, 4), 1.0);
  EXPECT_EQ(g.nx(), 12u);
  EXPECT_EQ(g.ny(), 6u);
  EXPECT_EQ(g.origin.x, -1.0);
  EXPECT_EQ(g.origin.y, -1.0);
  EXPECT_EQ(g.corner.x, 11.0);
  EXPECT_EQ(g.corner.y, 5.0);
  EXPECT_EQ(g.CellNumber(3, 2), 3u + 12u);
  EXPECT_EQ(g.CellNumber(13, 1), 0u);
  EXPECT_EQ(g.PointNumber(13, 7), 13u + 6u * 13u);
  EXPECT_EQ(g.PointNumber(0, 1), 0u);

  MH_Node c;
  EXPECT_TRUE(g.CellCentre(1, 1, c));
  EXPECT_EQ(c.x, -0.5);
  EXPECT_FALSE(g.PointPosition(13, 1, c));  // the last lattice column is not accepted
  EXPECT_EQ(c.x, 0.0);

  int64_t i, j;
  EXPECT_TRUE(g.CellOf(MH_Node(0.5, 3.99, 0), i, j));
  EXPECT_EQ(i, 2);
  EXPECT_EQ(j, 5);
  EXPECT_FALSE(g.CellOf(MH_Node(-1.5, 0, 0), i, j));
  EXPECT_FALSE(g.CellOf(MH_Node(11.5, 0, 0), i, j));
  EXPECT_FALSE(g.CellOf(MH_Node(std::nan(""), 0, 0), i, j));
}

TEST(Grid, DegenerateBoxOrSizeOrTooManyCellsGiveAnEmptyGrid) {
  for (const d4MH_Grid& g : {d4MH_Grid(BoxOf(0, 0, 10, 0), 1.0), d4MH_Grid(BoxOf(0, 0, 10, 10), 0.0),
                             d4MH_Grid(BoxOf(0, 0, 1e6, 1e6), 1e-3, uint64_t(1) << 25)}) {
    EXPECT_TRUE(g.IsEmpty());
    d4MH_Grid copy(g);
    copy.MarkPoint(MH_Node(1, 0, 0), 0.96);
    copy.MarkSegment(MH_Node(0, 0, 0), MH_Node(10, 0, 0), 0.96);
    copy.ExpandMarks();
    EXPECT_EQ(copy.cellMarks.Count(), 0u);
  }
  // Cell counts are planned in 64 bits, without overflow.
  const uint64_t planned = d4MH_Grid::PlannedCells(BoxOf(0, 0, 1e6, 1e6), 1e-3);
  EXPECT_GT(planned, uint64_t(1) << 59);
  EXPECT_LT(planned, UINT64_MAX);
  EXPECT_EQ(d4MH_Grid::PlannedCells(BoxOf(0, 0, 1e300, 1e300), 1e-200), UINT64_MAX);
}

TEST(Grid, PointAndSegmentCellTests) {
  d4MH_Grid g(BoxOf(0, 0, 10, 10), 1.0);
  // Cell (6, 6) has centre (4.5, 4.5). A point just beyond w along x but
  // within w + 1e-7 (factor 0.5: w = 0.5) still marks it.
  g.MarkPoint(MH_Node(5.0 + 0.9e-7, 4.7, 0), 0.5);
  EXPECT_TRUE(g.IsCellMarked(g.CellNumber(6, 6)));
  EXPECT_TRUE(g.IsCellMarked(g.CellNumber(7, 6)));
  EXPECT_FALSE(g.IsCellMarked(g.CellNumber(6, 7)));

  // A short segment inside one cell's square crosses no side but marks it.
  EXPECT_EQ(g.SegmentMeetsCell(MH_Node(2.4, 2.4, 0), MH_Node(2.6, 2.5, 0), 4, 4, 0.5, 0), 256);
  // A segment through a cell crosses two sides.
  EXPECT_EQ(g.SegmentMeetsCell(MH_Node(0, 2.5, 0), MH_Node(9, 2.6, 0), 4, 4, 0.5, 0), 1 | 2);
  EXPECT_EQ(g.SegmentMeetsCell(MH_Node(0, 0.5, 0), MH_Node(9, 0.6, 0), 4, 4, 0.5, 0), 0);
}

TEST(Grid, VerticalSegmentMarksItsColumnAndTestedNeighbours) {
  d4MH_Grid g(BoxOf(0, 0, 10, 10), 1.0);
  // x = 4.5 is the centre line of column 6; rows of y 2.5 .. 6.5 are 4 .. 8.
  g.MarkSegment(MH_Node(4.5, 2.5, 0), MH_Node(4.5, 6.5, 0), 0.4);
  std::vector<std::pair<int, int>> marked;
  for (int i = 1; i <= 12; ++i)
    for (int j = 1; j <= 12; ++j)
      if (g.IsCellMarked(g.CellNumber(i, j))) marked.emplace_back(i, j);
  std::vector<std::pair<int, int>> expected;
  for (int j = 4; j <= 8; ++j) expected.emplace_back(6, j);  // neighbours are 0.6 away: w = 0.4 misses them
  EXPECT_EQ(marked, expected);

  d4MH_Grid wide(BoxOf(0, 0, 10, 10), 1.0);
  wide.MarkSegment(MH_Node(4.9, 2.5, 0), MH_Node(4.9, 6.5, 0), 0.96);
  for (int j = 4; j <= 8; ++j) {
    EXPECT_TRUE(wide.IsCellMarked(wide.CellNumber(6, j)));
    EXPECT_TRUE(wide.IsCellMarked(wide.CellNumber(7, j)));  // 0.6 from x = 4.9
    EXPECT_FALSE(wide.IsCellMarked(wide.CellNumber(5, j)));  // 1.4 away
  }
}

TEST(Grid, DiagonalSegmentMarksExactlyTheCellsItMeets) {
  d4MH_Grid g(BoxOf(0, 0, 20, 20), 1.0);
  const MH_Node a(0.3, 0.7, 0), b(17.2, 11.9, 0);
  g.MarkSegment(a, b, 0.96);
  for (int i = 1; i <= int(g.nx()); ++i)
    for (int j = 1; j <= int(g.ny()); ++j)
      EXPECT_EQ(g.IsCellMarked(g.CellNumber(i, j)), g.SegmentMeetsCell(a, b, i, j, 0.96, 0) != 0)
          << i << "," << j;
}

// The fill marks exactly the 4-connected region of unmarked cells around its
// start, compared with a plain breadth-first search on random marks.
TEST(Grid, FloodFillMarksTheConnectedRegion) {
  const unsigned seed = 4242;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 20; ++round) {
    d4MH_Grid g(BoxOf(0, 0, 27, 17), 1.0);  // 29 x 19 cells
    const int nx = int(g.nx()), ny = int(g.ny());
    std::bernoulli_distribution wall(0.2 + 0.02 * round);
    std::vector<char> marked(size_t(nx * ny + 1), 0);
    for (int i = 1; i <= nx; ++i)
      for (int j = 1; j <= ny; ++j)
        if (wall(rng)) {
          g.SetCellMark(i, j, 1);
          marked[g.CellNumber(i, j)] = 1;
        }
    const int si = 1 + int(rng() % nx), sj = 1 + int(rng() % ny);
    if (!marked[g.CellNumber(si, sj)]) {
      std::vector<std::pair<int, int>> queue{{si, sj}};
      marked[g.CellNumber(si, sj)] = 1;
      for (size_t q = 0; q < queue.size(); ++q) {
        const auto [i, j] = queue[q];
        for (auto [di, dj] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
          const uint32_t n = g.CellNumber(i + di, j + dj);
          if (n && !marked[n]) {
            marked[n] = 1;
            queue.emplace_back(i + di, j + dj);
          }
        }
      }
    }
    g.FloodFill(si, sj);
    for (int i = 1; i <= nx; ++i)
      for (int j = 1; j <= ny; ++j)
        ASSERT_EQ(g.IsCellMarked(g.CellNumber(i, j)), bool(marked[g.CellNumber(i, j)])) << i << "," << j;
  }
}

TEST(Grid, ContoursMarkTheirOutsideAndHolesTheirInside) {
  MH_RegularMesh mesh;
  MH_Loop& outer = AddLoop(mesh, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  MH_Loop& hole = AddLoop(mesh, {{4, 4}, {4, 6}, {6, 6}, {6, 4}}, true);
  MH_Grid main, scratch;
  main.Create(BoxOf(0, 0, 10, 10), 1.0);
  scratch = main;
  for (MH_Loop* loop : {&outer, &hole}) {
    scratch.ClearMarks();
    scratch.MarkLoop(*loop, 0.96);
    main.MergeFrom(scratch);
  }
  const d4MH_Grid& g = *main.Get();
  // Cells whose square of half-side 0.96 about the centre meets no boundary
  // segment stay unmarked: 8 x 8 inside the outer square minus the 4 x 4
  // block of cells within 0.96 of the hole or inside it (x, y in [3, 7]).
  const auto free = Unmarked(g);
  EXPECT_EQ(free.size(), 64u - 16u);
  for (const auto& [i, j] : free) {
    MH_Node c;
    g.CellCentre(i, j, c);
    EXPECT_TRUE(c.x > 1 && c.x < 9 && c.y > 1 && c.y < 9);
    EXPECT_FALSE(c.x > 3 && c.x < 7 && c.y > 3 && c.y < 7);
  }
  EXPECT_EQ(g.loopNodes.Count(), 8u);
  EXPECT_EQ(g.contourNodes.Count(), 8u);

}

// A hole marks its band plus every region inside it: the same cells as the
// complement of its outside united with the band, for convex and concave holes.
TEST(Grid, HoleInteriorEqualsTheComplementOfItsOutside) {
  const std::vector<Pts> holes = {
      {{3, 3}, {3, 7}, {7, 7}, {7, 3}},
      {{2, 2}, {2, 8}, {8, 8}, {8, 6.5}, {4, 6.5}, {4, 3.5}, {8, 3.5}, {8, 2}},  // a C, clockwise
      {{1.3, 1.1}, {2.0, 8.7}, {8.9, 8.2}, {5.1, 5.3}, {8.6, 1.6}},
  };
  for (double h : {1.0, 0.37}) {
    for (const Pts& pts : holes) {
      MH_RegularMesh mesh;
      MH_Loop& hole = AddLoop(mesh, pts, true);
      d4MH_Grid fast(BoxOf(0, 0, 10, 10), h);
      fast.MarkLoop(hole, 0.96);
      d4MH_Grid plain(BoxOf(0, 0, 10, 10), h);
      const uint32_t n = hole.NodeCount();
      for (uint32_t k = 0; k < n; ++k) {
        const MH_Node& a = hole.NodeAt(k);
        const MH_Node& b = hole.NodeAt((k + 1) % n);
        plain.MarkSegment(a, b, 0.96);
      }
      GrowBitSet kept(plain.cellMarks);
      plain.MarkExterior(hole);
      plain.cellMarks.Complement();
      plain.cellMarks.Unite(kept);
      size_t inside = 0;
      for (uint32_t c = 1; c <= fast.nx() * fast.ny(); ++c) {
        ASSERT_EQ(fast.IsCellMarked(c), plain.IsCellMarked(c)) << "h " << h << " cell " << c;
        inside += fast.IsCellMarked(c);
      }
      EXPECT_GT(inside, 0u);
    }
  }
}

TEST(Grid, EachExpansionGrowsTheMarksByOneCell) {
  MH_RegularMesh mesh;
  MH_Loop& outer = AddLoop(mesh, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  MH_Grid main;
  main.Create(BoxOf(0, 0, 10, 10), 1.0);
  main.MarkLoop(outer, 0.96);
  EXPECT_EQ(Unmarked(*main.Get()).size(), 64u);
  main.ExpandMarks(1);
  EXPECT_EQ(Unmarked(*main.Get()).size(), 36u);
  main.ExpandMarks(1);
  EXPECT_EQ(Unmarked(*main.Get()).size(), 16u);
}

TEST(Grid, LooseNodesAreMarked) {
  MH_RegularMesh mesh;
  AddLoop(mesh, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  mesh.nodes.Add(MH_Node(5.5, 5.5, 0));  // referenced by no loop
  MH_Grid main;
  main.Create(BoxOf(0, 0, 10, 10), 1.0);
  main.MarkLoop(mesh.loops[0], 0.96);
  const size_t before = Unmarked(*main.Get()).size();
  main.MarkLooseNodes(mesh.nodes, 0.8);
  EXPECT_EQ(Unmarked(*main.Get()).size(), before);  // beyond the highest loop node: not loose

  mesh.loops[0].AddNode(int32_t(mesh.nodes.Add(MH_Node(0, 5, 0))));
  MH_Grid again;
  again.Create(BoxOf(0, 0, 10, 10), 1.0);
  again.MarkLoop(mesh.loops[0], 0.96);
  const size_t free = Unmarked(*again.Get()).size();
  again.MarkLooseNodes(mesh.nodes, 0.8);
  EXPECT_EQ(Unmarked(*again.Get()).size(), free - 1);  // node 4 now lies below node 5
  EXPECT_TRUE(again.Get()->IsCellMarked(again.Get()->CellNumber(7, 7)));
}

}  // namespace
