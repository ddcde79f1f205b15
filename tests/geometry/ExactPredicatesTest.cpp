// Exact orientation signs on near-degenerate inputs against integer
// arithmetic, and the segment crossing classes.
#include <cmath>

#include <gtest/gtest.h>

#include "geometry/ExactPredicates.h"

namespace {

__extension__ typedef __int128 Int128;

// The exact sign of (b - a) x (c - a) for coordinates that are integer
// multiples of 2^-53 below 2^5 in magnitude.
int IntegerOrientation(const Point2D& a, const Point2D& b, const Point2D& c) {
  const auto i = [](double v) { return static_cast<Int128>(std::ldexp(v, 53)); };
  const Int128 det = (i(b.x) - i(a.x)) * (i(c.y) - i(a.y)) - (i(b.y) - i(a.y)) * (i(c.x) - i(a.x));
  return det > 0 ? 1 : (det < 0 ? -1 : 0);
}

TEST(ExactPredicates, OrientationNearALineIsExact) {
  // Points a few units in the last place around (0.5, 0.5) against the line
  // through (12, 12) and (24, 24), in every order of the three points: plain
  // floating point gets many of these signs wrong.
  const Point2D b(12, 12), c(24, 24);
  const double ulp = std::ldexp(1.0, -53);
  int onLine = 0;
  for (int i = 0; i < 48; ++i)
    for (int j = 0; j < 48; ++j) {
      const Point2D a(0.5 + i * ulp, 0.5 + j * ulp);
      const int expected = IntegerOrientation(a, b, c);
      ASSERT_EQ(OrientationSign(a, b, c), expected) << i << "," << j;
      ASSERT_EQ(OrientationSign(b, c, a), expected) << i << "," << j;
      ASSERT_EQ(OrientationSign(c, b, a), -expected) << i << "," << j;
      onLine += expected == 0;
    }
  EXPECT_EQ(onLine, 48);  // the diagonal i == j
  EXPECT_EQ(OrientationSign({0, 0}, {1, 0}, {0, 1}), 1);
  EXPECT_EQ(OrientationSign({1e6, 1e6}, {1e6 + 1, 1e6 + 1}, {1e6 + 2, 1e6 + 2}), 0);
}

TEST(ExactPredicates, SegmentCrossingClasses) {
  struct Case { const char* name; Point2D p0, p1, q0, q1; SegmentCrossing expected; };
  const Case cases[] = {
      {"proper", {0, 0}, {2, 2}, {0, 2}, {2, 0}, SegmentCrossing::Proper},
      {"apart", {0, 0}, {1, 0}, {0, 1}, {1, 1}, SegmentCrossing::None},
      {"shared end", {0, 0}, {1, 0}, {1, 0}, {1, 1}, SegmentCrossing::Touch},
      {"end inside the other", {0, 0}, {2, 0}, {1, 0}, {1, 1}, SegmentCrossing::Touch},
      {"collinear overlapping", {0, 0}, {2, 0}, {1, 0}, {3, 0}, SegmentCrossing::Overlap},
      {"collinear end to end", {0, 0}, {1, 1}, {1, 1}, {2, 2}, SegmentCrossing::Touch},
      {"collinear apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, SegmentCrossing::None},
      {"point on segment", {1, 1}, {1, 1}, {0, 0}, {2, 2}, SegmentCrossing::Touch},
      {"point off segment", {1, 1.5}, {1, 1.5}, {0, 0}, {2, 2}, SegmentCrossing::None},
      {"end one unit in the last place off", {0, 0}, {2, 0}, {1, std::ldexp(1.0, -60)}, {1, 1},
       SegmentCrossing::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifySegmentCrossing(c.p0, c.p1, c.q0, c.q1), c.expected) << c.name;
    EXPECT_EQ(ClassifySegmentCrossing(c.q1, c.q0, c.p1, c.p0), c.expected) << c.name << " swapped";
  }
}

}  // namespace
