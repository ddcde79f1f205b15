#pragma once
// The standalone front mesher: a region meshed in one call, without the EMI
// driver. It expands the contour lists itself, fills the region with nodes on
// a scan-line grid whose step is the mean contour edge length, triangulates
// with the advancing front (FrontTriangulator.h, run with
// StandaloneFrontSettings()), smooths the grid nodes, and only then creates
// the grid nodes and the elements in the mesh store. Nothing is created in
// the store before the front has closed, except nodes that list commands
// make.
//
// Lists. counts ends with a 0 entry; the number of lists is the number of
// entries before it. The lists before the user-point list are the contours,
// the outer contour first (counter-clockwise; holes clockwise). With
// hasUserPoints the last list holds inner user points (node numbers only).
// A contour list holds node numbers and the commands -2 k, -1 c k, -5 c k
// and -6 c k of EngineNodeList.h (-6 only as the whole list, turning +2 pi in
// list 0 and -2 pi in the others); it must produce exactly its count of
// nodes. For 6-node triangles (type 1) a contour alternates corner and
// mid-side nodes and its count is even: the front works on the corners
// (command counts halved, of two consecutive node items the first), the
// mid-side nodes of contour edges are the contour's own, the others are made
// at the midpoints.
//
// The caller's counts and lists are never changed.
//
// The front's tolerances are absolute values made for regions of about unit
// size near the origin (it compares 1e-7 x the mean edge length with lengths,
// squared lengths and scores counted in half edge lengths alike), so the
// mesher works on the region moved to the centre of the contours' box and
// scaled to extent 1 (EngineWorkingFrame::UnitBox): the same region meshes
// into the same triangles, scaled and moved, at every scale and place.

#include <cstdint>

#include "mesh/engines/EngineCallbacks.h"
#include "mesh/engines/EngineCodes.h"

// The draw switch: a mode of 0 or more is stored; a negative one only asks.
// Answers the switch (0 at start: off).
std::int16_t FrontStandaloneDrawMode(std::int16_t mode);
// The line callback called while the draw switch is on (null: none): grid
// nodes as zero-length lines, the two new edges of every triangle.
void FrontStandaloneSetDrawLine(EngineDrawLineFn fn);

// Meshes the region.
//   counts: list counts ending with 0; lists: one list per count;
//   hasUserPoints: non-zero when the last list holds inner user points;
//   type: 3 three-node or 1 six-node triangles;
//   addNode(x, y, flag): 1 for contour and mid-side nodes, 0 for grid nodes;
//   getNode(node, &x, &y); addElement(nodes, type): the node numbers and a 0.
// Grid: mean = closed contour length / contour nodes; rows at
// ymin + spacing j (j = 1 .. rows - 1) with rows = floor((ymax - ymin) /
// (0.93 mean)) + 1 and spacing = (ymax - ymin + 0.0093 mean) / rows; in each
// inside interval (xa, xb) of a row, n = floor((xb - xa)/mean - 0.01) - r
// evenly spaced positions, those closer than 0.71 mean to a contour node or
// user point skipped, r growing from 0 while an interval gets none. None in
// the EMI quick mode. Grid nodes are smoothed three times towards the
// area-weighted centroid of their triangles, overshooting by 10 %, when the
// product of their triangles' shape qualities grows.
// Codes (StandaloneCode): 7 bad input (also null counts or lists, no
// contour, a negative count, a null list), 1 getNode failed, 4 addNode or
// addElement failed or the triangle buffer is full, 2 zero contour length,
// no grid row, no candidate or a front left open, 3 a zero front edge, 5, 6,
// 8 a grid node in more than 12 triangles, -1 memory; 0 success. On a
// failure no element is created; only a failure of the element creation
// leaves the elements made before it.
std::int16_t FrontMeshStandalone(const std::int32_t* counts, const std::int32_t* const* lists,
                                 std::int32_t hasUserPoints, std::int32_t type, EngineAddNodeFn addNode,
                                 EngineGetNodeFn getNode, EngineAddElementFn addElement);
