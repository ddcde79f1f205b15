#pragma once
// Edits of the list set that the EMI driver makes on the graded path and
// before triangulation: removing division commands, splitting long boundary
// edges, inserting mid-side nodes, and dropping boundary nodes from the node
// lists. The edge splitting and mid-side insertion make nodes through the
// boundary edits' callback slots (EmiSetBoundaryCallbacks), which the driver
// installs at the start of every run.
//
// The edits change the lists in place; on a failure part-way the lists keep
// the edits made so far, with counts that match them. Arrays are from the C
// allocator (EngineNodeList.h). Codes: EmiCode.

#include <cstdint>

#include "mesh/engines/EngineCallbacks.h"

// -1 when node is among the first counts[i] items of list i, else 0.
std::int32_t ListHasNode(const std::int32_t* counts, std::int32_t* const* lists, std::int32_t i, std::int32_t node);

// Every contour list keeps only its explicit items: each (-2, k) pair is
// removed (the k division nodes it stood for are dropped) and the list ends
// at the point where its count of nodes was reached. 1, 2, -2, 3, 4, 0 with
// count 6 becomes 1, 2, 4, 0 with count 3. Always 0.
std::int16_t DropSegmentCommands(std::int32_t count, std::int32_t* counts, std::int32_t** lists);

// Splits every contour edge whose length is at least 2 L into n = trunc(len /
// L) equal pieces by inserting n - 1 nodes (boundary addNode). Nothing is
// done for an L that is not a positive finite number. 9 a callback failed,
// -1 memory.
std::int16_t SplitLongBoundaryEdges(std::int32_t count, std::int32_t* counts, std::int32_t** lists, double length);

// Doubles every contour: a node at the middle of each edge (boundary addNode)
// after its first corner, so that corners and mid-side nodes alternate,
// corner first. 9, -1.
std::int16_t InsertMidsideNodes(std::int32_t count, std::int32_t* counts, std::int32_t** lists);

// Lists count-4 .. count-1 keep, in order, only the nodes that lie on no
// contour list; a list left empty is freed and becomes null with count 0.
// -1 memory.
std::int16_t DropContourNodes(std::int32_t count, std::int32_t* counts, std::int32_t** lists);

// ---- Edits no stage of the pipeline calls ----------------------------------------

// Next to each contour node that also occurs in list count-2, a node at the
// middle of the adjacent edge (boundary addNode): after the node when it
// stands at an even position, before it otherwise. 9, -1.
std::int16_t InsertMidsideNodesAtGradedNodes(std::int32_t count, std::int32_t* counts, std::int32_t** lists);
// SplitLongBoundaryEdges and, for type 1, InsertMidsideNodes in turn.
std::int16_t SplitAndInsertMidsideNodes(std::int32_t count, std::int32_t* counts, std::int32_t** lists,
                                        double length, std::int16_t type);
// Draws every node of the set as a point and every contour edge as a line
// through contour preparation's draw slots (getNode gives the coordinates).
void DrawEngineLists(std::int32_t count, const std::int32_t* counts, std::int32_t* const* lists,
                     EngineGetNodeFn getNode);
// A copy of the contour lists, each with room for the larger of its items + 2
// and its count (C allocator); null when it cannot be had. Freed with
// FreeContourListCopy(copy, count).
std::int32_t** CopyContourLists(std::int32_t count, const std::int32_t* counts, std::int32_t* const* lists);
void FreeContourListCopy(std::int32_t** copy, std::int32_t count);
