#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "fem/coreLocalCoordSys.h"
#include "tests/fem/SkylineTestSupport.h"

using skylinetest::Bar;
using skylinetest::TestOwner;

TEST(LocalCoordSys, VectorsTurnIntoLocalAxesAndBack) {
  // Membrane node at 90 degrees: global (Fx, Fy) is local (Fy, -Fx).
  TestOwner membrane(2, 2);
  membrane.angles[1] = std::numbers::pi / 2;
  std::vector<double> v = {1.0, 2.0, 3.0, 4.0};
  coreLocalCoordSys(&membrane).TransformVector(v, true);
  EXPECT_EQ(v[0], 1.0);
  EXPECT_EQ(v[1], 2.0);
  EXPECT_NEAR(v[2], 4.0, 1e-15);
  EXPECT_NEAR(v[3], -3.0, 1e-15);
  coreLocalCoordSys(&membrane).TransformVector(v, false);
  EXPECT_NEAR(v[2], 3.0, 1e-15);
  EXPECT_NEAR(v[3], 4.0, 1e-15);

  // Plate node: w is never turned, (rx, ry) turn like (ux, uy).
  TestOwner plate(1, 3);
  plate.angles[0] = std::numbers::pi / 2;
  std::vector<double> p = {7.0, 1.0, 2.0};
  coreLocalCoordSys(&plate).TransformVector(p, true);
  EXPECT_EQ(p[0], 7.0);
  EXPECT_NEAR(p[1], 2.0, 1e-15);
  EXPECT_NEAR(p[2], -1.0, 1e-15);
}

TEST(LocalCoordSys, StiffnessOfABarInItsOwnAxes) {
  // A bar at 30 degrees seen from nodes whose local x runs along it is the
  // bar at 0 degrees: T K T^T.
  const double angle = std::numbers::pi / 6;
  TestOwner owner(2, 2);
  owner.elements.push_back(Bar(0, 1, 3.0, angle));
  std::vector<double> K = owner.elements[0].K;
  coreLocalCoordSys sys(&owner);
  sys.TransformStiffness(0, K);
  EXPECT_EQ(K, owner.elements[0].K);  // no node has a local system yet
  owner.angles[0] = angle;
  owner.angles[1] = angle;
  sys.TransformStiffness(0, K);
  const std::vector<double> expected = Bar(0, 1, 3.0, 0.0).K;
  for (size_t i = 0; i < K.size(); ++i) EXPECT_NEAR(K[i], expected[i], 1e-14) << i;
}
