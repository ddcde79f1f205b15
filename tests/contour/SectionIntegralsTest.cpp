#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "ContourTestSupport.h"
#include "contour/SectionIntegrals.h"
#include "geometry/Transform2D.h"

namespace {
constexpr double pi = std::numbers::pi;

Polyline2D Rotated(const Polyline2D& p, double angle) {
  Polyline2D out;
  for (const Point2D& q : p) out.push_back(Rotation2D(angle).Apply(q));
  return out;
}

TEST(SectionIntegrals, UnitSquareBothWays) {
  const Polyline2D ccw = Box(0, 0, 1, 1);
  const Polyline2D cw(ccw.rbegin(), ccw.rend());
  for (const Polyline2D* poly : {&ccw, &cw}) {
    const double s = poly == &ccw ? 1.0 : -1.0;
    double a = 0, b = 0;
    PolygonFirstMoments(*poly, {}, 0, 0, &a, &b);
    EXPECT_NEAR(a, 0.5 * s, 1e-15);
    EXPECT_NEAR(b, 0.5 * s, 1e-15);
    PolygonSecondMoments(*poly, {}, 0, 0, &a, &b);
    EXPECT_NEAR(a, s / 3, 1e-15);
    EXPECT_NEAR(b, s / 3, 1e-15);
    PolygonProductMoments(*poly, {}, 0, 0, &a, &b);
    EXPECT_NEAR(a, -s / 4, 1e-15);
    EXPECT_NEAR(b, s / 4, 1e-15);
    Point2D c;
    EXPECT_EQ(PolylineCentroid(*poly, c), 0);
    EXPECT_NEAR(c.x, 0.5, 1e-15);
    EXPECT_NEAR(c.y, 0.5, 1e-15);
  }
}

TEST(SectionIntegrals, RectangleAboutCentroidAndParallelAxes) {
  const double b = 3, h = 2;
  const Polyline2D rect = Box(-b / 2, -h / 2, b / 2, h / 2);
  double ixx = 0, iyy = 0;  // F1: integral of s^2 (= x^2), F2: integral of r^2 (= y^2)
  PolygonSecondMoments(rect, {}, 0, 0, &iyy, &ixx);
  EXPECT_NEAR(ixx, b * h * h * h / 12, 1e-12);
  EXPECT_NEAR(iyy, h * b * b * b / 12, 1e-12);
  // The origin moved by a along x: I + a^2 A about the new axis.
  double shifted = 0;
  PolygonSecondMoments(rect, {}, 0, 1.5, &shifted, nullptr);
  EXPECT_NEAR(shifted, iyy + 1.5 * 1.5 * b * h, 1e-12);
  double rx = 0, ry = 0;
  EXPECT_EQ(PolygonRadiiOfGyration(rect, {}, 0, 0, &rx, &ry), 0);
  EXPECT_NEAR(rx, std::sqrt(iyy / (b * h)), 1e-12);
  // Ix + Iy (the polar moment) does not depend on the axes' angle.
  for (double t : {0.3, 1.1, 2.5}) {
    double f1 = 0, f2 = 0;
    PolygonSecondMoments(rect, {}, t, 0, &f1, &f2);
    EXPECT_NEAR(f1 + f2, ixx + iyy, 1e-12);
  }
}

TEST(SectionIntegrals, ProductMomentsAgainstHandValues) {
  // Right triangle with legs b, h along the axes: integral x y dA = b^2 h^2 / 24.
  const Polyline2D tri = {{0, 0}, {4, 0}, {0, 3}};
  double f1 = 0, f2 = 0;
  PolygonProductMoments(tri, {}, 0, 0, &f1, &f2);
  EXPECT_NEAR(f2, 16.0 * 9.0 / 24.0, 1e-12);
  EXPECT_NEAR(f1, -16.0 * 9.0 / 24.0, 1e-12);
  // A centred b x h rectangle turned by theta: integral x y dA =
  // cos sin (h b^3 - b h^3) / 12.
  const double b = 3, h = 1, th = pi / 6;
  PolygonProductMoments(Rotated(Box(-b / 2, -h / 2, b / 2, h / 2), th), {}, 0, 0, nullptr, &f2);
  EXPECT_NEAR(f2, std::cos(th) * std::sin(th) * (h * b * b * b - b * h * h * h) / 12, 1e-12);
}

TEST(SectionIntegrals, ThirdAndPowerMoments) {
  const Polyline2D rect = Box(0, 0, 2, 1);
  double f1 = 0, f2 = 0;
  PolygonThirdMoments(rect, {}, 0, 0, &f1, &f2);
  EXPECT_NEAR(f1, -4.0, 1e-14);
  EXPECT_NEAR(f2, -0.5, 1e-14);
  PolygonMixedThirdMoments(rect, {}, 0, 0, &f1, &f2);
  EXPECT_NEAR(f1, 4.0 / 3, 1e-14);
  EXPECT_NEAR(f2, -2.0 / 3, 1e-14);
  // A quadrilateral with slanted edges wholly at F1 y = -x > 0: power and
  // mixed power moments of integer order equal the exact moments.
  const Polyline2D quad = {{-3, 0.5}, {-1, 1}, {-1.5, 2.5}, {-3.5, 2}};
  double third = 0, power = 0, first = 0, product = 0, mixed = 0;
  PolygonThirdMoments(quad, {}, 0, 0, &third, nullptr);
  PolygonPowerMoments(quad, {}, 0, 0, 3.0, &power, nullptr);
  EXPECT_NEAR(power, third, 1e-12);
  PolygonFirstMoments(quad, {}, 0, 0, &first, nullptr);
  PolygonPowerMoments(quad, {}, 0, 0, 1.0, &power, nullptr);
  EXPECT_NEAR(power, -first, 1e-12);
  PolygonProductMoments(quad, {}, 0, 0, &product, nullptr);
  PolygonMixedPowerMoments(quad, {}, 0, 0, 1.0, &power, nullptr);
  EXPECT_NEAR(power, product, 1e-12);
  PolygonMixedThirdMoments(quad, {}, 0, 0, &mixed, nullptr);
  PolygonMixedPowerMoments(quad, {}, 0, 0, 2.0, &power, nullptr);
  EXPECT_NEAR(power, mixed, 1e-12);
}

TEST(SectionIntegrals, PositionAndScaleGiveTheMovedAnswer) {
  // The L of [0, 2] x [0, 1] and [0, 1] x [1, 2]: area 3, centroid (5/6, 5/6),
  // second moments about the centroid 11/12 for both axes. Moved far from the
  // origin and scaled from 10^-6 to 10^6: the moved centroid, the moments
  // scaled by the fourth power, the radii by the first.
  const Polyline2D l = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  struct Frame { double offset, scale; };
  for (const Frame f : {Frame{0, 1}, Frame{1e6, 1}, Frame{0, 1e-6}, Frame{0, 1e6}, Frame{1e6, 1e-3}}) {
    Polyline2D moved;
    for (const Point2D& p : l) moved.emplace_back(f.offset + f.scale * p.x, f.offset + f.scale * p.y);
    Point2D c;
    ASSERT_EQ(PolylineCentroid(moved, c), 0) << f.offset << " " << f.scale;
    const double spacing = 4e-16 * f.offset;  // of the moved coordinates
    EXPECT_NEAR(c.x, f.offset + f.scale * 5.0 / 6.0, 1e-12 * f.scale + spacing) << f.offset << " " << f.scale;
    EXPECT_NEAR(c.y, f.offset + f.scale * 5.0 / 6.0, 1e-12 * f.scale + spacing) << f.offset << " " << f.scale;
    double ix = 0, iy = 0, rx = 0, ry = 0;
    PolygonSecondMoments(moved, c, 0.0, 0.0, &ix, &iy);
    const double s4 = std::pow(f.scale, 4.0), relative = 1e-9 + 1e3 * spacing / f.scale;
    EXPECT_NEAR(ix / s4, 11.0 / 12.0, relative) << f.offset << " " << f.scale;
    EXPECT_NEAR(iy / s4, 11.0 / 12.0, relative) << f.offset << " " << f.scale;
    ASSERT_EQ(PolygonRadiiOfGyration(moved, c, 0.0, 0.0, &rx, &ry), 0) << f.offset << " " << f.scale;
    EXPECT_NEAR(rx / f.scale, std::sqrt(11.0 / 36.0), relative) << f.offset << " " << f.scale;
    EXPECT_NEAR(PolylineSignedArea(moved) / (f.scale * f.scale), 3.0, relative) << f.offset << " " << f.scale;
  }
}

TEST(SectionIntegrals, DegenerateAndRepeatedPoints) {
  const Polyline2D two = {{0, 0}, {1, 1}}, same = {{2, 2}, {2, 2}, {2, 2}};
  for (const Polyline2D* p : {&two, &same}) {
    double a = 7, b = 7;
    PolygonSecondMoments(*p, {}, 0, 0, &a, &b);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 0.0);
    Point2D c(5, 5);
    EXPECT_EQ(PolylineCentroid(*p, c), -1);
    EXPECT_EQ(c.x, 0.0);
    EXPECT_EQ(PolygonRadiiOfGyration(*p, {}, 0, 0, &a, &b), -1);
  }
  Polyline2D open = {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, repeated = open;
  repeated.push_back(open[0]);
  double a1 = 0, b1 = 0, a2 = 0, b2 = 0;
  PolygonProductMoments(open, {1, 2}, 0.4, 0.5, &a1, &b1);
  PolygonProductMoments(repeated, {1, 2}, 0.4, 0.5, &a2, &b2);
  EXPECT_DOUBLE_EQ(a1, a2);
  EXPECT_DOUBLE_EQ(b1, b2);
  PolygonMixedThirdMoments(open, {1, 2}, 0.4, 0.5, &a1, &b1);
  PolygonMixedThirdMoments(repeated, {1, 2}, 0.4, 0.5, &a2, &b2);
  EXPECT_NEAR(a1, a2, 1e-12);
  EXPECT_NEAR(b1, b2, 1e-12);
}

}  // namespace
