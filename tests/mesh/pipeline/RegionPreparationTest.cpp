// Region preparation: contact nodes, holes told from blocked and unrelated
// contours, contour marks and box overlaps.
#include "mesh/pipeline/RegionPreparation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "geometry/PolygonPredicates.h"
#include "mesh/pipeline/BoundaryNodeLists.h"
#include "mesh/pipeline/ExtMesher2d.h"
#include "tests/mesh/pipeline/BridgeFixture.h"

namespace {

using List = std::vector<std::int32_t>;

// A facade holding an outer ring and hole rings given by their points, and a
// preparation of its outer contour as the mesher facade makes it.
class Region : public ::testing::Test {
 protected:
  void SetUp() override {
    tolerance_ = GetGeomTolerance();
    SetGeomTolerance(1e-10);
  }
  void TearDown() override { SetGeomTolerance(tolerance_); }

  std::vector<int> Ring(const std::vector<Point3D>& points) {
    std::vector<int> ring;
    for (const Point3D& p : points) ring.push_back(mesher_.AddPoint(p.x, p.y));
    return ring;
  }
  void Prepare(const std::vector<Point3D>& outer, const std::vector<std::vector<Point3D>>& holes) {
    mesher_.AddNodes(Ring(outer));
    for (const auto& h : holes) mesher_.AddContour(Ring(h));
    SetCurrentStructure(&mesher_.Provider());
    options_.method = QUARN_METHOD_DELAUNAY;
    options_.flags = QUARN_FLAG_GRID_NODES | QUARN_FLAG_DELAUNAY_ROAD;
    options_.targetSize = 1.0;
    const ModContourInfo info(1, -1, 0);
    prep_ = std::make_unique<MeshPrep>(&mesher_.Provider().outer, &options_, nullptr, &info, nullptr);
    prep_->UserSizeFlag(0);
    prep_->Prepare(0);
  }

  ExtMesher2d mesher_;
  QUARNOPT options_;
  std::unique_ptr<MeshPrep> prep_;
  double tolerance_ = 0.0;
};

const std::vector<Point3D> kOuter{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
std::vector<Point3D> Box(double x0, double y0, double x1, double y1) {
  return {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
}

TEST(ContoursCoincide, EveryNodeNearANodeOfTheOther) {
  const double tolerance = GetGeomTolerance();
  SetGeomTolerance(1e-6);  // nodes within 1e-3 match
  const auto contour = [](const std::vector<Point3D>& points) {
    auto c = std::make_unique<ModContour>();
    for (const Point3D& p : points) c->inputNodes.emplace_back(p);
    return c;
  };
  std::vector<Point3D> ring;
  for (int k = 0; k < 200; ++k) ring.emplace_back(std::cos(k * 0.0314159), std::sin(k * 0.0314159), 0.0);
  const auto same = contour(ring);
  std::vector<Point3D> shifted(ring.begin() + 77, ring.end());
  shifted.insert(shifted.end(), ring.begin(), ring.begin() + 77);
  std::vector<Point3D> backwards(ring.rbegin(), ring.rend());
  std::vector<Point3D> shuffled = ring;
  std::swap(shuffled[3], shuffled[150]);
  std::swap(shuffled[40], shuffled[41]);
  std::vector<Point3D> nudged = ring;
  nudged[120].x += 5e-4;  // within reach
  std::vector<Point3D> moved = ring;
  moved[120].x += 2e-3;  // beyond reach
  std::vector<Point3D> repeated = ring;
  repeated[10] = ring[11];  // ring[10] has no partner left
  const std::vector<Point3D> shorter(ring.begin(), ring.end() - 1);
  const struct {
    const char* name;
    std::vector<Point3D> points;
    bool inSame, sameIn;  // its nodes near the ring's; the ring's near its
  } cases[] = {{"same", ring, true, true},
               {"shifted start", shifted, true, true},
               {"backwards", backwards, true, true},
               {"shuffled", shuffled, true, true},
               {"nudged", nudged, true, true},
               {"moved", moved, false, false},
               {"repeated", repeated, true, false},
               {"shorter", shorter, false, false}};
  for (const auto& c : cases) {
    const auto other = contour(c.points);
    EXPECT_EQ(ContoursCoincide(other.get(), same.get()), c.inSame) << c.name;
    EXPECT_EQ(ContoursCoincide(same.get(), other.get()), c.sameIn) << c.name << ", the other way";
  }
  EXPECT_TRUE(ContoursCoincide(contour({}).get(), contour({}).get()));
  EXPECT_FALSE(ContoursCoincide(same.get(), nullptr));
  SetGeomTolerance(tolerance);
}

TEST_F(Region, HoleStrictlyInsideIsTheOnlyHole) {
  Prepare(kOuter, {Box(3, 3, 6, 5)});
  const d4MeshPrep& d = *prep_->impl;
  ASSERT_EQ(d.holeNodeLists.size(), 1u);
  EXPECT_TRUE(d.blockedNodeLists.empty());
  ASSERT_EQ(d.regionPoints.size(), 1u);
  ASSERT_EQ(d.holePoints[0].size(), 5u) << "four corners, the first again after the closing marker";
  ASSERT_EQ(d.regionPoints[0].size(), 5u);
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(d.regionPoints[0][k].Distance(d.holePoints[0][k]), 0.0);
  StaticInterface bridge(&mesher_.Provider().outer, nullptr, nullptr);
  const List loop = PlainNodeLoop(d.holeNodeLists[0]);
  EXPECT_EQ(NodeContourOrientation(loop.data(), &StaticNodeCoordsNormalized), 1) << "holes run clockwise";
  EXPECT_GT(SideInteriorNodeCount(d.holeNodeLists[0].data()), 4) << "the hole's sides are divided";
  EXPECT_EQ(d.outerNodeLoop.size(), 5u);
}

TEST_F(Region, ContoursTouchingCrossingNestedOrOutside) {
  Prepare(kOuter, {Box(0, 2, 3, 4),      // touches the outer boundary from inside: blocked
                   Box(5, 5, 8, 8),      // crosses the next: both blocked
                   Box(6, 6, 9, 9),
                   Box(1, 6, 4, 9),      // a hole with a hole inside it
                   Box(2, 7, 3, 8),      // dropped
                   Box(20, 20, 22, 22)});  // outside: ignored
  const d4MeshPrep& d = *prep_->impl;
  EXPECT_EQ(d.holeNodeLists.size(), 1u) << "only the outer of the nested holes";
  EXPECT_EQ(d.blockedNodeLists.size(), 3u);
  EXPECT_EQ(d.regionPoints.size(), 4u);
  ASSERT_EQ(d.holePoints.size(), 1u);
  EXPECT_EQ(d.holePoints[0].front().x, 1.0);
}

TEST_F(Region, UnionOfHolesWhoseBoxesOverlap) {
  // An L-shaped hole and a small hole in its notch: their boxes overlap, the
  // holes do not. With the union switch at 0 they are united into the same
  // two outlines, division points included.
  SetContourUnionSwitch(0);
  Prepare(kOuter, {{{2, 2, 0}, {7, 2, 0}, {7, 4, 0}, {4, 4, 0}, {4, 7, 0}, {2, 7, 0}}, Box(5, 5, 6, 6)});
  SetContourUnionSwitch(1);
  const d4MeshPrep& d = *prep_->impl;
  ASSERT_EQ(d.holeNodeLists.size(), 2u);
  EXPECT_TRUE(d.holeNodeData.empty());
  StaticInterface bridge(&mesher_.Provider().outer, nullptr, nullptr);
  std::size_t nodes = 0;
  for (const List& hole : d.holeNodeLists) {
    EXPECT_EQ(NodeContourOrientation(hole.data(), &StaticNodeCoordsNormalized), 1);
    for (const std::int32_t v : hole) EXPECT_GE(v, 0) << "plain node lists";
    nodes += hole.size() - 1;
  }
  EXPECT_GT(nodes, 10u) << "the division points became nodes of the outlines";
}

TEST_F(Region, ContactNodesAreInsertedOnceAndRemovedAgain) {
  // The hole's corner (5, 0) lies inside the outer bottom edge and is
  // inserted; its corner (10, 0) is an end node of the outer contour and is
  // not.
  mesher_.AddNodes(Ring(kOuter));
  mesher_.AddContour(Ring({{5, 0, 0}, {10, 0, 0}, {7, 3, 0}}));
  SetCurrentStructure(&mesher_.Provider());
  QUARNOPT options;
  MeshPrep prep(&mesher_.Provider().outer, &options, nullptr, nullptr, nullptr);
  ModContour& c = mesher_.Provider().outer;
  prep.impl->InsertContactNodes(&c);
  ASSERT_EQ(c.inputNodes.size(), 5u);
  EXPECT_EQ(c.inputNodes[1].position.x, 5.0);
  EXPECT_EQ(c.inputNodes[1].dataset.mark, 2);
  prep.impl->InsertContactNodes(&c);
  EXPECT_EQ(c.inputNodes.size(), 5u) << "an inserted node ends edges and lies inside none";
  RemoveInsertedContactNodes(&c);
  EXPECT_EQ(c.inputNodes.size(), 4u);
}

// A provider of contour marks and piece counts only.
class MarkProvider : public ExtStructureInterface {
 public:
  std::int32_t SelectContour(std::int32_t i) override { return pieces[i]; }
  std::int16_t IsOuterContour(std::int32_t i) override { return outer[i]; }
  std::int32_t GetContourMark(std::int32_t i) override { return marks[i]; }
  void SetContourMark(std::int32_t i, std::int32_t m) override { marks[i] = m; }
  std::map<std::int32_t, std::int32_t> pieces, marks;
  std::map<std::int32_t, std::int16_t> outer;
};

TEST(ContourMarks, ClaimAndRelease) {
  MarkProvider s;
  s.pieces = {{1, 1}, {2, 2}, {3, 1}};
  s.outer = {{1, 0}, {2, 0}, {3, 1}};
  EXPECT_FALSE(ClaimContourMark(0, 5, &s, true));
  EXPECT_FALSE(ClaimContourMark(1, -1, &s, true));
  EXPECT_TRUE(ClaimContourMark(1, 5, &s, true));
  EXPECT_EQ(s.marks[1], 5);
  EXPECT_FALSE(ClaimContourMark(1, 5, &s, true)) << "already claimed";
  EXPECT_FALSE(ClaimContourMark(2, 5, &s, true)) << "two pieces";
  EXPECT_FALSE(ClaimContourMark(3, 5, &s, true)) << "an outer contour";
  EXPECT_TRUE(ClaimContourMark(3, 5, &s, false));

  EXPECT_FALSE(ReleaseContourMark(1, 6, &s, true)) << "claimed by another id";
  EXPECT_FALSE(ReleaseContourMark(1, 0, &s, true));
  EXPECT_TRUE(ReleaseContourMark(1, 5, &s, true));
  EXPECT_EQ(s.marks[1], 0);
  s.marks[2] = 5;
  EXPECT_FALSE(ReleaseContourMark(2, 5, &s, true));
  EXPECT_TRUE(ReleaseContourMark(2, 5, &s, false));
}

TEST(ContourMarks, BoxesOverlapWithinMargins) {
  const Box2D a{0, 0, 1, 1}, b{1.5, 0, 2, 1}, c{1, 1, 2, 2};
  EXPECT_FALSE(BoxesOverlapWithin(a, b, 0.0, 0.0));
  EXPECT_TRUE(BoxesOverlapWithin(a, b, 1.0, 0.2)) << "the mean margin 0.6 bridges the gap 0.5";
  EXPECT_FALSE(BoxesOverlapWithin(a, c, 0.0, 0.0)) << "corners touching";
  EXPECT_TRUE(BoxesOverlapWithin(a, c, 1e-9, 1e-9));
}

}  // namespace
