#include "contour/RayCrossingIndex.h"

#include <algorithm>
#include <cmath>

RayCrossingIndex::RayCrossingIndex(double x0, double y0, double x1, double y1, std::size_t count,
                                   std::uint32_t maxId)
    : x0_(x0), y0_(y0), x1_(x1), y1_(y1), seen_(maxId, 0) {
  const double w = x1 - x0, h = y1 - y0;
  if (std::isfinite(w) && std::isfinite(h) && w + h > 0.0) {
    const double floorSide = 1e-3 * (w + h);
    const double cells = static_cast<double>(std::max<std::size_t>(count, 1));
    const double side = std::sqrt(std::max(w, floorSide) * std::max(h, floorSide) / cells);
    cols_ = static_cast<int>(std::clamp(std::ceil(w / side), 1.0, 2048.0));
    rows_ = static_cast<int>(std::clamp(std::ceil(h / side), 1.0, 2048.0));
    cellW_ = w > 0.0 ? w / cols_ : 1.0;
    cellH_ = h > 0.0 ? h / rows_ : 1.0;
  }
  start_.assign(static_cast<std::size_t>(cols_) * rows_ + 1, 0);
}

int RayCrossingIndex::Column(double x) const {
  return static_cast<int>(std::clamp(std::floor((x - x0_) / cellW_), 0.0, static_cast<double>(cols_ - 1)));
}

int RayCrossingIndex::Row(double y) const {
  return static_cast<int>(std::clamp(std::floor((y - y0_) / cellH_), 0.0, static_cast<double>(rows_ - 1)));
}

void RayCrossingIndex::AddSegment(std::uint32_t id, const Point2D& p, const Point2D& q) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) return;
  const Point2D& lo = p.y <= q.y ? p : q;
  const Point2D& hi = p.y <= q.y ? q : p;
  const int r0 = Row(lo.y), r1 = Row(hi.y);
  const double dy = hi.y - lo.y;
  // Rounding margin of the x range within a row.
  const double margin = 1e-9 * (std::fabs(lo.x) + std::fabs(hi.x) + cellW_);
  for (int r = r0; r <= r1; ++r) {
    double xa = lo.x, xb = hi.x;
    if (r0 != r1 && dy > 0.0) {
      const double ya = std::max(lo.y, y0_ + r * cellH_), yb = std::min(hi.y, y0_ + (r + 1) * cellH_);
      xa = lo.x + (ya - lo.y) / dy * (hi.x - lo.x);
      xb = lo.x + (yb - lo.y) / dy * (hi.x - lo.x);
    }
    const int c0 = Column(std::min(xa, xb) - margin), c1 = Column(std::max(xa, xb) + margin);
    for (int c = c0; c <= c1; ++c) pending_.emplace_back(static_cast<std::uint32_t>(r * cols_ + c), id);
  }
}

void RayCrossingIndex::AddBox(std::uint32_t id, double x0, double y0, double x1, double y1) {
  if (!(x0 <= x1 && y0 <= y1)) return;
  const int c0 = Column(x0), c1 = Column(x1), r0 = Row(y0), r1 = Row(y1);
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) pending_.emplace_back(static_cast<std::uint32_t>(r * cols_ + c), id);
}

void RayCrossingIndex::Finish() {
  std::fill(start_.begin(), start_.end(), 0);
  for (const auto& e : pending_) ++start_[e.first + 1];
  for (std::size_t k = 1; k < start_.size(); ++k) start_[k] += start_[k - 1];
  ids_.assign(pending_.size(), 0);
  std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
  for (const auto& e : pending_) ids_[fill[e.first]++] = e.second;
  pending_.clear();
  pending_.shrink_to_fit();
}
