/*
 * A hash grid finds, among stored points, the lowest id within tolerance of a query. Each point is
 * linked into the chain of its cell's slot when added, and a query scans the chains of the nine
 * surrounding cells plus the points without a cell. Add rebuilds every chain in a table of twice
 * the size once the points outnumber half the slots.
 */
#include "contour/NearPointIndex.h"

#include <algorithm>
#include <cmath>

#include "geometry/PointTests2D.h"

NearPointIndex::NearPointIndex(double tol, Measure measure, std::size_t expected)
    : tol_(tol), cell_(std::max(tol, 0x1p-40)), measure_(measure) {
  if (!(cell_ < std::numeric_limits<double>::infinity())) cell_ = std::numeric_limits<double>::max();
  std::size_t capacity = 16;
  while (capacity < 2 * expected + 16) capacity *= 2;
  keys_.assign(capacity, 0);
  heads_.assign(capacity, kNone);
  points_.reserve(expected);
  next_.reserve(expected);
}

bool NearPointIndex::Near(const Point2D& a, const Point2D& b) const {
  if (measure_ == Measure::PerCoordinate) return PointsWithin(a, b, tol_) != 0;
  return (a - b).Length() <= tol_;
}

bool NearPointIndex::CellOf(const Point2D& p, std::int64_t& cx, std::int64_t& cy) const {
  const double x = std::floor(p.x / cell_), y = std::floor(p.y / cell_);
  // The 2^61 bound keeps the conversion to int64 in range, and neighbouring cells at offsets of ±1
  // from overflowing.
  constexpr double kLimit = 0x1p61;
  if (!(std::fabs(x) < kLimit && std::fabs(y) < kLimit)) return false;  // also NaN
  cx = static_cast<std::int64_t>(x);
  cy = static_cast<std::int64_t>(y);
  return true;
}

std::uint64_t NearPointIndex::Key(std::int64_t x, std::int64_t y) {
  const std::uint64_t k =
      (static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull) ^ (static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full);
  // Key 0 marks an empty slot, so a product of 0 is moved to 1. Cells that share a key share a
  // chain, which stays correct because Near filters every candidate.
  return k == 0 ? 1 : k;
}

std::size_t NearPointIndex::Slot(std::uint64_t k) const {
  const std::size_t mask = keys_.size() - 1;
  std::size_t i = static_cast<std::size_t>(k ^ (k >> 29)) & mask;
  while (keys_[i] != 0 && keys_[i] != k) i = (i + 1) & mask;
  return i;
}

std::uint32_t NearPointIndex::Find(const Point2D& p) const {
  std::uint32_t best = kNone;
  for (std::uint32_t id : loose_)
    if (id < best && Near(points_[id], p)) best = id;
  std::int64_t cx = 0, cy = 0;
  if (!CellOf(p, cx, cy)) {
    // Not in a cell: near only to a point in a cell by a tolerance that spans
    // the cells, so scan them all.
    for (std::uint32_t id = 0; id < points_.size() && id < best; ++id)
      if (Near(points_[id], p)) best = id;
    return best;
  }
  for (std::int64_t dx = -1; dx <= 1; ++dx)
    for (std::int64_t dy = -1; dy <= 1; ++dy)
      for (std::uint32_t id = heads_[Slot(Key(cx + dx, cy + dy))]; id != kNone; id = next_[id])
        if (id < best && Near(points_[id], p)) best = id;
  return best;
}

void NearPointIndex::Link(std::uint32_t id) {
  std::int64_t cx = 0, cy = 0;
  if (!CellOf(points_[id], cx, cy)) {
    next_[id] = kNone;
    loose_.push_back(id);
    return;
  }
  const std::uint64_t k = Key(cx, cy);
  const std::size_t slot = Slot(k);
  keys_[slot] = k;
  next_[id] = heads_[slot];
  heads_[slot] = id;
}

std::uint32_t NearPointIndex::Add(const Point2D& p) {
  const auto id = static_cast<std::uint32_t>(points_.size());
  points_.push_back(p);
  next_.push_back(kNone);
  // Grow relinks every point, the new one included, so Link is called only otherwise. Keeping the
  // load at or below half guarantees an empty slot, so Slot's probing always ends.
  if (2 * points_.size() > keys_.size()) Grow();
  else Link(id);
  return id;
}

void NearPointIndex::Grow() {
  keys_.assign(keys_.size() * 2, 0);
  heads_.assign(keys_.size(), kNone);
  // Points without a cell are cleared here because relinking adds them back.
  loose_.clear();
  for (std::uint32_t id = 0; id < points_.size(); ++id) Link(id);
}
