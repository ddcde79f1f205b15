// Quality meshing of a 100 x 100 square with 16 round holes (radius 6, each
// polygonised into 64 edges) at element sizes giving about 10^4, 10^5 and
// 10^6 elements: the regular-mesh driver (lattice quadrilaterals inside, a
// refined triangle band along the boundary, largest triangle 0.65 h^2) beside
// CGAL's 2D Delaunay mesher making an all-triangle mesh with the same largest
// area (edge bound of the equilateral triangle of that area, shape bound
// 0.125, about 20.7 degrees).
//
// Every case is checked before it is timed: the run must succeed and its
// elements must cover the region's area. Reported: elements per second and
// the peak resident memory of one run (measured in a fresh process, so it
// includes the program's own few megabytes).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "mesh/delaunay/MH_RegularMesh.h"

#ifdef VK_BENCH_WITH_CGAL
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_mesh_face_base_2.h>
#include <CGAL/Delaunay_mesh_size_criteria_2.h>
#include <CGAL/Delaunay_mesher_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#endif

namespace {

using Polygon = std::vector<std::pair<double, double>>;

constexpr double kAreaFactor = 0.65;
constexpr double kHoleRadius = 6.0;
constexpr int kHoleEdges = 64;

struct Domain {
  std::vector<Polygon> contours;  // outer counter-clockwise, then holes clockwise
  std::vector<std::pair<double, double>> holeCentres;
  double area = 0.0;
};

const Domain& TheDomain() {
  static const Domain d = [] {
    Domain dom;
    dom.contours.push_back({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        const double cx = 12.5 + 25 * i, cy = 12.5 + 25 * j;
        Polygon hole;
        for (int k = 0; k < kHoleEdges; ++k) {
          const double a = -2 * M_PI * k / kHoleEdges;
          hole.emplace_back(cx + kHoleRadius * std::cos(a), cy + kHoleRadius * std::sin(a));
        }
        dom.contours.push_back(hole);
        dom.holeCentres.emplace_back(cx, cy);
      }
    for (const Polygon& p : dom.contours)
      for (size_t k = 0; k < p.size(); ++k) {
        const auto& [x0, y0] = p[k];
        const auto& [x1, y1] = p[(k + 1) % p.size()];
        dom.area += (x0 * y1 - x1 * y0) / 2;
      }
    return dom;
  }();
  return d;
}

struct Outcome {
  bool ok = false;
  size_t elements = 0;
  size_t quads = 0;
  double area = 0.0;
};

Outcome RunDriver(double size) {
  const Domain& d = TheDomain();
  MH_RegularMesh mesh;
  mesh.SetElementSize(size);
  mesh.SetAreaFactor(kAreaFactor);
  mesh.SetBoundaryLayers(0);
  for (size_t c = 0; c < d.contours.size(); ++c) {
    MH_Loop loop;
    if (c > 0) loop.SetHoleFlag(1);
    for (auto [x, y] : d.contours[c]) {
      MH_Node n(x, y, 0);
      n.kind = MH_KindInput;
      loop.AddNode(int32_t(mesh.nodes.Add(n)));
    }
    mesh.loops.push_back(loop);
  }
  Outcome out;
  out.ok = mesh.GenerateQualityMesh() == MH_MeshResult::Done;
  for (uint32_t e = 0; e < mesh.elements.Count(); ++e) {
    const MH_Element& el = mesh.elements.At(e);
    double a = 0;
    for (int k = 0; k < el.count; ++k)
      a += mesh.nodes.At(uint32_t(el.nodes[k])).Cross(mesh.nodes.At(uint32_t(el.nodes[(k + 1) % el.count])));
    out.area += a / 2;
    out.quads += el.count == 4;
  }
  out.elements = mesh.elements.Count();
  return out;
}

#ifdef VK_BENCH_WITH_CGAL
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_2<K>;
using Fb = CGAL::Delaunay_mesh_face_base_2<K>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using CDT = CGAL::Constrained_Delaunay_triangulation_2<K, Tds>;
using Criteria = CGAL::Delaunay_mesh_size_criteria_2<CDT>;

Outcome RunCgal(double size) {
  const Domain& d = TheDomain();
  CDT cdt;
  for (const Polygon& p : d.contours) {
    std::vector<CDT::Vertex_handle> v;
    for (auto [x, y] : p) v.push_back(cdt.insert(K::Point_2(x, y)));
    for (size_t k = 0; k < v.size(); ++k) cdt.insert_constraint(v[k], v[(k + 1) % v.size()]);
  }
  std::vector<K::Point_2> seeds;
  for (auto [x, y] : d.holeCentres) seeds.emplace_back(x, y);
  // The equilateral triangle of the driver's largest area has this edge.
  const double edge = std::sqrt(4.0 * kAreaFactor * size * size / std::sqrt(3.0));
  CGAL::refine_Delaunay_mesh_2(cdt, seeds.begin(), seeds.end(), Criteria(0.125, edge), false);
  Outcome out;
  out.ok = true;
  for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
    if (!f->is_in_domain()) continue;
    ++out.elements;
    out.area += CGAL::to_double(cdt.triangle(f).area());
  }
  return out;
}
#endif

// Peak resident memory (MB) of one run in a fresh process: this program
// re-run with "--peak-run=<driver|cgal>:<size>" meshes once and prints its
// peak resident set size in kB.
std::string gSelf;

double PeakMb(const char* which, double size) {
  const std::string cmd = gSelf + " --peak-run=" + which + ":" + std::to_string(size);
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  long kb = -1;
  if (std::fscanf(p, "%ld", &kb) != 1) kb = -1;
  pclose(p);
  return kb / 1024.0;
}

int PeakRun(const std::string& request) {
  const size_t colon = request.find(':');
  const std::string which = request.substr(0, colon);
  const double size = std::atof(request.c_str() + colon + 1);
  Outcome o;
  if (which == "driver") o = RunDriver(size);
#ifdef VK_BENCH_WITH_CGAL
  if (which == "cgal") o = RunCgal(size);
#endif
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("%ld\n", o.ok ? long(ru.ru_maxrss) : -1L);
  return o.ok ? 0 : 1;
}

template <typename Runner>
void MeshBench(benchmark::State& state, const char* which, Runner runner) {
  const double size = double(state.range(0)) / 1000.0;
  const Outcome check = runner(size);
  const double areaError = std::fabs(check.area - TheDomain().area) / TheDomain().area;
  if (!check.ok || areaError > 1e-9) {
    state.SkipWithError("mesh check failed: result or covered area wrong");
    return;
  }
  const double peak = PeakMb(which, size);
  size_t elements = 0;
  for (auto _ : state) {
    const Outcome o = runner(size);
    elements += o.elements;
    benchmark::DoNotOptimize(o);
  }
  state.counters["elements"] = double(check.elements);
  state.counters["quads"] = double(check.quads);
  state.counters["elements_per_s"] = benchmark::Counter(double(elements), benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = peak;
}

void BM_RegularMesh(benchmark::State& state) { MeshBench(state, "driver", RunDriver); }

// Sizes in thousandths of a model unit: about 10^4, 10^5 and 10^6 elements.
BENCHMARK(BM_RegularMesh)->Arg(900)->Arg(280)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegularMesh)->Arg(88)->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef VK_BENCH_WITH_CGAL
void BM_CgalMesher(benchmark::State& state) { MeshBench(state, "cgal", RunCgal); }
BENCHMARK(BM_CgalMesher)->Arg(900)->Arg(280)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalMesher)->Arg(88)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  gSelf = "/proc/" + std::to_string(getpid()) + "/exe";
  const std::string peakFlag = "--peak-run=";
  if (argc > 1 && std::string(argv[1]).rfind(peakFlag, 0) == 0) return PeakRun(argv[1] + peakFlag.size());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
