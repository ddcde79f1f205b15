// The advancing-front triangulator, the grid stage, smoothing and the EMI
// driver over the in-memory store.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "EngineListFixture.h"
#include "EngineTestStore.h"
#include "mesh/engines/EmiMesher.h"
#include "mesh/engines/EngineState.h"
#include "mesh/engines/FrontTriangulator.h"
#include "mesh/engines/GridNodes.h"
#include "mesh/engines/MeshSmoothing.h"

namespace {

// These wrappers send the engines' function-pointer arguments through the installed bridge, so
// they reach whichever store is current.
std::int32_t AddNode(double x, double y, std::int16_t f) { return EngineGetBridge().addNodeDenormalized(x, y, f); }
std::int16_t GetNode(std::int32_t n, double* x, double* y) { return EngineGetBridge().getNodeNormalized(n, x, y); }
std::int16_t SetNode(std::int32_t n, double x, double y) { return EngineGetBridge().setNodeDenormalized(n, x, y); }
std::int32_t AddElement(std::int32_t* nodes, std::int16_t t) { return EngineGetBridge().addElement(nodes, t); }
std::int32_t* ElementNodes(std::int32_t e) { return EngineGetBridge().elementNodes(e); }
std::int16_t AlwaysStop() { return 1; }
// Counts cancel polls across runs; a test resets it before installing StopAtSecondPoll.
int polls = 0;
// Answers 0 on the first poll and 5 from the second poll on.
std::int16_t StopAtSecondPoll() { return ++polls >= 2 ? 5 : 0; }

struct Front {
  std::int16_t code;
  std::vector<std::int32_t> elements;
};

// Runs one front triangulation and copies out the element numbers. The answer array comes from the
// C allocator, so it is released with free.
Front Triangulate(TestListSet& set, std::int16_t type = 3, bool fullScan = false) {
  FrontWork work;
  work.SetFullScan(fullScan);
  std::int32_t n = 0;
  std::int32_t* out = nullptr;
  // The result code and the element list are read separately; a failed run can leave out null,
  // which gives an empty list.
  Front f{work.Run(set.count, set.counts(), set.lists(), type, &n, &out, &AddNode, &GetNode, &AddElement), {}};
  if (out != nullptr) f.elements.assign(out, out + n);
  std::free(out);
  return f;
}

// Checks that the elements tile a region of the given area: every element
// counter-clockwise, every edge used by one or two elements, and the areas
// adding up. Answers the number of boundary edges.
int ExpectConformingCover(const EngineTestStore& s, const std::vector<std::int32_t>& elements, double area) {
  // Each edge is keyed by (smaller, larger) node number, so both triangles sharing an edge hit the
  // same entry.
  std::map<std::pair<std::int32_t, std::int32_t>, int> uses;
  double sum = 0.0;
  for (std::int32_t e : elements) {
    const std::vector<std::int32_t> n = s.Element(e);
    // Six-node triangles keep corners at 0, 2 and 4, so the step skips the mid-side nodes.
    const std::size_t step = n.size() == 6 ? 2 : 1;
    const double a = s.ElementArea(e);
    EXPECT_GT(a, 0.0) << "element " << e;
    sum += a;
    // Only three sides are walked, so the check is meant for triangles only.
    for (std::size_t k = 0; k < 3; ++k) {
      const std::int32_t u = n[k * step];
      const std::int32_t v = n[((k + 1) % 3) * step];
      ++uses[{std::min(u, v), std::max(u, v)}];
    }
  }
  int boundary = 0;
  for (const auto& [edge, count] : uses) {
    EXPECT_LE(count, 2) << edge.first << "-" << edge.second;
    // An edge used by exactly one element lies on the boundary of the region or of a hole.
    boundary += count == 1;
  }
  // The tolerance grows with the area, so large regions are not held to an absolute 1e-9.
  EXPECT_NEAR(sum, area, 1e-9 * std::max(1.0, area));
  return boundary;
}

TEST(FrontTriangulator, ASquareGivesTheTwoTrianglesOfTheScan) {
  EngineTestStore s;
  const std::int32_t n1 = s.Add(0, 0), n2 = s.Add(1, 0), n3 = s.Add(1, 1), n4 = s.Add(0, 1);
  // Five lists: the outer contour first and empty lists after it; later tests put interior nodes
  // in list 4.
  TestListSet set({{n1, n2, n3, n4}, {}, {}, {}, {}});
  const Front f = Triangulate(set);
  ASSERT_EQ(f.code, 0);
  ASSERT_EQ(f.elements.size(), 2u);
  // The exact element order and node order pin down the scan's diagonal choice.
  EXPECT_EQ(s.Element(f.elements[0]), (std::vector<std::int32_t>{n4, n1, n3}));
  EXPECT_EQ(s.Element(f.elements[1]), (std::vector<std::int32_t>{n3, n1, n2}));

  TestListSet clockwise({{n1, n4, n3, n2}, {}, {}, {}, {}});
  const Front cw = Triangulate(clockwise);
  // A clockwise outer contour is refused with code 2 and yields no elements.
  EXPECT_EQ(cw.code, 2);
  EXPECT_TRUE(cw.elements.empty());
  // Element type 2 is refused with code 18.
  EXPECT_EQ(Triangulate(set, 2).code, 18);
  TestListSet four({{n1, n2, n3, n4}, {}, {}, {}});
  // A set of four lists instead of five is refused with code 10.
  EXPECT_EQ(Triangulate(four).code, 10);
  // A last node at the first one's place: the first closing edge has length 0.
  const std::int32_t again = s.Add(0, 0);
  TestListSet repeated({{n1, n2, n3, n4, again}, {}, {}, {}, {}});
  EXPECT_EQ(Triangulate(repeated).code, 3);

  // The front cancel slot is global, so it is reset straight after the run to avoid stopping later
  // runs.
  EmiSetFrontCancel(&AlwaysStop);
  const Front stopped = Triangulate(set);
  EmiSetFrontCancel(NoCallback);
  EXPECT_EQ(stopped.code, -2);
  EXPECT_TRUE(stopped.elements.empty());

  // A stop after the first triangle: the run answers the callback's code and
  // leaves no half-made mesh in the store.
  const std::int32_t elementsBefore = s.ElementTotal();
  polls = 0;
  EmiSetFrontCancel(&StopAtSecondPoll);
  const Front half = Triangulate(set);
  EmiSetFrontCancel(NoCallback);
  EXPECT_EQ(half.code, 5);
  EXPECT_TRUE(half.elements.empty());
  // The element count matches the one before the run, showing that the triangle made before the
  // stop was removed again.
  EXPECT_EQ(s.ElementTotal(), elementsBefore);
}

TEST(FrontTriangulator, CoordinatesThatAreNotNumbersEndTheRunWithACode) {
  // A node the store answers at infinity or NaN, on a contour or inside: a
  // failed read (9), and nothing is created.
  const double bad[] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  for (double value : bad) {
    for (bool interior : {true, false}) {
      SCOPED_TRACE(interior);
      EngineTestStore s;
      const std::int32_t n1 = s.Add(0, 0), n2 = s.Add(1, 0), n3 = s.Add(1, 1), n4 = s.Add(0, 1);
      const std::int32_t inner = s.Add(0.5, 0.5);
      // Writing the point directly skips Merge, which would reject a non-finite point.
      s.nodes[(interior ? inner : n3) - 1] = Point3D(value, 0.5, 0.0);
      TestListSet set({{n1, n2, n3, n4}, {}, {}, {}, {inner}});
      for (bool fullScan : {false, true}) {
        // Both scan modes must catch the bad read.
        const Front f = Triangulate(set, 3, fullScan);
        EXPECT_EQ(f.code, 9);
        EXPECT_TRUE(f.elements.empty());
      }
      // Neither run added an element to the store.
      EXPECT_EQ(s.ElementTotal(), 0);
    }
  }
}

TEST(FrontTriangulator, SixNodeTrianglesTakeContourMidsideNodesAndShareTheDiagonals) {
  EngineTestStore s;
  const std::int32_t n1 = s.Add(0, 0), m12 = s.Add(0.5, 0), n2 = s.Add(1, 0), m23 = s.Add(1, 0.5);
  const std::int32_t n3 = s.Add(1, 1), m34 = s.Add(0.5, 1), n4 = s.Add(0, 1), m41 = s.Add(0, 0.5);
  // The contour alternates corner and mid-side nodes, as type 1 runs expect.
  TestListSet set({{n1, m12, n2, m23, n3, m34, n4, m41}, {}, {}, {}, {}});
  const std::int32_t before = s.NodeTotal();
  const Front f = Triangulate(set, 1);
  ASSERT_EQ(f.code, 0);
  ASSERT_EQ(f.elements.size(), 2u);
  // Both triangles reuse the same new mid-side node on the shared diagonal, so exactly one node is
  // added.
  EXPECT_EQ(s.NodeTotal(), before + 1);  // the diagonal's mid-side node, once
  const Point3D& diagonal = s.Node(before + 1);
  EXPECT_DOUBLE_EQ(diagonal.x, 0.5);
  EXPECT_DOUBLE_EQ(diagonal.y, 0.5);
  for (std::int32_t e : f.elements) {
    const std::vector<std::int32_t> n = s.Element(e);
    // Side k runs from corner 2k to corner 2k+2 (mod 6), with its mid-side node at 2k+1.
    for (int k = 0; k < 3; ++k) {
      const Point3D& a = s.Node(n[2 * k]);
      const Point3D& b = s.Node(n[(2 * k + 2) % 6]);
      const Point3D& m = s.Node(n[2 * k + 1]);
      EXPECT_DOUBLE_EQ(m.x, (a.x + b.x) / 2);
      EXPECT_DOUBLE_EQ(m.y, (a.y + b.y) / 2);
    }
  }
  // The four outer sides of the square are the only boundary edges.
  EXPECT_EQ(ExpectConformingCover(s, f.elements, 1.0), 4);
}

// A square [0, w]^2 with k nodes a side, counter-clockwise, and optionally a
// clockwise square hole of side h at the centre with j nodes a side.
std::vector<std::vector<std::int32_t>> SquareWithHole(EngineTestStore& s, double w, int k, double h, int j) {
  // The outer square is counter-clockwise and each side starts at its corner, so each corner
  // appears once and there are 4k nodes. With w = 10 and k = 12 the spacing is 10/12.
  std::vector<std::vector<std::int32_t>> lists(1);
  for (int side = 0; side < 4; ++side) {
    for (int i = 0; i < k; ++i) {
      const double t = w * i / k;
      const double x[] = {t, w, w - t, 0};
      const double y[] = {0, t, w, w - t};
      lists[0].push_back(s.Add(x[side], y[side]));
    }
  }
  if (j > 0) {
    lists.emplace_back();
    // The hole runs up its left side, along the top, down the right side and back along the
    // bottom, which makes it clockwise.
    const double c = w / 2 - h / 2;
    for (int side = 0; side < 4; ++side) {
      for (int i = 0; i < j; ++i) {
        const double t = h * i / j;
        const double x[] = {c, c + t, c + h, c + h - t};
        const double y[] = {c + t, c + h, c + h - t, c};
        lists.back().push_back(s.Add(x[side], y[side]));
      }
    }
  }
  return lists;
}

TEST(FrontTriangulator, RandomInteriorNodesGiveAConformingCoverWithAndWithoutTheIndex) {
  for (unsigned k = 0; k < 3; ++k) {
    const unsigned seed = TestSeed(300 + k);
    SCOPED_TRACE(seed);
    std::vector<std::vector<std::int32_t>> results[2];
    for (int mode = 0; mode < 2; ++mode) {
      EngineTestStore s;
      auto lists = SquareWithHole(s, 10, 12, 3, 4);
      std::mt19937 rng(seed);
      // Nodes near the hole's square, which spans [3.5, 6.5], are skipped by rejecting the band
      // from 3.1 to 6.9.
      std::uniform_real_distribution<double> u(0.4, 9.6);
      std::vector<std::int32_t> inner;
      while (inner.size() < 60) {
        const double x = u(rng), y = u(rng);
        if (x > 3.1 && x < 6.9 && y > 3.1 && y < 6.9) continue;
        inner.push_back(s.Add(x, y));
      }
      // Three empty lists push the interior nodes into list 4.
      lists.push_back({});
      lists.push_back({});
      lists.push_back({});
      lists.push_back(inner);
      TestListSet set(lists);
      const Front f = Triangulate(set, 3, mode == 1);
      ASSERT_EQ(f.code, 0);
      // The area is 100 − 9 for the 3 × 3 hole. Boundary edges are 4 × 12 outer plus 4 × 4 hole
      // edges, which gives 64.
      EXPECT_EQ(ExpectConformingCover(s, f.elements, 100 - 9), 48 + 16);
      for (std::int32_t e : f.elements) results[mode].push_back(s.Element(e));
    }
    // The same seed gives the same nodes, so the default scan and the full scan must produce
    // identical triangles.
    EXPECT_EQ(results[0], results[1]);
  }
}

TEST(GridNodes, ATenByTenSquareWithFortyBoundaryNodes) {
  EngineTestStore s;
  auto lists = SquareWithHole(s, 10, 10, 0, 0);
  // The grid stage writes the nodes it makes into list 4, so the set needs five lists.
  lists.resize(5);
  TestListSet set(lists);
  EmiSetGridCancel(nullptr);
  ASSERT_EQ(GenerateGridNodes(5, set.counts(), set.lists(), 3, &AddNode, &GetNode, -1), 0);
  const GridParameters& g = Engines().gridParameters;
  EXPECT_DOUBLE_EQ(g.step, 1.0);
  EXPECT_EQ(g.rows, 11);
  // Each side of 10 holds 10 nodes, so boundary spacing is 1. The test expects step 1.0 and 11
  // rows at this spacing.
  EXPECT_DOUBLE_EQ(g.rowSpacing, (10 + 0.01 * 0.93) / 11);
  const std::vector<std::int32_t> grid = set.List(4);
  ASSERT_EQ(grid.size(), 90u);
  // The first grid node is expected one step in from the left side, on the first row.
  EXPECT_DOUBLE_EQ(s.Node(grid[0]).x, 1.0);
  EXPECT_DOUBLE_EQ(s.Node(grid[0]).y, g.rowSpacing);
  EXPECT_EQ(set.List(1), std::vector<std::int32_t>{});

  struct Case {
    double target;
    std::int32_t fixed;
    double step;
  } cases[] = {{3.0, 0, 1.8}, {1.5, 0, 1.0}, {0.5, 1, 0.5}};
  for (const Case& c : cases) {
    TestListSet again(lists);
    EmiSetTargetSize(c.target);
    EmiSetTargetSizeFixed(c.fixed);
    EmiSetGridCancel(nullptr);
    ASSERT_EQ(GenerateGridNodes(5, again.counts(), again.lists(), 3, &AddNode, &GetNode, -1), 0);
    EXPECT_DOUBLE_EQ(Engines().gridParameters.step, c.step);
  }
  // Target size and fixed mode are global settings, so they are put back before the next runs.
  EmiSetTargetSize(-1);
  EmiSetTargetSizeFixed(0);
  TestListSet tall(lists);
  // A last argument of 11.0 gives code 15 instead of filling the grid.
  EXPECT_EQ(GenerateGridNodes(5, tall.counts(), tall.lists(), 3, &AddNode, &GetNode, 11.0), 15);
  EmiSetQuickMode(1);
  TestListSet quick(lists);
  EXPECT_EQ(GenerateGridNodes(5, quick.counts(), quick.lists(), 3, &AddNode, &GetNode, -1), 0);
  EmiSetQuickMode(0);
  // Quick mode adds no grid nodes and leaves the contour list as it was.
  EXPECT_EQ(quick.counts()[4], 0);
  EXPECT_EQ(quick.List(0), lists[0]);
}

TEST(MeshSmoothing, MovesNeverInvertATriangleAndFixedNodesStay) {
  EngineTestStore s;
  // A hexagon around a node pulled off its centre, plus a second star.
  const std::int32_t centre = s.Add(0.6, 0.3);
  std::vector<std::int32_t> ring;
  for (int i = 0; i < 6; ++i) ring.push_back(s.Add(std::cos(i * std::numbers::pi / 3), std::sin(i * std::numbers::pi / 3)));
  std::vector<std::int32_t> elements;
  for (int i = 0; i < 6; ++i) elements.push_back(s.AddTriangle(centre, ring[i], ring[(i + 1) % 6]));
  TestListSet set({ring, {}, {}, {}, {centre}});
  // Five lists, type 3, and the six star triangles as the elements to smooth.
  ASSERT_EQ(SmoothMesh(5, set.counts(), set.lists(), 3, 6, elements.data(), &GetNode, &SetNode, &ElementNodes), 0);
  // The star's triangles tile the hexagon, so their area-weighted centroid
  // is the hexagon's centre (0, 0) wherever the node stands: each of the
  // three passes takes P to 1.1 x 0 - 0.1 P.
  EXPECT_NEAR(s.Node(centre).x, -1e-3 * 0.6, 1e-15);
  EXPECT_NEAR(s.Node(centre).y, -1e-3 * 0.3, 1e-15);
  // Each triangle keeps a positive area after the move, so none was inverted.
  for (std::int32_t e : elements) EXPECT_GT(s.ElementArea(e), 0.0);

  const Point3D before = s.Node(centre);
  // Listing the centre in list 2 holds it in place even though it is also in the interior list.
  TestListSet fixed({ring, {}, {centre}, {}, {centre}});
  ASSERT_EQ(SmoothMesh(5, fixed.counts(), fixed.lists(), 3, 6, elements.data(), &GetNode, &SetNode, &ElementNodes), 0);
  EXPECT_EQ(s.Node(centre).x, before.x);

  // An empty element list is accepted with code 0.
  EXPECT_EQ(SmoothMesh(5, set.counts(), set.lists(), 3, 0, nullptr, &GetNode, &SetNode, &ElementNodes), 0);
  std::vector<std::int32_t> many;
  for (int i = 0; i < 25; ++i) many.push_back(elements[i % 6]);
  // 25 entries, repeats included, are refused with code 19.
  EXPECT_EQ(SmoothMesh(5, set.counts(), set.lists(), 3, 25, many.data(), &GetNode, &SetNode, &ElementNodes), 19);
}

QUARNOPT Options(std::int16_t flags, std::int16_t smoothing) {
  QUARNOPT o;
  o.flags = flags;
  o.smoothing = smoothing;
  return o;
}

TEST(EmiMesher, TheFullRunMeshesASquareWithAHole) {
  for (std::int16_t type : {3, 1}) {
    for (std::int16_t smoothing : {0, 1}) {
      SCOPED_TRACE(type * 10 + smoothing);
      EngineTestStore s;
      // With k = 16 and j = 4, the outer boundary has 64 nodes and the hole 16.
      auto lists = SquareWithHole(s, 10, 16, 4, 4);
      if (type == 1) {
        // 6-node runs take contours of corners and mid-side nodes.
        for (auto& l : lists) {
          std::vector<std::int32_t> full;
          for (std::size_t i = 0; i < l.size(); ++i) {
            const Point3D& a = s.Node(l[i]);
            const Point3D& b = s.Node(l[(i + 1) % l.size()]);
            full.push_back(l[i]);
            // Add does not merge, so each mid-side node is new and belongs only to its own contour
            // side.
            full.push_back(s.Add((a.x + b.x) / 2, (a.y + b.y) / 2));
          }
          l = full;
        }
      }
      lists.resize(6);
      TestListSet set(lists);
      QUARNOPT o = Options(1, smoothing);
      const std::int32_t before = s.ElementTotal();
      // The run answers 0 and writes its elements straight into the store, so the new ones are
      // numbered after before.
      ASSERT_EQ(RunEmiMesher(type, set.count, set.counts(), set.lists(), &o, nullptr, 0), 0);
      std::vector<std::int32_t> elements;
      for (std::int32_t e = before + 1; e <= s.ElementTotal(); ++e) elements.push_back(e);
      EXPECT_GT(elements.size(), 100u);
      // The region is the 10 × 10 square less the 4 × 4 hole.
      ExpectConformingCover(s, elements, 100 - 16);
      // The current options are expected to be cleared once the run returns.
      EXPECT_EQ(EmiGetCurrentOptions(), nullptr);
      // 6-node triangles: each mid-side node at the middle of its side, the
      // same node for both triangles of a side (after smoothing too).
      std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> midOf;
      for (const std::int32_t e : elements) {
        const std::vector<std::int32_t> n = s.Element(e);
        ASSERT_EQ(n.size(), type == 1 ? 6u : 3u);
        if (type != 1) continue;
        for (std::size_t k = 0; k < 6; k += 2) {
          const Point3D &a = s.Node(n[k]), &m = s.Node(n[k + 1]), &b = s.Node(n[(k + 2) % 6]);
          EXPECT_NEAR(m.x, (a.x + b.x) / 2, 1e-12) << "element " << e << ", side " << k / 2;
          EXPECT_NEAR(m.y, (a.y + b.y) / 2, 1e-12) << "element " << e << ", side " << k / 2;
          // The key is the sorted corner pair, so both triangles of a side share it. emplace keeps
          // the first mid-side node seen, and later triangles must match it.
          const auto side = std::minmax(n[k], n[(k + 2) % 6]);
          const auto known = midOf.emplace(side, n[k + 1]);
          EXPECT_EQ(known.first->second, n[k + 1]) << "side " << side.first << "-" << side.second;
        }
      }
    }
  }
}

// Random star-shaped regions with a clockwise star-shaped hole and inner
// user points, meshed by the full run (grid nodes, with and without
// smoothing): every run closes its fronts, and its triangles tile the region.
TEST(EmiMesher, RandomRegionsWithAHoleAreTiledExactly) {
  for (unsigned k = 0; k < 24; ++k) {
    const unsigned seed = TestSeed(700 + k);
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    EngineTestStore s;
    double area = 0.0;
    // A star of n nodes at radii r0 + dr u about the origin, turning by sign.
    auto star = [&](int n, double r0, double dr, double sign) {
      std::vector<std::int32_t> nodes;
      std::vector<Point3D> p;
      for (int i = 0; i < n; ++i) {
        // The angle is jittered by at most 0.3 of a spacing, so the nodes stay in angular order
        // and the polygon stays star-shaped. A sign of −1 makes it clockwise.
        const double t = sign * 2 * std::numbers::pi * (i + 0.3 * u(rng)) / n;
        const double r = r0 + dr * u(rng);
        p.emplace_back(r * std::cos(t), r * std::sin(t), 0.0);
        nodes.push_back(s.Add(p.back().x, p.back().y));
      }
      // The clockwise hole adds negative area, so area ends as outer minus hole.
      for (int i = 0; i < n; ++i) area += (p[i].x * p[(i + 1) % n].y - p[(i + 1) % n].x * p[i].y) / 2;
      return nodes;
    };
    // The braced list fixes the calls' order: the outer star (8 to 57 nodes, radii 5 to 8) is made
    // before the hole (3 to 12 nodes, radii 1 to 3).
    std::vector<std::vector<std::int32_t>> lists = {star(8 + rng() % 50, 5, 3, 1), star(3 + rng() % 10, 1, 2, -1)};
    std::vector<std::int32_t> users;
    for (int i = 0, n = rng() % 5; i < n; ++i) {
      // Radii of 3.2 to 4.7 lie between the hole's largest radius of 3 and the outer star's
      // smallest of 5, so each user point is inside the region.
      const double t = 2 * std::numbers::pi * u(rng), r = 3.2 + 1.5 * u(rng);
      users.push_back(s.Add(r * std::cos(t), r * std::sin(t)));
    }
    lists.push_back(users);
    lists.resize(6);
    TestListSet set(lists);
    // Smoothing is off for even k and on for odd k.
    QUARNOPT o = Options(1, static_cast<std::int16_t>(k % 2));
    const std::int32_t before = s.ElementTotal();
    ASSERT_EQ(RunEmiMesher(3, set.count, set.counts(), set.lists(), &o, nullptr, 0), 0);
    std::vector<std::int32_t> elements;
    for (std::int32_t e = before + 1; e <= s.ElementTotal(); ++e) elements.push_back(e);
    ExpectConformingCover(s, elements, area);
  }
}

}  // namespace

namespace {
TEST(EmiMesher, TheOlderListEntryMeshesASquare) {
  EngineTestStore s;
  auto lists = SquareWithHole(s, 6, 6, 0, 0);
  std::vector<std::int32_t> contour = lists[0];
  const std::int32_t count = static_cast<std::int32_t>(contour.size());
  // This entry takes 0-terminated lists with counts passed separately; the counts array ends with
  // 0.
  contour.push_back(0);
  const std::int32_t counts[] = {count, 0};
  std::int32_t* given[] = {contour.data()};
  EmiSetGridCancel(nullptr);
  ASSERT_EQ(EmiMeshFromLists(counts, given, 0, 3, &AddNode, &GetNode, 0, &AddElement, 0), 0);
  std::vector<std::int32_t> elements;
  for (std::int32_t e = 1; e <= s.ElementTotal(); ++e) elements.push_back(e);
  // A 6 × 6 square with 6 nodes a side gives area 36 and 24 boundary edges.
  EXPECT_EQ(ExpectConformingCover(s, elements, 36.0), 24);
}
}  // namespace
