/*
 * Lays a lattice of square cells over the input's box and records in a bit set which cells lie
 * near the input's loops, outside its contours or inside its holes. Loop edges and nodes mark a
 * band of nearby cells; fills then mark whole unmarked regions, which works only because the band
 * is marked first and every fill stops at marked cells. Loose nodes mark their own neighbourhoods,
 * and ExpandMarks adds layers around what is marked. Cells and lattice points are numbered from 1
 * with the column index fastest, 0 meaning off-grid, and the node sets hold node index k as bit k
 * + 1. MH_Grid is a handle owning one d4MH_Grid or none, and it forwards each call only when it
 * has one.
 */
#include "mesh/delaunay/MH_Grid.h"

#include <algorithm>
#include <cmath>

#include "mesh/delaunay/MH_Loop.h"

namespace {

// Cell sizes not above this are refused.
constexpr double kTiny = 2.2250738585072014e-298;

// Lattice point numbers must stay below the "no index" value and fit 32 bits.
constexpr double kMaxPoints = double(MH_NoIndex) - 2.0;

}  // namespace

// ---------------------------------------------------------------------------
// Construction and numbering

uint64_t d4MH_Grid::PlannedCells(const MH_Box& box, double h) {
  // The tests are written as !(x > ...) so that a NaN size or extent is refused too.
  if (!(h > kTiny)) return 0;
  const double w = box.MaxX() - box.MinX(), t = box.MaxY() - box.MinY();
  if (!(w > 0) || !(t > 0)) return 0;
  // Two cells more than the padded extent needs: w = 10 and h = 1 give trunc(10.6) + 2 = 12
  // columns; with t = 5 there are 7 rows and 84 cells.
  const double fx = std::trunc((w + 0.6) / h) + 2.0;
  const double fy = std::trunc((t + 0.6) / h) + 2.0;
  const double cells = fx * fy;
  // A count too large for 64 bits answers UINT64_MAX, which exceeds any smaller maxCells a caller
  // passes.
  if (!std::isfinite(cells) || cells >= 1.8e19) return UINT64_MAX;
  return uint64_t(cells);
}

d4MH_Grid::d4MH_Grid(const MH_Box& b, double h, uint64_t maxCells) {
  const uint64_t cells = PlannedCells(b, h);
  // On refusal the constructor returns before any dimension or the origin is set.
  if (cells == 0 || cells > maxCells) return;
  const double fx = std::trunc((b.MaxX() - b.MinX() + 0.6) / h) + 2.0;
  const double fy = std::trunc((b.MaxY() - b.MinY() + 0.6) / h) + 2.0;
  // There is one more point than cells on each axis: 12 by 7 cells need 13 x 8 = 104 point
  // numbers.
  if ((fx + 1.0) * (fy + 1.0) > kMaxPoints) return;
  cellsX = uint32_t(fx);
  cellsY = uint32_t(fy);
  pointsX = cellsX + 1;
  pointsY = cellsY + 1;
  cellSize = h;
  box = b;
  // The lattice starts one cell below and to the left of the box: with box minimum (0, 0) and h =
  // 1 the origin is (-1, -1), and the 12 by 7 example ends at (11, 6).
  origin.Set(b.MinX() - h, b.MinY() - h);
  corner.Set(origin.x + cellsX * h, origin.y + cellsY * h);
  cellMarks.ClearBit(cellsX * cellsY + 1);
}

// Takes the marks, node sets, dimensions and flags; latticePoints, pointNode, cellElement,
// pointSnapped and the fill stack are not copied from o.
d4MH_Grid::d4MH_Grid(const d4MH_Grid& o)
    : cellMarks(o.cellMarks),
      loopNodes(o.loopNodes),
      snappedNodes(o.snappedNodes),
      freeSetNodes(o.freeSetNodes),
      contourNodes(o.contourNodes),
      cellsX(o.cellsX),
      cellsY(o.cellsY),
      pointsX(o.pointsX),
      pointsY(o.pointsY),
      box(o.box),
      origin(o.origin),
      corner(o.corner),
      cellSize(o.cellSize),
      latticeQuantum(o.latticeQuantum),
      flags(o.flags) {}

d4MH_Grid::~d4MH_Grid() = default;

bool d4MH_Grid::StorageFailed() const {
  const GrowArray* all[] = {&cellMarks, &latticePoints, &loopNodes, &snappedNodes, &freeSetNodes,
                            &contourNodes, &pointNode, &cellElement, &pointSnapped};
  // True when any of the nine arrays reports kNoStorage.
  for (const GrowArray* a : all)
    if (a->ErrorFlags() & GrowArray::kNoStorage) return true;
  return false;
}

uint32_t d4MH_Grid::CellNumber(int64_t i, int64_t j) const {
  if (i < 1 || j < 1 || i > int64_t(cellsX) || j > int64_t(cellsY)) return 0;
  // Example: with 12 columns, cell (3, 2) is 3 + 12 = 15.
  return uint32_t(i + (j - 1) * int64_t(cellsX));
}

uint32_t d4MH_Grid::PointNumber(int64_t i, int64_t j) const {
  // The same numbering, over pointsX by pointsY points.
  if (IsEmpty() || i < 1 || j < 1 || i > int64_t(pointsX) || j > int64_t(pointsY)) return 0;
  return uint32_t(i + (j - 1) * int64_t(pointsX));
}

bool d4MH_Grid::CellCentre(int64_t i, int64_t j, MH_Node& out) const {
  if (CellNumber(i, j) == 0) {
    out.ClearCoords();
    return false;
  }
  // With origin x -1 and h = 1, cell column 4 has its centre at x 2.5.
  out.Set(origin.x + (double(i) - 0.5) * cellSize, origin.y + (double(j) - 0.5) * cellSize);
  return true;
}

bool d4MH_Grid::PointPosition(int64_t i, int64_t j, MH_Node& out) const {
  if (i < 1 || j < 1 || i > int64_t(cellsX) || j > int64_t(cellsY)) {
    out.ClearCoords();
    return false;
  }
  // Only cell indices are accepted; point (i, j) is placed at the lower-left corner of cell (i,
  // j).
  out.Set(origin.x + double(i - 1) * cellSize, origin.y + double(j - 1) * cellSize);
  return true;
}

bool d4MH_Grid::CellOf(const MH_Node& p, int64_t& i, int64_t& j) const {
  i = j = 0;
  // Points left of or below the origin, and NaN coordinates, are off the grid.
  if (!(cellSize > kTiny) || IsEmpty() || !(p.x >= origin.x) || !(p.y >= origin.y)) return false;
  // With origin -1 and h = 1, x = 2.5 gives trunc(3.5) + 1 = column 4; x = 0 gives column 2, so a
  // point on a cell's left edge belongs to that cell.
  const double fi = std::trunc((p.x - origin.x) / cellSize) + 1.0;
  const double fj = std::trunc((p.y - origin.y) / cellSize) + 1.0;
  if (fi > double(cellsX) || fj > double(cellsY)) return false;
  i = int64_t(fi);
  j = int64_t(fj);
  return true;
}

void d4MH_Grid::SetCellMark(int64_t i, int64_t j, int16_t value) {
  const uint32_t n = CellNumber(i, j);
  // Off-grid cells are ignored silently.
  if (n) cellMarks.SetValue(n, value);
}

// ---------------------------------------------------------------------------
// Cell tests

bool d4MH_Grid::PointNear(const MH_Node& p, int64_t i, int64_t j, double w) const {
  MH_Node c;
  if (!CellCentre(i, j, c)) return false;
  // The point is near when it lies within w of the centre on both axes: a square of half-width w,
  // widened by 1e-7.
  return std::fabs(p.x - c.x) <= w + 1e-7 && std::fabs(p.y - c.y) <= w + 1e-7;
}

int d4MH_Grid::SegmentMeetsCell(const MH_Node& a, const MH_Node& b, int64_t i, int64_t j,
                                double factor, int exclude) const {
  MH_Node c;
  if (!CellCentre(i, j, c)) return 0;
  const double w = factor * cellSize;
  const double d = w + 1e-7;
  // An end inside the widened square answers 256 at once, without any side bits.
  if ((std::fabs(a.x - c.x) < d && std::fabs(a.y - c.y) < d) ||
      (std::fabs(b.x - c.x) < d && std::fabs(b.y - c.y) < d))
    return 256;
  // Crossing parameters within 1e-7 of an end are moved onto that end, so a segment ending exactly
  // on a side still counts.
  auto clampT = [](double t) {
    if (std::fabs(t) < 1e-7) return 0.0;
    if (std::fabs(t - 1.0) < 1e-7) return 1.0;
    return t;
  };
  int r = 0;
  // The vertical sides x = c.x - w and c.x + w set bits 1 and 2; a segment whose x extent is at
  // most 1e-12 is not tested against them. A crossing at a corner (|dy - w| < 1e-7) also sets the
  // bit of the horizontal side it lies on, 16 below or 32 above.
  if (!(exclude & kNoVertical) && std::fabs(b.x - a.x) > 1e-12) {
    const double sides[2] = {c.x - w, c.x + w};
    const int bits[2] = {1, 2};
    for (int s = 0; s < 2; ++s) {
      const double t = clampT((sides[s] - a.x) / (b.x - a.x));
      if (t < 0.0 || t > 1.0) continue;
      const double py = a.y + t * (b.y - a.y);
      const double dy = std::fabs(py - c.y);
      if (dy < d) {
        r |= bits[s];
        if (std::fabs(dy - w) < 1e-7) r |= (py < c.y) ? 16 : 32;
      }
    }
  }
  // Example: centre (0, 0), w = 0.5, segment (-2, 0.1) to (2, 0.1); both vertical sides are
  // crossed at y 0.1, and this test is skipped because the segment is level, so the answer is 3. A
  // side already set by a corner crossing is not tested again.
  if (!(exclude & kNoHorizontal) && std::fabs(b.y - a.y) > 1e-12) {
    const double sides[2] = {c.y - w, c.y + w};
    const int bits[2] = {16, 32};
    for (int s = 0; s < 2; ++s) {
      if (r & bits[s]) continue;
      const double t = clampT((sides[s] - a.y) / (b.y - a.y));
      if (t < 0.0 || t > 1.0) continue;
      const double px = a.x + t * (b.x - a.x);
      const double dx = std::fabs(px - c.x);
      if (dx < d) {
        r |= bits[s];
        if (std::fabs(dx - w) < 1e-7) r |= (px < c.x) ? 1 : 2;
      }
    }
  }
  return r;
}

// ---------------------------------------------------------------------------
// Marking

void d4MH_Grid::MarkPoint(const MH_Node& p, double factor, int16_t value) {
  int64_t i0, j0;
  if (!CellOf(p, i0, j0)) return;
  const double w = factor * cellSize;
  // With factor 0.8, w = 0.8h: a point at a cell's centre marks only that cell (neighbour centres
  // are h away), while a point on a lattice point marks the four cells around it (each centre is
  // 0.5h away on both axes).
  for (int64_t i = std::max<int64_t>(1, i0 - 1); i <= std::min<int64_t>(cellsX, i0 + 1); ++i)
    for (int64_t j = std::max<int64_t>(1, j0 - 1); j <= std::min<int64_t>(cellsY, j0 + 1); ++j)
      if (PointNear(p, i, j, w)) SetCellMark(i, j, value);
}

void d4MH_Grid::MarkSegment(const MH_Node& a, const MH_Node& b, double factor, int16_t value) {
  int64_t i1, j1, i2, j2;
  // Both ends must lie on the grid; otherwise nothing is marked.
  if (!CellOf(a, i1, j1) || !CellOf(b, i2, j2)) return;
  int64_t ia = std::min(i1, i2), ib = std::max(i1, i2);
  int64_t ja = std::min(j1, j2), jb = std::max(j1, j2);
  // A nearly vertical or nearly horizontal segment is treated as lying in one column or row, even
  // when its ends fall on either side of a cell edge.
  if (std::fabs(b.x - a.x) < 1e-12) ib = ia;
  if (std::fabs(b.y - a.y) < 1e-12) jb = ja;
  const int64_t nx = cellsX, ny = cellsY;
  auto meets = [&](int64_t i, int64_t j, int exclude) {
    return SegmentMeetsCell(a, b, i, j, factor, exclude) != 0;
  };

  if (ia == ib) {
    // One column: the column itself without tests, neighbours when the end
    // cells' neighbours meet the segment, then the row beyond each end.
    std::vector<int64_t> cols{ia};
    for (int64_t j = ja; j <= jb; ++j) SetCellMark(ia, j, value);
    for (int side : {-1, 1}) {
      const int64_t col = ia + side;
      if (col < 1 || col > nx) continue;
      // i1 != i2 happens only when the column range was collapsed above; then the other end's
      // neighbour is tested too. Vertical sides are excluded, so only the end test and the
      // horizontal sides decide.
      const bool take = meets(i1 + side, j1, kNoVertical) ||
                        (i1 != i2 && i2 + side >= 1 && i2 + side <= nx && meets(i2 + side, j2, kNoVertical));
      if (!take) continue;
      cols.push_back(col);
      // A taken neighbour column is marked over the whole row range without tests, like the
      // segment's own column.
      for (int64_t j = ja; j <= jb; ++j) SetCellMark(col, j, value);
    }
    // Beyond each end, only the cells in the taken columns that meet the segment are added, one
    // row on each side.
    for (int64_t row : {ja - 1, jb + 1}) {
      if (row < 1 || row > ny) continue;
      for (int64_t col : cols)
        if (meets(col, row, kNoVertical)) SetCellMark(col, row, value);
    }
    return;
  }
  // The same as above for a segment in one row, with rows and columns exchanged.
  if (ja == jb) {
    std::vector<int64_t> rows{ja};
    for (int64_t i = ia; i <= ib; ++i) SetCellMark(i, ja, value);
    for (int side : {-1, 1}) {
      const int64_t row = ja + side;
      if (row < 1 || row > ny) continue;
      const bool take = meets(i1, j1 + side, kNoHorizontal) ||
                        (j1 != j2 && j2 + side >= 1 && j2 + side <= ny && meets(i2, j2 + side, kNoHorizontal));
      if (!take) continue;
      rows.push_back(row);
      for (int64_t i = ia; i <= ib; ++i) SetCellMark(i, row, value);
    }
    for (int64_t col : {ia - 1, ib + 1}) {
      if (col < 1 || col > nx) continue;
      for (int64_t row : rows)
        if (meets(col, row, kNoHorizontal)) SetCellMark(col, row, value);
    }
    return;
  }

  // General direction: the grown rectangle row by row. The accepted cells of
  // a row form one run; start from the previous row's run and extend it.
  ia = std::max<int64_t>(1, ia - 1);
  ib = std::min<int64_t>(nx, ib + 1);
  ja = std::max<int64_t>(1, ja - 1);
  jb = std::min<int64_t>(ny, jb + 1);
  int64_t runLo = 0, runHi = -1;
  for (int64_t j = ja; j <= jb; ++j) {
    int64_t lo = 0, hi = -1;
    // Example: if the last row's run was columns 4 to 6 and only 5 and 6 meet here, the run
    // becomes 5..6 and then extends right while 7, 8 and so on meet. Every cell from lo to hi is
    // then marked, including any between them that were not tested.
    if (runHi >= runLo) {
      for (int64_t i = runLo; i <= runHi; ++i) {
        if (meets(i, j, kAllSides)) {
          if (hi < lo) lo = i;
          hi = i;
        }
      }
      if (hi >= lo) {
        while (hi + 1 <= ib && meets(hi + 1, j, kAllSides)) ++hi;
        while (lo - 1 >= ia && meets(lo - 1, j, kAllSides)) --lo;
      }
    }
    // With no run to start from (the first row, a row after an empty one, or no overlap with the
    // last run), the whole grown row is tested and only the cells that meet are marked; lo..hi
    // then spans them for the next row.
    if (hi < lo) {
      for (int64_t i = ia; i <= ib; ++i) {
        if (meets(i, j, kAllSides)) {
          SetCellMark(i, j, value);
          if (hi < lo) lo = i;
          hi = i;
        }
      }
    } else {
      for (int64_t i = lo; i <= hi; ++i) SetCellMark(i, j, value);
    }
    runLo = lo;
    runHi = hi;
  }
}

void d4MH_Grid::FloodFillSet(GrowBitSet& marks, int64_t i, int64_t j) {
  // Span fill: a record names a cell from which the unmarked run of its row
  // is filled; the rows above and below get one record per unmarked run
  // along the filled span. Same cells as a 4-connected fill, far fewer
  // records.
  const uint32_t start = CellNumber(i, j);
  // A start that is off the grid or already marked fills nothing.
  if (start == 0 || marks.Test(start)) return;
  // The stack is a member kept between calls, so its storage is reused by later fills.
  if (fillStack_.capacity() < 32) fillStack_.reserve(32);
  fillStack_.clear();
  fillStack_.push_back({i, j, start});
  const int64_t nx = cellsX, ny = cellsY;
  while (!fillStack_.empty()) {
    const FillRecord rec = fillStack_.back();
    fillStack_.pop_back();
    // A cell can be pushed more than once before it is filled; this test on popping discards the
    // later records.
    if (marks.Test(rec.cell)) continue;
    const uint32_t rowBase = rec.cell - uint32_t(rec.i);  // cell number of (0, j)
    int64_t lo = rec.i, hi = rec.i;
    while (lo > 1 && !marks.Test(rowBase + uint32_t(lo - 1))) --lo;
    while (hi < nx && !marks.Test(rowBase + uint32_t(hi + 1))) ++hi;
    // Example: in a row with marks at columns 2 and 9, a record at column 5 fills columns 3 to 8.
    for (int64_t c = lo; c <= hi; ++c) marks.SetBit(rowBase + uint32_t(c));
    for (int64_t row : {rec.j - 1, rec.j + 1}) {
      if (row < 1 || row > ny) continue;
      // base + c is the number of cell (c, row). A record is pushed at the first open cell of each
      // run within lo..hi; a run that continues past lo or hi is widened when its record is
      // popped.
      const uint32_t base = CellNumber(1, row) - 1;
      bool inRun = false;
      for (int64_t c = lo; c <= hi; ++c) {
        const bool open = !marks.Test(base + uint32_t(c));
        if (open && !inRun) fillStack_.push_back({c, row, base + uint32_t(c)});
        inRun = open;
      }
    }
  }
}

// The mode is ignored; the fill always goes into cellMarks.
void d4MH_Grid::FloodFill(int64_t i, int64_t j, int16_t /*mode*/) { FloodFillSet(cellMarks, i, j); }

void d4MH_Grid::MarkExterior(MH_Loop& loop) {
  if (IsEmpty()) return;
  // The copy holds every region already classified, inside ones included; a
  // region of unmarked cells is the same in both sets, so it is filled in
  // both when it lies outside.
  GrowBitSet seen(cellMarks);
  for (int64_t i = 1; i <= int64_t(cellsX); ++i) {
    for (int64_t j = 1; j <= int64_t(cellsY); ++j) {
      // Cells are visited column by column, and each unseen region is classified once, by the
      // centre of the first of its cells met in that order.
      if (seen.Test(CellNumber(i, j))) continue;
      MH_Node c;
      if (!CellCentre(i, j, c)) continue;
      // An inside region is recorded only in seen and stays unmarked.
      if (loop.ClassifyPoint(c) == MH_PointClass::Inside) {
        FloodFillSet(seen, i, j);
      } else {
        FloodFillSet(cellMarks, i, j);
        FloodFillSet(seen, i, j);
      }
    }
  }
}

void d4MH_Grid::MarkHoleInterior(MH_Loop& loop) {
  if (IsEmpty()) return;
  // The result is the marks kept plus every region whose first cell lies
  // inside the loop. Such regions lie within the cells of the loop's box, so
  // only a window one cell wider is examined: a region that reaches the
  // window's rim has cells whose centres lie outside the box, and since the
  // marked band separates inside from outside, it lies outside.
  const uint32_t n = loop.NodeCount();
  int64_t ilo = 0, ihi = 0, jlo = 0, jhi = 0;
  for (uint32_t k = 0; k < n; ++k) {
    int64_t i, j;
    if (!CellOf(loop.NodeAt(k), i, j)) {
      // A node off the grid: fall back to the outside of the whole grid.
      GrowBitSet kept(cellMarks);
      MarkExterior(loop);
      cellMarks.Complement();
      cellMarks.Unite(kept);
      return;
    }
    if (k == 0 || i < ilo) ilo = i;
    if (k == 0 || i > ihi) ihi = i;
    if (k == 0 || j < jlo) jlo = j;
    if (k == 0 || j > jhi) jhi = j;
  }
  // An empty loop marks nothing.
  if (n == 0) return;
  // The window is the nodes' cell range grown by one cell and clamped to the grid.
  ilo = std::max<int64_t>(1, ilo - 1);
  jlo = std::max<int64_t>(1, jlo - 1);
  ihi = std::min<int64_t>(cellsX, ihi + 1);
  jhi = std::min<int64_t>(cellsY, jhi + 1);

  std::vector<uint32_t> seen;  // window cells already examined, by window index
  const int64_t wide = ihi - ilo + 1;
  seen.assign(size_t(wide * (jhi - jlo + 1)), 0);
  // Example: with ilo 3, jlo 2 and 5 columns, cell (5, 4) is slot (4 - 2) * 5 + (5 - 3) = 12.
  auto slot = [&](int64_t i, int64_t j) -> uint32_t& { return seen[size_t((j - jlo) * wide + (i - ilo))]; };
  std::vector<std::pair<int64_t, int64_t>> region, stack;
  for (int64_t i = ilo; i <= ihi; ++i) {
    for (int64_t j = jlo; j <= jhi; ++j) {
      // Marked cells and cells already taken into a region are passed over; each unmarked region
      // is gathered by a 4-connected search kept inside the window.
      if (slot(i, j) || cellMarks.Test(CellNumber(i, j))) continue;
      region.clear();
      stack.assign(1, {i, j});
      slot(i, j) = 1;
      bool rim = false;
      while (!stack.empty()) {
        const auto [ci, cj] = stack.back();
        stack.pop_back();
        region.emplace_back(ci, cj);
        rim = rim || ci == ilo || ci == ihi || cj == jlo || cj == jhi;
        for (auto [di, dj] : {std::pair<int, int>{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
          const int64_t ni = ci + di, nj = cj + dj;
          if (ni < ilo || ni > ihi || nj < jlo || nj > jhi) continue;
          if (slot(ni, nj) || cellMarks.Test(CellNumber(ni, nj))) continue;
          slot(ni, nj) = 1;
          stack.emplace_back(ni, nj);
        }
      }
      if (rim) continue;
      MH_Node c;
      // The region is judged by the centre of its first cell only, with one ClassifyPoint call per
      // region.
      CellCentre(i, j, c);
      if (loop.ClassifyPoint(c) != MH_PointClass::Inside) continue;
      for (const auto& [ri, rj] : region) cellMarks.SetBit(CellNumber(ri, rj));
    }
  }
}

void d4MH_Grid::MarkLoop(MH_Loop& loop, double factor) {
  const uint32_t n = loop.NodeCount();
  // An open polyline: consecutive nodes only, with no closing edge and no fill.
  if (loop.IsSegment()) {
    for (uint32_t k = 1; k < n; ++k) {
      const MH_Node& a = loop.NodeAt(k - 1);
      const MH_Node& b = loop.NodeAt(k);
      MarkSegment(a, b, factor);
    }
  } else if (loop.IsNodeSet()) {
    for (uint32_t k = 0; k < n; ++k) {
      const int32_t index = loop.nodes[k];
      // Nodes of a node set that are marked as snapped are not marked as points.
      if (index >= 0 && snappedNodes.Test(uint32_t(index) + 1)) continue;
      MarkPoint(loop.NodeAt(k), factor);
    }
  } else if (n > 0) {
    // A closed loop: every edge, including the one from the last node back to the first, is marked
    // before the fill runs.
    for (uint32_t k = 0; k < n; ++k) {
      const MH_Node& a = loop.NodeAt(k);
      const MH_Node& b = loop.NodeAt((k + 1) % n);
      MarkSegment(a, b, factor);
    }
    if (loop.IsHole())
      MarkHoleInterior(loop);
    else
      MarkExterior(loop);
  }
  // Each non-negative node index is recorded in loopNodes, and also in freeSetNodes for a node set
  // or in contourNodes otherwise; MarkLooseNodes reads these sets.
  for (int32_t index : loop.nodes) {
    if (index < 0) continue;
    const uint32_t p = uint32_t(index) + 1;
    loopNodes.SetBit(p);
    if (loop.IsNodeSet())
      freeSetNodes.SetBit(p);
    else
      contourNodes.SetBit(p);
  }
}

void d4MH_Grid::MarkLooseNodes(MH_NodeArray& nodes, double factor) {
  // q starts as every node that lies on no loop.
  GrowBitSet q(loopNodes);
  q.Complement();
  // With flags bit 1, contour nodes stop counting as snapped, and nodes in both a node set and a
  // contour are also marked as loose points; both sets keep these changes.
  if (flags & 1) {
    snappedNodes.Subtract(contourNodes);
    freeSetNodes.Intersect(contourNodes);
    q.Unite(freeSetNodes);
  }
  // NextSet answers 0 when no bit is left, which the k + 1 numbering keeps apart from node 0; bits
  // beyond the node array are skipped.
  for (uint32_t p = q.NextSet(0); p != 0; p = q.NextSet(p))
    if (p - 1 < nodes.Count()) MarkPoint(nodes.At(p - 1), factor);
}

void d4MH_Grid::ExpandMarks() {
  if (IsEmpty()) return;
  // New marks are gathered separately and united after the scan, so one call adds exactly one
  // layer of 4-neighbours whatever the scan order.
  GrowBitSet grown;
  for (int64_t i = 1; i <= int64_t(cellsX); ++i) {
    for (int64_t j = 1; j <= int64_t(cellsY); ++j) {
      const uint32_t n = CellNumber(i, j);
      if (cellMarks.Test(n)) continue;
      if (cellMarks.Test(CellNumber(i - 1, j)) || cellMarks.Test(CellNumber(i + 1, j)) ||
          cellMarks.Test(CellNumber(i, j - 1)) || cellMarks.Test(CellNumber(i, j + 1)))
        grown.SetBit(n);
    }
  }
  cellMarks.Unite(grown);
}

// ---------------------------------------------------------------------------
// Handle

MH_Grid::MH_Grid(const MH_Grid& other) {
  // Copies are deep: each handle owns its own grid, and copying an empty handle leaves this one
  // without a grid.
  if (other.grid_) grid_ = std::make_unique<d4MH_Grid>(*other.grid_);
}

MH_Grid& MH_Grid::operator=(const MH_Grid& other) {
  if (this != &other) grid_ = other.grid_ ? std::make_unique<d4MH_Grid>(*other.grid_) : nullptr;
  return *this;
}

void MH_Grid::Create(const MH_Box& box, double h, uint64_t maxCells) {
  // Replaces any previous grid and its marks, even when the constructor refuses the size.
  grid_ = std::make_unique<d4MH_Grid>(box, h, maxCells);
}

void MH_Grid::ClearMarks() {
  if (!grid_) return;
  // snappedNodes is not cleared here.
  grid_->cellMarks.Clear();
  grid_->loopNodes.Clear();
  grid_->freeSetNodes.Clear();
  grid_->contourNodes.Clear();
  if (!grid_->IsEmpty()) grid_->cellMarks.ClearBit(grid_->nx() * grid_->ny() + 1);
}

void MH_Grid::SetFlags(int16_t flags) {
  if (grid_) grid_->flags = flags;
}

void MH_Grid::SetLatticeQuantum(double q) {
  if (grid_) grid_->latticeQuantum = q;
}

void MH_Grid::MarkLoop(MH_Loop& loop, double factor) {
  if (grid_) grid_->MarkLoop(loop, factor);
}

void MH_Grid::MergeFrom(const MH_Grid& other) {
  if (!other.grid_) return;
  if (!grid_) {
    grid_ = std::make_unique<d4MH_Grid>(*other.grid_);
    return;
  }
  // Grids of a different shape or cell size are not merged, and snappedNodes is never merged.
  if (grid_->nx() != other.nx() || grid_->ny() != other.ny() || grid_->h() != other.h()) return;
  grid_->cellMarks.Unite(other.grid_->cellMarks);
  grid_->loopNodes.Unite(other.grid_->loopNodes);
  grid_->freeSetNodes.Unite(other.grid_->freeSetNodes);
  grid_->contourNodes.Unite(other.grid_->contourNodes);
}

void MH_Grid::MarkLooseNodes(MH_NodeArray& nodes, double factor) {
  if (grid_) grid_->MarkLooseNodes(nodes, factor);
}

void MH_Grid::ExpandMarks(int count) {
  if (!grid_) return;
  // Example: ExpandMarks(3) where the second pass adds nothing stops after that pass.
  for (int k = 0; k < count; ++k) {
    const uint32_t before = grid_->cellMarks.Count();
    grid_->ExpandMarks();
    if (grid_->cellMarks.Count() == before) break;  // nothing left to grow into
  }
}

void MH_Grid::SnapFreeNodes(MH_NodeArray& nodes, const GrowBitSet& contourSet, double r) {
  if (grid_) grid_->SnapFreeNodes(nodes, contourSet, r);
}

void MH_Grid::BuildRegion(MH_NodeArray& nodes, MH_NodeArray& holes, MH_ElementArray& elements,
                          MH_SegmentArray& segments) {
  if (grid_) grid_->BuildRegion(nodes, holes, elements, segments);
}

bool MH_Grid::CellOf(const MH_Node& p, int64_t& i, int64_t& j) const {
  if (!grid_) {
    i = j = 0;
    return false;
  }
  return grid_->CellOf(p, i, j);
}

bool MH_Grid::CellCentre(int64_t i, int64_t j, MH_Node& out) const {
  if (!grid_) {
    out.ClearCoords();
    return false;
  }
  return grid_->CellCentre(i, j, out);
}

void MH_Grid::SetCellMark(int64_t i, int64_t j, int16_t value) {
  if (grid_) grid_->SetCellMark(i, j, value);
}
