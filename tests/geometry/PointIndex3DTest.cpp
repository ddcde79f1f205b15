#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "geometry/PointIndex3D.h"

namespace {

TEST(PointIndex3D, TolerantInsertAndFind) {
  PointIndex3D index(1.0);
  EXPECT_EQ(index.FindOrInsert({0, 0, 0}), 0u);
  EXPECT_EQ(index.FindOrInsert({0.5, -1, 1}), 0u);  // bounds included
  EXPECT_EQ(index.FindOrInsert({1.5, 0, 0}), 1u);
  uint64_t out = 99;
  // Matches on x and y but not on z: not found.
  EXPECT_FALSE(index.Find({0, 0, 2.5}, out));
  EXPECT_EQ(out, 99u);
  // Two candidates match: the one first in x order (smaller x) wins.
  ASSERT_TRUE(index.Find({0.8, 0, 0}, out));
  EXPECT_EQ(out, 0u);
  // Equal x: the later point sits first.
  PointIndex3D ties(1.0);
  ties.FindOrInsert({0, 0, 0});
  ties.FindOrInsert({0, 1.5, 0});
  ASSERT_TRUE(ties.Find({0, 0.75, 0}, out));
  EXPECT_EQ(out, 1u);

  index.Clear();
  EXPECT_EQ(index.Tolerance(), 1.0);
  EXPECT_FALSE(index.Find({0, 0, 0}, out));
  EXPECT_EQ(index.FindOrInsert({5, 5, 5}), 0u);
}

TEST(PointIndex3D, BoxQueries) {
  PointIndex3D index(0.01);
  index.FindOrInsert({0, 0, 0});
  index.FindOrInsert({1, 1, 1});
  index.FindOrInsert({2, 1, 0});
  std::set<uint64_t> found;
  EXPECT_TRUE(index.FindInBox({0, 0, 0}, {1, 1, 1}, found));  // boundary inside
  EXPECT_EQ(found, (std::set<uint64_t>{0, 1}));
  found.clear();
  EXPECT_TRUE(index.FindInBox({-5, 1, -5}, {5, 1, 5}, found));  // a plane y = 1
  EXPECT_EQ(found, (std::set<uint64_t>{1, 2}));
  // A non-empty caller set answers true even for an empty box.
  EXPECT_TRUE(index.FindInBox({10, 10, 10}, {11, 11, 11}, found));
  std::set<uint64_t> empty;
  EXPECT_FALSE(index.FindInBox({10, 10, 10}, {11, 11, 11}, empty));
  // Broken limits find nothing rather than reading a reversed range.
  EXPECT_FALSE(index.FindInBox({1, 1, 1}, {0, 0, 0}, empty));
  PointIndex3D negative(-1.0);
  negative.FindOrInsert({0, 0, 0});
  uint64_t out = 7;
  EXPECT_FALSE(negative.Find({0, 0, 0}, out));
  EXPECT_FALSE(negative.FindInBox({-1, -1, -1}, {1, 1, 1}, empty));
}

TEST(PointIndex3D, AgreesWithBruteForce) {
  const unsigned seed = 7411;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 10.0);
  const double tol = 0.3;
  PointIndex3D index(tol);
  std::vector<Point3D> stored;
  for (int i = 0; i < 400; ++i) {
    const Point3D p{std::round(u(rng)), std::round(u(rng)) * 0.5, u(rng) * 0.2};
    const uint64_t got = index.FindOrInsert(p);
    bool matched = false;
    for (const Point3D& q : stored)
      matched = matched || (std::fabs(q.x - p.x) <= tol && std::fabs(q.y - p.y) <= tol &&
                            std::fabs(q.z - p.z) <= tol);
    if (matched) {
      const Point3D& q = index.Points()[got];
      EXPECT_LE(std::fabs(q.x - p.x), tol) << "seed " << seed;
      EXPECT_LE(std::fabs(q.z - p.z), tol) << "seed " << seed;
    } else {
      EXPECT_EQ(got, stored.size()) << "seed " << seed;
      stored.push_back(p);
    }
  }
  const Point3D low(2, 1, 0.5), high(7, 3, 1.5);
  std::set<uint64_t> box, expected;
  index.FindInBox(low, high, box);
  for (uint64_t i = 0; i < stored.size(); ++i) {
    const Point3D& p = stored[i];
    if (p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y && p.z >= low.z && p.z <= high.z)
      expected.insert(i);
  }
  EXPECT_EQ(box, expected) << "seed " << seed;
}

}  // namespace
