// The lobes left out of an arc's points where the arc dips past its
// neighbouring edge.
#include "mesh/ArcSplitting.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "tests/mesh/MeshingFixture.h"

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// The triangle O (0, 0), A (1, 0), B with the arc B -> O of half sweep `half`
// degrees bulging into the triangle, whose tangent at O makes `tangent`
// degrees with O-A (negative: below O-A).
LONG Wedge(MeshedModel& s, double tangent, double half) {
  const double chord = (tangent + half) * kDegree;
  const FigurePoint B{std::cos(chord), std::sin(chord), true,
                      0.5 * std::cos(chord) + 0.5 * std::tan(half * kDegree / 2.0) * std::sin(chord),
                      0.5 * std::sin(chord) - 0.5 * std::tan(half * kDegree / 2.0) * std::cos(chord)};
  return s.Figure({{0, 0}, {1, 0}, {1.2, 0.8}, B}, false);
}

TEST(ArcSplitting, AnArcDippingPastItsNeighbourLosesThePointsInItsLobe) {
  // The arc leaves O 2 degrees below O-A and curves back across it at 4
  // degrees of arc (a circle meets a line through one of its points again
  // at twice the angle between them): the lobe is 4 / 50 of its sweep.
  MeshedModel s;
  ASSERT_GT(Wedge(s, -2.0, 25.0), 0);
  const int32_t arc = s.model->m_contours.at(1).edgeIds[3];
  const auto fine = FindArcCuts(*s.model, 0.005, 1e6);
  ASSERT_EQ(fine.count(arc), 1u);
  EXPECT_EQ(fine.at(arc).fromFirst, 0.0);
  EXPECT_NEAR(fine.at(arc).fromSecond, (4.0 + 2.0) / 50.0, 1e-6) << "the lobe and 2 degrees beyond it";

  // Split coarsely, no point falls into the lobe: nothing is left out.
  EXPECT_EQ(FindArcCuts(*s.model, 0.3, 1e6).count(arc), 0u);

  // A true corner of 2 degrees, the arc curving away from O-A, has no lobe.
  MeshedModel corner;
  ASSERT_GT(Wedge(corner, 2.0, 25.0), 0);
  EXPECT_TRUE(FindArcCuts(*corner.model, 0.005, 1e6).empty());
}

}  // namespace
