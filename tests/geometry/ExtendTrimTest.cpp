#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/Affine3D.h"
#include "geometry/ExtendTrim.h"

namespace {
constexpr double pi = std::numbers::pi;

using Segments = std::vector<CuttingSegment3D>;
using Points = std::vector<Point3D>;

void ExpectPoints(const Points& got, const Points& want, double tol = 1e-9) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(got[i].x, want[i].x, tol);
    EXPECT_NEAR(got[i].y, want[i].y, tol);
    EXPECT_NEAR(got[i].z, want[i].z, tol);
  }
}

// A vertical cutting segment at x from y0 to y1 in the xy plane.
CuttingSegment3D Vertical(double x, double y0 = -1, double y1 = 1) { return {{x, y0, 0}, {x, y1, 0}}; }

// A rigid map that takes the xy plane into a tilted plane in space: the edits
// must commute with it.
Affine3D Tilt() {
  Affine3D m;
  Matrix3D::SetAxisAngleRotation({1, 2, -0.5}, std::sin(0.9), std::cos(0.9), m.m);
  m.t = {3, -2, 7};
  return m;
}
Points Map(const Affine3D& m, const Points& ps) {
  Points out;
  for (const Point3D& p : ps) out.push_back(m.TransformPoint(p));
  return out;
}
Segments Map(const Affine3D& m, const Segments& ss) {
  Segments out;
  for (const CuttingSegment3D& s : ss) out.push_back({m.TransformPoint(s.first), m.TransformPoint(s.second)});
  return out;
}

TEST(ExtendLineToSegments, ExtendsOnlyBeyondTheChosenEnd) {
  const Point3D p1(0, 0, 0), p2(1, 0, 0);
  Points out;
  EXPECT_EQ(ExtendLineToSegments(p1, p2, {Vertical(3)}, true, out, false), 1);
  ExpectPoints(out, {{0, 0, 0}, {3, 0, 0}});
  // At P1 the crossing lies beyond the other end: nothing, out untouched.
  out = {{9, 9, 9}};
  EXPECT_EQ(ExtendLineToSegments(p1, p2, {Vertical(3)}, false, out, false), 0);
  ExpectPoints(out, {{9, 9, 9}});
  // A segment crossing between the ends.
  out.clear();
  EXPECT_EQ(ExtendLineToSegments(p1, p2, {Vertical(0.5)}, true, out, false), 0);
  EXPECT_TRUE(out.empty());
  // At P1 towards a segment behind it; the nearest of several wins.
  EXPECT_EQ(ExtendLineToSegments(p1, p2, {Vertical(-5), Vertical(-2), Vertical(4)}, false, out, false), 1);
  ExpectPoints(out, {{1, 0, 0}, {-2, 0, 0}});
}

TEST(ExtendLineToSegments, WithinSegmentFlagAndPlane) {
  const Point3D p1(0, 0, 0), p2(1, 0, 0);
  const Segments beside = {Vertical(3, 1, 2)};  // its line is crossed at y = 0, outside it
  Points out;
  EXPECT_EQ(ExtendLineToSegments(p1, p2, beside, true, out, true), 0);
  EXPECT_EQ(ExtendLineToSegments(p1, p2, beside, true, out, false), 1);
  ExpectPoints(out, {{0, 0, 0}, {3, 0, 0}});
  // A segment out of the line's plane is skipped.
  out.clear();
  EXPECT_EQ(ExtendLineToSegments(p1, p2, {{{3, -1, 1}, {3, 1, 1}}}, true, out, false), 0);
  // A segment whose plane holds the line, crossing it in space.
  EXPECT_EQ(ExtendLineToSegments(p1, p2, {{{3, 0, -1}, {3, 0, 1}}}, true, out, false), 1);
  ExpectPoints(out, {{0, 0, 0}, {3, 0, 0}});
}

TEST(ExtendLineToSegments, FollowsARigidMap) {
  const Affine3D m = Tilt();
  Points out;
  EXPECT_EQ(ExtendLineToSegments(m.TransformPoint({0, 0, 0}), m.TransformPoint({1, 1, 0}),
                                 Map(m, Segments{Vertical(3, 0, 5)}), true, out, true),
            1);
  ExpectPoints(out, Map(m, Points{{0, 0, 0}, {3, 3, 0}}));
}

TEST(TrimLineAtSegments, RemovesThePartAroundThePick) {
  const Point3D p1(0, 0, 0), p2(10, 0, 0), pick(5, 0, 0);
  struct Case {
    Segments cuts;
    int pieces;
    Points want;
  };
  const Case cases[] = {
      {{Vertical(3), Vertical(7)}, 2, {{0, 0, 0}, {3, 0, 0}, {7, 0, 0}, {10, 0, 0}}},
      {{Vertical(7)}, 1, {{7, 0, 0}, {10, 0, 0}}},
      {{Vertical(3)}, 1, {{0, 0, 0}, {3, 0, 0}}},
      // The nearest cut on each side wins; a cut at the pick is ignored.
      {{Vertical(2), Vertical(8), Vertical(5), Vertical(3), Vertical(7)}, 2,
       {{0, 0, 0}, {3, 0, 0}, {7, 0, 0}, {10, 0, 0}}},
      // A cut at an end leaves no piece on that side.
      {{Vertical(0), Vertical(7)}, 1, {{7, 0, 0}, {10, 0, 0}}},
      {{Vertical(12)}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cuts.size());
    Points out;
    EXPECT_EQ(TrimLineAtSegments(p1, p2, pick, c.cuts, out), c.pieces);
    ExpectPoints(out, c.want);
  }
  const Affine3D m = Tilt();
  Points out;
  EXPECT_EQ(TrimLineAtSegments(m.TransformPoint(p1), m.TransformPoint(p2), m.TransformPoint(pick),
                               Map(m, Segments{Vertical(3), Vertical(7)}), out),
            2);
  ExpectPoints(out, Map(m, cases[0].want));
}

TEST(ExtendArcToSegments, ContinuesAlongTheCircle) {
  // The quarter circle from (1, 0) to (0, 1): the contact (0.8, 0.6) is on the
  // arc already, so the extension at P2 runs to (-0.8, 0.6).
  const Point3D p1(1, 0, 0), p2(0, 1, 0), p3(0.6, 0.8, 0);
  const Segments cut = {{{-2, 0.6, 0}, {0, 0.6, 0}}};
  Points out;
  EXPECT_EQ(ExtendArcToSegments(p1, p2, p3, cut, true, out, false), 1);
  ExpectPoints(out, {{1, 0, 0}, {-0.8, 0.6, 0}, {0.6, 0.8, 0}});
  // With the flag the contact must lie on the segment.
  out.clear();
  EXPECT_EQ(ExtendArcToSegments(p1, p2, p3, {{{-2, 0.6, 0}, {-1, 0.6, 0}}}, true, out, true), 0);
  EXPECT_EQ(ExtendArcToSegments(p1, p2, p3, {{{-2, 0.6, 0}, {-1, 0.6, 0}}}, true, out, false), 1);
  // At P1, towards a line met twice by the circle beyond P1: the nearer
  // contact along the circle, (0.6, -0.8) rather than (-0.6, -0.8).
  out.clear();
  EXPECT_EQ(ExtendArcToSegments(p1, p2, p3, {{{-2, -0.8, 0}, {2, -0.8, 0}}}, false, out, false), 1);
  ExpectPoints(out, {{0, 1, 0}, {0.6, -0.8, 0}, {0.6, 0.8, 0}});
  // A line missing the circle.
  out.clear();
  EXPECT_EQ(ExtendArcToSegments(p1, p2, p3, {{{-2, 3, 0}, {2, 3, 0}}}, true, out, false), 0);

  const Affine3D m = Tilt();
  out.clear();
  EXPECT_EQ(ExtendArcToSegments(m.TransformPoint(p1), m.TransformPoint(p2), m.TransformPoint(p3), Map(m, cut), true,
                                out, false),
            1);
  ExpectPoints(out, Map(m, Points{{1, 0, 0}, {-0.8, 0.6, 0}, {0.6, 0.8, 0}}));
}

TEST(TrimArcAtSegments, RemovesThePartAroundThePick) {
  const double h = std::sqrt(0.75);
  const Point3D k1(std::cos(pi / 12), std::sin(pi / 12), 0);          // 15 degrees
  const Point3D m2(std::cos(11 * pi / 12), std::sin(11 * pi / 12), 0);  // 165 degrees
  const Point3D east(1, 0, 0), west(-1, 0, 0), north(0, 1, 0);
  // The upper half circle, both senses; the pick above its top.
  struct Case {
    const char* name;
    Point3D p1, p2;
    Segments cuts;
    Point3D pick;
    int arcs;
    Points want;
  };
  const Case cases[] = {
      {"two cuts", east, west, {Vertical(h, 0, 2), Vertical(-h, 0, 2)}, {0, 2, 0}, 2,
       {east, {h, 0.5, 0}, k1, {-h, 0.5, 0}, west, m2}},
      {"one line, two contacts", east, west, {{{-2, 0.5, 0}, {2, 0.5, 0}}}, {0, 2, 0}, 2,
       {east, {h, 0.5, 0}, k1, {-h, 0.5, 0}, west, m2}},
      {"clockwise", west, east, {{{-2, 0.5, 0}, {2, 0.5, 0}}}, {0, 2, 0}, 2,
       {west, {-h, 0.5, 0}, m2, {h, 0.5, 0}, east, k1}},
      {"one cut", east, west, {Vertical(h, 0, 2)}, {0, 2, 0}, 1, {east, {h, 0.5, 0}, k1}},
      {"pick beyond the cut", east, west, {Vertical(h, 0, 2)}, {2, 0.5, 0}, 1,
       {{h, 0.5, 0}, west, {std::cos(7 * pi / 12), std::sin(7 * pi / 12), 0}}},
      {"pick off the arc", east, west, {Vertical(h, 0, 2), Vertical(-h, 0, 2)}, {0, -2, 0}, 0, {}},
  };
  const Affine3D m = Tilt();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Points out;
    EXPECT_EQ(TrimArcAtSegments(c.p1, c.p2, north, c.pick, c.cuts, out), c.arcs);
    ExpectPoints(out, c.want);
    out.clear();
    EXPECT_EQ(TrimArcAtSegments(m.TransformPoint(c.p1), m.TransformPoint(c.p2), m.TransformPoint(north),
                                m.TransformPoint(c.pick), Map(m, c.cuts), out),
              c.arcs);
    ExpectPoints(out, Map(m, c.want));
  }
}

}  // namespace

namespace {

TEST(ExtendTrim, NotANumberInputAppendsNothing) {
  const double nan = std::nan("");
  const Point3D bad(nan, 0, 0);
  const Segments cuts = {Vertical(3), {{nan, 1, 0}, {2, nan, 0}}};
  Points out;
  EXPECT_EQ(ExtendLineToSegments(bad, {1, 0, 0}, cuts, true, out, false), 0);
  EXPECT_EQ(ExtendArcToSegments({1, 0, 0}, {0, 1, 0}, bad, cuts, true, out, false), 0);
  EXPECT_EQ(TrimLineAtSegments({0, 0, 0}, bad, {5, 0, 0}, cuts, out), 0);
  EXPECT_EQ(TrimArcAtSegments({1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, bad, cuts, out), 0);
  EXPECT_TRUE(out.empty());
}

}  // namespace
