#pragma once
// Grid node generation: interior nodes on horizontal scan rows inside the
// contours of a list set. The row spacing and the spacing along a row follow
// from one step length, taken from the mean boundary segment (blended with
// the run's target element size) or handed in. Candidates keep a clearance of
// 0.71 step from every boundary node, every interior node already in the
// lists and every constraint segment. The new nodes become list count-1.
//
// Step (ComputeGridStep): with P the contours' perimeter and N their node
// count, step = P / N when step = -1 is handed in; a positive target size T
// (EmiGetTargetSize) replaces it when fixed (EmiIsTargetSizeFixed), and when
// T > 2 step the step grows by min((T - step) / 2, 0.8 step). Rows =
// trunc(height / (0.93 step) + 1), spaced (height + 0.0093 step) / rows.
//
// In quick mode (EmiGetQuickMode) no node is made. The lists count-4 .. count-2
// are restored on every path; list count-1 receives the grid nodes only when
// the placement completes.

#include <cstdint>
#include <span>
#include <vector>

#include "mesh/engines/ContourTables.h"
#include "mesh/engines/EngineCallbacks.h"

// Codes: 18 type, 10 fewer than 5 lists, 11 / 12 contour counts, 7, 9, 13, 16
// list expansion, 14 no rows, 15 zero boundary length or a step that exceeds
// the region's height or is not positive, 16 no contour node, 9 addNode
// failed, -2 cancelled (grid cancel slot), -1 memory.
std::int16_t GenerateGridNodes(std::int32_t count, std::int32_t* counts, std::int32_t** lists, std::int16_t type,
                               EngineAddNodeFn addNode, EngineGetNodeFn getNode, double step);

// Zeroes the grid parameters and computes the row spacing that
// GenerateGridNodes would use with the stage's own step, placing no node and
// leaving the lists as they were. Codes as above.
std::int16_t MeasureGridSpacing(std::int32_t count, std::int32_t* counts, std::int32_t** lists, std::int16_t type,
                                EngineAddNodeFn addNode, EngineGetNodeFn getNode, double* rowSpacing);

// Sorts ascending in place (a heap sort).
void HeapSortDoubles(double* values, std::int32_t n);

// Where the scan rows y = ymin + spacing j (j = 1 .. rows - 1) cross the
// edges of closed polygons (each polygon's last record joins its first): an
// edge crosses a row when one end lies strictly below it and the other at or
// above it (a vertex that is a local maximum counts twice, a local minimum
// not at all), at x = x1 + (y - y1)(x2 - x1)/(y2 - y1). Entry j holds row j's
// crossings sorted ascending (entry 0 stays empty); consecutive pairs are the
// inside intervals.
std::vector<std::vector<double>> ScanRowCrossings(const std::vector<std::span<const EngineNodeRecord>>& polygons,
                                                  double ymin, double spacing, std::int32_t rows);
