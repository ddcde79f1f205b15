/*
 * Reports every overlapping pair among the boxes that pass Valid, as positions in the input,
 * smaller first and sorted. OverlappingBoxPairs compares all pairs directly when fewer than 64
 * boxes pass; otherwise it buckets them into a grid of square cells and compares within each cell,
 * keeping a pair only in the cell of its overlap's lower left corner. Sweep finds the pairs
 * instead, and the result is sorted afterwards, when the boxes' extent is not finite or is zero,
 * or when the cells stay over budget after 64 doublings.
 */
#include "contour/BoxPairSearch.h"

#include <algorithm>
#include <cmath>

namespace {

using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Inverted boxes (x0 > x1) are dropped along with the NaN ones, so their positions never appear in
// the result.
bool Valid(const PairBox& b) { return b.x0 <= b.x1 && b.y0 <= b.y1; }  // false for NaN

bool Overlap(const PairBox& a, const PairBox& b) {
  // Closed intervals on both axes: [0,1] and [1,2] in x overlap.
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// Sweep along x: boxes in order of their left side against the boxes still
// open there.
void Sweep(const std::vector<PairBox>& boxes, const std::vector<std::uint32_t>& valid, bool skipSameGroup,
           Pairs& out) {
  std::vector<std::uint32_t> order = valid;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    // Ties on the left side go by position, so the sweep order is fully determined.
    return boxes[a].x0 < boxes[b].x0 || (boxes[a].x0 == boxes[b].x0 && a < b);
  });
  std::vector<std::uint32_t> open;
  for (std::uint32_t k : order) {
    const PairBox& b = boxes[k];
    std::size_t kept = 0;
    for (std::uint32_t a : open) {
      // Boxes come in increasing x0, so a box that ends before this one starts can reach no later
      // box either, and it leaves the open list for good.
      if (boxes[a].x1 < b.x0) continue;  // closed before this box
      open[kept++] = a;
      if (skipSameGroup && boxes[a].group == b.group) continue;
      // The x ranges already meet, because the open box starts no later than b.x0 and ends no
      // earlier. Only y is tested.
      if (boxes[a].y0 <= b.y1 && b.y0 <= boxes[a].y1) out.emplace_back(std::min(a, k), std::max(a, k));
    }
    open.resize(kept);
    // A box is opened only after its own comparisons, so it is never paired with itself.
    open.push_back(k);
  }
}

}  // namespace

std::vector<std::pair<std::uint32_t, std::uint32_t>> OverlappingBoxPairs(const std::vector<PairBox>& boxes,
                                                                         bool skipSameGroup) {
  Pairs out;
  std::vector<std::uint32_t> valid;
  valid.reserve(boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i)
    if (Valid(boxes[i])) valid.push_back(static_cast<std::uint32_t>(i));
  const std::size_t n = valid.size();
  // Valid holds positions in increasing order, so these pairs come out already sorted.
  if (n < 64) {
    for (std::size_t a = 0; a < n; ++a)
      for (std::size_t b = a + 1; b < n; ++b) {
        const PairBox &p = boxes[valid[a]], &q = boxes[valid[b]];
        if (skipSameGroup && p.group == q.group) continue;
        if (Overlap(p, q)) out.emplace_back(valid[a], valid[b]);
      }
    return out;
  }
  double bx0 = boxes[valid[0]].x0, by0 = boxes[valid[0]].y0, bx1 = boxes[valid[0]].x1, by1 = boxes[valid[0]].y1;
  std::vector<double> sides;
  sides.reserve(n);
  for (std::uint32_t i : valid) {
    bx0 = std::min(bx0, boxes[i].x0);
    by0 = std::min(by0, boxes[i].y0);
    bx1 = std::max(bx1, boxes[i].x1);
    by1 = std::max(by1, boxes[i].y1);
    sides.push_back(std::max(boxes[i].x1 - boxes[i].x0, boxes[i].y1 - boxes[i].y0));
  }
  const double w = bx1 - bx0, h = by1 - by0;
  // Infinite coordinates pass Valid and make the extent infinite or NaN. A zero extent (all boxes
  // at one point) gives no cell size. The sweep takes both cases.
  if (!std::isfinite(w) || !std::isfinite(h) || !(w + h > 0.0)) {
    Sweep(boxes, valid, skipSameGroup, out);
    std::sort(out.begin(), out.end());
    return out;
  }
  // Square cells about as wide as a typical box (the median side), grown
  // while the boxes would cover too many.
  std::nth_element(sides.begin(), sides.begin() + n / 2, sides.end());
  // The floor keeps side positive when most boxes are points. It also bounds every cell number by
  // (w + h) / side, at most 2^30, so rows and columns fit the 32 bits that key gives each.
  double side = std::max(sides[n / 2], (w + h) * 0x1p-30);
  const auto cellsOf = [&](const PairBox& b, std::int64_t& c0, std::int64_t& r0, std::int64_t& c1, std::int64_t& r1) {
    // Cells are measured from the lower left of all boxes, so cell numbers are never negative.
    c0 = static_cast<std::int64_t>(std::floor((b.x0 - bx0) / side));
    c1 = static_cast<std::int64_t>(std::floor((b.x1 - bx0) / side));
    r0 = static_cast<std::int64_t>(std::floor((b.y0 - by0) / side));
    r1 = static_cast<std::int64_t>(std::floor((b.y1 - by0) / side));
  };
  // About 16 cell entries per box: 100 boxes allow 5700 entries before the cells are widened.
  const std::size_t budget = 16 * n + 4096;
  std::size_t total = 0;
  for (int attempt = 0; attempt < 64; ++attempt) {
    total = 0;
    for (std::uint32_t i : valid) {
      std::int64_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
      cellsOf(boxes[i], c0, r0, c1, r1);
      // A box spanning columns 2 to 4 and rows 0 to 1 adds 3 * 2 = 6 entries.
      total += static_cast<std::size_t>((c1 - c0 + 1) * (r1 - r0 + 1));
      if (total > budget) break;
    }
    if (total <= budget) break;
    side *= 2.0;
  }
  if (total > budget) {
    Sweep(boxes, valid, skipSameGroup, out);
    std::sort(out.begin(), out.end());
    return out;
  }
  // (cell, box) entries grouped by cell; a pair is reported only in the cell
  // of its overlap's lower left corner.
  const auto key = [](std::int64_t c, std::int64_t r) {
    // Row in the high half, column in the low half, so sorting by key groups the entries by cell.
    return (static_cast<std::uint64_t>(r) << 32) | static_cast<std::uint64_t>(c);
  };
  std::vector<std::pair<std::uint64_t, std::uint32_t>> entries;
  entries.reserve(total);
  for (std::uint32_t i : valid) {
    std::int64_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    cellsOf(boxes[i], c0, r0, c1, r1);
    for (std::int64_t r = r0; r <= r1; ++r)
      for (std::int64_t c = c0; c <= c1; ++c) entries.emplace_back(key(c, r), i);
  }
  // Within a cell the boxes then ascend by position, so each pair is formed with its smaller
  // position first.
  std::sort(entries.begin(), entries.end());
  for (std::size_t first = 0; first < entries.size();) {
    std::size_t last = first;
    while (last < entries.size() && entries[last].first == entries[first].first) ++last;
    for (std::size_t a = first; a < last; ++a) {
      const PairBox& p = boxes[entries[a].second];
      for (std::size_t b = a + 1; b < last; ++b) {
        const PairBox& q = boxes[entries[b].second];
        if (skipSameGroup && p.group == q.group) continue;
        if (!Overlap(p, q)) continue;
        PairBox corner;
        // The overlap's lower left corner lies in both boxes. cellsOf maps it with the same
        // arithmetic as the boxes, so its cell is one both boxes were entered in, and only that
        // cell reports the pair.
        corner.x0 = corner.x1 = std::max(p.x0, q.x0);
        corner.y0 = corner.y1 = std::max(p.y0, q.y0);
        std::int64_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
        cellsOf(corner, c0, r0, c1, r1);
        if (key(c0, r0) != entries[first].first) continue;
        out.emplace_back(entries[a].second, entries[b].second);
      }
    }
    first = last;
  }
  // Cells are visited in key order, not by box position, hence the final sort.
  std::sort(out.begin(), out.end());
  return out;
}
