// Coons corner search: node angles, the sharpest nodes and the corner sets
// with their qualities.
#include "mesh/CoonsCorners.h"

#include <gtest/gtest.h>

#include <numbers>

#include "tests/mesh/BridgeFixture.h"

namespace {

// Tests the Coons corner search on boundary loops. Plain functions come first: planar and spatial
// node angles, picking the sharpest nodes, and rating deviations. The Corners fixture then builds
// a MeshPrep over BridgeTest's structure. It runs the quad, rectangle, triangle, predefined,
// spread and convex corner searches on small loops, checking the quality each returns and the loop
// nodes chosen.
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
    // Each node is measured with its loop neighbours, wrapping at both ends; the interior angles
    // of these simple polygons sum to (n - 2) pi, reflex corners included.
    for (std::size_t i = 0; i < n; ++i) sum += PlanarNodeAngle(p[(i + n - 1) % n], p[i], p[(i + 1) % n]);
    EXPECT_NEAR(sum, (static_cast<double>(n) - 2.0) * kPi, 1e-12) << n << " nodes";
  }
  EXPECT_DOUBLE_EQ(PlanarNodeAngle({1, 0}, {0, 0}, {0, 1}), 1.5 * kPi) << "turning right: reflex";
  EXPECT_DOUBLE_EQ(PlanarNodeAngle({0, 1}, {0, 0}, {1, 0}), 0.5 * kPi);
  // r lying along the direction of p gives 2 pi rather than 0, and a node that coincides with p
  // gives -1.
  EXPECT_DOUBLE_EQ(PlanarNodeAngle({2, 0}, {0, 0}, {1, 0}), 2.0 * kPi) << "r on the ray through p";
  EXPECT_EQ(PlanarNodeAngle({1, 1}, {1, 1}, {2, 0}), -1.0);
}

TEST(NodeAngles, SpatialAngleIsUnsigned) {
  EXPECT_NEAR(SpatialNodeAngle({0, 0, 0}, {1, 0, 0}, {1, 1, 0}), kPi / 2, 1e-12);
  EXPECT_NEAR(SpatialNodeAngle({0, 0, 0}, {1, 0, 0}, {1, -1, 0}), kPi / 2, 1e-12) << "either turn";
  EXPECT_NEAR(SpatialNodeAngle({0, 0, 0}, {1, 0, 0}, {1, 0, 1}), kPi / 2, 1e-12) << "in space";
  // Straight and degenerate legs both give exactly pi.
  EXPECT_EQ(SpatialNodeAngle({0, 0, 0}, {1, 0, 0}, {2, 0, 0}), kPi) << "straight";
  EXPECT_EQ(SpatialNodeAngle({0, 0, 0}, {0, 0, 0}, {2, 0, 0}), kPi) << "degenerate";
}

TEST(NodeAngles, SharpestNodesAndDeviationQuality) {
  const std::vector<double> angles{1.0, 0.5, 0.5, 2.0, 0.2};
  List out;
  SelectSharpestNodes(angles, nullptr, 3, out);
  // The keys 0.2, 0.5 and 0.5 at indices 4, 1 and 2 are the three smallest.
  EXPECT_EQ(out, (List{4, 1, 2})) << "smallest keys first, the earlier of equals ahead";
  const std::vector<double> projected{0, 0, 1, 0, 0};
  out.clear();
  SelectSharpestNodes(angles, &projected, 2, out);
  EXPECT_EQ(out, (List{4, 1}));
  // An empty list rates 1; the second expected value works out to 1 - 0.75 = 0.25.
  EXPECT_EQ(DeviationQuality({}, 1.0), 1.0);
  EXPECT_DOUBLE_EQ(DeviationQuality({0.0, kPi / 4}, -1.0), 1.0 - (kPi / 8 + kPi / 4) / 2 / (kPi / 4));
}

class Corners : public BridgeTest {
 protected:
  // The base SetUp runs first so structure_ is ready before MeshPrep takes its address. options_
  // is declared before prep_, so it outlives the MeshPrep that points at it.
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
  // The even-indexed nodes are the square's true corners, and with a right angle at each the quad
  // and rectangle searches rate 1.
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
  // With exactly n nodes every node is a corner, and an evenWeight of 0 gives quality 1 whatever
  // the angles.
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
  // Nodes 0, 1, 2 and 4 are marked as corners. A request for three fails with 0 and leaves used at
  // 0, while a request for four takes exactly those nodes and reports used as 1.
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
  // Of six equal corners the spread search picks 0, 2, 4 and 5, and the convex search ends on the
  // same last node.
  EXPECT_EQ(FindSpreadCorners(&structure_, 4, loop, corners, nullptr, nullptr, true, nullptr), 1);
  EXPECT_EQ(corners, (List{loop[0], loop[2], loop[4], loop[5]}));
  std::int32_t c[4] = {};
  EXPECT_EQ(FindConvexCorners(prep_->impl.get(), &structure_, 4, loop, &c[0], &c[1], &c[2], &c[3], true, nullptr), 1.0);
  EXPECT_EQ(c[3], loop[5]);
}

}  // namespace
