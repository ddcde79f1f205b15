// The Coons-patch engine: side lists, the four-sided grid and the three-sided
// patches, over a recording store.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "PatchRecorder.h"
#include "geometry/Point2D.h"
#include "mesh/engines/CoonsMesher.h"
#include "mesh/engines/CoonsPatch.h"
#include "mesh/engines/EngineState.h"

namespace {

// A patch's side lists (each 0-terminated) and counts, with the allocation
// bracketing the run as the pipeline does.
struct Patch {
  std::vector<std::vector<std::int32_t>> sides;
  std::int32_t counts[4] = {};
  std::int32_t* lists[4] = {};

  std::int16_t Mesh(std::int16_t type) {
    for (std::size_t s = 0; s < 4; ++s) lists[s] = s < sides.size() ? sides[s].data() : nullptr;
    std::int32_t m = 0;
    for (std::int32_t c : counts) m = std::max(m, c);
    EXPECT_EQ(AllocCoons(m + 10), 0);
    const std::int16_t code = MeshCoons(counts, lists, type, &PatchRecorder::AddNode, &PatchRecorder::GetNode,
                                        &PatchRecorder::AddElement, 1);
    // The caller's lists stay its own: it frees them after FreeCoons.
    for (std::size_t s = 0; s < 4; ++s)
      EXPECT_EQ(lists[s], s < sides.size() ? sides[s].data() : nullptr) << "side " << s;
    return code;
  }
  // Expanded side s, from the work arrays (valid until FreeCoons).
  std::vector<std::int32_t> Expanded(int s) const {
    std::vector<std::int32_t> out;
    for (const std::int32_t* p = Engines().coons.sides[s]; *p != 0; ++p) out.push_back(*p);
    return out;
  }
  ~Patch() { FreeCoons(); }
};

// A unit square whose sides hold only their first corners.
Patch UnitSquare(PatchRecorder& r, std::int32_t n0, std::int32_t n1) {
  const std::int32_t a = r.Input(0, 0), b = r.Input(1, 0), c = r.Input(1, 1), d = r.Input(0, 1);
  Patch p;
  p.sides = {{a, 0}, {b, 0}, {c, 0}, {d, 0}};
  p.counts[0] = n0;
  p.counts[1] = n1;
  return p;
}

bool Near(const Point3D& p, double x, double y, double tol = 1e-12) {
  return std::fabs(p.x - x) < tol && std::fabs(p.y - y) < tol;
}

}  // namespace

TEST(CoonsMesher, ThreeByThreeSquareOfQuadrilaterals) {
  PatchRecorder r;
  Patch p = UnitSquare(r, 3, 3);
  ASSERT_EQ(p.Mesh(4), 0);
  // One midpoint a side (flag 1), one interior node at the centre (flag 0).
  EXPECT_EQ(r.Created(), 5);
  EXPECT_EQ(r.CreatedWithFlag(1), 4);
  ASSERT_EQ(r.CreatedWithFlag(0), 1);
  EXPECT_TRUE(Near(r.nodes.back(), 0.5, 0.5));
  ASSERT_EQ(p.Expanded(0).size(), 2u);
  EXPECT_TRUE(Near(r.Node(p.Expanded(0)[1]), 0.5, 0.0));
  EXPECT_TRUE(Near(r.Node(p.Expanded(3)[1]), 0.0, 0.5));
  EXPECT_EQ(r.ElementsOfType(4), 4);
  EXPECT_EQ(r.elements.size(), 4u);
  r.ExpectConformingCover(1.0);
}

TEST(CoonsMesher, QuadraticElementsHaveTheirMidsideNodesHalfway) {
  // Type 2 makes no node at the four cell centres; type 1 makes them as the
  // mid-side nodes of the cells' diagonals.
  for (std::int16_t type : {2, 1}) {
    PatchRecorder r;
    Patch p = UnitSquare(r, 5, 5);
    ASSERT_EQ(p.Mesh(type), 0);
    // 12 boundary nodes and the 9 interior grid points, less the centres for
    // type 2.
    EXPECT_EQ(r.Created(), type == 2 ? 17 : 21);
    ASSERT_EQ(r.elements.size(), type == 2 ? 4u : 8u);
    for (const PatchElement& e : r.elements) {
      ASSERT_EQ(e.type, type);
      const std::size_t k = e.nodes.size();
      for (std::size_t m = 1; m < k; m += 2) {
        const Point3D& a = r.Node(e.nodes[m - 1]);
        const Point3D& b = r.Node(e.nodes[(m + 1) % k]);
        EXPECT_TRUE(Near(r.Node(e.nodes[m]), (a.x + b.x) / 2, (a.y + b.y) / 2)) << "type " << type << " node " << m;
      }
    }
    r.ExpectConformingCover(1.0);
  }
}

TEST(CoonsMesher, CellsAreCutAlongTheShorterDiagonal) {
  // One cell (counts 2 and 2), so the triangles name the four corners.
  struct Case {
    const char* name;
    double cx, cy;  // third corner; the others are (0,0), (1,0), (0,1)
    std::vector<std::vector<std::int32_t>> triangles;  // corners 1..4
  };
  const Case cases[] = {
      {"square: equal diagonals cut from corner 2 to corner 4", 1.0, 1.0, {{1, 2, 4}, {2, 3, 4}}},
      {"corner 3 far out: 1-3 longer, cut 2-4", 2.0, 2.0, {{1, 2, 4}, {2, 3, 4}}},
      {"corner 3 pulled in: 1-3 shorter", 0.6, 0.6, {{1, 2, 3}, {1, 3, 4}}},
  };
  for (const Case& c : cases) {
    PatchRecorder r;
    r.Input(0, 0);
    r.Input(1, 0);
    r.Input(c.cx, c.cy);
    r.Input(0, 1);
    Patch p;
    p.sides = {{1, 0}, {2, 0}, {3, 0}, {4, 0}};
    p.counts[0] = p.counts[1] = 2;
    ASSERT_EQ(p.Mesh(3), 0) << c.name;
    ASSERT_EQ(r.elements.size(), 2u) << c.name;
    EXPECT_EQ(r.elements[0].nodes, c.triangles[0]) << c.name;
    EXPECT_EQ(r.elements[1].nodes, c.triangles[1]) << c.name;
  }
}

// A quarter annulus (radii 1 and 2) with its arcs given by arc commands about
// a centre node: every element counter-clockwise, the mesh covering the
// boundary polygon, arc nodes on their circles.
TEST(CoonsMesher, CurvedFourSidedRegionIsCoveredCounterClockwise) {
  for (std::int16_t type : {4, 3, 2, 1}) {
    PatchRecorder r;
    const std::int32_t o = r.Input(0, 0);
    const std::int32_t a = r.Input(1, 0), b = r.Input(2, 0), c = r.Input(0, 2), d = r.Input(0, 1);
    Patch p;
    // Side 0 along x, side 1 the outer arc (its end corner listed and cut),
    // side 2 down the y axis, side 3 the inner arc back to the start.
    p.sides = {{a, 0}, {b, -1, o, 7, c, 0}, {c, 0}, {d, -1, o, 7, 0}};
    p.counts[0] = 7;
    p.counts[1] = 9;
    ASSERT_EQ(p.Mesh(type), 0) << "type " << type;

    std::vector<std::int32_t> ring;
    for (int s = 0; s < 4; ++s)
      for (std::int32_t n : p.Expanded(s)) ring.push_back(n);
    ASSERT_EQ(ring.size(), 2u * (7 - 1) + 2u * (9 - 1));
    // The polygon of the element corners: every boundary node, or every
    // second one for quadratic elements.
    const std::size_t stride = (type == 1 || type == 2) ? 2 : 1;
    double polygon = 0.0;
    for (std::size_t i = 0; i < ring.size(); i += stride) {
      const Point3D& u = r.Node(ring[i]);
      const Point3D& v = r.Node(ring[(i + stride) % ring.size()]);
      polygon += (u.x * v.y - v.x * u.y) / 2;
    }
    for (std::int32_t n : p.Expanded(1)) EXPECT_NEAR(r.Node(n).Length(), 2.0, 1e-12);
    for (std::int32_t n : p.Expanded(3)) EXPECT_NEAR(r.Node(n).Length(), 1.0, 1e-12);
    // Chords of 11.25 degrees (22.5 between corners of quadratic elements):
    // the polygon falls short of 3 pi / 4 by the segments cut off,
    // (R^2 - r^2)/2 (theta - sin theta) per chord.
    const double step = stride * std::numbers::pi / 16;
    const double chords = 8.0 / stride;
    EXPECT_NEAR(polygon, 3 * std::numbers::pi / 4 - chords * (4.0 - 1.0) / 2 * (step - std::sin(step)), 1e-12);
    r.ExpectConformingCover(polygon);
    const std::size_t cells = type == 4 ? 6 * 8 : type == 3 ? 2 * 6 * 8 : type == 2 ? 3 * 4 : 2 * 3 * 4;
    EXPECT_EQ(r.elements.size(), cells) << "type " << type;
    for (const Point3D& q : r.nodes) {
      const double radius = q.Length();
      if (radius > 0) EXPECT_TRUE(radius > 1 - 1e-12 && radius < 2 + 1e-12);
    }
  }
}

// Side lists: the commands, the filling of a short list and the cut of a long
// one, checked on side 0 of a square of side 4 whose other sides hold only
// their corners.
TEST(CoonsMesher, SideListsExpandTheirCommands) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> side;  // nodes 1..4 are the corners, 5 lies at (3, 0)
    std::int32_t count;
    std::vector<double> xs;  // x of the expanded nodes (all on y = 0)
  };
  const Case cases[] = {
      {"corners only: filled evenly", {1, 0}, 5, {0, 1, 2, 3}},
      {"-2 3 then node 5", {1, -2, 3, 5, 0}, 6, {0, 0.75, 1.5, 2.25, 3}},
      {"-2 3 then the end: towards the next corner", {1, -2, 3, 0}, 5, {0, 1, 2, 3}},
      {"too many nodes: cut to count - 1", {1, 5, 2, 0}, 2, {0}},
      {"listed from the far end and reversed", {2, 5, 1, -4, 0}, 3, {0, 3}},
      {"geometric growth 2: intervals 4/7, 8/7, 16/7", {1, -3, 2000, 2, 0}, 4, {0, 4.0 / 7, 12.0 / 7}},
      {"ratio 1 divides evenly", {1, -3, 1000, 3, 0}, 5, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    PatchRecorder r;
    const std::int32_t a = r.Input(0, 0), b = r.Input(4, 0), cc = r.Input(4, 4), d = r.Input(0, 4);
    r.Input(3, 0);
    Patch p;
    p.sides = {c.side, {b, 0}, {cc, 0}, {d, 0}};
    (void)a;
    p.counts[0] = c.count;
    p.counts[1] = 2;
    ASSERT_EQ(p.Mesh(4), 0) << c.name;
    const std::vector<std::int32_t> e = p.Expanded(0);
    ASSERT_EQ(e.size(), c.xs.size()) << c.name;
    for (std::size_t i = 0; i < e.size(); ++i) EXPECT_TRUE(Near(r.Node(e[i]), c.xs[i], 0.0, 1e-12)) << c.name << " " << i;
  }
}

TEST(CoonsMesher, ArcBackToItsStartIsAFullCircleCounterClockwise) {
  PatchRecorder r;
  const std::int32_t o = r.Input(0, 0, 2), a = r.Input(1, 0, 2);
  const std::int32_t b = r.Input(3, 0, 2), c = r.Input(3, 3, 2), d = r.Input(0, 3, 2);
  Patch p;
  // Side 0: a full circle about o from a back to a, then on to b.
  p.sides = {{a, -1, o, 3, a, 0}, {b, 0}, {c, 0}, {d, 0}};
  p.counts[0] = 6;
  p.counts[1] = 2;
  // The circle folds the outline over itself: the patch is refused, after its
  // sides were expanded.
  EXPECT_EQ(p.Mesh(4), CodeValue(CoonsCode::kDegenerate));
  EXPECT_TRUE(r.elements.empty());
  const std::vector<std::int32_t> e = p.Expanded(0);
  ASSERT_EQ(e.size(), 5u);
  EXPECT_TRUE(Near(r.Node(e[1]), 0, 1, 1e-12));
  EXPECT_TRUE(Near(r.Node(e[2]), -1, 0, 1e-12));
  EXPECT_TRUE(Near(r.Node(e[3]), 0, -1, 1e-12));
  EXPECT_EQ(e[4], a);
  EXPECT_DOUBLE_EQ(r.Node(e[2]).z, 2.0);
}

TEST(CoonsMesher, FailedOrMissingAllocationIsAnsweredBeforeAnyWork) {
  PatchRecorder r;
  const std::int32_t a = r.Input(0, 0), b = r.Input(1, 0), c = r.Input(1, 1), d = r.Input(0, 1);
  std::vector<std::int32_t> s[4] = {{a, 0}, {b, 0}, {c, 0}, {d, 0}};
  std::int32_t* lists[4] = {s[0].data(), s[1].data(), s[2].data(), s[3].data()};
  std::int32_t counts[4] = {3, 3, 0, 0};
  auto mesh = [&] {
    return MeshCoons(counts, lists, 4, &PatchRecorder::AddNode, &PatchRecorder::GetNode, &PatchRecorder::AddElement,
                     1);
  };
  EXPECT_EQ(mesh(), CodeValue(CoonsCode::kNotAllocated)) << "never allocated";
  EXPECT_EQ(AllocCoons(0), CodeValue(CoonsCode::kSide0Lengths));
  EXPECT_EQ(mesh(), CodeValue(CoonsCode::kSide0Lengths));
  EXPECT_EQ(AllocCoons(-7), CodeValue(CoonsCode::kSide0Lengths));
  EXPECT_EQ(mesh(), CodeValue(CoonsCode::kSide0Lengths));
  FreeCoons();
  EXPECT_EQ(mesh(), CodeValue(CoonsCode::kNotAllocated)) << "after FreeCoons";
  EXPECT_EQ(r.Calls(), 0);
  EXPECT_EQ(lists[0], s[0].data());
  // Allocated again: the same call meshes.
  ASSERT_EQ(AllocCoons(13), 0);
  EXPECT_EQ(mesh(), 0);
  EXPECT_EQ(r.elements.size(), 4u);
  FreeCoons();
}

TEST(CoonsMesher, AFailedNodeCallbackStopsTheRunWithItsCode) {
  // A 5 x 5 square of type 4 makes 12 boundary and 9 interior nodes; addNode
  // failing at its 14th call (an interior node), or a side that names a node
  // the store does not have: the run stops with the callback code, and no
  // element names node 0.
  for (int failAt : {3, 14, 0}) {
    SCOPED_TRACE(failAt);
    PatchRecorder r;
    const std::int32_t a = r.Input(0, 0), b = r.Input(4, 0), c = r.Input(4, 4), d = r.Input(0, 4);
    std::vector<std::int32_t> s[4] = {{a, 0}, {b, 0}, {failAt == 0 ? 99 : c, 0}, {d, 0}};
    std::int32_t* lists[4] = {s[0].data(), s[1].data(), s[2].data(), s[3].data()};
    std::int32_t counts[4] = {5, 5, 0, 0};
    r.failAddNodeAt = failAt;
    ASSERT_EQ(AllocCoons(15), 0);
    EXPECT_EQ(MeshCoons(counts, lists, 4, &PatchRecorder::AddNode, &PatchRecorder::GetNode, &PatchRecorder::AddElement,
                        1),
              CodeValue(CoonsCode::kCallbackFailed));
    FreeCoons();
    EXPECT_LT(r.elements.size(), 16u);
    for (const PatchElement& e : r.elements) {
      for (std::int32_t n : e.nodes) EXPECT_GT(n, 0);
    }
    if (failAt > 0) EXPECT_EQ(r.addNodeCalls, failAt) << "no node is asked for after the failure";
  }
}

TEST(CoonsMesher, BadInputIsRefusedBeforeAnythingIsCreated) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> side0;
    std::int32_t counts[4];
    std::int16_t type;
  };
  const Case cases[] = {
      {"type 5", {1, 0}, {3, 3, 0, 0}, 5},
      {"type 0", {1, 0}, {3, 3, 0, 0}, 0},
      {"count 1", {1, 0}, {1, 3, 0, 0}, 4},
      {"negative count", {1, 0}, {3, -3, 0, 0}, 4},
      {"count beyond the arrays", {1, 0}, {3, 20, 0, 0}, 4},
      {"even count for a quadratic type", {1, 0}, {4, 3, 0, 0}, 2},
      {"three sides, side 2 of count 1", {1, 0}, {3, 3, 1, 0}, 3},
      {"list starting with a command", {-2, 1, 1, 0}, {3, 3, 0, 0}, 4},
      {"unknown item", {1, -7, 0}, {3, 3, 0, 0}, 4},
      {"arc about node 0", {1, -1, 0, 2, 0}, {3, 3, 0, 0}, 4},
      {"ratio 0", {1, -3, 0, 2, 0}, {3, 3, 0, 0}, 4},
      {"negative division count", {1, -2, -3, 0}, {3, 3, 0, 0}, 4},
      {"command followed by a command", {1, -2, 1, -2, 1, 0}, {3, 3, 0, 0}, 4},
  };
  for (const Case& c : cases) {
    PatchRecorder r;
    r.Input(0, 0);
    r.Input(1, 0);
    r.Input(1, 1);
    r.Input(0, 1);
    std::vector<std::int32_t> s[4] = {c.side0, {2, 0}, {3, 0}, {4, 0}};
    std::int32_t* lists[4] = {s[0].data(), s[1].data(), s[2].data(), s[3].data()};
    std::int32_t counts[4] = {c.counts[0], c.counts[1], c.counts[2], c.counts[3]};
    ASSERT_EQ(AllocCoons(13), 0);
    EXPECT_EQ(MeshCoons(counts, lists, c.type, &PatchRecorder::AddNode, &PatchRecorder::GetNode,
                        &PatchRecorder::AddElement, 1),
              CodeValue(CoonsCode::kBadInput))
        << c.name;
    EXPECT_EQ(r.addNodeCalls + r.addElementCalls, 0) << c.name;
    EXPECT_EQ(lists[0], s[0].data()) << c.name;
    FreeCoons();
  }
  // Null arguments.
  std::int32_t counts[4] = {3, 3, 0, 0};
  ASSERT_EQ(AllocCoons(13), 0);
  EXPECT_EQ(MeshCoons(counts, nullptr, 4, &PatchRecorder::AddNode, &PatchRecorder::GetNode,
                      &PatchRecorder::AddElement, 1),
            CodeValue(CoonsCode::kBadInput));
  EXPECT_EQ(MeshCoons(nullptr, nullptr, 4, nullptr, nullptr, nullptr, 1), CodeValue(CoonsCode::kBadInput));
  FreeCoons();
}

TEST(CoonsMesher, SideOfZeroLengthIsRefused) {
  PatchRecorder r;
  const std::int32_t a = r.Input(0, 0), b = r.Input(0, 0), c = r.Input(1, 1), d = r.Input(0, 1);
  Patch p;
  p.sides = {{a, 0}, {b, 0}, {c, 0}, {d, 0}};
  p.counts[0] = 3;
  p.counts[1] = 3;
  EXPECT_EQ(p.Mesh(4), CodeValue(CoonsCode::kBadInput));
  EXPECT_TRUE(r.elements.empty());
}

// ---- Three-sided patches ---------------------------------------------------------------

namespace {

// A triangle whose sides hold only their first corners.
Patch Triangle(PatchRecorder& r, Point3D a, Point3D b, Point3D c, std::int32_t n0, std::int32_t n1, std::int32_t n2) {
  const std::int32_t na = r.Input(a.x, a.y), nb = r.Input(b.x, b.y), nc = r.Input(c.x, c.y);
  Patch p;
  p.sides = {{na, 0}, {nb, 0}, {nc, 0}};
  p.counts[0] = n0;
  p.counts[1] = n1;
  p.counts[2] = n2;
  return p;
}

const Point3D kA(0, 0, 0), kB(4, 0, 0), kC(1, 3, 0);  // area 6

}  // namespace

TEST(CoonsTriangularPatches, SmallestPatchesOfEachVariant) {
  struct Case {
    const char* name;
    std::int16_t variant, type;
    std::int32_t n;
    int created;  // boundary nodes plus interior ones
    int triangles, quads;
  };
  const Case cases[] = {
      {"variant 1, counts 3: row-end, the cell's two, apex", 1, 3, 3, 3, 4, 0},
      {"variant 2, counts 3: one quad between two triangles", 2, 3, 3, 3, 2, 1},
      {"variant 1, linear counts 2: the corner triangle", 1, 3, 2, 0, 1, 0},
      {"variant 1, quadratic counts 3: one 6-node triangle", 1, 1, 3, 3, 1, 0},
      {"variant 0, 4 x 3: one band of quads, three apex triangles", 0, 3, 0, 6, 3, 3},
  };
  for (const Case& c : cases) {
    PatchRecorder r;
    Patch p = c.variant == 0 ? Triangle(r, kA, kB, kC, 4, 3, 3) : Triangle(r, kA, kB, kC, c.n, c.n, c.n);
    SetCoonsVariant(c.variant);
    ASSERT_EQ(p.Mesh(c.type), 0) << c.name;
    EXPECT_EQ(r.Created(), c.created) << c.name;
    const int triangles = r.ElementsOfType(3) + r.ElementsOfType(1);
    const int quads = r.ElementsOfType(4) + r.ElementsOfType(2);
    EXPECT_EQ(triangles, c.triangles) << c.name;
    EXPECT_EQ(quads, c.quads) << c.name;
    r.ExpectConformingCover(6.0);
    EXPECT_EQ(GetCoonsVariant(), 0) << c.name;
  }
  // The corner triangle lists the corners in order; the 6-node one the six
  // boundary nodes.
  PatchRecorder r;
  Patch p = Triangle(r, kA, kB, kC, 2, 2, 2);
  SetCoonsVariant(2);
  ASSERT_EQ(p.Mesh(3), 0);
  ASSERT_EQ(r.elements.size(), 1u);
  EXPECT_EQ(r.elements[0].nodes, (std::vector<std::int32_t>{1, 2, 3}));
}

// The three variants on one straight-sided triangle with evenly spaced sides:
// each covers the triangle with counter-clockwise elements, and every
// interior node of the row variants lies where the straight lines through the
// matching boundary nodes cross (the blend reproduces affine geometry).
TEST(CoonsTriangularPatches, ThreeVariantsOnOneTriangle) {
  const std::int32_t n = 5;
  for (std::int16_t type : {3, 1}) {
    const std::int32_t m = type == 1 ? 2 * n - 1 : n;  // nodes a side
    for (std::int16_t variant : {0, 1, 2}) {
      PatchRecorder r;
      Patch p = Triangle(r, kA, kB, kC, m, m, m);
      SetCoonsVariant(variant);
      ASSERT_EQ(p.Mesh(type), 0) << "variant " << variant << " type " << type;
      r.ExpectConformingCover(6.0);
      const int cells = (n - 1) * (n - 1);  // corner triangles of the side division
      const int triangles = r.ElementsOfType(3) + r.ElementsOfType(1);
      const int quads = r.ElementsOfType(4) + r.ElementsOfType(2);
      if (variant == 1) {
        EXPECT_EQ(triangles, cells);
        EXPECT_EQ(quads, 0);
      } else if (variant == 2) {
        EXPECT_EQ(triangles, n - 1);  // a row end each row, the apex
        EXPECT_EQ(quads, (cells - (n - 1)) / 2);
      } else {
        EXPECT_EQ(triangles, n - 1);  // the apex band
        EXPECT_EQ(quads, (n - 1) * (n - 2));
      }
      if (variant == 0) continue;
      // Lattice points of the triangle at steps of 1/(m - 1) along each side.
      for (std::int32_t k = r.inputs + 3 * (m - 2) + 1; k <= static_cast<std::int32_t>(r.nodes.size()); ++k) {
        const Point3D& q = r.Node(k);
        // Barycentric coordinates of q times (m - 1) are whole numbers.
        const double l2 = q.y / 3.0;
        const double l1 = (q.x - l2 * 1.0) / 4.0;
        const double u = l1 * (m - 1), v = l2 * (m - 1);
        EXPECT_NEAR(u, std::round(u), 1e-9) << "node " << k;
        EXPECT_NEAR(v, std::round(v), 1e-9) << "node " << k;
        EXPECT_GT(1 - l1 - l2, 1e-9);
      }
    }
  }
}

TEST(CoonsTriangularPatches, UnequalCountsAreRefusedBeforeAnyInteriorNode) {
  for (std::int16_t variant : {1, 2, 0}) {
    PatchRecorder r;
    Patch p = Triangle(r, kA, kB, kC, 5, 5, 7);
    SetCoonsVariant(variant);
    EXPECT_EQ(p.Mesh(3), CodeValue(CoonsCode::kUnequalCounts)) << "variant " << variant;
    EXPECT_EQ(r.Created(), 3 + 3 + 5) << "only the sides' boundary nodes";
    EXPECT_TRUE(r.elements.empty());
    EXPECT_EQ(r.CreatedWithFlag(0), 0);
    EXPECT_EQ(GetCoonsVariant(), variant) << "the variant stays when the count test fails";
  }
  SetCoonsVariant(0);
}

TEST(CoonsTriangularPatches, BlendReproducesItsSidesAndAffineInterior) {
  PatchRecorder r;
  Patch p = Triangle(r, kA, kB, kC, 5, 5, 5);
  p.lists[0] = p.sides[0].data();
  p.lists[1] = p.sides[1].data();
  p.lists[2] = p.sides[2].data();
  ASSERT_EQ(AllocCoons(20), 0);
  CoonsRun run(Engines().coons, 3, &PatchRecorder::AddNode, &PatchRecorder::GetNode, &PatchRecorder::AddElement);
  ASSERT_EQ(run.ExpandCoonsSides(3, p.counts, p.lists), 0);
  ASSERT_EQ(run.MeasureCoonsSides(), 0);
  run.BuildSideRecords();
  // Reference point (x, y) maps affinely: V0 -> A, V1 -> B, V2 -> C.
  const double s3 = std::sqrt(3.0);
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{
           {0.0, 0.0}, {0.3, 0.0}, {0.75, s3 / 4}, {0.25, s3 / 4}, {0.5, 0.3}, {0.4, 0.1}}) {
    const double b2 = 2 * y / s3, b1 = x - y / s3, b0 = 1 - b1 - b2;
    const Point3D q = run.TriangularCoonsBlend(x, y);
    EXPECT_NEAR(q.x, b0 * kA.x + b1 * kB.x + b2 * kC.x, 1e-12);
    EXPECT_NEAR(q.y, b0 * kA.y + b1 * kB.y + b2 * kC.y, 1e-12);
  }
  FreeCoons();
}

// A 60-degree sector of radius 3 whose arc is side 1 (an arc command about
// the apex): every variant covers the polygon of its boundary nodes with
// counter-clockwise elements, all nodes inside the sector.
TEST(CoonsTriangularPatches, CurvedThreeSidedRegionIsCovered) {
  for (std::int16_t type : {3, 1}) {
    for (std::int16_t variant : {0, 1, 2}) {
      PatchRecorder r;
      const std::int32_t o = r.Input(0, 0), a = r.Input(3, 0);
      const std::int32_t b = r.Input(1.5, 3 * std::sqrt(3.0) / 2);
      Patch p;
      p.sides = {{o, 0}, {a, -1, o, 5, 0}, {b, 0}};
      p.counts[0] = p.counts[1] = p.counts[2] = 7;
      SetCoonsVariant(variant);
      ASSERT_EQ(p.Mesh(type), 0) << "variant " << variant << " type " << type;
      // The corner polygon: six chords of 10 degrees, or three of 20.
      const int chords = type == 1 ? 3 : 6;
      const double polygon = 0.5 * 9 * chords * std::sin(std::numbers::pi / 3 / chords);
      r.ExpectConformingCover(polygon);
      for (std::size_t n = 1; n < r.nodes.size(); ++n) {
        const Point3D& q = r.nodes[n];
        EXPECT_LE(q.Length(), 3 + 1e-12);
        EXPECT_GE(q.y, -1e-12);
        EXPECT_LE(q.y, std::sqrt(3.0) * q.x + 1e-12);
      }
    }
  }
  SetCoonsVariant(0);
}

// ---- Regions of no area --------------------------------------------------------------

namespace {

// The places and scales a region is tried at: (scale, origin) for points
// o + s (x, y).
struct Place {
  double scale, origin;
};
const Place kPlaces[] = {{1, 0}, {1e-6, 0}, {1e6, 0}, {1, 1e6}};

std::string Where(const Place& at) {
  return "scale " + std::to_string(at.scale) + ", origin " + std::to_string(at.origin);
}

// A patch whose sides hold only their first corners, the corners placed at
// `at`: three sides when counts[2] is not 0.
Patch PlacedCorners(PatchRecorder& r, const std::vector<Point2D>& corners, const std::int32_t (&counts)[3],
                    const Place& at) {
  Patch p;
  for (const Point2D& c : corners) {
    p.sides.push_back({r.Input(at.origin + at.scale * c.x, at.origin + at.scale * c.y), 0});
  }
  for (int s = 0; s < 3; ++s) p.counts[s] = counts[s];
  return p;
}

}  // namespace

// Sides that enclose no area, or that fold the patch over itself, are refused
// before any interior node is made, at every scale and place; the nodes that
// filled the sides stay.
TEST(CoonsMesher, ARegionOfNoAreaOrAFoldedOneIsRefused) {
  struct Case {
    const char* name;
    std::vector<Point2D> corners;
    std::int32_t counts[3];
    std::int16_t variant;
  };
  const Case cases[] = {
      {"four collinear corners", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {3, 3, 0}, 0},
      {"a bow tie: two sides cross", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, {3, 3, 0}, 0},
      {"a dart: its reflex corner folds the grid", {{0, 0}, {2, 1}, {4, 0}, {2, 4}}, {4, 4, 0}, 0},
      {"three collinear corners, variant 0", {{0, 0}, {1, 0}, {3, 0}}, {3, 3, 3}, 0},
      {"three collinear corners, variant 1", {{0, 0}, {1, 0}, {3, 0}}, {3, 3, 3}, 1},
  };
  for (const Case& c : cases) {
    for (const std::int16_t type : {4, 3}) {
      for (const Place& at : kPlaces) {
        SCOPED_TRACE(std::string(c.name) + ", type " + std::to_string(type) + ", " + Where(at));
        PatchRecorder r;
        Patch p = PlacedCorners(r, c.corners, c.counts, at);
        SetCoonsVariant(c.variant);
        EXPECT_EQ(p.Mesh(type), CodeValue(CoonsCode::kDegenerate));
        SetCoonsVariant(0);
        EXPECT_TRUE(r.elements.empty());
        EXPECT_EQ(r.CreatedWithFlag(0), 0) << "no interior node";
        EXPECT_EQ(r.Created(), r.CreatedWithFlag(1));
      }
    }
  }
}

// The same patches with area mesh at every scale and place, their elements'
// areas adding up to the region's.
TEST(CoonsMesher, PatchesWithAreaMeshAtEveryScaleAndPlace) {
  struct Case {
    const char* name;
    std::vector<Point2D> corners;
    std::int32_t counts[3];
    std::int16_t variant;
    double area;
  };
  const Case cases[] = {
      {"a kite", {{0, 0}, {2, -1}, {4, 0}, {2, 4}}, {4, 4, 0}, 0, 10.0},
      {"a triangle, variant 0", {{0, 0}, {4, 0}, {1, 3}}, {4, 4, 4}, 0, 6.0},
      {"a triangle, variant 1", {{0, 0}, {4, 0}, {1, 3}}, {4, 4, 4}, 1, 6.0},
  };
  for (const Case& c : cases) {
    for (const std::int16_t type : {4, 3}) {
      for (const Place& at : kPlaces) {
        SCOPED_TRACE(std::string(c.name) + ", type " + std::to_string(type) + ", " + Where(at));
        PatchRecorder r;
        Patch p = PlacedCorners(r, c.corners, c.counts, at);
        SetCoonsVariant(c.variant);
        ASSERT_EQ(p.Mesh(type), 0);
        const double s2 = at.scale * at.scale;
        // Far from the origin the nodes hold fewer of the region's digits.
        r.ExpectConformingCover(c.area * s2, 1e-9 * s2 * std::max(1.0, 1e-5 * at.origin / at.scale));
      }
    }
  }
}

// The rectangle 2 x 0.1 as a patch of 41 x 3 nodes: its cells are squares,
// whose equal diagonals stay equal only to the rounding of the nodes'
// coordinates, which changes with scale and place. Every cell is cut from
// its second corner to its fourth at every scale and place: the triangles'
// longest sides run from lower right to upper left, and the mesh is the
// same, scaled and moved, its areas adding up to the rectangle's.
TEST(CoonsMesher, SquareCellsAreCutAlikeAtEveryScaleAndPlace) {
  for (const std::int16_t type : {3, 1}) {
    std::vector<std::vector<std::int32_t>> unit;
    for (const Place& at : kPlaces) {
      SCOPED_TRACE("type " + std::to_string(type) + ", " + Where(at));
      PatchRecorder r;
      auto input = [&](double x, double y) { return r.Input(at.origin + at.scale * x, at.origin + at.scale * y); };
      Patch p;
      p.sides.resize(4);
      for (int i = 0; i < 40; ++i) p.sides[0].push_back(input(0.05 * i, 0));
      for (int i = 0; i < 2; ++i) p.sides[1].push_back(input(2, 0.05 * i));
      for (int i = 0; i < 40; ++i) p.sides[2].push_back(input(2 - 0.05 * i, 0.1));
      for (int i = 0; i < 2; ++i) p.sides[3].push_back(input(0, 0.1 - 0.05 * i));
      for (std::vector<std::int32_t>& side : p.sides) side.push_back(0);
      p.counts[0] = 41;
      p.counts[1] = 3;
      ASSERT_EQ(p.Mesh(type), 0);
      ASSERT_EQ(r.elements.size(), type == 3 ? 160u : 40u);
      const double s2 = at.scale * at.scale;
      r.ExpectConformingCover(0.2 * s2, 1e-9 * s2 * std::max(1.0, 1e-5 * at.origin / at.scale));
      std::vector<std::vector<std::int32_t>> elements;
      for (const PatchElement& e : r.elements) {
        elements.push_back(e.nodes);
        const std::size_t step = type == 1 ? 2 : 1;
        Point3D longest;
        for (std::size_t k = 0; k < 3; ++k) {
          const Point3D side = r.Node(e.nodes[(k + 1) % 3 * step]) - r.Node(e.nodes[k * step]);
          if (side.Length() > longest.Length()) longest = side;
        }
        EXPECT_LT(longest.x * longest.y, 0.0) << "an element cut from the first corner to the third";
      }
      if (unit.empty()) unit = elements;
      EXPECT_EQ(elements, unit);
    }
  }
}

// A patch out of every plane (three quarters of a cylinder of radius 1 and
// height 2) has no one facing: its elements are tested for area only, and
// they cover the faceted surface.
TEST(CoonsMesher, ACurvedPatchMeshesThoughItsElementsFaceEveryWay) {
  PatchRecorder r;
  constexpr int kArc = 6;  // segments of the three-quarter circle
  auto at = [](int k, double z) {
    const double t = 0.75 * 2 * std::numbers::pi * k / kArc;
    return Point3D(std::cos(t), std::sin(t), z);
  };
  Patch p;
  p.sides.resize(4);
  for (int k = 0; k < kArc; ++k) p.sides[0].push_back(r.Input(at(k, 0).x, at(k, 0).y, 0));
  p.sides[1] = {r.Input(at(kArc, 0).x, at(kArc, 0).y, 0)};
  for (int k = kArc; k > 0; --k) p.sides[2].push_back(r.Input(at(k, 2).x, at(k, 2).y, 2));
  p.sides[3] = {r.Input(at(0, 2).x, at(0, 2).y, 2)};
  for (std::vector<std::int32_t>& side : p.sides) side.push_back(0);
  p.counts[0] = kArc + 1;
  p.counts[1] = 3;
  ASSERT_EQ(p.Mesh(4), 0);
  ASSERT_EQ(r.elements.size(), static_cast<std::size_t>(2 * kArc));
  double area = 0.0;
  for (const PatchElement& e : r.elements) {
    const Point3D& a = r.Node(e.nodes[0]);
    area += 0.5 * ((r.Node(e.nodes[1]) - a).Cross(r.Node(e.nodes[2]) - a) +
                   (r.Node(e.nodes[2]) - a).Cross(r.Node(e.nodes[3]) - a))
                      .Length();
  }
  const double chord = 2 * std::sin(0.75 * std::numbers::pi / kArc);
  EXPECT_NEAR(area, kArc * chord * 2, 1e-12);
}
