// Region preparation: contact nodes, holes told from blocked and unrelated
// contours, contour marks and box overlaps.
#include "mesh/pipeline/RegionPreparation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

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

TEST_F(Region, DefaultSwitchesKeepTheHoleListsAsBuilt) {
  // The holes of the union test below, without the union switch: no union,
  // no expansion; each list keeps its division markers and node data.
  Prepare(kOuter, {{{2, 2, 0}, {7, 2, 0}, {7, 4, 0}, {4, 4, 0}, {4, 7, 0}, {2, 7, 0}}, Box(5, 5, 6.5, 6.5)});
  const d4MeshPrep& d = *prep_->impl;
  ASSERT_EQ(d.holeNodeLists.size(), 2u);
  ASSERT_EQ(d.holeNodeData.size(), 2u);
  const std::size_t corners[2] = {6, 4};
  for (std::size_t h = 0; h < 2; ++h) {
    const List& hole = d.holeNodeLists[h];
    EXPECT_NE(std::find(hole.begin(), hole.end(), -2), hole.end()) << "hole " << h << " keeps its markers";
    EXPECT_EQ(d.holeNodeData[h].size(), hole.size() - 1) << "one record per item before the 0";
    const List plain = PlainNodeLoop(hole);
    std::set<std::int32_t> nodes;
    for (const std::int32_t v : plain)
      if (v > 0) nodes.insert(v);
    EXPECT_EQ(nodes.size(), corners[h]) << "hole " << h << ": its corners, no division node made";
  }
}

TEST_F(Region, UnionOfHolesWhoseBoxesOverlap) {
  // An L-shaped hole and a small hole in its notch: their boxes overlap, the
  // holes do not. With the union switch at 0 they are united into the same
  // two outlines, division points included.
  const std::vector<Point3D> ell{{2, 2, 0}, {7, 2, 0}, {7, 4, 0}, {4, 4, 0}, {4, 7, 0}, {2, 7, 0}};
  const std::vector<Point3D> square = Box(5, 5, 6, 6);
  SetContourUnionSwitch(0);
  Prepare(kOuter, {ell, square});
  SetContourUnionSwitch(1);
  const d4MeshPrep& d = *prep_->impl;
  ASSERT_EQ(d.holeNodeLists.size(), 2u);
  EXPECT_TRUE(d.holeNodeData.empty());
  EXPECT_EQ(d.holeUserNodes.size(), 2u);
  StaticInterface bridge(&mesher_.Provider().outer, nullptr, nullptr);
  std::vector<double> areas;
  for (const List& hole : d.holeNodeLists) {
    EXPECT_EQ(NodeContourOrientation(hole.data(), &StaticNodeCoordsNormalized), 1);
    std::vector<Point3D> points;
    for (const std::int32_t v : hole) {
      if (v == 0) break;
      ASSERT_GT(v, 0) << "plain node lists";
      Point3D p;
      StaticGetNode(v, &p.x, &p.y, &p.z);
      points.push_back(p);
    }
    double twice = 0.0;
    for (std::size_t k = 0; k < points.size(); ++k)
      twice += points[k].x * points[(k + 1) % points.size()].y - points[(k + 1) % points.size()].x * points[k].y;
    areas.push_back(-twice / 2.0);
    // Every node lies on the outline of the hole it came from; the L's long
    // sides bring their division points.
    const bool isEll = areas.back() > 2.0;
    const std::vector<Point3D>& from = isEll ? ell : square;
    for (const Point3D& p : points) EXPECT_EQ(PointOnPolygon3D(p, from), 1) << p.x << ", " << p.y;
    if (isEll) EXPECT_GT(points.size(), from.size());
  }
  std::sort(areas.begin(), areas.end());
  EXPECT_NEAR(areas[0], 1.0, 1e-12);
  EXPECT_NEAR(areas[1], 16.0, 1e-12);
}

// Hole lists made by hand, placed at an offset and a scale, in a structure
// whose outer box [-1, 6]^2 sets the run's tolerance as a meshing run does;
// areas and points are read back in the unplaced units.
class HoleUnion : public ::testing::Test {
 protected:
  void SetUp() override {
    tolerance_ = GetGeomTolerance();
    SetCurrentStructure(nullptr);
    MeshPipeline().normalizer.Clear();
    Place(0, 0, 1);
  }
  void TearDown() override {
    prep_.reset();
    si_.reset();
    SetGeomTolerance(tolerance_);
  }
  void Place(double x, double y, double scale) {
    prep_.reset();
    si_.reset();
    origin_ = Point3D(x, y, 0);
    scale_ = scale;
    SetGeomTolerance(1e-12 * scale);
    structure_ = std::make_unique<ModContour>();
    for (const Point3D& p : Box(-1, -1, 6, 6)) structure_->inputNodes.emplace_back(origin_ + scale_ * p);
    si_ = std::make_unique<StaticInterface>(structure_.get(), nullptr, nullptr);
    si_->Reset(structure_.get(), nullptr);
    prep_ = std::make_unique<MeshPrep>(structure_.get(), &options_, nullptr, nullptr, nullptr);
  }
  d4MeshPrep& Prep() { return *prep_->impl; }
  // The plain loop of nodes at the points, then 0.
  List Hole(const std::vector<Point3D>& points) {
    List loop;
    for (const Point3D& p : points) {
      const Point3D q = origin_ + scale_ * p;
      loop.push_back(StaticAddNode(q.x, q.y, 0.0, 1));
    }
    loop.push_back(0);
    return loop;
  }
  Point3D At(std::int32_t node) {
    Point3D p;
    StaticGetNode(node, &p.x, &p.y, &p.z);
    return (p - origin_) * (1.0 / scale_);
  }
  // The shoelace area of a plain loop, counter-clockwise positive.
  double SignedArea(const List& loop) {
    double twice = 0.0;
    const std::size_t n = loop.size() - 1;  // without the 0
    for (std::size_t k = 0; k < n; ++k) {
      const Point3D a = At(loop[k]), b = At(loop[(k + 1) % n]);
      twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2.0;
  }

  std::unique_ptr<ModContour> structure_;
  std::unique_ptr<StaticInterface> si_;
  std::unique_ptr<MeshPrep> prep_;
  QUARNOPT options_;
  Point3D origin_;
  double scale_ = 1.0;
  double tolerance_ = 0.0;
};

TEST_F(HoleUnion, OverlappingTouchingAndNestedHolesBecomeTheOutlinesOfTheirUnion) {
  const struct {
    const char* name;
    std::vector<std::vector<Point3D>> holes;
    std::vector<double> areas;  // of the loops, largest first
  } cases[] = {
      {"overlapping", {Box(0, 0, 2, 2), Box(1, 1, 3, 3)}, {7}},
      {"overlapping, one listed clockwise", {Box(0, 0, 2, 2), {{1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}}}, {7}},
      {"three in a chain", {Box(0, 0, 2, 2), Box(1, 1, 3, 3), Box(2.5, 0, 4, 1.5)}, {9}},
      {"sharing an edge", {Box(0, 0, 2, 1), Box(2, 0, 4, 1)}, {4}},
      {"sharing part of an edge", {Box(0, 0, 2, 2), Box(2, 1, 3, 3)}, {6}},
      {"nested", {Box(0, 0, 4, 4), Box(1, 1, 2, 3)}, {16}},
      {"meeting at a corner", {Box(0, 0, 1, 1), Box(1, 1, 2, 2)}, {1, 1}},
      {"apart, boxes overlapping",
       {{{0, 0, 0}, {5, 0, 0}, {5, 2, 0}, {2, 2, 0}, {2, 5, 0}, {0, 5, 0}}, Box(3, 3, 4, 4)},
       {16, 1}},
  };
  const struct {
    double x, y, scale;
  } placements[] = {{0, 0, 1}, {1e6, -2e6, 1}, {0, 0, 1e-6}, {0, 0, 1e6}, {-3e9, 1e9, 1e3}, {1e6, 1e6, 1e-3}};
  for (const auto& at : placements)
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "at (" << at.x << ", " << at.y << "), scale " << at.scale);
    Place(at.x, at.y, at.scale);
    d4MeshPrep& d = Prep();
    d.holeNodeLists.clear();
    d.holeNodeData.clear();
    for (const auto& h : c.holes) d.holeNodeLists.push_back(Hole(h));
    ASSERT_TRUE(d.UniteOverlappingHoles()) << c.name;
    ASSERT_EQ(d.holeNodeLists.size(), c.areas.size()) << c.name;
    EXPECT_TRUE(d.holeNodeData.empty()) << c.name;
    EXPECT_EQ(d.holeUserNodes.size(), c.areas.size()) << c.name;
    std::vector<double> areas;
    for (const List& loop : d.holeNodeLists) {
      ASSERT_GE(loop.size(), 4u) << c.name;
      EXPECT_EQ(loop.back(), 0) << c.name;
      const List nodes(loop.begin(), loop.end() - 1);
      for (std::size_t k = 0; k < nodes.size(); ++k) {
        EXPECT_GT(nodes[k], 0) << c.name << ": a plain list";
        EXPECT_NE(nodes[k], nodes[(k + 1) % nodes.size()]) << c.name << ": no node twice in a row";
      }
      EXPECT_EQ(NodeContourOrientation(loop.data(), &StaticNodeCoordsNormalized), 1) << c.name;
      areas.push_back(-SignedArea(loop));
    }
    std::sort(areas.rbegin(), areas.rend());
    // The nodes' own rounding far from the origin, in units of the holes.
    const double rounding = 1e-12 + 1e-14 * (std::fabs(at.x) + std::fabs(at.y)) / at.scale;
    for (std::size_t k = 0; k < areas.size(); ++k) EXPECT_NEAR(areas[k], c.areas[k], rounding * c.areas[k]) << c.name;
  }
}

TEST_F(HoleUnion, DivisionPointsOfFreeSegmentsJoinTheOutline) {
  // The first square's bottom edge carries one division point at (1, 0);
  // with the segment's divisions fixed by a shared segment it carries none.
  for (const std::int16_t mode : {1, 2}) {
    d4MeshPrep& d = Prep();
    List first = Hole(Box(0, 0, 2, 2));
    first.insert(first.begin() + 1, {-2, 1});
    d.holeNodeLists = {first, Hole(Box(1, 1, 3, 3))};
    d.holeNodeData.assign(2, {});
    d.holeNodeData[0].resize(first.size());
    d.holeNodeData[0][2].divisionMode = mode;
    ASSERT_TRUE(d.UniteOverlappingHoles());
    ASSERT_EQ(d.holeNodeLists.size(), 1u);
    const List& loop = d.holeNodeLists[0];
    const bool divided = std::any_of(loop.begin(), loop.end() - 1, [&](std::int32_t v) {
      return At(v).Distance({1, 0, 0}) == 0.0;
    });
    EXPECT_EQ(divided, mode == 1) << "division mode " << mode;
    EXPECT_NEAR(-SignedArea(loop), 7.0, 1e-12);
  }
}

TEST_F(HoleUnion, HolesApartAreLeftAsTheyAre) {
  d4MeshPrep& d = Prep();
  d.holeNodeLists = {Hole(Box(0, 0, 1, 1)), Hole(Box(1.5, 0, 2, 1))};
  d.holeNodeData.assign(2, {});
  const std::vector<List> before = d.holeNodeLists;
  EXPECT_FALSE(d.UniteOverlappingHoles());
  EXPECT_EQ(d.holeNodeLists, before);
  EXPECT_EQ(d.holeNodeData.size(), 2u);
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

// Several nodes of a piece inside one edge, in any order in the piece, go
// in along the edge; a piece whose box lies apart from the contour adds
// nothing.
TEST_F(Region, ContactNodesGoInAlongTheEdge) {
  mesher_.AddNodes(Ring(kOuter));
  mesher_.AddContour(Ring({{6, 0, 0}, {7, 2, 0}, {2, 0, 0}, {4, 0, 0}, {3, 1, 0}}));
  mesher_.AddContour(Ring({{20, 0, 0}, {22, 0, 0}, {21, 1, 0}}));
  SetCurrentStructure(&mesher_.Provider());
  QUARNOPT options;
  MeshPrep prep(&mesher_.Provider().outer, &options, nullptr, nullptr, nullptr);
  ModContour& c = mesher_.Provider().outer;
  prep.impl->InsertContactNodes(&c);
  std::vector<double> x;
  for (const ModContourNode& n : c.inputNodes) x.push_back(n.position.y == 0.0 ? n.position.x : -1.0);
  EXPECT_EQ(x, (std::vector<double>{0, 2, 4, 6, 10, -1, -1}));
  SetCurrentStructure(nullptr);
}

// A contour's own node near one of its other sides (5e-4 off a side 7 long,
// inside the side's band of 1e-4 of its length) lies apart from it as the
// contour drew it: taken onto the side, the contour would pass it twice. A
// hole meets itself among the provider's contours.
TEST_F(Region, AContoursOwnNodeIsNotTakenOntoItsOtherSide) {
  const std::vector<Point3D> hook = {{1, 1, 0}, {9, 1, 0}, {9, 5.9995, 0}, {8, 5.9995, 0}, {8, 4, 0},
                                     {3, 4, 0}, {3, 6, 0}, {9, 6, 0}, {9, 9, 0}, {1, 9, 0}};
  mesher_.AddNodes(Ring(kOuter));
  mesher_.AddContour(Ring(hook));
  SetCurrentStructure(&mesher_.Provider());
  QUARNOPT options;
  MeshPrep prep(&mesher_.Provider().outer, &options, nullptr, nullptr, nullptr);
  ModContour c;
  for (const Point3D& p : hook) c.inputNodes.emplace_back(p);
  prep.impl->InsertContactNodes(&c);
  EXPECT_EQ(c.inputNodes.size(), hook.size());
  SetCurrentStructure(nullptr);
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
