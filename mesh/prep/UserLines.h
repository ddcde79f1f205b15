#pragma once
// User lines and elements: the lines the mesh must respect are gathered,
// clipped to the region, split where they cross each other and where nodes
// lie on them, divided by the element size, made into nodes and filed into
// the preparation's line lists, which drive the cutting of generated
// elements (ElementSplitter.h). The lines' ends join the node lists the
// mesher keeps as fixed nodes.
//
// Sources, and the list each is filed into:
//   - 2-node elements of the structure and the preparation's 3D user lines
//     (userSegments3D) running inside the outer contour: userLines (an
//     element joining two consecutive nodes of the outer loop is a side of
//     it and gives none);
//   - user items of outer contours with a non-zero contour code: userLines;
//   - user items of the other contours, and on the boundary-only road the
//     region's user polylines (blockedNodeLists): userLinePieces;
//   - the parts of all of them inside a hole, and every hole edge
//     (source -13): holeBoundarySegments.
// A user item (DefEdge) is a polyline, or an arc or circle that is divided
// first (UserCurveDivision.h); arcs are clipped by the synchroniser and give
// inner nodes along them, straight pieces become lines.
//
// Working coordinates are plane coordinates (MeshPrepContext::
// ContourToPlane); region loops are read in normalised coordinates. A piece
// counts as in the plane when its points lie within the tolerance t of it
// (100 t for a cylindrical contour's 2-node elements). Clipping a segment to
// a loop keeps its pieces inside the loop (IntersectSegmentPolygon); a
// segment without contact whose start lies strictly inside is kept whole.
// Pieces carry the source fields of what they came from: an element
// (0, -1, element number), a user item (contour, item, piece), a 3D line its
// own. Nothing is reported: pieces off the plane, too short, outside the
// region or with missing nodes are dropped.

#include <cstdint>
#include <vector>

#include "geometry/Point3D.h"
#include "geometry/UserEleData.h"

class MeshPrepContext;

// The whole step. The three line lists are emptied first; the node lists only
// grow. On the full road (quickMode clear) structure elements and contour user
// items are read; on the boundary-only road the region's user polylines; on
// both the 3D user lines. Then, in order: crossings within and between the
// working lists, splits at the region's nodes (innerNodes, outerUserNodes,
// holeUserNodes), filing, hole edges, trimming along hole edges, division by
// the element size (unless the Coons method is insisted on and skipSync is
// clear; needs the pipeline's node-list helpers) and the nodes along arcs
// (innerNodes). Without QuarnoptHasFlag4 the coded contour lines are also
// added to userLines by nodes made at their ends.
void ApplyUserLinesAndElements(MeshPrepContext& prep);

// For each pair i of points (pairs[2i], pairs[2i + 1], contour coordinates)
// makes both nodes and, when both were made, appends UserEleData(first,
// second) with source = contour and index = i to emiUserSegments. An odd last
// point is ignored.
void AddUserPointPairs(MeshPrepContext& prep, const std::vector<Point3D>& pairs, std::int32_t contour);

// Appends one line per pair of consecutive nodes of a node loop, the last
// closing to the first, with the given source; division markers and 0
// entries are skipped.
void AddLoopEdgesAsLines(std::vector<UserEleData>& target, const std::vector<std::int32_t>& loop,
                         std::int32_t source);

// Files the straight records as node lines: both ends become nodes
// (normalised coordinates); an end on the loop joins onLoop, else, when inner
// is given, an end strictly inside the loop joins inner; when target is
// given, UserEleData(first node, second node) with the record's source fields
// is appended. Arcs and records whose nodes cannot be made are passed over.
void RegisterUserLines(MeshPrepContext& prep, const std::vector<UserEleDataN2>& lines,
                       const std::vector<std::int32_t>& loop, std::vector<std::int32_t>& onLoop,
                       std::vector<std::int32_t>* inner, std::vector<UserEleData>* target);

// Trims the lines where they run along hole edges (collinear, overlapping by
// more than t): a line within an edge is removed, an edge within a line cuts
// it in two (the part beyond the edge is appended), an edge over one end cuts
// that end back to the edge's end. Lines whose ends then name one node are
// removed.
void RemoveOverlapsWithHoleEdges(MeshPrepContext& prep, std::vector<UserEleData>& lines,
                                 const std::vector<UserEleData>& holeEdges);
