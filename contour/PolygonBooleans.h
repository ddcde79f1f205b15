#pragma once
// Booleans of simple polygons given as point lists, by boundary walk: the
// mutual crossing points are inserted into copies of both inputs and the walk
// follows the boundaries, choosing at every shared point by the turn of the
// two outgoing edges. A result is one closed point list without holes; a
// region that would have a hole or several pieces gives one of the inputs or
// one closed loop of the walk. Every view and segment carries the tolerance
// tol of the polygon the operation is called on; "near" is PointsNear(tol).
//
// Members of Polygon2D (declared with the class, defined in
// PolygonBooleans.cpp):
// - Subtract(B): this polygon A minus B. A copy of A when either has fewer
//   than 3 points, when B lies strictly inside A (a hole cannot be
//   expressed), when B has orientation 0, or when no start point is found;
//   empty when B contains A or A has orientation 0. The walk is bounded by
//   |A| |B| points.
// - Intersect(B): the shared region. Empty for fewer than 3 points, an
//   orientation 0, disjoint inputs or a walk that leaves both inputs (a
//   gathered part of area not above tol is empty too); a copy of the
//   contained input when one contains the other.
// - Unite(other): UniteAll of a list holding a copy of other.
// - UniteAll(lists): the outer boundary of this polygon P and the lists
//   together, walked from the point of least x, collinear vertices removed.
//   Lists inside a list kept before them are ignored; lists running against
//   the first kept one are reversed. With exactly one non-empty list among
//   them P's own point list is replaced by it (the only input ever changed).
// - RemoveCollinearVertices(): erases, pass by pass, every vertex collinear
//   with its neighbours by IsCollinear2D(tol) (so coincident neighbours go
//   too) while a pass removes something and 3 or more points remain.

#include <vector>

#include "geometry/Point2D.h"
#include "geometry/Polygon2D.h"

// Inserts into a the vertices of b lying on a's edges and the crossings of
// the edges (Segment2D::Intersect without properOnly), skipping a point near
// one already in a; an edge of a shorter than tol loses its end point. Stops
// as soon as a holds more than |a| |b| points (sizes at entry).
void InsertCrossingPoints(std::vector<Point2D>& a, const std::vector<Point2D>& b, double tol);
