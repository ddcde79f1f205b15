#include "mesh/delaunay/MH_Loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "mesh/delaunay/GrowBitSet.h"
#include "mesh/delaunay/MH_RegularMesh.h"

namespace {

using Pts = std::vector<std::pair<double, double>>;

// A loop over new nodes of `mesh` at the given points.
MH_Loop& AddLoop(MH_RegularMesh& mesh, const Pts& pts, int16_t flags = 0) {
  MH_Loop loop(&mesh);
  for (const auto& [x, y] : pts) {
    MH_Node n(x, y, 0);
    n.kind = MH_KindInput;
    loop.AddNode(int32_t(mesh.nodes.Add(n)));
  }
  if (flags & MH_Loop::kHole) loop.SetHoleFlag(1);
  if (flags & MH_Loop::kSegment) loop.SetSegmentFlag(1);
  if (flags & MH_Loop::kNodeSet) loop.SetNodeSetFlag(1);
  // Room for every loop of a test, so references to earlier loops stay valid.
  if (mesh.loops.capacity() < 16) mesh.loops.reserve(16);
  mesh.loops.push_back(loop);
  return mesh.loops.back();
}

TEST(Loop, ClassifyPointAgainstASquare) {
  MH_RegularMesh mesh;
  MH_Loop& sq = AddLoop(mesh, {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  struct Case {
    double x, y;
    MH_PointClass expected;
  };
  using C = MH_PointClass;
  const Case cases[] = {{2, 2, C::Inside},       {0.5, 3.9, C::Inside}, {5, 2, C::Outside},
                        {-1, -1, C::Outside},    {2, 0, C::OnBoundary}, {4, 1.5, C::OnBoundary},
                        {4, 4, C::AtNode},       {1e-7, 0, C::AtNode},  {2, 4.5, C::Outside}};
  for (const Case& c : cases) EXPECT_EQ(sq.ClassifyPoint(MH_Node(c.x, c.y, 0)), c.expected) << c.x << "," << c.y;

  MH_Loop empty(&mesh);
  EXPECT_EQ(empty.ClassifyPoint(MH_Node(0, 0, 0)), MH_PointClass::Outside);
}

TEST(Loop, NodeAtWithoutOwnerOrOutOfRangeIsTheZeroedSpare) {
  MH_RegularMesh mesh;
  MH_Loop& loop = AddLoop(mesh, {{1, 1}, {2, 1}, {2, 2}});
  EXPECT_EQ(loop.NodeAt(1).x, 2.0);
  loop.NodeAt(1).x = 2.5;  // writes go to the driver's node
  EXPECT_EQ(mesh.nodes.At(1).x, 2.5);
  EXPECT_EQ(loop.NodeAt(3).x, 0.0);
  loop.AddNode(99);
  EXPECT_EQ(loop.NodeAt(3).y, 0.0);
  MH_Loop orphan;
  orphan.AddNode(0);
  EXPECT_EQ(orphan.NodeAt(0).x, 0.0);
}

TEST(Loop, SegmentsAndMarkedNodesByLoopKind) {
  MH_RegularMesh mesh;
  MH_Loop& contour = AddLoop(mesh, {{0, 0}, {1, 0}, {1, 1}});
  MH_Loop& open = AddLoop(mesh, {{5, 5}, {6, 6}}, MH_Loop::kSegment);
  MH_Loop& free = AddLoop(mesh, {{0.5, 0.2}, {0.6, 0.3}}, MH_Loop::kNodeSet);
  MH_SegmentArray segs;
  contour.AddSegments(segs);
  ASSERT_EQ(segs.Count(), 3u);
  EXPECT_EQ(segs.At(2).nodes[0], 2);
  EXPECT_EQ(segs.At(2).nodes[1], 0);  // the closing segment
  open.AddSegments(segs);
  EXPECT_EQ(segs.Count(), 4u);
  free.AddSegments(segs);
  EXPECT_EQ(segs.Count(), 4u);

  GrowBitSet set;
  contour.MarkNodes(set);
  free.MarkNodes(set);
  open.MarkNodes(set);
  EXPECT_EQ(set.Count(), 5u);
  EXPECT_TRUE(set.Test(1));
  EXPECT_FALSE(set.Test(6));  // node-set nodes are not marked
}

TEST(Loop, HolePointLiesInsideEvenForSlivers) {
  MH_RegularMesh mesh;
  MH_Loop& hole = AddLoop(mesh, {{2, 2}, {2, 3}, {3, 3}, {3, 2}}, MH_Loop::kHole);
  ASSERT_TRUE(hole.FindHolePoint());
  EXPECT_EQ(hole.HolePoint().kind, MH_KindHolePoint);
  EXPECT_EQ(hole.ClassifyPoint(hole.HolePoint()), MH_PointClass::Inside);

  // A thin sliver: the probes at 0.1 edge length and the node average fall
  // outside; the scan line still finds its inside.
  MH_Loop& sliver = AddLoop(mesh, {{0, 0}, {10, 0.001}, {20, 0}, {10, 0.0005}}, MH_Loop::kHole);
  ASSERT_TRUE(sliver.FindHolePoint());
  EXPECT_EQ(sliver.ClassifyPoint(sliver.HolePoint()), MH_PointClass::Inside);

  // A hole one probe wide: the right probe of its first (long) edge lands on
  // the opposite edge, inside only by rounding once the nodes sit on the
  // run's quantum. Such a point carves the wrong side; the hole point must
  // keep clear of every edge.
  MH_Loop& narrow = AddLoop(mesh,
                            {{7.315406059147171, 8.9410518479128456},
                             {7.315406059147171, 17.069280799204016},
                             {8.1282289542762882, 17.069280799204016},
                             {8.1282289542762882, 8.9410518479128456}},
                            MH_Loop::kHole);
  narrow.Straighten(1e-11);
  ASSERT_TRUE(narrow.FindHolePoint());
  const MH_Node& p = narrow.HolePoint();
  EXPECT_EQ(narrow.ClassifyPoint(p), MH_PointClass::Inside);
  EXPECT_GT(std::min({p.x - 7.315406059147171, 8.1282289542762882 - p.x, p.y - 8.9410518479128456,
                      17.069280799204016 - p.y}),
            1e-3);

  // A hole without area has no inside point: reported, hole point cleared.
  MH_Loop& flat = AddLoop(mesh, {{0, 5}, {1, 5}, {2, 5}}, MH_Loop::kHole);
  EXPECT_FALSE(flat.FindHolePoint());
  EXPECT_EQ(flat.HolePoint().kind, MH_KindPlain);
}

// A contour that touches itself at a node: one point in each pocket, inside
// it and outside the contour, whichever node the contour is drawn from and
// whichever way round a pocket is walked; none for a piece hanging out.
TEST(Loop, SelfTouchingContourGetsOnePointInEachPocket) {
  // Square 0..10; node 1 = (5, 0) on its lower edge, with a pocket up to
  // (5, 5) through 2, 3, 4, a second one to the right through 5, 6, and an
  // ear below through 7, 8.
  const Pts pts = {{0, 0},  {5, 0},    {6, 3},      {5, 5},      {4, 3},   {7, 0.7},
                   {6.5, 1.3}, {5.5, -2}, {4.5, -2}, {10, 0}, {10, 10}, {0, 10}};
  const std::vector<Pts> pockets = {{{5, 0}, {6, 3}, {5, 5}, {4, 3}}, {{5, 0}, {7, 0.7}, {6.5, 1.3}}};
  auto inside = [](const Pts& poly, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
      const auto [xi, yi] = poly[i];
      const auto [xj, yj] = poly[j];
      if ((yi > y) != (yj > y) && x < xj + (y - yj) * (xi - xj) / (yi - yj)) in = !in;
    }
    return in;
  };
  struct Case {
    const char* name;
    std::vector<int> order;
    int pockets;
  };
  const Case cases[] = {
      {"pocket drawn between the visits", {0, 1, 4, 3, 2, 1, 9, 10, 11}, 1},
      {"pocket walked the other way round", {0, 1, 2, 3, 4, 1, 9, 10, 11}, 1},
      {"drawn from the pinch node, pocket first", {1, 4, 3, 2, 1, 9, 10, 11, 0}, 1},
      {"drawn from the pinch node, pocket last", {1, 9, 10, 11, 0, 1, 4, 3, 2}, 1},
      {"two pockets at the node", {0, 1, 4, 3, 2, 1, 6, 5, 1, 9, 10, 11}, 2},
      {"two pockets, drawn from the node", {1, 6, 5, 1, 9, 10, 11, 0, 1, 4, 3, 2}, 2},
      {"an ear hanging out", {0, 1, 8, 7, 1, 9, 10, 11}, 0},
      {"an ear, drawn from the pinch node", {1, 9, 10, 11, 0, 1, 8, 7}, 0},
      {"an ear and a pocket", {0, 1, 8, 7, 1, 4, 3, 2, 1, 9, 10, 11}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MH_RegularMesh mesh;
    std::vector<int32_t> ids;
    for (const auto& [x, y] : pts) ids.push_back(int32_t(mesh.nodes.Add(MH_Node(x, y, 0))));
    MH_Loop loop(&mesh);
    for (int k : c.order) loop.AddNode(ids[size_t(k)]);
    loop.Straighten(1e-12);
    EXPECT_TRUE(loop.HasHolePoints());
    loop.FindPocketHolePoints();
    ASSERT_EQ(loop.HolePointCount(), uint32_t(c.pockets));
    std::vector<int> found(pockets.size(), 0);
    for (uint32_t k = 0; k < loop.HolePointCount(); ++k) {
      const MH_Node* p = loop.HolePointAt(k);
      EXPECT_EQ(p->kind, MH_KindHolePoint);
      EXPECT_EQ(loop.ClassifyPoint(*p), MH_PointClass::Outside);
      for (size_t j = 0; j < pockets.size(); ++j) found[j] += inside(pockets[j], p->x, p->y);
    }
    EXPECT_EQ(found[0] + found[1], c.pockets) << "a point outside the pockets";
    EXPECT_LE(std::max(found[0], found[1]), 1) << "two points in one pocket";
  }
  EXPECT_EQ(MH_Loop().HolePointAt(0), nullptr);

  // The two pockets as one hole that touches itself: a point in each lobe,
  // inside the hole.
  {
    MH_RegularMesh mesh;
    std::vector<int32_t> ids;
    for (const auto& [x, y] : pts) ids.push_back(int32_t(mesh.nodes.Add(MH_Node(x, y, 0))));
    MH_Loop hole(&mesh);
    hole.SetHoleFlag(1);
    for (int k : {2, 3, 4, 1, 6, 5, 1}) hole.AddNode(ids[size_t(k)]);
    hole.Straighten(1e-12);
    hole.FindPocketHolePoints();
    ASSERT_EQ(hole.HolePointCount(), 2u);
    for (uint32_t k = 0; k < 2; ++k) {
      const MH_Node* p = hole.HolePointAt(k);
      EXPECT_EQ(hole.ClassifyPoint(*p), MH_PointClass::Inside);
      EXPECT_TRUE(inside(pockets[k == 0 ? 0 : 1], p->x, p->y) != inside(pockets[k == 0 ? 1 : 0], p->x, p->y));
    }
    EXPECT_NE(inside(pockets[0], hole.HolePointAt(0)->x, hole.HolePointAt(0)->y),
              inside(pockets[0], hole.HolePointAt(1)->x, hole.HolePointAt(1)->y));
  }

  // A node set that lists a node twice is no contour: no pocket flag.
  MH_RegularMesh mesh;
  std::vector<int32_t> ids;
  for (const auto& [x, y] : pts) ids.push_back(int32_t(mesh.nodes.Add(MH_Node(x, y, 0))));
  MH_Loop set(&mesh);
  set.SetNodeSetFlag(1);
  for (int k : {0, 0, 2}) set.AddNode(ids[k]);
  set.Straighten(1e-12);
  EXPECT_FALSE(set.HasHolePoints());
}

// Division points of a straight edge, off their line by rounding, end on it;
// a node off the line by more than rounding is a corner and stays, however
// flat the corner or short its legs.
TEST(Loop, StraightenMovesOnlyNodesWithinRoundingOfTheLine) {
  MH_RegularMesh mesh;
  MH_Loop& loop = AddLoop(mesh, {{0, 0}, {1, 1e-12}, {2, 0}, {3, 5e-9}, {4, 1}, {1, 1e-9}});
  loop.Straighten(1e-12);
  EXPECT_EQ(mesh.nodes.At(1).y, 0.0);
  EXPECT_EQ(mesh.nodes.At(2).y, 0.0);
  EXPECT_EQ(mesh.nodes.At(3).y, 5e-9);  // a corner of a flat angle
  EXPECT_EQ(mesh.nodes.At(5).y, 1e-9);

  // A rectangle 10 x 0.001: every node is a corner (the short legs are far
  // beyond rounding), so the area stays 0.01.
  const Pts thin = {{0, 0}, {10, 0}, {10, 0.001}, {0, 0.001}};
  MH_Loop& rect = AddLoop(mesh, thin);
  rect.Straighten(1e-11);
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(rect.NodeAt(k).x, thin[k].first) << k;
    EXPECT_EQ(rect.NodeAt(k).y, thin[k].second) << k;
  }

  // A two-node user segment is only rounded to the quantum; a longer open
  // polyline keeps its two ends.
  MH_Loop& seg = AddLoop(mesh, {{0.123456, 1.0000004}, {7, 8}}, MH_Loop::kSegment);
  seg.Straighten(1e-3);
  EXPECT_NEAR(seg.NodeAt(0).x, 0.123, 1e-15);
  EXPECT_NEAR(seg.NodeAt(0).y, 1.0, 1e-15);
  MH_Loop& line = AddLoop(mesh, {{0, 2e-12}, {1, 0}, {2, 1e-12}}, MH_Loop::kSegment);
  line.Straighten(1e-12);
  EXPECT_EQ(line.NodeAt(0).y, 2e-12);
  EXPECT_EQ(line.NodeAt(2).y, 1e-12);
  EXPECT_NEAR(line.NodeAt(1).y, 1.5e-12, 1e-27);

  // Free nodes in a row are not a run.
  MH_Loop& set = AddLoop(mesh, {{0, 0}, {1, 1e-12}, {2, 0}}, MH_Loop::kNodeSet);
  set.Straighten(1e-12);
  EXPECT_EQ(set.NodeAt(1).y, 1e-12);
}

// The bottom edge runs from position 5 through position 0 to position 2: one
// run across the loop's start, straightened onto y = 0.
TEST(Loop, StraightenRunsAcrossTheStart) {
  MH_RegularMesh mesh;
  MH_Loop& loop = AddLoop(
      mesh, {{0, 1e-12}, {1, 0}, {2, 0}, {2, 5}, {-3, 5}, {-3, 0}, {-2, 2e-12}, {-1, 0}});
  loop.Straighten(1e-12);
  for (int k : {0, 1, 2, 5, 6, 7}) EXPECT_EQ(mesh.nodes.At(k).y, 0.0) << k;
  EXPECT_EQ(mesh.nodes.At(3).y, 5.0);
}

}  // namespace
