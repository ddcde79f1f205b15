/*
 * Tests the provider that builds contours from point lists, and the contour's node reset. The
 * first list takes a null slot at index 0 and each further list becomes a contour. The usable and
 * select calls number contours from 1, with 1 naming that null slot. After SelectContour, each
 * GetContourPiece call hands back a fresh clone that the caller owns, whatever piece number is
 * asked for.
 */
#include <gtest/gtest.h>

#include <memory>

#include "geometry/GeomTolerance.h"
#include "mesh/pipeline/BorderStructureProvider.h"
#include "modeller/kernel/ModContour.h"
#include "tests/mesh/surface/SurfaceMeshFixtures.h"

using namespace surface_test;

namespace {

// A square outer border and two holes. kHoleB has four points, so its clone is told apart from
// kHoleA by its node count.
const std::vector<Point3D> kOuter{Point3D(0, 0, 0), Point3D(4, 0, 0), Point3D(4, 4, 0), Point3D(0, 4, 0)};
const std::vector<Point3D> kHoleA{Point3D(1, 1, 0), Point3D(2, 1, 0), Point3D(2, 2, 0)};
const std::vector<Point3D> kHoleB{Point3D(3, 3, 0), Point3D(3.5, 3, 0), Point3D(3.5, 3.5, 0), Point3D(3, 3.5, 0)};

TEST(BorderStructureProvider, ContoursFromTheSecondPointListOn) {
  ExtBorderStructureInterface p({kOuter, kHoleA, kHoleB});
  EXPECT_EQ(p.GetContourCount(), 3);
  EXPECT_EQ(p.Contour(0), nullptr);
  ASSERT_NE(p.Contour(2), nullptr);
  EXPECT_EQ(p.Contour(2)->GetInputNodeCount(), 4);
  EXPECT_EQ(p.IsContourUsable(1), 0);
  EXPECT_EQ(p.IsContourUsable(2), 1);
  EXPECT_EQ(p.IsContourUsable(3), 1);
  EXPECT_DOUBLE_EQ(p.GetTolerance(), GetGeomTolerance());

  // Nothing selected yet, contour 1, and numbers past the end give no piece.
  EXPECT_EQ(p.GetContourPiece(0, nullptr), nullptr);
  // SelectContour answers 1 even for the null slot and for numbers out of range, so only
  // GetContourPiece shows that nothing usable was chosen.
  for (const std::int32_t contour : {1, 0, -3, 4, 1000}) {
    EXPECT_EQ(p.SelectContour(contour), 1);
    EXPECT_EQ(p.GetContourPiece(0, nullptr), nullptr) << contour;
  }

  // Contour 3 is the third point list: a new clone on every call.
  p.SelectContour(3);
  std::unique_ptr<ModContour> first(p.GetContourPiece(0, nullptr));
  // Piece numbers 0 and 5 both yield a clone of the selected contour, and each call gives a
  // distinct object.
  std::unique_ptr<ModContour> second(p.GetContourPiece(5, nullptr));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first.get(), second.get());
  ASSERT_EQ(first->GetInputNodeCount(), 4);
  for (std::int32_t i = 0; i < 4; ++i)
    EXPECT_TRUE(Same(first->GetInputNode(i).position, kHoleB[static_cast<std::size_t>(i)])) << i;
  // Emptying the clone and then checking Contour(2) shows that the clone shares no node list with
  // the provider.
  first->inputNodes.clear();  // the provider's own contour is not touched
  EXPECT_EQ(p.Contour(2)->GetInputNodeCount(), 4);
}

TEST(BorderStructureProvider, OnePointListGivesNoUsableContour) {
  ExtBorderStructureInterface p({kOuter});
  EXPECT_EQ(p.GetContourCount(), 1);
  EXPECT_EQ(p.IsContourUsable(1), 0);
  p.SelectContour(1);
  EXPECT_EQ(p.GetContourPiece(0, nullptr), nullptr);
  ExtBorderStructureInterface none({});
  EXPECT_EQ(none.GetContourCount(), 1);  // the null entry
}

TEST(BorderStructureProvider, InputNodesFromPointsReplaceTheOldOnes) {
  ModContour c;
  c.SetInputNodesFromPoints(kOuter);
  // Changing the old first node's division count shows that the new nodes start from a default
  // dataset instead of keeping the old ones.
  c.inputNodes[0].dataset.divisionCount = 7;
  c.SetInputNodesFromPoints(kHoleA);
  ASSERT_EQ(c.GetInputNodeCount(), 3);
  EXPECT_EQ(c.GetInputNode(0).dataset.divisionCount, 0);
  EXPECT_TRUE(Same(c.GetInputNode(2).position, Point3D(2, 2, 0)));
}

}  // namespace
