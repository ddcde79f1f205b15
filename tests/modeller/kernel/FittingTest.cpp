#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "KernelTestSupport.h"
#include "geometry/GeomTolerance.h"
#include "modeller/kernel/CircleThroughThreePoints.h"
#include "modeller/kernel/LcsFitting.h"
#include "modeller/kernel/ModLCS.h"
#include "modeller/kernel/ModellerState.h"

namespace {

constexpr double kPi = std::numbers::pi;

void ExpectOrthonormal(ModLCS& l) {
  const LocalFrame3D& f = l.rotate.frame;
  EXPECT_NEAR(f.AxisX().Length(), 1.0, 1e-12);
  EXPECT_NEAR(f.AxisY().Length(), 1.0, 1e-12);
  EXPECT_NEAR(f.AxisX().Dot(f.AxisY()), 0.0, 1e-12);
  EXPECT_NEAR(f.AxisX().Cross(f.AxisY()).Dot(f.AxisZ()), 1.0, 1e-12);
}

TEST(Fitting, PlaneThroughThreeSpreadPoints) {
  ModLCS l;
  const std::vector<Point3D> p{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}};
  EXPECT_EQ(FitLcsToPoints(p, &l), 1);
  ExpectNear(l.TransformPoint(Point3D(2, 1, 0)), Point3D(2, 1, 0));
  ExpectNear(l.rotate.planePoint, Point3D(2, 1, 0));
}

TEST(Fitting, PointsOfARotatedPlaneLieInTheSystemsPlane) {
  std::mt19937 rng(TestSeed(24));
  std::uniform_real_distribution<double> u(-3, 3);
  for (int trial = 0; trial < 10; ++trial) {
    const Point3D n = Point3D{u(rng), u(rng), u(rng)}.Normalized();
    const LocalFrame3D plane(Point3D{u(rng), u(rng), u(rng)}, n);
    std::vector<Point3D> points;
    for (int k = 0; k < 12; ++k) points.push_back(plane.ToGlobal(Point3D{u(rng), u(rng), 0}));
    ModLCS l;
    EXPECT_EQ(FitLcsToPoints(points, &l), 1);
    for (const Point3D& p : points) EXPECT_LE(std::fabs(l.TransformPoint(p).z), GetGeomTolerance() * 1e3);
    ExpectOrthonormal(l);
  }
}

TEST(Fitting, LiftedCornerTakesTheLeastSquaresPlane) {
  const std::vector<Point3D> p{{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0}};
  ModLCS l;
  EXPECT_EQ(FitLcsToPoints(p, &l), 1);
  // The least-squares plane passes through the centroid, so the four points
  // lie alternately +-0.25 / sqrt(...) off it, never on the first three's plane.
  Point3D centroid;
  for (const Point3D& q : p) centroid += q;
  centroid /= 4.0;
  EXPECT_NEAR(l.TransformPoint(centroid).z, 0.0, 1e-9);
  double sum = 0;
  for (const Point3D& q : p) sum += l.TransformPoint(q).z;
  EXPECT_NEAR(sum, 0.0, 1e-9);
  ExpectOrthonormal(l);
}

TEST(Fitting, CollinearPointsGiveTheLineSystem) {
  const std::vector<Point3D> p{{1, 1, 0}, {3, 1, 0}, {5, 1, 0}};
  ModLCS l;
  EXPECT_EQ(FitLcsToPoints(p, &l), 0);
  ExpectNear(l.rotate.origin, Point3D(2, 1, 0));
  ExpectNear(l.rotate.frame.AxisX(), Point3D(1, 0, 0));
  ModLCS one;
  EXPECT_EQ(FitLcsToPoints({Point3D(1, 2, 3)}, &one), 0);
  ExpectNear(one.TransformPoint(Point3D(4, 4, 4)), Point3D(4, 4, 4));
  EXPECT_EQ(FitLcsToFirstPoints(p, &l), 0);
  EXPECT_EQ(FitLcsToFirstPoints({Point3D(), Point3D(), Point3D(1, 0, 0), Point3D(2, 0, 0), Point3D(0, 0, 1)}, &l), 1);
  ExpectNear(l.TransformPoint(Point3D(0, 0, 1)), Point3D(0, 1, 0));
}

TEST(Fitting, LeastSquaresFailureFallsBackToTheBestTriple) {
  ModellerState().settings.skipPlaneFit = 1;
  const std::vector<Point3D> p{{0, 0, 0}, {1, 0, 0}, {1, 1, 0.01}, {0, 1, 0}};
  ModLCS l;
  l.kind = ModKind::LCSVariant20;
  EXPECT_EQ(FitLcsLeastSquares(p, &l), 1);
  EXPECT_EQ(l.kind, ModKind::LCS);  // assigned whole from a fresh system
  ModellerState().settings.skipPlaneFit = 0;
  EXPECT_EQ(FitLcsToBestTriple({Point3D(), Point3D(1, 0, 0)}, &l), 0);
}

TEST(Fitting, CentroidOfAPolyline) {
  Point3D c;
  EXPECT_EQ(PolylineCentroid({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, c), 1);
  ExpectNear(c, Point3D(1, 1, 0));
  EXPECT_EQ(PolylineCentroid({{3, 3, 3}, {3, 3, 3}}, c), 1);  // coinciding points: the first
  ExpectNear(c, Point3D(3, 3, 3));
  EXPECT_EQ(PolylineCentroid({}, c), 0);
  ExpectNear(c, Point3D());

  // Centring keeps the plane and turns the axes towards the global ones.
  ModLCS l;
  l.SetRotation(Point3D(5, 5, 0), Point3D(5, 6, 0), Point3D(4, 5, 0));
  EXPECT_EQ(CentreLcsOnPolyline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, &l), 1);
  ExpectNear(l.rotate.origin, Point3D(1, 1, 0));
  ExpectNear(l.rotate.frame.AxisX(), Point3D(1, 0, 0));
  ExpectNear(l.rotate.frame.AxisY(), Point3D(0, 1, 0));
}

// 12 points on a half cylinder of radius 10 about the z axis, two rows.
std::vector<Point3D> HalfCylinder() {
  std::vector<Point3D> p;
  for (int k = 0; k <= 5; ++k) p.emplace_back(10 * std::cos(k * kPi / 5), 10 * std::sin(k * kPi / 5), 0);
  for (int k = 5; k >= 0; --k) p.emplace_back(10 * std::cos(k * kPi / 5), 10 * std::sin(k * kPi / 5), 4);
  return p;
}

TEST(Fitting, HalfCylinderUnrolls) {
  ModLCS l;
  EXPECT_EQ(FitLcsToContourPoints(HalfCylinder(), &l, {}), 1);
  EXPECT_EQ(l.kind, ModKind::CylindricalLCS);
  EXPECT_EQ(IsUnrolledPolygonSimple(HalfCylinder(), &l), 1);
  for (const Point3D& p : HalfCylinder()) EXPECT_NEAR(l.TransformPoint(p).z, 0.0, 1e-8);

  ModellerState().settings.tryCylindricalLcs = 0;
  ModLCS plane;
  EXPECT_EQ(FitLcsToContourPoints(HalfCylinder(), &plane, {}), 1);
  EXPECT_EQ(plane.kind, ModKind::LCS);
  ModellerState().settings.tryCylindricalLcs = 1;
}

TEST(Fitting, FullTurnIsNoCylinder) {
  std::vector<Point3D> p;
  for (int k = 0; k <= 12; ++k) p.emplace_back(std::cos(k * kPi / 6), std::sin(k * kPi / 6), 0);
  for (int k = 12; k >= 0; --k) p.emplace_back(std::cos(k * kPi / 6), std::sin(k * kPi / 6), 2);
  Point3D a(1, 0, 0), q(0, 1, 0);
  EXPECT_EQ(CheckCylinderFit(Point3D(), a, q, p), 0);
  p.erase(p.begin() + 12, p.begin() + 14);  // 330 degrees: accepted, cut before the range
  EXPECT_EQ(CheckCylinderFit(Point3D(), a, q, p), 1);
  EXPECT_NEAR(std::atan2(a.y, a.x), kPi - 0.017453292519943295, 1e-12);
}

TEST(Fitting, ArcsAddTheirThroughPointsToThePolygon) {
  // A square whose second side is a bulging arc through (1.5, 0.5, 0).
  const std::vector<Point3D> chain{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1.5, 0.5, 0}};
  std::vector<Point3D> out;
  ExpandArcPoints(chain, out, {1});
  ASSERT_EQ(out.size(), 5u);
  ExpectNear(out[0], Point3D(1, 0, 0));  // begins at the arc's start
  ExpectNear(out[1], Point3D(1.5, 0.5, 0));
  ExpectNear(out[4], Point3D(0, 0, 0));
  ExpandArcPoints(chain, out, {});
  EXPECT_EQ(out.size(), 5u);
}

TEST(Fitting, CircleThroughThreePoints) {
  const Point3D a(1, 0, 0), b(0, 1, 0), c(-1, 0, 0);
  ExpectNear(CircleCentreThroughThreePoints(a, b, c), Point3D());
  EXPECT_NEAR(CircleRadiusThroughThreePoints(a, b, c), 1.0, 1e-12);
  EXPECT_NEAR(ArcAngleThroughThreePoints(a, c, b), kPi, 1e-12);
  EXPECT_NEAR(ArcAngleThroughThreePoints(a, b, Point3D(0, -1, 0)), 1.5 * kPi, 1e-12);
  ExpectNear(CircleCentreThroughThreePoints(Point3D(), Point3D(2, 0, 0), Point3D(1, 0, 0)), Point3D());
  ExpectNear(ArcMidpoint(a, b, Point3D(), nullptr), Point3D(std::sqrt(0.5), std::sqrt(0.5), 0));
  ExpectNear(ArcMidpoint(a, a, Point3D(), nullptr), Point3D());
  ExpectNear(PointAtDistanceTowards(Point3D(10, 0, 0), Point3D(0, 3, 0), Point3D()), Point3D(3, 0, 0));

  std::mt19937 rng(TestSeed(137));
  std::uniform_real_distribution<double> u(-5, 5);
  for (int trial = 0; trial < 20; ++trial) {
    const Point3D p{u(rng), u(rng), u(rng)}, q{u(rng), u(rng), u(rng)}, r{u(rng), u(rng), u(rng)};
    const Point3D centre = CircleCentreThroughThreePoints(p, q, r);
    const double radius = (p - centre).Length();
    EXPECT_NEAR((q - centre).Length(), radius, 1e-8 * radius);
    EXPECT_NEAR((r - centre).Length(), radius, 1e-8 * radius);
    // The centre lies in the plane of the three points.
    EXPECT_NEAR((centre - p).Dot((q - p).Cross(r - p).Normalized()), 0.0, 1e-8 * radius);
  }
}

// The shallow arc from s (0, 0) to s (2, 0) through s (1, h), moved to
// origin: the circle of radius R = s (1 + h^2) / (2 h) about s (1, h - R / s).
// Every answer must be that circle's, whatever the scale, the place or the
// global tolerance.
TEST(Fitting, ShallowArcAtEveryScaleAndPlace) {
  struct Case {
    double s;
    double h;
    Point3D origin;
  };
  std::vector<Case> cases;
  for (const double s : {1e-6, 1e-3, 1.0, 1e3, 1e6}) cases.push_back({s, 1e-5, Point3D()});
  // Far out a sagitta of 2^-17 keeps the points exact.
  for (const double s : {1.0, 1024.0})
    for (const Point3D& far : {Point3D(1e6, 1e6, 1e6), Point3D(-1e9, 2e9, 1e9)})
      cases.push_back({s, std::ldexp(1.0, -17), far});
  const double saved = GetGeomTolerance();
  for (const Case& k : cases)
    for (const double tolerance : {2e-10 * k.s, 1e-3}) {
      SCOPED_TRACE(::testing::Message() << "s " << k.s << " h " << k.h << " at " << k.origin.x << " tolerance "
                                        << tolerance);
      SetGeomTolerance(tolerance);
      const double s = k.s, r = s * (1 + k.h * k.h) / (2 * k.h);
      const Point3D a = k.origin, b = k.origin + Point3D(2 * s, 0, 0), c = k.origin + Point3D(s, k.h * s, 0);
      const Point3D centre = k.origin + Point3D(s, k.h * s - r, 0);
      ExpectNear(CircleCentreThroughThreePoints(a, b, c), centre, 1e-9 * r);
      EXPECT_NEAR(CircleRadiusThroughThreePoints(a, b, c), r, 1e-9 * r);
      // The sweep through c is the minor arc: twice the half chord's angle.
      const double sweep = 2 * std::atan2(s, r - k.h * s);
      EXPECT_NEAR(ArcAngleThroughThreePoints(a, b, c), sweep, 1e-9 * sweep);
      EXPECT_NEAR(ArcAngleThroughThreePoints(a, c, b), 2 * kPi - sweep / 2, 1e-9);
      ExpectNear(ArcSidePoint(a, b, c), k.origin + Point3D(s, r + std::sqrt(r * r - s * s), 0), 1e-9 * r);
      LocalFrame3D f;
      ASSERT_EQ(MakeArcFrame(a, c, b, f), 1);
      ExpectNear(f.Origin(), centre, 1e-9 * r);
      // The arc frame runs the other way round (see ArcFrameAndArcLength).
      EXPECT_NEAR(ArcLengthToPoint(a, c, b, b), (2 * kPi - sweep) * r, 1e-9 * r);
      ExpectNear(ArcMidpoint(a, b, centre, nullptr), c, 1e-9 * r);

      // Nearly collinear points: a circle while the height over the longest
      // side exceeds 1e-10 of it, a itself below.
      const Point3D bent = k.origin + Point3D(s, 1e-9 * s, 0), flat = k.origin + Point3D(s, 1e-11 * s, 0);
      if (k.origin.Length() == 0.0) {
        EXPECT_NEAR(CircleRadiusThroughThreePoints(a, b, bent), s * 5e8, 1e-6 * s * 5e8);
        EXPECT_EQ(CircleRadiusThroughThreePoints(a, b, flat), 0.0);
        EXPECT_EQ(MakeArcFrame(a, flat, b, f), 0);
      }
      ExpectNear(CircleCentreThroughThreePoints(a, b, k.origin + Point3D(s, 0, 0)), a, 0.0);
      ExpectNear(CircleCentreThroughThreePoints(a, a, c), a, 0.0);
    }
  SetGeomTolerance(saved);
}

TEST(Fitting, ArcFrameAndArcLength) {
  LocalFrame3D f;
  // Quarter arc from (1,0,0) through the 45-degree point to (0,1,0).
  const Point3D s(1, 0, 0), m(std::sqrt(0.5), std::sqrt(0.5), 0), e(0, 1, 0);
  ASSERT_EQ(MakeArcFrame(s, m, e, f), 1);
  ExpectNear(f.Origin(), Point3D());
  ExpectNear(f.AxisX(), Point3D(1, 0, 0));
  // The frame's z axis is opposite to that of the frame (s, m, e), so angles
  // run clockwise seen from +z: the end lies three quarters of a turn on.
  ExpectNear(f.AxisZ(), Point3D(0, 0, -1));
  EXPECT_NEAR(ArcLengthToPoint(s, m, e, e), 1.5 * kPi, 1e-12);
  EXPECT_NEAR(ArcLengthToPoint(s, m, e, Point3D(0, -2, 0)), kPi / 2, 1e-12);
  EXPECT_NEAR(ArcLengthToPoint(s, m, e, s), 0.0, 1e-12);
  EXPECT_EQ(MakeArcFrame(Point3D(), Point3D(1, 0, 0), Point3D(2, 0, 0), f), 0);
  EXPECT_EQ(ArcLengthToPoint(Point3D(), Point3D(1, 0, 0), Point3D(2, 0, 0), e), 0.0);
}

}  // namespace
