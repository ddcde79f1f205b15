// The Delaunay driver feed: lists into driver nodes and loops, the run, and
// the driver's elements back into the structure.
#include "mesh/pipeline/DelaunayFeed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "mesh/pipeline/BoundaryLists.h"
#include "mesh/delaunay/MH_RegularMesh.h"
#include "mesh/engines/MeshPipelineState.h"
#include "tests/mesh/pipeline/BridgeFixture.h"

namespace {

using List = std::vector<std::int32_t>;

// AssignEngineList copies an engine list into out, reading no more than the given count and ending
// the copy with 0; the cases pin that a -1 entry is not counted and that a 0 met before the count
// runs out ends the copy.
TEST(DelaunayFeed, AssignEngineListStopsAtItsCount) {
  const List items{4, -2, 3, 7, 9, 0};
  List out;
  // A count of 4 stops the copy before node 7, and the terminating 0 is still appended.
  AssignEngineList(out, items.data(), 4);
  EXPECT_EQ(out, (List{4, -2, 3, 0}));
  out.clear();
  // A count far past the list's 0 stops at that 0, so nothing beyond it is read.
  AssignEngineList(out, items.data(), 100);
  EXPECT_EQ(out, (List{4, -2, 3, 7, 9, 0}));
  const List commands{4, -1, 5, 0};
  out.clear();
  AssignEngineList(out, commands.data(), 2);
  EXPECT_EQ(out, (List{4, -1, 5, 0})) << "-1 counts nothing";
  out.clear();
  const List empty{0};
  // A list holding only its terminator gives an empty result, not {0}.
  AssignEngineList(out, empty.data(), 3);
  EXPECT_TRUE(out.empty());
  // A list that ends at its count without a 0 (as the node pre-pass leaves a
  // contour list whose edges it split) is not read past its end.
  const std::unique_ptr<std::int32_t[]> unended(new std::int32_t[3]{5, 6, 7});
  out.clear();
  // When the count runs out before any 0 is met, the copy still gets its closing 0.
  AssignEngineList(out, unended.get(), 3);
  EXPECT_EQ(out, (List{5, 6, 7, 0}));
}

class Feed : public BridgeTest {};

// Driver nodes are made from structure nodes once each, and map ties the two numberings together
// for the loop and segment builders that follow.
TEST_F(Feed, NodesAreMappedOnceAndUnreadableNodesGetNoIndex) {
  MH_RegularMesh driver;
  std::vector<std::int32_t> map;
  const std::int32_t a = Node(0, 0), b = Node(1, 0), c = Node(0, 1);
  // Node a opens and closes the loop, and the pair -2, 4 is a division marker rather than a node,
  // so only three distinct nodes are fed.
  const List list{a, b, -2, 4, c, a, 0};
  FeedNodeList(driver, map, list);
  EXPECT_EQ(driver.nodes.Count(), 3u) << "a node in the list twice is fed once";
  EXPECT_EQ(driver.nodes.At(1).kind, MH_KindInput);
  EXPECT_EQ(driver.nodes.At(1).number, b) << "a fed node keeps its structure number";
  MH_Loop loop(&driver);
  FillLoopNodesFromList(loop, map, list);
  // The loop names driver indices: the repeated a maps back to 0, and the marker pair adds
  // nothing.
  EXPECT_EQ(loop.nodes, (std::vector<std::int32_t>{0, 1, 2, 0}));

  std::vector<MH_Loop> loops;
  // Each UserEleData becomes a segment loop through the same map; 9999 is not a node of the
  // structure.
  AddSegmentLoops(loops, driver, map, {UserEleData(b, c, 0, -1, -1), UserEleData(c, 9999, 0, -1, -1)});
  ASSERT_EQ(loops.size(), 2u);
  EXPECT_TRUE(loops[0].IsSegment());
  EXPECT_EQ(loops[0].nodes, (std::vector<std::int32_t>{1, 2})) << "mapped nodes are reused";
  // The end that cannot be read becomes -1, and the next line shows that no driver node was added
  // for it.
  EXPECT_EQ(loops[1].nodes, (std::vector<std::int32_t>{2, -1})) << "an end that does not read";
  EXPECT_EQ(driver.nodes.Count(), 3u);
}

TEST_F(Feed, DriverNodesStayDistinctAndRepeatingElementsAreDropped) {
  MH_RegularMesh driver;
  driver.nodes.Add(MH_Node(0, 0, 0));
  driver.nodes.Add(MH_Node(1, 0, 0));
  driver.nodes.Add(MH_Node(0, 1, 0));
  // Nodes 1 and 3 lie 1e-20 apart, so only their distinct numbering can keep them apart in the
  // structure.
  driver.nodes.Add(MH_Node(1, 1e-20, 0));  // within any merge distance of the second
  driver.nodes.Add(MH_Node(1, 1, 0));
  const std::int32_t t1[3] = {0, 1, 2}, t2[3] = {1, 3, 2}, q[4] = {0, 1, 4, 2};
  driver.elements.Add(MH_Element(3, t1));
  driver.elements.Add(MH_Element(3, t2));
  driver.elements.Add(MH_Element(4, q));
  // With every driver number left as built, each driver node becomes a new structure node, and
  // with false the quadrilateral keeps its four nodes.
  EmitMesherElements(driver, 1, false);
  ASSERT_EQ(structure_.GetElementCount(), 3);
  EXPECT_EQ(structure_.GetNodeCount(), 5) << "each driver node is a structure node of its own";
  EXPECT_EQ(structure_.GetElementNodeCount(3), 4);

  // Two driver nodes of one structure node: an element naming both is dropped.
  ModContour other;
  // Resetting si_ sends the next emission into other, so the first structure's counts are not
  // mixed in.
  si_.Reset(&other, nullptr);
  // Zeroing every number leaves only driver nodes 1 and 3 tied to a structure node, and both are
  // tied to the same one.
  for (std::uint32_t i = 0; i < driver.nodes.Count(); ++i) driver.nodes.At(i).number = 0;
  const std::int32_t shared = Node(1, 0);
  driver.nodes.At(1).number = shared;
  driver.nodes.At(3).number = shared;
  // With true the quadrilateral is emitted as two triangles; t1 is kept, and t2 names the shared
  // node twice, giving 1 + 2 = 3 elements.
  EmitMesherElements(driver, 1, true);
  EXPECT_EQ(other.GetElementCount(), 3) << "the triangle 1-3-2 is dropped; the quadrilateral is two triangles";
  for (std::int32_t e = 1; e <= other.GetElementCount(); ++e) EXPECT_EQ(other.GetElementNodeCount(e), 3);
}

TEST_F(Feed, DriverFailuresAreToldInTheCallersCoordinates) {
  // A square and a hole across its right side: the contours cross.
  MH_RegularMesh driver;
  driver.SetElementSize(1.0);
  const std::vector<std::vector<std::pair<double, double>>> rings{{{0, 0}, {40, 0}, {40, 40}, {0, 40}},
                                                                   {{32, 8}, {32, 16}, {48, 16}, {48, 8}}};
  for (const auto& ring : rings) {
    MH_Loop loop(&driver);
    if (!driver.loops.empty()) loop.SetHoleFlag(1);
    for (const auto& [x, y] : ring) {
      MH_Node n(x, y, 0);
      n.kind = MH_KindInput;
      loop.AddNode(static_cast<std::int32_t>(driver.nodes.Add(n)));
    }
    driver.loops.push_back(loop);
  }
  // The hole runs past x = 40, so its edges cross the square's right side and the driver refuses
  // the input.
  ASSERT_EQ(driver.GenerateQualityMesh(), MH_MeshResult::BadInput);
  {
    // Coordinates are reported as x / 4 + 1000 and y / 4 - 50 while the scope lives, so the right
    // side x = 40, y = 0..40 reads as (1010, -50)..(1010, -40).
    const MeshReportScope report(1000.0, -50.0, 4.0);  // the caller's x is x / 4 + 1000
    const std::string text = DriverFailureText(driver);
    EXPECT_EQ(text.rfind("Delaunay: two contour edges cross, ", 0), 0u) << text;
    EXPECT_NE(text.find("(1010, -50)"), std::string::npos) << "the square's right side, " << text;
    EXPECT_NE(text.find("(1010, -40)"), std::string::npos) << "the square's right side, " << text;
  }
  // Dropping the hole leaves the square alone, which meshes, and then the failure text is empty.
  driver.loops.pop_back();
  ASSERT_EQ(driver.GenerateQualityMesh(), MH_MeshResult::Done);
  EXPECT_EQ(DriverFailureText(driver), "");
}

TEST_F(Feed, FedSquareEmitsTheDriversElements) {
  QUARNOPT options;
  ModContour outer;
  MeshPrep prep(&outer, &options, nullptr, nullptr, nullptr);
  // si_ points at structure_, so the driver's elements land there rather than in prep's own
  // contour.
  si_.Reset(&structure_, nullptr);
  List boundary = Loop({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
  // The pair -2, 3 after the first node gives the segment from that node 3 divisions.
  boundary.insert(boundary.begin() + 1, {-2, 3});
  List inner{Node(2, 2), 0}, fixed{0}, graded{Node(1, 3), 0}, empty;
  WorkingListSet set;
  // The five lists go in as boundary, inner, fixed, graded and empty, matching the count 5 passed
  // to FeedAndRunDelaunay.
  for (List* l : {&boundary, &inner, &fixed, &graded, &empty}) AddEngineList(set, *l);
  std::int32_t** lists = nullptr;
  std::int32_t* counts = nullptr;
  ASSERT_EQ(BuildBoundaryArrays(&lists, &counts, set), BoundaryArraysResult::Ok);
  const std::int32_t before = structure_.GetNodeCount();
  const std::int16_t code = FeedAndRunDelaunay(prep, 5, counts, lists, 1.0, 0.65, 1, false, 1, true);
  // The arrays are freed before the result is checked, so a failing assertion does not leave them
  // allocated.
  FreeBoundaryArrays(&lists, &counts, 5);
  ASSERT_EQ(code, 0);
  ASSERT_GT(structure_.GetElementCount(), 10);
  double area = 0.0;
  bool innerUsed = false, gradedUsed = false;
  for (std::int32_t e = 1; e <= structure_.GetElementCount(); ++e) {
    ASSERT_EQ(structure_.GetElementNodeCount(e), 3);
    const std::int32_t* n = structure_.GetElementNodes(e);
    Point3D p[3];
    for (int k = 0; k < 3; ++k) {
      // Element node numbers are read from n[1] to n[3]; n[0] is not a node here.
      ASSERT_GE(n[k + 1], 1);
      ASSERT_LE(n[k + 1], structure_.GetNodeCount()) << "every element node is in the structure";
      p[k] = At(n[k + 1]);
      innerUsed = innerUsed || n[k + 1] == inner[0];
      gradedUsed = gradedUsed || n[k + 1] == graded[0];
    }
    // The absolute shoelace area of each triangle is summed; a total of 16 equals the 4 x 4
    // square, so the elements add up to exactly the region's area.
    area += 0.5 * std::fabs((p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y));
  }
  EXPECT_NEAR(area, 16.0, 1e-12);
  EXPECT_GT(structure_.GetNodeCount(), before);
  EXPECT_TRUE(innerUsed) << "the inner user node is a mesh node";
  EXPECT_FALSE(gradedUsed) << "without a good pre-pass the graded nodes are not given to the driver";
}

}  // namespace
