#pragma once
// Division of user arcs and circles into pieces of about the element size,
// with a least number of pieces that grows with the sweep so that strongly
// curved arcs keep their shape.
//
// A user item is a DefEdge: its points, its curve kind (DefCurveKind: 0 a
// polyline through the points; 1 an arc from the first to the last point
// through curvePoint, 2 or more points; 2 a full circle through points 0, 1
// and 2, 4 or more points; 3 an arc from the first to the last-but-one point
// through curvePoint, followed by a straight piece to the last point, 3 or
// more points) and its point on the curve.

#include <cstdint>
#include <vector>

#include "geometry/Point3D.h"
#include "mesh/engines/MeshOptions.h"
#include "modeller/kernel/DefEdge.h"

class MeshPrepContext;

// Appends to edges the division of the arc from start to end through
// `through` (the whole circle through the three points when circle is set,
// starting at start), the division points being in the first edge appended,
// and writes the circle's centre. The piece count n is the division count of
// the arc length L at 0.75 times the element size (SegmentDivisionCount with
// the options, the contour's perimeter, the flag and the default size; 0
// when no size is known), raised by the sweep s: |s| > 4.7752 rad gives at
// least 6, > 3.2044 at least 5, > 2.4190 at least 4, > 1.1090 at least 3,
// > 0.5875 at least 2; then at least 1. The pieces are equal, of length L / n.
// Three points that form no circle append nothing.
void DivideArcThroughPoints(const Point3D& start, const Point3D& end, const Point3D& through, bool circle,
                            Point3D& centre, std::vector<DefEdge>& edges, double perimeter, const QUARNOPT& options,
                            std::int32_t flag, double defaultSize);

// Replaces the points of a curved item by its division points (kind 1: the
// arc; kind 2: the circle starting at point 0, through point 1 and point 2;
// kind 3: the arc, which then becomes kind 1, with `tail` receiving the
// straight piece from the last-but-one to the last point as a two-point
// polyline and tailMade set). A polyline, an item with too few points for its
// kind, or a division that produced nothing leaves the item as it was.
void DivideUserItemCurve(DefEdge& item, std::int32_t& tailMade, DefEdge& tail, double perimeter,
                         const QUARNOPT& options, std::int32_t flag, double defaultSize);

// DivideUserItemCurve for items[index] with the preparation's contour
// perimeter, options and the pipeline's division flag and default size; a
// straight tail is appended to items.
void DivideUserItem(std::size_t index, std::vector<DefEdge>& items, MeshPrepContext& prep);

// DivideUserItem for every item, the appended tails included.
void DivideUserItems(std::vector<DefEdge>& items, MeshPrepContext& prep);
