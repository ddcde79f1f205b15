#pragma once
// Horizontal bands over the edges of closed boundaries for point-in-region
// questions: which edges may meet the ray from a point toward +x. The parity
// tests of the contour booleans ask it many times of one boundary, and it
// answers with the edges of the point's band instead of all of them.
//
// The bounds are cut into bands about as high as a typical item (the median
// height of the items, at least the bounds' height over four times their
// count); an item is entered in every band its y range meets. A ray from p
// meets only items of p's band, so ForEachOnRay visits a superset of the
// items that cross the horizontal line through p (each once), none when p
// lies above or below the bounds. For a boundary that is a curve the bands
// hold a few items each, whatever the count. Items are named by the caller's
// ids.

#include <cstdint>
#include <utility>
#include <vector>

#include "geometry/Point2D.h"

class RayCrossingIndex {
 public:
  // Bands over y0..y1 for the items whose y ranges are given (lo, hi), in
  // the order of their ids; items with a range that is not finite are left
  // out.
  RayCrossingIndex(double y0, double y1, const std::vector<std::pair<double, double>>& ranges);

  template <typename Visit>
  void ForEachOnRay(const Point2D& p, Visit visit) const {
    if (!(p.y >= y0_ && p.y <= y1_)) return;
    const std::size_t b = Band(p.y);
    for (std::size_t k = start_[b]; k < start_[b + 1]; ++k) visit(ids_[k]);
  }

 private:
  std::size_t Band(double y) const;

  double y0_, y1_, height_ = 1.0;
  std::size_t bands_ = 1;
  std::vector<std::uint32_t> start_;  // per band, its first id (bands + 1)
  std::vector<std::uint32_t> ids_;
};
