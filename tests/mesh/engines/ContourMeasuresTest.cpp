/*
 * These tests check how SegmentDivisionCount chooses a segment's interior node count and the size
 * ratio it writes back. They also check the bound on the estimated element count and two option
 * predicates. Refused inputs add entries to the shared mesh log, so tests that count entries clear
 * it first and again afterwards.
 */
#include "mesh/engines/ContourMeasures.h"

#include <gtest/gtest.h>

#include <cmath>

#include "mesh/engines/MeshPipelineState.h"

namespace {

// Only the target size and divisionsU are set; every other option keeps its default.
QUARNOPT Options(double size, std::int16_t divisions) {
  QUARNOPT o;
  o.targetSize = size;
  o.divisionsU = divisions;
  return o;
}

TEST(DivisionCount, TargetSizeAndCountFollowTheirRules) {
  struct Case { double length, perimeter, optionsSize; std::int16_t divisions; std::int32_t count, useDefault;
                double size; std::int32_t want; double ratio; };
  // The written ratio is length over the effective size x, and the count is that ratio rounded,
  // less one. For example, 3.2 / 1.0 gives 3 segments and 2 nodes, and 1.4 gives 0. With size 2.0
  // and count 5, x = 0.4, ratio 25, count 24. With neither size nor count, -7 comes back and the
  // ratio stays untouched.
  const Case cases[] = {
      {3.2, 10, 1.0, 0, -1, 0, -1.0, 2, 3.2},
      {1.4, 10, 1.0, 0, -1, 0, -1.0, 0, 1.4},
      {1.5, 10, 1.0, 0, -1, 0, -1.0, 1, 1.5},
      {10, 40, 0.0, 2, -1, 0, -1.0, 1, 2.0},    // x = 40 / (4 x 2)
      {10, 40, 2.0, 0, 0, 0, -1.0, 4, 5.0},
      {10, 40, 0.0, 0, 0, 0, -1.0, 0, -7},      // no size and no count
      {10, 40, 0.0, 2, 5, 0, 2.0, 24, 25.0},    // x = size / count
      {10, 40, 3.0, 0, 0, 1, -1.0, 9, 10.0},    // the default size of 1.0 replaces the options'
  };
  for (const Case& c : cases) {
    const QUARNOPT o = Options(c.optionsSize, c.divisions);
    double ratio = -7;
    EXPECT_EQ(SegmentDivisionCount(c.length, c.perimeter, &o, c.count, c.useDefault, 1.0, c.size, &ratio), c.want)
        << c.length << " " << c.optionsSize;
    EXPECT_DOUBLE_EQ(ratio, c.ratio) << c.length << " " << c.optionsSize;
  }
}

TEST(DivisionCount, SegmentWithinTheToleranceGetsNothing) {
  const QUARNOPT o = Options(1.0, 0);
  double ratio = -7;
  EXPECT_EQ(SegmentDivisionCount(1e-12, 10, &o, -1, 0, 1.0, -1.0, &ratio), 0);
  // Below the tolerance the ratio is never written.
  EXPECT_EQ(ratio, -7);
}

TEST(DivisionCount, SizeTinyAgainstTheContourIsRefusedInsteadOfOverflowing) {
  GetMeshLog()->Clear();
  const QUARNOPT o = Options(1e-9, 0);
  double ratio = -7;
  EXPECT_EQ(SegmentDivisionCount(1e4, 4e4, &o, -1, 0, 1.0, -1.0, &ratio), kDivisionRefused);
  EXPECT_EQ(ratio, -7);
  EXPECT_EQ(GetMeshLog()->Count(), 1);
  const QUARNOPT nan = Options(std::nan(""), 3);
  EXPECT_EQ(SegmentDivisionCount(10, 40, &nan, -1, 0, 1.0, 0.0, &ratio), kDivisionRefused);
  // Just above the bound the count is large but exact.
  const QUARNOPT fine = Options(4e4 * 1e-6, 0);
  // x = 0.04 gives 250000 segments and 249999 nodes, and a null ratio pointer is accepted.
  EXPECT_EQ(SegmentDivisionCount(1e4, 4e4, &fine, -1, 0, 1.0, -1.0, nullptr), 249999);
  GetMeshLog()->Clear();
}

TEST(DivisionCount, ElementEstimateIsBounded) {
  // A unit square at size 1: 4 / sqrt(3) equilateral triangles.
  EXPECT_NEAR(EstimatedElementCount(1.0, 1.0), 4.0 / std::sqrt(3.0), 1e-12);
  EXPECT_TRUE(CheckElementEstimate(100.0, 0.01));
  GetMeshLog()->Clear();
  // An area of 100 at size 1e-4 and a zero size are both refused, each adding one log entry.
  EXPECT_FALSE(CheckElementEstimate(100.0, 1e-4));
  EXPECT_FALSE(CheckElementEstimate(1.0, 0.0));
  EXPECT_EQ(GetMeshLog()->Count(), 2);
  GetMeshLog()->Clear();
}

TEST(MeshOptionTests, Flag4AndShortCodes) {
  EXPECT_FALSE(QuarnoptHasFlag4(nullptr));
  QUARNOPT o;
  EXPECT_FALSE(QuarnoptHasFlag4(&o));
  o.flags = 5;
  // flags 5 has bit 4 set.
  EXPECT_TRUE(QuarnoptHasFlag4(&o));
  EXPECT_FALSE(IsShortCodeBelow3(-1));
  EXPECT_TRUE(IsShortCodeBelow3(0));
  EXPECT_TRUE(IsShortCodeBelow3(2));
  EXPECT_FALSE(IsShortCodeBelow3(3));
}

}  // namespace
