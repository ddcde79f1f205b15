// Quadrilateral consolidation, triangles consumed per second.
//
// Input: quality Delaunay meshes of the square [0, 100]^2 (minimum angle 25
// degrees, made by the Delaunay mesher core) of about 10^4, 10^5 and 10^6
// triangles, handed to the
// consolidation through the pipeline's bridge as the meshing step does
// (QuadConsolidator, threshold -0.3: pairs with a merge value of at least 0.3
// are merged). The peer in the same run is the reference way of choosing, a
// scan of the whole edge table per merge, on the meshes small enough for it.
// Before timing, each result is checked: the area is unchanged, no node is
// lost, every quadrilateral is convex and counter-clockwise, and elements =
// triangles - merges; the queue and the scan give the same merges.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "mesh/delaunay/MH_Mesher.h"
#include "mesh/engines/EngineState.h"
#include "mesh/engines/QuadConsolidator.h"
#include "mesh/engines/TrianglePairConsolidation.h"

namespace {

// ---- A flat mesh store served through the bridge --------------------------------

// Elements in fixed slots of kSlot entries: entry 0 the node count, then the
// nodes (so that an element's array keeps the store's convention, entries
// 1..n).
constexpr std::size_t kSlot = 6;
struct Store {
  std::vector<double> xy;             // 2 per node
  std::vector<std::int32_t> elements;  // kSlot per element
  std::size_t Count() const { return elements.size() / kSlot; }
  const std::int32_t* Element(std::size_t e) const { return &elements[e * kSlot]; }
};
Store* current = nullptr;

std::int16_t GetNode(std::int32_t n, double* x, double* y, double* z) {
  *x = current->xy[2 * (n - 1)];
  *y = current->xy[2 * (n - 1) + 1];
  *z = 0;
  return 0;
}
std::int32_t* ElementNodes(std::int32_t e) { return &current->elements[(e - 1) * kSlot]; }
std::int16_t ElementNodeCount(std::int32_t e) { return static_cast<std::int16_t>(current->elements[(e - 1) * kSlot]); }
std::int32_t AddElement(std::int32_t* nodes, std::int16_t type) {
  const int k = type == 4 ? 4 : 3;
  current->elements.push_back(k);
  for (std::size_t i = 0; i + 1 < kSlot; ++i) current->elements.push_back(i < static_cast<std::size_t>(k) ? nodes[i] : 0);
  return static_cast<std::int32_t>(current->Count());
}
std::int32_t NodeCount() { return static_cast<std::int32_t>(current->xy.size() / 2); }
std::int32_t ElementCount() { return static_cast<std::int32_t>(current->Count()); }
std::int16_t ClearElement(std::int32_t e) {
  current->elements[(e - 1) * kSlot] = 0;
  return 0;
}

void Install(Store& s) {
  current = &s;
  EngineBridge b;
  b.getNode = &GetNode;
  b.elementNodes = &ElementNodes;
  b.elementNodeCount = &ElementNodeCount;
  b.addElement = &AddElement;
  b.nodeCount = &NodeCount;
  b.elementCount = &ElementCount;
  b.clearElementNodes = &ClearElement;
  EngineSetBridge(b);
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "consolidation check failed: %s\n", what.c_str());
  std::exit(1);
}

// A quality Delaunay mesh (minimum angle 25 degrees, area bound maxArea) of
// the square [0, 100]^2, as the Delaunay method meshes a region before the
// consolidation.
Store QualityMesh(double maxArea) {
  MH_Mesher m;
  m.Configure(25.0, maxArea);
  m.FixedArea = 1;
  m.SplitSeg = 1;
  m.NoBisect = 0;
  m.SteinerLeft = 100000000;
  m.quantum = 1e-10;
  const double corner[4][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  std::vector<MH_Vertex*> vs;
  for (int i = 0; i < 4; ++i) {
    MH_Vertex* v = m.vertexPool->Alloc();
    v->x = corner[i][0];
    v->y = corner[i][1];
    v->mark = 1;
    v->nodeIndex = i;
    vs.push_back(v);
  }
  m.SetBoundingBox(0, 100, 0, 100);
  m.TriangulateVertices();
  m.BuildVertexMap();
  // The triangulation arranges the vertices within the pool: each corner is
  // found again by its node index.
  for (std::uint32_t i = 0; i < m.vertexPool->Count(); ++i) {
    MH_Vertex* v = m.vertexPool->ItemAt(i);
    if (v->nodeIndex >= 0 && v->nodeIndex < 4) vs[static_cast<size_t>(v->nodeIndex)] = v;
  }
  for (int i = 0; i < 4; ++i) m.insertsegment(vs[i], vs[(i + 1) % 4], 0);
  m.RemoveUnwantedTriangles(nullptr, 0);
  m.RefineQuality();
  Store s;
  std::unordered_map<const MH_Vertex*, std::int32_t> number;
  auto node = [&](const MH_Vertex* v) {
    auto [it, added] = number.emplace(v, static_cast<std::int32_t>(number.size()) + 1);
    if (added) {
      s.xy.push_back(v->x);
      s.xy.push_back(v->y);
    }
    return it->second;
  };
  const std::uint32_t count = m.trianglePool->Count();
  for (std::uint32_t i = 0; i < count; ++i) {
    MH_OTri t(m.trianglePool->ItemAt(i), 0);
    if (!t.IsLive()) continue;
    const std::int32_t e[kSlot] = {3, node(t.Org()), node(t.Dest()), node(t.Apex()), 0, 0};
    s.elements.insert(s.elements.end(), e, e + kSlot);
  }
  return s;
}

double Area(const Store& s, const std::int32_t* e) {
  double a = 0;
  const int k = e[0];
  for (int i = 0; i < k; ++i) {
    const std::int32_t p = e[1 + i], q = e[1 + (i + 1) % k];
    a += s.xy[2 * (p - 1)] * s.xy[2 * (q - 1) + 1] - s.xy[2 * (q - 1)] * s.xy[2 * (p - 1) + 1];
  }
  return a / 2;
}

// Answers the number of merges.
std::size_t Check(const Store& before, const Store& after) {
  double a0 = 0, a1 = 0;
  for (std::size_t i = 0; i < before.Count(); ++i) a0 += Area(before, before.Element(i));
  std::vector<char> used(before.xy.size() / 2, 0);
  std::size_t live = 0, quads = 0;
  for (std::size_t k = 0; k < after.Count(); ++k) {
    const std::int32_t* e = after.Element(k);
    if (e[0] == 0) continue;
    ++live;
    a1 += Area(after, e);
    for (int i = 0; i < e[0]; ++i) used[e[1 + i] - 1] = 1;
    if (e[0] != 4) continue;
    ++quads;
    for (int i = 0; i < 4; ++i) {
      const std::int32_t a = e[1 + i], b = e[1 + (i + 1) % 4], c = e[1 + (i + 2) % 4];
      const double cross = (after.xy[2 * (b - 1)] - after.xy[2 * (a - 1)]) *
                               (after.xy[2 * (c - 1) + 1] - after.xy[2 * (b - 1) + 1]) -
                           (after.xy[2 * (b - 1) + 1] - after.xy[2 * (a - 1) + 1]) *
                               (after.xy[2 * (c - 1)] - after.xy[2 * (b - 1)]);
      if (!(cross > 0)) Fail("a quadrilateral is not convex and counter-clockwise");
    }
  }
  if (std::fabs(a1 - a0) > 1e-9 * std::fabs(a0)) Fail("area changed");
  if (std::count(used.begin(), used.end(), 0) != 0) Fail("a node lost every element");
  if (live != before.Count() - quads) Fail("elements differ from triangles - merges");
  if (quads == 0) Fail("no merge");
  return quads;
}

std::vector<ConsolidationQuad> Reference(const Store& mesh, bool fullScan) {
  Store s = mesh;
  Install(s);
  ConsolidationRun run(&ConsolidationGetNodeXY, &ConsolidationGetElementNodes, &ConsolidationAddElement,
                       &ConsolidationDropNode, &ConsolidationDeleteElement, &ConsolidationGetElementNodeCount,
                       &ConsolidationNodeExists, &ConsolidationElementExists);
  run.SetFullScan(fullScan);
  if (run.Run(0.3, NodeCount(), ElementCount()) != 0) Fail("the engine answered a code");
  return run.quads;
}

double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// The quality mesh of about `triangles` triangles (made once per size).
const Store& Mesh(std::size_t triangles) {
  static std::vector<std::pair<std::size_t, Store>> cache;
  for (auto& c : cache) {
    if (c.first == triangles) return c.second;
  }
  cache.emplace_back(triangles, QualityMesh(1e4 / static_cast<double>(triangles) * 1.55));
  return cache.back().second;
}

void Consolidate(benchmark::State& state, bool fullScan) {
  const Store& mesh = Mesh(static_cast<std::size_t>(state.range(0)));
  Engines().consolidation.interface = reinterpret_cast<StaticInterface*>(&Engines());
  {
    Store s = mesh;
    Install(s);
    QuadConsolidator c;
    if (const int code = c.ConsolidateQuads(-0.3)) Fail("the consolidation answered " + std::to_string(code));
    state.counters["merges"] = static_cast<double>(Check(mesh, s));
    if (fullScan) {
      const auto a = Reference(mesh, true);
      const auto b = Reference(mesh, false);
      if (a.size() != b.size()) Fail("queue and scan merge different counts");
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].tag != b[i].tag || !std::equal(a[i].nodes, a[i].nodes + 4, b[i].nodes)) {
          Fail("queue and scan merge different pairs");
        }
      }
    }
  }
  double best = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Store s = mesh;
    s.elements.reserve(s.elements.size() * 3 / 2);
    Install(s);
    state.ResumeTiming();
    const double t0 = CpuSeconds();
    if (fullScan) {
      ConsolidationRun run(&ConsolidationGetNodeXY, &ConsolidationGetElementNodes, &ConsolidationAddElement,
                           &ConsolidationDropNode, &ConsolidationDeleteElement, &ConsolidationGetElementNodeCount,
                           &ConsolidationNodeExists, &ConsolidationElementExists);
      run.SetFullScan(true);
      benchmark::DoNotOptimize(run.Run(0.3, NodeCount(), ElementCount()));
    } else {
      QuadConsolidator c;
      benchmark::DoNotOptimize(c.ConsolidateQuads(-0.3));
    }
    const double seconds = CpuSeconds() - t0;
    if (best == 0 || seconds < best) best = seconds;
  }
  state.counters["triangles"] = static_cast<double>(mesh.Count());
  state.counters["best_tri_per_s"] = static_cast<double>(mesh.Count()) / best;
}

void BM_Queue(benchmark::State& state) { Consolidate(state, false); }
void BM_FullScan(benchmark::State& state) { Consolidate(state, true); }

}  // namespace

BENCHMARK(BM_Queue)->Arg(10000)->Arg(30000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FullScan)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
