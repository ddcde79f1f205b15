// Graded node generation: records, the proximity test, edge filling, the ring
// schedule and whole runs over a square with one or two refinement nodes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "EngineListFixture.h"
#include "EngineTestStore.h"
#include "geometry/Point2D.h"
#include "mesh/engines/EngineState.h"
#include "mesh/engines/GradedNodes.h"
#include "mesh/engines/GradedRun.h"
#include "mesh/engines/SegmentLists.h"

namespace {

constexpr double kPi = std::numbers::pi;

std::map<std::int32_t, double>& Spacings() {
  static std::map<std::int32_t, double> s;
  return s;
}
std::int16_t GetNode(std::int32_t n, double* x, double* y) { return EngineGetBridge().getNodeNormalized(n, x, y); }
std::int32_t AddNode(double x, double y, std::int16_t f) { return EngineGetBridge().addNodeDenormalized(x, y, f); }
std::int16_t NodeSpacing(std::int32_t n, double* x, double* y, double* h) {
  auto it = Spacings().find(n);
  if (it == Spacings().end() || GetNode(n, x, y) != 0) return -1;
  *h = it->second;
  return 0;
}
std::int16_t AlwaysStop() { return 1; }
// Answers 1 at the poll where the count runs out.
long pollsLeft = 0;
std::int16_t StopWhenCounted() { return --pollsLeft == 0 ? 1 : 0; }

TEST(GradedRecords, StoreGrowsByChunksAndThePollAnswersTheSlots) {
  GradedNodeStore store;
  ASSERT_TRUE(store.Open());
  EXPECT_EQ(store.ChunkSlots(), 10);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(store.Append(GradedNode{double(i), 0, 0, -1, 0}));
  EXPECT_EQ(store.ChunkCount(), 1);
  ASSERT_TRUE(store.Append(GradedNode{}));
  EXPECT_EQ(store.ChunkCount(), 2);
  for (int i = 101; i < 1000; ++i) ASSERT_TRUE(store.Append(GradedNode{}));
  EXPECT_EQ(store.ChunkSlots(), 10);
  ASSERT_TRUE(store.Append(GradedNode{}));
  EXPECT_EQ(store.ChunkSlots(), 11);
  EXPECT_EQ(store.GradedNodeAt(99)->x, 99.0);
  EXPECT_EQ(store.GradedNodeAt(store.Size()), nullptr);

  GradedRun run(5, nullptr, nullptr, &AddNode, &GetNode, &NodeSpacing);
  GradedNode out;
  EXPECT_EQ(run.ReadGradedNode(0, &out), 101);

  GradedState& g = Engines().graded;
  g.cancel = NoCallback;
  g.poll = NoCallback;
  EXPECT_EQ(GradedCancelled(), 0);
  g.cancel = &AlwaysStop;
  EXPECT_EQ(GradedCancelled(), 107);
  g.cancel = NoCallback;
}

TEST(GradedRun, FillSegmentPlacesNodesOnlyWhereTheStepKeepsSixtyFivePercent) {
  GradedRun run(5, nullptr, nullptr, &AddNode, &GetNode, &NodeSpacing);
  struct Case {
    double length;
    std::vector<double> at;
  } cases[] = {{1.2, {}}, {1.3, {0.65}}, {2.0, {2.0 / 3, 4.0 / 3}}, {0.9, {}}};
  for (const Case& c : cases) {
    run.store.Close();
    const GradedNode a{0, 0, 1.0, 1, 0};
    const GradedNode b{c.length, 0, 0.0, 1, 0};
    ASSERT_EQ(run.FillSegment(a, b), 0);
    ASSERT_EQ(run.store.Size(), static_cast<int>(c.at.size())) << c.length;
    for (std::size_t i = 0; i < c.at.size(); ++i) {
      EXPECT_NEAR(run.store.GradedNodeAt(i)->x, c.at[i], 1e-12);
      EXPECT_EQ(run.store.GradedNodeAt(i)->spacing, 1.0);
      EXPECT_EQ(run.store.GradedNodeAt(i)->emit, 1);
    }
  }
  EXPECT_EQ(run.FillSegment(GradedNode{0, 0, 0, 1, 0}, GradedNode{3, 0, 0, 1, 0}), 103);
}

TEST(GradedRun, ProximityRejectsNodesAndConstraintsCloserThanSixTenthsOfTheSpacing) {
  EngineTestStore store;
  GradedRun run(5, nullptr, nullptr, &AddNode, &GetNode, &NodeSpacing);
  ASSERT_EQ(run.StoreGradedNode(GradedNode{0, 0, 1, -1, 0}), 0);
  EXPECT_EQ(run.TryAddGradedNode(GradedNode{0.6, 0, 1, -1, 1}, 0.6), 1);
  EXPECT_EQ(run.TryAddGradedNode(GradedNode{0, 0.59, 1, -1, 1}, 0.6), 0);
  EXPECT_EQ(run.TryAddGradedNode(GradedNode{-0.3, -0.3, 1, -1, 1}, 0.6), 0);
  Engines().graded.GradedUseIndex = false;  // the plain scan decides alike
  EXPECT_EQ(run.TryAddGradedNode(GradedNode{0.3, 0.4, 1, -1, 1}, 0.6), 0);
  Engines().graded.GradedUseIndex = true;

  const std::vector<ConstraintSegment> wall = {{Node3(5, -1, 0), Node3(5, 1, 0)}};
  EmiSetConstraintSegments(wall, 0);
  EXPECT_EQ(run.TryAddGradedNode(GradedNode{5.5, 0, 1, -1, 1}, 0.6), 0);
  EXPECT_EQ(run.TryAddGradedNode(GradedNode{5.7, 0, 1, -1, 1}, 0.6), 1);
  EmiSetConstraintSegments({}, 0);
}

TEST(GradedRun, RingsGrowGeometricallyAndTheSchedulerAlternatesEqualSources) {
  GradedRun run(5, nullptr, nullptr, &AddNode, &GetNode, &NodeSpacing);
  run.ratio = 1.2;
  const GradedSource s{0, 0, 0.5};
  double sum = 0.0;
  for (int k = 1; k <= 6; ++k) {
    const double step = 0.5 * std::pow(1.2, k - 1);
    sum += step;
    EXPECT_NEAR(run.RingStepSize(s, k), step, 1e-12);
    EXPECT_NEAR(run.RingRadius(s, k), sum, 1e-12);
  }
  run.ratio = 1.0;
  EXPECT_NEAR(run.RingRadius(s, 7), 3.5, 1e-12);
  run.ratio = 1.0 + 5e-7;
  EXPECT_NEAR(run.RingRadius(s, 7), 3.5, 1e-12);

  run.ratio = 1.2;
  run.cap = 1000;
  run.sources = {GradedSource{0, 0, 1.0}, GradedSource{5, 0, 1.0}};
  for (GradedSource& src : run.sources) src.reach = 100;
  std::vector<int> order;
  for (int i = 0; i < 6; ++i) {
    bool ended = false;
    std::int32_t chosen = -1;
    double v = 0;
    ASSERT_EQ(run.SelectNextRing(&ended, &chosen, &v), 0);
    order.push_back(chosen);
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 0, 1, 0, 1}));
}

// A 10 x 10 square with nodes every 2.5 along its sides, and extra points.
struct SquareRun {
  SquareRun() {
    for (int side = 0; side < 4; ++side) {
      for (int i = 0; i < 4; ++i) {
        const double t = 2.5 * i;
        const double x[] = {t, 10, 10 - t, 0};
        const double y[] = {0, t, 10, 10 - t};
        contour.push_back(store.Add(x[side], y[side]));
      }
    }
  }
  std::int32_t Source(double x, double y, double h) {
    const std::int32_t n = store.Add(x, y);
    Spacings()[n] = h;
    return n;
  }
  std::int16_t Run(TestListSet& set, double ratio = 1.2, double size = 1000, double factor = 1.0,
                   std::int16_t type = 3) {
    endFlag = -5;
    endLength = -5;
    return GenerateGradedNodes(set.count, set.lists(), set.counts(), &AddNode, &GetNode, &NodeSpacing, nullptr,
                               ratio, size, factor, type, &endFlag, &endLength);
  }
  EngineTestStore store;
  std::vector<std::int32_t> contour;
  std::int8_t endFlag = 0;
  double endLength = 0;
};

double Dist(const Point3D& a, double x, double y) { return std::hypot(a.x - x, a.y - y); }

TEST(GradedNodes, RingsAroundOneSourceAndTheRefinedBoundary) {
  SquareRun sq;
  const std::int32_t src = sq.Source(5, 5, 0.5);
  TestListSet set({sq.contour, {}, {src}, {}, {}});
  ASSERT_EQ(sq.Run(set), 0);
  EXPECT_EQ(sq.endFlag, 0);  // the reach ended the schedule
  EXPECT_GT(sq.endLength, 0.5);

  // Every created node lies on a ring R_k = h (1 - q^k) / (1 - q) or on the
  // boundary, inside the square.
  std::vector<double> radii;
  for (int k = 1; k < 40; ++k) radii.push_back(0.5 * (1 - std::pow(1.2, k)) / (1 - 1.2));
  const std::vector<std::int32_t> created = set.List(3);
  std::map<int, int> perRing;
  int onBoundary = 0;
  for (std::int32_t n : created) {
    const Point3D& p = sq.store.Node(n);
    ASSERT_GE(p.x, -1e-9);
    ASSERT_LE(p.x, 10 + 1e-9);
    ASSERT_GE(p.y, -1e-9);
    ASSERT_LE(p.y, 10 + 1e-9);
    const bool boundary = p.x < 1e-9 || p.y < 1e-9 || p.x > 10 - 1e-9 || p.y > 10 - 1e-9;
    if (boundary) {
      ++onBoundary;
      continue;
    }
    const double r = Dist(p, 5, 5);
    const auto it = std::min_element(radii.begin(), radii.end(),
                                     [r](double a, double b) { return std::fabs(a - r) < std::fabs(b - r); });
    EXPECT_NEAR(*it, r, 1e-9) << "node " << n << " at " << p.x << "," << p.y;
    ++perRing[static_cast<int>(it - radii.begin()) + 1];
  }
  // Ring 1 (R = 0.5, s = 0.5): L / s = 2 pi gives 6 parts; ring 2 (R = 1.1,
  // s = 0.6): L / s = 11.5, and 12 parts come closer to s than 11.
  EXPECT_EQ(perRing[1], 6);
  EXPECT_EQ(perRing[2], 12);
  EXPECT_GT(onBoundary, 0);

  // The contour keeps its old nodes in order with the new edge nodes between
  // them, each once, all on the boundary and in order along it.
  const std::vector<std::int32_t> boundary = set.List(0);
  EXPECT_GT(boundary.size(), sq.contour.size());
  EXPECT_EQ(std::set<std::int32_t>(boundary.begin(), boundary.end()).size(), boundary.size());
  auto param = [&](std::int32_t n) {
    const Point3D& p = sq.store.Node(n);
    if (p.y < 1e-9) return p.x;
    if (p.x > 10 - 1e-9) return 10 + p.y;
    if (p.y > 10 - 1e-9) return 30 - p.x;
    return 40 - p.y;
  };
  for (std::size_t i = 1; i < boundary.size(); ++i) EXPECT_LT(param(boundary[i - 1]), param(boundary[i]));
  std::vector<std::int32_t> old;
  for (std::int32_t n : boundary) {
    if (std::find(sq.contour.begin(), sq.contour.end(), n) != sq.contour.end()) old.push_back(n);
  }
  EXPECT_EQ(old, sq.contour);
  // The created list starts with the new edge nodes, contour by contour.
  for (int i = 0; i < onBoundary; ++i) {
    EXPECT_TRUE(std::find(boundary.begin(), boundary.end(), created[i]) != boundary.end());
  }
  EXPECT_EQ(set.List(2), (std::vector<std::int32_t>{src}));
}

TEST(GradedNodes, AClippedRingPlacesNodesOnlyInsideAndNoTwoNodesCrowd) {
  SquareRun sq;
  const std::int32_t a = sq.Source(1.5, 2, 0.4);
  const std::int32_t b = sq.Source(7, 8, 0.3);
  TestListSet set({sq.contour, {}, {a, b}, {}, {}});
  ASSERT_EQ(sq.Run(set), 0);
  const std::vector<std::int32_t> created = set.List(3);
  ASSERT_FALSE(created.empty());

  // Every node off the boundary lies on a ring R_k = h (1 - q^k) / (1 - q)
  // of one of the sources. The first rings lie wholly inside: 2 pi R / s =
  // 2 pi parts, so six nodes each; rings of a wider than 1.5 cross the side
  // x = 0 and place nodes on their inside arcs only.
  const struct {
    double x, y, h;
  } sources[2] = {{1.5, 2, 0.4}, {7, 8, 0.3}};
  std::map<std::pair<int, int>, int> perRing;  // (source, ring) -> nodes
  for (const std::int32_t n : created) {
    const Point3D& p = sq.store.Node(n);
    if (p.x < 1e-9 || p.y < 1e-9 || p.x > 10 - 1e-9 || p.y > 10 - 1e-9) continue;
    bool onRing = false;
    for (int i = 0; i < 2 && !onRing; ++i) {
      const double r = Dist(p, sources[i].x, sources[i].y);
      for (int k = 1; k < 40 && !onRing; ++k)
        if (std::fabs(r - sources[i].h * (1 - std::pow(1.2, k)) / (1 - 1.2)) < 1e-9) {
          onRing = true;
          ++perRing[{i, k}];
        }
    }
    EXPECT_TRUE(onRing) << "node " << n << " at " << p.x << "," << p.y;
  }
  EXPECT_EQ((perRing[{0, 1}]), 6);
  EXPECT_EQ((perRing[{1, 1}]), 6);
  int clipped = 0;
  for (const auto& [ring, count] : perRing)
    if (ring.first == 0 && 0.4 * (1 - std::pow(1.2, ring.second)) / (1 - 1.2) > 1.5) clipped += count;
  EXPECT_GT(clipped, 0) << "nodes on the inside arcs of clipped rings";
  std::vector<std::int32_t> all = created;
  all.push_back(a);
  all.push_back(b);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Point3D& p = sq.store.Node(all[i]);
    EXPECT_TRUE(p.x > -1e-9 && p.x < 10 + 1e-9 && p.y > -1e-9 && p.y < 10 + 1e-9);
    for (std::size_t j = i + 1; j < all.size(); ++j) {
      // The smallest spacing is 0.3: no two nodes closer than 0.6 of it (edge
      // fills keep 0.65 of the governing spacing along the edge).
      EXPECT_GT(Dist(p, sq.store.Node(all[j]).x, sq.store.Node(all[j]).y), 0.18 - 1e-9);
    }
  }
}

TEST(GradedNodes, ParametersListsAndSourcesAreChecked) {
  struct Case {
    double ratio, size, factor;
    std::int16_t type;
    std::int16_t code;
  } cases[] = {
      {0.9999995, 1000, 1, 3, 0}, {0.99, 1000, 1, 3, 115}, {1.2, 1000, 1.0000005, 3, 0},
      {1.2, 1000, 1.01, 3, 115},  {1.2, 1000, -0.5, 3, 115}, {1.2, -1e-7, 1, 3, 0},
      {1.2, -1, 1, 3, 116},       {1.2, 1000, 1, 2, 113},    {std::nan(""), 1000, 1, 3, 115},
  };
  for (const Case& c : cases) {
    SquareRun sq;
    const std::int32_t src = sq.Source(5, 5, 1.0);
    TestListSet set({sq.contour, {}, {src}, {}, {}});
    const std::int32_t* before = set.lists()[0];
    EXPECT_EQ(sq.Run(set, c.ratio, c.size, c.factor, c.type), c.code) << c.ratio << " " << c.size << " " << c.factor;
    if (c.code != 0) {
      EXPECT_EQ(set.lists()[0], before);
      EXPECT_EQ(set.List(0), sq.contour);
    }
  }

  SquareRun sq;
  TestListSet four({sq.contour, {}, {}, {}});
  EXPECT_EQ(GenerateGradedNodes(4, four.lists(), four.counts(), &AddNode, &GetNode, &NodeSpacing, nullptr, 1.2,
                                1000, 1, 3, nullptr, nullptr),
            100);
  // No refinement node: nothing changes, not even the end outputs.
  TestListSet none({sq.contour, {}, {}, {}, {}});
  EXPECT_EQ(sq.Run(none), 0);
  EXPECT_EQ(sq.endFlag, -5);
  EXPECT_EQ(none.List(0), sq.contour);
  // A source whose spacing is 0 would never end its schedule.
  const std::int32_t flat = sq.Source(5, 5, 0.0);
  TestListSet zero({sq.contour, {}, {flat}, {}, {}});
  EXPECT_EQ(sq.Run(zero), -1);
  EXPECT_EQ(zero.List(0), sq.contour);
}

TEST(GradedNodes, NodesOutsideTheContoursLeaveEveryListUnchanged) {
  SquareRun sq;
  const std::int32_t onEdge = sq.Source(5, 0, 0.5);
  TestListSet edge({sq.contour, {}, {onEdge}, {}, {}});
  EXPECT_EQ(sq.Run(edge), 0);

  const std::int32_t outside = sq.Source(5, -0.01, 0.5);
  TestListSet out({sq.contour, {}, {outside}, {}, {}});
  EXPECT_EQ(sq.Run(out), 104);
  EXPECT_EQ(out.List(0), sq.contour);
  EXPECT_EQ(out.List(3), std::vector<std::int32_t>{});

  const std::int32_t inner = sq.store.Add(12, 5);
  const std::int32_t src = sq.Source(5, 5, 0.5);
  TestListSet innerOut({sq.contour, {inner}, {src}, {}, {}});
  EXPECT_EQ(sq.Run(innerOut), 104);
  EXPECT_EQ(innerOut.List(0), sq.contour);

  // A contour node the store answers at coordinates that are not numbers.
  sq.store.nodes[sq.contour[6] - 1].x = std::numeric_limits<double>::quiet_NaN();
  TestListSet bad({sq.contour, {}, {src}, {}, {}});
  EXPECT_EQ(sq.Run(bad), 100);
  EXPECT_EQ(bad.List(0), sq.contour);
  EXPECT_EQ(bad.List(3), std::vector<std::int32_t>{});
  sq.store.nodes[sq.contour[6] - 1].x = 10.0;
  // A hole whose node the store does not have.
  const std::int32_t h1 = sq.store.Add(6, 6), h2 = sq.store.Add(7, 6);
  TestListSet missing({sq.contour, {h1, 999, h2}, {}, {src}, {}, {}});
  EXPECT_EQ(sq.Run(missing), 100);
  EXPECT_EQ(missing.List(1), (std::vector<std::int32_t>{h1, 999, h2}));
}

TEST(GradedNodes, UserSegmentsAreNotRefinedAndTheCapEndsTheSchedule) {
  SquareRun sq;
  const std::int32_t src = sq.Source(5, 1, 0.3);
  // The bottom edge from (2.5, 0) to (5, 0) is a user segment.
  const std::vector<UserEleData> user = {UserEleData(sq.contour[2], sq.contour[1], 0, -1, -1)};
  EmiSetUserSegments(user);
  TestListSet set({sq.contour, {}, {src}, {}, {}});
  ASSERT_EQ(sq.Run(set, 1.2, 1.0, 1.0), 0);
  EmiSetUserSegments({});
  EXPECT_EQ(sq.endFlag, 1);  // the cap (1.0) ended the last step
  EXPECT_GT(sq.endLength, 1.0);
  const std::vector<std::int32_t> boundary = set.List(0);
  const auto i = std::find(boundary.begin(), boundary.end(), sq.contour[1]);
  ASSERT_NE(i, boundary.end());
  EXPECT_EQ(*(i + 1), sq.contour[2]);  // nothing between the two ends
  EXPECT_NE(*(i - 1), sq.contour[0]);  // the neighbouring edge was refined
}

TEST(GradedNodes, ACancelStopsAtTheFirstPoll) {
  SquareRun sq;
  const std::int32_t src = sq.Source(5, 5, 0.5);
  TestListSet set({sq.contour, {}, {src}, {}, {}});
  EXPECT_EQ(GenerateGradedNodes(5, set.lists(), set.counts(), &AddNode, &GetNode, &NodeSpacing, &AlwaysStop, 1.2,
                                1000, 1, 3, nullptr, nullptr),
            107);
  EXPECT_EQ(set.List(0), sq.contour);
}

}  // namespace

namespace {

// A 10 x 10 square with contour nodes every 1 and one source of spacing 0.5
// at (sx, sy), scaled by s about the point (o, o) (the size bound with it),
// run with ratio 1.2. The refined boundary and the created nodes come back in
// the square's own coordinates. The store merges nodes within 1e-10 of the
// extent, as a meshing does.
struct ScaledSquare {
  std::int16_t code = -100;
  std::vector<Point3D> boundary;
  std::vector<Point3D> created;
  double endLength = 0.0;

  ScaledSquare(double sx, double sy, double s, double o) {
    EngineTestStore st(1e-10 * 10 * s);
    std::vector<std::int32_t> contour;
    for (int side = 0; side < 4; ++side) {
      for (int i = 0; i < 10; ++i) {
        const double x[] = {1.0 * i, 10, 10.0 - i, 0};
        const double y[] = {0, 1.0 * i, 10, 10.0 - i};
        contour.push_back(st.Add(o + s * x[side], o + s * y[side]));
      }
    }
    const std::int32_t src = st.Add(o + s * sx, o + s * sy);
    Spacings()[src] = 0.5 * s;
    TestListSet set({contour, {}, {src}, {}, {}});
    std::int8_t flag = 0;
    code = GenerateGradedNodes(set.count, set.lists(), set.counts(), &AddNode, &GetNode, &NodeSpacing, nullptr, 1.2,
                               1000 * s, 1.0, 3, &flag, &endLength);
    endLength /= s;
    auto own = [&](std::int32_t n) { return Point3D((st.Node(n).x - o) / s, (st.Node(n).y - o) / s, 0.0); };
    for (std::int32_t n : set.List(0)) boundary.push_back(own(n));
    for (std::int32_t n : set.List(3)) created.push_back(own(n));
  }
};

}  // namespace

TEST(GradedNodes, TheSameNodesAtEveryScaleAndPlace) {
  for (const Point2D source : {Point2D(5, 5), Point2D(2, 3)}) {
    SCOPED_TRACE("source at " + std::to_string(source.x) + ", " + std::to_string(source.y));
    const ScaledSquare unit(source.x, source.y, 1.0, 0.0);
    ASSERT_EQ(unit.code, 0);
    // The known answer: the first ring (R = 0.5, step 0.5) holds six nodes,
    // every node off the boundary lies on a ring R_k = h (1 - q^k) / (1 - q).
    int firstRing = 0;
    for (const Point3D& p : unit.created) {
      if (p.x < 1e-9 || p.y < 1e-9 || p.x > 10 - 1e-9 || p.y > 10 - 1e-9) continue;
      const double r = std::hypot(p.x - source.x, p.y - source.y);
      double nearest = 1e30;
      for (int k = 1; k < 40; ++k) nearest = std::min(nearest, std::fabs(r - 0.5 * (1 - std::pow(1.2, k)) / (1 - 1.2)));
      EXPECT_LT(nearest, 1e-9) << p.x << "," << p.y;
      firstRing += std::fabs(r - 0.5) < 1e-9 ? 1 : 0;
    }
    EXPECT_EQ(firstRing, 6);

    const struct {
      double scale, origin;
    } cases[] = {{1e-6, 0}, {1e-3, 0}, {1e3, 0}, {1e6, 0}, {1, 1e6}, {1e-3, 1e6}};
    for (const auto& c : cases) {
      SCOPED_TRACE("scale " + std::to_string(c.scale) + ", origin " + std::to_string(c.origin));
      const ScaledSquare m(source.x, source.y, c.scale, c.origin);
      // Far from the origin the nodes themselves hold fewer of the square's
      // digits.
      const double tol = 1e-9 * std::max(1.0, 1e-6 * c.origin / c.scale);
      ASSERT_EQ(m.code, 0);
      EXPECT_NEAR(m.endLength, unit.endLength, tol);
      ASSERT_EQ(m.boundary.size(), unit.boundary.size());
      ASSERT_EQ(m.created.size(), unit.created.size());
      for (std::size_t k = 0; k < m.boundary.size(); ++k)
        EXPECT_LT(m.boundary[k].Distance(unit.boundary[k]), tol) << "boundary node " << k;
      for (std::size_t k = 0; k < m.created.size(); ++k)
        EXPECT_LT(m.created[k].Distance(unit.created[k]), tol) << "created node " << k;
    }
  }
}

// A failure anywhere in a run, here a cancel at each poll in turn, is
// answered and leaves every list as it was: never a success that lacks the
// nodes that were due.
TEST(GradedNodes, AFailureAtAnyPointChangesNoList) {
  SquareRun sq;
  const std::int32_t src = sq.Source(2, 3, 0.5);
  constexpr long kMany = 1L << 40;
  pollsLeft = kMany;
  {
    TestListSet set({sq.contour, {}, {src}, {}, {}});
    ASSERT_EQ(GenerateGradedNodes(5, set.lists(), set.counts(), &AddNode, &GetNode, &NodeSpacing, &StopWhenCounted,
                                  1.2, 1000, 1, 3, nullptr, nullptr),
              0);
    ASSERT_FALSE(set.List(3).empty());
  }
  const long polls = kMany - pollsLeft;
  ASSERT_GT(polls, 10);
  for (long k = 1; k <= polls; k += std::max(1L, polls / 60)) {
    TestListSet set({sq.contour, {}, {src}, {}, {}});
    pollsLeft = k;
    // 107, or 100 for a cancel inside the classification that counts a
    // ring's crossings (it answers any code of its own as 100).
    const std::int16_t code = GenerateGradedNodes(5, set.lists(), set.counts(), &AddNode, &GetNode, &NodeSpacing,
                                                  &StopWhenCounted, 1.2, 1000, 1, 3, nullptr, nullptr);
    EXPECT_TRUE(code == 107 || code == 100) << "cancelled at poll " << k << " of " << polls << ": " << code;
    EXPECT_EQ(set.List(0), sq.contour) << "poll " << k;
    EXPECT_TRUE(set.List(3).empty()) << "poll " << k;
  }
}
