#pragma once
// Copies of processed-contour trees in local coordinates, for the line-and-arc
// tools that compute there (LocalCoordinates: shifted near the box centre
// when far from (0, 0), scaled by a power of two to an extent in [1, 2)), and
// the map of their results back.
//
// A copy holds the solids with their outlines, tags and direct children
// (holes, nested solids and other closed contours, by their own classes);
// every point of an edge (start, arc centre) is mapped, sweeps are kept. The
// copies are new objects owned by the caller.

#include "contour/BoundingBox2D.h"
#include "contour/LocalCoordinates.h"
#include "contour/ProContour.h"
#include "geometry/LAContour.h"

// Widens the box by the contour's finite points: line starts, and an arc's
// start, end and quarter-turn points (AddArcAround). Points or arcs with a
// coordinate, centre or sweep that is not finite are passed over.
void AddFiniteBounds(const LAContour& contour, BoundingBox2D& box);
// The same for a solid's outline and its direct children (null adds nothing).
void AddFiniteBounds(ProSolidContour* solid, BoundingBox2D& box);
// The same for every solid of the tree (null adds nothing).
void AddFiniteBounds(ProComplexContour* tree, BoundingBox2D& box);

// The local coordinates of the box (the identity for a box not valid).
LocalCoordinates LocalCoordinatesOf(const BoundingBox2D& box);

// A copy of the solid (or of every solid of the tree) in the frame's local
// coordinates; null for null.
ProSolidContour* LocalCopy(ProSolidContour* solid, const LocalCoordinates& frame);
ProComplexContour* LocalCopy(ProComplexContour* tree, const LocalCoordinates& frame);

// Maps every closed contour of the tree below node (node included) from the
// frame's local coordinates back to global ones, in place; null does nothing.
void MapToGlobal(ProContour* node, const LocalCoordinates& frame);
