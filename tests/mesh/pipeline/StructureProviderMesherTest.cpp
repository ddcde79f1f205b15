#include "mesh/pipeline/d4ExtMesher2d.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(MesherProvider, ContoursAreTheOuterOneAndTheHoleRings) {
  d4ExtMesher2d p;
  ModContour hole1, hole2;
  p.innerContours = {&hole1, &hole2};
  p.innerPointLists = {{0, 1, 2}, {3, 4, 5}};
  EXPECT_EQ(p.GetContourCount(), 3);
  EXPECT_EQ(p.IsOuterContour(1), 1);
  EXPECT_EQ(p.IsOuterContour(2), 0);
  EXPECT_EQ(p.GetContourPiece(1, nullptr), nullptr) << "nothing selected yet";
  EXPECT_EQ(p.SelectContour(3), 1);
  std::unique_ptr<ModContour> copy(p.GetContourPiece(0, nullptr));
  EXPECT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), &hole2);
  EXPECT_EQ(p.SelectContourUserItems(4), 0);
  EXPECT_EQ(p.GetContourPiece(0, nullptr), nullptr) << "contour 4 names no hole ring";
}

TEST(MesherProvider, NodesAndElementsAreThoseOfTheOuterContour) {
  d4ExtMesher2d p;
  EXPECT_EQ(p.AddNode(Point3D(0, 0, 0), 1), 1);
  EXPECT_EQ(p.AddNode(Point3D(2, 0, 0), 1), 2);
  const std::int32_t seg[] = {1, 2};
  p.outer.AddElement(seg, 0);
  EXPECT_EQ(p.GetNodeCount(), 2);
  EXPECT_EQ(p.GetElementCount(), 1);
  EXPECT_EQ(p.GetElementNodeCount(1), 2);
  const std::int32_t* nodes = p.GetElementNodes(1);
  ASSERT_NE(nodes, nullptr);
  EXPECT_EQ(nodes[0], 1);
  EXPECT_EQ(nodes[1], 2);
  EXPECT_EQ(p.GetElementNodes(2), nullptr);
  Point3D q;
  EXPECT_EQ(p.GetNode(2, &q), 0);
  EXPECT_EQ(q.x, 2);
  EXPECT_EQ(p.GetNode(3, &q), 1);
}

TEST(MesherProvider, RefinementRecordsComeFromTheLastEntryOfTheNode) {
  d4ExtMesher2d p;
  const RefinementRecord none = p.GetRefinementRecord(1);
  EXPECT_EQ(none.size, 1.0);
  EXPECT_EQ(none.second, 1.0);
  EXPECT_EQ(none.third, 2.0);
  p.refinements.push_back({3, {5, 6, 0, 0, 0.9}});
  p.refinements.push_back({3, {5, 6, 0, 0, 0.4}});
  p.refinementFlags = {false, false, false, true};
  const RefinementRecord r = p.GetRefinementRecord(3);
  EXPECT_EQ(r.size, 0.4);
  EXPECT_EQ(r.second, 0.0);
  EXPECT_EQ(r.third, 0.0);
  EXPECT_EQ(r.flags, 0);
  EXPECT_EQ(p.GetRefinementPointCount(), 2);
  EXPECT_EQ(p.IsRefinementNode(3), 1);
  EXPECT_EQ(p.IsRefinementNode(2), 0);
  EXPECT_EQ(p.IsRefinementNode(9), 0);
  EXPECT_EQ(p.IsRefinementNode(-1), 0);
}

}  // namespace
