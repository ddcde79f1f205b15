/*
 * Tests d4ExtMesher2d as the source of contours, nodes, elements and refinement data for a mesher.
 * Contour 1 is the outer contour, and contours 2 onward are the entries of innerContours in order.
 * SelectContour chooses one, and GetContourPiece then hands back a new copy that the caller owns.
 * Nodes and elements are read from the outer contour with 1-based numbers. A refinement record
 * comes from the last refinements entry for a node, and a fixed default record is returned when
 * there is none.
 */
#include "mesh/pipeline/d4ExtMesher2d.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(MesherProvider, ContoursAreTheOuterOneAndTheHoleRings) {
  // Three contours told apart by their input nodes: the outer one, a
  // triangle and a square; each piece asked for is a copy of its own.
  d4ExtMesher2d p;
  ModContour hole1, hole2;
  const auto fill = [](ModContour& c, const std::vector<Point3D>& points) {
    for (const Point3D& q : points) c.inputNodes.emplace_back(q);
  };
  fill(p.outer, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {5, 12, 0}});
  fill(hole1, {{1, 1, 0}, {2, 1, 0}, {1, 2, 0}});
  fill(hole2, {{5, 5, 0}, {6, 5, 0}, {6, 6, 0}, {5, 6, 0}});
  p.innerContours = {&hole1, &hole2};
  p.innerPointLists = {{0, 1, 2}, {3, 4, 5}};
  EXPECT_EQ(p.GetContourCount(), 3);
  EXPECT_EQ(p.IsOuterContour(1), 1);
  EXPECT_EQ(p.IsOuterContour(2), 0);
  EXPECT_EQ(p.IsOuterContour(3), 0);
  // No contour has been selected, so there is nothing to copy yet.
  EXPECT_EQ(p.GetContourPiece(1, nullptr), nullptr) << "nothing selected yet";
  const ModContour* originals[] = {&p.outer, &hole1, &hole2};
  for (std::int32_t k = 1; k <= 3; ++k) {
    EXPECT_EQ(p.SelectContour(k), 1);
    // The unique_ptr deletes each copy at the end of the loop pass.
    std::unique_ptr<ModContour> copy(p.GetContourPiece(0, nullptr));
    ASSERT_NE(copy, nullptr) << "contour " << k;
    const ModContour& from = *originals[k - 1];
    EXPECT_NE(copy.get(), &from) << "a copy, the caller's to delete";
    ASSERT_EQ(copy->inputNodes.size(), from.inputNodes.size()) << "contour " << k;
    for (std::size_t i = 0; i < from.inputNodes.size(); ++i)
      EXPECT_EQ(copy->inputNodes[i].position.Distance(from.inputNodes[i].position), 0.0) << "contour " << k;
  }
  // Number 4 is past the three contours, so the selection fails and no piece can be produced.
  EXPECT_EQ(p.SelectContourUserItems(4), 0);
  EXPECT_EQ(p.GetContourPiece(0, nullptr), nullptr) << "contour 4 names no hole ring";
}

TEST(MesherProvider, NodesAndElementsAreThoseOfTheOuterContour) {
  d4ExtMesher2d p;
  EXPECT_EQ(p.AddNode(Point3D(0, 0, 0), 1), 1);
  EXPECT_EQ(p.AddNode(Point3D(2, 0, 0), 1), 2);
  const std::int32_t seg[] = {1, 2};
  // The element is added to the outer contour directly, using the numbers AddNode returned.
  p.outer.AddElement(seg, 0);
  EXPECT_EQ(p.GetNodeCount(), 2);
  EXPECT_EQ(p.GetElementCount(), 1);
  EXPECT_EQ(p.GetElementNodeCount(1), 2);
  const std::int32_t* nodes = p.GetElementNodes(1);
  ASSERT_NE(nodes, nullptr);
  // Unlike the static callbacks, this array holds node numbers from index 0.
  EXPECT_EQ(nodes[0], 1);
  EXPECT_EQ(nodes[1], 2);
  EXPECT_EQ(p.GetElementNodes(2), nullptr);
  Point3D q;
  EXPECT_EQ(p.GetNode(2, &q), 0);
  EXPECT_EQ(q.x, 2);
  // Node 3 does not exist, so the read reports 1.
  EXPECT_EQ(p.GetNode(3, &q), 1);
}

TEST(MesherProvider, RefinementRecordsComeFromTheLastEntryOfTheNode) {
  d4ExtMesher2d p;
  // Node 1 has no entries, so the default values 1, 1 and 2 come back.
  const RefinementRecord none = p.GetRefinementRecord(1);
  EXPECT_EQ(none.size, 1.0);
  EXPECT_EQ(none.second, 1.0);
  EXPECT_EQ(none.third, 2.0);
  p.refinements.push_back({3, {5, 6, 0, 0, 0.9}});
  // This second entry for node 3 is the later one, so its size of 0.4 is what the record carries.
  p.refinements.push_back({3, {5, 6, 0, 0, 0.4}});
  p.refinementFlags = {false, false, false, true};
  const RefinementRecord r = p.GetRefinementRecord(3);
  EXPECT_EQ(r.size, 0.4);
  EXPECT_EQ(r.second, 0.0);
  EXPECT_EQ(r.third, 0.0);
  EXPECT_EQ(r.flags, 0);
  // Both entries are counted, even though they name the same node.
  EXPECT_EQ(p.GetRefinementPointCount(), 2);
  EXPECT_EQ(p.IsRefinementNode(3), 1);
  EXPECT_EQ(p.IsRefinementNode(2), 0);
  // Out-of-range numbers, both too large and negative, answer 0 rather than failing.
  EXPECT_EQ(p.IsRefinementNode(9), 0);
  EXPECT_EQ(p.IsRefinementNode(-1), 0);
}

}  // namespace
