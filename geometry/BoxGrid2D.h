#pragma once
// A sparse uniform grid of axis-aligned boxes by id, so that a routine that
// asks many times which stored boxes may meet a box visits those near the
// query instead of all.
//
// The grid answers candidates only: a superset of the stored boxes that meet
// the query, sorted by id without repeats, so a test that is run on the
// candidates as it would be run on every box gives the same answer. A box is
// filed under every cell it meets; a box that meets more than kMaxCellsPerBox
// cells, or has a coordinate that is not finite, is a candidate of every
// query. A query that would visit more than kMaxCellsPerQuery cells, or is not
// finite, gets every stored id. Cells are counted from the grid's origin in
// steps of its cell side (64-bit cell numbers, clamped to the int32 range, so
// boxes far out share the border cells and stay candidates).
//
// Sizing: a cell about as long as the stored boxes are wide keeps each cell
// to a few boxes, whatever the boxes' spread (along a curve, say); the cells
// are held in a hash map, so only cells that hold boxes take memory.

#include <cstdint>
#include <unordered_map>
#include <vector>

class BoxGrid2D {
 public:
  static constexpr std::int64_t kMaxCellsPerBox = 64;
  static constexpr std::int64_t kMaxCellsPerQuery = 4096;

  // cell: the side of a cell; not finite and positive, every box is filed as
  // a candidate of every query. (ox, oy): the grid's origin, a point near the
  // boxes (their first corner, say), so cell numbers keep their precision.
  BoxGrid2D(double cell, double ox, double oy);

  // Files box id with corners (x0, y0) and (x1, y1) (in either order). Ids
  // need not be consecutive; an id filed again with another box is a
  // candidate of the queries that meet either.
  void Insert(std::uint32_t id, double x0, double y0, double x1, double y1);

  // Replaces out with the candidates of the box (x0, y0)-(x1, y1) grown by
  // reach on every side.
  void QueryBox(double x0, double y0, double x1, double y1, double reach, std::vector<std::uint32_t>& out) const;

 private:
  std::int64_t Column(double x) const;
  std::int64_t Row(double y) const;
  static std::uint64_t Key(std::int64_t c, std::int64_t r);
  // Appends the ids filed in cells c0..c1 x r0..r1.
  void Gather(std::int64_t c0, std::int64_t r0, std::int64_t c1, std::int64_t r1,
              std::vector<std::uint32_t>& out) const;
  void Everything(std::vector<std::uint32_t>& out) const;
  void Finish(std::vector<std::uint32_t>& out) const;

  double cell_;
  double ox_, oy_;
  bool usable_;
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells_;
  std::vector<std::uint32_t> always_;  // candidates of every query
  std::vector<std::uint32_t> ids_;     // every filed id
};
