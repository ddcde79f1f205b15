// GenerateMesh of a 100 x 100 square with a round hole of radius 25 at its
// centre (four quarter arcs), through the mesh object as a host calls it:
// three-node triangles (element type 0) and quadrilaterals (type 1) at element
// sizes giving about 10^5 and 10^6 elements, arcs split at the element size.
//
// Every case is checked before it is timed: the meshing succeeds (which
// itself requires the element areas to add up to the region's area within
// 1e-9), and the mesh has one hole (V - E + F = 0 over the elements' nodes
// and edges). Reported per iteration: the whole call, the time of each stage
// (MeshStageTimes) and the Delaunay driver's own meshing of the same
// boundary inside the same call, with their ratio (target: at most 2),
// elements per second and the peak resident memory.
//
// A second case meshes a model with long contours (10^4 and 3 x 10^4 boundary
// points) at about 10^5 triangles, checked the same way against the shoelace
// area of its polygons: the work that grows with the boundary points.
//
// A third case meshes a square with one nearly straight arc edge at radii
// 3000 to 3 x 10^6 against the straight square: the node count and the time
// per call stay the straight square's. A fourth meshes a plate with a round
// hole at boundary spacings down to the least the model's extent allows: the
// time per mesh node stays about the same; a spacing below it is refused.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <utility>

#include "mesh/ZarpMesh2D.h"
#include "mesh/engines/MeshLog.h"
#include "mesh/engines/MeshPipelineState.h"
#include "geometry/Point2D.h"
#include "model/ZarpModel2D.h"

namespace {

constexpr double kSide = 100.0;
constexpr double kRadius = 25.0;

double RegionArea() { return kSide * kSide - std::numbers::pi * kRadius * kRadius; }

// A new model (holding one reference) of the rectangle (0, 0)-(w, h); id
// receives the contour's id.
ZarpModel2D* NewRectangleModel(double w, double h, LONG& id) {
  auto* m = new ZarpModel2D;
  m->AddRef();
  VARIANT_BOOL ok = VARIANT_FALSE;
  m->BeginContour(&ok);
  for (const auto& p : {std::pair{0.0, 0.0}, {w, 0.0}, {w, h}, {0.0, h}}) m->AddContourPoint(p.first, p.second, &id);
  m->EndContour(&id);
  return m;
}

// A round hole of radius r about (cx, cy), made of four quarter arcs.
void AddRoundHole(ZarpModel2D* m, double cx, double cy, double r) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  LONG id = -1;
  m->BeginHole(&ok);
  for (const auto& p : {std::pair{cx + r, cy}, {cx, cy + r}, {cx - r, cy}, {cx, cy - r}})
    m->AddContourPoint(p.first, p.second, &id);
  LONG hole = -1;
  m->EndHole(&hole);
  for (LONG i = 0; i < 4; ++i) {
    LONG edge = -1;
    m->GetHoleEdge(hole, i, &edge, &ok);
    double mx = 0, my = 0;
    m->GetEdgeMidpoint(edge, &mx, &my, &ok);
    m->SetEdgeArc(edge, r, cx + 2 * (mx - cx), cy + 2 * (my - cy), &ok);
  }
}

ZarpModel2D* BuildModel() {
  LONG id = -1;
  ZarpModel2D* m = NewRectangleModel(kSide, kSide, id);
  AddRoundHole(m, kSide / 2, kSide / 2, kRadius);
  return m;
}

ZarpMesh2D* NewMeshObject() {
  CComObject<ZarpMesh2D>* p = nullptr;
  if (CComObject<ZarpMesh2D>::CreateInstance(&p) != S_OK) return nullptr;
  p->AddRef();
  return p;
}

// V - E + F over the elements' nodes and edges (0 for one hole).
long EulerCharacteristic(const MeshData& m) {
  std::set<std::pair<int, int>> edges;
  std::set<int> nodes;
  for (const auto& e : m.elements)
    for (std::size_t k = 0; k < e.size(); ++k) {
      const int a = e[k], b = e[(k + 1) % e.size()];
      edges.insert({std::min(a, b), std::max(a, b)});
      nodes.insert(a);
    }
  return static_cast<long>(nodes.size()) - static_cast<long>(edges.size()) + static_cast<long>(m.elements.size());
}

double PeakResidentMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Times GenerateMesh once per iteration (manual time); answers the whole
// time and adds each stage's time to sum.
double TimeGenerateMesh(benchmark::State& state, IZarpMesh2D* face, MeshStageTimes& sum) {
  double total = 0.0;
  VARIANT_BOOL ok = VARIANT_FALSE;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    face->GenerateMesh(&ok);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
    const MeshStageTimes& t = MeshPipeline().stageTimes;
    sum.request += t.request;
    sum.prepare += t.prepare;
    sum.boundary += t.boundary;
    sum.feed += t.feed;
    sum.driver += t.driver;
    sum.emit += t.emit;
    sum.consolidation += t.consolidation;
    sum.post += t.post;
    sum.readBack += t.readBack;
    sum.attributes += t.attributes;
  }
  return total;
}

void BM_GenerateMesh(benchmark::State& state) {
  const auto type = static_cast<LONG>(state.range(0));
  const auto target = static_cast<double>(state.range(1));
  // Lattice squares of side h: about area / h^2 quadrilaterals, or twice as
  // many triangles.
  const double h = std::sqrt((type == 0 ? 2.0 : 1.0) * RegionArea() / target);
  ZarpModel2D* model = BuildModel();
  ZarpMesh2D* mesh = NewMeshObject();
  IZarpMesh2D* face = mesh;
  face->SetModel(model);
  face->put_ElementType(type);
  face->put_ElementSize(h);
  face->put_BoundarySpacing(h);

  VARIANT_BOOL ok = VARIANT_FALSE;
  if (face->GenerateMesh(&ok) != S_OK || ok != VARIANT_TRUE) {
    state.SkipWithError("GenerateMesh failed");
  } else if (EulerCharacteristic(mesh->Mesh()) != 0) {
    state.SkipWithError("the mesh does not have one hole");
  } else {
    MeshStageTimes sum;
    const double total = TimeGenerateMesh(state, face, sum);
    const double n = static_cast<double>(state.iterations());
    const MeshData& m = mesh->Mesh();
    int quads = 0;
    for (const auto& e : m.elements) quads += e.size() == 4 ? 1 : 0;
    state.counters["elements"] = m.elementCount;
    state.counters["quads"] = quads;
    state.counters["nodes"] = m.NodeCount();
    state.counters["total_s"] = total / n;
    state.counters["request_s"] = sum.request / n;
    state.counters["prepare_s"] = sum.prepare / n;
    state.counters["boundary_s"] = sum.boundary / n;
    state.counters["feed_s"] = sum.feed / n;
    state.counters["driver_s"] = sum.driver / n;
    state.counters["emit_s"] = sum.emit / n;
    state.counters["consolidate_s"] = sum.consolidation / n;
    state.counters["post_s"] = sum.post / n;
    state.counters["readback_s"] = sum.readBack / n;
    state.counters["attributes_s"] = sum.attributes / n;
    state.counters["total_per_driver"] = sum.driver > 0.0 ? total / sum.driver : 0.0;
    state.counters["M_elements_per_s"] = m.elementCount / (total / n) / 1e6;
    state.counters["peak_MiB"] = PeakResidentMiB();
  }
  face->SetModel(nullptr);
  face->Release();
  model->Release();
}

// A model with long contours: a wavy outer ring r = 50 (1 + 0.05 sin 12 t) of n
// points and a round hole of radius 20 of n / 10 points (straight edges), meshed
// at an element size for about 10^5 triangles. Model edges are far shorter
// than the element size, so every boundary point is a mesh node: the
// preparation's region and boundary work grows with n.
constexpr double kWavyRadius = 50.0;
constexpr double kWavyHole = 20.0;

Point2D WavyPoint(double t, double r0, double amplitude) {
  const double r = r0 * (1.0 + amplitude * std::sin(12.0 * t));
  return {r * std::cos(t), r * std::sin(t)};
}

ZarpModel2D* BuildLargeContourModel(int n) {
  auto* m = new ZarpModel2D;
  m->AddRef();
  VARIANT_BOOL ok = VARIANT_FALSE;
  LONG id = -1;
  m->BeginContour(&ok);
  for (int i = 0; i < n; ++i) {
    const Point2D p = WavyPoint(2.0 * std::numbers::pi * i / n, kWavyRadius, 0.05);
    m->AddContourPoint(p.x, p.y, &id);
  }
  m->EndContour(&id);
  m->BeginHole(&ok);
  const int holePoints = n / 10;
  for (int i = 0; i < holePoints; ++i) {
    const Point2D p = WavyPoint(2.0 * std::numbers::pi * i / holePoints, kWavyHole, 0.0);
    m->AddContourPoint(p.x, p.y, &id);
  }
  LONG hole = -1;
  m->EndHole(&hole);
  return hole > 0 ? m : (m->Release(), nullptr);
}

// Shoelace area of the n-gon ring less the n / 10-gon hole.
double LargeContourArea(int n) {
  const auto area = [](int n, double r0, double amplitude) {
    double a = 0.0;
    for (int i = 0; i < n; ++i) {
      const Point2D p = WavyPoint(2.0 * std::numbers::pi * i / n, r0, amplitude);
      const Point2D q = WavyPoint(2.0 * std::numbers::pi * ((i + 1) % n) / n, r0, amplitude);
      a += p.x * q.y - q.x * p.y;
    }
    return a / 2.0;
  };
  return area(n, kWavyRadius, 0.05) - area(n / 10, kWavyHole, 0.0);
}

void BM_GenerateMeshLargeContour(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const double h = std::sqrt(2.0 * LargeContourArea(n) / 1e5);
  ZarpModel2D* model = BuildLargeContourModel(n);
  if (model == nullptr) {
    state.SkipWithError("the model was refused");
    return;
  }
  ZarpMesh2D* mesh = NewMeshObject();
  IZarpMesh2D* face = mesh;
  face->SetModel(model);
  face->put_ElementType(0);
  face->put_ElementSize(h);
  face->put_BoundarySpacing(h);

  VARIANT_BOOL ok = VARIANT_FALSE;
  double area = 0.0;
  if (face->GenerateMesh(&ok) == S_OK && ok == VARIANT_TRUE)
    for (const auto& e : mesh->Mesh().elements) {
      const MeshData& d = mesh->Mesh();
      const auto x = [&d](int i) { return d.nodeX[static_cast<std::size_t>(i)]; };
      const auto y = [&d](int i) { return d.nodeY[static_cast<std::size_t>(i)]; };
      area += ((x(e[1]) - x(e[0])) * (y(e[2]) - y(e[0])) - (x(e[2]) - x(e[0])) * (y(e[1]) - y(e[0]))) / 2.0;
    }
  if (ok != VARIANT_TRUE) {
    state.SkipWithError("GenerateMesh failed");
  } else if (EulerCharacteristic(mesh->Mesh()) != 0) {
    state.SkipWithError("the mesh does not have one hole");
  } else if (std::fabs(area - LargeContourArea(n)) > 1e-9 * LargeContourArea(n)) {
    state.SkipWithError("the elements do not cover the region");
  } else {
    MeshStageTimes sum;
    const double total = TimeGenerateMesh(state, face, sum);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["elements"] = mesh->Mesh().elementCount;
    state.counters["nodes"] = mesh->Mesh().NodeCount();
    state.counters["total_s"] = total / iterations;
    state.counters["prepare_s"] = sum.prepare / iterations;
    state.counters["boundary_s"] = sum.boundary / iterations;
    state.counters["driver_s"] = sum.driver / iterations;
    state.counters["peak_MiB"] = PeakResidentMiB();
  }
  face->SetModel(nullptr);
  face->Release();
  model->Release();
}

// A 6 x 6 square at element size and boundary spacing 0.5 whose right edge
// is an arc of radius r bowed out (or in) by 9 / (2 r): a nearly straight
// arc, which meshes like its chord. Checked before timing: the meshing
// succeeds and the mesh has no hole (V - E + F = 1). Reported: the node and
// element counts and the time per call, each also against the straight
// square's (meshed and timed in the same case).
ZarpModel2D* BuildBowedSquare(double radius, bool out) {
  LONG id = -1;
  ZarpModel2D* m = NewRectangleModel(6.0, 6.0, id);
  VARIANT_BOOL ok = VARIANT_FALSE;
  if (radius > 0.0) {
    LONG edge = -1;
    m->GetContourEdge(id, 1, &edge, &ok);
    m->SetEdgeArc(edge, radius, out ? 12.0 : 0.0, 3.0, &ok);
    if (ok != VARIANT_TRUE) return m->Release(), nullptr;
  }
  return m;
}

// Meshes the model once to check it, then times it; false when it fails.
bool MeshBowedSquare(benchmark::State* state, ZarpModel2D* model, MeshData& out, double& seconds) {
  ZarpMesh2D* mesh = NewMeshObject();
  IZarpMesh2D* face = mesh;
  face->SetModel(model);
  face->put_ElementType(0);
  face->put_ElementSize(0.5);
  face->put_BoundarySpacing(0.5);
  VARIANT_BOOL ok = VARIANT_FALSE;
  const bool meshed = face->GenerateMesh(&ok) == S_OK && ok == VARIANT_TRUE && EulerCharacteristic(mesh->Mesh()) == 1;
  if (meshed) {
    out = mesh->Mesh();
    if (state != nullptr) {
      MeshStageTimes sum;
      // The loop runs first: the iterations are known only after it.
      seconds = TimeGenerateMesh(*state, face, sum);
      seconds /= static_cast<double>(state->iterations());
    } else {
      constexpr int kCalls = 50;
      const auto start = std::chrono::steady_clock::now();
      for (int k = 0; k < kCalls; ++k) face->GenerateMesh(&ok);
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kCalls;
    }
  }
  face->SetModel(nullptr);
  face->Release();
  return meshed;
}

void BM_GenerateMeshBowedEdge(benchmark::State& state) {
  const auto radius = static_cast<double>(state.range(0));
  const bool out = state.range(1) != 0;
  ZarpModel2D* straight = BuildBowedSquare(0.0, out);
  ZarpModel2D* bowed = BuildBowedSquare(radius, out);
  MeshData plain, mesh;
  double plainSeconds = 0.0, seconds = 0.0;
  if (bowed == nullptr) {
    state.SkipWithError("the model refused the arc");
  } else if (!MeshBowedSquare(nullptr, straight, plain, plainSeconds)) {
    state.SkipWithError("the straight square failed to mesh");
  } else if (!MeshBowedSquare(&state, bowed, mesh, seconds)) {
    state.SkipWithError("GenerateMesh failed");
  } else {
    state.counters["nodes"] = mesh.NodeCount();
    state.counters["elements"] = mesh.elementCount;
    state.counters["straight_nodes"] = plain.NodeCount();
    state.counters["nodes_per_straight"] = static_cast<double>(mesh.NodeCount()) / plain.NodeCount();
    state.counters["total_ms"] = seconds * 1e3;
    state.counters["straight_ms"] = plainSeconds * 1e3;
    state.counters["time_per_straight"] = seconds / plainSeconds;
  }
  if (bowed != nullptr) bowed->Release();
  straight->Release();
}

BENCHMARK(BM_GenerateMeshBowedEdge)
    ->ArgNames({"radius", "out"})
    ->ArgsProduct({{3000, 30000, 300000, 3000000}, {1, 0}})
    ->UseManualTime()
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

// A 10 x 6 plate with a round hole of radius 1.5 (four quarter arcs) at
// element size 0.5 and boundary spacings from 0.1 down to 10^-3, the least
// piece for a model of extent 10 (the arcs' pieces are the spacing, the band
// grades from them to the element size): time per mesh node, which stays
// about the same when the spacing asks for a hundred times the nodes. A
// spacing below the least (5.96 x 10^-8, spacing argument 0) is refused:
// checked to fail with the refusal in the log, and timed.
ZarpModel2D* BuildPlateWithHole() {
  LONG id = -1;
  ZarpModel2D* m = NewRectangleModel(10.0, 6.0, id);
  AddRoundHole(m, 5.0, 3.0, 1.5);
  return m;
}

void BM_GenerateMeshArcSpacing(benchmark::State& state) {
  const double spacing = state.range(0) > 0 ? static_cast<double>(state.range(0)) * 1e-6 : 5.96e-8;
  ZarpModel2D* model = BuildPlateWithHole();
  ZarpMesh2D* mesh = NewMeshObject();
  IZarpMesh2D* face = mesh;
  face->SetModel(model);
  face->put_ElementType(0);
  face->put_ElementSize(0.5);
  face->put_BoundarySpacing(spacing);
  VARIANT_BOOL ok = VARIANT_FALSE;
  const bool meshed = face->GenerateMesh(&ok) == S_OK && ok == VARIANT_TRUE;
  const MESH_Log* log = GetMeshLog();
  const bool refused = !meshed && log->Count() > 0 &&
                       std::string(log->Items().front().text.c_str()).rfind("Arc edge", 0) == 0;
  if (state.range(0) == 0 ? !refused : !meshed || EulerCharacteristic(mesh->Mesh()) != 0) {
    state.SkipWithError(state.range(0) == 0 ? "the spacing was not refused" : "GenerateMesh failed");
  } else {
    MeshStageTimes sum;
    const double loop = TimeGenerateMesh(state, face, sum);  // before the iterations are read
    const double total = loop / static_cast<double>(state.iterations());
    const int nodes = mesh->Mesh().NodeCount();
    state.counters["nodes"] = nodes;
    state.counters["elements"] = mesh->Mesh().elementCount;
    state.counters["total_ms"] = total * 1e3;
    state.counters["prepare_ms"] = sum.prepare / static_cast<double>(state.iterations()) * 1e3;
    if (nodes > 0) state.counters["us_per_node"] = total / nodes * 1e6;
  }
  face->SetModel(nullptr);
  face->Release();
  model->Release();
}

BENCHMARK(BM_GenerateMeshArcSpacing)
    ->ArgNames({"spacing_um"})
    ->Arg(100000)
    ->Arg(30000)
    ->Arg(10000)
    ->Arg(3000)
    ->Arg(1000)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_GenerateMeshLargeContour)
    ->ArgNames({"points"})
    ->Arg(10000)
    ->Arg(30000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

BENCHMARK(BM_GenerateMesh)
    ->ArgNames({"type", "elements"})
    ->Args({0, 100000})
    ->Args({1, 100000})
    ->Args({0, 1000000})
    ->Args({1, 1000000})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
