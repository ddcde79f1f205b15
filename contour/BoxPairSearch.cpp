#include "contour/BoxPairSearch.h"

#include <algorithm>
#include <cmath>

namespace {

using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

bool Valid(const PairBox& b) { return b.x0 <= b.x1 && b.y0 <= b.y1; }  // false for NaN

bool Overlap(const PairBox& a, const PairBox& b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// Sweep along x: boxes in order of their left side against the boxes still
// open there.
void Sweep(const std::vector<PairBox>& boxes, const std::vector<std::uint32_t>& valid, bool skipSameGroup,
           Pairs& out) {
  std::vector<std::uint32_t> order = valid;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return boxes[a].x0 < boxes[b].x0 || (boxes[a].x0 == boxes[b].x0 && a < b);
  });
  std::vector<std::uint32_t> open;
  for (std::uint32_t k : order) {
    const PairBox& b = boxes[k];
    std::size_t kept = 0;
    for (std::uint32_t a : open) {
      if (boxes[a].x1 < b.x0) continue;  // closed before this box
      open[kept++] = a;
      if (skipSameGroup && boxes[a].group == b.group) continue;
      if (boxes[a].y0 <= b.y1 && b.y0 <= boxes[a].y1) out.emplace_back(std::min(a, k), std::max(a, k));
    }
    open.resize(kept);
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
  for (std::uint32_t i : valid) {
    bx0 = std::min(bx0, boxes[i].x0);
    by0 = std::min(by0, boxes[i].y0);
    bx1 = std::max(bx1, boxes[i].x1);
    by1 = std::max(by1, boxes[i].y1);
  }
  const double w = bx1 - bx0, h = by1 - by0;
  if (!std::isfinite(w) || !std::isfinite(h) || !(w + h > 0.0)) {
    Sweep(boxes, valid, skipSameGroup, out);
    std::sort(out.begin(), out.end());
    return out;
  }
  // About one cell per box, square cells as far as the bounds allow.
  const double floorSide = 1e-3 * (w + h);
  const double side = std::sqrt(std::max(w, floorSide) * std::max(h, floorSide) / static_cast<double>(n));
  const int cols = static_cast<int>(std::clamp(std::ceil(w / side), 1.0, 4096.0));
  const int rows = static_cast<int>(std::clamp(std::ceil(h / side), 1.0, 4096.0));
  const double cw = w > 0.0 ? w / cols : 1.0, ch = h > 0.0 ? h / rows : 1.0;
  const auto col = [&](double x) {
    return static_cast<int>(std::clamp(std::floor((x - bx0) / cw), 0.0, static_cast<double>(cols - 1)));
  };
  const auto row = [&](double y) {
    return static_cast<int>(std::clamp(std::floor((y - by0) / ch), 0.0, static_cast<double>(rows - 1)));
  };
  // Count the entries of each cell; too many: the sweep instead.
  std::vector<std::uint32_t> start(static_cast<std::size_t>(cols) * rows + 1, 0);
  std::size_t total = 0;
  for (std::uint32_t i : valid) {
    const PairBox& b = boxes[i];
    const int c0 = col(b.x0), c1 = col(b.x1), r0 = row(b.y0), r1 = row(b.y1);
    total += static_cast<std::size_t>(c1 - c0 + 1) * static_cast<std::size_t>(r1 - r0 + 1);
    if (total > 32 * n + 4096) break;
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) ++start[static_cast<std::size_t>(r) * cols + c + 1];
  }
  if (total > 32 * n + 4096) {
    Sweep(boxes, valid, skipSameGroup, out);
    std::sort(out.begin(), out.end());
    return out;
  }
  for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
  std::vector<std::uint32_t> entries(start.back());
  std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
  for (std::uint32_t i : valid) {
    const PairBox& b = boxes[i];
    const int c0 = col(b.x0), c1 = col(b.x1), r0 = row(b.y0), r1 = row(b.y1);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) entries[fill[static_cast<std::size_t>(r) * cols + c]++] = i;
  }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const std::size_t cell = static_cast<std::size_t>(r) * cols + c;
      for (std::uint32_t a = start[cell]; a < start[cell + 1]; ++a) {
        const PairBox& p = boxes[entries[a]];
        for (std::uint32_t b = a + 1; b < start[cell + 1]; ++b) {
          const PairBox& q = boxes[entries[b]];
          if (skipSameGroup && p.group == q.group) continue;
          if (!Overlap(p, q)) continue;
          // Reported only in the cell of the overlap's lower left corner.
          if (col(std::max(p.x0, q.x0)) != c || row(std::max(p.y0, q.y0)) != r) continue;
          out.emplace_back(entries[a], entries[b]);
        }
      }
    }
  std::sort(out.begin(), out.end());
  return out;
}
