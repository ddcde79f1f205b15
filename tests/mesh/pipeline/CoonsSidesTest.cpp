// Coons sides: the boundary list of the meshing step, corner order, the
// arrangement of three sides and the balancing of facing sides.
#include "mesh/pipeline/CoonsSides.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "mesh/pipeline/MeshMesh.h"
#include "tests/mesh/pipeline/BridgeFixture.h"

namespace {

using List = std::vector<std::int32_t>;

TEST(CornerOrder, CornersAgainstTheListAreReversed) {
  const List list{1, -2, 3, 2, 3, 4, 0};
  std::array<std::int32_t, 6> along{1, 2, 3, 4, 1, 0};
  OrientCornerSequence(along, list);
  EXPECT_EQ(along, (std::array<std::int32_t, 6>{1, 2, 3, 4, 1, 0}));
  std::array<std::int32_t, 6> against{1, 4, 3, 2, 1, 0};
  OrientCornerSequence(against, list);
  EXPECT_EQ(against, (std::array<std::int32_t, 6>{1, 2, 3, 4, 1, 0})) << "the first corner stays first";
  std::array<std::int32_t, 6> three{2, 1, 3, 2, 0, 0};
  OrientCornerSequence(three, list);
  EXPECT_EQ(three, (std::array<std::int32_t, 6>{2, 3, 1, 2, 0, 0}));
}

class Sides : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    options_.method = QUARN_METHOD_DELAUNAY;
    options_.skipSync = 1;
    prep_ = std::make_unique<MeshPrep>(&structure_, &options_, nullptr, nullptr, nullptr);
    si_.Reset(&structure_, nullptr);
  }
  // The pentagon A..E (counter-clockwise) with division counts 0, 2, 0, 0, 1
  // on its segments A-B .. E-A, its input nodes listed either way round.
  void Pentagon(bool clockwise) {
    const Point3D points[5] = {{0, 0, 0}, {4, 0, 0}, {5, 3, 0}, {2, 5, 0}, {-1, 3, 0}};
    const std::int16_t counts[5] = {0, 2, 0, 0, 1};
    structure_.inputNodes.clear();
    for (int k = 0; k < 5; ++k) {
      // Clockwise: A, E, D, C, B; the segment from input node i is then the
      // segment of the counter-clockwise list that ends at it.
      const int i = clockwise ? (5 - k) % 5 : k;
      structure_.inputNodes.emplace_back(points[i]);
      structure_.inputNodes.back().dataset.divisionCount = clockwise ? counts[(i + 4) % 5] : counts[i];
    }
  }
  QUARNOPT options_;
  std::unique_ptr<MeshPrep> prep_;
};

TEST_F(Sides, BoundaryListOfTheDelaunayMethod) {
  MeshMesh step(prep_.get(), &structure_, &options_, nullptr);
  MeshGener gener(&step);
  List s0, s1, s2, s3;
  Pentagon(false);
  EXPECT_EQ(gener.BuildCoonsSides(s0, s1, s2, s3), 1);
  const std::int32_t A = 1, B = 2, C = 3, D = 4, E = 5;
  EXPECT_EQ(s0, (List{A, B, -2, 2, C, D, E, -2, 1, 0}));
  EXPECT_TRUE(s1.empty() && s2.empty() && s3.empty());

  // Listed clockwise (A, E, D, C, B), the list is reversed with its markers:
  // the same loop, now starting at B.
  Pentagon(true);
  EXPECT_EQ(gener.BuildCoonsSides(s0, s1, s2, s3), 1);
  EXPECT_EQ(s0, (List{B, -2, 2, C, D, E, -2, 1, A, 0}));

  // Quadratic elements: a marker on every segment, 2k + 1.
  options_.quadratic = 1;
  Pentagon(false);
  EXPECT_EQ(gener.BuildCoonsSides(s0, s1, s2, s3), 1);
  EXPECT_EQ(s0, (List{A, -2, 1, B, -2, 5, C, -2, 1, D, -2, 1, E, -2, 3, 0}));
}

TEST_F(Sides, FacingSidesAreBalanced) {
  d4MeshPrep& d = *prep_->impl;
  d.options.skipSync = 0;
  const std::int32_t a = Node(0, 0), m = Node(2, 0), b = Node(8, 0), c = Node(0, 8), e = Node(8, 8);
  List A{a, -2, 1, m, -2, 2, b, 0};  // 4 interior nodes: pieces 1 and 2 long
  List B{c, -2, 6, e, 0};            // 6
  std::vector<DefNodeDataset> none;
  d.CheckCoonsOnBlockedEdges({}, none, A, B, -1);
  EXPECT_EQ(A, (List{a, -2, 1, m, -2, 4, b, 0})) << "both nodes go to the segment of the longest pieces";
  EXPECT_EQ(B, (List{c, -2, 6, e, 0}));
  EXPECT_EQ(GetMeshLog()->Count(), 0);

  // A variant outside 0..4 leaves the sides alone.
  d.options.coonsVariant = 7;
  List s1{a, b, 0}, s2{c, -2, 3, e, 0}, s3, s4;
  d.BalanceCoonsSides({}, none, s1, s2, s3, s4, 0, -1);
  EXPECT_EQ(s1, (List{a, b, 0}));
}

TEST_F(Sides, ThreeSidesAreArrangedByIndexOrLength) {
  // Three sides of one interior node each (so no balancing follows), their
  // lengths given; the order they come back in names them 1, 2, 3.
  const struct {
    std::int16_t variant;
    std::int32_t index;
    double l1, l2, l3;
    std::array<int, 3> order;
  } cases[] = {
      // Variant 1: an index moves that side first; without one the longest
      // side ends up second.
      {1, 2, 3, 4, 5, {3, 1, 2}},
      {1, 1, 3, 4, 5, {2, 3, 1}},
      {1, 0, 3, 4, 5, {1, 2, 3}},
      {1, -1, 5, 3, 4, {3, 1, 2}},
      {1, -1, 3, 4, 5, {2, 3, 1}},
      {1, -1, 3, 5, 4, {1, 2, 3}},
      {1, -1, 4, 4, 4, {1, 2, 3}},
      // Variant 2 without an index: the side whose length differs most from
      // the others comes first, the two most alike follow.
      {2, -1, 1, 4, 4.5, {1, 2, 3}},
      {2, -1, 4, 1, 4.5, {2, 3, 1}},
      {2, -1, 4, 4.5, 1, {3, 1, 2}},
      {2, -1, 4, 4, 4, {1, 2, 3}},
      // Variant 2 with an index: as variant 1.
      {2, 1, 4, 4.5, 1, {2, 3, 1}},
      {2, 2, 1, 4, 4.5, {3, 1, 2}},
  };
  d4MeshPrep& d = *prep_->impl;
  d.options.divisionsV = 0;
  std::vector<DefNodeDataset> none;
  for (const auto& c : cases) {
    d.options.coonsVariant = c.variant;
    std::array<std::int32_t, 3> starts{};
    std::vector<List> sides;
    const double lengths[3] = {c.l1, c.l2, c.l3};
    for (int k = 0; k < 3; ++k) {
      starts[k] = Node(0, 10.0 * k);
      sides.push_back(List{starts[k], -2, 1, Node(lengths[k], 10.0 * k), 0});
    }
    List s4;
    d.BalanceCoonsSides({}, none, sides[0], sides[1], sides[2], s4, 0, c.index);
    std::array<int, 3> order{};
    for (int k = 0; k < 3; ++k) {
      order[k] = static_cast<int>(std::find(starts.begin(), starts.end(), sides[k][0]) - starts.begin()) + 1;
      EXPECT_EQ(sides[k].size(), 5u) << "variant " << c.variant << ", index " << c.index << ": unchanged counts";
    }
    EXPECT_EQ(order, c.order) << "variant " << c.variant << ", index " << c.index << ", lengths " << c.l1 << " "
                              << c.l2 << " " << c.l3;
  }
  EXPECT_EQ(GetMeshLog()->Count(), 0);
}

TEST_F(Sides, BlockedSegmentsAreForcedAndSnappedBack) {
  d4MeshPrep& d = *prep_->impl;
  d.options.skipSync = 0;
  const std::int32_t a = Node(0, 0), b = Node(4, 0), c = Node(0, 4), e = Node(4, 4);
  const List full{a, b, e, c, 0};
  std::vector<DefNodeDataset> records(full.size());
  records[0].divisionMode = 2;  // a -> b and e -> c take their divisions from
  records[2].divisionMode = 2;  // shared segments: neither side can change
  List A{a, -2, 1, b, 0};
  List B{c, -2, 3, e, 0};
  d.CheckCoonsOnBlockedEdges(full, records, A, B, -1);
  ASSERT_EQ(GetMeshLog()->Count(), 2);
  EXPECT_STREQ(GetMeshLog()->Next(0)->text.c_str(), "Coons not allowed (blocked edges)");
  EXPECT_STREQ(GetMeshLog()->Next(1)->text.c_str(), "Forcing Coons on blocked edges");
  ASSERT_EQ(d.forcedSideLists.size(), 1u);
  EXPECT_EQ(d.forcedSideLists[0], (List{a, -2, 1, b, 0})) << "the side as it was";
  EXPECT_EQ(A, (List{a, -2, 3, b, 0}));

  // After the mesh, nodes on the forced segment go back onto its former
  // division points (0, 2, 4).
  const std::int32_t n1 = Node(1.8, 0), n2 = Node(3.1, 0);
  At(n1);  // cached before the move
  d.SnapNodesOnForcedSides();
  EXPECT_EQ(At(n1).x, 2.0);
  EXPECT_EQ(At(n2).x, 4.0);

  // Without forcing, a planar region's failure state rises.
  GetMeshLog()->Clear();
  d.forceCoonsOnBlockedEdges = 0;
  List C{a, -2, 1, b, 0};
  d.CheckCoonsOnBlockedEdges(full, records, C, B, -1);
  EXPECT_EQ(GetMeshLog()->Count(), 1);
  EXPECT_EQ(prep_->GetFailureState(), 1000) << "one failure counted (the run's method is Delaunay)";
}

}  // namespace
