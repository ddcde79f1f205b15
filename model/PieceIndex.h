// A spatial index of small segments (the pieces of a model's edges and its
// node points) kept up to date piece by piece: cells sized after the pieces
// themselves, stored only where occupied, so a query near a piece visits a
// few entries whatever the model's size; and horizontal strips of the same
// height, so a point's row (for the crossing parity of point-in-ring tests)
// reads only the pieces in that strip.
//
// The cell size is fixed when the index is laid out: twice the median
// length of the pieces of positive length (or a millionth of their box when
// that is larger). Every piece is entered into each cell (and each strip)
// that its bounding box, grown by its margin (SegmentGrid::ReachOf),
// overlaps; a piece covering more than 64 cells (or strips) is kept in a wide
// list instead, which every query (or row) visits, so the index stays linear
// in size. A piece with a coordinate that is not finite is wide too. A box
// query that would visit more cells than are occupied walks the occupied
// cells.
//
// Ids are stable: the positions in insertion order from 0, an id freed by
// Remove given to a later Add. Queries mark visited ids, so a callback must
// not query the same index (gather first, then test).
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/SegmentGrid.h"

class PieceIndex {
 public:
  // Lays the cells out for these segments and enters them (`rows[i]`: also
  // into the strips); replaces whatever the index held. Ids are positions.
  void Build(std::vector<GridSegment> segments, const std::vector<bool>& rows);
  uint32_t Add(const GridSegment& s, bool row);
  void Remove(uint32_t id);
  // Lays the cells out anew for the pieces held (a new cell size and
  // origin), keeping every id: for pieces that have grown, shrunk or moved
  // out of the cells.
  void Relayout();

  size_t Size() const { return segments_.size(); }
  bool Holds(uint32_t id) const { return id < entries_.size() && entries_[id].held; }
  const GridSegment& Segment(uint32_t id) const { return segments_[id]; }
  size_t WideCount() const { return wide_.size() + wideRows_.size(); }
  size_t Count() const { return segments_.size() - free_.size(); }
  // Pieces held when the cells were last laid out.
  size_t CountAtLayout() const { return laidFor_; }

  // Calls fn(id) once for every piece that may lie within the margins of the
  // box (corners in any order); stops and answers true when fn does.
  template <class Fn>
  bool AnyNear(double x1, double y1, double x2, double y2, Fn fn) const;
  // The same for the box of segment s grown by its margin
  // (SegmentGrid::ReachOf).
  template <class Fn>
  bool AnyNearSegment(const GridSegment& s, Fn fn) const {
    const SegmentGrid::Reach r = SegmentGrid::ReachOf(s);
    return AnyNear(r.xa, r.ya, r.xb, r.yb, fn);
  }
  // Calls fn(id) once for every row piece whose strip holds height y (every
  // piece spanning y among them; the callback tests the span and the side).
  template <class Fn>
  void Row(double y, Fn fn) const;

 private:
  struct Entry {
    bool held = false, wide = false, row = false, wideRow = false;
  };
  static constexpr int64_t kMostCells = 64;
  int64_t CellOf(double v, double origin) const;
  static uint64_t Key(int64_t cx, int64_t cy) {
    return static_cast<uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(cy);
  }
  // A mixing hash (the standard one passes integers through unchanged, and
  // cell keys cluster).
  struct Mix {
    size_t operator()(uint64_t v) const {
      v ^= v >> 33;
      v *= 0xFF51AFD7ED558CCDull;
      v ^= v >> 33;
      v *= 0xC4CEB9FE1A85EC53ull;
      v ^= v >> 33;
      return static_cast<size_t>(v);
    }
  };
  // The cell ranges of a segment grown by its margin; false when wide.
  bool Range(const GridSegment& s, int64_t r[4]) const;
  // The strips of a row piece: false when it spans too many (or is not finite).
  bool Strips(const GridSegment& s, int64_t* lo, int64_t* hi) const;
  void Enter(uint32_t id);
  void Lay();
  void NewQuery() const;
  bool Mark(uint32_t id) const {
    if (mark_[id] == query_) return false;
    mark_[id] = query_;
    return true;
  }

  std::vector<GridSegment> segments_;
  std::vector<Entry> entries_;
  std::vector<uint32_t> free_, wide_, wideRows_;
  std::unordered_map<uint64_t, std::vector<uint32_t>, Mix> cells_;
  std::unordered_map<int64_t, std::vector<uint32_t>, Mix> rows_;
  double x0_ = 0, y0_ = 0, cell_ = 1;
  size_t laidFor_ = 0;
  mutable std::vector<uint32_t> mark_;
  mutable uint32_t query_ = 0;
};

template <class Fn>
bool PieceIndex::AnyNear(double x1, double y1, double x2, double y2, Fn fn) const {
  NewQuery();
  for (uint32_t id : wide_)
    if (Mark(id) && fn(id)) return true;
  const int64_t c0 = CellOf(x1 < x2 ? x1 : x2, x0_), c1 = CellOf(x1 < x2 ? x2 : x1, x0_);
  const int64_t r0 = CellOf(y1 < y2 ? y1 : y2, y0_), r1 = CellOf(y1 < y2 ? y2 : y1, y0_);
  const double span = (static_cast<double>(c1) - static_cast<double>(c0) + 1) *
                      (static_cast<double>(r1) - static_cast<double>(r0) + 1);
  if (!(span <= static_cast<double>(cells_.size()))) {
    for (const auto& [key, list] : cells_)
      for (uint32_t id : list) {
        const SegmentGrid::Reach r = SegmentGrid::ReachOf(segments_[id]);
        const bool apart = r.xa > (x1 > x2 ? x1 : x2) || r.xb < (x1 < x2 ? x1 : x2) ||
                           r.ya > (y1 > y2 ? y1 : y2) || r.yb < (y1 < y2 ? y1 : y2);
        if (!apart && Mark(id) && fn(id)) return true;
      }
    return false;
  }
  for (int64_t r = r0; r <= r1; ++r)
    for (int64_t c = c0; c <= c1; ++c) {
      auto it = cells_.find(Key(c, r));
      if (it == cells_.end()) continue;
      for (uint32_t id : it->second)
        if (Mark(id) && fn(id)) return true;
    }
  return false;
}

template <class Fn>
void PieceIndex::Row(double y, Fn fn) const {
  NewQuery();
  for (uint32_t id : wideRows_)
    if (Mark(id)) fn(id);
  auto it = rows_.find(CellOf(y, y0_));
  if (it == rows_.end()) return;
  for (uint32_t id : it->second)
    if (Mark(id)) fn(id);
}
