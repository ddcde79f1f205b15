/*
 * Checks the tolerance-driven predicates on points and segments. These cover 2D and 3D
 * collinearity and coincidence, and the kinds of contact between two 2D segments. They also cover
 * a global mode that treats segments as infinite lines, point-on-segment tests, point–segment
 * distances, and collinearity and coplanarity under an explicit tolerance. Dihedral angles about
 * an axis close the set. The fixture saves the global tolerance and restores it after each test.
 * It also switches line mode off, because SegmentIntersectionLineMode is shared state that one
 * test turns on. Table-driven cases carry names or coordinates, so a failure names its input.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/PointPredicates.h"

namespace {
class PointPredicates : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = GetGeomTolerance(); }
  void TearDown() override {
    SetGeomTolerance(saved_);
    // Line mode must be reset here as well as the tolerance, or a failing line-mode test would
    // leak into every later test.
    SegmentIntersectionLineMode(0);
  }
  double saved_ = 0.0;
};

TEST_F(PointPredicates, CollinearityUsesTheRawCrossProductStrictly) {
  SetGeomTolerance(0.5);  // tol = 1
  // Cross product of exactly tol is rejected, just below is accepted.
  EXPECT_EQ(PointsCollinear2D(0, 0, 1, 0, 0, 1), 0);
  // The cross product of (1,0) and (0,1) is exactly 1 and is rejected; (0, 0.999) gives 0.999 and
  // passes.
  EXPECT_EQ(PointsCollinear2D(0, 0, 1, 0, 0, 0.999), 1);
  // The cross product of (2,0,0) and (0,0.49,0) has length 0.98, under tol 1.
  EXPECT_EQ(PointsCollinear3D(Point3D(), Point3D(2, 0, 0), Point3D(0, 0.49, 0)), 1);
  EXPECT_EQ(SegmentsCoincide2D(0, 0, 5, 5, 5.5, 5, 0, 0.5), 1);
  EXPECT_EQ(SegmentsCoincide3D(Point3D(), Point3D(5, 5, 5), Point3D(5, 5, 5), Point3D(0, 0, 2)), 0);
}

// Kind 0 means no contact. Kind 1 is a crossing, which includes two equal zero-length segments.
// Kind 2 is an end meeting an end. Kind 3 is an end touching the other's interior, or a collinear
// overlap. Identical and reversed segments answer 0.
struct ContactCase {
  const char* name;
  double x1, y1, x2, y2, x3, y3, x4, y4;
  short kind;
  double ox, oy;  // checked for kinds 1 to 3
};

TEST_F(PointPredicates, SegmentContactKinds) {
  const ContactCase cases[] = {
      {"crossing", 0, 0, 2, 2, 0, 2, 2, 0, 1, 1, 1},
      {"disjoint", 0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0},
      {"apart on crossing lines", 0, 0, 1, 1, 3, 0, 2, 1, 0, 0, 0},
      {"end on end", 0, 0, 1, 0, 1, 0, 1, 5, 2, 1, 0},
      {"end on end, A reversed", 1, 0, 0, 0, 1, 0, 1, 5, 2, 1, 0},
      {"T contact", 0, 0, 2, 0, 1, 0, 1, 3, 3, 1, 0},
      {"T contact, end of A on B", 1, 0, 1, 2, 0, 0, 2, 0, 3, 1, 0},
      {"near-parallel crossing", 0, 0, 10, 0, 0, -1, 10, 1, 1, 5, 0},
      {"collinear overlap", 0, 0, 2, 0, 1, 0, 3, 0, 3, 2, 0},
      {"collinear overlap, B inside A", 0, 0, 4, 0, 1, 0, 2, 0, 3, 2, 0},
      {"collinear disjoint", 0, 0, 1, 0, 2, 0, 3, 0, 0, 0, 0},
      {"parallel apart", 0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0},
      {"same segment", 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0},
      {"reversed segment", 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0},
      {"point on point", 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
      {"short A at B's end", 1, 0, 1, 0, 1, 0, 3, 3, 2, 1, 0},
      {"short A inside B", 1, 0, 1, 0, 0, 0, 2, 0, 3, 1, 0},
      {"short A off B", 1, 1, 1, 1, 0, 0, 2, 0, 0, 0, 0},
  };
  for (const ContactCase& c : cases) {
    // Outputs start at -99 and are compared only when both the answer and the expectation are
    // nonzero.
    double ox = -99, oy = -99;
    const short kind = SegmentIntersection2D(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, &ox, &oy);
    EXPECT_EQ(kind, c.kind) << c.name;
    if (kind != 0 && c.kind != 0) {
      EXPECT_NEAR(ox, c.ox, 1e-12) << c.name;
      EXPECT_NEAR(oy, c.oy, 1e-12) << c.name;
    }
  }
  // A NaN coordinate gives no contact, and null output pointers are accepted.
  EXPECT_EQ(SegmentIntersection2D(0, 0, NAN, 1, 0, 1, 1, 0, nullptr, nullptr), 0);
}

TEST_F(PointPredicates, LineModeReportsCrossingsOffTheSegments) {
  double ox = 0, oy = 0;
  // The segments lie on y = x and y = 3 - x, which cross at (1.5, 1.5), outside both segments.
  EXPECT_EQ(SegmentIntersection2D(0, 0, 1, 1, 3, 0, 2, 1, &ox, &oy), 0);
  // Setting the mode returns the new value, and -1 reads it unchanged.
  EXPECT_EQ(SegmentIntersectionLineMode(1), 1);
  EXPECT_EQ(SegmentIntersectionLineMode(-1), 1);
  EXPECT_EQ(SegmentIntersection2D(0, 0, 1, 1, 3, 0, 2, 1, &ox, &oy), 1);
  EXPECT_DOUBLE_EQ(ox, 1.5);
  EXPECT_DOUBLE_EQ(oy, 1.5);
  // Line mode still rejects a NaN coordinate.
  EXPECT_EQ(SegmentIntersection2D(0, 0, NAN, 1, 3, 0, 2, 1, &ox, &oy), 0);
}

TEST_F(PointPredicates, PointOnSegment3D) {
  const Point3D p(1, 1, 1), q(3, 5, 2);
  // The last argument 0 lets an end count as on the segment, and 1 excludes the ends, while the
  // midpoint passes either way.
  EXPECT_EQ(PointOnSegment3D(p, q, p, 0), 1);
  EXPECT_EQ(PointOnSegment3D(p, q, p, 1), 0);
  EXPECT_EQ(PointOnSegment3D(p, q, 0.5 * (p + q), 1), 1);
  EXPECT_EQ(PointOnSegment3D(p, q, 0.5 * (p + q) + Point3D(0, 0, 0.01), 0), 0);
  EXPECT_EQ(PointOnSegment3D(p, q, q + (q - p), 0), 0);
  // A zero-length segment holds no point, not even its own end.
  EXPECT_EQ(PointOnSegment3D(p, p, p, 0), 0);
  EXPECT_EQ(PointOnSegment3DWithin(p, q, 0.5 * (p + q) + Point3D(0, 0, 0.01), 0, 0.1), 1);
}

TEST_F(PointPredicates, PointSegmentDistances) {
  // The foot (2,0) lies inside, giving 3² = 9. The other two cases measure from the nearer end:
  // (-3,4) to (0,0) and (7,4) to (4,0) are both 5.
  EXPECT_DOUBLE_EQ(PointSegmentDistanceSq2D(0, 0, 4, 0, 2, 3), 9.0);   // foot inside
  EXPECT_DOUBLE_EQ(PointSegmentDistanceSq2D(0, 0, 4, 0, -3, 4), 25.0);  // before start
  EXPECT_DOUBLE_EQ(PointSegmentDistanceSq2D(0, 0, 4, 0, 7, 4), 25.0);   // beyond end
  // A segment shorter than 1e-4 measures from its start.
  EXPECT_DOUBLE_EQ(PointSegmentDistanceSq2D(0, 0, 5e-5, 0, 1, 0), 1.0);
  EXPECT_DOUBLE_EQ(PointSegmentDistance2D(Point2D(0, 0), Point2D(0, 2), Point2D(3, 1)), 3.0);
  // The foot of (3,4,2) is (0,0,2), at distance 5. The point (0,0,7) lies beyond the end (0,0,4),
  // at distance 3.
  EXPECT_NEAR(PointSegmentDistance3D(Point3D(0, 0, 0), Point3D(0, 0, 4), Point3D(3, 4, 2)), 5.0, 1e-12);
  EXPECT_NEAR(PointSegmentDistance3D(Point3D(0, 0, 0), Point3D(0, 0, 4), Point3D(0, 0, 7)), 3.0, 1e-12);
  EXPECT_EQ(PointSegmentDistance3D(Point3D(0, 0, 0), Point3D(0, 0, 4), Point3D(0, 0, 2)), 0.0);
  // A point that is not a number is not on the segment.
  EXPECT_TRUE(std::isnan(PointSegmentDistance3D(Point3D(0, 0, 0), Point3D(0, 0, 4), Point3D(NAN, 0, 1))));
}

TEST_F(PointPredicates, CollinearAndCoplanarWithExplicitTolerance) {
  EXPECT_EQ(IsCollinear2D(Point2D(0, 0), Point2D(0.05, 0), Point2D(3, 7), 0.1), 1);  // short side
  // The apex is 0.09 from the base line y = 0, inside 0.1; at 0.11 it falls outside, in 2D and 3D
  // alike.
  EXPECT_EQ(IsCollinear2D(Point2D(0, 0), Point2D(10, 0), Point2D(5, 0.09), 0.1), 1);
  EXPECT_EQ(IsCollinear2D(Point2D(0, 0), Point2D(10, 0), Point2D(5, 0.11), 0.1), 0);
  EXPECT_EQ(IsCollinear3D(Point3D(0, 0, 0), Point3D(10, 0, 0), Point3D(5, 0, 0.11), 0.1), 0);
  // Three coinciding points are collinear even under a tolerance of 0.
  EXPECT_EQ(IsCollinear2D(Point2D(1, 1), Point2D(1, 1), Point2D(1, 1), 0.0), 1);
  EXPECT_EQ(IsCollinear3D(Point3D(1, 1, 1), Point3D(1, 1, 1), Point3D(1, 1, 1), 0.0), 1);
  // Height of the apex over the unit square's plane.
  EXPECT_EQ(PointsCoplanar3D(Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(0, 1, 0), Point3D(1, 1, 0.05), 0.1), 1);
  EXPECT_EQ(PointsCoplanar3D(Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(0, 1, 0), Point3D(1, 1, 0.5), 0.1), 0);
  // All points lie on x = y = z, in no particular order along it.
  const std::vector<Point3D> line = {{1, 1, 1}, {3, 3, 3}, {-2, -2, -2}, {0, 0, 0}};
  EXPECT_TRUE(AllPointsCollinear3D(line.data(), line.size(), 1e-9));
  const std::vector<Point3D> bent = {{1, 1, 1}, {3, 3, 3}, {0, 1, 0}};
  EXPECT_FALSE(AllPointsCollinear3D(bent.data(), bent.size(), 1e-9));
  // An empty list, even a null one, counts as collinear.
  EXPECT_TRUE(AllPointsCollinear3D(nullptr, 0, 1e-9));
}

TEST_F(PointPredicates, DihedralAngles) {
  const Point3D o(0, 0, 0), x(1, 0, 0);
  struct Case { Point3D p2; double a180, a360; };
  // About the x axis, measured from the plane containing z.
  const Case cases[] = {
      {{0.5, 0, 1}, 0, 0}, {{0.5, -1, 0}, 90, 90}, {{0.5, 1, 0}, -90, 270}, {{0.5, 1, 1}, -45, 315}};
  for (const Case& c : cases) {
    // The flag starts at 7 to prove the call writes 0 for a well-defined angle; a point on the
    // axis writes 1.
    short deg = 7;
    EXPECT_NEAR(DihedralAngleAboutAxis(o, x, c.p2, &deg), c.a180, 1e-9);
    EXPECT_EQ(deg, 0);
    EXPECT_NEAR(DihedralAngleAboutAxis360(o, x, c.p2, &deg), c.a360, 1e-9);
  }
  short deg = 0;
  DihedralAngleAboutAxis360(o, x, Point3D(2, 0, 0), &deg);  // p2 on the axis
  EXPECT_EQ(deg, 1);
}
}  // namespace
