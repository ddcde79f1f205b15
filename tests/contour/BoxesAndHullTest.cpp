/*
 * Tests the 2D geometry helpers: bounding boxes grown by points, circles and arcs and then merged,
 * Cohen–Sutherland clipping of segments against a rectangle, convex hulls checked against fixed
 * cases and random clouds, and grouping of segments whose endpoints touch. Each test builds its
 * inputs inline and compares results exactly or within a small tolerance. The random hull test
 * takes its seed from TestSeed and prints it on failure so that a failing run can be repeated.
 */
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "ContourTestSupport.h"
#include "contour/BoundingBox2D.h"
#include "contour/ClipRect2D.h"
#include "contour/ConvexHull.h"
#include "contour/PolygonContainment.h"

namespace {
constexpr double pi = std::numbers::pi;

TEST(BoundingBox2D, PointsCirclesAndMerge) {
  BoundingBox2D b;
  // A default box reports itself invalid and holds zeros; adding one point makes both of its
  // corners that point.
  EXPECT_EQ(b.IsValid(), 0);
  EXPECT_EQ(b.min.x, 0.0);
  b.Add({3, -2});
  EXPECT_EQ(b.min.x, 3.0);
  EXPECT_EQ(b.max.y, -2.0);
  BoundingBox2D c;
  c.AddCircle({0, 0}, 1);
  EXPECT_EQ(c.min.x, -1.0);
  EXPECT_EQ(c.min.y, -1.0);
  EXPECT_EQ(c.max.x, 1.0);
  EXPECT_EQ(c.max.y, 1.0);
  BoundingBox2D none;
  // Merging an empty box changes nothing, while merging into an empty box copies the other box.
  c.Merge(none);
  EXPECT_EQ(c.max.x, 1.0);
  none.Merge(b);
  EXPECT_EQ(none.IsValid(), 1);
  EXPECT_EQ(none.min.x, 3.0);
  // Merge returns the box, so Translate chains onto it: [-1,1]x[-1,1] merged with (3,-2) gives
  // [-1,3]x[-2,1], and shifting by (1,1) gives [0,4]x[-1,2].
  c.Merge(b).Translate({1, 1});
  Point2D lo, hi;
  EXPECT_EQ(c.GetCorners(lo, hi), 1);
  EXPECT_EQ(lo.x, 0.0);
  EXPECT_EQ(lo.y, -1.0);
  EXPECT_EQ(hi.x, 4.0);
  EXPECT_EQ(hi.y, 2.0);
}

TEST(BoundingBox2D, Arcs) {
  BoundingBox2D half;
  half.AddArc({0, 0}, 1, 0, pi);  // the quarter point at pi/2 only
  EXPECT_NEAR(half.min.x, -1.0, 1e-15);
  EXPECT_NEAR(half.min.y, 0.0, 1e-15);
  EXPECT_NEAR(half.max.x, 1.0, 1e-15);
  EXPECT_NEAR(half.max.y, 1.0, 1e-15);
  BoundingBox2D cw;
  cw.AddArc({0, 0}, 2, 0, -pi / 2);  // clockwise quarter: (2, 0) to (0, -2)
  EXPECT_NEAR(cw.min.y, -2.0, 1e-15);
  EXPECT_NEAR(cw.max.y, 0.0, 1e-15);
  BoundingBox2D nearlyFull;
  // The last argument is a sweep, not an end angle: 0.1 plus 2π−0.01 ends at 2π+0.09, so the
  // largest x is that endpoint's cos(0.09).
  nearlyFull.AddArc({0, 0}, 1, 0.1, 2 * pi - 0.01);  // at most five candidates: 2 pi is missed
  EXPECT_NEAR(nearlyFull.min.y, -1.0, 1e-15);
  EXPECT_NEAR(nearlyFull.max.x, std::cos(0.09), 1e-15);
  BoundingBox2D around;
  // The arc starts at the given point, radius 1 about (1,1), and sweeps a quarter turn.
  around.AddArcAround({1, 1}, {2, 1}, pi / 2);  // (2, 1) to (1, 2)
  EXPECT_NEAR(around.min.x, 1.0, 1e-15);
  EXPECT_NEAR(around.max.y, 2.0, 1e-15);
  EXPECT_NEAR(around.max.x, 2.0, 1e-15);
}

TEST(ClipRect2D, CohenSutherland) {
  ClipRect2D r(0, 10, 0, 10);
  struct Case { Point2D p, q; bool kept; Point2D p2, q2; };
  const Case cases[] = {
      {{-5, 5}, {15, 5}, true, {0, 5}, {10, 5}},
      {{15, 5}, {-5, 5}, true, {10, 5}, {0, 5}},  // order kept
      {{-5, -5}, {-1, 20}, false, {}, {}},
      {{2, 3}, {4, 5}, true, {2, 3}, {4, 5}},
      {{-5, 0}, {5, 10}, true, {0, 5}, {5, 10}},
      {{-1, 5}, {5, 11}, true, {0, 6}, {4, 10}},
  };
  for (const Case& c : cases) {
    Point2D p = c.p, q = c.q;
    // ClipSegment moves p and q in place; for (-1,5) to (5,11), slope 1 gives y=6 at x=0 and x=4
    // at y=10.
    EXPECT_EQ(r.ClipSegment(p, q), c.kept);
    if (!c.kept) continue;
    EXPECT_NEAR(p.x, c.p2.x, 1e-12);
    EXPECT_NEAR(p.y, c.p2.y, 1e-12);
    EXPECT_NEAR(q.x, c.q2.x, 1e-12);
    EXPECT_NEAR(q.y, c.q2.y, 1e-12);
  }
  EXPECT_TRUE(r.Contains({10, 0}));
  EXPECT_FALSE(r.Contains({10.5, 0}));
  // Outcode ORs one bit per violated side.
  EXPECT_EQ(r.Outcode({-1, 11}), ClipRect2D::kLeft | ClipRect2D::kAbove);
  // Equal bounds make the rectangle invalid for every input.
  ClipRect2D flat(3, 3, 0, 10);
  Point2D p(3, 5), q(3, 6);
  EXPECT_FALSE(flat.IsValid());
  EXPECT_FALSE(flat.Contains(p));
  // A rejected segment leaves its endpoints untouched.
  EXPECT_FALSE(flat.ClipSegment(p, q));
  EXPECT_EQ(p.y, 5.0);
  // Setting a side anew forgets the cached verdict.
  flat.SetXMax(4);
  EXPECT_TRUE(flat.ClipSegment(p, q));
}

TEST(ConvexHull, SmallCases) {
  struct Case { std::vector<Point2D> pts; std::vector<Point2D> hull; std::vector<std::int32_t> idx; };
  const Case cases[] = {
      {{{1, 1}, {2, 2}, {0, 2}, {2, 0}, {0, 0}}, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {4, 3, 1, 2}},
      {{{0, 0}, {2, 2}, {1, 1}}, {{0, 0}, {2, 2}}, {0, 1}},
      {{{5, 5}}, {{5, 5}}, {0}},
      {{}, {}, {}},
      {{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {0, 2, 3, 4}},  // (1, 0) on an edge
      // Repeated points, the start point among them, appear once.
      {{{0, 0}, {2, 0}, {1, 1}, {0, 0}}, {{0, 0}, {2, 0}, {1, 1}}, {0, 1, 2}},
      {{{2, 0}, {0, 0}, {2, 0}, {1, 1}, {1, 1}, {0, 0}}, {{0, 0}, {2, 0}, {1, 1}}, {1, 0, 3}},
  };
  for (const Case& c : cases) {
    std::vector<Point2D> pts = c.pts;
    const Polygon2D poly(pts, 1e-9);
    // The hull starts at the lowest point and runs counter-clockwise; collinear and repeated
    // points are dropped.
    const std::vector<Point2D> hull = poly.ConvexHullPoints();
    ASSERT_EQ(hull.size(), c.hull.size());
    for (std::size_t i = 0; i < hull.size(); ++i) {
      EXPECT_EQ(hull[i].x, c.hull[i].x);
      EXPECT_EQ(hull[i].y, c.hull[i].y);
    }
    // Indices name input positions: in the first case (0,0) is input 4 and (2,0) is input 3.
    EXPECT_EQ(poly.ConvexHullIndices(), c.idx);
  }
}

TEST(ConvexHull, RandomPointsAreAllInside) {
  const unsigned seed = TestSeed(77);
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, 3.0);
  for (int trial = 0; trial < 50; ++trial) {
    std::vector<Point2D> pts;
    for (int i = 0; i < 40; ++i) pts.push_back({g(rng), g(rng)});
    std::vector<Point2D> hull = Polygon2D(pts, 1e-9).ConvexHullPoints();
    ASSERT_GE(hull.size(), 3u) << "seed " << seed;
    EXPECT_GT(ShoelaceArea(hull), 0.0);  // counter-clockwise
    const Polygon2D h(hull, 1e-9);
    for (const Point2D& p : pts) EXPECT_TRUE(h.Contains(p, false)) << "seed " << seed << " trial " << trial;
    for (std::size_t i = 0; i < hull.size(); ++i) {  // convex: every turn left
      const Point2D &a = hull[i], &b = hull[(i + 1) % hull.size()], &c = hull[(i + 2) % hull.size()];
      // A strictly positive cross product also fails any collinear vertex left on the hull.
      EXPECT_GT((b - a).Cross(c - b), 0.0);
    }
  }
}

TEST(SegmentClusters, TouchingSegments) {
  const std::vector<Point2D> pts = {{0, 0}, {1, 0}, {5, 5}, {6, 5}, {1, 0}, {1, 1}, {6, 5}, {6, 6}, {10, 10}, {11, 11}};
  std::vector<std::vector<std::uint64_t>> clusters{{9}};
  // Points pair up into segments 0 to 4; segments 0 and 2 share (1,0), 1 and 3 share (6,5), and 4
  // stands alone. The earlier contents of clusters are replaced.
  EXPECT_EQ(ClusterTouchingSegments(pts, clusters, 1e-6), 3);
  EXPECT_EQ(clusters, (std::vector<std::vector<std::uint64_t>>{{0, 2}, {1, 3}, {4}}));
  // 0-2 and 1-3 touch, then 2-3: one cluster.
  const std::vector<Point2D> chain = {{0, 0}, {1, 0}, {10, 0}, {11, 0}, {1, 0}, {5, 0.5}, {11, 0}, {5, 0.5}};
  EXPECT_EQ(ClusterTouchingSegments(chain, clusters, 1e-6), 1);
  EXPECT_EQ(clusters, (std::vector<std::vector<std::uint64_t>>{{0, 1, 2, 3}}));
  // Empty input yields no clusters and clears the vector.
  EXPECT_EQ(ClusterTouchingSegments({}, clusters, 1e-6), 0);
  EXPECT_TRUE(clusters.empty());
}

}  // namespace
