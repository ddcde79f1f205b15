// Editing speed of the structural model: a contour of n points built point by
// point (each step checks the new edge against the chain), the whole-model
// Validate of the closed contour, a ring of holes beside it, and SetEdgeArc on
// one edge of the long contour (which validates the whole model). Before any
// figure is reported the model is checked: the contour holds n nodes and n
// edges, Validate accepts it, and a crossing edit is refused.
//
// The peer column is the all-pairs test of every boundary side against every
// other (the method the index replaced), run in the same binary on the same
// contour, so the two rates compare directly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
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

}  // namespace

BENCHMARK(BM_BuildContour)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Validate)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidatePeerAllPairs)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetEdgeArc)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildHole)
    ->ArgsProduct({{1000, 4000, 10000}, {0, 1}})
    ->ArgNames({"n", "inner"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildHoles)->Arg(100)->Unit(benchmark::kMillisecond);
