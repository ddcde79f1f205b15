// Checks of a meshing step's boundary lists for coincident nodes, and the
// optional text dump of a finished mesh. The checks only log (level 1,
// warnings) and change nothing; they read nodes through the callback bridge
// and report positions in global coordinates.
#pragma once

#include <cstdint>

#include "geometry/Point3D.h"

class ModContour;

// Reports nodes used more than once across the engine lists (a node of the
// fixed-node list, index count - 3, that also lies on a contour is not) as
// "Duplicated point (x,y,z)", and every pair of distinct nodes closer than
// the check threshold, of which the first occurs in a list, as
// "Distance (x,y,z)-(x,y,z) = d". The threshold is fixed by the first call of
// the process at 100 x the geometric tolerance. Division pairs and other
// command items are passed over with the item after them. Needs a callback
// structure; node numbers beyond it are not counted.
void CheckDuplicatedPoints(std::int32_t count, const std::int32_t* counts, std::int32_t* const* lists);

// Walking the closed polygon of a node list (normalised coordinates) from its
// last piece to its first, reports the later point of the first piece shorter
// than 0.001 x the polygon's length as "Identical points in contour (x,y,z)".
void CheckIdenticalPoints(const std::int32_t* list);

// Logs (warning) that the preparation takes the point p as lying on the side
// a-b although it lies off the side's line: "Point (x, y) lies d off the side
// (x, y) to (x, y) and is taken as lying on it". Positions in contour
// coordinates, reported in the caller's; nothing is logged for a point on
// the line but for the rounding of the coordinates (64 units in the last
// place of the largest of them and the side's length).
// Where the point is a node of another part of the boundary (or of the same
// loop elsewhere), the loop then passes it twice: the two parts are folded
// together, and the meshing that follows is refused for the region's area
// or for crossing edges.
void LogPointTakenOntoSide(const Point3D& p, const Point3D& a, const Point3D& b);
// The same for structure nodes (plane coordinates through the bridge).
void LogNodeTakenOntoSide(std::int32_t node, std::int32_t a, std::int32_t b);

// Writes the structure's nodes and elements to a new file in the pipeline
// state's dump directory (created exclusively under a unique name) and
// answers true; false when no directory is set, the dump switch is off, or
// the file cannot be created. storedCoordinates: the nodes' stored (global)
// positions; otherwise their local coordinates.
bool DumpMeshText(ModContour* structure, bool storedCoordinates);
