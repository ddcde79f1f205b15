#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/Affine3D.h"
#include "geometry/GeomTolerance.h"
#include "geometry/Matrix3D.h"
#include "mesh/prep/ArcRoutines.h"

namespace {

constexpr double kPi = std::numbers::pi;

// A rigid map into a tilted plane, so that no answer rests on the xy plane.
Affine3D Tilt() {
  Affine3D m;
  Matrix3D::SetAxisAngleRotation({1, -2, 0.5}, std::sin(0.7), std::cos(0.7), m.m);
  m.t = {3, -1, 2};
  return m;
}

TEST(ArcRoutines, ArcLengthAndPointsOnTheArc) {
  const Affine3D m = Tilt();
  const auto at = [&](double angle, double r = 2.0, double z = 0.0) {
    return m.TransformPoint({r * std::cos(angle), r * std::sin(angle), z});
  };
  // Three quarters of a circle of radius 2, counter-clockwise from 0 to 3 pi / 2.
  const Point3D S = at(0), E = at(1.5 * kPi), T = at(kPi);
  EXPECT_NEAR(ArcLength3D(S, E, T, false), 3.0 * kPi, 1e-12);
  EXPECT_NEAR(ArcLength3D(S, E, T, true), 4.0 * kPi, 1e-12);
  EXPECT_EQ(ArcLength3D(S, S, T, false), 0.0);
  EXPECT_EQ(ArcLength3D({0, 0, 0}, {2, 0, 0}, {1, 0, 0}, false), 0.0);

  const Point3D c = m.TransformPoint({0, 0, 0});
  EXPECT_TRUE(PointOnArc3D(S, E, T, c, at(0.3)));
  EXPECT_TRUE(PointOnArc3D(S, E, T, c, E));
  EXPECT_FALSE(PointOnArc3D(S, E, T, c, at(1.75 * kPi)));      // the circle's other part
  EXPECT_FALSE(PointOnArc3D(S, E, T, c, at(0.3, 2.1)));        // off the circle
  EXPECT_FALSE(PointOnArc3D(S, E, T, c, at(0.3, 2.0, 0.01)));  // off the plane
  EXPECT_FALSE(PointOnArc3D({0, 0, 0}, {2, 0, 0}, {1, 0, 0}, c, {1, 0, 0}));
  // 50 tol off the plane, and 50 tol off the circle: on the arc for the loose
  // test only.
  const double tol = GetGeomTolerance();
  for (const Point3D& p : {at(0.3, 2.0, 50.0 * tol), at(0.3, 2.0 + 50.0 * tol)}) {
    EXPECT_TRUE(PointOnArc3D(S, E, T, c, p));
    EXPECT_FALSE(PointOnArcStrict(S, E, T, p));
  }
  EXPECT_TRUE(PointOnArcStrict(S, E, T, at(0.3)));
}

}  // namespace
