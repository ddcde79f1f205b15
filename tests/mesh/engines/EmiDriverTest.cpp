// The EMI driver's node pre-pass (the Delaunay road with node mesh sizes)
// and its settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "EngineListFixture.h"
#include "EngineTestStore.h"
#include "geometry/GeomTolerance.h"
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

// ---- The same mesh at every scale and place ------------------------------------------

namespace {

struct RegionCase {
  const char* name;
  bool hole;
  double width, height, area;
  double size;  // element size of the runs on the graded path
};
// The rectangle 2 x 0.1 with boundary nodes every 0.05; the square 10 x 10
// with nodes every 1 around a clockwise square hole 2 x 2 at its centre with
// nodes every 0.5.
const RegionCase kRegions[] = {
    {"rectangle 2 x 0.1", false, 2.0, 0.1, 0.2, 0.05},
    {"square with a square hole", true, 10.0, 10.0, 96.0, 1.0},
};

struct RunCase {
  const char* name;
  std::int16_t type, flags, smoothing;
};
const RunCase kRuns[] = {
    {"contour nodes only", 3, 0, 0},
    {"grid nodes, smoothed", 3, QUARN_FLAG_GRID_NODES, 1},
    {"grid nodes, smoothed, 6-node triangles", 1, QUARN_FLAG_GRID_NODES, 1},
    {"graded path, smoothed", 3, QUARN_FLAG_GRID_NODES | QUARN_FLAG_NODE_PREPASS, 1},
};

// The box of the ends of the lines the front drew, in the region's own
// units (the region placed at drawOrigin + drawScale (x, y)).
double drawnLo[2], drawnHi[2];
double drawScale = 1.0, drawOrigin = 0.0;
void NoteDrawn(double x, double y) {
  const double own[2] = {(x - drawOrigin) / drawScale, (y - drawOrigin) / drawScale};
  for (int axis = 0; axis < 2; ++axis) {
    drawnLo[axis] = std::min(drawnLo[axis], own[axis]);
    drawnHi[axis] = std::max(drawnHi[axis], own[axis]);
  }
}
std::int16_t RecordDrawn(double x1, double y1, double x2, double y2) {
  NoteDrawn(x1, y1);
  NoteDrawn(x2, y2);
  return 0;
}

struct PlacedMesh {
  std::int16_t code = -100;
  std::vector<std::vector<std::int32_t>> elements;
  std::vector<Point3D> nodes;  // in the region's own units
  double area = 0.0;           // of the elements, in the region's own units
  bool positive = true;
  bool overlapping = false;    // a directed corner edge in two elements
};

// The full run over the region placed at o + s (x, y), its sizes scaled with
// it, the global tolerance and the store's merge distance 1e-10 of its
// extent, as a meshing sets them.
PlacedMesh MeshPlaced(const RegionCase& region, const RunCase& run, double s, double o) {
  ResetSettings();
  const double extent = std::max(region.width, region.height);
  const double tolerance = GetGeomTolerance();
  SetGeomTolerance(1e-10 * extent * s);
  EngineTestStore st(1e-10 * extent * s);
  std::vector<std::vector<std::int32_t>> items(2);
  auto add = [&](int list, double x, double y) { items[list].push_back(st.Add(o + s * x, o + s * y)); };
  if (!region.hole) {
    for (int i = 0; i < 40; ++i) add(0, 0.05 * i, 0);
    add(0, 2, 0);
    add(0, 2, 0.05);
    for (int i = 40; i > 0; --i) add(0, 0.05 * i, 0.1);
    add(0, 0, 0.1);
    add(0, 0, 0.05);
  } else {
    for (int side = 0; side < 4; ++side) {
      for (int i = 0; i < 10; ++i) {
        const double x[] = {1.0 * i, 10, 10.0 - i, 0};
        const double y[] = {0, 1.0 * i, 10, 10.0 - i};
        add(0, x[side], y[side]);
      }
    }
    for (int side = 0; side < 4; ++side) {
      for (int i = 0; i < 4; ++i) {
        const double t = 0.5 * i;
        const double x[] = {4, 4 + t, 6, 6 - t};
        const double y[] = {4 + t, 6, 6 - t, 4};
        add(1, x[side], y[side]);
      }
    }
  }
  if (items[1].empty()) items.pop_back();
  std::vector<std::int32_t> counts;
  for (std::vector<std::int32_t>& l : items) {
    counts.push_back(static_cast<std::int32_t>(l.size()));
    l.push_back(0);
  }
  for (int k = 0; k < 4; ++k) {
    items.push_back({0});
    counts.push_back(0);
  }
  TestListSet set(items, counts);
  QUARNOPT options;
  options.flags = run.flags;
  options.smoothing = run.smoothing;
  options.maxSize = region.size * s;
  EmiSetTargetSize(region.size * s);
  EmiGetSizeRecord()->size = region.size * s;
  drawScale = s;
  drawOrigin = o;
  drawnLo[0] = drawnLo[1] = 1e300;
  drawnHi[0] = drawnHi[1] = -1e300;
  EmiSetFrontDrawLine(&RecordDrawn);
  PlacedMesh m;
  m.code = RunEmiMesher(run.type, set.count, set.counts(), set.lists(), &options, nullptr, 0);
  EmiSetFrontDrawLine(nullptr);
  EmiSetTargetSize(-1.0);
  SetGeomTolerance(tolerance);
  std::set<std::pair<std::int32_t, std::int32_t>> edges;
  for (std::int32_t e = 1; e <= st.ElementTotal(); ++e) {
    m.elements.push_back(st.Element(e));
    const std::vector<std::int32_t>& n = m.elements.back();
    const std::size_t step = n.size() == 6 ? 2 : 1;
    // Twice the area, from the corners relative to the first one.
    const Point3D& a = st.Node(n[0]);
    const Point3D& b = st.Node(n[step]);
    const Point3D& c = st.Node(n[2 * step]);
    const double twice = ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / (s * s);
    m.positive = m.positive && twice > 0.0;
    m.area += twice / 2.0;
    for (std::size_t k = 0; k < 3; ++k)
      m.overlapping = !edges.insert({n[k * step], n[(k + 1) % 3 * step]}).second || m.overlapping;
  }
  for (const Point3D& p : st.nodes) m.nodes.emplace_back((p.x - o) / s, (p.y - o) / s, 0.0);
  ResetSettings();
  return m;
}

}  // namespace

// The full run meshes a region into the same triangles, scaled and moved, at
// scales 1e-6 to 1e6 and far from the origin, on the contour path with its
// nodes alone, with grid nodes and smoothing, for 6-node triangles and on the
// graded path: triangles of positive area that overlap nowhere and cover the
// region's area, the same nodes, and the front's drawing in the caller's
// coordinates.
TEST(EmiMesher, ARegionMeshesAlikeAtEveryScaleAndPlace) {
  for (const RegionCase& region : kRegions) {
    for (const RunCase& run : kRuns) {
      SCOPED_TRACE(std::string(region.name) + ", " + run.name);
      const PlacedMesh unit = MeshPlaced(region, run, 1.0, 0.0);
      ASSERT_EQ(unit.code, 0);
      ASSERT_FALSE(unit.elements.empty());
      const struct {
        double scale, origin;
      } places[] = {{1e-6, 0}, {1e-3, 0}, {1e3, 0}, {1e6, 0}, {1, 1e6}, {1e-3, 1e6}};
      for (const auto& at : places) {
        SCOPED_TRACE("scale " + std::to_string(at.scale) + ", origin " + std::to_string(at.origin));
        const PlacedMesh m = MeshPlaced(region, run, at.scale, at.origin);
        // Far from the origin the nodes themselves hold fewer of the
        // region's digits.
        const double tol = 1e-9 * std::max(1.0, 1e-6 * at.origin / at.scale);
        ASSERT_EQ(m.code, 0);
        EXPECT_TRUE(m.positive);
        EXPECT_FALSE(m.overlapping);
        EXPECT_NEAR(m.area, region.area, tol * region.area);
        EXPECT_EQ(m.elements.size(), unit.elements.size());
        EXPECT_EQ(m.elements, unit.elements);
        ASSERT_EQ(m.nodes.size(), unit.nodes.size());
        const double nodeTol = tol * std::max(region.width, region.height);
        for (std::size_t k = 0; k < m.nodes.size(); ++k)
          EXPECT_LT(m.nodes[k].Distance(unit.nodes[k]), nodeTol) << "node " << k + 1;
        ASSERT_LE(drawnLo[0], drawnHi[0]) << "nothing drawn";
        EXPECT_GE(drawnLo[0], -tol);
        EXPECT_GE(drawnLo[1], -tol);
        EXPECT_LE(drawnHi[0], region.width + tol);
        EXPECT_LE(drawnHi[1], region.height + tol);
      }
      EXPECT_TRUE(unit.positive);
      EXPECT_FALSE(unit.overlapping);
      EXPECT_NEAR(unit.area, region.area, 1e-12 * region.area);
    }
  }
}
