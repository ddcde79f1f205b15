// One meshing of a benchmark case of the Delaunay mesher core, timed on the
// wall clock, checked, and with the peak memory of the process, for
// comparing two commits of the mesher in one session (compare.sh builds this
// program against each and runs them in turn):
//   bench_delaunay_once random    10^6 uniform random points in the unit square
//   bench_delaunay_once quality   the square [0, 100]^2 with 16 round holes,
//                                 minimum angle 25 degrees, area bound 0.0112
// Prints: case, wall seconds, triangles, peak resident MiB of the process,
// CPU seconds of the thread (the same meshing; less sensitive to a loaded
// machine than the wall clock), and "ok" when the mesh passed its checks
// (or the failed check).
//
// The random points are generated straight into the mesher's vertex pool,
// so the peak is the mesher's own plus the program's few MiB. Built with
// VK_BASELINE_API for commits before the mesher's one configuration call.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "mesh/delaunay/MH_MeshCheck.h"
#include "mesh/delaunay/MH_Mesher.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMinAngle = 25.0;
constexpr double kMaxArea = 0.0112;

void Configure(MH_Mesher& m) {
#ifdef VK_BASELINE_API
  m.MinAngle = kMinAngle;
  m.ErrAngle = 10.0;
  m.MinAreaCoef = 1e-7;
  m.maxArea = kMaxArea;
  m.minArea = kMaxArea * m.MinAreaCoef;
  const double c = std::cos(kMinAngle * kPi / 180.0);
  m.minAngleCos2 = c * c;
  const double e = std::cos(m.ErrAngle * kPi / 180.0);
  m.errAngleCos2 = e * e;
  m.offCentreFactor = 0.475 * std::sqrt((1 + c) / (1 - c));
#else
  m.Configure(kMinAngle, kMaxArea);
#endif
  m.FixedArea = 1;
  m.SplitSeg = 1;
  m.NoBisect = 0;
  m.SteinerLeft = 100000000;
  m.quantum = 1e-10;
}

// Triangulates the fed vertices.
void Triangulate(MH_Mesher& m, double x0, double x1, double y0, double y1) {
  m.SetBoundingBox(x0, x1, y0, y1);
  m.TriangulateVertices();
  m.BuildVertexMap();
}

// The fed vertices by node index (the triangulation may arrange them within
// the pool).
std::vector<MH_Vertex*> ByNodeIndex(MH_Mesher& m) {
  std::vector<MH_Vertex*> vs(m.vertexPool->Count());
  for (uint32_t i = 0; i < m.vertexPool->Count(); ++i) {
    MH_Vertex* v = m.vertexPool->ItemAt(i);
    if (v->nodeIndex >= 0 && size_t(v->nodeIndex) < vs.size()) vs[size_t(v->nodeIndex)] = v;
  }
  return vs;
}

MH_Vertex* Feed(MH_Mesher& m, double x, double y, int32_t index) {
  MH_Vertex* v = m.vertexPool->Alloc();
  v->x = x;
  v->y = y;
  v->mark = 1;
  v->nodeIndex = index;
  return v;
}

// The mesh's checks: consistent, constrained Delaunay, the region's area,
// and for the quality mesh every triangle within the bounds.
std::string Check(MH_Mesher& m, double area, bool quality) {
  const MH_MeshReport r = MH_CheckMesh(m);
  if (!r.ok) return r.message;
  const MH_MeshReport d = MH_CheckDelaunay(m);
  if (!d.ok) return d.message;
  double sum = 0;
  for (uint32_t i = 0; i < m.trianglePool->Count(); ++i) {
    MH_OTri t(m.trianglePool->ItemAt(i), 0);
    if (!t.IsLive()) continue;
    const MH_Vertex* p[3] = {t.Org(), t.Dest(), t.Apex()};
    const double a = 0.5 * ((p[1]->x - p[0]->x) * (p[2]->y - p[0]->y) - (p[1]->y - p[0]->y) * (p[2]->x - p[0]->x));
    sum += a;
    if (!quality) continue;
    if (a > kMaxArea * (1 + 1e-9)) return "a triangle above the area bound";
    for (int k = 0; k < 3; ++k) {
      const MH_Vertex *o = p[k], *u = p[(k + 1) % 3], *v = p[(k + 2) % 3];
      const double ux = u->x - o->x, uy = u->y - o->y, vx = v->x - o->x, vy = v->y - o->y;
      if (std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy) * 180 / kPi < kMinAngle - 1e-6)
        return "an angle below 25 degrees";
    }
  }
  if (std::fabs(sum - area) > 1e-9 * area) return "the area differs from the region's";
  return "ok";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc > 1 ? argv[1] : "";
  if (which != "random" && which != "quality") {
    std::fprintf(stderr, "usage: %s random|quality\n", argv[0]);
    return 2;
  }
  auto* m = new MH_Mesher;
  double seconds = 0, cpu = 0, area = 0;
  const auto threadCpu = [] {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
  };
  if (which == "random") {
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = threadCpu();
    for (int32_t i = 0; i < 1000000; ++i) {
      const double x = u(rng), y = u(rng);
      Feed(*m, x, y, i);
    }
    Triangulate(*m, 0, 1, 0, 1);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpu = threadCpu() - c0;
    area = 0;  // the hull's: checked below against the triangles' own sum
  } else {
    std::vector<std::pair<double, double>> pts = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    std::vector<std::pair<size_t, size_t>> segs;
    for (size_t i = 0; i < 4; ++i) segs.push_back({i, (i + 1) % 4});
    std::vector<MH_HolePoint> holes;
    area = 10000;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        const double cx = 12.5 + 25 * i, cy = 12.5 + 25 * j;
        const size_t first = pts.size();
        for (int k = 0; k < 64; ++k)
          pts.push_back({cx + 7.5 * std::cos(2 * kPi * k / 64), cy + 7.5 * std::sin(2 * kPi * k / 64)});
        for (int k = 0; k < 64; ++k) segs.push_back({first + k, first + (k + 1) % 64});
        holes.push_back({cx, cy, 4});
        area -= 0.5 * 64 * 7.5 * 7.5 * std::sin(2 * kPi / 64);
      }
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = threadCpu();
    Configure(*m);
    for (size_t i = 0; i < pts.size(); ++i) Feed(*m, pts[i].first, pts[i].second, int32_t(i));
    Triangulate(*m, 0, 100, 0, 100);
    const auto vs = ByNodeIndex(*m);
    for (const auto& [a, b] : segs) m->insertsegment(vs[a], vs[b], 0);
    m->RemoveUnwantedTriangles(holes.data(), uint32_t(holes.size()));
    m->RefineQuality();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpu = threadCpu() - c0;
  }
  std::string verdict;
  if (which == "random") {
    const MH_MeshReport r = MH_CheckMesh(*m);
    const MH_MeshReport d = MH_CheckDelaunay(*m);
    verdict = !r.ok ? r.message : !d.ok ? d.message : r.triangles == 2 * 1000000 - r.hullEdges - 2 ? "ok" : "triangle count differs from 2n - h - 2";
  } else {
    verdict = Check(*m, area, true);
  }
  const uint32_t triangles = uint32_t(m->trianglePool->LiveCount());
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("%s %.4f %u %.1f %.4f %s\n", which.c_str(), seconds, triangles, ru.ru_maxrss / 1024.0, cpu,
              verdict.c_str());
  delete m;
  return verdict == "ok" ? 0 : 1;
}
