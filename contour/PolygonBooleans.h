#pragma once
// Booleans of simple polygons given as point lists. A result is one closed
// point list without holes: the region, where one list can hold it.
//
// Method: the inputs are taken into local coordinates (LocalCoordinates) and
// counter-clockwise order; the points where their boundaries meet are
// inserted into both (InsertCrossingPoints, the candidate edge pairs found by
// a grid over the edges' boxes, BoxPairSearch); points within the tolerance
// tol of each other (PointsNear) become one node. Every edge between nodes
// then lies on the other input's boundary (the same nodes: running the same
// or the other way) or on one side of it, decided by the exact parity of the
// edge's middle (ExactPointInRing, through horizontal bands of edges, and
// taken over along an input until it meets a node of the other). The edges that bound the
// result are kept (below), and closed rings are traced through them with the
// region on their left; pieces of the region that touch at a node, and a
// hole touching the outline at a node, come out as one ring that passes that
// node twice (weakly simple). The cost grows as n log n plus the crossings
// for n input points; the answers do not depend on position or units.
//
// Members of Polygon2D (declared with the class, defined in
// PolygonBooleans.cpp); every view carries the tolerance tol of the polygon
// the operation is called on, and the result runs as A (the polygon called
// on) runs:
// - Subtract(B): A minus B: the edges of A outside B or along B's boundary
//   the other way, and the edges of B inside A turned round. A copy of A when
//   either has fewer than 3 points, when B has orientation 0, or when B lies
//   strictly inside A (the result would have a hole that touches nothing); an
//   empty list when A has orientation 0 or B covers A. When the difference
//   falls into pieces that do not touch, the largest (of pieces equal
//   but for rounding, the first traced).
// - Intersect(B): the shared region: the edges of each inside the other and
//   the edges along both boundaries the same way. Empty for fewer than 3
//   points, an orientation 0, or inputs that share no area; a copy of B when
//   A contains B, else a copy of A when B contains A (the boundary counting as
//   inside); of pieces that do not touch, the largest, as for Subtract.
// - Unite(other): UniteAll of a list holding a copy of other.
// - UniteAll(lists): the outer boundary of this polygon P and the lists
//   together: the edges with no other list on their right, once. With
//   exactly one non-empty list among them P's own point list is replaced by
//   it (the only input ever changed). Lists of fewer than 3 points, with a
//   coordinate that is not finite, or of orientation 0 add nothing. The ring
//   through the point of least x over the lists (the first of equals), which
//   ends the result: it starts at the point after it, runs as the first list
//   runs, and holes of the union are filled; collinear vertices are removed
//   (RemoveCollinearVertices), except a point the ring passes twice.
// - RemoveCollinearVertices(): erases, pass by pass, every vertex collinear
//   with its neighbours by IsCollinear2D(tol) (so coincident neighbours go
//   too) while a pass removes something and 3 or more points remain; a pass
//   visits the vertices from the last to the first.

#include <vector>

#include "geometry/Point2D.h"
#include "geometry/Polygon2D.h"

// Inserts into a the vertices of b lying on a's edges (Segment2D::ContainsPoint)
// and the points where a's edges meet b's (Segment2D::Intersect without
// properOnly, a's edge as the first operand), in order along each edge,
// skipping a point near (PointsNear(tol)) one already in a; first, a point
// ending an edge of a shorter than tol is erased. Edge i of a runs from point
// i - 1 to point i, and its points go before point i.
void InsertCrossingPoints(std::vector<Point2D>& a, const std::vector<Point2D>& b, double tol);
