// Coons corner search: node angles, the sharpest nodes and the corner sets
// with their qualities.
#include "mesh/pipeline/CoonsCorners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <random>
#include <string>

#include "tests/mesh/pipeline/BridgeFixture.h"

namespace {

constexpr double kPi = std::numbers::pi;
using List = std::vector<std::int32_t>;

TEST(NodeAngles, PlanarAnglesOfACounterClockwisePolygonSumToItsAngleSum) {
  const std::vector<std::vector<Point2D>> polygons = {
      {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}},   // L shape, one reflex corner
      {{0, 0}, {3, 0}, {4, 2}, {2, 5}, {-1, 3}},              // convex pentagon
      {{0, 0}, {6, 0}, {3, 1}, {6, 6}, {0, 6}, {1, 3}},       // two reflex corners
  };
  for (const auto& p : polygons) {
    const std::size_t n = p.size();
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) sum += PlanarNodeAngle(p[(i + n - 1) % n], p[i], p[(i + 1) % n]);
    EXPECT_NEAR(sum, (static_cast<double>(n) - 2.0) * kPi, 1e-12) << n << " nodes";
  }
  EXPECT_DOUBLE_EQ(PlanarNodeAngle({1, 0}, {0, 0}, {0, 1}), 1.5 * kPi) << "turning right: reflex";
  EXPECT_DOUBLE_EQ(PlanarNodeAngle({0, 1}, {0, 0}, {1, 0}), 0.5 * kPi);
  EXPECT_DOUBLE_EQ(PlanarNodeAngle({2, 0}, {0, 0}, {1, 0}), 2.0 * kPi) << "r on the ray through p";
  EXPECT_EQ(PlanarNodeAngle({1, 1}, {1, 1}, {2, 0}), -1.0);
}

TEST(NodeAngles, SpatialAngleIsUnsigned) {
  EXPECT_NEAR(SpatialNodeAngle({0, 0, 0}, {1, 0, 0}, {1, 1, 0}), kPi / 2, 1e-12);
  EXPECT_NEAR(SpatialNodeAngle({0, 0, 0}, {1, 0, 0}, {1, -1, 0}), kPi / 2, 1e-12) << "either turn";
  EXPECT_NEAR(SpatialNodeAngle({0, 0, 0}, {1, 0, 0}, {1, 0, 1}), kPi / 2, 1e-12) << "in space";
  EXPECT_EQ(SpatialNodeAngle({0, 0, 0}, {1, 0, 0}, {2, 0, 0}), kPi) << "straight";
  EXPECT_EQ(SpatialNodeAngle({0, 0, 0}, {0, 0, 0}, {2, 0, 0}), kPi) << "degenerate";
}

TEST(NodeAngles, SharpestNodesAndDeviationQuality) {
  const std::vector<double> angles{1.0, 0.5, 0.5, 2.0, 0.2};
  List out;
  SelectSharpestNodes(angles, nullptr, 3, out);
  EXPECT_EQ(out, (List{4, 1, 2})) << "smallest keys first, the earlier of equals ahead";
  const std::vector<double> projected{0, 0, 1, 0, 0};
  out.clear();
  SelectSharpestNodes(angles, &projected, 2, out);
  EXPECT_EQ(out, (List{4, 1}));
  EXPECT_EQ(DeviationQuality({}, 1.0), 1.0);
  EXPECT_DOUBLE_EQ(DeviationQuality({0.0, kPi / 4}, -1.0), 1.0 - (kPi / 8 + kPi / 4) / 2 / (kPi / 4));
}

class Corners : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    prep_ = std::make_unique<MeshPrep>(&structure_, &options_, nullptr, nullptr, nullptr);
    si_.Reset(&structure_, nullptr);
  }
  QUARNOPT options_;
  std::unique_ptr<MeshPrep> prep_;
};

TEST_F(Corners, SquareOfEightNodes) {
  const List loop = Loop({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}, {0, 2, 0}, {0, 1, 0}});
  std::int32_t c[4] = {};
  d4MeshPrep& d = *prep_->impl;
  EXPECT_DOUBLE_EQ(d.FindQuadCorners(loop, &c[0], &c[1], &c[2], &c[3], true, nullptr), 1.0);
  EXPECT_EQ((List{c[0], c[1], c[2], c[3]}), (List{loop[0], loop[2], loop[4], loop[6]}));
  EXPECT_DOUBLE_EQ(d.FindRectangleCorners(loop, &c[0], &c[1], &c[2], &c[3], true, nullptr), 1.0);
  // Three corners of a square: their angles sum to 1.5 pi, and the fourth
  // corner deviates by pi / 2 from straight.
  std::int32_t t[3] = {};
  EXPECT_DOUBLE_EQ(d.FindTriangleCorners(loop, &t[0], &t[1], &t[2], true, nullptr),
                   0.75 * DeviationQuality({0, 0, 0, 0, kPi / 2}, kPi));
}

TEST_F(Corners, LoopOfExactlyNNodes) {
  const List loop = Loop({{0, 0, 0}, {3, 0, 0}, {0, 2, 0}});
  List corners;
  EXPECT_EQ(FindCoonsCorners(&structure_, 3, loop, corners, 0, true, nullptr), 1.0);
  EXPECT_EQ(corners, (List{loop[0], loop[1], loop[2]}));
  corners.clear();
  const double even = FindCoonsCorners(&structure_, 3, loop, corners, 1, true, nullptr);
  EXPECT_GT(even, 0.0);
  EXPECT_LT(even, 1.0) << "with evenWeight the angles of a right triangle are rated";
  corners.clear();
  EXPECT_EQ(FindCoonsCorners(&structure_, 4, loop, corners, 0, true, nullptr), 0.0) << "n not below the entries";
  EXPECT_TRUE(corners.empty());
}

TEST_F(Corners, PredefinedCornersOfTheContour) {
  for (const Point3D& p : {Point3D(0, 0, 0), Point3D(4, 0, 0), Point3D(4, 4, 0), Point3D(2, 5, 0), Point3D(0, 4, 0)})
    structure_.inputNodes.emplace_back(p);
  structure_.corners = {0, 1, 2, 4};
  const List loop = Loop({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 5, 0}, {0, 4, 0}});
  List corners;
  std::int32_t used = 0;
  EXPECT_EQ(FindCoonsCorners(&structure_, 3, loop, corners, 0, true, &used), 0.0);
  EXPECT_TRUE(corners.empty());
  EXPECT_EQ(used, 0);
  EXPECT_EQ(FindCoonsCorners(&structure_, 4, loop, corners, 0, true, &used), 1.0);
  EXPECT_EQ(used, 1);
  EXPECT_EQ(corners, (List{loop[0], loop[1], loop[2], loop[4]})) << "in stored order, added as nodes";
}

TEST_F(Corners, FlatCornersRateZero) {
  // A regular 12-gon: any four corners sum to 4 x 5 pi / 6 > 3.1 pi.
  const List loop = Loop(RegularPolygon(12, 3.0));
  List corners;
  EXPECT_EQ(FindCoonsCorners(&structure_, 4, loop, corners, 0, true, nullptr), 0.0);
  EXPECT_TRUE(corners.empty());
}

TEST_F(Corners, SpreadCornersOfAHexagon) {
  const List loop = Loop(RegularPolygon(6, 1.0));
  List corners;
  EXPECT_EQ(FindSpreadCorners(&structure_, 4, loop, corners, nullptr, nullptr, true, nullptr), 1);
  EXPECT_EQ(corners, (List{loop[0], loop[2], loop[4], loop[5]}));
  std::int32_t c[4] = {};
  EXPECT_EQ(FindConvexCorners(prep_->impl.get(), &structure_, 4, loop, &c[0], &c[1], &c[2], &c[3], true, nullptr), 1.0);
  EXPECT_EQ(c[3], loop[5]);
}

// The angle at b between the directions to a and c, in (0, pi), from the
// vectors' cross and dot products; pi when a and b coincide or c lies on the
// line through them; -1 when a node does not read.
double ReferenceAngle(std::int32_t a, std::int32_t b, std::int32_t c, bool flat) {
  Point3D p[3];
  const std::int32_t nodes[3] = {a, b, c};
  for (int k = 0; k < 3; ++k)
    if (StaticGetNode(nodes[k], &p[k].x, &p[k].y, &p[k].z) != 0) return -1.0;
  if (flat)
    for (Point3D& q : p) q.z = 0.0;
  const Point3D u = p[0] - p[1], v = p[2] - p[1];
  if (u.Length() < 1e-10 || (p[1] - p[0]).Cross(p[2] - p[0]).Length() / u.Length() < 1e-10) return kPi;
  return std::atan2(u.Cross(v).Length(), u.Dot(v));
}

// The spread-corner search written out: the n positions of smallest key
// (spatial angle, plus the projected one when asked; the earlier position
// first on equal keys), the positions whose spatial angle lies within 0.1 pi
// of one of theirs, then one removal at a time of the candidate whose
// neighbours lie closest together, measured in the order second, third, ...,
// last, first (the first strictly smallest). The angle lists are the
// search's own, checked here against ReferenceAngle.
std::int32_t ReferenceSpreadCorners(std::int16_t n, const List& loop, bool projected, List& corners) {
  if (n <= 0 || static_cast<std::size_t>(n) >= loop.size()) return 0;
  std::vector<double> spatial, projectedList;
  if (ComputeLoopAngles(loop, spatial, projected ? &projectedList : nullptr, projected) == 0) return 0;
  const std::size_t k = loop.size() - 1;
  EXPECT_EQ(spatial.size(), k);
  for (std::size_t i = 0; i < k && i < spatial.size(); ++i) {
    const std::int32_t a = loop[(i + k - 1) % k], b = loop[i], c = loop[(i + 1) % k];
    EXPECT_NEAR(spatial[i], ReferenceAngle(a, b, c, false), 1e-12) << "position " << i;
    if (projected) EXPECT_NEAR(projectedList[i], ReferenceAngle(a, b, c, true), 1e-12) << "position " << i;
  }
  List byKey(k);
  for (std::size_t i = 0; i < k; ++i) byKey[i] = static_cast<std::int32_t>(i);
  const auto key = [&](std::int32_t i) {
    const auto u = static_cast<std::size_t>(i);
    return spatial[u] + (projected ? projectedList[u] : 0.0);
  };
  std::stable_sort(byKey.begin(), byKey.end(), [&](std::int32_t i, std::int32_t j) { return key(i) < key(j); });
  const List chosen(byKey.begin(), byKey.begin() + n);
  List candidates = chosen;
  for (std::size_t j = 0; j < k; ++j) {
    if (std::find(chosen.begin(), chosen.end(), static_cast<std::int32_t>(j)) != chosen.end()) continue;
    for (const std::int32_t r : chosen)
      if (std::fabs(spatial[j] - spatial[static_cast<std::size_t>(r)]) < 0.1 * kPi) {
        candidates.push_back(static_cast<std::int32_t>(j));
        break;
      }
  }
  std::sort(candidates.begin(), candidates.end());
  while (candidates.size() > static_cast<std::size_t>(n)) {
    const std::size_t m = candidates.size();
    bool measured = false;
    double best = 0.0;
    std::size_t worst = 0;
    for (std::size_t step = 1; step <= m; ++step) {
      const std::size_t at = step % m;
      const std::int32_t prev = loop[static_cast<std::size_t>(candidates[(at + m - 1) % m])];
      const std::int32_t next = loop[static_cast<std::size_t>(candidates[(at + 1) % m])];
      double px = 0.0, py = 0.0, nx = 0.0, ny = 0.0;
      if (StaticGetNodeNormalized(prev, &px, &py) != 0 || StaticGetNodeNormalized(next, &nx, &ny) != 0) continue;
      const double d = std::hypot(nx - px, ny - py);
      if (!measured || d < best) {
        best = d;
        worst = at;
        measured = true;
      }
    }
    if (!measured) return 0;
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(worst));
  }
  for (const std::int32_t p : candidates) corners.push_back(loop[static_cast<std::size_t>(p)]);
  return 1;
}

unsigned TestSeed(unsigned fixed) {
  const char* text = std::getenv("VASKERIN_TEST_SEED");
  return text != nullptr && *text != 0 ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fixed;
}

// Random rings whose gaps and angles tie often: lattice points (repeated
// points included), squares walked at unit steps (long collinear runs with
// equal gaps), regular polygons (every node a candidate), smooth wavy rings,
// tiny rings, points off the plane, and now and then an entry that is no node.
TEST_F(Corners, SpreadCornersMatchTheReferenceSearch) {
  const unsigned seed = TestSeed(20261216u);
  std::mt19937 rng(seed);
  const auto uniform = [&rng](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  const auto integer = [&rng](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  int found = 0;
  for (int ring = 0; ring < 600; ++ring) {
    std::vector<Point3D> points;
    const int family = integer(0, 5);
    const int size = family == 5 ? integer(3, 6) : integer(4, 80);
    switch (family) {
      case 0:  // lattice
      case 5:  // tiny
        for (int k = 0; k < size; ++k) {
          const int x = integer(0, 4), y = integer(0, 4);
          points.emplace_back(x, y, 0.0);
        }
        break;
      case 1: {  // a w x h rectangle walked at unit steps
        const int w = integer(1, 12), h = integer(1, 12);
        for (int x = 0; x < w; ++x) points.emplace_back(x, 0, 0);
        for (int y = 0; y < h; ++y) points.emplace_back(w, y, 0);
        for (int x = w; x > 0; --x) points.emplace_back(x, h, 0);
        for (int y = h; y > 0; --y) points.emplace_back(0, y, 0);
        std::rotate(points.begin(), points.begin() + integer(0, static_cast<int>(points.size()) - 1), points.end());
        break;
      }
      case 2: {  // regular polygon
        const double r = uniform(0.1, 10.0), cx = uniform(-5, 5), cy = uniform(-5, 5);
        points = RegularPolygon(size, r, cx, cy);
        break;
      }
      case 3: {  // wavy ring
        const int waves = integer(0, 6);
        const double amplitude = uniform(0.0, 0.3);
        for (int k = 0; k < size; ++k) {
          const double a = 2.0 * kPi * k / size;
          const double r = 1.0 + amplitude * std::sin(waves * a);
          points.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
        }
        break;
      }
      default:  // off the plane
        for (int k = 0; k < size; ++k) {
          const int x = integer(0, 3), y = integer(0, 3), z = integer(0, 2);
          points.emplace_back(x, y, z);
        }
        break;
    }
    List loop = Loop(points);
    if (integer(0, 9) == 0) loop[static_cast<std::size_t>(integer(0, static_cast<int>(loop.size()) - 2))] = 999999;
    for (const std::int16_t n : {std::int16_t{3}, std::int16_t{4}})
      for (const bool projected : {false, true}) {
        List expected, corners;
        const std::int32_t want = ReferenceSpreadCorners(n, loop, projected, expected);
        EXPECT_EQ(FindSpreadCorners(nullptr, n, loop, corners, nullptr, nullptr, projected, nullptr), want)
            << "seed " << seed << ", ring " << ring;
        EXPECT_EQ(corners, expected) << "seed " << seed << ", ring " << ring << ", n " << n;
        found += want;
      }
  }
  EXPECT_GT(found, 1000);
}

}  // namespace
