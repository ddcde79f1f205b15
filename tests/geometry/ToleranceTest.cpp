/*
 * Tests that SetGeomTolerance snaps a size to a power of ten and keeps the squared value in step.
 * It also checks that sizes the setter refuses leave the current value unchanged, and that
 * PointsEqual2D accepts differences up to the tolerance inclusive. The fixture saves and restores
 * the global value around each test so the cases do not leak into one another.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "geometry/GeomTolerance.h"

namespace {
// Restores the process-wide tolerance after each test.
class Tolerance : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = GetGeomTolerance(); }
  void TearDown() override { SetGeomTolerance(saved_); }
  double saved_ = 0.0;
};

TEST_F(Tolerance, LargestPowerOfTenNotAboveTwiceTheSize) {
  struct Case { double size, tol; };
  // Twice the magnitude picks the power: 0.04 doubles to 0.08, below 0.1, so 0.01; 5 doubles to
  // exactly 10, so 10; -0.5 gives 1.
  const Case cases[] = {{0.04, 0.01}, {0.05, 0.1}, {0.5, 1}, {4.99, 1}, {5, 10},
                        {49.9, 10},   {50, 100},   {-0.5, 1}, {1e-3, 1e-3}, {123456, 1e5}};
  for (const Case& c : cases) {
    EXPECT_TRUE(SetGeomTolerance(c.size));
    EXPECT_DOUBLE_EQ(GetGeomTolerance(), c.tol) << c.size;
    EXPECT_DOUBLE_EQ(GetGeomToleranceSquared(), c.tol * c.tol) << c.size;
  }
}

TEST_F(Tolerance, HandingBackTheValueRestoresItExactly) {
  for (double size : {3e-7, 0.02, 7.0, 4e4}) {
    SetGeomTolerance(size);
    const double t = GetGeomTolerance();
    SetGeomTolerance(t);
    EXPECT_EQ(GetGeomTolerance(), t);
  }
}

TEST_F(Tolerance, RefusesSizesThatWouldDisableTheGuards) {
  SetGeomTolerance(5);
  const double bad[] = {0.0, -0.0, std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(), std::nan(""), 1e-200};
  for (double x : bad) {
    EXPECT_FALSE(SetGeomTolerance(x)) << x;
    EXPECT_EQ(GetGeomTolerance(), 10.0);
    EXPECT_EQ(GetGeomToleranceSquared(), 100.0);
  }
}

TEST_F(Tolerance, PointsEqualIncludesTheBound) {
  SetGeomTolerance(0.5);  // tol = 1
  // The bound holds per coordinate, not on Euclidean distance: (1, -1) is sqrt(2) away yet still
  // counts as equal at tolerance 1.
  EXPECT_EQ(PointsEqual2D(0, 0, 1, -1), 1);
  EXPECT_EQ(PointsEqual2D(0, 0, 1.0000001, 0), 0);
  EXPECT_EQ(PointsEqual2D(0, 0, NAN, 0), 0);
}
}  // namespace
