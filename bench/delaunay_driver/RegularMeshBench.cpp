// Quality meshing of a 100 x 100 square with 16 round holes (radius 6, each
// polygonised into 64 edges) at element sizes giving about 10^4, 10^5 and
// 10^6 elements, and of a strip 1000 x 0.001 at size 0.01 (about 10^6
// triangles and no lattice: all band, nearly every triangle on a boundary
// segment): the regular-mesh driver (lattice quadrilaterals inside, a
// refined triangle band along the boundary) with the pipeline's settings
// (largest triangle 0.65 h^2, no extra boundary layer) and with its own
// defaults (0.45 h^2, one extra layer), beside CGAL's 2D Delaunay mesher
// making an all-triangle mesh with the same bounds (25 degrees, and the edge
// of the equilateral triangle of the largest area).
//
// Every case is checked before it is timed, against what it promises: the
// run succeeds, its elements cover the region's area, and every triangle
// has its smallest angle at least 25 degrees and its area within the bound.
// Reported: the median wall time of the runs (and its range), elements per
// second of the median, the smallest angle, and the peak resident memory of
// one run in a fresh process (it includes the program's own few MiB).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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

constexpr double kMinAngle = 25.0;
constexpr double kHoleRadius = 6.0;
constexpr int kHoleEdges = 64;

struct Domain {
  std::vector<Polygon> contours;  // outer counter-clockwise, then holes clockwise
  std::vector<std::pair<double, double>> holeCentres;
  double area = 0.0;
};

Domain WithArea(Domain dom) {
  for (const Polygon& p : dom.contours)
    for (size_t k = 0; k < p.size(); ++k) {
      const auto& [x0, y0] = p[k];
      const auto& [x1, y1] = p[(k + 1) % p.size()];
      dom.area += (x0 * y1 - x1 * y0) / 2;
    }
  return dom;
}

// Domain 0: the square with 16 holes; 1: the strip.
const Domain& TheDomain(int which) {
  static const Domain strip = WithArea({{{{0, 0}, {1000, 0}, {1000, 0.001}, {0, 0.001}}}, {}, 0.0});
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
    return WithArea(dom);
  }();
  return which == 1 ? strip : d;
}

// What a run promises, checked before it is timed: the mesh covers the
// region, and every triangle has its smallest angle at least 25 degrees and
// its area at most the bound (triangles below 1e-7 of the bound, which the
// refinement leaves by design, excepted; the region has no small input
// angle).
struct Outcome {
  bool ok = false;
  size_t elements = 0;
  size_t quads = 0;
  double area = 0.0;
  size_t belowAngle = 0;  // triangles with an angle under 25 degrees
  size_t aboveArea = 0;   // triangles above the area bound
  double smallestAngle = 180.0;
};

void CheckTriangle(const double (&p)[3][2], double maxArea, Outcome& out) {
  const double a = ((p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[1][1] - p[0][1]) * (p[2][0] - p[0][0])) / 2;
  if (a > maxArea * (1 + 1e-9)) ++out.aboveArea;
  if (a <= 1e-7 * maxArea) return;
  double smallest = 180;
  for (int k = 0; k < 3; ++k) {
    const double ux = p[(k + 1) % 3][0] - p[k][0], uy = p[(k + 1) % 3][1] - p[k][1];
    const double vx = p[(k + 2) % 3][0] - p[k][0], vy = p[(k + 2) % 3][1] - p[k][1];
    smallest = std::min(smallest, std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy) * 180 / M_PI);
  }
  out.smallestAngle = std::min(out.smallestAngle, smallest);
  if (smallest < kMinAngle - 1e-7) ++out.belowAngle;
}

// The driver's settings of a case: the pipeline's (area factor 0.65, no
// extra boundary layer) or the driver's own defaults (0.45, one layer).
struct Settings {
  double areaFactor;
  int16_t layers;
};
Settings SettingsOf(bool defaults) { return defaults ? Settings{0.45, 1} : Settings{0.65, 0}; }

Outcome RunDriver(double size, bool defaults, int domain) {
  const Domain& d = TheDomain(domain);
  const Settings st = SettingsOf(defaults);
  MH_RegularMesh mesh;
  mesh.SetElementSize(size);
  mesh.SetAreaFactor(st.areaFactor);
  mesh.SetBoundaryLayers(st.layers);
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
  const double maxArea = st.areaFactor * size * size;
  for (uint32_t e = 0; e < mesh.elements.Count(); ++e) {
    const MH_Element& el = mesh.elements.At(e);
    double a = 0;
    for (int k = 0; k < el.count; ++k)
      a += mesh.nodes.At(uint32_t(el.nodes[k])).Cross(mesh.nodes.At(uint32_t(el.nodes[(k + 1) % el.count])));
    out.area += a / 2;
    out.quads += el.count == 4;
    if (el.count == 3) {
      double p[3][2];
      for (int k = 0; k < 3; ++k) {
        p[k][0] = mesh.nodes.At(uint32_t(el.nodes[k])).x;
        p[k][1] = mesh.nodes.At(uint32_t(el.nodes[k])).y;
      }
      CheckTriangle(p, maxArea, out);
    }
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

Outcome RunCgal(double size, bool defaults, int domain) {
  const Settings st = SettingsOf(defaults);
  const Domain& d = TheDomain(domain);
  CDT cdt;
  for (const Polygon& p : d.contours) {
    std::vector<CDT::Vertex_handle> v;
    for (auto [x, y] : p) v.push_back(cdt.insert(K::Point_2(x, y)));
    for (size_t k = 0; k < v.size(); ++k) cdt.insert_constraint(v[k], v[(k + 1) % v.size()]);
  }
  std::vector<K::Point_2> seeds;
  for (auto [x, y] : d.holeCentres) seeds.emplace_back(x, y);
  // The same bounds: the shape bound B = sin^2(25 degrees), and the edge of
  // the equilateral triangle of the driver's largest area (every triangle
  // with shorter edges is smaller).
  const double maxArea = st.areaFactor * size * size;
  const double edge = std::sqrt(4.0 * maxArea / std::sqrt(3.0));
  const double b = std::pow(std::sin(kMinAngle * M_PI / 180.0), 2);
  CGAL::refine_Delaunay_mesh_2(cdt, seeds.begin(), seeds.end(), Criteria(b, edge), false);
  Outcome out;
  out.ok = true;
  for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
    if (!f->is_in_domain()) continue;
    ++out.elements;
    out.area += CGAL::to_double(cdt.triangle(f).area());
    double p[3][2];
    for (int k = 0; k < 3; ++k) {
      p[k][0] = f->vertex(k)->point().x();
      p[k][1] = f->vertex(k)->point().y();
    }
    CheckTriangle(p, maxArea, out);
  }
  return out;
}
#endif

// Peak resident memory (MiB) of one run in a fresh process: this program
// re-run with "--peak-run=<driver|cgal>:<defaults 0|1>:<domain>:<size>"
// meshes once and prints its peak resident set size in kB.
std::string gSelf;

double PeakMiB(const char* which, bool defaults, int domain, double size) {
  const std::string cmd = gSelf + " --peak-run=" + which + ":" + (defaults ? "1" : "0") + ":" +
                          std::to_string(domain) + ":" + std::to_string(size);
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  long kb = -1;
  if (std::fscanf(p, "%ld", &kb) != 1) kb = -1;
  pclose(p);
  return kb / 1024.0;
}

int PeakRun(const std::string& request) {
  const size_t first = request.find(':'), second = request.find(':', first + 1);
  const size_t third = request.find(':', second + 1);
  const std::string which = request.substr(0, first);
  const bool defaults = request.substr(first + 1, second - first - 1) == "1";
  const int domain = std::atoi(request.c_str() + second + 1);
  const double size = std::atof(request.c_str() + third + 1);
  Outcome o;
  if (which == "driver") o = RunDriver(size, defaults, domain);
#ifdef VK_BENCH_WITH_CGAL
  if (which == "cgal") o = RunCgal(size, defaults, domain);
#endif
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("%ld\n", o.ok ? long(ru.ru_maxrss) : -1L);
  return o.ok ? 0 : 1;
}

// range(0): element size in thousandths of a model unit; range(1): 1 for
// the driver's defaults, 0 for the pipeline's settings; range(2): the
// domain (0 the square with holes, 1 the strip). Each iteration is one
// meshing timed on the wall clock; the figure is the median.
template <typename Runner>
void MeshBench(benchmark::State& state, const char* which, Runner runner) {
  const double size = double(state.range(0)) / 1000.0;
  const bool defaults = state.range(1) != 0;
  const int domain = int(state.range(2));
  const Outcome check = runner(size, defaults, domain);
  const double areaError = std::fabs(check.area - TheDomain(domain).area) / TheDomain(domain).area;
  if (!check.ok || areaError > 1e-9 || check.belowAngle > 0 || check.aboveArea > 0) {
    char why[160];
    std::snprintf(why, sizeof why, "mesh check failed: result %d, area error %.3g, %zu triangles under 25 deg, %zu above the area bound",
                  int(check.ok), areaError, check.belowAngle, check.aboveArea);
    state.SkipWithError(why);
    return;
  }
  const double peak = PeakMiB(which, defaults, domain, size);
  std::vector<double> seconds;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const Outcome o = runner(size, defaults, domain);
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    benchmark::DoNotOptimize(o);
  }
  std::sort(seconds.begin(), seconds.end());
  const double median = seconds[seconds.size() / 2];
  state.counters["elements"] = double(check.elements);
  state.counters["quads"] = double(check.quads);
  state.counters["min_angle"] = check.smallestAngle;
  state.counters["median_s"] = median;
  state.counters["min_s"] = seconds.front();
  state.counters["max_s"] = seconds.back();
  state.counters["elements_per_s"] = double(check.elements) / median;
  state.counters["peak_MiB"] = peak;
}

void BM_RegularMesh(benchmark::State& state) { MeshBench(state, "driver", RunDriver); }

// Sizes in thousandths of a model unit (about 10^4, 10^5 and 10^6
// elements), each with the pipeline's settings and with the defaults.
BENCHMARK(BM_RegularMesh)->Args({900, 0, 0})->Args({280, 0, 0})->Args({900, 1, 0})->Args({280, 1, 0})->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegularMesh)->Args({88, 0, 0})->Args({88, 1, 0})->Iterations(5)->Unit(benchmark::kMillisecond);
// The strip at size 0.01 with the pipeline's settings.
BENCHMARK(BM_RegularMesh)->Args({10, 0, 1})->Iterations(5)->Unit(benchmark::kMillisecond);

#ifdef VK_BENCH_WITH_CGAL
void BM_CgalMesher(benchmark::State& state) { MeshBench(state, "cgal", RunCgal); }
BENCHMARK(BM_CgalMesher)->Args({900, 0, 0})->Args({280, 0, 0})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalMesher)->Args({88, 0, 0})->Iterations(1)->Unit(benchmark::kMillisecond);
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
