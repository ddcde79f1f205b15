#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "model/coreGeometry.h"

namespace {

const std::vector<double> kSquareX{0, 1, 1, 0};
const std::vector<double> kSquareY{0, 0, 1, 1};

bool InSquare(double x, double y, bool boundary) {
  return coreGeometry().PointInPolygon(&x, &y, kSquareX, kSquareY, boundary);
}

TEST(CoreGeometry, PointOnSegmentIncludesEndsAndTolerance) {
  coreGeometry g;
  EXPECT_TRUE(g.IsPointOnSegment(0, 0, 0, 0, 2, 0));
  EXPECT_TRUE(g.IsPointOnSegment(2, 0, 0, 0, 2, 0));
  EXPECT_TRUE(g.IsPointOnSegment(2 + 1e-7, 0, 0, 0, 2, 0));
  EXPECT_TRUE(g.IsPointOnSegment(1, 0, 0, 0, 2, 0));
  EXPECT_FALSE(g.IsPointOnSegment(1, 0.01, 0, 0, 2, 0));
  EXPECT_FALSE(g.IsPointOnSegment(2.1, 0, 0, 0, 2, 0));
  // A zero-length segment is a point, not the whole plane.
  EXPECT_TRUE(g.IsPointOnSegment(3, 4, 3, 4, 3, 4));
  EXPECT_FALSE(g.IsPointOnSegment(5, 4, 3, 4, 3, 4));
  const std::vector<double> xs{0, 1, 1, 0, 0}, ys{0, 0, 1, 1, 0};  // first point repeated
  const double x = 2, y = 0.5;
  EXPECT_FALSE(g.PointInPolygon(&x, &y, xs, ys, true));
}

TEST(CoreGeometry, PointInPolygonInsideOutsideAndBoundary) {
  EXPECT_TRUE(InSquare(0.5, 0.5, false));
  EXPECT_FALSE(InSquare(1.5, 0.5, true));
  // A vertex and a point on the closing side answer the boundary value.
  EXPECT_TRUE(InSquare(1, 1, true));
  EXPECT_FALSE(InSquare(1, 1, false));
  EXPECT_TRUE(InSquare(0, 0.5, true));
  EXPECT_FALSE(InSquare(0, 0.5, false));
}

TEST(CoreGeometry, EmptyPolygonContainsNothing) {
  coreGeometry g;
  const double x = 0, y = 0;
  EXPECT_FALSE(g.PointInPolygon(&x, &y, {}, {}, true));
  EXPECT_FALSE(g.PointInIndexedPolygon({}, &x, &y, kSquareX, kSquareY, true));
}

TEST(CoreGeometry, IndexedPolygonReadsPointsThroughIndices) {
  coreGeometry g;
  // The square listed through a shuffled index list, with an unused point.
  const std::vector<double> xs{9, 1, 0, 1, 0}, ys{9, 0, 0, 1, 1};
  const std::vector<int32_t> idx{2, 1, 3, 4};
  const double x = 0.5, y = 0.5, ox = 5, oy = 5;
  EXPECT_TRUE(g.PointInIndexedPolygon(idx, &x, &y, xs, ys, false));
  EXPECT_FALSE(g.PointInIndexedPolygon(idx, &ox, &oy, xs, ys, true));
}

// Tolerances made for a figure's extent answer alike at every scale and
// place: a unit square scaled by s from 1e-6 to 1e6 and moved by 1000 s,
// asked about points near its bottom side (boundary value false, so a point
// taken as on the side answers false). With the absolute tolerances a
// square 1e-3 across would hold nothing but its boundary.
TEST(CoreGeometry, TolerancesForAnExtentFollowItsScale) {
  struct Point {
    double x, y;  // in units of the side
    bool inside;
  };
  const Point points[] = {
      {0.5, 0.5, true},     {0.5, 1e-3, true},  {0.5, -1e-3, false}, {0.5, 0.0, false},
      {0.5, 1e-10, false},  // within 1e-8 of the extent: on the side
      {0.5, 1e-7, true},    {1.0 + 1e-7, 0.5, false}, {0.999, 0.5, true},
  };
  for (double s : {1e-6, 1e-3, 1.0, 1e3, 1e6}) {
    for (double offset : {0.0, 1000.0}) {
      const double o = offset * s;
      const std::vector<double> xs{o, o + s, o + s, o}, ys{o, o, o + s, o + s};
      const coreGeometry g = coreGeometry::ForExtent(s);
      for (const Point& p : points) {
        const double x = o + p.x * s, y = o + p.y * s;
        EXPECT_EQ(g.PointInPolygon(&x, &y, xs, ys, false), p.inside)
            << "scale " << s << ", offset " << o << ", point (" << p.x << ", " << p.y << ")";
      }
    }
  }
  const double x = 5e-4, y = 5e-4;
  const std::vector<double> xs{0, 1e-3, 1e-3, 0}, ys{0, 0, 1e-3, 1e-3};
  EXPECT_FALSE(coreGeometry().PointInPolygon(&x, &y, xs, ys, false));
  EXPECT_TRUE(coreGeometry::ForExtent(1e-3).PointInPolygon(&x, &y, xs, ys, false));
  // An extent that is not finite and positive keeps the absolute tolerances.
  EXPECT_EQ(coreGeometry::ForExtent(0.0).Unit(), 1.0);
  EXPECT_EQ(coreGeometry::ForExtent(std::nan("")).Unit(), 1.0);
}

TEST(CoreGeometry, SegmentIntersectionClasses) {
  struct Case {
    const char* what;
    double p[4], q[4];
    bool withTouching, withoutTouching;
  };
  const Case cases[] = {
      {"crossing diagonals", {0, 0, 1, 1}, {0, 1, 1, 0}, true, true},
      {"sides meeting at a corner", {0, 0, 1, 0}, {1, 0, 1, 1}, true, false},
      {"end in the middle of the other", {0.5, 0, 0.5, 1}, {0, 0, 1, 0}, true, false},
      {"collinear overlap", {0, 0, 2, 0}, {1, 0, 3, 0}, true, false},
      {"apart", {0, 0, 1, 0}, {2, 1, 3, 2}, false, false},
      {"degenerate", {0, 0, 0, 0}, {0, 1, 1, 0}, false, false},
  };
  coreGeometry g;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(g.ClassifySegmentIntersection(c.p[0], c.p[1], c.p[2], c.p[3], c.q[0], c.q[1], c.q[2],
                                            c.q[3], true),
              c.withTouching);
    EXPECT_EQ(g.ClassifySegmentIntersection(c.p[0], c.p[1], c.p[2], c.p[3], c.q[0], c.q[1], c.q[2],
                                            c.q[3], false),
              c.withoutTouching);
  }
}

TEST(CoreGeometry, CollinearityAndOrientation) {
  coreGeometry g;
  EXPECT_TRUE(g.AreCollinear(0, 0, 1, 0, 2, 1e-6));
  EXPECT_FALSE(g.AreCollinear(0, 0, 1, 0, 2, 1));
  EXPECT_TRUE(g.AreCollinear(1, 1, 1, 1, 1, 1));
  EXPECT_EQ(g.PolygonOrientation({0, 1, 2, 3}, kSquareX, kSquareY), -1);
  EXPECT_EQ(g.PolygonOrientation({3, 2, 1, 0}, kSquareX, kSquareY), 1);
  // Indices outside the lists are skipped, as in the indexed point test.
  EXPECT_EQ(g.PolygonOrientation({0, 7, 1, -1, 2, 3}, kSquareX, kSquareY), -1);
  EXPECT_EQ(g.PolygonOrientation({3, 2, 40, 1, 0}, kSquareX, kSquareY), 1);
  EXPECT_EQ(g.PolygonOrientation({9, -3}, kSquareX, kSquareY), 1);
}

TEST(CorePlane, InterpolatesLinearFieldAndGuardsVerticalPlane) {
  // z = 1 + x + 2y through three of its points.
  corePlane p(0, 0, 1, 1, 0, 2, 0, 1, 3);
  EXPECT_DOUBLE_EQ(p.ZAt(1, 1), 4.0);
  EXPECT_DOUBLE_EQ(p.ZAt(-2, 0.5), 0.0);
  corePlane vertical(1, 0, 0, 1, 1, 0, 1, 0, 1);
  const double big = std::numeric_limits<double>::max();
  EXPECT_EQ(std::fabs(vertical.ZAt(2, 0)), big);
  EXPECT_EQ(vertical.ZAt(2, 0), -vertical.ZAt(0, 0));
}

}  // namespace
