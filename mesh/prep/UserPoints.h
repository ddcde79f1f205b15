#pragma once
// User and structure points: the points that must become mesh nodes are made
// nodes of the structure being meshed and sorted into the node lists of the
// preparation (outerUserNodes on the outer boundary, innerNodes inside the
// region, holeUserNodes[k] on hole k's boundary), each node once per list.
//
// A point is located with the global geometric tolerance t raised to 100 t
// (the "fat epsilon"); a point accepted only thanks to the raised tolerance
// is still accepted and a message says so. Nodes are always made with the
// tolerance at t, and the tolerance is t again whenever a routine returns.
// Messages go to the process mesh log:
//   note (0)    "Point (x,y,z) on contour plane only by fat epsilon (100 t)."
//   warning (1) "Point (x,y,z) on contour edge only by fat epsilon (100 t)."
//   warning (1) "Point (x,y,z) inside contour only by fat epsilon (100 t)."
// Nothing fails: a point off the plane, outside the region, or for which no
// node was made is dropped silently.

#include "geometry/Point3D.h"

class MeshPrepContext;

// Locates one point (contour coordinates) and records the node made for it:
//   - skipSync set in the options and forced clear: nothing;
//   - the structure may first adjust the point (PrepareUserPoint);
//   - on a stored arc of the synchroniser (FindPointContour): a node, into
//     outerUserNodes (outer contour) or that hole's list, with no other test;
//   - planar contour: a point farther than 100 t from the plane is dropped;
//     on the outer loop's boundary: outerUserNodes; else strictly inside it:
//     innerNodes; and, whatever that found, on a hole loop's boundary: that
//     hole's list (outer and hole loops in normalised coordinates);
//   - contour not planar: on the polygon of the contour's input nodes mapped
//     to plane coordinates (tolerance t): outerUserNodes.
void AddUserPoint(MeshPrepContext& prep, const Point3D& point, bool forced);

// Feeds the structure's nodes to AddUserPoint: every usable node that the
// structure finds, unless skipSync is set; with skipSync set only the
// refinement nodes (forced), and only when the structure has refinement points
// and the options' flags have bit value 2. Then AddUserPoints.
void AddStructurePoints(MeshPrepContext& prep);

// Feeds the preparation's own user points, then the points of every contour
// user-point record of the pipeline whose triple is not that of the contour
// being meshed (a triple with a negative member never matches).
void AddUserPoints(MeshPrepContext& prep);
