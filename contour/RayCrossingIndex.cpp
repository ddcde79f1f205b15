/*
 * Builds the bands with a counting sort: one pass counts each band's entries, a prefix sum turns
 * the counts into start offsets, and a second pass writes ids at per-band cursors, so each band's
 * ids lie together in increasing id order.
 */
#include "contour/RayCrossingIndex.h"

#include <algorithm>
#include <cmath>

RayCrossingIndex::RayCrossingIndex(double y0, double y1, const std::vector<std::pair<double, double>>& ranges)
    : y0_(y0), y1_(y1) {
  const double h = y1 - y0;
  const std::size_t count = ranges.size();
  if (std::isfinite(h) && h > 0.0 && count > 0) {
    std::vector<double> heights;
    heights.reserve(count);
    for (const auto& r : ranges)
      if (std::isfinite(r.first) && std::isfinite(r.second)) heights.push_back(r.second - r.first);
    double typical = 0.0;
    if (!heights.empty()) {
      // The upper median, at index size / 2: for heights 1, 3, 5, 8 it takes 5.
      std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
      typical = heights[heights.size() / 2];
    }
    // Over 0..10 with 5 items of median height 2: height 2, since the floor 10 / 20 = 0.5 is
    // lower, then ceil(10 / 2) = 5 bands, then height 10 / 5 = 2 so the bands tile y0..y1 exactly.
    height_ = std::max(typical, h / (4.0 * static_cast<double>(count)));
    bands_ = static_cast<std::size_t>(std::clamp(std::ceil(h / height_), 1.0, 4.0 * static_cast<double>(count) + 1));
    height_ = h / static_cast<double>(bands_);
  }
  start_.assign(bands_ + 1, 0);
  const auto each = [&](auto&& enter) {
    for (std::size_t i = 0; i < count; ++i) {
      const auto& r = ranges[i];
      if (!(std::isfinite(r.first) && std::isfinite(r.second) && r.first <= r.second)) continue;
      if (r.second < y0_ || r.first > y1_) continue;
      const std::size_t b0 = Band(r.first), b1 = Band(r.second);
      for (std::size_t b = b0; b <= b1; ++b) enter(b, static_cast<std::uint32_t>(i));
    }
  };
  each([&](std::size_t b, std::uint32_t) { ++start_[b + 1]; });
  for (std::size_t b = 1; b < start_.size(); ++b) start_[b] += start_[b - 1];
  ids_.resize(start_.back());
  // Each band's write cursor, starting at its offset.
  std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
  each([&](std::size_t b, std::uint32_t id) { ids_[fill[b]++] = id; });
}

std::size_t RayCrossingIndex::Band(double y) const {
  const double b = std::floor((y - y0_) / height_);
  // y = y1 gives bands_ exactly and is clamped into the last band.
  return static_cast<std::size_t>(std::clamp(b, 0.0, static_cast<double>(bands_ - 1)));
}
