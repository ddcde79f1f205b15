#pragma once
// Containment questions on a Polygon2D (the members are declared with the
// class in geometry/Polygon2D.h and defined in PolygonContainment.cpp). Every
// edge view carries the polygon's tolerance unless stated; edges run
// (p[n-1], p0), (p0, p1), ... unless stated. Nothing is reported; answers are
// 0/1 codes or bools.
//
// Two independent point-in-polygon tests:
// - ContainsPoint: strict (a boundary point is outside); a ray aimed left of
//   the box, re-aimed (at most 11 rays) when it grazes a vertex or an edge.
// - Contains(p, boundaryOutside): boundary by the flag; parity of exact
//   crossings of one segment aimed one unit beyond the box's upper right.
//
// Polygon2D::OnBoundary(p): 1 when tol > |(p - q) x (r - q)| (the raw cross
//   product) and p lies in the edge's span grown by tol. First, a tolerance
//   below 0.002 is multiplied by 100 and stored back (each call raises it
//   further: 1e-10, 1e-8, ..., 0.01).
// Polygon2D::OnEdgeOrVertex(p): some edge contains p (Segment2D::ContainsPoint)
//   or p is within tol (per coordinate) of an edge's end.
// Polygon2D::CountCrossings(s, count, contacts): the largest contact code of s
//   (first operand, its tolerance governs) with the edges (p0, p1), ...,
//   (p[n-1], p0); count = contacts with a non-zero code, a code-1 contact
//   only when farther than tol from the edge's first point; count is reset to
//   0 when the largest code is 2 or more. Counted points are appended to
//   contacts (cleared first) when given.
// Polygon2D::ContainsPoint(p): 1 when strictly inside (see above); 0 outside
//   the box grown by tol, on the boundary (OnBoundary, which may raise the
//   tolerance), for a polygon not taller than tol, or when 11 rays all graze.
// Polygon2D::Contains(p, boundaryOutside): false outside the box grown by tol;
//   on an edge or vertex: !boundaryOutside; else crossing parity; an empty
//   list gives false. Vertices exactly on the ray count both their edges.
// Polygon2D::SegmentInPolygon(s, boundaryOutside): both ends contained, no
//   edge crossed properly (code 1, degenerate edges ignored), and the middle
//   of every piece between the sorted contacts contained. A segment whose ends
//   are within tol of each other: !boundaryOutside once its start is in. A
//   contact or end that is not a finite number gives false.
// Polygon2D::ContainsPolygon(other, boundaryOutside): every edge of other
//   passes SegmentInPolygon (true for an empty other).
// Polygon2D::LiesInside(other): 1 when this box lies within other's box, no
//   edge of this polygon meets other (CountCrossings 0) and every vertex is
//   strictly inside other (ContainsPoint, which may raise other's tolerance).
// Polygon2D::EdgesIntersect(other, properOnly): some edge of other meets some
//   edge of this polygon (Segment2D::Intersect, this polygon's tolerance).

#include "geometry/Point2D.h"
#include "geometry/Polygon2D.h"
#include "geometry/Segment2D.h"

// -1, 0, 1 ordering p and q by x, then by y (exact); a C-style comparison.
int ComparePointsXY(const Point2D& p, const Point2D& q);
