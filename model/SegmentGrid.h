// A uniform grid over a set of 2D segments, for the crossing, touching and
// point-in-polygon tests of the model's validation: the candidate partners of
// a segment are those sharing a grid cell with it, so testing every boundary
// side against every other costs about n log n instead of n^2.
//
// Every segment is entered into each cell that its bounding box, grown by its
// margin, overlaps. The margin covers how far from a segment the contact
// tests of SegmentContact.h can still report a touch: 1e-6 of its length and
// 16 units in the last place of its coordinates, widened tenfold (1e-5 of the
// length and 1e-9 of the largest coordinate magnitude). A segment or a query
// whose box would cover more cells than the grid has segments is kept in (or
// scanned as) the list of wide segments instead, so no input makes the grid
// grow beyond linear size. Non-finite coordinates put a segment in the wide
// list.
//
// The grid's cells are fixed at Build and at Relayout; Add after Build enters
// new segments (outside the grid's box they go to the wide list), Remove takes
// one out. Ids are stable: the positions in insertion order, from 0, an id
// freed by Remove being given to a later Add.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct GridSegment {
  double x1, y1, x2, y2;
  int32_t owner;     // the caller's tag (which ring), not used by the grid
  int32_t part = 0;  // a second tag of the caller's, not used by the grid
};

class SegmentGrid {
 public:
  // Lays the cells over the segments' box (about one segment per cell) and
  // enters them. Replaces whatever the grid held. With `grow` > 0 the box is
  // first widened by `grow` times its width and height on each side (the
  // same number of cells), so segments added later near the first ones
  // still fall into cells instead of the wide list.
  void Build(std::vector<GridSegment> segments, double grow = 0);
  // Enters one more segment; answers its id.
  uint32_t Add(const GridSegment& s);
  // Takes segment `id` out (an id not held is ignored); queries no longer
  // report it and a later Add may reuse the id.
  void Remove(uint32_t id);
  // Lays the cells anew over the segments held, as Build does, keeping every
  // id: for a grid whose segments have moved out of its cells.
  void Relayout(double grow = 0);

  // Ids below Size() include removed ones: see Holds.
  size_t Size() const { return segments_.size(); }
  bool Holds(uint32_t id) const { return id < state_.size() && state_[id] != kFree; }
  size_t Count() const { return segments_.size() - free_.size(); }
  const GridSegment& Segment(uint32_t id) const { return segments_[id]; }
  // Number of segments kept in the wide list (for tests of the fallback).
  size_t WideCount() const { return wide_.size(); }
  // The left end of the cells (of the segments' box at Build), for queries
  // along a row from the far left.
  double Left() const { return x0_; }

  // Calls fn(id) once for every segment that may lie within the margins of
  // the box [x1, x2] x [y1, y2] (sides of the box in any order); stops and
  // answers true as soon as fn does.
  template <class Fn>
  bool AnyNear(double x1, double y1, double x2, double y2, Fn fn) const;
  // The same for the box of segment s grown by s's own margin.
  template <class Fn>
  bool AnyNearSegment(const GridSegment& s, Fn fn) const;
  // Calls fn(i, j), i < j, once for every pair of segments that share a cell
  // or of which one is wide; stops and answers true as soon as fn does.
  template <class Fn>
  bool AnyPair(Fn fn) const;

  // Margin of a segment: see the file comment.
  static double Margin(const GridSegment& s);
  // The box within which a segment can meet anything: its ends ordered, grown
  // by its margin on every side. Every query near a segment, of this grid and
  // of PieceIndex, and every entry into cells, goes through it.
  struct Reach {
    double xa, ya, xb, yb;  // xa <= xb and ya <= yb unless not finite
  };
  static Reach ReachOf(const GridSegment& s);

 private:
  struct Box {
    int64_t c0, c1, r0, r1;  // inclusive cell ranges
  };
  enum : uint8_t { kFree = 0, kInCells = 1, kWide = 2 };
  // False when the box leaves the grid or covers too many cells.
  bool CellsOf(double x1, double y1, double x2, double y2, Box* box) const;
  // The cells of segment `id`, or false when it belongs in the wide list.
  bool SegmentCells(uint32_t id, Box* box) const;
  void Enter(uint32_t id);
  void Lay(double grow);
  // Starts a new query: every id is unmarked afterwards.
  void NewQuery() const;
  bool Mark(uint32_t id) const;

  std::vector<GridSegment> segments_;
  std::vector<uint8_t> state_;               // kFree, kInCells or kWide per id
  std::vector<uint32_t> free_;               // ids given back by Remove
  std::vector<uint32_t> wide_;               // ids tested against everything
  std::vector<std::vector<uint32_t>> cells_;  // row-major, cols_ x rows_
  double x0_ = 0, y0_ = 0, cell_ = 1;
  int64_t cols_ = 0, rows_ = 0;
  mutable std::vector<uint32_t> mark_;  // query stamp per id
  mutable uint32_t query_ = 0;
};

// ---------------------------------------------------------------------------

template <class Fn>
bool SegmentGrid::AnyNear(double x1, double y1, double x2, double y2, Fn fn) const {
  NewQuery();
  for (uint32_t id : wide_)
    if (Mark(id) && fn(id)) return true;
  Box b;
  if (!CellsOf(x1, y1, x2, y2, &b)) {
    for (uint32_t id = 0; id < segments_.size(); ++id)
      if (state_[id] != kFree && Mark(id) && fn(id)) return true;
    return false;
  }
  for (int64_t r = b.r0; r <= b.r1; ++r)
    for (int64_t c = b.c0; c <= b.c1; ++c)
      for (uint32_t id : cells_[static_cast<size_t>(r * cols_ + c)])
        if (Mark(id) && fn(id)) return true;
  return false;
}

template <class Fn>
bool SegmentGrid::AnyNearSegment(const GridSegment& s, Fn fn) const {
  const Reach r = ReachOf(s);
  return AnyNear(r.xa, r.ya, r.xb, r.yb, fn);
}

template <class Fn>
bool SegmentGrid::AnyPair(Fn fn) const {
  for (uint32_t i = 0; i < segments_.size(); ++i) {
    if (state_[i] == kFree) continue;
    if (AnyNearSegment(segments_[i], [&](uint32_t j) { return j > i && fn(i, j); })) return true;
  }
  return false;
}
