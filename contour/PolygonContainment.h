#pragma once
// Containment questions on a Polygon2D (the members are declared with the
// class in geometry/Polygon2D.h and defined in PolygonContainment.cpp). Every
// edge view carries the polygon's tolerance unless stated; edges run
// (p[n-1], p0), (p0, p1), ... unless stated. Nothing is reported; answers are
// 0/1 codes or bools.
//
// Two point-in-polygon tests that differ in how they treat the boundary;
// beyond it both decide by the exact parity of ExactPointInRing:
// - ContainsPoint: strict (a point within the tolerance of an edge is
//   outside, OnBoundary).
// - Contains(p, boundaryOutside): boundary (OnEdgeOrVertex) by the flag.
//
// Polygon2D::OnBoundary(p): 1 when p lies nearer than tol to an edge's line
//   (the cross product over the edge's length) and in the edge's span grown
//   by tol. First, a tolerance below 0.002 is multiplied by 100 and stored
//   back (each call raises it further: 1e-10, 1e-8, ..., 0.01).
// Polygon2D::OnEdgeOrVertex(p): some edge contains p (Segment2D::ContainsPoint)
//   or p is within tol (per coordinate) of an edge's end.
// Polygon2D::CountCrossings(s, count, contacts): the largest contact code of s
//   (first operand, its tolerance governs) with the edges (p0, p1), ...,
//   (p[n-1], p0); count = contacts with a non-zero code, a code-1 contact
//   only when farther than tol from the edge's first point; count is reset to
//   0 when the largest code is 2 or more. Counted points are appended to
//   contacts (cleared first) when given.
// Polygon2D::ContainsPoint(p): 1 when strictly inside; 0 outside the box
//   grown by tol, on the boundary (OnBoundary, which may raise the
//   tolerance), or for a polygon not taller than tol.
// Polygon2D::Contains(p, boundaryOutside): false outside the box grown by tol
//   and for an empty list; on an edge or vertex (also exactly on one when the
//   tolerance is 0): !boundaryOutside; else the exact parity.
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

#include <vector>

#include "geometry/Point2D.h"
#include "geometry/Polygon2D.h"
#include "geometry/Segment2D.h"

// Where a point lies against a closed ring of points (the last joins the
// first), decided exactly: the parity of the edges crossing the ray from p
// toward +x, an edge counting when one end lies above p and the other on or
// below it (half-open, so a vertex on the ray counts once when the boundary
// passes through it and not when it only touches), the side of p taken by
// OrientationSign. Boundary: p lies exactly on an edge or vertex. No
// tolerance, so the answer does not depend on position or scale. A point or
// ring with a coordinate that is not finite: Outside.
enum class RingSide { Outside, Inside, Boundary };
RingSide ExactPointInRing(const std::vector<Point2D>& ring, const Point2D& p);
// One edge (q, r) of that parity: flips `inside` when the edge crosses the
// ray from p; true (inside untouched) when p lies exactly on the edge or at
// its end r. For indexed tests that visit only the edges near the ray.
bool RingEdgeStep(const Point2D& q, const Point2D& r, const Point2D& p, bool& inside);

// -1, 0, 1 ordering p and q by x, then by y (exact); a C-style comparison.
int ComparePointsXY(const Point2D& p, const Point2D& q);
