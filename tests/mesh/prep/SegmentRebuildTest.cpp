#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "mesh/prep/SegmentRebuild.h"

namespace {

// A 4 x 2 rectangle whose top side is replaced by a half circle of radius 2
// about (2, 2): input nodes (0, 0), (4, 0), (4, 2), (0, 2); chain: lines from
// (0, 0) and (4, 0), the arc from (4, 2) through (2, 4), closed at (0, 0).
struct Dome {
  std::vector<ModContourNode> nodes;
  ModSegmentList chain;
  Dome() {
    for (const Point3D& p : {Point3D(0, 0, 0), Point3D(4, 0, 0), Point3D(4, 2, 0), Point3D(0, 2, 0)})
      nodes.emplace_back(p);
    chain.push_back(std::make_unique<ModSegmentLine>(Point3D(0, 0, 0)));
    chain.push_back(std::make_unique<ModSegmentLine>(Point3D(4, 0, 0)));
    chain.push_back(std::make_unique<ModSegmentArc>(Point3D(4, 2, 0), Point3D(2, 4, 0)));
    chain.push_back(std::make_unique<ModSegmentLine>(Point3D(0, 2, 0)));
    chain.push_back(std::make_unique<ModSegmentLine>(Point3D(0, 0, 0)));
  }
};

Point3D OnDome(double angle) { return {2 + 2 * std::cos(angle), 2 + 2 * std::sin(angle), 0}; }

TEST(SegmentRebuild, ArcGainsPiecesThroughNewNodes) {
  const Dome d;
  // New nodes: one on the bottom side, two on the arc (the first slightly off
  // the circle), one on the left side.
  std::vector<ModContourNode> fresh;
  for (const Point3D& p : {Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(4, 0, 0), Point3D(4, 2, 0),
                           OnDome(0.5) + Point3D(0.001, 0, 0), OnDome(2.5), Point3D(0, 2, 0),
                           Point3D(0, 1, 0)})
    fresh.emplace_back(p);
  std::vector<ModContourNode> outNodes(3);
  ModSegmentList out;
  ASSERT_TRUE(RebuildContourSegments(d.nodes, fresh, d.chain, outNodes, out));
  EXPECT_TRUE(outNodes.empty());
  // Lines at (0, 0), (2, 0) and (4, 0); three arcs; lines at (0, 2), (0, 1); the closing line.
  ASSERT_EQ(out.size(), 9u);
  const std::int32_t kinds[] = {1, 1, 1, 2, 2, 2, 1, 1, 1};
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i]->kind, kinds[i]) << i;
  EXPECT_NEAR(out[1]->point.x, 2.0, 1e-12);
  // The arc pieces run through the projected nodes; every point of them is on
  // the circle, each middle between its piece's ends.
  // The node off the circle is projected radially.
  const Point3D off = OnDome(0.5) + Point3D(0.001, 0, 0);
  const double ends[] = {0.0, std::atan2(off.y - 2, off.x - 2), 2.5, std::acos(-1.0)};
  for (int k = 0; k < 3; ++k) {
    const auto* arc = dynamic_cast<const ModSegmentArc*>(out[3 + static_cast<std::size_t>(k)]);
    ASSERT_NE(arc, nullptr);
    EXPECT_NEAR(arc->point.Distance(OnDome(ends[k])), 0.0, 1e-9) << k;
    EXPECT_NEAR(arc->through.Distance(OnDome(0.5 * (ends[k] + ends[k + 1]))), 0.0, 1e-9) << k;
  }
  EXPECT_NEAR(out[6]->point.Distance({0, 2, 0}), 0.0, 1e-12);
  EXPECT_NEAR(out[7]->point.Distance({0, 1, 0}), 0.0, 1e-12);
}

TEST(SegmentRebuild, UnchangedArcIsCopiedAndBadInputRefused) {
  const Dome d;
  ModSegmentList out;
  std::vector<ModContourNode> outNodes;
  ASSERT_TRUE(RebuildContourSegments(d.nodes, d.nodes, d.chain, outNodes, out));
  ASSERT_EQ(out.size(), 5u);
  const auto* arc = dynamic_cast<const ModSegmentArc*>(out[2]);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->through.y, 4.0);

  // Too few nodes, fewer new nodes than stored, a chain of one entry: refused
  // with the outputs untouched.
  out.push_back(std::make_unique<ModSegmentLine>(Point3D(7, 7, 7)));
  const std::size_t before = out.size();
  const std::vector<ModContourNode> two(d.nodes.begin(), d.nodes.begin() + 2);
  ModSegmentList one;
  one.push_back(std::make_unique<ModSegmentLine>(Point3D()));
  EXPECT_FALSE(RebuildContourSegments(two, d.nodes, d.chain, outNodes, out));
  EXPECT_FALSE(RebuildContourSegments(d.nodes, two, d.chain, outNodes, out));
  EXPECT_FALSE(RebuildContourSegments(d.nodes, d.nodes, one, outNodes, out));
  EXPECT_EQ(out.size(), before);
  // A new list that misses a stored corner fails.
  std::vector<ModContourNode> moved = d.nodes;
  moved.emplace_back(Point3D(0, 1, 0));
  moved[2].position.y = 2.5;
  EXPECT_FALSE(RebuildContourSegments(d.nodes, moved, d.chain, outNodes, out));
}

}  // namespace
