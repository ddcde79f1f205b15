// The contact tests give one verdict whichever way round a side is given:
// points and segment ends put at the very edge of the touching band (where
// rounding decides), with the sides given both ways and in either order.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

#include "ModelTestSupport.h"
#include "model/SegmentContact.h"

namespace {

TEST(ModelSegmentContact, VerdictDoesNotDependOnTheSidesDirection) {
  // The side that two figures walked opposite ways, and the point at the
  // edge of its band.
  EXPECT_EQ(PointTouchesSegment(37.004527000000145, 39.959502999999984, 37, 40, 40, 13),
            PointTouchesSegment(37.004527000000145, 39.959502999999984, 40, 13, 37, 40));

  const unsigned seed = TestSeed(6302);
  std::printf("seed %u\n", seed);
  std::mt19937 rng(seed);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  int touching = 0, apart = 0;
  for (int i = 0; i < 20000; ++i) {
    const double offset = i % 3 == 0 ? 1e6 : 0.0, scale = std::pow(10.0, (i % 7) - 3);
    const double ax = offset + scale * uniform(-50, 50), ay = offset + scale * uniform(-50, 50);
    const double len = scale * uniform(0.01, 50), a = uniform(0, 2 * std::numbers::pi);
    const double bx = ax + len * std::cos(a), by = ay + len * std::sin(a);
    const double L = std::hypot(bx - ax, by - ay);
    // A point beside the side at a distance within 1e-9 of the band's edge.
    const double t = uniform(0, 1), side = i % 2 ? 1 : -1;
    const double size = std::fabs(offset) + 100 * scale;
    const double band = 1e-6 * L + 16 * DBL_EPSILON * size;
    const double d = band * (1 + uniform(-1e-9, 1e-9));
    const double px = ax + t * (bx - ax) - side * d * (by - ay) / L;
    const double py = ay + t * (by - ay) + side * d * (bx - ax) / L;
    const bool forward = PointTouchesSegment(px, py, ax, ay, bx, by);
    ASSERT_EQ(forward, PointTouchesSegment(px, py, bx, by, ax, ay)) << "point " << i;
    (forward ? touching : apart)++;
    // A short segment from that point, against the side both ways and in
    // either order.
    const double c = uniform(0, 2 * std::numbers::pi), short_ = L * uniform(1.5, 3);
    const double qx = px + short_ * std::cos(c), qy = py + short_ * std::sin(c);
    const SegmentContact k = ContactOfSegments(ax, ay, bx, by, px, py, qx, qy);
    ASSERT_EQ(k, ContactOfSegments(bx, by, ax, ay, px, py, qx, qy)) << "segment " << i;
    ASSERT_EQ(k, ContactOfSegments(ax, ay, bx, by, qx, qy, px, py)) << "segment " << i;
    ASSERT_EQ(k, ContactOfSegments(qx, qy, px, py, bx, by, ax, ay)) << "segment " << i;
  }
  // The points fall on both sides of the band's edge.
  EXPECT_GT(touching, 1000);
  EXPECT_GT(apart, 1000);
}

}  // namespace
