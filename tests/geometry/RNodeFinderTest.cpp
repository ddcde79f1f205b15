#include <cmath>
#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/RNodeFinder.h"

namespace {
// A finder over a plain list of points; removed nodes are marked dead.
class ListFinder : public RNodeFinder {
 public:
  explicit ListFinder(double tol) : tol_(tol) {}
  std::int32_t Add(const Point3D& p) {
    pts.push_back(p);
    alive.push_back(true);
    const auto n = static_cast<std::int32_t>(pts.size());
    AddNodeToMaps(n);
    return n;
  }
  std::int32_t GetNodeCount() override { return static_cast<std::int32_t>(pts.size()); }
  bool NodeExists(std::int32_t i) override { return i >= 1 && i <= GetNodeCount() && alive[i - 1]; }
  Point3D GetNodePoint(std::int32_t i) override { return pts[i - 1]; }
  double GetTolerance() override { return tol_; }

  std::vector<std::int32_t> Near(const Point3D& p) {
    std::vector<std::int32_t> out;
    FindNodesNear(p, out);
    return out;
  }
  std::vector<std::int32_t> BruteForce(const Point3D& p) {
    std::vector<std::int32_t> out;
    for (std::int32_t i = 1; i <= GetNodeCount(); ++i)
      if (NodeExists(i) && (pts[i - 1] - p).Length() <= tol_) out.push_back(i);
    return out;
  }

  std::vector<Point3D> pts;
  std::vector<bool> alive;

 private:
  double tol_;
};

TEST(RNodeFinder, MatchesABruteForceScan) {
  const unsigned seed = 20261216;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 10);
  std::uniform_int_distribution<int> grid(0, 4);
  ListFinder f(0.75);
  for (int i = 0; i < 400; ++i) {
    // Mix scattered points with points on a coarse grid so that coordinates
    // repeat and ranges overlap heavily.
    if (i % 3 == 0) f.Add(Point3D{1.0 * grid(rng), 1.0 * grid(rng), 1.0 * grid(rng)});
    else f.Add(Point3D{u(rng), u(rng), u(rng) * 0.1});
  }
  for (int k = 0; k < 60; ++k) f.alive[static_cast<std::size_t>(rng() % 400)] = false;
  for (int q = 0; q < 300; ++q) {
    const Point3D p{u(rng), u(rng), q % 2 ? u(rng) * 0.1 : grid(rng)};
    const auto expected = f.BruteForce(p);
    EXPECT_EQ(f.Near(p), expected) << "seed " << seed << " query " << q;
    const std::int32_t first = f.FindFirstNodeNear(p);
    if (expected.empty()) EXPECT_EQ(first, 0);
    else EXPECT_NE(std::find(expected.begin(), expected.end(), first), expected.end());
  }
}

TEST(RNodeFinder, EmptyCoincidentAndBoundaryCases) {
  ListFinder f(0.5);
  EXPECT_TRUE(f.Near(Point3D()).empty());
  EXPECT_EQ(f.FindFirstNodeNear(Point3D()), 0);
  for (int i = 1; i <= 7; ++i) f.Add(i == 3 || i == 7 ? Point3D(1, 1, 1) : Point3D(10.0 * i, 0, 0));
  EXPECT_EQ(f.Near(Point3D(1, 1, 1)), (std::vector<std::int32_t>{3, 7}));
  // Distance exactly tol on the upper side is found; the lower bound is excluded.
  ListFinder g(0.5);
  g.Add(Point3D(0.5, 0, 0));
  g.Add(Point3D(-0.5, 0, 0));
  g.Add(Point3D(100, 0, 0));
  EXPECT_EQ(g.Near(Point3D()), (std::vector<std::int32_t>{1}));
  // Only x differs: every node is in the y and z ranges (whole-map shortcut).
  ListFinder h(1.0);
  h.Add(Point3D(0.3, 0, 0));
  h.Add(Point3D(-0.2, 0, 0));
  h.Add(Point3D(0.9, 0, 0));
  EXPECT_EQ(h.Near(Point3D()), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_TRUE(h.Near(Point3D(NAN, 0, 0)).empty());
  std::vector<std::int32_t> out = {42};
  h.FindNodesNear(Point3D(), out);
  EXPECT_EQ(out.size(), 4u);  // appended, not cleared
}

TEST(RNodeFinder, MovedNodesAndRenumbering) {
  ListFinder f(0.1);
  f.Add(Point3D(0, 0, 0));
  f.Add(Point3D(5, 0, 0));
  f.Add(Point3D(9, 0, 0));
  f.pts[1] = Point3D(5.05, 0, 0);  // moved within tol: still found at its old keys
  EXPECT_EQ(f.Near(Point3D(5, 0, 0)), (std::vector<std::int32_t>{2}));
  f.pts[1] = Point3D(7, 0, 0);  // moved away: a candidate, but rejected
  EXPECT_TRUE(f.Near(Point3D(5, 0, 0)).empty());
  EXPECT_TRUE(f.Near(Point3D(7, 0, 0)).empty());
  f.RebuildNodeMaps();
  EXPECT_EQ(f.Near(Point3D(7, 0, 0)), (std::vector<std::int32_t>{2}));
  // Remove node 2; node 3 becomes node 2.
  f.RemoveNodeAndRenumber(2);
  f.pts.erase(f.pts.begin() + 1);
  f.alive.pop_back();
  EXPECT_EQ(f.Near(Point3D(9, 0, 0)), (std::vector<std::int32_t>{2}));
  EXPECT_EQ(f.FindFirstNodeNear(Point3D(9, 0, 0)), 2);
  EXPECT_TRUE(f.Near(Point3D(7, 0, 0)).empty());
}

TEST(RNodeFinder, RemovingANodeWhosePointBecameNaNKeepsTheIndexesConsistent) {
  // The three indexes order these nodes differently on each axis, so a lookup
  // by a NaN key would hit node 2's entry in some indexes and miss it in others.
  ListFinder f(0.1);
  f.Add(Point3D(5, 0, 5));
  f.Add(Point3D(0, 5, 0));
  f.Add(Point3D(9, 9, 9));
  f.pts[1] = Point3D(NAN, NAN, NAN);
  f.RemoveNodeAndRenumber(2);  // no index holds (NaN, 2): nothing changes
  f.RemoveNodeFromMaps(2);
  EXPECT_EQ(f.Near(Point3D(9, 9, 9)), (std::vector<std::int32_t>{3}));
  EXPECT_EQ(f.Near(Point3D(5, 0, 5)), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(f.FindFirstNodeNear(Point3D(9, 9, 9)), 3);
}

TEST(RVectorStorage, EnumeratesInAscendingOrder) {
  RVectorStorage s;
  EXPECT_EQ(s.First(), -1);
  for (int i : {100, 5, 40}) s.Add(i);
  EXPECT_EQ(s.First(), 5);
  EXPECT_EQ(s.Next(), 40);
  EXPECT_EQ(s.Next(), 100);
  EXPECT_EQ(s.Next(), -1);
  EXPECT_EQ(s.Next(), -1);
  EXPECT_TRUE(s.Contains(40));
  s.Set(40, false);
  EXPECT_FALSE(s.Contains(40));
  s.Add(-3);
  EXPECT_FALSE(s.Contains(-3));
  s.Clear();
  EXPECT_EQ(s.First(), -1);
  s.Add(32);
  EXPECT_EQ(s.First(), 32);
  s.Add(31);
  s.Add(0);
  EXPECT_EQ(s.First(), 0);
  EXPECT_EQ(s.Next(), 31);
  EXPECT_EQ(s.Next(), 32);
}
}  // namespace
