// The EMI mesher (contour preparation, grid nodes, advancing-front
// triangulation) on the square [0, 100]^2 with a round hole of radius 25 at
// its centre, boundary nodes every h, triangles per second of thread CPU time.
//
// The store behind the bridge is a flat array whose node merge answers the
// node already at exactly the same coordinates (the engines hand back the
// coordinates they read, and both triangles of an edge compute its midpoint
// alike). Before timing each mesh is checked: every triangle is
// counter-clockwise, every edge is used by one or two triangles, and the
// areas add up to the region's polygon area. The peer in the same run is the
// front triangulator's plain scans of every ring and table (the reference,
// FrontWork::SetFullScan), on the meshes small enough for it, checked to make
// the same triangles.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "mesh/engines/ContourTables.h"
#include "mesh/engines/EmiMesher.h"
#include "mesh/engines/EngineNodeList.h"
#include "mesh/engines/EngineState.h"
#include "mesh/engines/FrontTriangulator.h"
#include "mesh/engines/GridNodes.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Store {
  std::vector<double> xy;
  std::vector<std::int32_t> triangles;  // 4 per element: count 3, then the nodes
  std::unordered_map<std::uint64_t, std::vector<std::int32_t>> at;
};
Store* current = nullptr;

std::uint64_t Key(double x, double y) {
  std::uint64_t a;
  std::uint64_t b;
  std::memcpy(&a, &x, 8);
  std::memcpy(&b, &y, 8);
  return a * 0x9E3779B97F4A7C15ULL ^ b;
}
std::int32_t Add(double x, double y, std::int16_t) {
  std::vector<std::int32_t>& bucket = current->at[Key(x, y)];
  for (std::int32_t n : bucket) {
    if (current->xy[2 * (n - 1)] == x && current->xy[2 * (n - 1) + 1] == y) return n;
  }
  current->xy.push_back(x);
  current->xy.push_back(y);
  const std::int32_t n = static_cast<std::int32_t>(current->xy.size() / 2);
  bucket.push_back(n);
  return n;
}
std::int16_t Get(std::int32_t n, double* x, double* y) {
  if (n < 1 || static_cast<std::size_t>(n) > current->xy.size() / 2) return 1;
  *x = current->xy[2 * (n - 1)];
  *y = current->xy[2 * (n - 1) + 1];
  return 0;
}
std::int32_t AddElement(std::int32_t* nodes, std::int16_t) {
  current->triangles.push_back(3);
  current->triangles.insert(current->triangles.end(), nodes, nodes + 3);
  return static_cast<std::int32_t>(current->triangles.size() / 4);
}

void Install(Store& s) {
  current = &s;
  EngineBridge b;
  b.addNodeDenormalized = &Add;
  b.getNodeNormalized = &Get;
  b.addElement = &AddElement;
  EngineSetBridge(b);
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "mesh check failed: %s\n", what.c_str());
  std::exit(1);
}

// The region's boundary lists (outer counter-clockwise, hole clockwise) in a
// fresh store; answers the polygon area.
double Region(Store& s, double h, std::vector<std::vector<std::int32_t>>& lists) {
  lists.assign(6, {});
  const int k = static_cast<int>(std::lround(100.0 / h));
  for (int side = 0; side < 4; ++side) {
    for (int i = 0; i < k; ++i) {
      const double t = 100.0 * i / k;
      const double x[] = {t, 100, 100 - t, 0};
      const double y[] = {0, t, 100, 100 - t};
      lists[0].push_back(Add(x[side], y[side], 1));
    }
  }
  const int m = static_cast<int>(std::lround(2 * kPi * 25.0 / h));
  for (int i = 0; i < m; ++i) {
    const double a = -2 * kPi * i / m;
    lists[1].push_back(Add(50 + 25 * std::cos(a), 50 + 25 * std::sin(a), 1));
  }
  return 1e4 - 0.5 * m * 625.0 * std::sin(2 * kPi / m);
}

struct Lists {
  explicit Lists(const std::vector<std::vector<std::int32_t>>& items) {
    count = static_cast<std::int32_t>(items.size());
    counts = static_cast<std::int32_t*>(std::calloc(items.size(), sizeof(std::int32_t)));
    lists = static_cast<std::int32_t**>(std::calloc(items.size(), sizeof(std::int32_t*)));
    for (std::size_t i = 0; i < items.size(); ++i) {
      lists[i] = static_cast<std::int32_t*>(std::calloc(items[i].size() + 2, sizeof(std::int32_t)));
      std::copy(items[i].begin(), items[i].end(), lists[i]);
      counts[i] = static_cast<std::int32_t>(items[i].size());
    }
  }
  ~Lists() {
    for (std::int32_t i = 0; i < count; ++i) std::free(lists[i]);
    std::free(lists);
    std::free(counts);
  }
  std::int32_t count;
  std::int32_t* counts;
  std::int32_t** lists;
};

void Check(const Store& s, double area) {
  std::map<std::pair<std::int32_t, std::int32_t>, int> uses;
  double sum = 0;
  for (std::size_t e = 0; e < s.triangles.size(); e += 4) {
    const std::int32_t* n = &s.triangles[e + 1];
    const double* p[3] = {&s.xy[2 * (n[0] - 1)], &s.xy[2 * (n[1] - 1)], &s.xy[2 * (n[2] - 1)]};
    const double a = 0.5 * ((p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]));
    if (!(a > 0)) Fail("a triangle is not counter-clockwise");
    sum += a;
    for (int k = 0; k < 3; ++k) ++uses[{std::min(n[k], n[(k + 1) % 3]), std::max(n[k], n[(k + 1) % 3])}];
  }
  for (const auto& u : uses) {
    if (u.second > 2) Fail("an edge is used by more than two triangles");
  }
  if (std::fabs(sum - area) > 1e-9 * area) Fail("the triangles do not cover the region: " + std::to_string(sum) + " of " + std::to_string(area) + " in " + std::to_string(s.triangles.size() / 4));
}

double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// One run of the whole mesher; answers the store.
Store Mesh(double h, double* area, double* seconds) {
  Store s;
  Install(s);
  std::vector<std::vector<std::int32_t>> items;
  *area = Region(s, h, items);
  Lists l(items);
  QUARNOPT o;
  o.flags = QUARN_FLAG_GRID_NODES;
  EmiSetTargetSize(-1);
  const double t0 = CpuSeconds();
  const std::int16_t code = RunEmiMesher(3, l.count, l.counts, l.lists, &o, nullptr, 0);
  *seconds = CpuSeconds() - t0;
  if (code != 0) Fail("the mesher answered " + std::to_string(code));
  return s;
}

// The front triangulator alone on the nodes a mesher run made (boundary and
// grid nodes), with or without the index; answers the triangles.
std::vector<std::int32_t> FrontOnly(double h, bool fullScan, double* seconds) {
  Store s;
  Install(s);
  std::vector<std::vector<std::int32_t>> items;
  Region(s, h, items);
  {
    Lists l(items);
    EmiSetGridCancel(nullptr);
    if (GenerateGridNodes(l.count, l.counts, l.lists, 3, &Add, &Get, -1) != 0) Fail("grid nodes");
    items[5].assign(l.lists[5], l.lists[5] + l.counts[5]);
  }
  Lists l(items);
  FrontWork work;
  work.SetFullScan(fullScan);
  std::int32_t n = 0;
  std::int32_t* out = nullptr;
  const double t0 = CpuSeconds();
  const std::int16_t code = work.Run(l.count, l.counts, l.lists, 3, &n, &out, &Add, &Get, &AddElement);
  *seconds = CpuSeconds() - t0;
  std::free(out);
  if (code != 0) Fail("the front answered " + std::to_string(code));
  return s.triangles;
}

double SizeFor(std::int64_t triangles) { return std::sqrt(2.0 * 8037.0 / static_cast<double>(triangles)); }

void BM_EmiMesher(benchmark::State& state) {
  const double h = SizeFor(state.range(0));
  double area = 0;
  double seconds = 0;
  const Store first = Mesh(h, &area, &seconds);
  Check(first, area);
  double best = 0;
  std::size_t triangles = 0;
  for (auto _ : state) {
    const Store s = Mesh(h, &area, &seconds);
    triangles = s.triangles.size() / 4;
    if (best == 0 || seconds < best) best = seconds;
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["best_tri_per_s"] = static_cast<double>(triangles) / best;
}

void BM_FrontIndexed(benchmark::State& state) {
  const double h = SizeFor(state.range(0));
  double best = 0;
  std::size_t triangles = 0;
  for (auto _ : state) {
    double seconds = 0;
    triangles = FrontOnly(h, false, &seconds).size() / 4;
    if (best == 0 || seconds < best) best = seconds;
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["best_tri_per_s"] = static_cast<double>(triangles) / best;
}

void BM_FrontFullScan(benchmark::State& state) {
  const double h = SizeFor(state.range(0));
  double seconds = 0;
  if (FrontOnly(h, true, &seconds) != FrontOnly(h, false, &seconds)) Fail("scan and index make different triangles");
  double best = 0;
  std::size_t triangles = 0;
  for (auto _ : state) {
    triangles = FrontOnly(h, true, &seconds).size() / 4;
    if (best == 0 || seconds < best) best = seconds;
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["best_tri_per_s"] = static_cast<double>(triangles) / best;
}

}  // namespace

BENCHMARK(BM_EmiMesher)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FrontIndexed)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FrontFullScan)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
