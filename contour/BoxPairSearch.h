#pragma once
// The pairs of overlapping axis-aligned boxes among many: the candidate
// pairs of the crossing searches of the contour booleans (edge boxes grown
// by the tolerance), so that only edges near each other are compared.
//
// Square cells about as wide as a typical box (the median of the boxes'
// larger sides, widened while the boxes would cover too many); a box is
// entered in every cell it covers, and a pair is reported in the one cell
// holding the lower left corner of the two boxes' overlap, so each
// overlapping pair comes once. Only cells holding boxes are kept. When the
// boxes cover too many cells even so, a sweep along x over the boxes sorted
// by their left side takes over. The cost grows as n log n plus the pairs
// found for boxes of comparable size (polygon and contour edges), and at
// worst as the square of the number of boxes.

#include <cstdint>
#include <utility>
#include <vector>

struct PairBox {
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;  // x0 <= x1, y0 <= y1
  std::int32_t group = 0;                        // pairs within one group are skipped when asked
};

// Every pair (i, j), i < j, of boxes that overlap (closed: touching sides
// count), in increasing order of i, then j. With skipSameGroup, pairs of
// boxes of equal group are left out. A box with a coordinate that is not a
// number overlaps nothing.
std::vector<std::pair<std::uint32_t, std::uint32_t>> OverlappingBoxPairs(const std::vector<PairBox>& boxes,
                                                                         bool skipSameGroup);
