#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "FakePrep.h"
#include "mesh/prep/MeshSegmentsSynchronizer.h"
#include "modeller/kernel/DefEdge.h"

namespace {

const double kPi = std::acos(-1.0);

Point3D OnDome(double angle, double r = 2.0) { return {2 + r * std::cos(angle), 2 + r * std::sin(angle), 0}; }

// A 4 x 2 rectangle whose top is a half circle of radius 2 about (2, 2). The
// input nodes include two polygon vertices on the arc; the chain's arc piece
// spans them and asks for fine division.
struct Dome {
  std::vector<ModContourNode> nodes;
  ModSegmentList chain;
  explicit Dome(const Point3D& at = Point3D()) {
    for (const Point3D& p : {Point3D(0, 0, 0), Point3D(4, 0, 0), Point3D(4, 2, 0), OnDome(kPi / 3),
                             OnDome(2 * kPi / 3), Point3D(0, 2, 0)})
      nodes.emplace_back(p + at);
    chain.push_back(std::make_unique<ModSegmentLine>(Point3D(0, 0, 0) + at));
    chain.push_back(std::make_unique<ModSegmentLine>(Point3D(4, 0, 0) + at));
    auto arc = std::make_unique<ModSegmentArc>(Point3D(4, 2, 0) + at, Point3D(2, 4, 0) + at);
    arc->division.fine = 1;
    chain.push_back(std::move(arc));
    chain.push_back(std::make_unique<ModSegmentLine>(Point3D(0, 2, 0) + at));
    chain.push_back(std::make_unique<ModSegmentLine>(Point3D(0, 0, 0) + at));
  }
  // The input nodes as structure nodes 1 to 6 of prep; their loop.
  std::vector<std::int32_t> Loop(FakePrep& prep) const {
    std::vector<std::int32_t> loop;
    for (const ModContourNode& n : nodes) loop.push_back(prep.Add({n.position})[0]);
    loop.push_back(0);
    return loop;
  }
};

// Element size 0.5: an arc piece of length L gets (int)(L / 0.375 - 0.5)
// pieces, at least as many as its sweep asks.
class Synchronizer : public ::testing::Test {
 protected:
  void SetUp() override { prep.options.targetSize = 0.5; }
  FakePrep prep;
  MeshSegmentsSynchronizer& sync = prep.synchronizer;
};

// Angles about (2, 2) of the loop's run from node 3 to node 6, checking that
// every node of it lies on the circle.
std::vector<double> ArcRun(FakePrep& prep, const std::vector<std::int32_t>& loop) {
  std::vector<double> angles;
  const auto from = std::find(loop.begin(), loop.end(), 3), to = std::find(loop.begin(), loop.end(), 6);
  EXPECT_TRUE(from < to);
  for (auto it = from; it != loop.end() && it <= to; ++it) {
    Point3D p;
    EXPECT_TRUE(prep.GetNode(*it, p));
    EXPECT_NEAR(p.Distance({2, 2, 0}), 2.0, 1e-9) << "node " << *it;
    angles.push_back(std::atan2(p.y - 2, p.x - 2));
  }
  return angles;
}

TEST_F(Synchronizer, ArcRunFollowsTheTrueArcThroughExtraNodes) {
  const Dome d;
  sync.StoreOuterContour(d.nodes, d.chain);
  std::vector<std::int32_t> loop = d.Loop(prep);
  prep.outerNodeLoop = loop;
  const std::int32_t extra = prep.Add({OnDome(1.0)})[0];
  EXPECT_EQ(sync.SynchronizeContour(0, loop, {extra}, nullptr), 1);

  // 1, 2, 3, then 3 + 1 + 9 nodes on the arc (pieces 0..1 and 1..pi of 4 and
  // 10 divisions), 6, 0.
  ASSERT_EQ(loop.size(), 18u);
  EXPECT_EQ(std::vector<std::int32_t>(loop.begin(), loop.begin() + 3), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(loop[16], 6);
  EXPECT_EQ(loop[17], 0);
  EXPECT_EQ(loop[6], extra);
  const std::vector<double> angles = ArcRun(prep, loop);
  ASSERT_EQ(angles.size(), 15u);
  for (std::size_t i = 1; i < angles.size(); ++i) EXPECT_GT(angles[i], angles[i - 1]) << i;
  EXPECT_NEAR(angles[4] - angles[3], 0.25, 1e-9);
  EXPECT_NEAR(angles[5] - angles[4], (kPi - 1.0) / 10.0, 1e-9);
  // The polygon vertices inside the arc are no longer fixed vertices.
  EXPECT_EQ(prep.outerNodeLoop, (std::vector<std::int32_t>{1, 2, 3, 6, 0}));
  EXPECT_EQ(prep.insertCalls, 1);  // only for the full list
}

TEST_F(Synchronizer, ReversedLoopIsHandedBackReversed) {
  const Dome d;
  sync.StoreOuterContour(d.nodes, d.chain);
  std::vector<std::int32_t> loop = d.Loop(prep);
  std::reverse(loop.begin(), loop.end() - 1);  // 6, 5, 4, 3, 2, 1, 0
  EXPECT_EQ(sync.SynchronizeContour(0, loop, {}, nullptr), 1);
  ASSERT_GE(loop.size(), 5u);
  EXPECT_EQ(loop[0], 6);
  EXPECT_EQ(loop[loop.size() - 3], 2);
  EXPECT_EQ(loop[loop.size() - 2], 1);
  std::vector<std::int32_t> forward(loop);
  std::reverse(forward.begin(), forward.end() - 1);
  const std::vector<double> angles = ArcRun(prep, forward);
  // One arc piece of length 2 pi: (int)(16.76 - 0.5) = 16 divisions.
  ASSERT_EQ(angles.size(), 17u);
  for (std::size_t i = 1; i < angles.size(); ++i) EXPECT_NEAR(angles[i] - angles[i - 1], kPi / 16, 1e-9);
}

TEST_F(Synchronizer, LoopsThatCannotBeSynchronisedOnlyGetTheirExtraNodes) {
  const Dome d;
  sync.StoreOuterContour(d.nodes, d.chain);
  const std::vector<std::int32_t> original = d.Loop(prep);
  const std::int32_t onBottom = prep.Add({{1, 0, 0}})[0];

  // skipSync, or no helpers: untouched, nothing inserted.
  std::vector<std::int32_t> loop = original;
  prep.options.skipSync = 1;
  EXPECT_EQ(sync.SynchronizeContour(0, loop, {onBottom}, nullptr), 1);
  prep.options.skipSync = 0;
  prep.helpers = false;
  EXPECT_EQ(sync.SynchronizeContour(0, loop, {onBottom}, nullptr), 1);
  prep.helpers = true;
  EXPECT_EQ(loop, original);
  EXPECT_EQ(prep.insertCalls, 0);

  const std::vector<std::int32_t> withExtra = {1, onBottom, 2, 3, 4, 5, 6, 0};
  // An index beyond the tables.
  EXPECT_EQ(sync.SynchronizeContour(3, loop, {onBottom}, nullptr), 1);
  EXPECT_EQ(loop, withExtra);
  // A node moved off its stored place: the list is put back and only gets the extra node.
  loop = original;
  prep.nodes[2].y += 0.1;
  EXPECT_EQ(sync.SynchronizeContour(0, loop, {onBottom}, nullptr), 1);
  EXPECT_EQ(loop, withExtra);
  prep.nodes[2].y -= 0.1;
  // Without flagged segments.
  Dome plain;
  dynamic_cast<ModSegmentArc*>(plain.chain[2])->division.fine = 0;
  sync.StoreOuterContour(plain.nodes, plain.chain);
  loop = original;
  EXPECT_EQ(sync.SynchronizeContour(0, loop, {onBottom}, nullptr), 1);
  EXPECT_EQ(loop, withExtra);
  EXPECT_EQ(prep.insertCalls, 3);
}

// A preparation whose holes keep their own vertex lists.
class HoleVertexPrep : public FakePrep {
 public:
  std::vector<std::int32_t>* ContourVertexNodes(std::int32_t k) override {
    if (k >= 1 && static_cast<std::size_t>(k) <= holeVertices.size())
      return &holeVertices[static_cast<std::size_t>(k) - 1];
    return FakePrep::ContourVertexNodes(k);
  }
  std::vector<std::vector<std::int32_t>> holeVertices;
};

TEST(SynchronizerHoles, ArcInteriorNodesAreReleasedFromTheirOwnContour) {
  HoleVertexPrep prep;
  prep.options.targetSize = 0.5;
  const Dome outer, hole(Point3D(10, 0, 0));
  prep.synchronizer.StoreOuterContour(outer.nodes, outer.chain);
  prep.synchronizer.StoreHoleContour(0, hole.nodes, hole.chain);
  const std::vector<std::int32_t> outerLoop = outer.Loop(prep);
  prep.outerNodeLoop = outerLoop;
  std::vector<std::int32_t> loop = hole.Loop(prep);  // nodes 7 to 12
  prep.holeVertices = {loop};
  EXPECT_EQ(prep.synchronizer.SynchronizeContour(1, loop, {}, nullptr), 1);
  EXPECT_EQ(prep.holeVertices[0], (std::vector<std::int32_t>{7, 8, 9, 12, 0}));
  EXPECT_EQ(prep.outerNodeLoop, outerLoop);
  EXPECT_GT(loop.size(), 7u);
  const auto* segments = prep.synchronizer.GetHoleSegments(0);
  EXPECT_EQ(segments, &prep.synchronizer.storedSegments[1]);
  EXPECT_EQ(prep.synchronizer.GetHoleSegments(1), nullptr);
}

TEST_F(Synchronizer, StoringAndFindingPointsOnStoredArcs) {
  const Dome d, far(Point3D(10, 0, 0));
  sync.StoreOuterContour(d.nodes, d.chain);
  sync.StoreHoleContour(0, far.nodes, far.chain);
  // Storing again replaces the chain.
  sync.StoreHoleContour(0, far.nodes, far.chain);
  EXPECT_EQ(sync.storedSegments[1].size(), far.chain.size());
  const double tol = GetGeomTolerance();
  EXPECT_EQ(sync.FindPointContour(OnDome(1.2)), 0);
  EXPECT_EQ(sync.FindPointContour(OnDome(1.2, 2.0 + 50 * tol)), 0);
  EXPECT_EQ(sync.FindPointContour(OnDome(1.2) + Point3D(10, 0, 0)), 1);
  EXPECT_EQ(sync.FindPointContour({2, 0, 0}), -1);   // on a straight piece
  EXPECT_EQ(sync.FindPointContour(OnDome(-1.0)), -1);  // on the circle, off the arc
  // Storing index 0 again drops the holes.
  sync.StoreOuterContour(d.nodes, d.chain);
  EXPECT_EQ(sync.FindPointContour(OnDome(1.2) + Point3D(10, 0, 0)), -1);
  EXPECT_EQ(sync.GetHoleSegments(0), nullptr);
}

TEST_F(Synchronizer, SplittingPiecesAtNodes) {
  ModSegmentList chain;
  chain.push_back(std::make_unique<ModSegmentLine>(Point3D(0, 0, 0)));
  chain.push_back(std::make_unique<ModSegmentArc>(Point3D(2, 0, 0), OnDome(-kPi / 4)));
  chain.push_back(std::make_unique<ModSegmentLine>(Point3D(4, 2, 0)));
  // Straight piece: only the position along it counts.
  const std::int32_t beside = prep.Add({{1, 0.3, 0}})[0];
  sync.SplitSegmentsAtNode(chain, beside, false, true);
  ASSERT_EQ(chain.size(), 4u);
  EXPECT_EQ(chain[1]->point.y, 0.3);
  // A node within tol of a piece end splits nothing.
  sync.SplitSegmentsAtNode(chain, prep.Add({{2, 2e-11, 0}})[0], false, true);
  EXPECT_EQ(chain.size(), 4u);
  // Arc piece (the quarter circle from (2, 0) to (4, 2) about (2, 2)): two
  // arcs meeting at the node, each through the middle of its part.
  const std::int32_t on = prep.Add({OnDome(-0.3)})[0];
  sync.SplitSegmentsAtNode(chain, on, false, false);
  ASSERT_EQ(chain.size(), 5u);
  const auto* a = dynamic_cast<const ModSegmentArc*>(chain[2]);
  const auto* b = dynamic_cast<const ModSegmentArc*>(chain[3]);
  ASSERT_TRUE(a != nullptr && b != nullptr);
  EXPECT_NEAR(a->through.Distance(OnDome(0.5 * (-kPi / 2 - 0.3))), 0.0, 1e-9);
  EXPECT_NEAR(b->point.Distance(OnDome(-0.3)), 0.0, 1e-12);
  EXPECT_NEAR(b->through.Distance(OnDome(-0.15)), 0.0, 1e-9);
  // A node off the circle is taken only when loose.
  const std::int32_t off = prep.Add({OnDome(-1.2, 2.1)})[0];
  sync.SplitSegmentsAtNode(chain, off, false, true);
  EXPECT_EQ(chain.size(), 5u);
  sync.SplitSegmentsAtNode(chain, off, true, true);
  EXPECT_EQ(chain.size(), 6u);
  EXPECT_NEAR(chain[3]->point.Distance(OnDome(-1.2, 2.1)), 0.0, 1e-12);
}

TEST_F(Synchronizer, BentSplitNearAnArcEndIsRefused) {
  ModSegmentList chain;
  chain.push_back(std::make_unique<ModSegmentArc>(Point3D(4, 2, 0), Point3D(2, 4, 0)));
  chain.push_back(std::make_unique<ModSegmentLine>(Point3D(0, 2, 0)));
  // 0.01 rad from the start (inside 1% of the length), 2.5% off the circle:
  // the short piece's circle is far from the arc's.
  sync.SplitSegmentsAtNode(chain, prep.Add({OnDome(0.01, 2.05)})[0], true, true);
  EXPECT_EQ(chain.size(), 2u);
  // The same offset away from the ends is taken.
  sync.SplitSegmentsAtNode(chain, prep.Add({OnDome(1.5, 2.05)})[0], true, true);
  EXPECT_EQ(chain.size(), 3u);
}

UserEleDataN2 ArcRecord(const Point3D& a, const Point3D& through, const Point3D& b) {
  UserEleDataN2 r(a.XY(), b.XY(), 5, 2, 7);
  r.throughPoint = through.XY();
  r.isArc = true;
  return r;
}

TEST_F(Synchronizer, UserLinesSplitAtPointsAndCrossings) {
  // An arc record split at a point on it: two arcs keeping the source fields.
  std::vector<UserEleDataN2> records = {ArcRecord({4, 2, 0}, {2, 4, 0}, {0, 2, 0})};
  sync.SplitUserLineAtPoints(0, records, {OnDome(1.0).XY()});
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[0].isArc && records[1].isArc);
  EXPECT_NEAR(Point2D(records[0].second).Distance(OnDome(1.0).XY()), 0.0, 1e-12);
  EXPECT_NEAR(Point2D(records[1].first).Distance(OnDome(1.0).XY()), 0.0, 1e-12);
  EXPECT_NEAR(Point2D(records[1].second).Distance({0, 2}), 0.0, 1e-12);
  for (const UserEleDataN2& r : records) {
    EXPECT_EQ(r.source, 5);
    EXPECT_EQ(r.item, 2);
    EXPECT_EQ(r.index, 7);
    EXPECT_NEAR(Point2D(r.throughPoint).Distance({2, 2}), 2.0, 1e-9);
  }
  // Straight records are not converted.
  std::vector<UserEleDataN2> straight = {UserEleDataN2(Node2(0, 0), Node2(4, 0), 1, 1, 1)};
  sync.SplitUserLineAtPoints(0, straight, {{2, 0}});
  EXPECT_EQ(straight.size(), 1u);

  // An arc and a line crossing at (2, 4), in one list: both split there.
  std::vector<UserEleDataN2> lines = {ArcRecord({4, 2, 0}, {2, 4, 0}, {0, 2, 0}),
                                      UserEleDataN2(Node2(2, 1), Node2(2, 6), 3, 0, 1)};
  sync.SplitUserLinesAtCrossing(0, 1, lines, lines);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NEAR(Point2D(lines[0].second).Distance({2, 4}), 0.0, 1e-9);
  EXPECT_NEAR(Point2D(lines[1].second).Distance({2, 4}), 0.0, 1e-9);
  EXPECT_TRUE(lines[0].isArc && lines[2].isArc);
  EXPECT_FALSE(lines[1].isArc || lines[3].isArc);
  EXPECT_EQ(lines[1].source, 3);
  EXPECT_EQ(lines[3].source, 3);

  // Lines that only touch at a shared end are not split.
  std::vector<UserEleDataN2> touching = {ArcRecord({4, 2, 0}, {2, 4, 0}, {0, 2, 0}),
                                         UserEleDataN2(Node2(0, 2), Node2(-3, 5), 3, 0, 1)};
  sync.SplitUserLinesAtCrossing(0, 1, touching, touching);
  EXPECT_EQ(touching.size(), 2u);
}

TEST_F(Synchronizer, UserArcsAreClippedToTheRegion) {
  // The region: a 10 x 10 square, stored as straight pieces, its loop made of
  // structure nodes 1 to 4.
  std::vector<ModContourNode> nodes;
  ModSegmentList square;
  for (const Point3D& p : {Point3D(0, 0, 0), Point3D(10, 0, 0), Point3D(10, 10, 0), Point3D(0, 10, 0)}) {
    nodes.emplace_back(p);
    square.push_back(std::make_unique<ModSegmentLine>(p));
  }
  square.push_back(std::make_unique<ModSegmentLine>(Point3D(0, 0, 0)));
  sync.StoreOuterContour(nodes, square);
  prep.outerNodeLoop = {1, 2, 3, 4, 0};
  prep.Add({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});

  // An arc from outside through the square back outside (circle of radius
  // 5 about (13, 5)): only its piece inside is kept, and its ends, on the
  // boundary, become user points there.
  std::vector<UserEleDataN2> records;
  const auto on = [](double a) { return Point3D(13 + 5 * std::cos(a), 5 + 5 * std::sin(a), 0); };
  EXPECT_TRUE(sync.ClipUserArcToRegion(on(2.0), on(4.2), on(kPi), records));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].isArc);
  EXPECT_NEAR(records[0].first.x, 10.0, 1e-9);
  EXPECT_NEAR(records[0].second.x, 10.0, 1e-9);
  EXPECT_NEAR(std::fabs(records[0].first.y - 5), 4.0, 1e-9);
  EXPECT_NEAR(Point2D(records[0].throughPoint).Distance({8, 5}), 0.0, 1e-9);
  EXPECT_EQ(prep.outerUserNodes.size(), 2u);

  // An arc crossing nothing: false, nothing appended.
  records.clear();
  EXPECT_FALSE(sync.ClipUserArcToRegion({2, 5, 0}, {8, 5, 0}, {5, 8, 0}, records));
  EXPECT_TRUE(records.empty());
}

TEST_F(Synchronizer, UserArcOnAStoredArc) {
  const Dome d;
  sync.StoreOuterContour(d.nodes, d.chain);
  DefEdge item;
  item.curveKind = DefCurveKind::Arc;
  item.points = {OnDome(0.2), OnDome(0.9), OnDome(1.4)};
  item.curvePoint = OnDome(0.6);
  EXPECT_TRUE(sync.IsUserArcOnStoredArc(item));
  item.curveKind = DefCurveKind::None;
  EXPECT_FALSE(sync.IsUserArcOnStoredArc(item));
  item.curveKind = DefCurveKind::Arc;
  item.curvePoint = OnDome(0.6, 2.1);
  EXPECT_FALSE(sync.IsUserArcOnStoredArc(item));
  item.points.resize(1);
  EXPECT_FALSE(sync.IsUserArcOnStoredArc(item));
}

}  // namespace
