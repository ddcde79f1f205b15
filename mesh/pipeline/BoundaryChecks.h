// Checks of a meshing step's boundary lists for coincident nodes, and the
// optional text dump of a finished mesh. The checks only log (level 1,
// warnings) and change nothing; they read nodes through the callback bridge
// and report positions in global coordinates.
#pragma once

#include <cstdint>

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

// Writes the structure's nodes and elements to a new file in the pipeline
// state's dump directory (created exclusively under a unique name) and
// answers true; false when no directory is set, the dump switch is off, or
// the file cannot be created. storedCoordinates: the nodes' stored (global)
// positions; otherwise their local coordinates.
bool DumpMeshText(ModContour* structure, bool storedCoordinates);
