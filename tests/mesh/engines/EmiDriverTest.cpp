// The EMI driver's node pre-pass (the Delaunay road with node mesh sizes)
// and its settings.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "EngineListFixture.h"
#include "EngineTestStore.h"
#include "mesh/engines/EmiMesher.h"
#include "mesh/engines/EngineState.h"
#include "mesh/engines/ExtStructureInterface.h"

namespace {

// A provider whose nodes 1..n are refinement points with the given sizes.
class RefinementProvider : public ExtStructureInterface {
 public:
  struct Point {
    double x, y, size;
  };
  explicit RefinementProvider(std::vector<Point> points) : points_(std::move(points)) {}
  std::int32_t GetNodeCount() override { return static_cast<std::int32_t>(points_.size()); }
  std::int32_t IsNodeUsable(std::int32_t) override { return 1; }
  std::int16_t GetNode(std::int32_t n, Point3D* p) override {
    *p = Point3D(points_[n - 1].x, points_[n - 1].y, 0);
    return 0;
  }
  std::int32_t GetRefinementPointCount() override { return GetNodeCount(); }
  std::int32_t IsRefinementNode(std::int32_t) override { return 1; }
  RefinementRecord GetRefinementRecord(std::int32_t n) override {
    RefinementRecord r;
    r.size = points_[n - 1].size;
    return r;
  }

 private:
  std::vector<Point> points_;
};

struct Square {
  explicit Square(EngineTestStore& s) {
    for (int side = 0; side < 4; ++side) {
      for (int i = 0; i < 5; ++i) {
        const double t = 2.0 * i;
        const double x[] = {t, 10, 10 - t, 0};
        const double y[] = {0, t, 10, 10 - t};
        contour.push_back(s.Add(x[side], y[side]));
      }
    }
    contour.push_back(0);
  }
  std::vector<std::int32_t> contour;
};

void ResetSettings() {
  EmiSettings& e = Engines().emi;
  e.sizeRecord = MeshSizeRecord();
  e.fixedNodeList = nullptr;
  e.fixedNodeListUsed = true;
  e.spacingNodeRegistry.nodes.clear();
  e.refinementNodeMap.engineNodes.clear();
  e.refinementNodeMap.structureNodes.clear();
}

TEST(EmiDriver, NodesOnlyRunMakesGradedNodesAroundUserSizedPoints) {
  ResetSettings();
  EngineTestStore s;
  Square sq(s);
  const std::int32_t user = s.Add(5, 5);
  const std::int32_t other = s.Add(2, 7);
  RefinementProvider provider({{5, 5, 0.4}, {8, 2.5, 0.3}});
  SetCurrentStructure(&provider);
  EmiGetSizeRecord()->mode = QUARN_EMI_USER;
  TestListSet set({sq.contour, {user, other, 0}, {0}, {0}, {0}}, {20, 2, 0, 0, 0});
  QUARNOPT o;
  o.flags = QUARN_FLAG_GRID_NODES | QUARN_FLAG_NODE_PREPASS | QUARN_FLAG_DELAUNAY_ROAD;
  ASSERT_EQ(RunEmiMesher(3, set.count, set.counts(), set.lists(), &o, nullptr, 1), 0);
  SetCurrentStructure(nullptr);
  Engines().emi.currentOptions = nullptr;
  // The point on the user point is the source; the other point lies on no
  // contour node and no user point, so it is left out.
  EXPECT_EQ(set.List(2), (std::vector<std::int32_t>{user}));
  EXPECT_EQ(set.List(1), (std::vector<std::int32_t>{other}));
  const std::vector<std::int32_t> graded = set.List(3);
  ASSERT_GT(graded.size(), 6u);
  // The first ring: radius 0.4 about the source, step 0.4 (2 pi gives 6 parts).
  int firstRing = 0;
  for (std::int32_t n : graded) {
    if (std::fabs(std::hypot(s.Node(n).x - 5, s.Node(n).y - 5) - 0.4) < 1e-9) ++firstRing;
  }
  EXPECT_EQ(firstRing, 6);
  EXPECT_TRUE(Engines().emi.spacingNodeRegistry.nodes.empty());
}

TEST(EmiDriver, NodesOnlyWithoutFixedNodesReturnsAtOnce) {
  ResetSettings();
  EngineTestStore s;
  Square sq(s);
  EmiGetSizeRecord()->mode = QUARN_EMI_USER;  // no provider: no refinement point
  TestListSet set({sq.contour, {0}, {0}, {0}, {0}}, {20, 0, 0, 0, 0});
  QUARNOPT o;
  o.flags = QUARN_FLAG_GRID_NODES | QUARN_FLAG_NODE_PREPASS;
  ASSERT_EQ(RunEmiMesher(3, set.count, set.counts(), set.lists(), &o, nullptr, 1), 0);
  EXPECT_EQ(set.counts()[2], 0);
  EXPECT_EQ(set.counts()[3], 0);
  EXPECT_EQ(EmiGetCurrentOptions(), &o);  // an early return leaves the options
  Engines().emi.currentOptions = nullptr;
}

TEST(EmiDriver, DefaultSizesRegisterTheFixedListOnce) {
  ResetSettings();
  EngineTestStore s;
  Square sq(s);
  std::vector<std::int32_t> fixed = {sq.contour[0], sq.contour[5], 0};
  EmiSetFixedNodeList(fixed.data());
  EmiGetSizeRecord()->size = 0.8;
  QUARNOPT o;
  o.flags = QUARN_FLAG_NODE_PREPASS;
  Engines().emi.currentOptions = &o;
  TestListSet set({sq.contour, {0}, {0}, {0}, {0}}, {20, 0, 0, 0, 0});
  ASSERT_EQ(GatherFixedNodes(5, set.counts(), set.lists()), 0);
  EXPECT_EQ(set.List(2), (std::vector<std::int32_t>{sq.contour[0], sq.contour[5]}));
  double x = 0, y = 0, h = 0;
  ASSERT_EQ(EmiGetNodeWithSpacing(sq.contour[5], &x, &y, &h), 0);
  EXPECT_EQ(h, 0.8);
  EXPECT_EQ(x, 10.0);
  // A second stage 1 without a new fixed list registers nothing more.
  const std::size_t registered = Engines().emi.spacingNodeRegistry.nodes.size();
  TestListSet again({sq.contour, {0}, {0}, {0}, {0}}, {20, 0, 0, 0, 0});
  GatherFixedNodes(5, again.counts(), again.lists());
  EXPECT_EQ(Engines().emi.spacingNodeRegistry.nodes.size(), registered);
  ASSERT_EQ(EmiGetNodeWithSpacing(sq.contour[1], &x, &y, &h), -1);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(h, 0.0);
  EmiSetFixedNodeList(nullptr);
  Engines().emi.currentOptions = nullptr;
  ResetSettings();
}

TEST(EmiDriver, TheRegistryIsCopiedClearedAndReloadedBySizeMode) {
  ResetSettings();
  Engines().emi.spacingNodeRegistry.nodes = {4, 9, 2};
  std::int32_t n = -1;
  std::int32_t* copy = EmiCopySpacingRegistry(&n);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::vector<std::int32_t>(copy, copy + n), (std::vector<std::int32_t>{4, 9, 2}));
  std::free(copy);
  EmiGetSizeRecord()->mode = QUARN_EMI_USER;  // user sizes: the registry stays
  EXPECT_EQ(EmiReloadSizeRecord(), 1);
  EXPECT_EQ(Engines().emi.spacingNodeRegistry.nodes.size(), 3u);
  EmiGetSizeRecord()->mode = QUARN_EMI_DEFA;  // default sizes: emptied
  EXPECT_EQ(EmiReloadSizeRecord(), 0);
  EXPECT_EQ(EmiCopySpacingRegistry(&n), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(EmiAuxiliarySetting(-1), 0);
  EXPECT_EQ(EmiAuxiliarySetting(3), 3);
  EXPECT_EQ(EmiAuxiliarySetting(-1), 3);
  EmiAuxiliarySetting(0);
  ResetSettings();
}

TEST(EmiDriver, StageOneTakesNoCommandOperandsForContourNodes) {
  // Default sizes on the graded path: the contours' own nodes become the
  // fixed nodes. The centre and count of an arc or circle and the count of a
  // division are operands, not nodes on the contour.
  ResetSettings();
  QUARNOPT o;
  o.flags = QUARN_FLAG_NODE_PREPASS;
  Engines().emi.currentOptions = &o;
  TestListSet set({{1, 2, -1, 7, 3, 4, -2, 6, 5, 0}, {-6, 8, 9, 10, 0}, {0}, {0}, {0}, {0}}, {14, 10, 0, 0, 0, 0});
  ASSERT_EQ(GatherFixedNodes(6, set.counts(), set.lists()), 0);
  EXPECT_EQ(set.List(3), (std::vector<std::int32_t>{1, 2, 4, 5, 10}));
  EXPECT_EQ(Engines().emi.spacingNodeRegistry.nodes, (std::vector<std::int32_t>{1, 2, 4, 5, 10}));
  // A list that ends inside a command is read no further.
  TestListSet cut({{1, 2, -1, 0}, {0}, {0}, {0}, {0}}, {3, 0, 0, 0, 0});
  ASSERT_EQ(GatherFixedNodes(5, cut.counts(), cut.lists()), 0);
  EXPECT_EQ(cut.List(2), (std::vector<std::int32_t>{1, 2}));
  Engines().emi.currentOptions = nullptr;
  ResetSettings();
}

}  // namespace

namespace {
TEST(EmiDriver, TheGradedPathMeshesAroundARefinementPoint) {
  for (std::int16_t type : {3, 1}) {
    SCOPED_TRACE(type);
    ResetSettings();
    EngineTestStore s;
    Square sq(s);
    const std::int32_t user = s.Add(4, 6);
    RefinementProvider provider({{4, 6, 0.3}});
    SetCurrentStructure(&provider);
    EmiGetSizeRecord()->mode = QUARN_EMI_USER;
    TestListSet set({sq.contour, {user, 0}, {0}, {0}, {0}}, {20, 1, 0, 0, 0});
    QUARNOPT o;
    o.flags = QUARN_FLAG_GRID_NODES | QUARN_FLAG_NODE_PREPASS;
    o.maxSize = 1.5;
    o.smoothing = 1;
    const std::int32_t before = s.ElementTotal();
    ASSERT_EQ(RunEmiMesher(type, set.count, set.counts(), set.lists(), &o, nullptr, 0), 0);
    SetCurrentStructure(nullptr);
    double area = 0.0;
    int small = 0;
    for (std::int32_t e = before + 1; e <= s.ElementTotal(); ++e) {
      const double a = s.ElementArea(e);
      EXPECT_GT(a, 0.0);
      area += a;
      const std::vector<std::int32_t> n = s.Element(e);
      const Point3D& c = s.Node(n[0]);
      if (std::hypot(c.x - 4, c.y - 6) < 1.0) ++small;
      if (type == 1) {
        for (std::size_t k = 0; k < 3; ++k) {
          const Point3D& p = s.Node(n[2 * k]);
          const Point3D& q = s.Node(n[(2 * k + 2) % 6]);
          EXPECT_NEAR(s.Node(n[2 * k + 1]).x, (p.x + q.x) / 2, 1e-12);
          EXPECT_NEAR(s.Node(n[2 * k + 1]).y, (p.y + q.y) / 2, 1e-12);
        }
      }
    }
    EXPECT_NEAR(area, 100.0, 1e-9);
    EXPECT_GT(small, 10);  // the elements grade down towards the point
  }
  ResetSettings();
}
}  // namespace

namespace {
TEST(EmiDriver, ListingsAreWrittenOnlyIntoASetDirectory) {
  ResetSettings();
  EngineTestStore s;
  Square sq(s);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vk_emi_listing_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  QUARNOPT o;
  o.flags = 0;
  for (bool set : {false, true}) {
    EmiSetListingDirectory(set ? dir.string().c_str() : nullptr);
    TestListSet lists({sq.contour, {0}, {0}, {0}, {0}}, {20, 0, 0, 0, 0});
    ASSERT_EQ(RunEmiMesher(3, lists.count, lists.counts(), lists.lists(), &o, nullptr, 0), 0);
    EXPECT_EQ(std::filesystem::exists(dir / "Emi1_1.lst"), set);
    EXPECT_EQ(std::filesystem::exists(dir / "Emi6_1.lst"), set);
  }
  EmiSetListingDirectory(nullptr);
  std::filesystem::remove_all(dir);
}
}  // namespace

namespace {
TEST(EmiDriver, ARefinementPointOnAContourCornerGradesTheCornerFromInside) {
  ResetSettings();
  EngineTestStore s;
  Square sq(s);
  RefinementProvider provider({{10, 10, 0.25}});
  SetCurrentStructure(&provider);
  EmiGetSizeRecord()->mode = QUARN_EMI_USER;
  TestListSet set({sq.contour, {0}, {0}, {0}, {0}}, {20, 0, 0, 0, 0});
  QUARNOPT o;
  o.flags = QUARN_FLAG_GRID_NODES | QUARN_FLAG_NODE_PREPASS | QUARN_FLAG_DELAUNAY_ROAD;
  o.maxSize = 2.0;
  ASSERT_EQ(RunEmiMesher(3, set.count, set.counts(), set.lists(), &o, nullptr, 1), 0);
  SetCurrentStructure(nullptr);
  Engines().emi.currentOptions = nullptr;
  EXPECT_EQ(set.List(2), (std::vector<std::int32_t>{sq.contour[10]}));
  const std::vector<std::int32_t> graded = set.List(3);
  ASSERT_FALSE(graded.empty());
  for (std::int32_t n : graded) {
    EXPECT_GE(s.Node(n).x, -1e-9);
    EXPECT_LE(s.Node(n).x, 10 + 1e-9);
    EXPECT_GE(s.Node(n).y, -1e-9);
    EXPECT_LE(s.Node(n).y, 10 + 1e-9);
  }
  // The two edges at the corner are refined: the boundary grows.
  EXPECT_GT(set.counts()[0], 20);
  ResetSettings();
}
}  // namespace
