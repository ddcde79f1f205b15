/*
 * Checks the box tests of BoundingBox3D and the caches that ObjAnalAccelerator fills from an
 * ExtStructureBase. A fake structure serves three contours, three nodes and three elements. Build
 * reads it, then the box-apart queries run against what was cached. The fixture saves the global
 * geometric tolerance and restores it, because both tests change it and the apart margin follows
 * it.
 */
#include <vector>

#include <gtest/gtest.h>

#include "geometry/GeomTolerance.h"
#include "geometry/ObjAnalAccelerator.h"

namespace {
// Contours 1 and 2 with bounds, contour 3 without; nodes 1..3; element 1 a
// segment of nodes 1-2, element 2 a triangle, element 3 a segment with a
// missing node.
class FakeStructure : public ExtStructureBase {
 public:
  std::int32_t GetContourCount() override { return 3; }
  std::int32_t IsContourUsable(std::int32_t) override { return 1; }
  // Contour i spans x from 10(i-1) to 10(i-1)+1, so contour 1 covers 0..1 and contour 2 covers
  // 10..11.
  std::int32_t GetContourBounds(std::int32_t i, Point3D* lo, Point3D* hi) override {
    if (i == 3) return 0;
    *lo = Point3D(10.0 * (i - 1), 0, 0);
    *hi = Point3D(10.0 * (i - 1) + 1, 1, 1);
    return 1;
  }
  std::int32_t GetNodeCount() override { return 3; }
  std::int32_t IsNodeUsable(std::int32_t) override { return 1; }
  std::int16_t GetNode(std::int32_t i, Point3D* p) override {
    // Indices outside 1..3 return a nonzero code and leave p untouched; node i sits at (i, 2i, 0),
    // so node 2 is (2, 4, 0).
    if (i < 1 || i > 3) return 1;
    *p = Point3D(i, 2.0 * i, 0);
    return 0;
  }
  std::int32_t GetElementCount() override { return 3; }
  std::int32_t IsElementUsable(std::int32_t) override { return 1; }
  std::int16_t GetElementNodeCount(std::int32_t i) override { return i == 2 ? 3 : 2; }
  const std::int32_t* GetElementNodes(std::int32_t i) override { return i == 1 ? seg_ : (i == 2 ? tri_ : bad_); }

 private:
  std::int32_t seg_[2] = {1, 2};
  std::int32_t tri_[3] = {1, 2, 3};
  // Element 3 names node 0, which is outside the served range 1..3.
  std::int32_t bad_[2] = {3, 0};
};

class Accelerator : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = GetGeomTolerance(); }
  void TearDown() override { SetGeomTolerance(saved_); }
  double saved_ = 0.0;
};

TEST_F(Accelerator, BoxesApartBeyondTheMargin) {
  SetGeomTolerance(1e-10);  // margin 1e-8
  const BoundingBox3D unit(Point3D(0, 0, 0), Point3D(1, 1, 1));
  EXPECT_FALSE(unit.IsApart(BoundingBox3D(Point3D(1, 0, 0), Point3D(2, 1, 1))));  // touching
  EXPECT_TRUE(unit.IsApart(BoundingBox3D(Point3D(1.1, 0, 0), Point3D(2, 1, 1))));
  EXPECT_TRUE(unit.IsApart(BoundingBox3D(Point3D(0, 0, -3), Point3D(1, 1, -2))));
  EXPECT_TRUE(unit.IsApartFromSegment(Point3D(2, 2, 0), Point3D(3, -1, 0)));
  EXPECT_FALSE(unit.IsApartFromSegment(Point3D(3, -1, 0.5), Point3D(-1, 3, 0.5)));  // box overlaps
  EXPECT_TRUE(unit.IsApartFromPoint(Point3D(0.5, 1.5, 0.5)));
  SetGeomTolerance(0.01);  // margin 1
  // The same 0.1 gap now lies inside the margin of 1, so the boxes no longer count as apart.
  EXPECT_FALSE(unit.IsApart(BoundingBox3D(Point3D(1.1, 0, 0), Point3D(2, 1, 1))));
}

TEST_F(Accelerator, BuildCachesBoxesNodesAndSegments) {
  SetGeomTolerance(1e-10);
  FakeStructure s;
  ObjAnalAccelerator a;
  // UseLines(-1) reports the line flag without changing it; it answers 1 at the end, after
  // UseLines(1).
  EXPECT_EQ(a.UseNodes(1), 1);
  EXPECT_EQ(a.UseLines(-1), 0);
  EXPECT_EQ(a.Build(&s), 1);
  // Four entries for three contours: entry 0 plus contours 1 to 3.
  EXPECT_EQ(a.ContourBoxes().size(), 4u);
  EXPECT_EQ(a.Nodes().size(), 3u);
  EXPECT_TRUE(a.Segments().empty());  // line flag clear
  a.UseLines(1);
  a.Build(&s);
  // Only element 1 qualifies, since element 2 has three nodes and element 3 names node 0.
  ASSERT_EQ(a.Segments().size(), 1u);
  EXPECT_EQ(a.SegmentElements()[0], 1);
  // The segment's second end is node 2 at (2, 4, 0).
  EXPECT_EQ(a.Segments()[0].second.y, 4.0);

  // This box overlaps contour 1 in x (0.5..1) and misses contour 2 (10..11).
  const BoundingBox3D near(Point3D(0.5, 0.5, 0.5), Point3D(2, 2, 2));
  EXPECT_FALSE(a.IsContourBoxApart(1, near));
  EXPECT_TRUE(a.IsContourBoxApart(2, near));
  EXPECT_FALSE(a.IsContourBoxApart(3, near));  // bounds never supplied
  EXPECT_FALSE(a.IsContourBoxApart(0, near));  // entry 0
  EXPECT_FALSE(a.IsContourBoxApart(4, near));  // beyond the cache
  EXPECT_TRUE(a.AreContoursApart(1, 2));
  // Contour 3 has no bounds and -1 is out of range, so neither pair counts as apart.
  EXPECT_FALSE(a.AreContoursApart(1, 3));
  EXPECT_FALSE(a.AreContoursApart(-1, 2));
  // Clear drops the cached boxes; UpdateContour then reloads contour 2 alone, and the line flag
  // survives both calls.
  a.Clear();
  EXPECT_FALSE(a.IsContourBoxApart(2, near));
  EXPECT_EQ(a.UpdateContour(&s, 2), 1);
  EXPECT_TRUE(a.IsContourBoxApart(2, near));
  EXPECT_EQ(a.UseLines(-1), 1);
}

}  // namespace
