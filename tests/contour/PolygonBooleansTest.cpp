#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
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

TEST(PolygonBooleans, RandomConvexAgainstBoostGeometry) {
  const unsigned seed = TestSeed(3517);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> shift(-1.5, 1.5);
  int differences = 0;
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<Point2D> a = RandomConvex(rng, {0, 0});
    std::vector<Point2D> b = RandomConvex(rng, {shift(rng), shift(rng)});
    if (trial % 2 == 1) std::reverse(b.begin(), b.end());  // either orientation
    const double areaA = std::fabs(ShoelaceArea(a)), areaB = std::fabs(ShoelaceArea(b));
    BMulti bu, bi, bd;
    bg::union_(ToBoost(a), ToBoost(b), bu);
    bg::intersection(ToBoost(a), ToBoost(b), bi);
    bg::difference(ToBoost(a), ToBoost(b), bd);
    const double u = std::fabs(ShoelaceArea(Polygon2D(a, 1e-9).Unite(b)));
    const double i = std::fabs(ShoelaceArea(Polygon2D(a, 1e-9).Intersect(b)));
    const double tol = 1e-7 * (areaA + areaB);
    // Overlapping convex polygons have a union and an intersection of one
    // piece each; disjoint ones a union of two, which one walk cannot give.
    if (SinglePieceArea(bu) < 0.0) continue;
    ASSERT_NEAR(u, bg::area(bu), tol) << "seed " << seed << " trial " << trial;
    ASSERT_NEAR(i, bi.empty() ? 0.0 : bg::area(bi), tol) << "seed " << seed << " trial " << trial;
    EXPECT_NEAR(u + i, areaA + areaB, tol) << "seed " << seed << " trial " << trial;
    const double oracle = SinglePieceArea(bd);
    if (oracle < 0.0 || i == 0.0) continue;  // several pieces, or a hole: not expressible
    const double d = std::fabs(ShoelaceArea(Polygon2D(a, 1e-9).Subtract(b)));
    ASSERT_NEAR(d, oracle, tol) << "seed " << seed << " trial " << trial;
    EXPECT_NEAR(d, areaA - i, tol) << "seed " << seed << " trial " << trial;
    ++differences;
  }
  EXPECT_GT(differences, 100);
}

}  // namespace
