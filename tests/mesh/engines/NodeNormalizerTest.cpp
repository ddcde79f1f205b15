/*
 * Checks StaticInterfaceNodeNormalizer and the helpers that feed it boundary segments. From a
 * segment list it picks eps as a power of ten and keeps only long, nearly axis-parallel segments.
 * It stores them snapped to a grid, next to their unsnapped form. ToNormalized and FromNormalized
 * move a point lying on a kept segment between the two forms. CollectBoundarySegments and
 * BuildNodeNormalizer read node lists through a reader function such as ReadNode.
 */
#include "mesh/engines/StaticInterfaceNodeNormalizer.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// 10 gives a millionth of 1e-5. 50 gives 5e-5 and 5 gives 5e-6, which go to 1e-4 and 1e-5, the
// nearer powers on a log scale. With a longest side of 1e-7 eps is still 1e-6.
TEST(NodeNormalizer, EpsIsThePowerOfTenNearestToAMillionthOfTheLongestSegment) {
  struct Case { double longest; double eps; };
  const Case cases[] = {{10.0, 1e-5}, {50.0, 1e-4}, {5.0, 1e-5}, {1e-7, 1e-6}};
  for (const Case& c : cases) {
    StaticInterfaceNodeNormalizer n;
    n.NormalizeSegments({{{0, 0}, {c.longest, 0}}, {{0, 0}, {1e-7, 1e-7}}});
    EXPECT_DOUBLE_EQ(n.Eps(), c.eps) << c.longest;
  }
}

TEST(NodeNormalizer, RecordsOnlyLongNearlyAxisParallelSegmentsSnappedToTheGrid) {
  StaticInterfaceNodeNormalizer n;
  n.NormalizeSegments({
      {{0, 0}, {1e-9, 5}},          // nearly vertical: snapped to x = 0
      {{0, 3.00000004}, {10, 3}},   // nearly horizontal
      {{1, 1}, {1 + 5e-6, 1}},      // shorter than eps
      {{0, 0}, {1, 1}},             // diagonal
  });
  EXPECT_DOUBLE_EQ(n.Eps(), 1e-5);
  // The 5e-6 segment is shorter than eps 1e-5 and the diagonal one is not axis-parallel, so only
  // the first two stay. The nearly horizontal one ends with both y values equal and near 3.
  ASSERT_EQ(n.Normalized().size(), 2u);
  EXPECT_EQ(n.Normalized()[0].a.x, 0.0);
  EXPECT_EQ(n.Normalized()[0].b.x, 0.0);
  EXPECT_EQ(n.Unsnapped()[0].b.x, 1e-9) << "the unsnapped form is kept";
  EXPECT_EQ(n.Normalized()[1].a.y, n.Normalized()[1].b.y);
  EXPECT_NEAR(n.Normalized()[1].a.y, 3.0, 1e-12);
}

TEST(NodeNormalizer, MidpointsMapBothWaysAndOtherPointsPassUnchanged) {
  StaticInterfaceNodeNormalizer n;
  // The first segment drifts 4e-6 in x over its length of 10 and snaps to x = 0. (0, 5) is its
  // unsnapped midpoint, which both maps keep at (0, 5).
  n.NormalizeSegments({{{2e-6, 0}, {-2e-6, 10}}, {{0, 10}, {10, 10}}});
  double x = 0, y = 5;  // the unsnapped midpoint
  ASSERT_TRUE(n.ToNormalized(&x, &y));
  EXPECT_NEAR(x, 0.0, 1e-12);
  EXPECT_NEAR(y, 5.0, 1e-12);
  ASSERT_TRUE(n.FromNormalized(&x, &y));
  EXPECT_NEAR(x, 0.0, 1e-12);
  EXPECT_NEAR(y, 5.0, 1e-12);

  double px = 4, py = 4;
  EXPECT_FALSE(n.ToNormalized(&px, &py));
  EXPECT_FALSE(n.FromNormalized(&px, &py));
  EXPECT_EQ(px, 4);
  EXPECT_EQ(py, 4);

  n.Clear();
  x = 0;
  y = 5;
  EXPECT_FALSE(n.ToNormalized(&x, &y)) << "an empty normaliser maps nothing";
}

TEST(NodeNormalizer, FirstRecordedSegmentWins) {
  StaticInterfaceNodeNormalizer n;
  // Two overlapping vertical segments snapped to different x.
  n.NormalizeSegments({{{4e-6, 0}, {4e-6, 10}}, {{-4e-6, 0}, {-4e-6, 20}}});
  double x = 0, y = 5;
  // Both snapped segments pass through height 5. The first one recorded, at x = 4e-6, is the one
  // used.
  ASSERT_TRUE(n.ToNormalized(&x, &y));
  EXPECT_NEAR(x, 4e-6, 1e-12);
  EXPECT_NEAR(y, 5.0, 1e-9);
}

// Node reader for the collecting helpers. It returns 1 for a node missing from g_nodes, and 0
// after writing the node's coordinates.
std::map<int, std::pair<double, double>> g_nodes;
std::int16_t ReadNode(std::int32_t node, double* x, double* y) {
  const auto it = g_nodes.find(node);
  if (it == g_nodes.end()) return 1;
  *x = it->second.first;
  *y = it->second.second;
  return 0;
}

TEST(NodeNormalizer, BoundariesOfNodeListsAreClosedAndCollectedInOrder) {
  g_nodes = {{1, {0, 0}}, {2, {10, 0}}, {3, {10, 10}}, {4, {0, 10}}, {5, {4, 4}}, {6, {6, 4}}, {7, {5, 6}}};
  const std::int32_t outer[] = {1, 2, -2, 3, 3, 4, 0};
  const std::int32_t hole[] = {5, 6, 7, 99, 0};  // node 99 does not read
  std::vector<NormalizerSegment> segments;
  CollectBoundarySegments(outer, segments, &ReadNode);
  ASSERT_EQ(segments.size(), 4u) << "the division pair is passed over with its count";
  EXPECT_EQ(segments[3].a.y, 10);
  EXPECT_EQ(segments[3].b.x, 0) << "closed back to the first node";

  StaticInterfaceNodeNormalizer n;
  // The hole lists end with nullptr. Of the hole's edges only 5 to 6, from (4, 4) to (6, 4), is
  // axis-parallel, and eps comes from the sides of length 10.
  BuildNodeNormalizer(n, outer, {hole, nullptr}, &ReadNode);
  EXPECT_DOUBLE_EQ(n.Eps(), 1e-5);
  EXPECT_EQ(n.Unsnapped().size(), 5u) << "four sides and the hole's horizontal edge";
}

}  // namespace
