// Delaunay mesher core against CGAL, triangles per second:
//  (a) Delaunay triangulation of 10^5 and 10^6 uniform random points;
//  (b) a quality mesh (minimum angle 25 degrees, an area bound) of the square
//      [0, 100]^2 with 16 round holes (64-gons of radius 7.5), with area
//      bounds giving about 10^5 and 10^6 triangles.
// The peer is CGAL's Constrained_Delaunay_triangulation_2 and its 2D mesher
// (refine_Delaunay_mesh_2) with B = sin^2(25 deg) and the longest-edge bound
// of an equilateral triangle of the same area (so every CGAL triangle also
// meets the area bound). Every mesh is checked once before it is timed.
//
// Reported per case: the median wall time of the timed iterations (and its
// range), the rate of the median in triangles per second, and the peak
// resident memory of one run in a fresh process (for our random points fed
// straight into the vertex pool, so that it is the mesher's and the
// program's own).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "mesh/delaunay/MH_MeshCheck.h"
#include "mesh/delaunay/MH_Mesher.h"

#ifdef VK_BENCH_WITH_CGAL
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_mesh_face_base_2.h>
#include <CGAL/Delaunay_mesh_size_criteria_2.h>
#include <CGAL/Delaunay_mesh_vertex_base_2.h>
#include <CGAL/Delaunay_mesher_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#endif

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMinAngle = 25.0;

struct Pt {
  double x, y;
};

std::vector<Pt> RandomPoints(size_t n, uint32_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<Pt> p(n);
  for (Pt& q : p) q = {u(rng), u(rng)};
  return p;
}

struct Region {
  std::vector<Pt> pts;
  std::vector<std::pair<size_t, size_t>> segs;
  std::vector<Pt> holes;
  double area = 0;
};

Region SquareWith16Holes() {
  Region r;
  r.pts = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  for (size_t i = 0; i < 4; ++i) r.segs.push_back({i, (i + 1) % 4});
  r.area = 100.0 * 100.0;
  const int sides = 64;
  const double radius = 7.5;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const double cx = 12.5 + 25.0 * i, cy = 12.5 + 25.0 * j;
      const size_t first = r.pts.size();
      for (int k = 0; k < sides; ++k)
        r.pts.push_back({cx + radius * std::cos(2 * kPi * k / sides), cy + radius * std::sin(2 * kPi * k / sides)});
      for (int k = 0; k < sides; ++k) r.segs.push_back({first + k, first + (k + 1) % sides});
      r.holes.push_back({cx, cy});
      r.area -= 0.5 * sides * radius * radius * std::sin(2 * kPi / sides);
    }
  return r;
}

// Median rate (triangles per second) of each benchmark, for the ratio table.
std::map<std::string, double>& Rates() {
  static std::map<std::string, double> rates;
  return rates;
}

// The wall time of each timed iteration; the figure is their median (the
// machine is shared: the median is the run least disturbed either way).
struct WallTimes {
  std::vector<double> seconds;
  template <class F>
  void Time(F f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  double Median() {
    std::sort(seconds.begin(), seconds.end());
    return seconds.empty() ? 0.0 : seconds[seconds.size() / 2];
  }
};

// Peak resident memory (MiB) of one run in a fresh process: this program
// re-run with "--peak-run=<name>" runs that case once and prints its peak
// resident set in kB.
std::string gSelf;

double PeakMiB(const std::string& name) {
  const std::string cmd = gSelf + " --peak-run=" + name;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  long kb = -1;
  if (std::fscanf(p, "%ld", &kb) != 1) kb = -1;
  pclose(p);
  return kb / 1024.0;
}

void Record(benchmark::State& state, const std::string& name, size_t triangles, WallTimes& times) {
  const double median = times.Median();
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["median_s"] = median;
  state.counters["min_s"] = times.seconds.front();
  state.counters["max_s"] = times.seconds.back();
  state.counters["tri_per_s"] = static_cast<double>(triangles) / median;
  state.counters["peak_MiB"] = PeakMiB(name);
  Rates()[name] = static_cast<double>(triangles) / median;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "mesh check failed: %s\n", what.c_str());
  std::exit(1);
}

// --- ours --------------------------------------------------------------------

std::vector<MH_Vertex*> FeedOurs(MH_Mesher& m, const std::vector<Pt>& pts) {
  std::vector<MH_Vertex*> vs;
  vs.reserve(pts.size());
  double x0 = pts[0].x, x1 = x0, y0 = pts[0].y, y1 = y0;
  for (size_t i = 0; i < pts.size(); ++i) {
    MH_Vertex* v = m.vertexPool->Alloc();
    v->x = pts[i].x;
    v->y = pts[i].y;
    v->mark = 1;
    v->nodeIndex = static_cast<int32_t>(i);
    vs.push_back(v);
    x0 = std::min(x0, v->x), x1 = std::max(x1, v->x), y0 = std::min(y0, v->y), y1 = std::max(y1, v->y);
  }
  m.SetBoundingBox(x0, x1, y0, y1);
  m.TriangulateVertices();
  m.BuildVertexMap();
  // The triangulation arranged the vertices within the pool.
  for (uint32_t i = 0; i < m.vertexPool->Count(); ++i) {
    MH_Vertex* v = m.vertexPool->ItemAt(i);
    if (v->nodeIndex >= 0) vs[static_cast<size_t>(v->nodeIndex)] = v;
  }
  return vs;
}

// Every live pool item is a triangle of the mesh (ghosts and carved triangles
// are released), so the pool's live count is the triangle count; the checks
// below confirm it.
size_t CountOurs(MH_Mesher& m) { return static_cast<size_t>(m.trianglePool->LiveCount()); }

void OursQuality(MH_Mesher& m, const Region& r, double maxArea) {
  m.Configure(kMinAngle, maxArea);
  m.FixedArea = 1;
  m.SplitSeg = 1;
  m.NoBisect = 0;
  m.SteinerLeft = 100000000;
  m.quantum = 1e-10;
  const auto vs = FeedOurs(m, r.pts);
  for (const auto& s : r.segs) m.insertsegment(vs[s.first], vs[s.second], 0);
  std::vector<MH_HolePoint> holes;
  for (const Pt& h : r.holes) holes.push_back({h.x, h.y, 4});
  m.RemoveUnwantedTriangles(holes.data(), static_cast<uint32_t>(holes.size()));
  m.RefineQuality();
}

void CheckOurs(MH_Mesher& m, double area, double maxArea, bool quality) {
  const MH_MeshReport r = MH_CheckMesh(m);
  if (!r.ok) Fail(r.message);
  if (r.triangles != CountOurs(m)) Fail("live triangles differ from the pool's count");
  const MH_MeshReport d = MH_CheckDelaunay(m);
  if (!d.ok) Fail(d.message);
  double sum = 0, worstAngle = 180;
  size_t small = 0;
  const uint32_t count = m.trianglePool->Count();
  for (uint32_t i = 0; i < count; ++i) {
    MH_OTri t(m.trianglePool->ItemAt(i), 0);
    if (!t.IsLive()) continue;
    const MH_Vertex *a = t.Org(), *b = t.Dest(), *c = t.Apex();
    const double ta = 0.5 * ((b->x - a->x) * (c->y - a->y) - (b->y - a->y) * (c->x - a->x));
    sum += ta;
    if (quality && ta > maxArea * (1 + 1e-9)) Fail("triangle above the area bound");
    if (quality) {
      const MH_Vertex* p[3] = {a, b, c};
      for (int k = 0; k < 3; ++k) {
        const MH_Vertex *o = p[k], *u = p[(k + 1) % 3], *v = p[(k + 2) % 3];
        const double ux = u->x - o->x, uy = u->y - o->y, vx = v->x - o->x, vy = v->y - o->y;
        const double ang = std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy) * 180 / kPi;
        worstAngle = std::min(worstAngle, ang);
        if (ang < kMinAngle - 1e-6) ++small;
      }
    }
  }
  if (std::fabs(sum - area) > 1e-9 * area) Fail("area differs from the region's");
  if (small > 0) Fail("angles below the bound: " + std::to_string(small));
}

void BM_OursTriangulate(benchmark::State& state) {
  const auto pts = RandomPoints(static_cast<size_t>(state.range(0)), 1);
  {
    MH_Mesher m;
    FeedOurs(m, pts);
    const MH_MeshReport r = MH_CheckMesh(m);
    if (!r.ok) Fail(r.message);
    const MH_MeshReport d = MH_CheckDelaunay(m);
    if (!d.ok) Fail(d.message);
    if (r.triangles != 2 * pts.size() - r.hullEdges - 2) Fail("triangle count differs from 2n - h - 2");
    if (r.triangles != CountOurs(m)) Fail("live triangles differ from the pool's count");
  }
  size_t triangles = 0;
  WallTimes times;
  for (auto _ : state)
    times.Time([&] {
      MH_Mesher m;
      FeedOurs(m, pts);
      triangles = CountOurs(m);
    });
  Record(state, "triangulate/" + std::to_string(state.range(0)) + "/ours", triangles, times);
}

double AreaBound(int64_t target) { return target >= 1000000 ? 0.0112 : 0.112; }

void BM_OursQuality(benchmark::State& state) {
  const Region r = SquareWith16Holes();
  const double maxArea = AreaBound(state.range(0));
  {
    MH_Mesher m;
    OursQuality(m, r, maxArea);
    CheckOurs(m, r.area, maxArea, true);
  }
  size_t triangles = 0;
  WallTimes times;
  for (auto _ : state)
    times.Time([&] {
      MH_Mesher m;
      OursQuality(m, r, maxArea);
      triangles = CountOurs(m);
    });
  Record(state, "quality/" + std::to_string(state.range(0)) + "/ours", triangles, times);
}

#ifdef VK_BENCH_WITH_CGAL
// --- CGAL ----------------------------------------------------------------------

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Delaunay_mesh_vertex_base_2<K>;
using Fb = CGAL::Delaunay_mesh_face_base_2<K>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using CDT = CGAL::Constrained_Delaunay_triangulation_2<K, Tds>;
using Criteria = CGAL::Delaunay_mesh_size_criteria_2<CDT>;

void CgalQuality(CDT& cdt, const Region& r, double maxArea) {
  std::vector<CDT::Vertex_handle> vh;
  vh.reserve(r.pts.size());
  for (const Pt& p : r.pts) vh.push_back(cdt.insert(K::Point_2(p.x, p.y)));
  for (const auto& s : r.segs) cdt.insert_constraint(vh[s.first], vh[s.second]);
  std::vector<K::Point_2> seeds;
  for (const Pt& h : r.holes) seeds.emplace_back(h.x, h.y);
  const double b = std::pow(std::sin(kMinAngle * kPi / 180.0), 2);
  const double edge = std::sqrt(4.0 * maxArea / std::sqrt(3.0));
  CGAL::refine_Delaunay_mesh_2(cdt, seeds.begin(), seeds.end(), Criteria(b, edge));
}

size_t CountCgalInDomain(const CDT& cdt, double* area) {
  size_t n = 0;
  double sum = 0;
  for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
    if (!f->is_in_domain()) continue;
    ++n;
    sum += CGAL::area(f->vertex(0)->point(), f->vertex(1)->point(), f->vertex(2)->point());
  }
  if (area) *area = sum;
  return n;
}

void BM_CgalTriangulate(benchmark::State& state) {
  const auto pts = RandomPoints(static_cast<size_t>(state.range(0)), 1);
  std::vector<K::Point_2> cp;
  for (const Pt& p : pts) cp.emplace_back(p.x, p.y);
  {
    CDT cdt;
    cdt.insert(cp.begin(), cp.end());
    if (!cdt.is_valid()) Fail("CGAL triangulation not valid");
  }
  size_t triangles = 0;
  WallTimes times;
  for (auto _ : state)
    times.Time([&] {
      CDT cdt;
      cdt.insert(cp.begin(), cp.end());
      triangles = cdt.number_of_faces();
    });
  Record(state, "triangulate/" + std::to_string(state.range(0)) + "/cgal", triangles, times);
}

void BM_CgalQuality(benchmark::State& state) {
  const Region r = SquareWith16Holes();
  const double maxArea = AreaBound(state.range(0));
  {
    CDT cdt;
    CgalQuality(cdt, r, maxArea);
    double area = 0;
    CountCgalInDomain(cdt, &area);
    if (!cdt.is_valid() || std::fabs(area - r.area) > 1e-9 * r.area) Fail("CGAL mesh not valid");
    // The same bounds as ours.
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
      if (!f->is_in_domain()) continue;
      const K::Point_2 p[3] = {f->vertex(0)->point(), f->vertex(1)->point(), f->vertex(2)->point()};
      if (CGAL::area(p[0], p[1], p[2]) > maxArea * (1 + 1e-9)) Fail("CGAL triangle above the area bound");
      for (int k = 0; k < 3; ++k) {
        const double ux = p[(k + 1) % 3].x() - p[k].x(), uy = p[(k + 1) % 3].y() - p[k].y();
        const double vx = p[(k + 2) % 3].x() - p[k].x(), vy = p[(k + 2) % 3].y() - p[k].y();
        if (std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy) * 180 / kPi < kMinAngle - 1e-6)
          Fail("CGAL angle below the bound");
      }
    }
  }
  size_t triangles = 0;
  WallTimes times;
  for (auto _ : state)
    times.Time([&] {
      CDT cdt;
      CgalQuality(cdt, r, maxArea);
      triangles = CountCgalInDomain(cdt, nullptr);
    });
  Record(state, "quality/" + std::to_string(state.range(0)) + "/cgal", triangles, times);
}
#endif

void Register() {
  for (int64_t n : {100000, 1000000}) {
    benchmark::RegisterBenchmark("triangulate/ours", BM_OursTriangulate)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(n > 100000 ? 7 : 15);
#ifdef VK_BENCH_WITH_CGAL
    benchmark::RegisterBenchmark("triangulate/cgal", BM_CgalTriangulate)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(n > 100000 ? 7 : 15);
#endif
  }
  for (int64_t n : {100000, 1000000}) {
    benchmark::RegisterBenchmark("quality/ours", BM_OursQuality)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(n > 100000 ? 7 : 15);
#ifdef VK_BENCH_WITH_CGAL
    benchmark::RegisterBenchmark("quality/cgal", BM_CgalQuality)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(n > 100000 ? 3 : 7);
#endif
  }
}

}  // namespace

// One run of a named case, for its peak memory in a fresh process.
int PeakRun(const std::string& name) {
  const bool quality = name.rfind("quality/", 0) == 0;
  const bool cgal = name.size() > 5 && name.compare(name.size() - 5, 5, "/cgal") == 0;
  const int64_t n = std::atoll(name.c_str() + name.find('/') + 1);
  if (!cgal) {
    MH_Mesher m;
    if (quality) {
      OursQuality(m, SquareWith16Holes(), AreaBound(n));
    } else {
      // The points go straight into the pool (the same points as
      // RandomPoints): the peak is the mesher's and the program's own.
      std::mt19937_64 rng(1);
      std::uniform_real_distribution<double> u(0.0, 1.0);
      for (int64_t i = 0; i < n; ++i) {
        MH_Vertex* v = m.vertexPool->Alloc();
        v->x = u(rng);
        v->y = u(rng);
        v->mark = 1;
        v->nodeIndex = static_cast<int32_t>(i);
      }
      m.SetBoundingBox(0, 1, 0, 1);
      m.TriangulateVertices();
      m.BuildVertexMap();
    }
  }
#ifdef VK_BENCH_WITH_CGAL
  if (cgal) {
    CDT cdt;
    if (quality) {
      CgalQuality(cdt, SquareWith16Holes(), AreaBound(n));
    } else {
      const auto pts = RandomPoints(static_cast<size_t>(n), 1);
      std::vector<K::Point_2> cp;
      for (const Pt& p : pts) cp.emplace_back(p.x, p.y);
      cdt.insert(cp.begin(), cp.end());
    }
  }
#endif
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("%ld\n", long(ru.ru_maxrss));
  return 0;
}

int main(int argc, char** argv) {
  gSelf = "/proc/" + std::to_string(getpid()) + "/exe";
  const std::string peakFlag = "--peak-run=";
  if (argc > 1 && std::string(argv[1]).rfind(peakFlag, 0) == 0) return PeakRun(argv[1] + peakFlag.size());
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n%-28s %16s %16s %8s\n", "case", "ours tri/s", "CGAL tri/s", "ratio");
  for (const char* kind : {"triangulate", "quality"})
    for (const char* n : {"100000", "1000000"}) {
      const std::string base = std::string(kind) + "/" + n;
      const double ours = Rates()[base + "/ours"];
      const double cgal = Rates().count(base + "/cgal") ? Rates()[base + "/cgal"] : 0.0;
      if (ours == 0) continue;
      if (cgal > 0)
        std::printf("%-28s %16.0f %16.0f %8.2f\n", base.c_str(), ours, cgal, ours / cgal);
      else
        std::printf("%-28s %16.0f %16s %8s\n", base.c_str(), ours, "-", "-");
    }
  return 0;
}
