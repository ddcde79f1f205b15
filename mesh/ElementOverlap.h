// Whether any two elements of a mesh overlap: the test that keeps a mesh
// record whose elements are each sound (counter-clockwise, convex) from
// laying one element over others, as a damaged index can (an element whose
// corner was moved to a node far away covers its neighbours while it still
// turns the right way).
//
// Two convex counter-clockwise polygons have disjoint interiors exactly when
// some edge of one has every corner of the other on or right of its line
// (the separating-axis theorem, with the edge normals as the axes). "On"
// allows 1e-9 of the longer element's longest edge, so elements that share
// an edge or a corner, or that a meshing placed within rounding of each
// other, are disjoint; a real overlap is deeper than that. The cross products
// are taken about the edge's first corner, so the test does not depend on
// where the mesh lies or on its units.
//
// Candidate pairs come from a grid whose cell is the root mean square of the
// element boxes' sides: each element is listed under every cell its box
// covers, the list sorted by cell and, within a cell, by the boxes' left
// sides, which are swept; each pair is tested once, in the cell of its boxes'
// common corner. The work is about n log n in the element count n for meshes
// a meshing makes (elements of bounded aspect, graded: about 3.5 cell entries
// and up to 18 box pairs per element). It is bounded for any input: beyond 64
// cell entries and 64 box pairs per element (plus 2^20 each) the test gives
// up and answers Undecided, which a reader takes as a refusal: only swarms of
// needle-thin or heavily crowded elements, which no meshing gives, get there.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

enum class OverlapVerdict {
  Disjoint,   // no two elements overlap
  Overlap,    // elements `first` and `second` overlap
  Undecided,  // the work bound was reached first
};

struct OverlapResult {
  OverlapVerdict verdict = OverlapVerdict::Disjoint;
  std::int64_t first = -1, second = -1;  // the overlapping elements (first < second)
};

// Tests the elements (each a counter-clockwise convex polygon of node indices
// into x and y, in range, coordinates finite; the caller has checked that).
OverlapResult FindElementOverlap(std::span<const double> x, std::span<const double> y,
                                 const std::vector<std::vector<int>>& elements);
