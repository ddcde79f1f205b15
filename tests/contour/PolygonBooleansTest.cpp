#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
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
  for (int i = 0; i < 9; ++i) pts.emplace_back(c.x + 2.0 * u(rng), c.y + 2.0 * u(rng));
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

}  // namespace
