#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

#include "FakePrep.h"
#include "mesh/prep/UserLines.h"
#include "modeller/kernel/DefEdge.h"

namespace {

// A structure with 2-node elements over its own points, and contours with
// user items and user point pairs.
class LineStructure : public ExtStructureInterface {
 public:
  std::int32_t GetNodeCount() override { return static_cast<std::int32_t>(points.size()); }
  std::int16_t GetNode(std::int32_t j, Point3D* p) override {
    if (j < 1 || j > GetNodeCount()) return 1;
    *p = points[static_cast<std::size_t>(j) - 1];
    return 0;
  }
  std::int32_t GetElementCount() override { return static_cast<std::int32_t>(elements.size()); }
  std::int32_t IsElementUsable(std::int32_t) override { return 2; }
  std::int16_t GetElementNodeCount(std::int32_t) override { return 2; }
  const std::int32_t* GetElementNodes(std::int32_t k) override {
    return elements[static_cast<std::size_t>(k) - 1].data();
  }
  std::int32_t GetContourCount() override { return items.empty() && pairs.empty() ? 0 : 1; }
  std::int32_t IsContourUsable(std::int32_t) override { return 1; }
  std::int16_t IsOuterContour(std::int32_t) override { return 0; }
  std::int32_t SelectContourUserItems(std::int32_t) override { return static_cast<std::int32_t>(items.size()); }
  std::int32_t GetContourUserItem(std::int32_t i, std::vector<DefEdge>* out) override {
    *out = {items[static_cast<std::size_t>(i) - 1]};
    return 1;
  }
  std::int32_t GetContourUserPoints(std::int32_t, std::vector<Point3D>* out) override {
    *out = pairs;
    return pairs.empty() ? 0 : 1;
  }

  // An element from a to b.
  void Element(const Point3D& a, const Point3D& b) {
    points.push_back(a);
    points.push_back(b);
    const auto n = static_cast<std::int32_t>(points.size());
    elements.push_back({n - 1, n});
  }

  std::vector<Point3D> points;
  std::vector<std::array<std::int32_t, 2>> elements;
  std::vector<DefEdge> items;
  std::vector<Point3D> pairs;
};

// A 10 x 10 square (nodes 1 to 4) with a 2 x 2 hole at (4, 4) (nodes 5 to 8).
class Region : public FakePrep {
 public:
  Region() {
    Add({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {4, 4, 0}, {6, 4, 0}, {6, 6, 0}, {4, 6, 0}});
    outerNodeLoop = {1, 2, 3, 4, 0};
    holeNodeLists = {{5, 6, 7, 8, 0}};
    holeUserNodes.resize(1);
  }
  ExtStructureInterface* Structure() override { return &lines; }
  Point3D At(std::int32_t node) {
    Point3D p;
    EXPECT_TRUE(GetNode(node, p)) << node;
    return p;
  }
  bool Holds(const std::vector<std::int32_t>& list, const Point3D& p) {
    const std::int32_t n = FindNode(p);
    return n != 0 && std::find(list.begin(), list.end(), n) != list.end();
  }
  LineStructure lines;
};

// The lines of a list as coordinate pairs, sorted, for comparison.
struct Segment {
  double x1, y1, x2, y2;
  bool operator<(const Segment& o) const {
    return std::tie(x1, y1, x2, y2) < std::tie(o.x1, o.y1, o.x2, o.y2);
  }
};
std::vector<Segment> Segments(Region& prep, const std::vector<UserEleData>& lines) {
  std::vector<Segment> out;
  for (const UserEleData& l : lines) {
    Point3D a = prep.At(l.first), b = prep.At(l.second);
    if (std::tie(b.x, b.y) < std::tie(a.x, a.y)) std::swap(a, b);
    out.push_back({a.x, a.y, b.x, b.y});
  }
  std::sort(out.begin(), out.end());
  return out;
}

void ExpectSegments(Region& prep, const std::vector<UserEleData>& lines, const std::vector<Segment>& expected) {
  const std::vector<Segment> got = Segments(prep, lines);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x1, expected[i].x1, 1e-9) << i;
    EXPECT_NEAR(got[i].y1, expected[i].y1, 1e-9) << i;
    EXPECT_NEAR(got[i].x2, expected[i].x2, 1e-9) << i;
    EXPECT_NEAR(got[i].y2, expected[i].y2, 1e-9) << i;
  }
}

TEST(UserLines, WithoutUserItemsOnlyTheHoleEdgesAreFiled) {
  Region prep;
  prep.userLines = {UserEleData(1, 2, 0, -1, -1)};  // emptied first
  ApplyUserLinesAndElements(prep);
  EXPECT_TRUE(prep.userLinePieces.empty());
  EXPECT_TRUE(prep.userLines.empty());
  ASSERT_EQ(prep.holeBoundarySegments.size(), 4u);
  for (const UserEleData& l : prep.holeBoundarySegments) EXPECT_EQ(l.source, -13);
  ExpectSegments(prep, prep.holeBoundarySegments, {{4, 4, 4, 6}, {4, 4, 6, 4}, {4, 6, 6, 6}, {6, 4, 6, 6}});
}

TEST(UserLines, EdgesOnTheBoundariesGiveNoLines) {
  Region prep;
  prep.lines.Element({0, 0, 0}, {10, 0, 0});  // on the outer contour
  prep.lines.Element({4, 4, 0}, {6, 4, 0});   // on the hole
  ApplyUserLinesAndElements(prep);
  EXPECT_TRUE(prep.userLinePieces.empty());
  EXPECT_TRUE(prep.userLines.empty());
  EXPECT_EQ(prep.holeBoundarySegments.size(), 4u);
  EXPECT_TRUE(prep.Holds(prep.innerNodes, {4, 4, 0}));
  EXPECT_TRUE(prep.Holds(prep.innerNodes, {6, 4, 0}));
}

// A fan of 5.4 degrees hanging from a tooth corner of a comb (a piece of a
// region's outline, 0.004 long), as the preparation reads it at the
// tolerance of a comb 1 unit wide (1e-7). Clipped to the region, its
// closing side met the fan's next node (8e-5 off it) by the side-by-side
// test, which weighs the product of two short lengths against the
// tolerance, and came out as a line from that node inside the fan; a comb 2
// units wide kept it a side.
TEST(UserLines, ASideOfTheRegionGivesNoLineBesideASharpFan) {
  const double saved = GetGeomTolerance();
  SetGeomTolerance(1e-7);
  class Fan : public FakePrep {
   public:
    Fan() {
      Add({{0, 0, 0},
           {-6.81866018101e-4, 2.160193016299e-3, 0},
           {-1.156666142501e-3, 3.278737938593e-3, 0},
           {-1.339564556658e-3, 3.392809719599e-3, 0},
           {-1.472134323725e-3, 3.682344851233e-3, 0},
           {-1.695478665504e-3, 4.004698996626e-3, 0}});
      outerNodeLoop = {1, 2, 3, 4, 5, 6, 0};
    }
    ExtStructureInterface* Structure() override { return &lines; }
    LineStructure lines;
  } prep;
  prep.lines.Element(prep.nodes[5], prep.nodes[0]);
  prep.lines.Element(prep.nodes[3], prep.nodes[4]);
  ApplyUserLinesAndElements(prep);
  EXPECT_TRUE(prep.userLines.empty());
  EXPECT_TRUE(prep.userLinePieces.empty());
  SetGeomTolerance(saved);
}

TEST(UserLines, InteriorEdgeIsSplitAtNodesAndDivided) {
  Region prep;
  prep.options.targetSize = 2.0;
  prep.innerNodes = prep.Add({{5, 1, 0}});
  prep.lines.Element({1, 1, 0}, {9, 1, 0});
  ApplyUserLinesAndElements(prep);
  // Split at (5, 1); each half of length 4 gets (int)(4 / 2 - 0.5) = 1 division.
  ExpectSegments(prep, prep.userLines, {{1, 1, 3, 1}, {3, 1, 5, 1}, {5, 1, 7, 1}, {7, 1, 9, 1}});
  for (const UserEleData& l : prep.userLines) {
    EXPECT_EQ(l.source, 0);
    EXPECT_EQ(l.index, 1);
  }
  EXPECT_TRUE(prep.Holds(prep.innerNodes, {1, 1, 0}));
  EXPECT_TRUE(prep.Holds(prep.innerNodes, {3, 1, 0}));
  EXPECT_TRUE(prep.userLinePieces.empty());
}

TEST(UserLines, ClippedAtTheOuterContourAndFiledInsideHoles) {
  Region prep;
  prep.lines.Element({8, 2, 0}, {12, 2, 0});
  prep.lines.Element({3, 5, 0}, {7, 5, 0});
  ApplyUserLinesAndElements(prep);
  // The part inside the hole is trimmed away by the hole piece filed with
  // the hole edges.
  ExpectSegments(prep, prep.userLines, {{3, 5, 4, 5}, {6, 5, 7, 5}, {8, 2, 10, 2}});
  EXPECT_TRUE(prep.Holds(prep.outerUserNodes, {10, 2, 0}));
  EXPECT_TRUE(prep.Holds(prep.innerNodes, {8, 2, 0}));
  // The piece inside the hole, beside the four hole edges.
  EXPECT_EQ(prep.holeBoundarySegments.size(), 5u);
  EXPECT_TRUE(prep.Holds(prep.holeUserNodes[0], {4, 5, 0}));
  EXPECT_TRUE(prep.Holds(prep.holeUserNodes[0], {6, 5, 0}));
}

TEST(UserLines, CrossingLinesAndLinesThroughNodesAreSplit) {
  Region prep;
  prep.innerNodes = prep.Add({{3, 7, 0}});
  prep.lines.Element({1, 1, 0}, {3, 3, 0});
  prep.lines.Element({1, 3, 0}, {3, 1, 0});
  prep.lines.Element({1, 7, 0}, {5, 7, 0});
  ApplyUserLinesAndElements(prep);
  ExpectSegments(prep, prep.userLines,
                 {{1, 1, 2, 2}, {1, 3, 2, 2}, {1, 7, 3, 7}, {2, 2, 3, 1}, {2, 2, 3, 3}, {3, 7, 5, 7}});
  // Both halves keep their element's fields.
  const auto from = [&](double x, double y) {
    for (const UserEleData& l : prep.userLines)
      if (prep.At(l.first).Distance({x, y, 0}) < 1e-9 || prep.At(l.second).Distance({x, y, 0}) < 1e-9) return l.index;
    return -1;
  };
  EXPECT_EQ(from(1, 1), 1);
  EXPECT_EQ(from(3, 3), 1);
  EXPECT_EQ(from(1, 3), 2);
  EXPECT_EQ(from(3, 1), 2);
}

// A long line crossed by many short ones, listed before or after them, and
// through two nodes: split at every crossing and node whatever the order the
// pieces come in.
TEST(UserLines, LongLineSplitAtManyCrossingsAndNodes) {
  for (const bool longFirst : {true, false}) {
    SCOPED_TRACE(longFirst ? "long line first" : "long line last");
    Region prep;
    prep.innerNodes = prep.Add({{8.7, 2, 0}, {1.1, 2, 0}});
    if (longFirst) prep.lines.Element({0.5, 2, 0}, {9.5, 2, 0});
    std::vector<Segment> expected;
    double from = 0.5;
    for (int k = 0; k < 20; ++k) {
      const double x = 1.2 + 0.4 * k;
      prep.lines.Element({x, 1.5, 0}, {x, 2.5, 0});
      expected.push_back({x, 1.5, x, 2});
      expected.push_back({x, 2, x, 2.5});
      for (const double node : {1.1, 8.7})
        if (node > from && node < x) {
          expected.push_back({from, 2, node, 2});
          from = node;
        }
      expected.push_back({from, 2, x, 2});
      from = x;
    }
    expected.push_back({from, 2, 9.5, 2});
    if (!longFirst) prep.lines.Element({0.5, 2, 0}, {9.5, 2, 0});
    ApplyUserLinesAndElements(prep);
    // Matched within rounding, either way round (a crossing's x is computed).
    std::vector<Segment> got = Segments(prep, prep.userLines);
    ASSERT_EQ(got.size(), expected.size());
    for (const Segment& e : expected) {
      const auto at = [](double x, double y, double u, double v) {
        return std::fabs(x - u) < 1e-9 && std::fabs(y - v) < 1e-9;
      };
      const auto near = [&](const Segment& g) {
        return (at(g.x1, g.y1, e.x1, e.y1) && at(g.x2, g.y2, e.x2, e.y2)) ||
               (at(g.x1, g.y1, e.x2, e.y2) && at(g.x2, g.y2, e.x1, e.y1));
      };
      const auto found = std::find_if(got.begin(), got.end(), near);
      ASSERT_NE(found, got.end()) << e.x1 << "," << e.y1 << " - " << e.x2 << "," << e.y2;
      got.erase(found);
    }
  }
}

TEST(UserLines, StraightLinesSplitWhereTheyCrossAnArcAndEachOther) {
  Region prep;
  prep.options.targetSize = 100.0;
  // A half circle of radius 2 about (3, 6), and two elements crossing it.
  DefEdge arc;
  arc.curveKind = DefCurveKind::Arc;
  arc.points = {{1, 6, 0}, {5, 6, 0}};
  arc.curvePoint = {3, 8, 0};
  prep.lines.items = {arc};
  prep.lines.Element({3, 5.5, 0}, {3, 9, 0});
  prep.lines.Element({1, 7.5, 0}, {5, 7.5, 0});
  ApplyUserLinesAndElements(prep);
  const double w = std::sqrt(4.0 - 1.5 * 1.5);
  ExpectSegments(prep, prep.userLines,
                 {{1, 7.5, 3 - w, 7.5}, {3 - w, 7.5, 3, 7.5}, {3, 5.5, 3, 7.5}, {3, 7.5, 3, 8}, {3, 7.5, 3 + w, 7.5},
                  {3, 8, 3, 9}, {3 + w, 7.5, 5, 7.5}});
}

TEST(UserLines, LinesAlongHoleEdgesAreTrimmed) {
  Region prep;
  prep.lines.Element({3, 4, 0}, {7, 4, 0});
  ApplyUserLinesAndElements(prep);
  ExpectSegments(prep, prep.userLines, {{3, 4, 4, 4}, {6, 4, 7, 4}});
}

TEST(UserLines, ArcItemsGiveInnerNodesAlongTheArc) {
  Region prep;
  prep.options.targetSize = 100.0;
  DefEdge arc;
  arc.curveKind = DefCurveKind::Arc;
  arc.points = {{1, 8, 0}, {3, 8, 0}};
  arc.curvePoint = {2, 9, 0};
  prep.lines.items = {arc};
  ApplyUserLinesAndElements(prep);
  EXPECT_TRUE(prep.userLinePieces.empty());
  EXPECT_TRUE(prep.userLines.empty());
  // A half circle: 4 pieces, 5 points, all inner nodes on the circle.
  ASSERT_EQ(prep.innerNodes.size(), 5u);
  for (const std::int32_t n : prep.innerNodes) EXPECT_NEAR(prep.At(n).Distance({2, 8, 0}), 1.0, 1e-9);
}

// Contour coordinates bend: z = (x - 1)(x - 3) / 100 in the plane.
class BentRegion : public Region {
 public:
  Point3D ContourToPlane(const Point3D& p) override { return {p.x, p.y, p.z + (p.x - 1) * (p.x - 3) / 100}; }
  Point3D PlaneToContour(const Point3D& p) override { return {p.x, p.y, p.z - (p.x - 1) * (p.x - 3) / 100}; }
};

TEST(UserLines, PolylineSegmentOffThePlaneIsDropped) {
  BentRegion prep;
  DefEdge polyline;
  polyline.points = {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}};
  prep.lines.items = {polyline};
  ApplyUserLinesAndElements(prep);
  // The first segment's middle (2, 1) lies 0.01 off the plane.
  ExpectSegments(prep, prep.userLinePieces, {{3, 1, 3, 3}});
  EXPECT_EQ(prep.userLinePieces[0].source, 1);
  EXPECT_EQ(prep.userLinePieces[0].item, 0);
  EXPECT_EQ(prep.userLinePieces[0].index, 1);
}

TEST(UserLines, PointPairsPolylinesAnd3DLines) {
  Region prep;
  prep.contourUserPointsFlag = 1;
  prep.lines.pairs = {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {1, 3, 0}};
  prep.userSegments3D = {UserEleDataN3(Node3(1, 9, 0), Node3(3, 9, 0), 4, 5, 6)};
  ApplyUserLinesAndElements(prep);
  ASSERT_EQ(prep.emiUserSegments.size(), 2u);
  EXPECT_EQ(prep.emiUserSegments[1].source, 1);
  EXPECT_EQ(prep.emiUserSegments[1].index, 1);
  EXPECT_EQ(prep.At(prep.emiUserSegments[1].second).x, 1.0);
  ExpectSegments(prep, prep.userLines, {{1, 9, 3, 9}});
  EXPECT_EQ(prep.userLines[0].source, 4);
  EXPECT_EQ(prep.userLines[0].index, 6);

  // The boundary-only road takes the region's user polylines.
  Region quick;
  quick.quickMode = 1;
  quick.blockedNodeLists = {quick.Add({{1, 1, 0}, {3, 1, 0}, {2, 3, 0}})};
  quick.blockedNodeLists[0].push_back(0);
  ApplyUserLinesAndElements(quick);
  ExpectSegments(quick, quick.userLinePieces, {{1, 1, 2, 3}, {1, 1, 3, 1}, {2, 3, 3, 1}});
  EXPECT_EQ(quick.innerNodes.size(), 3u);
}

TEST(UserLines, OverlapsWithHoleEdges) {
  // One hole edge from x = 4 to 6 on y = 0; lines on y = 0 (and one beside).
  const struct {
    double x1, x2;
    std::vector<Segment> left;
  } cases[] = {
      {4.5, 5.5, {}},                                  // within the edge: removed
      {3, 7, {{3, 0, 4, 0}, {6, 0, 7, 0}}},             // over the edge: cut in two
      {7, 3, {{3, 0, 4, 0}, {6, 0, 7, 0}}},             // the same, running the other way
      {3, 5, {{3, 0, 4, 0}}},                           // its end under the edge
      {5, 8, {{6, 0, 8, 0}}},                           // its start under the edge
      {1, 4, {{1, 0, 4, 0}}},                           // touching only
  };
  for (const auto& c : cases) {
    Region prep;
    const auto edge = prep.Add({{4, 0, 0}, {6, 0, 0}});
    const auto line = prep.Add({{c.x1, 0, 0}, {c.x2, 0, 0}});
    std::vector<UserEleData> lines = {UserEleData(line[0], line[1], 0, -1, 7)};
    RemoveOverlapsWithHoleEdges(prep, lines, {UserEleData(edge[1], edge[0], -13, -1, -1)});
    SCOPED_TRACE(c.x1);
    ExpectSegments(prep, lines, c.left);
  }
  Region prep;
  const auto edge = prep.Add({{4, 0, 0}, {6, 0, 0}});
  const auto beside = prep.Add({{3, 0.5, 0}, {7, 0.5, 0}});
  std::vector<UserEleData> lines = {UserEleData(beside[0], beside[1], 0, -1, 7)};
  RemoveOverlapsWithHoleEdges(prep, lines, {UserEleData(edge[0], edge[1], -13, -1, -1)});
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
