// Calculate on a plane-stress membrane of four-node elements: a square of
// m x m cells (about 10^5 equations) and a strip of 8000 x 62 cells (about
// 10^6), clamped along y = 0 (a wall on its foundation) and pulled and
// sheared by a load at the far corner. The mesh nodes are numbered in a fixed
// random order, as a mesher delivers them, so the renumbering has work to do.
//
// Before a figure is reported the analysis is checked: the reactions balance
// the load to 1e-9 (relative), forces and moment.
//
// Counters: equations, profile entries, Calculate's whole time and its rate
// (equations per second), and the phases measured again one by one on the
// same elements: renumbering, equation numbering with profile, assembly,
// factorisation, one substitution, and the rest of Calculate (elements,
// loads, reactions, nodal stresses: the whole less the phases). The peer of
// the renumbering, in the same run at 10^5 equations only (it is quadratic):
// the earlier method, a breadth-first trial from every node of each part
// with the same cut-off and acceptance rule, with its time and the profile
// its order gives. Peak memory: the process's high-water mark during
// Calculate above what was resident before.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fem/coreDofTable.h"
#include "fem/coreFemException.h"
#include "fem/coreFemFactory.h"
#include "fem/coreNodeRenumberer.h"
#include "fem/coreSkylineCallbacks.h"
#include "fem/coreSkylineMatrix.h"
#include "fem/coreSkylineSolver.h"
#include "mesh/ZarpMesh2D.h"
#include "model/ZarpModel2D.h"
#include "platform/Bstr.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double StatusMiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0.0;
}

double ResetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  return StatusMiB("VmRSS:");
}

double PeakMiB() { return StatusMiB("VmHWM:"); }

// The earlier renumbering: within each part, a breadth-first trial from every
// node in increasing number, cut off once it cannot beat the best bandwidth
// (the part's own numbering first), the best complete trial taken. Fills
// order (position -> 1-based node); orphan handling is left out (the
// benchmark's meshes have none).
std::vector<int32_t> ExhaustiveOrder(coreSkylineCallbacks& callbacks, int32_t elements, int32_t nodes) {
  std::vector<std::vector<int32_t>> adjacent(static_cast<size_t>(nodes) + 1);
  std::vector<int32_t> list;
  for (int32_t e = 1; e <= elements; ++e) {
    const int32_t listed = callbacks.GetElementNodes(e, list);  // fills `list` before its size is read
    const int32_t count = std::min<int32_t>(listed, static_cast<int32_t>(list.size()));
    for (int32_t q = 0; q < count; ++q)
      for (int32_t s = 0; s < count; ++s)
        if (s != q && std::find(adjacent[list[q]].begin(), adjacent[list[q]].end(), list[s]) == adjacent[list[q]].end())
          adjacent[list[q]].push_back(list[s]);
  }
  std::vector<int32_t> part(static_cast<size_t>(nodes) + 1, -1);
  std::vector<std::vector<int32_t>> parts;
  for (int32_t start = 1; start <= nodes; ++start) {
    if (part[start] >= 0 || adjacent[start].empty()) continue;
    parts.emplace_back();
    std::vector<int32_t>& members = parts.back();
    members.push_back(start);
    part[start] = static_cast<int32_t>(parts.size()) - 1;
    for (size_t h = 0; h < members.size(); ++h)
      for (int32_t w : adjacent[members[h]])
        if (part[w] < 0) {
          part[w] = part[start];
          members.push_back(w);
        }
    std::sort(members.begin(), members.end());
  }
  std::vector<int32_t> order;
  std::vector<int32_t> position(static_cast<size_t>(nodes) + 1, -1);
  std::vector<int32_t> queue, best;
  for (size_t c = 0; c < parts.size(); ++c) {
    const std::vector<int32_t>& members = parts[c];
    const auto m = static_cast<int32_t>(members.size());
    int32_t own = 0;
    for (int32_t v : members)
      for (int32_t w : adjacent[v]) own = std::max(own, std::abs(v - w));
    int32_t bound = own;
    best = members;
    for (int32_t start : members) {
      for (int32_t v : queue) position[v] = -1;
      queue.assign(1, start);
      position[start] = 0;
      int32_t bandwidth = 0;
      bool cut = false;
      for (size_t h = 0; h < queue.size() && !cut; ++h)
        for (int32_t w : adjacent[queue[h]]) {
          if (position[w] >= 0 || part[w] != static_cast<int32_t>(c)) continue;
          position[w] = static_cast<int32_t>(queue.size());
          queue.push_back(w);
          bandwidth = std::max(bandwidth, position[w] - static_cast<int32_t>(h));
          if (bandwidth >= bound) {
            cut = true;
            break;
          }
        }
      if (!cut && static_cast<int32_t>(queue.size()) == m && bandwidth < bound) {
        bound = bandwidth;
        best = queue;
      }
    }
    for (int32_t v : queue) position[v] = -1;
    order.insert(order.end(), best.begin(), best.end());
  }
  for (int32_t v = 1; v <= nodes; ++v)
    if (adjacent[v].empty()) order.push_back(v);
  return order;
}

// Profile entries of the equations numbered over `order`.
int64_t ProfileOf(coreDofTable& table, coreSkylineSolver& front, int32_t elements, int32_t nodes,
                  const std::vector<int32_t>& order) {
  int32_t n = 0;
  table.NumberEquations(order.data(), n, 2, nodes);
  coreSkylineMatrix matrix(&table, elements, &front);
  if (matrix.BuildSkylineProfile(n, 100, 1, 0, 0, 0) != coreSolverStatus::success) return -1;
  return matrix.ProfileSize();
}

// A membrane of nx x ny unit cells, nodes numbered in a fixed random order,
// linked as a meshing would link it: clamped along y = 0 (model edge support,
// mesh node supports), a load of (1, -2) at the corner (nx, ny).
struct Membrane {
  ZarpModel2D* model = new ZarpModel2D;
  CComObject<ZarpMesh2D>* mesh = nullptr;
  int32_t corner = -1;  // mesh node of the loaded corner
  Membrane(int nx, int ny) {
    model->AddRef();
    VARIANT_BOOL ok;
    LONG id;
    model->BeginContour(&ok);
    const double pts[4][2] = {{0, 0}, {double(nx), 0}, {double(nx), double(ny)}, {0, double(ny)}};
    std::vector<LONG> ids;
    for (const auto& p : pts) {
      model->AddContourPoint(p[0], p[1], &id);
      ids.push_back(id);
    }
    model->EndContour(&id);
    LONG edge = -1;
    model->FindEdge(ids[0], ids[1], &edge);
    model->SetEdgeSupport(edge, VARIANT_TRUE, 1, 1, 0, 0, 0, 0, &ok);
    BSTR name = AnsiToBstr("load");
    model->AddLoadCase(name, &ok);
    model->AddNodeLoad(ids[2], name, 1.0, -2.0, 0, 0, 0, 0, &id, &ok);
    SysFreeString(name);

    const int32_t count = (nx + 1) * (ny + 1);
    std::vector<int32_t> label(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k) label[static_cast<size_t>(k)] = k;
    std::shuffle(label.begin(), label.end(), std::mt19937(12345));
    auto at = [&](int i, int j) { return label[static_cast<size_t>(j * (nx + 1) + i)]; };
    MeshData d;
    d.nodeX.resize(static_cast<size_t>(count));
    d.nodeY.resize(static_cast<size_t>(count));
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i) {
        d.nodeX[static_cast<size_t>(at(i, j))] = i;
        d.nodeY[static_cast<size_t>(at(i, j))] = j;
      }
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) d.elements.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
    d.elementCount = static_cast<int32_t>(d.elements.size());
    MeshNodeSupport clamp;
    clamp.flags[0] = clamp.flags[1] = true;
    for (int i = 0; i <= nx; ++i) d.nodeSupports[at(i, 0)] = clamp;
    corner = at(nx, ny);
    for (auto& [nid, node] : model->m_nodes)
      node.meshIndex = node.x == nx && node.y == ny ? corner : at(static_cast<int>(node.x), static_cast<int>(node.y));
    CComObject<ZarpMesh2D>::CreateInstance(&mesh);
    static_cast<IZarpMesh2D*>(mesh)->AddRef();
    mesh->ReplaceMesh(std::move(d));
  }
  ~Membrane() {
    static_cast<IZarpMesh2D*>(mesh)->Release();
    model->Release();
  }
};

void BM_Calculate(benchmark::State& state) {
  const auto nx = static_cast<int>(state.range(0));
  const auto ny = static_cast<int>(state.range(1));
  const bool withPeer = state.range(2) != 0;
  Membrane membrane(nx, ny);
  coreFemFactory factory;
  factory.SetModel(membrane.model);
  factory.SetMesh(membrane.mesh);

  for (auto _ : state) {
    const double base = ResetPeak();
    const auto c0 = Clock::now();
    try {
      factory.Calculate();
    } catch (const coreFemException& e) {
      state.SkipWithError(e.what());
      return;
    }
    const auto c1 = Clock::now();
    const double peak = PeakMiB() - base;

    // The reactions balance the load (1, -2) at (nx, ny).
    double fx = 0.0, fy = 0.0, moment = 0.0;
    factory.SelectReactionLoadCase("load");
    int32_t node = -1;
    double rx = 0.0;
    while (factory.NextReaction(0, node, rx)) {
      double ry = 0.0;
      factory.GetReactionAtNode("load", node, 1, ry);
      fx += rx;
      fy += ry;
      moment += membrane.mesh->NodeX()[static_cast<size_t>(node)] * ry -
                membrane.mesh->NodeY()[static_cast<size_t>(node)] * rx;
    }
    const double loadMoment = nx * -2.0 - ny * 1.0;
    const double scale = 3.0 + std::fabs(loadMoment);
    if (!(std::fabs(fx + 1.0) < 1e-9 * scale && std::fabs(fy - 2.0) < 1e-9 * scale &&
          std::fabs(moment + loadMoment) < 1e-9 * scale)) {
      state.SkipWithError("the reactions do not balance the load");
      return;
    }

    // The phases again, one by one, over the factory's elements.
    coreSkylineSolver front(&factory);
    const int32_t elements = factory.GetElementCount();
    const int32_t nodes = factory.GetNodeCount();
    std::vector<int32_t> order(static_cast<size_t>(nodes)), orphans;
    const auto r0 = Clock::now();
    coreNodeRenumberer renumberer(&front);
    renumberer.RenumberNodes(order.data(), elements, nodes, orphans);
    const auto r1 = Clock::now();
    coreDofTable table(elements, nodes, 2, &front);
    int32_t n = 0;
    table.Build(n);
    coreSkylineMatrix matrix(&table, elements, &front);
    matrix.BuildSkylineProfile(n, 100, 1, 0, 0, 0);
    const auto p1 = Clock::now();
    matrix.AssembleSkyline(n);
    const auto a1 = Clock::now();
    matrix.FactorizeSkyline(n);
    const auto f1 = Clock::now();
    std::vector<double> v(static_cast<size_t>(n) + 1, 1.0);
    matrix.SubstituteSkyline(v.data(), n);
    const auto s1 = Clock::now();
    const double profile = static_cast<double>(matrix.ProfileSize());

    const double calc = Seconds(c0, c1);
    const double renumber = Seconds(r0, r1);
    const double numbering = Seconds(r1, p1);
    const double assembly = Seconds(p1, a1);
    const double factor = Seconds(a1, f1);
    const double solve = Seconds(f1, s1);
    state.counters["equations"] = n;
    state.counters["profile"] = profile;
    state.counters["calculate_s"] = calc;
    state.counters["equations_per_s"] = n / calc;
    state.counters["renumber_s"] = renumber;
    state.counters["numbering_profile_s"] = numbering;
    state.counters["assembly_s"] = assembly;
    state.counters["factor_s"] = factor;
    state.counters["solve_s"] = solve;
    state.counters["rest_s"] = calc - numbering - assembly - factor - solve;
    state.counters["renumber_of_factor"] = renumber / factor;
    state.counters["trials"] = static_cast<double>(renumberer.TrialCount());
    state.counters["peak_MiB"] = peak;

    if (withPeer) {
      const auto o0 = Clock::now();
      const std::vector<int32_t> old = ExhaustiveOrder(front, elements, nodes);
      const auto o1 = Clock::now();
      const double oldProfile = static_cast<double>(ProfileOf(table, front, elements, nodes, old));
      state.counters["old_renumber_s"] = Seconds(o0, o1);
      state.counters["old_renumber_of_factor"] = Seconds(o0, o1) / factor;
      state.counters["profile_over_old"] = profile / oldProfile;
    }
    state.SetIterationTime(calc);
  }
}

}  // namespace

// {nx, ny, with the earlier renumbering beside}
BENCHMARK(BM_Calculate)->Args({223, 223, 1})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Calculate)->Args({8000, 62, 0})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
