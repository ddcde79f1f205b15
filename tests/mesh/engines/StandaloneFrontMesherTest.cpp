// The standalone front mesher over the in-memory store.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "EngineTestStore.h"
#include "mesh/engines/EmiMesher.h"
#include "mesh/engines/StandaloneFrontMesher.h"

namespace {

std::int32_t AddNode(double x, double y, std::int16_t f) { return EngineGetBridge().addNodeDenormalized(x, y, f); }
std::int16_t GetNode(std::int32_t n, double* x, double* y) { return EngineGetBridge().getNodeNormalized(n, x, y); }
std::int32_t AddElement(std::int32_t* nodes, std::int16_t t) { return EngineGetBridge().addElement(nodes, t); }

int drawn = 0;
void CountLine(double, double, double, double) { ++drawn; }

// Lists with their terminators and counts with the closing 0.
struct Input {
  std::vector<std::vector<std::int32_t>> lists;
  std::vector<std::int32_t> counts;

  std::int16_t Mesh(std::int32_t type, bool users = false) {
    std::vector<const std::int32_t*> pointers;
    for (std::vector<std::int32_t>& l : lists) {
      if (l.empty() || l.back() != 0) l.push_back(0);
      pointers.push_back(l.data());
    }
    if (counts.empty() || counts.back() != 0) counts.push_back(0);
    return FrontMeshStandalone(counts.data(), pointers.data(), users ? 1 : 0, type, &AddNode, &GetNode, &AddElement);
  }
};

// Every element counter-clockwise, every corner edge used once in each
// direction inside or once on the border, the areas adding up.
void ExpectConformingCover(const EngineTestStore& s, double area) {
  std::map<std::pair<std::int32_t, std::int32_t>, int> uses;
  double sum = 0.0;
  for (std::int32_t e = 1; e <= s.ElementTotal(); ++e) {
    const std::vector<std::int32_t> n = s.Element(e);
    const std::size_t step = n.size() == 6 ? 2 : 1;
    const double a = s.ElementArea(e);
    EXPECT_GT(a, 0.0) << "element " << e;
    sum += a;
    for (std::size_t k = 0; k < 3; ++k) ++uses[{n[k * step], n[((k + 1) % 3) * step]}];
  }
  for (const auto& [edge, count] : uses) EXPECT_EQ(count, 1) << edge.first << "-" << edge.second;
  EXPECT_NEAR(sum, area, 1e-9 * std::max(1.0, area));
}

// A square [0, side] x [0, side] with its corners 1..4 and -2 divisions
// giving `per` edges a side.
std::vector<std::int32_t> DividedSquare(EngineTestStore& s, double side, std::int32_t per) {
  const std::int32_t a = s.Add(0, 0), b = s.Add(side, 0), c = s.Add(side, side), d = s.Add(0, side);
  return {a, -2, per - 1, b, -2, per - 1, c, -2, per - 1, d, -2, per - 1};
}

}  // namespace

TEST(StandaloneFrontMesher, UnitSquareKeepsTheFirstOfTiedCandidates) {
  EngineTestStore s;
  const std::int32_t n1 = s.Add(0, 0), n2 = s.Add(1, 0), n3 = s.Add(1, 1), n4 = s.Add(0, 1);
  Input in{{{n1, n2, n3, n4}}, {4}};
  ASSERT_EQ(in.Mesh(3), 0);
  EXPECT_EQ(s.NodeTotal(), 4) << "one scan line of length 1 holds no grid node";
  ASSERT_EQ(s.ElementTotal(), 2);
  EXPECT_EQ(s.Element(1), (std::vector<std::int32_t>{n4, n1, n2}));
  EXPECT_EQ(s.Element(2), (std::vector<std::int32_t>{n4, n2, n3}));
}

TEST(StandaloneFrontMesher, GridNodesFillARegionWithAHole) {
  // A 10 x 10 square of unit edges around a clockwise circle of 16 nodes
  // (radius 2) made by the full-circle command; the mesh covers the square
  // less the 16-gon. Quick mode makes no grid node.
  for (const bool quick : {false, true}) {
    EngineTestStore s;
    std::vector<std::int32_t> outer = DividedSquare(s, 10, 10);
    const std::int32_t centre = s.Add(5, 5), start = s.Add(7, 5);
    Input in{{outer, {-6, centre, 15, start}}, {40, 16}};
    const std::vector<std::int32_t> countsBefore = {40, 16};
    const std::int32_t before = s.NodeTotal();
    EmiSetQuickMode(quick ? 1 : 0);
    const std::int16_t code = in.Mesh(3);
    EmiSetQuickMode(0);
    ASSERT_EQ(code, 0) << "quick " << quick;
    const std::int32_t contourNodes = 36 + 15;  // nodes the commands made
    if (quick) {
      EXPECT_EQ(s.NodeTotal(), before + contourNodes);
    } else {
      EXPECT_GT(s.NodeTotal(), before + contourNodes + 40);
    }
    ExpectConformingCover(s, 100.0 - 0.5 * 16 * 4 * std::sin(2 * std::numbers::pi / 16));
    // Every node lies in the region and no element uses the hole's centre.
    for (std::int32_t e = 1; e <= s.ElementTotal(); ++e)
      for (std::int32_t n : s.Element(e)) {
        EXPECT_NE(n, centre);
        const Point3D& p = s.Node(n);
        EXPECT_GE(std::hypot(p.x - 5, p.y - 5), 2 * std::cos(std::numbers::pi / 16) - 1e-9);
      }
    EXPECT_EQ(std::vector<std::int32_t>(in.counts.begin(), in.counts.end() - 1), countsBefore);
  }
}

// The caller's contour counts stay as they were, after a 6-node run and after
// a failed one (the run halves its own copy).
TEST(StandaloneFrontMesher, SixNodeRunsLeaveTheCallersCountsAlone) {
  EngineTestStore s;
  const std::int32_t n1 = s.Add(0, 0), m12 = s.Add(0.5, 0), n2 = s.Add(1, 0), m23 = s.Add(1, 0.5);
  const std::int32_t n3 = s.Add(1, 1), m34 = s.Add(0.5, 1), n4 = s.Add(0, 1), m41 = s.Add(0, 0.5);
  Input in{{{n1, m12, n2, m23, n3, m34, n4, m41}}, {8}};
  ASSERT_EQ(in.Mesh(1), 0);
  EXPECT_EQ(in.counts[0], 8);
  ASSERT_EQ(s.ElementTotal(), 2);
  EXPECT_EQ(s.Element(1), (std::vector<std::int32_t>{n4, m41, n1, m12, n2, 9}));
  EXPECT_EQ(s.Element(2), (std::vector<std::int32_t>{n4, 9, n2, m23, n3, m34}));
  EXPECT_DOUBLE_EQ(s.Node(9).x, 0.5);
  EXPECT_DOUBLE_EQ(s.Node(9).y, 0.5);

  // Failures after the halving: a node that cannot be read, a clockwise
  // contour that finds no candidate.
  Input unread{{{n1, m12, n2, m23, n3, m34, n4, 99}}, {8}};
  EXPECT_EQ(unread.Mesh(1), CodeValue(StandaloneCode::kNodeRead));
  EXPECT_EQ(unread.counts[0], 8);
  Input clockwise{{{n1, m41, n4, m34, n3, m23, n2, m12}}, {8}};
  EXPECT_EQ(clockwise.Mesh(1), CodeValue(StandaloneCode::kNoCandidate));
  EXPECT_EQ(clockwise.counts[0], 8);
  EXPECT_EQ(s.ElementTotal(), 2) << "failed runs create no element";
}

TEST(StandaloneFrontMesher, SixNodeRunOverCommandsTakesTheContoursMidsideNodes) {
  EngineTestStore s;
  // Corners with -2 3 between them: mid-side, corner, mid-side on each side.
  std::vector<std::int32_t> outer = DividedSquare(s, 4, 4);
  Input in{{outer}, {16}};
  ASSERT_EQ(in.Mesh(1), 0);
  ExpectConformingCover(s, 16.0);
  for (std::int32_t e = 1; e <= s.ElementTotal(); ++e) {
    const std::vector<std::int32_t> n = s.Element(e);
    ASSERT_EQ(n.size(), 6u);
    for (int k = 0; k < 3; ++k) {
      const Point3D& a = s.Node(n[2 * k]);
      const Point3D& b = s.Node(n[(2 * k + 2) % 6]);
      const Point3D& m = s.Node(n[2 * k + 1]);
      EXPECT_NEAR(m.x, (a.x + b.x) / 2, 1e-12);
      EXPECT_NEAR(m.y, (a.y + b.y) / 2, 1e-12);
    }
  }
}

TEST(StandaloneFrontMesher, BadInputIsRefusedWithSeven) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> list;
    std::int32_t count;
    std::int32_t type;
  };
  const Case cases[] = {
      {"type 2", {1, 2, 3, 4}, 4, 2},
      {"odd count in a 6-node run", {1, 2, 3, 4, 5}, 5, 1},
      {"command first", {-2, 3, 1, 2, 3, 4}, 4, 3},
      {"unknown command", {1, -3, 2, 2, 3, 4}, 4, 3},
      {"command after a command's operands", {1, -2, 1, -2, 1, 2, 3}, 5, 3},
      {"division count 0", {1, -2, 0, 2, 3, 4}, 4, 3},
      {"arc about node 0", {1, -1, 0, 2, 2, 3, 4}, 4, 3},
      {"more command nodes than the count", {1, -2, 5, 2, 3, 4}, 4, 3},
      {"full circle whose k + 1 is not the count", {-6, 5, 3, 1}, 5, 3},
      {"list shorter than its count", {1, 2, 3, 4}, 6, 3},
      {"negative count", {1, 2, 3, 4}, -4, 3},
  };
  for (const Case& c : cases) {
    EngineTestStore s;
    for (int k = 0; k < 4; ++k) s.Add(k % 2, k / 2);
    s.Add(0.5, 0.5);
    Input in{{c.list}, {c.count}};
    const std::int32_t before = s.NodeTotal();
    EXPECT_EQ(in.Mesh(c.type), CodeValue(StandaloneCode::kBadInput)) << c.name;
    EXPECT_EQ(s.NodeTotal(), before) << c.name;
    EXPECT_EQ(s.ElementTotal(), 0) << c.name;
  }
  EXPECT_EQ(FrontMeshStandalone(nullptr, nullptr, 0, 3, &AddNode, &GetNode, &AddElement),
            CodeValue(StandaloneCode::kBadInput));
  std::int32_t onlyUsers[] = {3, 0};
  std::int32_t items[] = {1, 2, 3, 0};
  const std::int32_t* lists[] = {items};
  EXPECT_EQ(FrontMeshStandalone(onlyUsers, lists, 1, 3, &AddNode, &GetNode, &AddElement),
            CodeValue(StandaloneCode::kBadInput))
      << "no contour before the user points";
}

// One grid node at the centre of a ring of inner user points: twelve
// triangles around it are allowed, the thirteenth ends the run with 8.
TEST(StandaloneFrontMesher, GridNodeInThirteenTrianglesEndsTheRun) {
  for (const int ring : {12, 13}) {
    EngineTestStore s;
    std::vector<std::int32_t> outer = DividedSquare(s, 10, 10);
    // The grid's middle row lies at y = 5 (10 + 0.0093) / 11 and its
    // positions at x = 1 .. 9; the ring of radius 0.75 (clearance 0.71)
    // blocks every position near (5, y) but that one.
    const double gy = 5 * (10 + 0.01 * 0.93) / 11;
    std::vector<std::int32_t> users;
    for (int k = 0; k < ring; ++k) {
      const double t = 2 * std::numbers::pi * (k + 0.5) / ring;
      users.push_back(s.Add(5 + 0.75 * std::cos(t), gy + 0.75 * std::sin(t)));
    }
    Input in{{outer, users}, {40, ring}};
    const std::int16_t code = in.Mesh(3, true);
    if (ring == 13) {
      EXPECT_EQ(code, CodeValue(StandaloneCode::kTooManyTriangles));
      EXPECT_EQ(s.ElementTotal(), 0);
      continue;
    }
    ASSERT_EQ(code, 0);
    ExpectConformingCover(s, 100.0);
    // The centre's node is in twelve triangles.
    std::map<std::int32_t, int> valence;
    for (std::int32_t e = 1; e <= s.ElementTotal(); ++e)
      for (std::int32_t n : s.Element(e)) ++valence[n];
    int twelve = 0;
    for (const auto& [n, v] : valence) {
      const Point3D& p = s.Node(n);
      if (std::hypot(p.x - 5, p.y - gy) < 0.2) {
        EXPECT_EQ(v, 12);
        ++twelve;
      }
    }
    EXPECT_EQ(twelve, 1);
  }
}

TEST(StandaloneFrontMesher, DrawSwitchDrawsGridNodesAndNewEdges) {
  EXPECT_EQ(FrontStandaloneDrawMode(-1), 0);
  FrontStandaloneSetDrawLine(&CountLine);
  EXPECT_EQ(FrontStandaloneDrawMode(1), 1);
  EXPECT_EQ(FrontStandaloneDrawMode(-5), 1);
  drawn = 0;
  EngineTestStore s;
  std::vector<std::int32_t> outer = DividedSquare(s, 5, 5);
  Input in{{outer}, {20}};
  const std::int32_t before = s.NodeTotal();
  ASSERT_EQ(in.Mesh(3), 0);
  FrontStandaloneDrawMode(0);
  FrontStandaloneSetDrawLine(nullptr);
  const std::int32_t gridNodes = s.NodeTotal() - before - 16;
  EXPECT_GT(gridNodes, 0);
  EXPECT_EQ(drawn, gridNodes + 2 * s.ElementTotal());
}

// A counter-clockwise rectangle 2 x 0.1 with boundary nodes every 0.05, at
// scale s about the point (o, o): the same 158 triangles, scaled and moved,
// at every scale and place, their areas adding up to the rectangle's. The
// store merges nodes within 1e-10 of the extent, as a meshing does.
TEST(StandaloneFrontMesher, AThinRectangleMeshesAlikeAtEveryScaleAndPlace) {
  struct Mesh {
    std::int16_t code = -100;
    std::vector<std::vector<std::int32_t>> elements;
    std::vector<Point3D> nodes;  // in the rectangle's own coordinates
    double area = 0.0;           // the same, summed over the elements
    bool positive = true;
  };
  auto mesh = [](double s, double o) {
    EngineTestStore st(1e-10 * 2 * s);
    std::vector<std::int32_t> list;
    auto add = [&](double x, double y) { list.push_back(st.Add(o + s * x, o + s * y)); };
    for (int i = 0; i < 40; ++i) add(0.05 * i, 0);
    add(2, 0);
    add(2, 0.05);
    for (int i = 40; i > 0; --i) add(0.05 * i, 0.1);
    add(0, 0.1);
    add(0, 0.05);
    Input in{{list}, {static_cast<std::int32_t>(list.size())}};
    Mesh m;
    m.code = in.Mesh(3);
    for (const Point3D& p : st.nodes) m.nodes.emplace_back((p.x - o) / s, (p.y - o) / s, 0.0);
    for (std::int32_t e = 1; e <= st.ElementTotal(); ++e) {
      m.elements.push_back(st.Element(e));
      const std::vector<std::int32_t>& n = m.elements.back();
      // Twice the area, from the corners relative to the first one.
      const Point3D& a = st.Node(n[0]);
      const Point3D& b = st.Node(n[1]);
      const Point3D& c = st.Node(n[2]);
      const double twice = ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / (s * s);
      m.positive = m.positive && twice > 0.0;
      m.area += twice / 2.0;
    }
    return m;
  };
  const Mesh unit = mesh(1.0, 0.0);
  ASSERT_EQ(unit.code, 0);
  ASSERT_EQ(unit.elements.size(), 158u);
  const struct {
    double scale, origin;
  } cases[] = {{1e-8, 0}, {1e-7, 0}, {1e-6, 0}, {1e-3, 0}, {1e3, 0}, {1e6, 0}, {1, 1e6}, {1e-3, 1e6}};
  for (const auto& c : cases) {
    const Mesh m = mesh(c.scale, c.origin);
    SCOPED_TRACE("scale " + std::to_string(c.scale) + ", origin " + std::to_string(c.origin));
    // Far from the origin the nodes themselves hold fewer of the
    // rectangle's digits.
    const double tol = 1e-9 * std::max(1.0, 1e-6 * c.origin / c.scale);
    ASSERT_EQ(m.code, 0);
    EXPECT_TRUE(m.positive);
    EXPECT_NEAR(m.area, 0.2, tol);
    EXPECT_EQ(m.elements, unit.elements);
    ASSERT_EQ(m.nodes.size(), unit.nodes.size());
    for (std::size_t k = 0; k < m.nodes.size(); ++k) {
      EXPECT_NEAR(m.nodes[k].x, unit.nodes[k].x, tol) << "node " << k + 1;
      EXPECT_NEAR(m.nodes[k].y, unit.nodes[k].y, tol) << "node " << k + 1;
    }
  }
}
