/*
 * Files boxes in the cells of a uniform grid held in a hash map and answers a query with the ids
 * found in the cells it covers. Column and Row turn coordinates into cells and Key turns cells
 * into map keys. An unusable grid, non-finite input or too many cells sends ids to always_, or the
 * query to every id. Finish merges always_, then sorts and removes repeats, since a box filed in
 * several cells is gathered once per cell.
 */
#include "geometry/BoxGrid2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kLowestCell = static_cast<double>(std::numeric_limits<std::int32_t>::min());
constexpr double kHighestCell = static_cast<double>(std::numeric_limits<std::int32_t>::max());

bool Finite(double a, double b, double c, double d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

}  // namespace

BoxGrid2D::BoxGrid2D(double cell, double ox, double oy)
    : cell_(cell), ox_(std::isfinite(ox) ? ox : 0.0), oy_(std::isfinite(oy) ? oy : 0.0),
      usable_(std::isfinite(cell) && cell > 0.0) {}

std::int64_t BoxGrid2D::Column(double x) const {
  // The clamp keeps the cast defined for huge or non-finite quotients. Example: cell 2 with origin
  // 0 puts x = -0.5 at floor(-0.25) = -1.
  return static_cast<std::int64_t>(std::clamp(std::floor((x - ox_) / cell_), kLowestCell, kHighestCell));
}

std::int64_t BoxGrid2D::Row(double y) const {
  return static_cast<std::int64_t>(std::clamp(std::floor((y - oy_) / cell_), kLowestCell, kHighestCell));
}

std::uint64_t BoxGrid2D::Key(std::int64_t c, std::int64_t r) {
  // After the clamp, cell numbers lie in the int32 range, so keeping their low 32 bits keeps
  // distinct cells apart: the column goes in the high half and the row in the low half.
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c)) << 32) | static_cast<std::uint32_t>(r);
}

void BoxGrid2D::Insert(std::uint32_t id, double x0, double y0, double x1, double y1) {
  ids_.push_back(id);
  if (!usable_ || !Finite(x0, y0, x1, y1)) {
    always_.push_back(id);
    return;
  }
  const std::int64_t c0 = Column(std::min(x0, x1)), c1 = Column(std::max(x0, x1));
  const std::int64_t r0 = Row(std::min(y0, y1)), r1 = Row(std::max(y0, y1));
  // Columns 0..7 and rows 0..8 give 72 cells, more than 64, so such a box joins always_ instead of
  // being filed.
  if ((c1 - c0 + 1) * (r1 - r0 + 1) > kMaxCellsPerBox) {
    always_.push_back(id);
    return;
  }
  for (std::int64_t r = r0; r <= r1; ++r)
    for (std::int64_t c = c0; c <= c1; ++c) cells_[Key(c, r)].push_back(id);
}

void BoxGrid2D::Gather(std::int64_t c0, std::int64_t r0, std::int64_t c1, std::int64_t r1,
                       std::vector<std::uint32_t>& out) const {
  for (std::int64_t r = r0; r <= r1; ++r)
    for (std::int64_t c = c0; c <= c1; ++c) {
      const auto found = cells_.find(Key(c, r));
      if (found != cells_.end()) out.insert(out.end(), found->second.begin(), found->second.end());
    }
}

void BoxGrid2D::Everything(std::vector<std::uint32_t>& out) const {
  out = ids_;
  Finish(out);
}

void BoxGrid2D::Finish(std::vector<std::uint32_t>& out) const {
  out.insert(out.end(), always_.begin(), always_.end());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

void BoxGrid2D::QueryBox(double x0, double y0, double x1, double y1, double reach,
                         std::vector<std::uint32_t>& out) const {
  out.clear();
  if (!usable_ || !Finite(x0, y0, x1, y1) || !std::isfinite(reach)) return Everything(out);
  // Rounding slack on top of the reach, so the cells cover the grown box.
  const double r = std::fabs(reach) + 1e-9 * cell_;
  const std::int64_t c0 = Column(std::min(x0, x1) - r), c1 = Column(std::max(x0, x1) + r);
  const std::int64_t r0 = Row(std::min(y0, y1) - r), r1 = Row(std::max(y0, y1) + r);
  if ((c1 - c0 + 1) * (r1 - r0 + 1) > kMaxCellsPerQuery) return Everything(out);
  Gather(c0, r0, c1, r1, out);
  Finish(out);
}
