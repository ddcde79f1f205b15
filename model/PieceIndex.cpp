/*
 * Implements the index declared in PieceIndex.h. Build replaces every piece and calls Lay, which
 * derives the origin and cell size from the held pieces with finite coordinates and then enters
 * each held piece. Add and Remove update the cells, strips and wide lists for one piece and leave
 * the layout as it is. Each Entry's flags record where Enter put its piece, so Remove can undo
 * exactly that. Queries stamp visited ids in mark_ with the counter that NewQuery advances.
 */
#include "model/PieceIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool Finite(const GridSegment& s) {
  return std::isfinite(s.x1) && std::isfinite(s.y1) && std::isfinite(s.x2) && std::isfinite(s.y2);
}

// This is under half the int64 range, so the difference of two clamped cells (at most 8e18) still
// fits in Range's arithmetic.
constexpr double kFar = 4.0e18;  // beyond any cell index used (clamped)

}  // namespace

// Example: v = 10, origin = 2, cell_ = 4 gives floor(2) = cell 2. A NaN maps to cell 0, and
// anything beyond kFar is clamped, which keeps the cast defined.
int64_t PieceIndex::CellOf(double v, double origin) const {
  const double c = std::floor((v - origin) / cell_);
  if (!(c == c)) return 0;
  return static_cast<int64_t>(std::clamp(c, -kFar, kFar));
}

void PieceIndex::Build(std::vector<GridSegment> segments, const std::vector<bool>& rows) {
  segments_ = std::move(segments);
  entries_.assign(segments_.size(), Entry{});
  for (uint32_t id = 0; id < segments_.size(); ++id) {
    entries_[id].held = true;
    // Positions past the end of `rows` are not row pieces.
    entries_[id].row = id < rows.size() && rows[id];
  }
  free_.clear();
  mark_.assign(segments_.size(), 0);
  query_ = 0;
  Lay();
}

void PieceIndex::Relayout() { Lay(); }

void PieceIndex::Lay() {
  wide_.clear();
  wideRows_.clear();
  cells_.clear();
  rows_.clear();
  std::vector<double> lengths;
  // Pieces of zero length still widen the box but add no length.
  double xa = std::numeric_limits<double>::infinity(), ya = xa, xb = -xa, yb = -xa;
  for (uint32_t id = 0; id < segments_.size(); ++id) {
    const GridSegment& s = segments_[id];
    if (!entries_[id].held || !Finite(s)) continue;
    xa = std::min({xa, s.x1, s.x2});
    xb = std::max({xb, s.x1, s.x2});
    ya = std::min({ya, s.y1, s.y2});
    yb = std::max({yb, s.y1, s.y2});
    const double len = std::hypot(s.x2 - s.x1, s.y2 - s.y1);
    if (len > 0 && std::isfinite(len)) lengths.push_back(len);
  }
  // With no held finite piece, the origin falls back to 0.
  x0_ = xa <= xb ? xa : 0;
  y0_ = ya <= yb ? ya : 0;
  double cell = 0;
  if (!lengths.empty()) {
    auto mid = lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2);
    std::nth_element(lengths.begin(), mid, lengths.end());
    // Example: lengths 1, 3, 5 put 3 at mid, so the cell is 6. With an even count, size / 2 picks
    // the upper of the two middle lengths.
    cell = 2 * *mid;
  }
  const double extent = xa <= xb ? std::max(xb - xa, yb - ya) : 0;
  // The floor of a millionth of the extent keeps very short pieces from spreading over a great
  // many cells.
  cell = std::max(cell, 1e-6 * extent);
  cell_ = cell > 0 && std::isfinite(cell) ? cell : 1.0;
  laidFor_ = Count();
  for (uint32_t id = 0; id < segments_.size(); ++id) {
    if (!entries_[id].held) continue;
    // Lay cleared the lists, so stale wide flags would make Remove drop the piece from the wrong
    // place.
    entries_[id].wide = entries_[id].wideRow = false;
    Enter(id);
  }
}

uint32_t PieceIndex::Add(const GridSegment& s, bool row) {
  uint32_t id;
  if (!free_.empty()) {
    // The most recently freed id is reused first.
    id = free_.back();
    free_.pop_back();
    segments_[id] = s;
  } else {
    id = static_cast<uint32_t>(segments_.size());
    segments_.push_back(s);
    entries_.push_back(Entry{});
    mark_.push_back(0);
  }
  entries_[id] = Entry{true, false, row, false};
  Enter(id);
  return id;
}

bool PieceIndex::Range(const GridSegment& s, int64_t r[4]) const {
  if (!Finite(s)) return false;
  const SegmentGrid::Reach b = SegmentGrid::ReachOf(s);
  if (!std::isfinite(b.xb - b.xa) || !std::isfinite(b.yb - b.ya)) return false;
  r[0] = CellOf(b.xa, x0_);
  r[1] = CellOf(b.xb, x0_);
  r[2] = CellOf(b.ya, y0_);
  r[3] = CellOf(b.yb, y0_);
  // Example: cells 0..7 by 0..7 make 64, which are celled; 0..8 by 0..7 make 72, so the piece is
  // wide. The span checks come first so the product cannot overflow.
  return r[1] - r[0] < kMostCells && r[3] - r[2] < kMostCells &&
         (r[1] - r[0] + 1) * (r[3] - r[2] + 1) <= kMostCells;
}

bool PieceIndex::Strips(const GridSegment& s, int64_t* lo, int64_t* hi) const {
  if (!Finite(s)) return false;
  const SegmentGrid::Reach b = SegmentGrid::ReachOf(s);
  if (!std::isfinite(b.yb - b.ya)) return false;
  *lo = CellOf(b.ya, y0_);
  *hi = CellOf(b.yb, y0_);
  return *hi - *lo < kMostCells;
}

void PieceIndex::Enter(uint32_t id) {
  Entry& e = entries_[id];
  int64_t r[4];
  const bool celled = Range(segments_[id], r);
  if (!celled) {
    e.wide = true;
    wide_.push_back(id);
  } else {
    for (int64_t y = r[2]; y <= r[3]; ++y)
      for (int64_t x = r[0]; x <= r[1]; ++x) cells_[Key(x, y)].push_back(id);
  }
  if (!e.row) return;
  // A piece spanning too many strips (or not finite) is visited by every row.
  int64_t lo, hi;
  if (!Strips(segments_[id], &lo, &hi)) {
    e.wideRow = true;
    wideRows_.push_back(id);
    return;
  }
  for (int64_t y = lo; y <= hi; ++y) rows_[y].push_back(id);
}

void PieceIndex::Remove(uint32_t id) {
  if (!Holds(id)) return;
  Entry& e = entries_[id];
  auto drop = [id](std::vector<uint32_t>& list) {
    auto it = std::find(list.begin(), list.end(), id);
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
  };
  const GridSegment& s = segments_[id];
  if (e.wide) {
    drop(wide_);
  } else {
    int64_t r[4];
    // The result can be ignored because neither the segment nor the layout has changed since Enter
    // celled this piece, so the cells are the same.
    Range(s, r);
    for (int64_t y = r[2]; y <= r[3]; ++y)
      for (int64_t x = r[0]; x <= r[1]; ++x) {
        auto it = cells_.find(Key(x, y));
        if (it == cells_.end()) continue;
        drop(it->second);  // an emptied cell stays, for the pieces to come
      }
  }
  if (e.wideRow) {
    drop(wideRows_);
  } else if (int64_t lo, hi; e.row && Strips(s, &lo, &hi)) {
    for (int64_t y = lo; y <= hi; ++y) {
      auto it = rows_.find(y);
      if (it == rows_.end()) continue;
      drop(it->second);
    }
  }
  // Clearing `held` makes Holds false until Add reuses the id.
  e = Entry{};
  free_.push_back(id);
}

void PieceIndex::NewQuery() const {
  // When the stamp wraps to 0, all marks are cleared so that old stamps cannot match. Counting
  // restarts at 1 because cleared marks hold 0.
  if (++query_ == 0) {
    std::fill(mark_.begin(), mark_.end(), 0);
    query_ = 1;
  }
}
