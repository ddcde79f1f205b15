#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "FakePrep.h"
#include "mesh/engines/MeshPipelineState.h"
#include "mesh/prep/UserPoints.h"

namespace {

// A structure offering points, some of them refinement nodes; it counts the
// user points it is asked to prepare.
class PointStructure : public ExtStructureInterface {
 public:
  std::int32_t GetNodeCount() override { return static_cast<std::int32_t>(points.size()); }
  std::int32_t IsNodeUsable(std::int32_t j) override { return j != unusable ? 1 : 0; }
  std::int16_t GetNode(std::int32_t j, Point3D* p) override {
    if (j < 1 || j > GetNodeCount()) return 1;
    *p = points[static_cast<std::size_t>(j) - 1];
    return 0;
  }
  std::int32_t GetRefinementPointCount() override { return refinement > 0 ? 1 : 0; }
  std::int32_t IsRefinementNode(std::int32_t j) override { return j == refinement ? 1 : 0; }
  void PrepareUserPoint(Point3D*, std::int32_t) override { ++prepared; }

  std::vector<Point3D> points;
  std::int32_t unusable = 0;
  std::int32_t refinement = 0;
  int prepared = 0;
};

// A 10 x 10 square (nodes 1 to 4) with a 2 x 2 hole at (4, 4) (nodes 5 to 8).
class Points : public FakePrep {
 public:
  Points() {
    Add({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {4, 4, 0}, {6, 4, 0}, {6, 6, 0}, {4, 6, 0}});
    outerNodeLoop = {1, 2, 3, 4, 0};
    holeNodeLists = {{5, 6, 7, 8, 0}};
    holeUserNodes.resize(1);
    GetMeshLog()->Clear();
  }
  ExtStructureInterface* Structure() override { return &points; }
  // The node at p, 0 when there is none.
  std::int32_t NodeAt(const Point3D& p) { return FindNode(p); }
  PointStructure points;
};

std::vector<std::string> LogTexts(std::int32_t level) {
  std::vector<std::string> texts;
  for (const MESH_LogItem& item : GetMeshLog()->Items())
    if (item.level == level) texts.emplace_back(item.text.c_str());
  return texts;
}

TEST(UserPoints, LocatedOnTheEdgeInsideOrOnAHole) {
  const double tol = GetGeomTolerance();
  const struct {
    Point3D p;
    bool boundary, inner, hole;
    const char* warning;  // level 1
    const char* note;     // level 0
  } cases[] = {
      {{5, 0, 0}, true, false, false, nullptr, nullptr},
      {{10, 10, 0}, true, false, false, nullptr, nullptr},  // at a corner node: that node
      {{5, -50 * tol, 0}, true, false, false, "on contour edge", nullptr},
      {{5, 50 * tol, 0}, true, false, false, "on contour edge", nullptr},
      {{2, 2, 0}, false, true, false, nullptr, nullptr},
      {{2, 2, 50 * tol}, false, true, false, nullptr, "on contour plane"},
      {{2, 2, 200 * tol}, false, false, false, nullptr, nullptr},  // off the plane
      {{5, 4, 0}, false, true, true, nullptr, nullptr},           // on the hole's edge
      {{12, 2, 0}, false, false, false, nullptr, nullptr},        // outside
  };
  for (const auto& c : cases) {
    Points prep;
    AddUserPoint(prep, c.p, false);
    const std::string where = "(" + std::to_string(c.p.x) + ", " + std::to_string(c.p.y) + ", " +
                              std::to_string(c.p.z) + ")";
    EXPECT_EQ(prep.outerUserNodes.size(), c.boundary ? 1u : 0u) << where;
    EXPECT_EQ(prep.innerNodes.size(), c.inner ? 1u : 0u) << where;
    EXPECT_EQ(prep.holeUserNodes[0].size(), c.hole ? 1u : 0u) << where;
    const auto warnings = LogTexts(MESH_LOG_WARNING), notes = LogTexts(MESH_LOG_NOTE);
    ASSERT_EQ(warnings.size(), c.warning ? 1u : 0u) << where;
    ASSERT_EQ(notes.size(), c.note ? 1u : 0u) << where;
    if (c.warning) EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    if (c.note) EXPECT_NE(notes[0].find(c.note), std::string::npos) << notes[0];
    // The node is made at the point itself; the tolerance is back.
    const std::int32_t made = prep.NodeAt(c.p);
    if (c.boundary) EXPECT_EQ(prep.outerUserNodes[0], made);
    EXPECT_EQ(prep.nodes.size(), 8u + (made > 8 ? 1u : 0u));
    EXPECT_EQ(GetGeomTolerance(), tol);
    EXPECT_EQ(prep.points.prepared, 1);
  }
  // The text names the point and the fat epsilon.
  Points prep;
  AddUserPoint(prep, {5, -50 * tol, 0}, false);
  ASSERT_EQ(GetMeshLog()->Count(), 1);
  EXPECT_STREQ(GetMeshLog()->Items()[0].text.c_str(),
               "Point (5,-5e-09,0) on contour edge only by fat epsilon (1e-08).");
}

TEST(UserPoints, PointsOnStoredArcsSkipTheOtherTests) {
  Points prep;
  // The outer contour's stored chain: an arc of radius 5 about (5, 5) from
  // (10, 5) to (0, 5) through (5, 10); a hole's, the same about (5, 25).
  const auto chain = [](double cy) {
    ModSegmentList c;
    c.push_back(std::make_unique<ModSegmentArc>(Point3D(10, cy, 0), Point3D(5, cy + 5, 0)));
    c.push_back(std::make_unique<ModSegmentLine>(Point3D(0, cy, 0)));
    return c;
  };
  prep.synchronizer.StoreOuterContour({}, chain(5));
  prep.synchronizer.StoreHoleContour(0, {}, chain(25));
  const Point3D onOuter(5 + 5 * std::cos(1.0), 5 + 5 * std::sin(1.0), 0);
  const Point3D onHole(5 + 5 * std::cos(1.0), 25 + 5 * std::sin(1.0), 0);
  AddUserPoint(prep, onOuter, false);
  AddUserPoint(prep, onHole, false);
  const std::int32_t outerNode = prep.NodeAt(onOuter);
  const std::int32_t holeNode = prep.NodeAt(onHole);
  EXPECT_EQ(prep.outerUserNodes, std::vector<std::int32_t>{outerNode});
  EXPECT_EQ(prep.holeUserNodes[0], std::vector<std::int32_t>{holeNode});
  EXPECT_TRUE(prep.innerNodes.empty());
  EXPECT_EQ(GetMeshLog()->Count(), 0);
}

TEST(UserPoints, NonPlanarContourOnlyTakesPointsOnItsPolygon) {
  Points prep;
  prep.planar = 0;
  for (const Point3D& p : {Point3D(0, 0, 0), Point3D(10, 0, 0), Point3D(10, 10, 0), Point3D(0, 10, 0)})
    prep.contour.inputNodes.emplace_back(p);
  AddUserPoint(prep, {0, 5, 0}, false);
  AddUserPoint(prep, {2, 2, 0}, false);
  EXPECT_EQ(prep.outerUserNodes.size(), 1u);
  EXPECT_TRUE(prep.innerNodes.empty());
}

TEST(UserPoints, StructurePointsUserPointsAndSkipSync) {
  Points prep;
  prep.points.points = {{2, 2, 0}, {3, 3, 0}, {5, 0, 0}, {2, 2, 0}};
  prep.points.unusable = 2;
  prep.userPoints = {{7, 7, 0}};
  ContourUserPointRecord own{prep.info, {{8, 8, 0}}};
  ContourUserPointRecord other{ModContourInfo(9, 0, 0), {{9, 1, 0}}};
  prep.info = ModContourInfo(1, 0, 0);
  own.info = prep.info;
  MeshPipeline().contourUserPoints = {own, other};
  AddStructurePoints(prep);
  MeshPipeline().contourUserPoints.clear();
  // (2, 2) twice gives one entry; (3, 3) is not usable; (8, 8) belongs to the
  // contour being meshed.
  EXPECT_EQ(prep.innerNodes, (std::vector<std::int32_t>{prep.NodeAt({2, 2, 0}), prep.NodeAt({7, 7, 0}),
                                                         prep.NodeAt({9, 1, 0})}));
  EXPECT_EQ(prep.outerUserNodes, std::vector<std::int32_t>{prep.NodeAt({5, 0, 0})});
  EXPECT_EQ(prep.NodeAt({3, 3, 0}), 0);
  EXPECT_EQ(prep.NodeAt({8, 8, 0}), 0);

  // skipSync: plain user points are passed over; structure nodes only when
  // refinement points are flagged, and then only the refinement nodes.
  Points skip;
  skip.options.skipSync = 1;
  skip.points.points = {{2, 2, 0}, {3, 3, 0}};
  skip.points.refinement = 2;
  skip.userPoints = {{7, 7, 0}};
  AddStructurePoints(skip);
  EXPECT_TRUE(skip.innerNodes.empty());
  skip.options.flags = 2;
  AddStructurePoints(skip);
  EXPECT_EQ(skip.innerNodes, std::vector<std::int32_t>{skip.NodeAt({3, 3, 0})});
}

}  // namespace
