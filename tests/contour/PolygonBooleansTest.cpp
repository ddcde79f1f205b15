#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <gtest/gtest.h>

#include "ContourTestSupport.h"
#include "contour/ConvexHull.h"
#include "contour/PolygonBooleans.h"

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false>;  // counter-clockwise
using BMulti = bg::model::multi_polygon<BPolygon>;

// True when both lists hold the same points in the same cyclic order (either
// direction), each within tol.
bool SameCycle(const std::vector<Point2D>& a, const std::vector<Point2D>& b, double tol = 1e-9) {
  if (a.size() != b.size()) return false;
  const std::size_t n = a.size();
  const auto near = [tol](const Point2D& p, const Point2D& q) {
    return std::fabs(p.x - q.x) <= tol && std::fabs(p.y - q.y) <= tol;
  };
  for (std::size_t s = 0; s < n; ++s)
    for (int dir : {1, -1}) {
      bool ok = true;
      for (std::size_t k = 0; k < n && ok; ++k) ok = near(a[k], b[(s + n + dir * static_cast<long>(k)) % n]);
      if (ok) return true;
    }
  return false;
}

TEST(PolygonBooleans, OverlappingSquares) {
  std::vector<Point2D> a = Box(0, 0, 2, 2);
  const std::vector<Point2D> b = Box(1, 1, 3, 3);
  const Polygon2D pa(a, 1e-9);
  EXPECT_TRUE(SameCycle(pa.Intersect(b), Box(1, 1, 2, 2)));
  EXPECT_TRUE(SameCycle(pa.Subtract(b), {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}));
  const std::vector<Point2D> u = Polygon2D(a, 1e-9).Unite(b);
  const std::vector<Point2D> expected = {{2, 0}, {2, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 2}, {0, 2}, {0, 0}};
  ASSERT_EQ(u.size(), expected.size());
  for (std::size_t i = 0; i < u.size(); ++i) {
    EXPECT_EQ(u[i].x, expected[i].x);
    EXPECT_EQ(u[i].y, expected[i].y);
  }
}

TEST(PolygonBooleans, ContainedDisjointAndDegenerate) {
  std::vector<Point2D> a = Box(0, 0, 4, 4);
  const Polygon2D pa(a, 1e-9);
  const std::vector<Point2D> inner = Box(1, 1, 2, 2), cover = Box(-1, -1, 5, 5), apart = Box(10, 0, 11, 1);
  const std::vector<Point2D> two = {{0, 0}, {1, 1}}, flat = {{0, 0}, {1, 0}, {2, 0}};
  EXPECT_TRUE(pa.Subtract(cover).empty());
  EXPECT_TRUE(SameCycle(pa.Subtract(inner), a));  // a hole cannot be expressed
  EXPECT_TRUE(SameCycle(pa.Subtract(two), a));
  EXPECT_TRUE(SameCycle(pa.Subtract(flat), a));
  EXPECT_TRUE(SameCycle(pa.Intersect(inner), inner));
  EXPECT_TRUE(SameCycle(pa.Intersect(cover), a));
  EXPECT_TRUE(pa.Intersect(apart).empty());
  EXPECT_TRUE(pa.Intersect(two).empty());
  // A polygon inside one kept before it is ignored by the union.
  std::vector<Point2D> p = Box(5, 0, 6, 1);
  const std::vector<Point2D> u = Polygon2D(p, 1e-9).UniteAll({a, inner});
  EXPECT_NEAR(std::fabs(ShoelaceArea(u)), 16.0, 1e-12);
}

TEST(PolygonBooleans, InsertCrossingPoints) {
  std::vector<Point2D> a = {{0, 0}, {2, 0}, {2, 1e-12}, {2, 2}, {0, 2}};
  InsertCrossingPoints(a, Box(1, -1, 3, 1), 1e-9);
  // The near-duplicate corner is dropped; the crossings (1, 0) and (2, 1) and
  // no point twice.
  const std::vector<Point2D> expected = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {0, 2}};
  EXPECT_TRUE(SameCycle(a, expected)) << a.size();
}

BPolygon ToBoost(const std::vector<Point2D>& p) {
  BPolygon out;
  for (const Point2D& q : p) bg::append(out.outer(), BPoint(q.x, q.y));
  bg::append(out.outer(), BPoint(p[0].x, p[0].y));
  bg::correct(out);
  return out;
}

// A random convex polygon of up to 9 vertices about c (the hull of random
// points), counter-clockwise.
std::vector<Point2D> RandomConvex(std::mt19937& rng, const Point2D& c) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<Point2D> pts;
  for (int i = 0; i < 9; ++i) pts.push_back({c.x + 2.0 * u(rng), c.y + 2.0 * u(rng)});
  return Polygon2D(pts, 1e-9).ConvexHullPoints();
}

// One piece without holes in Boost's answer: its area; else -1.
double SinglePieceArea(const BMulti& m) {
  if (m.size() != 1 || !m[0].inners().empty()) return -1.0;
  return bg::area(m[0]);
}

// A random simple polygon of n vertices about c that is not convex: star
// shaped about c (angles spread round the turn with gaps under half a turn,
// radii between 0.8 and 2.2), counter-clockwise.
std::vector<Point2D> RandomStar(std::mt19937& rng, const Point2D& c, int n) {
  std::uniform_real_distribution<double> jitter(0.0, 0.9), radius(0.8, 2.2);
  std::vector<Point2D> pts;
  for (int i = 0; i < n; ++i) {
    const double a = (i + jitter(rng)) * 2.0 * std::numbers::pi / n, r = radius(rng);
    pts.emplace_back(c.x + r * std::cos(a), c.y + r * std::sin(a));
  }
  return pts;
}

// Checks the union, the intersection and the difference of a and b against
// Boost.Geometry where Boost's answer is one piece without holes (what one
// walk can give), and the identities |A u B| + |A n B| = |A| + |B| and
// |A - B| = |A| - |A n B|. Returns true when the difference was checked.
bool CheckAgainstBoost(const std::vector<Point2D>& a, const std::vector<Point2D>& b, const std::string& where) {
  const double areaA = std::fabs(ShoelaceArea(a)), areaB = std::fabs(ShoelaceArea(b));
  BMulti bu, bi, bd;
  bg::union_(ToBoost(a), ToBoost(b), bu);
  bg::intersection(ToBoost(a), ToBoost(b), bi);
  bg::difference(ToBoost(a), ToBoost(b), bd);
  std::vector<Point2D> pa = a;
  // Boost's own areas can be off by a few 1e-7 on slivers.
  const double tol = 1e-6 * (areaA + areaB);
  const double unionOracle = SinglePieceArea(bu), interOracle = bi.empty() ? 0.0 : SinglePieceArea(bi);
  double i = -1.0;
  if (interOracle >= 0.0) {
    i = std::fabs(ShoelaceArea(Polygon2D(pa, 1e-9).Intersect(b)));
    EXPECT_NEAR(i, interOracle, tol) << where;
  }
  if (unionOracle >= 0.0) {
    const double u = std::fabs(ShoelaceArea(Polygon2D(pa, 1e-9).Unite(b)));
    EXPECT_NEAR(u, unionOracle, tol) << where;
    if (i >= 0.0) EXPECT_NEAR(u + i, areaA + areaB, tol) << where;
  }
  const double diffOracle = SinglePieceArea(bd);
  if (diffOracle < 0.0 || i <= 0.0) return false;  // several pieces, or a hole: not expressible
  const double d = std::fabs(ShoelaceArea(Polygon2D(pa, 1e-9).Subtract(b)));
  EXPECT_NEAR(d, diffOracle, tol) << where;
  EXPECT_NEAR(d, areaA - i, tol) << where;
  return true;
}

TEST(PolygonBooleans, RandomPolygonsAgainstBoostGeometry) {
  const unsigned seed = TestSeed(3517);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> shift(-1.5, 1.5);
  int convexDifferences = 0, simpleDifferences = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const std::string where = "seed " + std::to_string(seed) + " trial " + std::to_string(trial);
    // Convex pairs, then simple pairs that are not convex, each in either
    // orientation.
    std::vector<Point2D> a = RandomConvex(rng, {0, 0});
    std::vector<Point2D> b = RandomConvex(rng, {shift(rng), shift(rng)});
    if (trial % 2 == 1) std::reverse(b.begin(), b.end());
    if (CheckAgainstBoost(a, b, "convex " + where)) ++convexDifferences;
    a = RandomStar(rng, {0, 0}, 9);
    b = RandomStar(rng, {shift(rng), shift(rng)}, 7);
    if (trial % 2 == 1) std::reverse(b.begin(), b.end());
    if (CheckAgainstBoost(a, b, "simple " + where)) ++simpleDifferences;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(convexDifferences, 100);
  EXPECT_GT(simpleDifferences, 100);
}

TEST(PolygonBooleans, TouchingShapesComeOutAsOneRing) {
  // Regions whose pieces touch at a point, and a hole touching the outline,
  // as one ring passing the touching point twice.
  struct Case {
    const char* name;
    char op;  // u union, d difference, i intersection
    std::vector<Point2D> a, b;
    double area;
    std::size_t points;
  };
  const Case cases[] = {
      {"squares touching at a corner", 'u', Box(0, 0, 1, 1), Box(1, 1, 2, 2), 2.0, 8},
      {"triangle touching a side", 'u', Box(0, 0, 4, 4), {{4, 2}, {6, 1}, {6, 3}}, 18.0, 8},
      {"triangle touching a side from inside", 'd', Box(0, 0, 4, 4), {{0, 2}, {1, 1}, {1, 3}}, 15.0, 8},
      {"diamond touching every side", 'd', Box(0, 0, 4, 4), {{2, 0}, {4, 2}, {2, 4}, {0, 2}}, 8.0, 12},
  };
  for (const Case& c : cases) {
    std::vector<Point2D> a = c.a;
    const Polygon2D pa(a, 1e-9);
    const std::vector<Point2D> r = c.op == 'u' ? Polygon2D(a, 1e-9).Unite(c.b) : c.op == 'd' ? pa.Subtract(c.b)
                                                                                        : pa.Intersect(c.b);
    EXPECT_NEAR(ShoelaceArea(r), c.area, 1e-12) << c.name;
    EXPECT_EQ(r.size(), c.points) << c.name;
    EXPECT_EQ(RingFault(r), "") << c.name;
  }
}

std::string Listed(const std::vector<Point2D>& p) {
  std::string out;
  char text[64];
  for (const Point2D& q : p) {
    std::snprintf(text, sizeof text, "(%.17g, %.17g) ", q.x, q.y);
    out += text;
  }
  return out;
}

// Boost's result as rings grouped by touching: the rings (outer and inner)
// of its pieces whose boundaries come within `touch` of each other (the
// booleans' tolerance) form one group, which one weakly simple ring
// expresses. Per group: the net area, whether it holds an outer ring, and
// its least x.
struct OracleGroup {
  double area = 0.0;
  bool hasOuter = false;
  double minX = 0.0;
  bool passes = false;  // a ring of the group passes the point given
};
std::vector<OracleGroup> GroupsOf(const BMulti& m, double touch, const Point2D& at = Point2D(1e300, 1e300)) {
  using BLine = bg::model::linestring<BPoint>;
  struct Ring {
    BLine line;
    double area;
    bool outer;
    double minX;
  };
  std::vector<Ring> rings;
  const auto add = [&rings](const auto& ring, bool outer) {
    Ring r{BLine(ring.begin(), ring.end()), std::fabs(bg::area(ring)), outer, ring.front().x()};
    for (const BPoint& q : ring) r.minX = std::min(r.minX, q.x());
    rings.push_back(r);
  };
  for (const BPolygon& p : m) {
    add(p.outer(), true);
    for (const auto& inner : p.inners()) add(inner, false);
  }
  std::vector<std::size_t> group(rings.size());
  for (std::size_t i = 0; i < rings.size(); ++i) group[i] = i;
  const auto find = [&group](std::size_t x) {
    while (group[x] != x) x = group[x];
    return x;
  };
  for (std::size_t i = 0; i < rings.size(); ++i)
    for (std::size_t j = i + 1; j < rings.size(); ++j)
      if (bg::distance(rings[i].line, rings[j].line) <= touch) group[find(j)] = find(i);
  std::vector<OracleGroup> out;
  std::vector<std::size_t> slot(rings.size(), SIZE_MAX);
  for (std::size_t i = 0; i < rings.size(); ++i) {
    const std::size_t g = find(i);
    if (slot[g] == SIZE_MAX) {
      slot[g] = out.size();
      out.push_back({0.0, false, rings[i].minX});
    }
    OracleGroup& o = out[slot[g]];
    o.area += rings[i].outer ? rings[i].area : -rings[i].area;
    o.hasOuter = o.hasOuter || rings[i].outer;
    o.minX = std::min(o.minX, rings[i].minX);
    o.passes = o.passes || bg::distance(BPoint(at.x, at.y), rings[i].line) <= touch;
  }
  return out;
}

// A seeded pair of operands in the unit frame (about [-3, 3]^2) of one of the
// kinds the booleans must treat: convex, star, collinear points, shared and
// touching vertices and edges (integer corners), nested (strictly and
// touching), identical; the second one reversed on odd trials.
std::pair<std::vector<Point2D>, std::vector<Point2D>> OperandPair(int kind, int trial, std::mt19937& rng) {
  std::uniform_real_distribution<double> shift(-1.5, 1.5);
  std::uniform_int_distribution<int> grid(0, 4);
  std::vector<Point2D> a, b;
  switch (kind) {
    case 0:
      a = RandomConvex(rng, {0, 0});
      b = RandomConvex(rng, {shift(rng), shift(rng)});
      break;
    case 1:
      a = RandomStar(rng, {0, 0}, 9);
      b = RandomStar(rng, {shift(rng), shift(rng)}, 7);
      break;
    case 2: {  // collinear points on every other edge of each
      const std::vector<Point2D> s = RandomStar(rng, {0, 0}, 6), t = RandomConvex(rng, {shift(rng), shift(rng)});
      for (std::size_t i = 0; i < s.size(); ++i) {
        a.push_back(s[i]);
        if (i % 2 == 0) a.push_back((s[i] + s[(i + 1) % s.size()]) / 2.0);
      }
      for (std::size_t i = 0; i < t.size(); ++i) {
        b.push_back(t[i]);
        if (i % 2 == 1) b.push_back(t[i] + (t[(i + 1) % t.size()] - t[i]) / 3.0);
      }
      break;
    }
    case 3: {  // integer corners: shared and touching vertices and edges
      for (;;) {
        const int x0 = grid(rng), x1 = grid(rng), y0 = grid(rng), y1 = grid(rng);
        if (x0 != x1 && y0 != y1) {
          a = Box(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
          break;
        }
      }
      for (;;) {
        b.clear();
        for (int k = 0; k < 3 + trial % 2; ++k) b.push_back({1.0 * grid(rng), 1.0 * grid(rng)});
        if (trial % 2 == 1) b = Polygon2D(b, 1e-9).ConvexHullPoints();
        if (b.size() >= 3 && std::fabs(ShoelaceArea(b)) > 0.1) break;
      }
      if (ShoelaceArea(b) < 0) std::reverse(b.begin(), b.end());
      break;
    }
    case 4: {  // nested: scaled about the centre (strictly inside) or a vertex (touching)
      a = RandomStar(rng, {0, 0}, 8);
      const Point2D c = trial % 2 == 0 ? Point2D(0, 0) : a[0];
      for (const Point2D& p : a) b.push_back(c + (p - c) * 0.4);
      if (trial % 4 == 1) std::swap(a, b);
      break;
    }
    default:  // identical
      a = RandomConvex(rng, {0, 0});
      b = a;
      break;
  }
  if (trial % 2 == 1) std::reverse(b.begin(), b.end());
  return {a, b};
}

TEST(PolygonBooleans, SeededCorpusAtScalesAndOffsetsAgainstBoostGeometry) {
  // Each pair in the unit frame, then moved by 0 and 10^6 and scaled by
  // 10^-6, 1 and 10^6 with the tolerance: the areas against Boost.Geometry on
  // the same points taken back to the unit frame, the rings weakly simple and
  // running as a boundary walk runs (A's way; the union the first list's way).
  const unsigned seed = TestSeed(6271);
  std::mt19937 rng(seed);
  for (int kind = 0; kind < 6; ++kind)
    for (int trial = 0; trial < 5; ++trial) {
      const auto [ua, ub] = OperandPair(kind, trial, rng);
      for (const double offset : {0.0, 1e6})
        for (const double scale : {1e-6, 1.0, 1e6}) {
          const std::string where = "seed " + std::to_string(seed) + " kind " + std::to_string(kind) + " trial " +
                                    std::to_string(trial) + " offset " + std::to_string(offset) + " scale " +
                                    std::to_string(scale) + "\nA " + Listed(ua) + "\nB " + Listed(ub);
          const auto moved = [&](const std::vector<Point2D>& p) {
            std::vector<Point2D> out;
            for (const Point2D& q : p) out.emplace_back(offset + scale * q.x, offset + scale * q.y);
            return out;
          };
          const auto back = [&](const std::vector<Point2D>& p) {
            std::vector<Point2D> out;
            for (const Point2D& q : p) out.emplace_back((q.x - offset) / scale, (q.y - offset) / scale);
            return out;
          };
          std::vector<Point2D> a = moved(ua);
          const std::vector<Point2D> b = moved(ub);
          const std::vector<Point2D> la = back(a), lb = back(b);  // the moved points in the unit frame
          const double areaA = std::fabs(ShoelaceArea(la)), areaB = std::fabs(ShoelaceArea(lb));
          // The moved corners are rounded to the spacing of doubles there.
          const double spacing = 2.3e-16 * offset / scale;
          const double slack = 1e-7 * (areaA + areaB) + 100 * spacing;
          const bool checkRings = spacing < 1e-12;
          const double tol = 1e-9 * scale;
          const bool ccwA = ShoelaceArea(la) > 0, ccwB = ShoelaceArea(lb) > 0;
          BMulti bu, bi, bd;
          bg::union_(ToBoost(la), ToBoost(lb), bu);
          bg::intersection(ToBoost(la), ToBoost(lb), bi);
          bg::difference(ToBoost(la), ToBoost(lb), bd);

          // Union: the group through the point of least x (b's first), holes
          // not touching it filled.
          const std::vector<Point2D> rawU = Polygon2D(a, tol).Unite(b), u = back(rawU);
          Point2D start = lb[0];
          for (const std::vector<Point2D>* l : {&lb, &la})
            for (const Point2D& q : *l)
              if (q.x < start.x) start = q;
          const std::vector<OracleGroup> gu = GroupsOf(bu, 1e-9, start);
          double expected = 0.0;
          for (const OracleGroup& g : gu)
            if (g.hasOuter && g.passes) expected = g.area;
          for (const OracleGroup& g : gu)
            if (!g.hasOuter) expected += g.area < 0 ? -g.area : 0.0;  // a hole apart is filled
          EXPECT_NEAR(std::fabs(ShoelaceArea(u)), expected, slack) << "union " << where;
          EXPECT_EQ(ShoelaceArea(u) > 0, ccwB) << "union " << where;  // runs as the first list (b)
          if (checkRings) EXPECT_EQ(RingFault(rawU), "") << "union " << where;

          // Intersection: one input inside the other gives that input; else
          // the largest group.
          const std::vector<Point2D> raw = Polygon2D(a, tol).Intersect(b), i = back(raw);
          expected = 0.0;
          for (const OracleGroup& g : GroupsOf(bi, 1e-9)) expected = std::max(expected, g.area);
          EXPECT_NEAR(std::fabs(ShoelaceArea(i)), expected, slack) << "intersection " << where;
          if (std::fabs(ShoelaceArea(i)) > slack) {  // a sliver of rounded corners runs either way
            EXPECT_EQ(ShoelaceArea(i) > 0, raw == b ? ccwB : ccwA) << "intersection " << where;
            if (checkRings) EXPECT_EQ(RingFault(raw), "") << "intersection " << where;
          }

          // Difference: a hole that touches nothing gives A; else the largest group.
          const std::vector<Point2D> rawD = Polygon2D(a, tol).Subtract(b), d = back(rawD);
          bool apartHole = false;
          expected = 0.0;
          for (const OracleGroup& g : GroupsOf(bd, 1e-9)) {
            if (!g.hasOuter) apartHole = true;
            expected = std::max(expected, g.area);
          }
          EXPECT_NEAR(std::fabs(ShoelaceArea(d)), apartHole ? areaA : expected, slack) << "difference " << where;
          if (std::fabs(ShoelaceArea(d)) > slack) {
            EXPECT_EQ(ShoelaceArea(d) > 0, ccwA) << "difference " << where;
            if (checkRings) EXPECT_EQ(RingFault(rawD), "") << "difference " << where;
          }
          if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace

namespace {

// A regular star about c: n points of radius r1 and n notches of radius r2
// between them, the first point at angle phase; counter-clockwise.
std::vector<Point2D> RegularStar(const Point2D& c, int n, double r1, double r2, double phase) {
  std::vector<Point2D> p;
  for (int k = 0; k < 2 * n; ++k) {
    const double a = phase + k * std::numbers::pi / n, r = k % 2 == 0 ? r1 : r2;
    p.emplace_back(c.x + r * std::cos(a), c.y + r * std::sin(a));
  }
  return p;
}

// One operation's answer at every frame: at unit size the area of Boost's
// answer (its largest piece; pieces without holes), a weakly simple ring
// without spikes; moved and scaled, the unit answer's points moved and
// scaled (the same ring, also of pieces of equal area).
void ExpectSameAnswerAtEveryFrame(const std::vector<Point2D>& a, const std::vector<Point2D>& b, char op,
                                  const std::string& name) {
  BMulti oracle;
  if (op == 'u') bg::union_(ToBoost(a), ToBoost(b), oracle);
  else if (op == 'i') bg::intersection(ToBoost(a), ToBoost(b), oracle);
  else bg::difference(ToBoost(a), ToBoost(b), oracle);
  ASSERT_FALSE(oracle.empty()) << name;
  double area = 0.0;
  for (const BPolygon& piece : oracle) {
    ASSERT_TRUE(piece.inners().empty()) << name;
    area = std::max(area, bg::area(piece));
  }
  const auto run = [op](std::vector<Point2D> x, const std::vector<Point2D>& y, double tol) {
    if (op == 'u') return Polygon2D(x, tol).Unite(y);
    return op == 'i' ? Polygon2D(x, tol).Intersect(y) : Polygon2D(x, tol).Subtract(y);
  };
  const std::vector<Point2D> unit = run(a, b, 1e-9);
  // Boost puts its crossing points on a grid of about 10^-7 of the extent.
  EXPECT_NEAR(std::fabs(ShoelaceArea(unit)), area, 1e-6 * area) << name;
  EXPECT_EQ(RingFault(unit), "") << name;
  EXPECT_EQ(SpikeFault(unit), "") << name;
  struct Frame { double offset, scale; };
  for (const Frame f : {Frame{0, 1e-6}, Frame{0, 1e6}, Frame{1e6, 1}}) {
    const std::string where = name + " offset " + std::to_string(f.offset) + " scale " + std::to_string(f.scale);
    const auto map = [&f](std::vector<Point2D> p) {
      for (Point2D& q : p) q = Point2D(f.offset + f.scale * q.x, f.offset + f.scale * q.y);
      return p;
    };
    const std::vector<Point2D> r = run(map(a), map(b), 1e-9 * f.scale);
    EXPECT_EQ(SpikeFault(r), "") << where;
    ASSERT_EQ(r.size(), unit.size()) << where << "\n" << Listed(r);
    // Crossing points rounded a few times; far out the corners move by the
    // spacing of doubles there, and a crossing at a small angle moves more.
    const double slack = 1e-13 + 1e-14 * f.offset / f.scale;
    for (std::size_t k = 0; k < r.size(); ++k) {
      EXPECT_NEAR((r[k].x - f.offset) / f.scale, unit[k].x, slack) << where << " point " << k;
      EXPECT_NEAR((r[k].y - f.offset) / f.scale, unit[k].y, slack) << where << " point " << k;
    }
  }
}

TEST(PolygonBooleans, StarsAboutOneCentreAndNestedCopiesAtEveryScale) {
  // Two stars about one centre (union, intersection), and a rectilinear
  // polygon minus a copy of itself scaled into it about a corner (the copy
  // touches two sides); then seeded star pairs about one centre.
  const std::vector<Point2D> five = RegularStar({0, 0}, 5, 2.0, 0.8, 0.1), seven = RegularStar({0, 0}, 7, 1.8, 0.9, 0.3);
  ExpectSameAnswerAtEveryFrame(five, seven, 'u', "stars, union");
  ExpectSameAnswerAtEveryFrame(five, seven, 'i', "stars, intersection");
  const std::vector<Point2D> ell = {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}};
  std::vector<Point2D> copy;
  for (const Point2D& p : ell) copy.push_back(p * 0.5);
  ExpectSameAnswerAtEveryFrame(ell, copy, 'd', "L minus its half");
  std::vector<Point2D> reversed(copy.rbegin(), copy.rend());
  ExpectSameAnswerAtEveryFrame(ell, reversed, 'd', "L minus its half reversed");
  const std::vector<Point2D> tee = {{0, 0}, {3, 0}, {3, 1}, {2, 1}, {2, 3}, {1, 3}, {1, 1}, {0, 1}};
  copy.clear();
  for (const Point2D& p : tee) copy.push_back(Point2D(1.5, 0) + (p - Point2D(1.5, 0)) * 0.6);
  ExpectSameAnswerAtEveryFrame(tee, copy, 'd', "T minus a copy on its base");
  // Two pieces of equal area: the first traced at every scale.
  const std::vector<Point2D> u = {{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}};
  ExpectSameAnswerAtEveryFrame(u, Box(-1, 3, 7, 5), 'i', "U across a bar");
  ExpectSameAnswerAtEveryFrame(Box(-1, 3, 7, 5), u, 'd', "bar minus U");

  const unsigned seed = TestSeed(5123);
  std::mt19937 rng(seed);
  for (int trial = 0; trial < 30; ++trial) {
    const std::vector<Point2D> a = RandomStar(rng, {0, 0}, 5 + trial % 9), b = RandomStar(rng, {0, 0}, 4 + trial % 7);
    const std::string name = "seed " + std::to_string(seed) + " trial " + std::to_string(trial) + "\nA " + Listed(a) +
                             "\nB " + Listed(b);
    ExpectSameAnswerAtEveryFrame(a, b, 'u', "union " + name);
    ExpectSameAnswerAtEveryFrame(a, b, 'i', "intersection " + name);
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
