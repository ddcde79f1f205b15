/*
 * Keeps each live segment either in the grid cells covered by its grown box or in a wide list that
 * every query scans. Build resets all per-id state and calls Lay. Lay measures the box of the live
 * finite segments, picks a cell size and enters each live segment through Enter. Enter goes
 * through SegmentCells, ReachOf and CellsOf. Remove asks SegmentCells for the cells again, so it
 * finds them only while neither the segment nor the layout has changed since Enter. Queries drop
 * repeat ids with a per-id stamp (NewQuery, Mark).
 */
#include "model/SegmentGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool FiniteSegment(const GridSegment& s) {
  return std::isfinite(s.x1) && std::isfinite(s.y1) && std::isfinite(s.x2) && std::isfinite(s.y2);
}

}  // namespace

double SegmentGrid::Margin(const GridSegment& s) {
  const double len = std::hypot(s.x2 - s.x1, s.y2 - s.y1);
  const double size = std::max({std::fabs(s.x1), std::fabs(s.y1), std::fabs(s.x2), std::fabs(s.y2)});
  return 1e-5 * len + 1e-9 * size;
}

SegmentGrid::Reach SegmentGrid::ReachOf(const GridSegment& s) {
  const double m = Margin(s);
  return Reach{std::min(s.x1, s.x2) - m, std::min(s.y1, s.y2) - m, std::max(s.x1, s.x2) + m,
               std::max(s.y1, s.y2) + m};
}

void SegmentGrid::Build(std::vector<GridSegment> segments, double grow) {
  segments_ = std::move(segments);
  // Every id starts live; Lay's Enter then sets kInCells or kWide for each.
  state_.assign(segments_.size(), kInCells);
  free_.clear();
  mark_.assign(segments_.size(), 0);
  query_ = 0;
  Lay(grow);
}

void SegmentGrid::Relayout(double grow) { Lay(grow); }

void SegmentGrid::Lay(double grow) {
  wide_.clear();
  cells_.clear();
  double xa = std::numeric_limits<double>::infinity(), ya = xa;
  double xb = -xa, yb = -xa;
  size_t finite = 0;
  for (uint32_t id = 0; id < segments_.size(); ++id) {
    const GridSegment& s = segments_[id];
    // Removed and non-finite segments stay out of the box, so one far or infinite point cannot
    // stretch the cells.
    if (state_[id] == kFree || !FiniteSegment(s)) continue;
    ++finite;
    xa = std::min({xa, s.x1, s.x2});
    xb = std::max({xb, s.x1, s.x2});
    ya = std::min({ya, s.y1, s.y2});
    yb = std::max({yb, s.y1, s.y2});
  }
  // No finite segment: cols_ stays 0, so CellsOf fails and every live segment goes to the wide
  // list.
  if (finite == 0) {
    cols_ = rows_ = 0;
    x0_ = y0_ = 0;
    for (uint32_t id = 0; id < segments_.size(); ++id)
      if (state_[id] != kFree) Enter(id);
    return;
  }
  if (grow > 0) {
    // Growing widens the box but leaves n as it is, so the same segment count spreads over larger
    // cells.
    const double gw = grow * (xb - xa), gh = grow * (yb - ya);
    xa -= gw;
    xb += gw;
    ya -= gh;
    yb += gh;
  }
  const double w = xb - xa, h = yb - ya;
  const double n = static_cast<double>(finite);
  // Aims at about one segment per cell: w=100, h=50, n=200 gives sqrt(100/200*50)=5, so 21 x 11
  // cells. A flat box (h=0) divides the length instead: 100/200 = 0.5, so 201 x 1 cells.
  double cell = w > 0 && h > 0 ? std::sqrt(w / n * h) : std::max(w, h) / n;
  // A zero, infinite or NaN size falls back to a single cell covering everything (cols_ = rows_ =
  // 1 below).
  if (!(cell > 0) || !std::isfinite(cell) || !std::isfinite(w) || !std::isfinite(h)) {
    cell = std::numeric_limits<double>::max();
  } else {
    // At most about four cells per segment, whatever the box's shape (a
    // long thin box caps the cells along its length first).
    const double most = 4 * n + 16;
    cell = std::max({cell, w / most, h / most});
    while ((std::floor(w / cell) + 1) * (std::floor(h / cell) + 1) > most) cell *= 2;
  }
  cell_ = cell;
  x0_ = xa;
  y0_ = ya;
  cols_ = cell == std::numeric_limits<double>::max() ? 1 : static_cast<int64_t>(w / cell) + 1;
  rows_ = cell == std::numeric_limits<double>::max() ? 1 : static_cast<int64_t>(h / cell) + 1;
  cells_.assign(static_cast<size_t>(cols_ * rows_), {});
  for (uint32_t id = 0; id < segments_.size(); ++id)
    if (state_[id] != kFree) Enter(id);
}

uint32_t SegmentGrid::Add(const GridSegment& s) {
  uint32_t id;
  if (!free_.empty()) {
    id = free_.back();
    free_.pop_back();
    segments_[id] = s;
  } else {
    id = static_cast<uint32_t>(segments_.size());
    segments_.push_back(s);
    // Pushed as kFree only as a placeholder; Enter just after sets the real state.
    state_.push_back(kFree);
    mark_.push_back(0);
  }
  Enter(id);
  return id;
}

void SegmentGrid::Remove(uint32_t id) {
  if (!Holds(id)) return;
  auto drop = [id](std::vector<uint32_t>& list) {
    auto it = std::find(list.begin(), list.end(), id);
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
  };
  if (state_[id] == kWide) {
    drop(wide_);
  } else {
    Box b;
    SegmentCells(id, &b);
    for (int64_t r = b.r0; r <= b.r1; ++r)
      for (int64_t c = b.c0; c <= b.c1; ++c) drop(cells_[static_cast<size_t>(r * cols_ + c)]);
  }
  state_[id] = kFree;
  free_.push_back(id);
}

bool SegmentGrid::CellsOf(double x1, double y1, double x2, double y2, Box* box) const {
  if (cols_ == 0) return false;
  const double xa = std::min(x1, x2), xb = std::max(x1, x2);
  const double ya = std::min(y1, y2), yb = std::max(y1, y2);
  if (!(std::isfinite(xa) && std::isfinite(xb) && std::isfinite(ya) && std::isfinite(yb))) return false;
  // Cell coordinates as doubles first: clamping them keeps the integer
  // conversion in range whatever the box.
  auto cellIndex = [&](double v, double origin, int64_t count) {
    // Flooring before the conversion: with x0_=0 and cell_=5, v=-3 gives -1, clamped to column 0,
    // and a huge v clamps to the last column instead of overflowing int64_t.
    const double c = std::floor((v - origin) / cell_);
    return static_cast<int64_t>(std::clamp(c, 0.0, static_cast<double>(count - 1)));
  };
  box->c0 = cellIndex(xa, x0_, cols_);
  box->c1 = cellIndex(xb, x0_, cols_);
  box->r0 = cellIndex(ya, y0_, rows_);
  box->r1 = cellIndex(yb, y0_, rows_);
  const int64_t covered = (box->c1 - box->c0 + 1) * (box->r1 - box->r0 + 1);
  // Past this count a box is scanned or stored as wide. On a 21 x 11 grid the limit is max(64, 64,
  // 14) = 64 cells.
  const int64_t limit = std::max<int64_t>({64, 2 * (cols_ + rows_), cols_ * rows_ / 16});
  return covered <= limit;
}

bool SegmentGrid::SegmentCells(uint32_t id, Box* box) const {
  const GridSegment& s = segments_[id];
  const Reach r = ReachOf(s);
  // Outside the grid's box a clamped cell range would miss it: wide then.
  const bool inside = cols_ > 0 && r.xa >= x0_ - cell_ && r.ya >= y0_ - cell_ &&
                      r.xb <= x0_ + static_cast<double>(cols_ + 1) * cell_ &&
                      r.yb <= y0_ + static_cast<double>(rows_ + 1) * cell_;
  return inside && FiniteSegment(s) && CellsOf(r.xa, r.ya, r.xb, r.yb, box);
}

void SegmentGrid::Enter(uint32_t id) {
  Box b;
  if (!SegmentCells(id, &b)) {
    state_[id] = kWide;
    wide_.push_back(id);
    return;
  }
  state_[id] = kInCells;
  for (int64_t r = b.r0; r <= b.r1; ++r)
    for (int64_t c = b.c0; c <= b.c1; ++c) cells_[static_cast<size_t>(r * cols_ + c)].push_back(id);
}

void SegmentGrid::NewQuery() const {
  // After 2^32 queries the stamp returns to 0, which would match stale marks, so every mark is
  // cleared and counting restarts at 1.
  if (++query_ == 0) {  // the stamp wrapped: clear every mark once
    std::fill(mark_.begin(), mark_.end(), 0);
    query_ = 1;
  }
}

bool SegmentGrid::Mark(uint32_t id) const {
  if (mark_[id] == query_) return false;
  mark_[id] = query_;
  return true;
}
