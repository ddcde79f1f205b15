#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <gtest/gtest.h>

#include "ContourTestSupport.h"
#include "contour/EarClipping.h"
#include "contour/PolygonContainment.h"
#include "geometry/ExactPredicates.h"

namespace {

double AreaSum(const std::vector<Triangle2D>& tris) {
  double a = 0.0;
  for (const Triangle2D& t : tris) a += t.Area();
  return a;
}

TEST(EarClipping, SimplePolygons) {
  struct Case { std::vector<Point2D> pts; std::size_t triangles; double area; };
  const std::vector<Point2D> sq = Box(0, 0, 1, 1);
  std::vector<Point2D> cw(sq.rbegin(), sq.rend());
  const Case cases[] = {
      {sq, 2, 1.0},
      {cw, 2, 1.0},
      {{{0, 0}, {1, 0}, {2, 0}}, 0, 0.0},                                 // collinear
      {{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 4, 3.0},         // L
      {{{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}}, 6, 28.0},  // U
  };
  for (const Case& c : cases) {
    std::vector<Point2D> pts = c.pts;
    const std::vector<Triangle2D> tris = Polygon2D(pts, 1e-9).Triangulate();
    EXPECT_EQ(tris.size(), c.triangles);
    EXPECT_NEAR(AreaSum(tris), c.area, 1e-12);
    for (const Triangle2D& t : tris) EXPECT_GT(t.Area(), 0.0);
  }
}

TEST(EarClipping, SquareWithHoleEitherWay) {
  // n + 2h - 2 triangles: 4 + 4 vertices, one hole: 8 triangles of area 8.
  std::vector<Point2D> outer = Box(0, 0, 3, 3);
  const std::vector<Point2D> hole = Box(1, 1, 2, 2);
  for (bool reversed : {false, true}) {
    std::vector<std::vector<Point2D>> holes{hole};
    if (reversed) std::reverse(holes[0].begin(), holes[0].end());
    std::vector<Point2D> store;
    std::vector<Triangle2D> tris;
    EXPECT_EQ(TriangulatePolygonWithHoles(Polygon2D(outer, 1e-9), tris, holes, store, nullptr),
              EarClipStatus::Complete);
    EXPECT_EQ(tris.size(), 8u);
    EXPECT_NEAR(AreaSum(tris), 8.0, 1e-12);
    EXPECT_EQ(store.size(), 8u);
    for (const Triangle2D& t : tris) {
      const Point2D c = t.Centroid();
      EXPECT_FALSE(c.x > 1 && c.x < 2 && c.y > 1 && c.y < 2) << "a triangle covers the hole";
    }
  }
}

TEST(EarClipping, TwoHolesAndOneOutside) {
  std::vector<Point2D> outer = Box(0, 0, 10, 4);
  std::vector<std::vector<Point2D>> holes{Box(1, 1, 3, 3), Box(6, 1, 8, 3), Box(20, 0, 21, 1)};
  std::vector<Point2D> store;
  std::vector<Triangle2D> tris;
  EXPECT_EQ(TriangulatePolygonWithHoles(Polygon2D(outer, 1e-9), tris, holes, store, nullptr),
            EarClipStatus::Complete);
  EXPECT_EQ(tris.size(), 12u + 2 * 2 - 2);  // n + 2h - 2, n counting the holes' vertices
  EXPECT_NEAR(AreaSum(tris), 40.0 - 8.0, 1e-12);
}

TEST(EarClipping, InteriorPoints) {
  std::vector<Point2D> outer = Box(0, 0, 2, 2);
  std::vector<Point2D> store;
  std::vector<Triangle2D> tris;
  const std::vector<Point2D> one{{1, 1}};
  EXPECT_EQ(TriangulatePolygonWithHoles(Polygon2D(outer, 1e-9), tris, {}, store, &one), EarClipStatus::Complete);
  ASSERT_EQ(tris.size(), 4u);
  for (const Triangle2D& t : tris) {
    const bool shares = t.A().x == 1 && t.A().y == 1 ? true : (t.B().x == 1 && t.B().y == 1) || (t.C().x == 1 && t.C().y == 1);
    EXPECT_TRUE(shares);
  }
  EXPECT_NEAR(AreaSum(tris), 4.0, 1e-12);
  const std::vector<Point2D> two{{0.5, 1}, {1.5, 1}};
  TriangulatePolygonWithHoles(Polygon2D(outer, 1e-9), tris, {}, store, &two);
  EXPECT_EQ(tris.size(), 6u);
  EXPECT_NEAR(AreaSum(tris), 4.0, 1e-12);
  // A point on the outline is not strictly inside and is not used.
  const std::vector<Point2D> onEdge{{1, 0}};
  TriangulatePolygonWithHoles(Polygon2D(outer, 1e-9), tris, {}, store, &onEdge);
  EXPECT_EQ(tris.size(), 2u);
}

TEST(EarClipping, EveryInteriorPointBecomesACorner) {
  // A triangle with k points strictly inside gives 2k + 1 triangles, each
  // point a corner and inside none; among them ears holding several points,
  // some nearer the ear's base than the one farthest from it.
  std::vector<Point2D> outer = {{0, 0}, {10, 0}, {5, 10}};
  const std::vector<std::vector<Point2D>> sets = {
      {{5, 3}, {4, 5}},
      {{2.88189, 3.96737}, {5.97457, 4.86638}},
      {{1.05038, 1.91718}, {4.40805, 1.80527}},
      {{8.75273, 2.35627}, {2.12978, 2.04155}},
      {{5, 1}, {5, 2}, {5, 3}, {3, 2}, {7, 2}, {4.5, 6}},
  };
  std::mt19937 rng(TestSeed(8181));
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<std::vector<Point2D>> all = sets;
  for (int trial = 0; trial < 12; ++trial) {
    std::vector<Point2D> pts;
    for (int k = 0; k < 1 + trial % 5; ++k) {
      double a = u(rng), b = u(rng);
      if (a + b > 1) a = 1 - a, b = 1 - b;
      pts.emplace_back(10 * a + 5 * b, 10 * b);
    }
    all.push_back(pts);
  }
  for (const std::vector<Point2D>& in : all) {
    std::vector<Point2D> store;
    std::vector<Triangle2D> tris;
    EXPECT_EQ(TriangulatePolygonWithHoles(Polygon2D(outer, 1e-9), tris, {}, store, &in), EarClipStatus::Complete);
    EXPECT_EQ(tris.size(), 2 * in.size() + 1) << in[0].x << "," << in[0].y;
    EXPECT_NEAR(AreaSum(tris), 50.0, 1e-9);
    for (const Point2D& q : in) {
      std::size_t corners = 0;
      for (const Triangle2D& t : tris) {
        const bool corner = (t.A() - q).Length() < 1e-12 || (t.B() - q).Length() < 1e-12 || (t.C() - q).Length() < 1e-12;
        if (corner) ++corners;
        else EXPECT_FALSE(t.ContainsPoint(q)) << q.x << "," << q.y;
      }
      EXPECT_GE(corners, 3u) << q.x << "," << q.y;
    }
  }
}

TEST(EarClipping, PositionAndScaleDoNotChangeTheTriangles) {
  // A square with a square hole and an interior point, far from the origin
  // and at 10^-6 and 10^6 with the tolerance scaled: 8 + 2 triangles, the
  // area scaled, the hole uncovered.
  for (const double offset : {0.0, 1e6}) {
    for (const double scale : {1e-6, 1.0, 1e6}) {
      const auto map = [&](const std::vector<Point2D>& pts) {
        std::vector<Point2D> out;
        for (const Point2D& p : pts) out.emplace_back(offset + scale * p.x, offset + scale * p.y);
        return out;
      };
      std::vector<Point2D> outer = map(Box(0, 0, 3, 3));
      const std::vector<std::vector<Point2D>> holes{map(Box(1, 1, 2, 2))};
      const std::vector<Point2D> interior = map({{1.5, 0.5}});
      std::vector<Point2D> store;
      std::vector<Triangle2D> tris;
      EXPECT_EQ(TriangulatePolygonWithHoles(Polygon2D(outer, 1e-9 * scale), tris, holes, store, &interior),
                EarClipStatus::Complete)
          << offset << " " << scale;
      EXPECT_EQ(tris.size(), 10u) << offset << " " << scale;
      double area = 0.0;
      for (const Triangle2D& t : tris) {
        const Point2D a = (t.A() - Point2D(offset, offset)) / scale, b = (t.B() - Point2D(offset, offset)) / scale,
                      c = (t.C() - Point2D(offset, offset)) / scale;
        area += std::fabs((b - a).Cross(c - a)) / 2.0;
        const Point2D m = (a + b + c) / 3.0;
        EXPECT_FALSE(m.x > 1 && m.x < 2 && m.y > 1 && m.y < 2) << offset << " " << scale;
      }
      // At 10^6 with a scale of 10^-6 the corners are rounded to 1.2e-10.
      EXPECT_NEAR(area, 8.0, 1e-9 + 20.0 * 2.2e-16 * offset / scale) << offset << " " << scale;
      std::vector<Point2D> square = map(Box(0, 0, 1, 1));
      EXPECT_EQ(Polygon2D(square, 1e-9 * scale).Triangulate().size(), 2u) << offset << " " << scale;
    }
  }
}

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false>;  // counter-clockwise

// A star about c: n corners at angles spread round the turn (each jittered
// within its share), radii between r0 and r1; counter-clockwise.
std::vector<Point2D> SeededStar(std::mt19937& rng, const Point2D& c, int n, double r0, double r1) {
  std::uniform_real_distribution<double> jitter(0.0, 0.9), radius(r0, r1);
  std::vector<Point2D> pts;
  for (int i = 0; i < n; ++i) {
    const double a = (i + jitter(rng)) * 2.0 * std::numbers::pi / n, r = radius(rng);
    pts.emplace_back(c.x + r * std::cos(a), c.y + r * std::sin(a));
  }
  return pts;
}

// The triangles as sorted triples of store positions, each starting at its
// least position: what stays the same when the input is moved or scaled.
std::vector<std::array<long, 3>> Corners(const std::vector<Triangle2D>& tris, const std::vector<Point2D>& store) {
  std::vector<std::array<long, 3>> out;
  for (const Triangle2D& t : tris) {
    std::array<long, 3> k{&t.A() - store.data(), &t.B() - store.data(), &t.C() - store.data()};
    std::rotate(k.begin(), std::min_element(k.begin(), k.end()), k.end());
    out.push_back(k);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// "" when no triangle lies over a hole, decided exactly: no hole corner
// strictly inside a triangle, no triangle side crossing a hole side, no
// triangle's centroid strictly inside a hole. Else which triangle and hole.
std::string TriangleOverHole(const std::vector<Triangle2D>& tris, const std::vector<std::vector<Point2D>>& holes) {
  for (std::size_t i = 0; i < tris.size(); ++i) {
    const Point2D* c[3] = {&tris[i].A(), &tris[i].B(), &tris[i].C()};
    for (std::size_t h = 0; h < holes.size(); ++h) {
      const std::vector<Point2D>& ring = holes[h];
      const std::string where = "triangle " + std::to_string(i) + " over hole " + std::to_string(h);
      for (const Point2D& q : ring) {
        const int o1 = OrientationSign(*c[0], *c[1], q), o2 = OrientationSign(*c[1], *c[2], q),
                  o3 = OrientationSign(*c[2], *c[0], q);
        if (o1 != 0 && o1 == o2 && o2 == o3) return where + ": a hole corner inside it";
      }
      for (int e = 0; e < 3; ++e)
        for (std::size_t k = 0; k < ring.size(); ++k)
          if (ClassifySegmentCrossing(*c[e], *c[(e + 1) % 3], ring[k], ring[(k + 1) % ring.size()]) ==
              SegmentCrossing::Proper)
            return where + ": sides cross";
      if (ExactPointInRing(ring, tris[i].Centroid()) == RingSide::Inside) return where + ": its centroid inside";
    }
  }
  return "";
}

TEST(EarClipping, StarsWithHolesAtEveryScale) {
  // Seeded stars with one to four star holes, the holes either way round,
  // and one fixed star, at 10^-6 (tolerance 10^-9 of the size), at 1, at
  // 10^6 and at 10^6 from the origin: every region is triangulated whole,
  // n + 2h - 2 triangles for n corners and h holes, the same triangles at
  // every scale, of the area Boost.Geometry gives the region, none over a
  // hole.
  const unsigned seed = TestSeed(5122);
  std::mt19937 rng(seed);
  for (int trial = 0; trial < 41; ++trial) {
    std::vector<Point2D> outer;
    std::vector<std::vector<Point2D>> holes;
    if (trial == 0) {  // fixed: an eight-pointed star, a diamond and a square hole
      for (int k = 0; k < 16; ++k) {
        const double a = k * std::numbers::pi / 8, r = k % 2 == 0 ? 4.0 : 2.5;
        outer.emplace_back(r * std::cos(a), r * std::sin(a));
      }
      holes = {{{1.5, 0}, {1, 0.5}, {0.5, 0}, {1, -0.5}}, {{-1.5, -0.5}, {-1.5, 0.5}, {-0.5, 0.5}, {-0.5, -0.5}}};
    } else {
      outer = SeededStar(rng, {0, 0}, 12 + trial % 13, 3.0, 5.0);
      const int count = 1 + trial % 4;
      std::uniform_real_distribution<double> spin(0.0, 2.0 * std::numbers::pi);
      const double phase = spin(rng);
      for (int h = 0; h < count; ++h) {
        const double a = phase + 2.0 * std::numbers::pi * h / count;
        holes.push_back(SeededStar(rng, {1.7 * std::cos(a), 1.7 * std::sin(a)}, 5 + (trial + h) % 4, 0.3, 0.75));
        if ((trial + h) % 2 == 1) std::reverse(holes.back().begin(), holes.back().end());
      }
    }
    BPolygon oracle;
    for (const Point2D& p : outer) bg::append(oracle.outer(), BPoint(p.x, p.y));
    oracle.inners().resize(holes.size());
    for (std::size_t h = 0; h < holes.size(); ++h)
      for (const Point2D& p : holes[h]) bg::append(oracle.inners()[h], BPoint(p.x, p.y));
    bg::correct(oracle);
    const double area = bg::area(oracle);
    std::size_t corners = outer.size();
    for (const auto& h : holes) corners += h.size();

    std::vector<std::array<long, 3>> unit;
    struct Frame { double offset, scale; };
    for (const Frame f : {Frame{0, 1}, Frame{0, 1e-6}, Frame{0, 1e6}, Frame{1e6, 1}}) {
      const std::string where = "seed " + std::to_string(seed) + " trial " + std::to_string(trial) + " offset " +
                                std::to_string(f.offset) + " scale " + std::to_string(f.scale);
      const auto map = [&f](std::vector<Point2D> pts) {
        for (Point2D& p : pts) p = Point2D(f.offset + f.scale * p.x, f.offset + f.scale * p.y);
        return pts;
      };
      std::vector<Point2D> o = map(outer);
      std::vector<std::vector<Point2D>> hs;
      for (const auto& h : holes) hs.push_back(map(h));
      std::vector<Point2D> store;
      std::vector<Triangle2D> tris;
      ASSERT_EQ(TriangulatePolygonWithHoles(Polygon2D(o, 1e-9 * f.scale), tris, hs, store, nullptr),
                EarClipStatus::Complete)
          << where;
      EXPECT_EQ(tris.size(), corners + 2 * holes.size() - 2) << where;
      double sum = 0.0;
      for (const Triangle2D& t : tris) {
        const Point2D a = (t.A() - Point2D(f.offset, f.offset)) / f.scale,
                      b = (t.B() - Point2D(f.offset, f.offset)) / f.scale,
                      c = (t.C() - Point2D(f.offset, f.offset)) / f.scale;
        sum += std::fabs((b - a).Cross(c - a)) / 2.0;
      }
      EXPECT_NEAR(sum, area, 1e-9 * area + 1e-14 * f.offset / f.scale) << where;
      EXPECT_EQ(TriangleOverHole(tris, hs), "") << where;
      const std::vector<std::array<long, 3>> corners3 = Corners(tris, store);
      if (f.scale == 1.0 && f.offset == 0.0) unit = corners3;
      else EXPECT_EQ(corners3, unit) << "other triangles than at unit size, " << where;
    }
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(EarClipping, NearPointsAreStoredOnce) {
  std::vector<Point2D> outer = {{0, 0}, {1, 0}, {1 + 1e-12, 1e-12}, {1, 1}, {0, 1}};
  std::vector<Point2D> store;
  std::vector<Triangle2D> tris;
  TriangulatePolygonWithHoles(Polygon2D(outer, 1e-9), tris, {}, store, nullptr);
  EXPECT_EQ(store.size(), 4u);
  EXPECT_EQ(tris.size(), 2u);
  IndexRing ring{3, 3, 1, 2, 2, 3};
  RemoveRepeatedIndices(ring);
  EXPECT_EQ(ring, (IndexRing{3, 1, 2}));  // each run keeps its last entry
}

TEST(EarClipping, DegenerateOutlineGivesNothing) {
  std::vector<Point2D> line = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  std::vector<Point2D> store;
  std::vector<Triangle2D> tris;
  EXPECT_EQ(TriangulatePolygonWithHoles(Polygon2D(line, 1e-9), tris, {}, store, nullptr), EarClipStatus::Degenerate);
  EXPECT_TRUE(tris.empty());
  std::vector<Point2D> nan = {{0, 0}, {std::nan(""), 0}, {1, 1}};
  EXPECT_TRUE(Polygon2D(nan, 1e-9).Triangulate().empty());
}

TEST(EarClipping, UnbridgeableHoleIsRefusedNotCovered) {
  // The outline folds back along its bottom edge (a spike from (-2, -1) to
  // (-1.75, -1)), so the bridge to the hole's nearest outline vertex leaves
  // the outline and no pair of bridges exists. Triangles of the outline alone
  // would cover the hole: the region is refused instead.
  std::vector<Point2D> outer = {{2.5, 1.5},  {-0.75, 2.75}, {-1, 3.75},  {-3, 1.5},
                                {-1.75, -1}, {-2, -1},      {3.25, -1}, {4.75, -0.25}};
  const std::vector<std::vector<Point2D>> holes{{{-0.5, 0}, {-0.75, -0.75}, {-0.5, -0.75}}};
  std::vector<Point2D> store;
  std::vector<Triangle2D> tris;
  EXPECT_EQ(TriangulatePolygonWithHoles(Polygon2D(outer, 1e-9), tris, holes, store, nullptr),
            EarClipStatus::HoleNotBridged);
  EXPECT_TRUE(tris.empty());
}

TEST(EarClipping, InteriorPoint) {
  std::vector<Point2D> rect = Box(0, 0, 4, 2);
  Point2D p(-1, -1);
  Polygon2D(rect, 1e-9).InteriorPoint(p);
  EXPECT_EQ(Polygon2D(rect, 1e-9).ContainsPoint(p), 1);
  std::vector<Point2D> two = {{0, 0}, {1, 1}};
  Polygon2D(two, 1e-9).InteriorPoint(p);
  EXPECT_EQ(p.x, 0.0);
  EXPECT_EQ(p.y, 0.0);
}

}  // namespace
