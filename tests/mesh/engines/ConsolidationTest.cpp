// Consolidation of triangle pairs into quadrilaterals through the front class
// and the bridge, over the in-memory store.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "EngineTestStore.h"
#include "mesh/engines/EngineState.h"
#include "mesh/engines/QuadConsolidator.h"
#include "mesh/engines/SegmentLists.h"
#include "mesh/engines/TrianglePairConsolidation.h"

namespace {

// Any non-null address stands for the pipeline's interface.
StaticInterface* const kInterface = reinterpret_cast<StaticInterface*>(&Engines());

int Consolidate(double threshold) {
  QuadConsolidator c;
  c.SetInterface(kInterface);
  return c.ConsolidateQuads(threshold);
}

std::vector<std::vector<std::int32_t>> LiveElements(const EngineTestStore& s) {
  std::vector<std::vector<std::int32_t>> out;
  for (std::int32_t e = 1; e <= s.ElementTotal(); ++e) {
    if (!s.Element(e).empty()) out.push_back(s.Element(e));
  }
  return out;
}

double TotalArea(const EngineTestStore& s) {
  double a = 0;
  for (std::int32_t e = 1; e <= s.ElementTotal(); ++e) {
    if (!s.Element(e).empty()) a += s.ElementArea(e);
  }
  return a;
}

bool ConvexCounterClockwise(const EngineTestStore& s, const std::vector<std::int32_t>& quad) {
  const std::size_t step = quad.size() == 8 ? 2 : 1;
  for (std::size_t i = 0; i < 4; ++i) {
    const Point3D& a = s.Node(quad[(i * step) % quad.size()]);
    const Point3D& b = s.Node(quad[((i + 1) * step) % quad.size()]);
    const Point3D& c = s.Node(quad[((i + 2) * step) % quad.size()]);
    if ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) <= 0) return false;
  }
  return true;
}

TEST(Consolidation, TwoRightTrianglesOfASquareBecomeOneCounterClockwiseQuad) {
  EngineTestStore s;
  const std::int32_t n1 = s.Add(0, 0), n2 = s.Add(1, 0), n3 = s.Add(1, 1), n4 = s.Add(0, 1);
  s.AddTriangle(n1, n2, n3);
  s.AddTriangle(n1, n3, n4);
  ASSERT_EQ(Consolidate(-0.3), 0);
  EXPECT_TRUE(s.Element(1).empty());
  EXPECT_TRUE(s.Element(2).empty());
  ASSERT_EQ(s.ElementTotal(), 3);
  // Across the diagonal 1-3: T1 = (1, 2, 3) has apex 2 after P = 1; the quad
  // is P, X1, Q, X2.
  EXPECT_EQ(s.Element(3), (std::vector<std::int32_t>{n1, n2, n3, n4}));
  EXPECT_DOUBLE_EQ(s.ElementArea(3), 1.0);
}

TEST(Consolidation, SmallTrianglesMergeWhateverTheUnits) {
  // The square's pair at sides from 1 down to 1e-8, alone and beside a unit
  // triangle (a fine corner of a coarse mesh): one quadrilateral of area h^2.
  for (const double h : {1.0, 1e-4, 1e-8})
    for (const bool coarse : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "side " << h << (coarse ? ", beside a unit triangle" : ""));
      EngineTestStore s;
      const std::int32_t n1 = s.Add(0, 0), n2 = s.Add(h, 0), n3 = s.Add(h, h), n4 = s.Add(0, h);
      s.AddTriangle(n1, n2, n3);
      s.AddTriangle(n1, n3, n4);
      if (coarse) {
        const std::int32_t n5 = s.Add(2, 0), n6 = s.Add(2, 1);
        s.AddTriangle(n2, n5, n6);
      }
      ASSERT_EQ(Consolidate(-0.3), 0);
      ASSERT_EQ(s.ElementTotal(), coarse ? 4 : 3);
      const std::vector<std::int32_t> quad = s.Element(s.ElementTotal());
      EXPECT_EQ(quad, (std::vector<std::int32_t>{n1, n2, n3, n4}));
      EXPECT_NEAR(s.ElementArea(s.ElementTotal()), h * h, 1e-12 * h * h);
    }
  // Sides at the rounding of the coordinates: degenerate, nothing changes.
  EngineTestStore s;
  const double h = 1e-12;
  const std::int32_t n1 = s.Add(1, 1), n2 = s.Add(1 + h, 1), n3 = s.Add(1 + h, 1 + h), n4 = s.Add(1, 1 + h);
  s.AddTriangle(n1, n2, n3);
  s.AddTriangle(n1, n3, n4);
  const std::int32_t n5 = s.Add(3, 1), n6 = s.Add(3, 2);
  s.AddTriangle(n2, n5, n6);
  EXPECT_EQ(Consolidate(-0.3), 103);
  EXPECT_EQ(s.ElementTotal(), 3);
}

TEST(Consolidation, ThresholdsOutsideTheRangeActAsZero) {
  // A pair whose quadrilateral is convex but far from square (value about
  // 0.12), and a dart whose value is about -0.42.
  struct Case {
    double threshold;
    bool kiteMerged, dartMerged;
  } cases[] = {{0.0, true, false}, {2.0, true, false}, {-5.0, true, false}, {-0.3, false, false},
               {1.0, true, true},  {std::nan(""), true, false}};
  for (const Case& c : cases) {
    for (int shape = 0; shape < 2; ++shape) {
      EngineTestStore s;
      const std::int32_t a = s.Add(0, 0), b = s.Add(4, 0), d = s.Add(0, 1);
      const std::int32_t x = shape == 0 ? s.Add(6, 0.3) : s.Add(-1, 2);
      s.AddTriangle(a, b, d);
      s.AddTriangle(b, x, d);
      ASSERT_EQ(Consolidate(c.threshold), 0);
      const bool merged = s.ElementTotal() == 3;
      EXPECT_EQ(merged, shape == 0 ? c.kiteMerged : c.dartMerged) << c.threshold << " shape " << shape;
    }
  }
}

// A grid of nx x ny cells, each split along a random diagonal, interior nodes
// moved by up to a fifth of a cell; 6-node triangles share mid-side nodes.
void BuildGrid(EngineTestStore& s, int nx, int ny, unsigned seed, bool quadratic, bool jitter = true) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> move(-0.2, 0.2);
  std::vector<std::int32_t> id((nx + 1) * (ny + 1));
  for (int j = 0; j <= ny; ++j) {
    for (int i = 0; i <= nx; ++i) {
      const bool inner = i > 0 && j > 0 && i < nx && j < ny;
      const double dx = inner && jitter ? move(rng) : 0, dy = inner && jitter ? move(rng) : 0;
      id[j * (nx + 1) + i] = s.Add(i + dx, j + dy);
    }
  }
  auto tri = [&](std::int32_t a, std::int32_t b, std::int32_t c) {
    if (!quadratic) {
      s.AddTriangle(a, b, c);
      return;
    }
    auto mid = [&](std::int32_t u, std::int32_t v) {
      return s.Merge((s.Node(u).x + s.Node(v).x) / 2, (s.Node(u).y + s.Node(v).y) / 2);
    };
    s.AddElementNodes({a, mid(a, b), b, mid(b, c), c, mid(c, a)});
  };
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const std::int32_t p = id[j * (nx + 1) + i], q = id[j * (nx + 1) + i + 1];
      const std::int32_t r = id[(j + 1) * (nx + 1) + i + 1], t = id[(j + 1) * (nx + 1) + i];
      if (rng() % 2) {
        tri(p, q, r);
        tri(p, r, t);
      } else {
        tri(p, q, t);
        tri(q, r, t);
      }
    }
  }
}

TEST(Consolidation, RandomMeshesKeepAreaAndNodesAndMergeOnlyConvexPairs) {
  for (unsigned k = 0; k < 4; ++k) {
    const unsigned seed = TestSeed(1000 + k);
    SCOPED_TRACE(seed);
    EngineTestStore s;
    BuildGrid(s, 12, 9, seed, false);
    const double area = TotalArea(s);
    const std::int32_t nodes = s.NodeTotal();
    const std::int32_t before = static_cast<std::int32_t>(LiveElements(s).size());
    ASSERT_EQ(Consolidate(-0.3), 0);
    const auto live = LiveElements(s);
    const std::int32_t quads = s.ElementTotal() - before;
    EXPECT_GT(quads, 0);
    EXPECT_EQ(static_cast<std::int32_t>(live.size()), before - quads);
    EXPECT_NEAR(TotalArea(s), area, 1e-9);
    EXPECT_EQ(s.NodeTotal(), nodes);
    std::set<std::int32_t> used;
    for (const auto& e : live) {
      used.insert(e.begin(), e.end());
      if (e.size() == 4) EXPECT_TRUE(ConvexCounterClockwise(s, e));
    }
    EXPECT_EQ(static_cast<std::int32_t>(used.size()), nodes);
  }
}

// Runs the engine over the current store with either way of choosing and
// answers the quadrilaterals it made.
std::vector<ConsolidationQuad> RunEngine(bool fullScan, double x) {
  EngineTestStore& s = EngineTestStore::Current();
  ConsolidationRun run(&ConsolidationGetNodeXY, &ConsolidationGetElementNodes, &ConsolidationAddElement,
                       &ConsolidationDropNode, &ConsolidationDeleteElement, &ConsolidationGetElementNodeCount,
                       &ConsolidationNodeExists, &ConsolidationElementExists);
  run.SetFullScan(fullScan);
  EXPECT_EQ(run.Run(x, s.NodeTotal(), s.ElementTotal()), 0);
  return run.quads;
}

// The merges of a triangle mesh by the greedy pairing, written out here
// independently of the engine: triangles made counter-clockwise, edges
// numbered as the triangles meet them, each interior edge valued by the
// shape of its pair, its priority that value less its neighbours' values;
// the candidate of greatest priority (the lowest number on a tie) is merged,
// its four outer edges die and hand their values to the candidates of the
// triangles beyond them. Answers each merge's tag, corners and outer
// mid-side nodes, in merge order.
std::vector<ConsolidationQuad> ReferenceMerges(const EngineTestStore& s, double x) {
  struct Tri {
    std::int32_t element;
    std::array<std::int32_t, 3> c, m;
    std::array<std::size_t, 3> edge;
  };
  struct Edge {
    std::int32_t lo, hi, mid;
    std::size_t t1, t2;
    int state;  // 0 boundary or dead, 1 interior, 2 candidate, -1 merged
    double value = 0.0, priority = 0.0;
  };
  std::vector<Tri> tris;
  for (std::int32_t e = 1; e <= s.ElementTotal(); ++e) {
    const std::vector<std::int32_t> n = s.Element(e);
    if (n.size() != 3 && n.size() != 6) continue;
    const bool six = n.size() == 6;
    Tri t{e, six ? std::array<std::int32_t, 3>{n[0], n[2], n[4]} : std::array<std::int32_t, 3>{n[0], n[1], n[2]},
          six ? std::array<std::int32_t, 3>{n[1], n[3], n[5]} : std::array<std::int32_t, 3>{0, 0, 0}, {}};
    const Point3D &a = s.Node(t.c[0]), &b = s.Node(t.c[1]), &c = s.Node(t.c[2]);
    if (!((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) > 0.0)) {
      std::swap(t.c[1], t.c[2]);
      t.m = {t.m[2], t.m[1], t.m[0]};
    }
    tris.push_back(t);
  }
  std::vector<Edge> edges;
  std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> byNodes;
  for (std::size_t t = 0; t < tris.size(); ++t)
    for (int k = 0; k < 3; ++k) {
      const std::int32_t u = tris[t].c[k], v = tris[t].c[(k + 1) % 3];
      const auto key = std::minmax(u, v);
      const auto found = byNodes.find(key);
      if (found == byNodes.end()) {
        byNodes[key] = edges.size();
        tris[t].edge[k] = edges.size();
        edges.push_back({key.first, key.second, tris[t].m[k], t, t, 0});
      } else {
        tris[t].edge[k] = found->second;
        edges[found->second].t2 = t;
        edges[found->second].state = 1;
      }
    }
  const auto quality = [&](std::int32_t ia, std::int32_t ib, std::int32_t ic) {
    const Point3D &a = s.Node(ia), &b = s.Node(ib), &c = s.Node(ic);
    const double squares = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (c.x - b.x) * (c.x - b.x) +
                           (c.y - b.y) * (c.y - b.y) + (c.x - a.x) * (c.x - a.x) + (c.y - a.y) * (c.y - a.y);
    return 2.0 * std::sqrt(3.0) * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / squares;
  };
  // P, X1, Q, X2 of an interior edge: X the apexes, P the edge node before
  // X1 in T1, Q the one before X2 in T2.
  const auto corners = [&](const Edge& e) {
    std::array<std::int32_t, 4> q{};
    for (int side = 0; side < 2; ++side) {
      const Tri& t = tris[side == 0 ? e.t1 : e.t2];
      for (int k = 0; k < 3; ++k)
        if (t.c[k] != e.lo && t.c[k] != e.hi) {
          q[static_cast<std::size_t>(2 * side + 1)] = t.c[k];
          q[static_cast<std::size_t>(2 * side)] = t.c[(k + 2) % 3];
        }
    }
    return q;
  };
  for (Edge& e : edges) {
    if (e.state != 1) continue;
    const auto q = corners(e);
    std::array<double, 4> v{quality(tris[e.t1].c[0], tris[e.t1].c[1], tris[e.t1].c[2]),
                            quality(tris[e.t2].c[0], tris[e.t2].c[1], tris[e.t2].c[2]), quality(q[0], q[1], q[3]),
                            quality(q[2], q[3], q[1])};
    std::sort(v.begin(), v.end());
    e.value = v[0] * v[1] / (v[2] * v[3]);
  }
  for (Edge& e : edges) {
    if (e.state != 1) continue;
    e.priority = e.value;
    for (const std::size_t t : {e.t1, e.t2})
      for (const std::size_t other : tris[t].edge)
        if (&edges[other] != &e && edges[other].state > 0) e.priority -= edges[other].value;
  }
  int interior = 0, candidates = 0;
  for (Edge& e : edges) {
    if (e.state == 1 && e.value >= x) e.state = 2;
    interior += e.state > 0 ? 1 : 0;
    candidates += e.state == 2 ? 1 : 0;
  }
  std::vector<ConsolidationQuad> merges;
  while (interior > 0 && candidates > 0) {
    double best = -32000.0;
    Edge* chosen = nullptr;
    for (Edge& e : edges)
      if (e.state == 2 && e.priority > best) best = e.priority, chosen = &e;
    if (chosen == nullptr) break;
    const auto q = corners(*chosen);
    ConsolidationQuad quad;
    quad.tag = tris[chosen->t1].element;
    std::copy(q.begin(), q.end(), quad.nodes);
    chosen->state = -1;
    --interior;
    --candidates;
    for (std::size_t k = 0; k < 4; ++k) {
      Edge& outer = edges[byNodes.at(std::minmax(q[k], q[(k + 1) % 4]))];
      quad.nodes[4 + k] = outer.mid;
      if (outer.state != 1 && outer.state != 2) continue;
      candidates -= outer.state == 2 ? 1 : 0;
      --interior;
      outer.state = 0;
      const std::size_t beyond = outer.t1 == chosen->t1 || outer.t1 == chosen->t2 ? outer.t2 : outer.t1;
      for (const std::size_t other : tris[beyond].edge)
        if (&edges[other] != &outer && edges[other].state == 2) edges[other].priority += outer.value;
    }
    merges.push_back(quad);
  }
  return merges;
}

TEST(Consolidation, MergesAreThoseOfTheGreedyPairingEitherWayOfChoosing) {
  for (unsigned k = 0; k < 6; ++k) {
    const unsigned seed = TestSeed(2000 + k);
    SCOPED_TRACE(seed);
    const bool quadratic = k % 3 == 2;
    const bool jitter = k % 2 == 0;  // a regular grid is full of ties
    const double x = k < 3 ? 0.3 : -1.0;
    for (const bool fullScan : {true, false}) {
      EngineTestStore s;
      BuildGrid(s, 15, 11, seed, quadratic, jitter);
      const std::vector<ConsolidationQuad> reference = ReferenceMerges(s, x);
      const std::vector<ConsolidationQuad> made = RunEngine(fullScan, x);
      ASSERT_FALSE(reference.empty());
      ASSERT_EQ(made.size(), reference.size()) << (fullScan ? "full scan" : "priority queue");
      for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i].tag, reference[i].tag) << "merge " << i;
        EXPECT_TRUE(std::equal(made[i].nodes, made[i].nodes + 8, reference[i].nodes)) << "merge " << i;
      }
    }
  }
}

TEST(Consolidation, QuadraticPairsGiveEightNodeQuadsAndDropTheDiagonalMidsideNode) {
  EngineTestStore s;
  const std::int32_t n1 = s.Add(0, 0), n2 = s.Add(1, 0), n3 = s.Add(1, 1), n4 = s.Add(0, 1);
  const std::int32_t m12 = s.Add(0.5, 0), m23 = s.Add(1, 0.5), m13 = s.Add(0.5, 0.5);
  const std::int32_t m34 = s.Add(0.5, 1), m41 = s.Add(0, 0.5);
  s.AddElementNodes({n1, m12, n2, m23, n3, m13});
  // The second triangle is given clockwise; it is reversed before use.
  s.AddElementNodes({n1, m41, n4, m34, n3, m13});
  ASSERT_EQ(Consolidate(0.0), 0);
  ASSERT_EQ(s.ElementTotal(), 3);
  EXPECT_EQ(s.Element(3), (std::vector<std::int32_t>{n1, m12, n2, m23, n3, m34, n4, m41}));
  EXPECT_TRUE(s.removed[m13 - 1]);
  EXPECT_EQ(std::count(s.removed.begin(), s.removed.end(), true), 1);
}

TEST(Consolidation, AConstrainedSharedEdgeIsNotMerged) {
  for (bool quadratic : {false, true}) {
    EngineTestStore s;
    BuildGrid(s, 1, 1, 7, quadratic, false);
    // Put the diagonal of the single cell on a constraint segment.
    const std::vector<std::int32_t> t = s.Element(1);
    const std::int32_t step = quadratic ? 2 : 1;
    const std::vector<std::int32_t> u = s.Element(2);
    std::int32_t a = 0, b = 0;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        if (t[i * step] == u[j * step]) (a == 0 ? a : b) = t[i * step];
      }
    }
    const std::vector<ConstraintSegment> seg = {
        {Node3(s.Node(b).x, s.Node(b).y, 0), Node3(s.Node(a).x, s.Node(a).y, 0)}};
    EmiSetConstraintSegments(seg, 0);
    ASSERT_EQ(Consolidate(0.0), 0);
    EmiSetConstraintSegments({}, 0);
    EXPECT_EQ(s.ElementTotal(), 2);
    EXPECT_EQ(s.Element(1), t);
    EXPECT_EQ(std::count(s.removed.begin(), s.removed.end(), true), 0);
  }
}

// A mesher that refines a constraint splits it: the shared edge of a pair is
// then a piece of the segment, not the whole of it, and still keeps the
// pair apart (merged, its quadrilateral would straddle the constraint).
TEST(Consolidation, APieceOfAConstraintSegmentIsNotMergedAcross) {
  // 2 x 2 unit cells; the two on the line y = x are cut along it, the
  // others along their other diagonal. The segment runs from (0, 0) to
  // (2, 2), either way.
  for (const bool reversed : {false, true}) {
    EngineTestStore s;
    std::int32_t n[3][3];
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) n[i][j] = s.Add(i, j);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) {
        const std::int32_t p = n[i][j], q = n[i + 1][j], r = n[i + 1][j + 1], t = n[i][j + 1];
        if (i == j) {
          s.AddTriangle(p, q, r);
          s.AddTriangle(p, r, t);
        } else {
          s.AddTriangle(p, q, t);
          s.AddTriangle(q, r, t);
        }
      }
    const Node3 a(0, 0, 0), b(2, 2, 0);
    const std::vector<ConstraintSegment> seg = {reversed ? ConstraintSegment{b, a} : ConstraintSegment{a, b}};
    EmiSetConstraintSegments(seg, 0);
    ASSERT_EQ(Consolidate(-0.3), 0);
    EmiSetConstraintSegments({}, 0);
    const auto live = LiveElements(s);
    std::size_t quads = 0;
    for (const auto& e : live) {
      if (e.size() != 4) continue;
      ++quads;
      for (const std::int32_t v : e)
        EXPECT_TRUE(v != n[0][0] && v != n[2][2]) << "a quadrilateral across the constraint";
    }
    EXPECT_EQ(quads, 2u) << "the two cells off the constraint merge";
    EXPECT_EQ(live.size(), 6u);
    EXPECT_DOUBLE_EQ(TotalArea(s), 4.0);
  }
}

TEST(Consolidation, FailuresAndEmptyRunsLeaveTheMeshAlone) {
  {  // no interface, no structure
    EngineTestStore s;
    BuildGrid(s, 1, 1, 3, false, false);
    QuadConsolidator c;
    Engines().consolidation.interface = nullptr;
    EXPECT_EQ(c.ConsolidateQuads(0.0), 0);
    EXPECT_EQ(s.ElementTotal(), 2);
  }
  EXPECT_EQ(Consolidate(0.0), 0);  // no bridge installed
  {  // a degenerate triangle at an interior edge
    EngineTestStore s;
    const std::int32_t a = s.Add(0, 0), b = s.Add(1, 0), c = s.Add(0.5, 1);
    const std::int32_t d = s.Add(0.5, 1e-5), e = s.Add(0.5 + 1e-5, 1e-5);
    s.AddTriangle(a, b, c);
    s.AddTriangle(a, e, b);
    s.AddTriangle(a, d, e);
    EXPECT_EQ(Consolidate(0.0), 103);
    EXPECT_EQ(s.ElementTotal(), 3);
    EXPECT_FALSE(s.Element(1).empty());
  }
  {  // mixed families
    EngineTestStore s;
    BuildGrid(s, 1, 1, 3, false, false);
    s.AddElementNodes({1, 2, 3, 4, 1, 2, 3, 4});
    EXPECT_EQ(Consolidate(0.0), 113);
  }
  {  // only quadrilaterals
    EngineTestStore s;
    const std::int32_t a = s.Add(0, 0), b = s.Add(1, 0), c = s.Add(1, 1), d = s.Add(0, 1);
    s.AddElementNodes({a, b, c, d});
    EXPECT_EQ(Consolidate(0.0), 109);
  }
  {  // one triangle: no interior edge
    EngineTestStore s;
    const std::int32_t a = s.Add(0, 0), b = s.Add(1, 0), c = s.Add(0, 1);
    s.AddTriangle(a, b, c);
    EXPECT_EQ(Consolidate(0.0), 0);
    EXPECT_EQ(s.ElementTotal(), 1);
  }
  {  // the engine refuses a threshold outside [-1, 1] itself
    EngineTestStore s;
    EXPECT_EQ(ConsolidateTrianglePairs(1.5, &ConsolidationGetNodeXY, &ConsolidationGetElementNodes,
                                       &ConsolidationAddElement, &ConsolidationDropNode, &ConsolidationDeleteElement,
                                       1, 1, &ConsolidationGetElementNodeCount, &ConsolidationNodeExists,
                                       &ConsolidationElementExists),
              115);
  }
}

// Node reads for the table: a run reads the nodes its triangles name and no
// others, so a quadrilateral's own nodes (numbered first here, below the
// triangles') are never asked for; a failing read of a triangle's node fails
// the run with the mesh unchanged.
std::int32_t failingNode = 0;
std::vector<std::int32_t> nodesRead;
std::int32_t RecordingNodeXY(std::int32_t node, double* x, double* y) {
  nodesRead.push_back(node);
  if (node == failingNode) return 1;
  return ConsolidationGetNodeXY(node, x, y);
}

TEST(Consolidation, OnlyTheTrianglesNodesAreRead) {
  for (const std::int32_t fail : {0, 2, 7}) {
    EngineTestStore s;
    const std::int32_t q1 = s.Add(-2, 0), q2 = s.Add(-1, 0), q3 = s.Add(-1, 1), q4 = s.Add(-2, 1);
    s.AddElementNodes({q1, q2, q3, q4});
    const std::int32_t n1 = s.Add(0, 0), n2 = s.Add(1, 0), n3 = s.Add(1, 1), n4 = s.Add(0, 1);
    s.AddTriangle(n1, n2, n3);
    s.AddTriangle(n1, n3, n4);
    failingNode = fail;
    nodesRead.clear();
    const std::int16_t code = ConsolidateTrianglePairs(
        0.3, &RecordingNodeXY, &ConsolidationGetElementNodes, &ConsolidationAddElement, &ConsolidationDropNode,
        &ConsolidationDeleteElement, s.NodeTotal(), s.ElementTotal(), &ConsolidationGetElementNodeCount,
        &ConsolidationNodeExists, &ConsolidationElementExists);
    if (fail == 7) {  // a triangle's node
      EXPECT_EQ(code, 114);
      EXPECT_EQ(s.ElementTotal(), 3);
      EXPECT_FALSE(s.Element(2).empty());
      continue;
    }
    EXPECT_EQ(code, 0) << fail;
    EXPECT_EQ(nodesRead, (std::vector<std::int32_t>{n1, n2, n3, n4})) << fail;
    ASSERT_EQ(s.ElementTotal(), 4);
    EXPECT_EQ(s.Element(1), (std::vector<std::int32_t>{q1, q2, q3, q4}));
    EXPECT_DOUBLE_EQ(s.ElementArea(4), 1.0);
  }
}

TEST(Consolidation, EqualPrioritiesMergeTheLowerEdgeNumberFirst) {
  // Two unit squares side by side, each split by its rising diagonal. Both
  // diagonals (edges 3 and 8 in build order) have value 1 and the same
  // priority; the lower number goes first, so the first quadrilateral is the
  // left square's (tag 1, its first triangle), the second the right one's.
  EngineTestStore s;
  const std::int32_t p00 = s.Add(0, 0), p10 = s.Add(1, 0), p20 = s.Add(2, 0);
  const std::int32_t p01 = s.Add(0, 1), p11 = s.Add(1, 1), p21 = s.Add(2, 1);
  s.AddTriangle(p00, p10, p11);
  s.AddTriangle(p00, p11, p01);
  s.AddTriangle(p10, p20, p21);
  s.AddTriangle(p10, p21, p11);
  const std::vector<ConsolidationQuad> quads = RunEngine(false, -1.0);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].tag, 1);
  EXPECT_EQ(quads[1].tag, 3);
}

}  // namespace
