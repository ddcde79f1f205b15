#pragma once
// A grid over the edges of closed boundaries for point-in-region questions:
// which edges may meet the ray from a point toward +x. The parity tests of
// the contour booleans ask it many times of one boundary, and it answers
// with the edges near the ray's row instead of all of them.
//
// The bounds are cut into rows and columns of about one cell per edge. A
// segment is entered, row by row, in the cells its part within the row may
// touch (its x range there, grown by a rounding margin); a box (an arc's
// monotone piece) in every cell it covers. A ray from p meets only items
// entered in p's row at p's column or right of it, so ForEachOnRay visits a
// superset of the items that cross the horizontal line through p at x >= p.x
// (each once), none when p lies above or below the bounds. Items are named
// by the caller's ids. Not thread-safe: a query marks visited ids.

#include <cstdint>
#include <utility>
#include <vector>

#include "geometry/Point2D.h"

class RayCrossingIndex {
 public:
  // Empty index over (x0, y0)-(x1, y1) for about `count` items; ids are
  // below maxId.
  RayCrossingIndex(double x0, double y0, double x1, double y1, std::size_t count, std::uint32_t maxId);

  void AddSegment(std::uint32_t id, const Point2D& p, const Point2D& q);
  void AddBox(std::uint32_t id, double x0, double y0, double x1, double y1);
  // Call once after the last Add and before the first query.
  void Finish();

  template <typename Visit>
  void ForEachOnRay(const Point2D& p, Visit visit) const {
    if (!(p.y >= y0_ && p.y <= y1_) || !(p.x <= x1_)) return;
    const int r = Row(p.y), c0 = Column(p.x);
    ++stamp_;
    const std::size_t first = static_cast<std::size_t>(r) * cols_;
    for (std::size_t k = start_[first + c0]; k < start_[first + cols_]; ++k) {
      const std::uint32_t id = ids_[k];
      if (seen_[id] == stamp_) continue;
      seen_[id] = stamp_;
      visit(id);
    }
  }

 private:
  int Column(double x) const;
  int Row(double y) const;

  double x0_, y0_, x1_, y1_;
  double cellW_ = 1.0, cellH_ = 1.0;
  int cols_ = 1, rows_ = 1;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pending_;  // (cell, id) until Finish
  std::vector<std::uint32_t> start_;                             // per cell, its first id (cells + 1)
  std::vector<std::uint32_t> ids_;
  mutable std::vector<std::uint32_t> seen_;
  mutable std::uint32_t stamp_ = 0;
};
