// Contour booleans: the polygon booleans (Polygon2D::Unite, Intersect,
// Subtract) and the line-and-arc booleans (LAS_Solver::BooleanContours) on
// two outlines of n vertices each, vertices per second.
//
// Input: two wavy circles of radius 1 (r = 1 + 0.1 sin(k t + phase), 7 and 11
// lobes, centres 0.54 apart) with n vertices each, crossing in 18 points.
// For the line-and-arc solver the same outlines with straight edges, and the
// same outlines with every second edge an arc bulging outward by a quarter
// of its chord. Tolerance 1e-9.
//
// Peer in the same run: Boost.Geometry's union_, intersection and
// difference on the same polygons. Before timing, each result is checked:
// the polygon results' areas against Boost's (the union and intersection one
// piece, the difference its largest piece, which is what one ring holds); the
// line-and-arc results closed, outlines counter-clockwise and holes
// clockwise, with |A u B| + |A n B| = |A| + |B| and |A - B| = |A| - |A n B|,
// and for straight edges the area and the counts of pieces and holes
// against Boost's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include "contour/LAContourOps.h"
#include "contour/LAS_Solver.h"
#include "contour/PolygonBooleans.h"
#include "contour/ProContour.h"

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false>;
using BMulti = bg::model::multi_polygon<BPolygon>;

constexpr double kPi = std::numbers::pi;
constexpr double kTolerance = 1e-9;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "contour booleans check failed: %s\n", what.c_str());
  std::exit(1);
}

enum Op { kUnite = 0, kIntersect = 1, kSubtract = 2 };
const char* Name(int op) { return op == kUnite ? "union" : op == kIntersect ? "intersection" : "difference"; }

std::vector<Point2D> Wavy(int n, const Point2D& c, int lobes, double phase) {
  std::vector<Point2D> p;
  p.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t = 2 * kPi * i / n, r = 1.0 + 0.1 * std::sin(lobes * t + phase);
    p.emplace_back(c.x + r * std::cos(t), c.y + r * std::sin(t));
  }
  return p;
}

struct Pair {
  std::vector<Point2D> a, b;
};
const Pair& Polygons(int n) {
  static std::vector<std::pair<int, std::unique_ptr<Pair>>> cache;
  for (auto& c : cache)
    if (c.first == n) return *c.second;
  auto p = std::make_unique<Pair>();
  p->a = Wavy(n, {0, 0}, 7, 0.0);
  p->b = Wavy(n, {0.5, 0.2}, 11, 1.0);
  cache.emplace_back(n, std::move(p));
  return *cache.back().second;
}

double Shoelace(const std::vector<Point2D>& p) {
  double s = 0.0;
  for (std::size_t i = 0; i < p.size(); ++i) s += (p[i] - p[0]).Cross(p[(i + 1) % p.size()] - p[0]);
  return s / 2.0;
}

BPolygon ToBoost(const std::vector<Point2D>& p) {
  BPolygon out;
  for (const Point2D& q : p) bg::append(out.outer(), BPoint(q.x, q.y));
  bg::append(out.outer(), BPoint(p[0].x, p[0].y));
  bg::correct(out);
  return out;
}

BMulti BoostOp(const Pair& p, int op) {
  BMulti m;
  const BPolygon a = ToBoost(p.a), b = ToBoost(p.b);
  if (op == kUnite) bg::union_(a, b, m);
  else if (op == kIntersect) bg::intersection(a, b, m);
  else bg::difference(a, b, m);
  return m;
}

std::vector<Point2D> PolygonOp(const Pair& p, int op) {
  std::vector<Point2D> a = p.a;
  Polygon2D view(a, kTolerance);
  if (op == kUnite) return view.Unite(p.b);
  if (op == kIntersect) return view.Intersect(p.b);
  return view.Subtract(p.b);
}

// Line-and-arc outlines: straight edges, or every second edge an arc
// bulging outward by a quarter of its chord.
LAContour Outline(const std::vector<Point2D>& p, bool arcs) {
  LAContour c;
  const std::size_t n = p.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!arcs || i % 2 != 0) {
      c.emplace_back(p[i]);
      continue;
    }
    // The circle through both ends with sagitta h = chord / 4 to the right of
    // the chord (outward for a counter-clockwise outline).
    const Point2D q = p[(i + 1) % n], d = q - p[i], mid = (p[i] + q) / 2.0;
    const double chord = d.Length(), h = chord / 4.0, radius = (chord * chord / 4.0 + h * h) / (2.0 * h);
    const Point2D right(d.y / chord, -d.x / chord);
    const Point2D centre = mid - right * (radius - h);
    const double half = std::asin(chord / (2.0 * radius));
    c.push_back(LAEdge::Arc(p[i], centre, 2.0 * half));
  }
  c.emplace_back(p[0]);
  return c;
}

struct Trees {
  std::unique_ptr<ProComplexContour> a, b;
  double areaA = 0.0, areaB = 0.0;
};
std::unique_ptr<ProComplexContour> Tree(const LAContour& outline) {
  auto t = std::make_unique<ProComplexContour>();
  auto* s = new ProSolidContour;
  s->SetEdges(&outline);
  t->AddChild(s);
  return t;
}
const Trees& LineArcTrees(int n, bool arcs) {
  static std::vector<std::pair<std::pair<int, bool>, std::unique_ptr<Trees>>> cache;
  for (auto& c : cache)
    if (c.first == std::make_pair(n, arcs)) return *c.second;
  const Pair& p = Polygons(n);
  auto t = std::make_unique<Trees>();
  const LAContour a = Outline(p.a, arcs), b = Outline(p.b, arcs);
  t->a = Tree(a);
  t->b = Tree(b);
  t->areaA = ContourArea(a);
  t->areaB = ContourArea(b);
  cache.emplace_back(std::make_pair(n, arcs), std::move(t));
  return *cache.back().second;
}

std::unique_ptr<ProComplexContour> LineArcOp(const Trees& t, int op) {
  LAS_Solver solver(kTolerance);
  ProContourFactory factory;
  const std::int32_t code = op == kUnite ? LAS_Solver::kUnion
                            : op == kIntersect ? LAS_Solver::kIntersection
                                               : LAS_Solver::kDifference;
  return std::unique_ptr<ProComplexContour>(solver.BooleanContours(t.a.get(), t.b.get(), code, &factory));
}

// Every outline closed and counter-clockwise, every hole clockwise: the
// region's area; the solid and hole counts out.
double RegionArea(ProComplexContour* r, const std::string& what, std::size_t& solids, std::size_t& holes) {
  if (r == nullptr) Fail(what + ": no result");
  double area = 0.0;
  solids = static_cast<std::size_t>(r->GetChildCount());
  holes = 0;
  for (std::int32_t i = 0; i < r->GetChildCount(); ++i) {
    ProSolidContour* s = r->GetChild(static_cast<std::uint32_t>(i));
    if (s->Orientation() != -1) Fail(what + ": an outline not counter-clockwise");
    if ((s->back().start - s->front().start).Length() > 1e-12) Fail(what + ": an outline not closed");
    area += ContourArea(*s);
    for (std::int32_t h = 0; h < s->GetChildCount(); ++h, ++holes) {
      ProClosedContour* hole = s->GetChild(static_cast<std::uint32_t>(h));
      if (hole->Orientation() != 1) Fail(what + ": a hole not clockwise");
      area -= ContourArea(*hole);
    }
  }
  return area;
}

void Rate(benchmark::State& state, int n) {
  state.counters["vertices"] = 2.0 * n;
  state.counters["vertices_per_s"] = benchmark::Counter(2.0 * n, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Polygon(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), op = static_cast<int>(state.range(1));
  const Pair& p = Polygons(n);
  // One ring holds one piece: the union and the intersection are one piece
  // here, the difference the largest of its pieces.
  const std::vector<Point2D> r = PolygonOp(p, op);
  const BMulti m = BoostOp(p, op);
  if (op != kSubtract && m.size() != 1) Fail(std::string(Name(op)) + ": the oracle is not one piece");
  double oracle = 0.0;
  for (const BPolygon& piece : m) oracle = std::max(oracle, bg::area(piece));
  if (std::fabs(std::fabs(Shoelace(r)) - oracle) > 1e-9 * oracle)
    Fail(std::string("polygon ") + Name(op) + ": area " + std::to_string(Shoelace(r)) + " against " +
         std::to_string(oracle));
  for (auto _ : state) benchmark::DoNotOptimize(PolygonOp(p, op));
  state.SetLabel(Name(op));
  Rate(state, n);
}

void BM_BoostGeometry(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), op = static_cast<int>(state.range(1));
  const Pair& p = Polygons(n);
  for (auto _ : state) benchmark::DoNotOptimize(BoostOp(p, op));
  state.SetLabel(Name(op));
  Rate(state, n);
}

void LineArc(benchmark::State& state, bool arcs) {
  const int n = static_cast<int>(state.range(0)), op = static_cast<int>(state.range(1));
  const Trees& t = LineArcTrees(n, arcs);
  const std::string what = std::string(arcs ? "arcs " : "lines ") + Name(op);
  double area[3];
  std::size_t solids[3], holes[3];
  for (int k = 0; k < 3; ++k) area[k] = RegionArea(LineArcOp(t, k).get(), what, solids[k], holes[k]);
  const double slack = 1e-9 * (t.areaA + t.areaB);
  if (std::fabs(area[kUnite] + area[kIntersect] - t.areaA - t.areaB) > slack) Fail(what + ": |A u B| + |A n B|");
  if (std::fabs(area[kSubtract] - t.areaA + area[kIntersect]) > slack) Fail(what + ": |A - B|");
  if (!arcs) {
    const BMulti m = BoostOp(Polygons(n), op);
    std::size_t inner = 0;
    for (const BPolygon& piece : m) inner += piece.inners().size();
    if (std::fabs(area[op] - bg::area(m)) > slack) Fail(what + ": area against Boost");
    if (solids[op] != m.size() || holes[op] != inner) Fail(what + ": pieces against Boost");
  }
  for (auto _ : state) benchmark::DoNotOptimize(LineArcOp(t, op));
  state.SetLabel(Name(op));
  state.counters["solids"] = static_cast<double>(solids[op]);
  Rate(state, n);
}

void BM_LineArcLines(benchmark::State& state) { LineArc(state, false); }
void BM_LineArcArcs(benchmark::State& state) { LineArc(state, true); }

void Sizes(benchmark::internal::Benchmark* b, std::initializer_list<int> sizes) {
  for (int n : sizes)
    for (int op = 0; op < 3; ++op) b->Args({n, op});
  b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Polygon)->Apply([](benchmark::internal::Benchmark* b) { Sizes(b, {1000, 10000, 100000}); });
BENCHMARK(BM_BoostGeometry)->Apply([](benchmark::internal::Benchmark* b) { Sizes(b, {1000, 10000, 100000}); });
BENCHMARK(BM_LineArcLines)->Apply([](benchmark::internal::Benchmark* b) { Sizes(b, {1000, 10000, 100000}); });
BENCHMARK(BM_LineArcArcs)->Apply([](benchmark::internal::Benchmark* b) { Sizes(b, {1000, 10000, 100000}); });

BENCHMARK_MAIN();
