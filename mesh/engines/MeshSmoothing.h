#pragma once
// Mesh smoothing: the interior nodes that the EMI stages created (graded and
// grid nodes) move towards the area-weighted centroid of their triangles, in
// up to three passes, and the new positions are written to the store; for
// 6-node triangles the mid-side nodes next to a moved node go back to the
// middle of their sides. Boundary nodes, inner user points (list count-4)
// and fixed nodes (list count-3) do not move.
//
// A pass moves each movable node P to P' = 1.1 C - 0.1 P, C the centroid of
// its star of triangles weighted by their areas, when the move is accepted:
// no triangle of the star may invert (its shape ratio must keep the sign of a
// counter-clockwise triangle), and the worst shape ratio of the star must not
// get worse. Shape ratio of a triangle (P, a, b), a and b the corners before
// and after P in element order: cross / s with cross = (a - P) x (b - P) and
// s = |P - a|^2 + |a - b|^2 + |b - P|^2 (magnitude at most sqrt(3) / 6).
// Neighbours are read from the store, which is written only at the end, so
// every pass sees them where they were before the stage.
//
// The stage works in the working frame of the contour nodes' box
// (EngineWorkingFrame::ForBox), so its degeneracy bounds below (absolute
// values made for regions of ordinary size) hold alike for a region a
// micrometre or a thousand kilometres across, or far from the origin; a
// region of ordinary size about the origin is smoothed as given.

#include <cstdint>

#include "mesh/engines/EngineCallbacks.h"

// A node that smoothing may move: its position during the stage and the
// triangles that have it as a corner.
struct SmoothNodeRecord {
  static constexpr std::int32_t kMaxTriangles = 24;
  std::int32_t node = 0;
  double x = 0.0;
  double y = 0.0;
  std::int32_t triangleCount = 0;
  std::int32_t triangles[kMaxTriangles] = {};
};

// Sorts the records by node number (CompareLeadingInt).
void SortSmoothRecords(SmoothNodeRecord* records, std::int32_t count);
// The index of the record of node in records sorted by node number, found by
// halving; -1 when none.
std::int32_t FindSmoothRecord(const SmoothNodeRecord* records, std::int32_t count, std::int32_t node);

// elements: the numbers of the triangles the front triangulator made. Codes:
// 18 type, 10 fewer than 5 lists, 0 without work when there is no element,
// 17 nodes to smooth but no element, 9 a callback failed, 19 a node with more
// than 24 triangles, 2 a degenerate triangle (s < 1e-7) or star (|area| <
// 1e-7), -2 cancelled (smoothing cancel slot), -1 memory. The moves made
// before a failure are written to the store on every path.
std::int16_t SmoothMesh(std::int32_t count, std::int32_t* counts, std::int32_t** lists, std::int16_t type,
                        std::int32_t elementCount, const std::int32_t* elements, EngineGetNodeFn getNode,
                        EngineSetNodeFn setNode, EngineElementNodesFn elementNodes);
