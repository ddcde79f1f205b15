// The regular region of the background grid: lattice nodes, square
// quadrilaterals, border segments and hole points of the unmarked cells.
#include <cmath>

#include "mesh/delaunay/MH_Grid.h"
#include "mesh/delaunay/MH_Predicates.h"

int32_t d4MH_Grid::ArrayValue(const GrowArray& a, uint32_t n) const {
  int32_t v;
  a.Get(n, &v);
  return v;
}

void d4MH_Grid::SetArrayValue(GrowArray& a, uint32_t n, int32_t v) { a.Set(n, &v); }

// Each node not in contourSet (bit k + 1, as node numbers here start at 1) is tested against its
// cell's four corners in the listed order, and it moves onto the first corner closer than r, not
// the nearest one. With r = 0.5, a node 0.4 from (i0, j0) and 0.3 from (i0, j0 + 1) snaps to (i0,
// j0).
void d4MH_Grid::SnapFreeNodes(MH_NodeArray& nodes, const GrowBitSet& contourSet, double r) {
  pointSnapped.Clear();
  snappedNodes.Clear();
  freeSetNodes.Clear();
  contourNodes.Clear();
  if (!(flags & 1) || IsEmpty()) return;
  // Storing 0 at the highest point number plus one sizes the table over every point number, so
  // corners never snapped read 0, meaning no node.
  SetArrayValue(pointSnapped, pointsX * pointsY + 1, 0);
  const uint32_t count = nodes.Count();
  if (count > 0) {
    // Clearing bit count sizes each bit set over the 1-based node numbers 1..count.
    snappedNodes.ClearBit(count);
    freeSetNodes.ClearBit(count);
    contourNodes.ClearBit(count);
  }
  for (uint32_t k = 0; k < count; ++k) {
    if (contourSet.Test(k + 1)) continue;
    MH_Node& node = nodes.At(k);
    int64_t i0, j0;
    if (!CellOf(node, i0, j0)) continue;
    const int64_t corners[4][2] = {{i0, j0}, {i0, j0 + 1}, {i0 + 1, j0}, {i0 + 1, j0 + 1}};
    for (const auto& c : corners) {
      MH_Node pos;
      if (!PointPosition(c[0], c[1], pos)) continue;
      if (node.SquaredDistance(pos) < r * r) {
        // The entry keeps k + 1 so that 0 stays free to mean no snapped node.
        SetArrayValue(pointSnapped, PointNumber(c[0], c[1]), int32_t(k + 1));
        node.x = pos.x;
        node.y = pos.y;
        snappedNodes.SetBit(k + 1);
        break;
      }
    }
  }
}

void d4MH_Grid::BuildLatticeNodes(MH_NodeArray& nodes) {
  // Snapped nodes are reused only when snapping is on and SnapFreeNodes has filled pointSnapped.
  const bool snapping = (flags & 1) && pointSnapped.Used() > 0;
  latticePoints.Clear();
  pointNode.Clear();
  if (IsEmpty() || pointsX == 0 || pointsY == 0) return;
  const uint32_t last = pointsX * pointsY + 1;
  latticePoints.ClearBit(last);
  // Only cells below the last column and row are scanned here, and each unmarked one puts all four
  // of its corners into the lattice.
  for (int64_t i = 1; i < int64_t(cellsX); ++i)
    for (int64_t j = 1; j < int64_t(cellsY); ++j)
      if (!cellMarks.Test(CellNumber(i, j))) {
        latticePoints.SetBit(PointNumber(i, j));
        latticePoints.SetBit(PointNumber(i + 1, j));
        latticePoints.SetBit(PointNumber(i + 1, j + 1));
        latticePoints.SetBit(PointNumber(i, j + 1));
      }
  // The point table is sized only for a lattice that has points: a region
  // all band (a thin strip) keeps none, where its grid can have millions of
  // points. A point never stored reads 0, as a sized table's.
  if (latticePoints.NextSet(0) == 0) return;
  SetArrayValue(pointNode, last, 0);
  for (int64_t i = 1; i <= int64_t(pointsX); ++i) {
    for (int64_t j = 1; j <= int64_t(pointsY); ++j) {
      const uint32_t n = PointNumber(i, j);
      if (!latticePoints.Test(n)) continue;
      uint32_t index = MH_NoIndex;
      const int32_t s = snapping ? ArrayValue(pointSnapped, n) : 0;
      // A corner with a snapped node reuses that node (stored as k + 1, so index s - 1) instead of
      // adding a lattice node on top of it.
      if (s > 0 && snappedNodes.Test(uint32_t(s))) {
        index = uint32_t(s - 1);
      } else {
        MH_Node node = origin;
        node.kind = MH_KindLattice;
        node.gridPoint = int32_t(n);
        // Point i lies i - 1 cells from the origin: with origin.x = 10 and cellSize = 2, i = 4
        // gives 16 before rounding to latticeQuantum.
        node.x = MH_RoundToQuantum(origin.x + double(i - 1) * cellSize, latticeQuantum);
        node.y = MH_RoundToQuantum(origin.y + double(j - 1) * cellSize, latticeQuantum);
        index = nodes.Add(node);
      }
      SetArrayValue(pointNode, n, int32_t(index));
      // A node that could not be added takes its point out of the lattice, so BuildQuads leaves
      // that point's cells without a quadrilateral.
      if (index == MH_NoIndex) latticePoints.ClearBit(n);
    }
  }
}

// Marks every unmarked cell with a corner node of kind MH_KindSplitBorder, so that cell gets no
// quadrilateral.
void d4MH_Grid::ExcludeSplitCells(MH_NodeArray& nodes) {
  for (int64_t i = 1; i < int64_t(cellsX); ++i) {
    for (int64_t j = 1; j < int64_t(cellsY); ++j) {
      const uint32_t cell = CellNumber(i, j);
      if (cellMarks.Test(cell)) continue;
      const int64_t corners[4][2] = {{i, j}, {i, j + 1}, {i + 1, j}, {i + 1, j + 1}};
      for (const auto& c : corners) {
        const uint32_t pt = PointNumber(c[0], c[1]);
        if (!latticePoints.Test(pt)) continue;
        const int32_t index = ArrayValue(pointNode, pt);
        if (index >= 0 && uint32_t(index) < nodes.Count() &&
            nodes.At(uint32_t(index)).kind == MH_KindSplitBorder) {
          cellMarks.SetBit(cell);
          break;
        }
      }
    }
  }
}

void d4MH_Grid::BuildQuads(MH_ElementArray& elements) {
  cellElement.Clear();
  if (IsEmpty()) return;
  // Without lattice points no cell gets a quadrilateral: the cell table stays unsized.
  if (pointNode.Used() > 0) SetArrayValue(cellElement, cellsX * cellsY + 1, 0);
  for (int64_t i = 1; i <= int64_t(cellsX); ++i) {
    for (int64_t j = 1; j <= int64_t(cellsY); ++j) {
      const uint32_t cell = CellNumber(i, j);
      if (cellMarks.Test(cell)) continue;
      // The corner order (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1) is the one
      // AddBoundarySegments relies on, where edge p joins corners p and p + 1.
      const int64_t corners[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
      int32_t quad[4];
      bool complete = true;
      for (int k = 0; k < 4 && complete; ++k) {
        const uint32_t pt = PointNumber(corners[k][0], corners[k][1]);
        quad[k] = pt ? ArrayValue(pointNode, pt) : int32_t(MH_NoIndex);
        complete = pt != 0 && latticePoints.Test(pt) && quad[k] != int32_t(MH_NoIndex);
      }
      const uint32_t index = complete ? elements.Add(MH_Element(4, quad)) : MH_NoIndex;
      // A cell that gets no quadrilateral is marked, so every cell left unmarked has an entry in
      // cellElement.
      if (index == MH_NoIndex)
        cellMarks.SetBit(cell);
      else
        SetArrayValue(cellElement, cell, int32_t(index));
    }
  }
}

void d4MH_Grid::AddBoundarySegments(MH_SegmentArray& segments, MH_ElementArray& elements) {
  // Starting at 2 and stopping before cellsX keeps the neighbours i - 1 and i + 1 inside the grid.
  for (int64_t i = 2; i < int64_t(cellsX); ++i) {
    for (int64_t j = 2; j < int64_t(cellsY); ++j) {
      const uint32_t cell = CellNumber(i, j);
      if (cellMarks.Test(cell)) continue;
      const MH_Element q = elements.At(uint32_t(ArrayValue(cellElement, cell)));
      // Bottom, right, top, left: quadrilateral edges (p, p + 1).
      const uint32_t neighbours[4] = {CellNumber(i, j - 1), CellNumber(i + 1, j), CellNumber(i, j + 1),
                                      CellNumber(i - 1, j)};
      // Edge p faces neighbour p; for example, edge 0 from (i, j) to (i + 1, j) borders cell (i, j
      // - 1). An edge is added only where the cell across from it is marked.
      for (int p = 0; p < 4; ++p)
        if (cellMarks.Test(neighbours[p])) segments.Add(MH_Segment(q.nodes[p], q.nodes[(p + 1) % 4]));
    }
  }
}

void d4MH_Grid::AddHolePoints(MH_NodeArray& holes) {
  // The seen set starts as a copy of the marks, so a hole point goes at the centre of the first
  // unmarked cell of each group that FloodFillSet then fills.
  GrowBitSet seen(cellMarks);
  for (int64_t i = 2; i < int64_t(cellsX); ++i) {
    for (int64_t j = 2; j < int64_t(cellsY); ++j) {
      if (seen.Test(CellNumber(i, j))) continue;
      MH_Node centre;
      CellCentre(i, j, centre);
      MH_Node point(centre.x, centre.y, 0);
      point.kind = MH_KindHolePoint;
      holes.Add(point);
      FloodFillSet(seen, i, j);
    }
  }
}

// Lattice nodes that end a segment become border nodes first, so the second loop, which turns each
// node holding a vertex into a fixed node, leaves border nodes as they are.
void d4MH_Grid::FixNodeKinds(MH_SegmentArray& segments, MH_NodeArray& nodes) {
  for (uint32_t s = 0; s < segments.Count(); ++s) {
    for (int32_t index : segments.At(s).nodes) {
      if (index < 0 || uint32_t(index) >= nodes.Count()) continue;
      MH_Node& node = nodes.At(uint32_t(index));
      if (node.kind == MH_KindLattice) node.kind = MH_KindBorder;
    }
  }
  for (uint32_t k = 0; k < nodes.Count(); ++k) {
    MH_Node& node = nodes.At(k);
    if (!node.vertex) continue;
    node.vertex = nullptr;
    if (node.kind != MH_KindBorder) node.kind = MH_KindFixed;
  }
}

void d4MH_Grid::BuildRegion(MH_NodeArray& nodes, MH_NodeArray& holes, MH_ElementArray& elements,
                            MH_SegmentArray& segments) {
  // The lattice is built only while it is empty, and later calls only mark the split cells again.
  // The steps that follow depend on this order: quads read pointNode, segments read cellElement,
  // and hole points read the final marks.
  if (latticePoints.Count() == 0)
    BuildLatticeNodes(nodes);
  else
    ExcludeSplitCells(nodes);
  BuildQuads(elements);
  AddBoundarySegments(segments, elements);
  AddHolePoints(holes);
  FixNodeKinds(segments, nodes);
}
