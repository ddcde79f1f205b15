// Editing speed of the structural model: a contour of n points built point by
// point (each step checks the new edge against the chain), the whole-model
// Validate of the closed contour, a ring of holes beside it, SetEdgeArc on
// one edge of the long contour, and single edits (MoveNode, DeleteNode,
// SetEdgeArc) on outlines of 2,000 to 200,000 nodes, which check what they
// change and so should take about the same time per edit at every size.
// Before any figure is reported the model is checked: the contour holds n
// nodes and n edges, Validate accepts it, and a crossing edit is refused.
//
// The peer column is the all-pairs test of every boundary side against every
// other (the method the index replaced), run in the same binary on the same
// contour, so the two rates compare directly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <vector>

#include "model/ZarpModel2D.h"
#include "model/coreGeometry.h"
#include "platform/Bstr.h"

namespace {

struct Model {
  ZarpModel2D* p = new ZarpModel2D;
  Model() { p->AddRef(); }
  ~Model() { p->Release(); }
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
};

// A star-shaped ring of n points whose radius wobbles, so sides are not all
// alike: radius 100 (1 + 0.05 sin(7 angle)).
void RingPoint(int i, int n, double* x, double* y) {
  const double a = 2 * std::numbers::pi * i / n;
  const double r = 100 * (1 + 0.05 * std::sin(7 * a));
  *x = r * std::cos(a);
  *y = r * std::sin(a);
}

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "model bench check failed: %s\n", what);
    std::abort();
  }
}

void BuildRing(ZarpModel2D& m, int n) {
  VARIANT_BOOL ok;
  m.BeginContour(&ok);
  Require(ok != 0, "BeginContour");
  for (int i = 0; i < n; ++i) {
    double x, y;
    RingPoint(i, n, &x, &y);
    LONG id;
    m.AddContourPoint(x, y, &id);
    Require(id > 0, "AddContourPoint");
  }
  LONG id;
  m.EndContour(&id);
  Require(id == 1, "EndContour");
}

void CheckRing(ZarpModel2D& m, int n) {
  Require(static_cast<int>(m.m_nodes.size()) == n && static_cast<int>(m.m_edges.size()) == n,
          "ring size");
  VARIANT_BOOL ok;
  m.Validate(&ok);
  Require(ok != 0, "Validate accepts the ring");
  // Moving node 1 beyond the far side makes its two edges cross the ring.
  m.MoveNode(1, -105, 0.5, &ok);
  Require(ok == 0, "a crossing move is refused");
}

// The peer: every side against every side.
bool AllPairsValid(const ZarpModel2D& m) {
  std::vector<double> xs, ys;
  m.PolygoniseBoundary(ZarpModel2D::kContour, 1, xs, ys);
  coreGeometry g;
  const size_t n = xs.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      const size_t i2 = (i + 1) % n, j2 = (j + 1) % n;
      if (g.ClassifySegmentIntersection(xs[i], ys[i], xs[i2], ys[i2], xs[j], ys[j], xs[j2], ys[j2],
                                        false))
        return false;
    }
  return true;
}

void BM_BuildContour(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  {
    Model check;
    BuildRing(*check.p, n);
    CheckRing(*check.p, n);
  }
  for (auto _ : state) {
    Model m;
    BuildRing(*m.p, n);
    benchmark::DoNotOptimize(m.p->m_edges.size());
  }
  state.counters["points/s"] = benchmark::Counter(static_cast<double>(n) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}

void BM_Validate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Model m;
  BuildRing(*m.p, n);
  CheckRing(*m.p, n);
  for (auto _ : state) {
    VARIANT_BOOL ok;
    m.p->Validate(&ok);
    benchmark::DoNotOptimize(ok);
  }
  state.counters["sides/s"] = benchmark::Counter(static_cast<double>(n) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}

void BM_ValidatePeerAllPairs(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Model m;
  BuildRing(*m.p, n);
  Require(AllPairsValid(*m.p), "the peer accepts the ring");
  for (auto _ : state) benchmark::DoNotOptimize(AllPairsValid(*m.p));
  state.counters["sides/s"] = benchmark::Counter(static_cast<double>(n) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}

void BM_SetEdgeArc(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Model m;
  BuildRing(*m.p, n);
  CheckRing(*m.p, n);
  // A gentle bulge outwards on edge 1 (radius 10 times its chord).
  const ModelEdge e = m.p->m_edges.at(1);
  const ModelNode a = m.p->m_nodes.at(e.node1), b = m.p->m_nodes.at(e.node2);
  const double chord = std::hypot(b.x - a.x, b.y - a.y);
  for (auto _ : state) {
    VARIANT_BOOL ok;
    m.p->SetEdgeArc(1, 10 * chord, 2 * (a.x + b.x), 2 * (a.y + b.y), &ok);
    Require(ok != 0, "SetEdgeArc");
  }
  state.counters["edits/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

// A hole (or, with the second argument 1, an inner contour) of n points, the
// ring at half size, built point by point inside a contour of n points: each
// step checks the point against the model and the new edge against the
// contour, the free edges and the open figure's chain.
void BM_BuildHole(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool inner = state.range(1) != 0;
  auto buildHole = [n, inner](ZarpModel2D& m) {
    VARIANT_BOOL ok;
    inner ? m.BeginContour(&ok) : m.BeginHole(&ok);
    Require(ok != 0, "BeginHole");
    for (int i = 0; i < n; ++i) {
      double x, y;
      RingPoint(i, n, &x, &y);
      LONG id;
      m.AddContourPoint(x / 2, y / 2, &id);
      Require(id > 0, "AddContourPoint of the hole");
    }
    LONG id;
    inner ? m.EndContour(&id) : m.EndHole(&id);
    Require(id == (inner ? 2 : 1), "EndHole");
  };
  {
    Model check;
    BuildRing(*check.p, n);
    buildHole(*check.p);
    Require(static_cast<int>(check.p->m_nodes.size()) == 2 * n, "hole size");
    VARIANT_BOOL ok;
    check.p->Validate(&ok);
    Require(ok != 0, "Validate with the hole");
    // Another figure beside it: an edge crossing its own first edge is refused.
    inner ? check.p->BeginContour(&ok) : check.p->BeginHole(&ok);
    LONG id;
    check.p->AddContourPoint(-80, 0.5, &id);
    check.p->AddContourPoint(-70, 0.5, &id);
    check.p->AddContourPoint(-75, -3, &id);
    Require(id > 0, "a figure beside the first");
    check.p->AddContourPoint(-75, 3, &id);
    Require(id == -1, "a figure crossing itself is refused");
  }
  for (auto _ : state) {
    state.PauseTiming();
    Model m;
    BuildRing(*m.p, n);
    state.ResumeTiming();
    buildHole(*m.p);
    benchmark::DoNotOptimize(m.p->m_edges.size());
  }
  state.counters["points/s"] = benchmark::Counter(static_cast<double>(n) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}

// Contour plus a row of k square holes: adding each hole validates against
// the contour and every earlier hole.
void BM_BuildHoles(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Model m;
    BuildRing(*m.p, 4000);
    VARIANT_BOOL ok;
    for (int i = 0; i < k; ++i) {
      const double x0 = -60 + 120.0 * i / k, w = 60.0 / k;
      m.p->BeginHole(&ok);
      LONG id;
      m.p->AddContourPoint(x0, -5, &id);
      m.p->AddContourPoint(x0 + w, -5, &id);
      m.p->AddContourPoint(x0 + w, 5, &id);
      m.p->AddContourPoint(x0, 5, &id);
      m.p->EndHole(&id);
      Require(id == i + 1, "EndHole");
    }
    m.p->Validate(&ok);
    Require(ok != 0, "Validate with holes");
  }
  state.counters["holes/s"] = benchmark::Counter(static_cast<double>(k) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}

// Lays out the edit index of a model: the first checked edit after a build
// validates the model whole once, which is not timed.
void PrepareOutline(ZarpModel2D& m) {
  VARIANT_BOOL ok;
  const ModelNode first = m.m_nodes.at(1);
  m.MoveNode(1, first.x, first.y, &ok);
  Require(ok != 0, "a move to the node's own place");
}

// One MoveNode per iteration: node k (spread along the outline) moves a
// tenth of the distance to the next node inwards, or back.
void BM_EditMoveNode(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Model m;
  BuildRing(*m.p, n);
  CheckRing(*m.p, n);
  PrepareOutline(*m.p);
  {
    // Before timing: the inward move is accepted, Validate agrees, and
    // node 1 moved past the far side is refused.
    VARIANT_BOOL ok;
    const ModelNode a = m.p->m_nodes.at(7);
    m.p->MoveNode(7, a.x * 0.9999, a.y * 0.9999, &ok);
    Require(ok != 0, "a small inward move");
    m.p->Validate(&ok);
    Require(ok != 0, "Validate after the move");
    m.p->MoveNode(7, a.x, a.y, &ok);
    Require(ok != 0, "the move back");
  }
  std::vector<ModelNode> home;
  for (int k = 0; k < 1024; ++k) home.push_back(m.p->m_nodes.at(1 + (k * 7919) % n));
  int64_t k = 0;
  for (auto _ : state) {
    const ModelNode& a = home[static_cast<size_t>(k % 1024)];
    const bool in = (k / 1024) % 2 == 0;
    const double f = in ? 1 - 0.01 * 2 * std::numbers::pi / n : 1.0;
    VARIANT_BOOL ok;
    m.p->MoveNode(a.id, a.x * f, a.y * f, &ok);
    Require(ok != 0, "MoveNode");
    ++k;
  }
  state.counters["edits/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

// One DeleteNode per iteration, in a random order of the nodes; the outline
// is built anew (not timed) when a tenth of its nodes are gone.
void BM_EditDeleteNode(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 rng(59);
  auto fresh = [&](Model*& m, std::vector<int32_t>& order) {
    delete m;
    m = new Model;
    BuildRing(*m->p, n);
    PrepareOutline(*m->p);
    order.clear();
    for (int32_t id = 1; id <= n; ++id) order.push_back(id);
    std::shuffle(order.begin(), order.end(), rng);
    order.resize(static_cast<size_t>(n / 10));
  };
  Model* m = nullptr;
  std::vector<int32_t> order;
  fresh(m, order);
  {
    // Before timing: a deletion is accepted and Validate agrees; on a plate
    // with a hole just inside a corner, deleting that corner is refused.
    Model check;
    VARIANT_BOOL ok;
    BuildRing(*check.p, n);
    check.p->DeleteNode(2, &ok);
    Require(ok != 0, "DeleteNode");
    check.p->Validate(&ok);
    Require(ok != 0, "Validate after the deletion");
    Model corner;
    double x, y;
    RingPoint(0, n, &x, &y);
    corner.p->BeginContour(&ok);
    LONG id;
    for (auto [px, py] : {std::pair{-x, -x}, {x, -x}, {x, x}, {-x, x}}) corner.p->AddContourPoint(px, py, &id);
    corner.p->EndContour(&id);
    corner.p->BeginHole(&ok);
    for (auto [px, py] : {std::pair{0.9 * x, 0.9 * x}, {0.95 * x, 0.9 * x}, {0.95 * x, 0.95 * x}})
      corner.p->AddContourPoint(px, py, &id);
    corner.p->EndHole(&id);
    Require(id == 1, "the hole in the corner");
    corner.p->DeleteNode(3, &ok);
    Require(ok == 0, "deleting the corner is refused");
  }
  size_t next = 0;
  for (auto _ : state) {
    if (next == order.size()) {
      state.PauseTiming();
      fresh(m, order);
      next = 0;
      state.ResumeTiming();
    }
    VARIANT_BOOL ok;
    m->p->DeleteNode(order[next++], &ok);
    Require(ok != 0, "DeleteNode");
  }
  delete m;
  state.counters["edits/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

// Two edits per iteration: edge k (spread along the outline) bulges outwards
// with a radius of 10 times its chord (SetEdgeArc), and the edge bent 64
// iterations before is made straight again (SetEdgeStraight), so the outline
// keeps about 64 arcs; the time per edit is half an iteration's.
void BM_EditSetEdgeArc(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Model m;
  BuildRing(*m.p, n);
  CheckRing(*m.p, n);
  PrepareOutline(*m.p);
  {
    // Before timing: on a square with a hole near its bottom side, that side
    // bulging out is accepted and bulging in across the hole refused.
    Model check;
    VARIANT_BOOL ok;
    LONG id;
    check.p->BeginContour(&ok);
    for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}, {0, 10}}) check.p->AddContourPoint(x, y, &id);
    check.p->EndContour(&id);
    check.p->BeginHole(&ok);
    for (auto [x, y] : {std::pair{4, 1}, {6, 1}, {5, 2}}) check.p->AddContourPoint(x, y, &id);
    check.p->EndHole(&id);
    check.p->SetEdgeArc(1, 6, 5, 5, &ok);
    Require(ok == 0, "an arc across the hole is refused");
    check.p->SetEdgeArc(1, 6, 5, -5, &ok);
    Require(ok != 0, "an arc away from the hole");
  }
  auto edgeOf = [n](int64_t k) { return static_cast<int32_t>(1 + (k * 7919) % n); };
  int64_t k = 0;
  for (auto _ : state) {
    const int32_t e = edgeOf(k);
    const ModelEdge& edge = m.p->m_edges.at(e);
    const ModelNode& a = m.p->m_nodes.at(edge.node1);
    const ModelNode& b = m.p->m_nodes.at(edge.node2);
    const double chord = std::hypot(b.x - a.x, b.y - a.y);
    VARIANT_BOOL ok;
    m.p->SetEdgeArc(e, 10 * chord, 2 * (a.x + b.x), 2 * (a.y + b.y), &ok);
    Require(ok != 0, "SetEdgeArc");
    if (k >= 64) {
      m.p->SetEdgeStraight(edgeOf(k - 64), &ok);
      Require(ok != 0, "SetEdgeStraight");
    }
    ++k;
  }
  state.counters["edits/s"] = benchmark::Counter(2.0 * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_EditMoveNode)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditDeleteNode)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditSetEdgeArc)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildContour)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Validate)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidatePeerAllPairs)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetEdgeArc)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildHole)
    ->ArgsProduct({{1000, 4000, 10000}, {0, 1}})
    ->ArgNames({"n", "inner"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildHoles)->Arg(100)->Unit(benchmark::kMillisecond);
