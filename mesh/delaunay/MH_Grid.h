// Background grid of the regular-mesh driver: a uniform square grid of the
// element size h over the meshing domain, whose marked cells are those near
// the boundary, near a user segment or a free node, outside the outer contour
// or inside a hole. The unmarked cells form the regular region, meshed with
// square quadrilaterals; the Delaunay mesher fills only the band between that
// region and the boundary.
//
// Numbering (nx, ny cells): cell (i, j), 1 <= i <= nx, 1 <= j <= ny, has the
// number i + (j - 1) nx; lattice point (i, j), 1 <= i <= nx + 1,
// 1 <= j <= ny + 1, has i + (j - 1)(nx + 1); any other pair has 0 (none).
// Cell (i, j) spans origin + [(i - 1) h, i h] x [(j - 1) h, j h]; the origin
// lies one cell left of and below the box the grid was made for.
//
// Cell tests with w = factor * h: a point P is near cell c when
// |P - centre| <= w + 1e-7 in both axes; a segment meets the cell when an end
// lies strictly inside the square of half-side w + 1e-7 about the centre or
// the segment crosses one of its sides.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "mesh/delaunay/GrowArray.h"
#include "mesh/delaunay/GrowBitSet.h"
#include "mesh/delaunay/MH_DriverRecords.h"

class MH_Loop;

class d4MH_Grid {
 public:
  // Segment test: exclude the vertical (nearly vertical segments) or the
  // horizontal sides (nearly horizontal ones).
  static constexpr int kAllSides = 0, kNoVertical = 1, kNoHorizontal = 2;

  // nx = trunc((w + 0.6) / h) + 2, ny likewise, for a box w x t. The grid
  // stays empty (every operation does nothing) unless h > 2.2250738585072014e-298
  // (1e10 times the smallest normal double), w and t are positive and the
  // cell count is at most maxCells.
  d4MH_Grid(const MH_Box& box, double h, uint64_t maxCells = UINT64_MAX);
  // Copies dimensions, flags, box, origin, corner and the mark sets; the
  // lattice sets and arrays start empty (the copy serves marking only).
  d4MH_Grid(const d4MH_Grid& other);
  d4MH_Grid& operator=(const d4MH_Grid&) = delete;
  virtual ~d4MH_Grid();

  // Cell count the constructor would give for box and h (64-bit; 0 for an
  // empty grid, UINT64_MAX when it cannot be represented).
  static uint64_t PlannedCells(const MH_Box& box, double h);

  uint32_t CellNumber(int64_t i, int64_t j) const;
  uint32_t PointNumber(int64_t i, int64_t j) const;
  // true and the centre for a valid cell; else false and out zeroed.
  bool CellCentre(int64_t i, int64_t j, MH_Node& out) const;
  // true and the position for 1 <= i <= nx, 1 <= j <= ny; else false and out
  // zeroed.
  bool PointPosition(int64_t i, int64_t j, MH_Node& out) const;
  // true and the cell holding p; false (both zero) outside the grid.
  bool CellOf(const MH_Node& p, int64_t& i, int64_t& j) const;
  bool IsCellMarked(uint32_t n) const { return n != 0 && cellMarks.Test(n); }
  void SetCellMark(int64_t i, int64_t j, int16_t value);

  // Marks the cells (P's and its neighbours) that P is near.
  void MarkPoint(const MH_Node& p, double factor, int16_t value = 1);
  // Sets to value the cells the segment a-b meets (SegmentMeetsCell with
  // factor): for a segment within one column or one row, that column or row
  // over the segment's range, the neighbouring ones when the end cells'
  // neighbours meet it, and the cells beyond each end that meet it; for a
  // slanted one, column by column, the cells of the segment's range of rows
  // in that column and their neighbours that meet it. Nothing when an end
  // lies off the grid.
  void MarkSegment(const MH_Node& a, const MH_Node& b, double factor, int16_t value = 1);
  // The test of a segment against cell (i, j), widened to the square of
  // half-side factor h + 1e-7 about the cell's centre: 0 when the segment
  // misses it; else 256 when an end lies strictly inside, or the bits of the
  // sides it crosses (1 left, 2 right, 16 lower, 32 upper). exclude leaves
  // out the vertical sides (kNoVertical, for nearly vertical segments) or
  // the horizontal ones (kNoHorizontal). 0 for a cell off the grid.
  int SegmentMeetsCell(const MH_Node& a, const MH_Node& b, int64_t i, int64_t j, double factor,
                       int exclude) const;
  // Marks the unmarked 4-connected region of cell (i, j).
  void FloodFill(int64_t i, int64_t j, int16_t mode = 1);
  // Adds every unmarked region whose first cell lies outside the loop.
  void MarkExterior(MH_Loop& loop);
  // Keeps the current marks and adds every unmarked 4-connected region whose
  // first cell's centre the loop classifies as inside. Only a window one
  // cell wider than the loop's cells is searched (the marked band separates
  // inside from outside); a loop node off the grid makes it the complement
  // of MarkExterior instead.
  void MarkHoleInterior(MH_Loop& loop);
  // Marks the loop's band (and outside or hole interior for a contour) on a
  // grid whose marks were cleared; records the loop's nodes.
  void MarkLoop(MH_Loop& loop, double factor);
  // Marks around every node that no loop references (and, with flag bit 1,
  // the free-set nodes that were not snapped onto lattice points).
  void MarkLooseNodes(MH_NodeArray& nodes, double factor);
  // Grows the marked area by one cell in each axis direction.
  void ExpandMarks();

  // Regular region. With flag bit 1, free nodes within r of a lattice point
  // are moved onto it and later become that point's node. Always empties
  // pointSnapped, snappedNodes, freeSetNodes and contourNodes first.
  void SnapFreeNodes(MH_NodeArray& nodes, const GrowBitSet& contourSet, double r);
  // One attempt's region: lattice nodes (first attempt) or the exclusion of
  // cells at caught border nodes (later ones), then quadrilaterals, border
  // segments, one hole point per connected part, and node kinds for feeding.
  void BuildRegion(MH_NodeArray& nodes, MH_NodeArray& holes, MH_ElementArray& elements,
                   MH_SegmentArray& segments);
  void BuildLatticeNodes(MH_NodeArray& nodes);
  void ExcludeSplitCells(MH_NodeArray& nodes);
  void BuildQuads(MH_ElementArray& elements);
  void AddBoundarySegments(MH_SegmentArray& segments, MH_ElementArray& elements);
  void AddHolePoints(MH_NodeArray& holes);
  void FixNodeKinds(MH_SegmentArray& segments, MH_NodeArray& nodes);

  uint32_t nx() const { return cellsX; }
  uint32_t ny() const { return cellsY; }
  double h() const { return cellSize; }
  bool IsEmpty() const { return cellsX == 0 || cellsY == 0; }
  // Some set or array could not have the storage a write needed (the write
  // was lost).
  bool StorageFailed() const;

  GrowBitSet cellMarks;       // marked cell numbers
  GrowBitSet latticePoints;   // lattice points that carry a node
  GrowBitSet loopNodes;       // index + 1 of every node of every marked loop
  GrowBitSet snappedNodes;    // index + 1 of free nodes moved onto a lattice point
  GrowBitSet freeSetNodes;    // index + 1 of the nodes of node-set loops
  GrowBitSet contourNodes;    // index + 1 of the nodes of contours and user segments
  GrowArray pointNode{4, 640};     // lattice point -> node index (MH_NoIndex: none)
  GrowArray cellElement{4, 640};   // cell -> index of its quadrilateral
  GrowArray pointSnapped{4, 640};  // lattice point -> index + 1 of a snapped node, 0 none
  uint32_t cellsX = 0, cellsY = 0;
  uint32_t pointsX = 0, pointsY = 0;
  MH_Box box;
  MH_Node origin;  // lower-left corner of cell (1, 1)
  MH_Node corner;  // upper-right corner of cell (nx, ny)
  double cellSize = 0.0;
  double latticeQuantum = 1e-12;  // lattice node coordinates are rounded to it
  int16_t flags = 0;  // bit 1: free-node snapping

 private:
  // A cell from which the flood fill still has to fill its row's run.
  struct FillRecord {
    int64_t i, j;
    uint32_t cell;
  };
  void FloodFillSet(GrowBitSet& marks, int64_t i, int64_t j);
  bool PointNear(const MH_Node& p, int64_t i, int64_t j, double w) const;
  int32_t ArrayValue(const GrowArray& a, uint32_t n) const;
  void SetArrayValue(GrowArray& a, uint32_t n, int32_t v);

  std::vector<FillRecord> fillStack_;  // work stack of the flood fill, kept between fills
};

// Owning handle of at most one grid; every operation does nothing (or answers
// 0 / failure) without one.
class MH_Grid {
 public:
  MH_Grid() = default;
  MH_Grid(const MH_Grid& other);
  MH_Grid& operator=(const MH_Grid& other);

  void Create(const MH_Box& box, double h, uint64_t maxCells = UINT64_MAX);
  void ClearMarks();
  void SetFlags(int16_t flags);
  void SetLatticeQuantum(double q);
  void MarkLoop(MH_Loop& loop, double factor);
  void MergeFrom(const MH_Grid& other);
  void MarkLooseNodes(MH_NodeArray& nodes, double factor);
  void ExpandMarks(int count);
  void SnapFreeNodes(MH_NodeArray& nodes, const GrowBitSet& contourSet, double r);
  void BuildRegion(MH_NodeArray& nodes, MH_NodeArray& holes, MH_ElementArray& elements,
                   MH_SegmentArray& segments);

  bool IsCellMarked(uint32_t n) const { return grid_ && grid_->IsCellMarked(n); }
  bool CellOf(const MH_Node& p, int64_t& i, int64_t& j) const;
  bool CellCentre(int64_t i, int64_t j, MH_Node& out) const;
  void SetCellMark(int64_t i, int64_t j, int16_t value);

  uint32_t nx() const { return grid_ ? grid_->nx() : 0; }
  uint32_t ny() const { return grid_ ? grid_->ny() : 0; }
  double h() const { return grid_ ? grid_->h() : 0.0; }
  bool StorageFailed() const { return grid_ && grid_->StorageFailed(); }
  d4MH_Grid* Get() const { return grid_.get(); }

 private:
  std::unique_ptr<d4MH_Grid> grid_;
};
