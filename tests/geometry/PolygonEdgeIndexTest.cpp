// The polygon predicates through an edge index must answer exactly as they do
// over every edge: seeded random polygons (on a lattice, so that touching,
// collinear and overlapping edges are common, with repeated vertices, far
// vertices and a vertex that is not a number) and segments from their
// vertices, edge midpoints, points on edge lines, lattice points and long
// rays, at several scales and tolerances.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/PointPredicates.h"
#include "geometry/PolygonEdgeIndex.h"
#include "geometry/PolygonPredicates.h"

namespace {

unsigned Seed(unsigned fixed) {
  const char* text = std::getenv("VASKERIN_TEST_SEED");
  return text != nullptr && *text != 0 ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fixed;
}

class ToleranceGuard {
 public:
  ToleranceGuard() : saved_(GetGeomTolerance()), mode_(SegmentIntersectionLineMode(-1)) {}
  ~ToleranceGuard() {
    SetGeomTolerance(saved_);
    SegmentIntersectionLineMode(mode_);
  }

 private:
  double saved_;
  short mode_;
};

struct Case {
  std::mt19937 rng;
  double scale = 1.0;
  double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
  int Int(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }
  bool Chance(double p) { return Uniform(0.0, 1.0) < p; }
  double Snap(double v, bool lattice) { return lattice ? std::round(v * 8.0 / scale) * scale / 8.0 : v; }

  // A star-shaped polygon about the origin, radius about scale.
  std::vector<Point3D> Polygon(int n) {
    const bool lattice = Chance(0.6);
    std::vector<Point3D> p;
    for (int i = 0; i < n; ++i) {
      const double t = 2.0 * std::numbers::pi * (i + Uniform(0.0, 0.8)) / n;
      const double r = scale * Uniform(0.3, 1.0);
      p.emplace_back(Snap(r * std::cos(t), lattice), Snap(r * std::sin(t), lattice), 0.0);
      if (Chance(0.05)) p.push_back(p.back());  // an edge of length 0
    }
    if (Chance(0.1)) p.insert(p.begin() + Int(0, static_cast<int>(p.size()) - 1), Point3D(10 * scale, 0.0, 0.0));
    if (Chance(0.03)) p[static_cast<std::size_t>(Int(0, static_cast<int>(p.size()) - 1))].x = std::nan("");
    return p;
  }

  // A point for a query: a vertex, an edge midpoint, a point on an edge's
  // line, a lattice point or anywhere near the polygon.
  Point3D QueryPoint(const std::vector<Point3D>& p) {
    const std::size_t i = static_cast<std::size_t>(Int(0, static_cast<int>(p.size()) - 1));
    const Point3D& a = p[i];
    const Point3D& b = p[(i + 1) % p.size()];
    switch (Int(0, 4)) {
      case 0: return a;
      case 1: return (a + b) * 0.5;
      case 2: return a + (b - a) * Uniform(-1.5, 2.5);
      case 3: return {Snap(Uniform(-1.2, 1.2) * scale, true), Snap(Uniform(-1.2, 1.2) * scale, true), 0.0};
      default: return {Uniform(-1.2, 1.2) * scale, Uniform(-1.2, 1.2) * scale, 0.0};
    }
  }
};

// PolygonContainsPolygon evaluated over every edge.
std::int16_t ContainsReference(const std::vector<Point3D>& a, const std::vector<Point3D>& b, std::int16_t strict) {
  if (a.empty() || b.empty()) return 0;
  double ax0, ay0, ax1, ay1, bx0, by0, bx1, by1;
  PolygonBounds2D(a, ax0, ay0, ax1, ay1);
  PolygonBounds2D(b, bx0, by0, bx1, by1);
  const double tol = strict ? 0.0 : GetGeomTolerance();
  if (!(bx0 >= ax0 - tol && by0 >= ay0 - tol && bx1 <= ax1 + tol && by1 <= ay1 + tol)) return 0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const Point3D& p = b[i];
    const Point3D& q = b[(i + 1) % b.size()];
    int count = 0;
    const std::int16_t k = IntersectSegmentPolygon(p.x, p.y, q.x, q.y, a, &count, nullptr, 0, nullptr);
    if (strict ? k != 0 : k == 1) return 0;
    if (PointInPolygon2D(p.x, p.y, a, strict) != 1) return 0;
  }
  return 1;
}

std::string PiecesText(const std::vector<UserEleDataN2>& pieces) {
  std::string s;
  for (const UserEleDataN2& r : pieces)
    s += std::to_string(r.first.x) + "," + std::to_string(r.first.y) + "-" + std::to_string(r.second.x) + "," +
         std::to_string(r.second.y) + " ";
  return s;
}

TEST(PolygonEdgeIndex, PredicatesAnswerAsOverEveryEdge) {
  const ToleranceGuard guard;
  const unsigned seed = Seed(4711);
  Case c{std::mt19937(seed)};
  int touching = 0, crossing = 0, inside = 0;
  for (const double scale : {1e-3, 1.0, 1e4})
    for (const double relative : {1e-10, 1e-4, 1e-2})
      for (const short lineMode : {0, 1})
        for (const int n : {3, 40, 200}) {
          if (lineMode != 0 && n > 40) continue;  // every edge is visited then: keep it small
          c.scale = scale;
          SetGeomTolerance(relative * scale);
          SegmentIntersectionLineMode(lineMode);
          const std::vector<Point3D> polygon = c.Polygon(n);
          const PolygonEdgeIndex index(polygon);
          for (int q = 0; q < 40; ++q) {
            const Point3D a = c.QueryPoint(polygon);
            Point3D b = c.QueryPoint(polygon);
            if (c.Chance(0.2)) {  // a parity ray as PointInPolygon2D casts it
              double x0, y0, x1, y1;
              PolygonBounds2D(polygon, x0, y0, x1, y1);
              b = Point3D(x0 - (x1 - x0), c.Uniform(y0, y1), 0.0);
            }
            SCOPED_TRACE("seed " + std::to_string(seed) + ", scale " + std::to_string(scale) + ", tol " +
                         std::to_string(GetGeomTolerance()) + ", n " + std::to_string(n) + ", query " +
                         std::to_string(q));
            const int wantInside = c.Int(0, 1);
            int countAll = -1, countIndexed = -1;
            std::vector<UserEleDataN2> piecesAll, piecesIndexed;
            const std::int16_t kindAll =
                IntersectSegmentPolygon(a.x, a.y, b.x, b.y, polygon, &countAll, &piecesAll, wantInside, nullptr);
            const std::int16_t kindIndexed =
                IntersectSegmentPolygon(a.x, a.y, b.x, b.y, index, &countIndexed, &piecesIndexed, wantInside, nullptr);
            EXPECT_EQ(kindIndexed, kindAll);
            EXPECT_EQ(countIndexed, countAll);
            EXPECT_EQ(PiecesText(piecesIndexed), PiecesText(piecesAll));
            touching += kindAll >= 2 ? 1 : 0;
            crossing += kindAll == 1 ? 1 : 0;
            for (const Point3D& p : {a, b}) {
              const std::int16_t on = PointOnPolygon2D(p.x, p.y, polygon);
              EXPECT_EQ(PointOnPolygon2D(p.x, p.y, index), on);
              for (const std::int16_t exclude : {0, 1}) {
                const std::int16_t in = PointInPolygon2D(p.x, p.y, polygon, exclude);
                EXPECT_EQ(PointInPolygon2D(p.x, p.y, index, exclude), in);
                inside += in;
              }
            }
          }
          // Containment and crossings of scaled and shifted copies (the
          // index serves them only when segments are not taken as lines).
          if (lineMode != 0) continue;
          for (const double f : {0.5, 1.0, 1.01}) {
            std::vector<Point3D> other = polygon;
            const double shift = c.Chance(0.5) ? 0.0 : c.Uniform(-0.1, 0.1) * scale;
            for (Point3D& v : other) v = Point3D(v.x * f + shift, v.y * f, 0.0);
            for (const std::int16_t strict : {0, 1}) {
              EXPECT_EQ(PolygonContainsPolygon(polygon, other, strict), ContainsReference(polygon, other, strict));
              EXPECT_EQ(PolygonContainsPolygon(other, polygon, strict), ContainsReference(other, polygon, strict));
            }
            int crossings = 0;
            for (std::size_t i = 0; i < other.size() && crossings == 0; ++i) {
              const Point3D& p = other[i];
              const Point3D& q = other[(i + 1) % other.size()];
              int count = 0;
              crossings += IntersectSegmentPolygon(p.x, p.y, q.x, q.y, polygon, &count, nullptr, 0, nullptr) != 0;
            }
            EXPECT_EQ(PolygonEdgesCross(other, polygon), crossings != 0 ? 1 : 0);
          }
        }
  // The cases reach every kind of answer.
  EXPECT_GT(touching, 50);
  EXPECT_GT(crossing, 50);
  EXPECT_GT(inside, 50);
}

// Every edge whose box lies within reach of the query box is a candidate, the
// candidates ascend, and a tolerance raised after the build gives every edge.
TEST(PolygonEdgeIndex, BoxQueriesHoldEveryNearEdge) {
  const ToleranceGuard guard;
  SetGeomTolerance(1e-9);
  Case c{std::mt19937(Seed(17))};
  const std::vector<Point3D> polygon = c.Polygon(500);
  const PolygonEdgeIndex index(polygon);
  std::vector<std::uint32_t> near;
  for (int q = 0; q < 300; ++q) {
    const Point3D a = c.QueryPoint(polygon), b = c.QueryPoint(polygon);
    const double reach = c.Chance(0.5) ? 0.0 : c.Uniform(0.0, 0.05);
    index.EdgesNearBox(a.x, a.y, b.x, b.y, reach, near);
    for (std::size_t k = 1; k < near.size(); ++k) ASSERT_LT(near[k - 1], near[k]);
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const Point3D& p = polygon[i];
      const Point3D& r = polygon[(i + 1) % polygon.size()];
      const bool apart = std::min(p.x, r.x) > std::max(a.x, b.x) + reach ||
                         std::max(p.x, r.x) < std::min(a.x, b.x) - reach ||
                         std::min(p.y, r.y) > std::max(a.y, b.y) + reach ||
                         std::max(p.y, r.y) < std::min(a.y, b.y) - reach;
      if (!apart) EXPECT_TRUE(std::binary_search(near.begin(), near.end(), static_cast<std::uint32_t>(i))) << i;
    }
  }
  SetGeomTolerance(1e-6);
  index.EdgesNearBox(0.0, 0.0, 0.0, 0.0, 0.0, near);
  EXPECT_EQ(near.size(), polygon.size());
}

}  // namespace
