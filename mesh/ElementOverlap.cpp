#include "mesh/ElementOverlap.h"

#include <algorithm>
#include <cmath>

namespace {

// Relative depth below which two elements only touch.
constexpr double kTouch = 1e-9;
// Cell entries and pair tests allowed per element, beside a fixed allowance.
constexpr double kWorkPerElement = 64.0;
constexpr double kWorkAllowance = 1048576.0;

struct Box {
  double x0, y0, x1, y1;
};

// Whether some edge of `a` has every corner of `b` on or right of its line,
// within `touch` times the edge's length.
bool EdgeSeparates(std::span<const double> x, std::span<const double> y, const std::vector<int>& a,
                   const std::vector<int>& b, double touch) {
  for (std::size_t k = 0; k < a.size(); ++k) {
    const auto p = static_cast<std::size_t>(a[k]), q = static_cast<std::size_t>(a[(k + 1) % a.size()]);
    const double dx = x[q] - x[p], dy = y[q] - y[p];
    const double limit = touch * std::hypot(dx, dy);
    bool all = true;
    for (const int v : b) {
      const auto w = static_cast<std::size_t>(v);
      if (dx * (y[w] - y[p]) - dy * (x[w] - x[p]) > limit) {
        all = false;
        break;
      }
    }
    if (all) return true;
  }
  return false;
}

double LongestEdge(std::span<const double> x, std::span<const double> y, const std::vector<int>& e) {
  double longest = 0.0;
  for (std::size_t k = 0; k < e.size(); ++k) {
    const auto p = static_cast<std::size_t>(e[k]), q = static_cast<std::size_t>(e[(k + 1) % e.size()]);
    longest = std::max(longest, std::hypot(x[q] - x[p], y[q] - y[p]));
  }
  return longest;
}

}  // namespace

OverlapResult FindElementOverlap(std::span<const double> x, std::span<const double> y,
                                 const std::vector<std::vector<int>>& elements) {
  OverlapResult result;
  const std::size_t n = elements.size();
  if (n < 2) return result;

  // Boxes, their lower corner and the largest side (to scale the sum of
  // squares, which could overflow far out).
  std::vector<Box> boxes(n);
  double ox = INFINITY, oy = INFINITY, largest = 0.0;
  for (std::size_t e = 0; e < n; ++e) {
    Box b{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const int v : elements[e]) {
      const auto w = static_cast<std::size_t>(v);
      b = {std::min(b.x0, x[w]), std::min(b.y0, y[w]), std::max(b.x1, x[w]), std::max(b.y1, y[w])};
    }
    boxes[e] = b;
    ox = std::min(ox, b.x0);
    oy = std::min(oy, b.y0);
    largest = std::max({largest, b.x1 - b.x0, b.y1 - b.y0});
  }
  if (!(largest > 0.0) || !std::isfinite(largest)) return {OverlapVerdict::Undecided, -1, -1};
  double sum = 0.0;
  for (const Box& b : boxes) {
    const double w = (b.x1 - b.x0) / largest, h = (b.y1 - b.y0) / largest;
    sum += w * w + h * h;
  }
  const double cell = largest * std::sqrt(sum / (2.0 * static_cast<double>(n)));
  const double budget = kWorkPerElement * static_cast<double>(n) + kWorkAllowance;
  double spread = 0.0;
  for (const Box& b : boxes) spread = std::max({spread, b.x1 - ox, b.y1 - oy});
  if (!(spread / cell < 0x1p52)) return {OverlapVerdict::Undecided, -1, -1};

  // Cell indices about the mesh's lower corner (below 2^52, checked above).
  auto index = [cell](double v, double origin) { return std::floor((v - origin) / cell); };
  struct Entry {
    std::int64_t ix, iy;
    std::int32_t element;
  };
  std::vector<Entry> entries;
  double count = 0.0;
  for (std::size_t e = 0; e < n; ++e) {
    const Box& b = boxes[e];
    const double ix0 = index(b.x0, ox), ix1 = index(b.x1, ox), iy0 = index(b.y0, oy), iy1 = index(b.y1, oy);
    count += (ix1 - ix0 + 1.0) * (iy1 - iy0 + 1.0);
    if (!(count <= budget)) return {OverlapVerdict::Undecided, -1, -1};
    for (auto ix = static_cast<std::int64_t>(ix0); ix <= static_cast<std::int64_t>(ix1); ++ix)
      for (auto iy = static_cast<std::int64_t>(iy0); iy <= static_cast<std::int64_t>(iy1); ++iy)
        entries.push_back({ix, iy, static_cast<std::int32_t>(e)});
  }
  // By cell, and within a cell by the boxes' left sides: each element then
  // meets only those of its cell that start before it ends.
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    if (a.ix != b.ix) return a.ix < b.ix;
    if (a.iy != b.iy) return a.iy < b.iy;
    return boxes[static_cast<std::size_t>(a.element)].x0 < boxes[static_cast<std::size_t>(b.element)].x0;
  });

  double pairs = 0.0;
  for (std::size_t first = 0, last = 0; first < entries.size(); first = last) {
    const std::int64_t ix = entries[first].ix, iy = entries[first].iy;
    while (last < entries.size() && entries[last].ix == ix && entries[last].iy == iy) ++last;
    for (std::size_t i = first; i < last; ++i) {
      const auto a = static_cast<std::size_t>(entries[i].element);
      const Box& p = boxes[a];
      for (std::size_t j = i + 1; j < last; ++j) {
        const auto b = static_cast<std::size_t>(entries[j].element);
        const Box& q = boxes[b];
        if (q.x0 >= p.x1) break;
        if (!(++pairs <= budget)) return {OverlapVerdict::Undecided, -1, -1};
        const double cy = std::max(p.y0, q.y0);
        if (cy >= std::min(p.y1, q.y1)) continue;  // the boxes only touch
        if (static_cast<std::int64_t>(index(q.x0, ox)) != ix || static_cast<std::int64_t>(index(cy, oy)) != iy)
          continue;  // tested in the cell of the common corner
        const double touch = kTouch * std::max(LongestEdge(x, y, elements[a]), LongestEdge(x, y, elements[b]));
        if (EdgeSeparates(x, y, elements[a], elements[b], touch) ||
            EdgeSeparates(x, y, elements[b], elements[a], touch))
          continue;
        return {OverlapVerdict::Overlap, static_cast<std::int64_t>(std::min(a, b)),
                static_cast<std::int64_t>(std::max(a, b))};
      }
    }
  }
  return result;
}
