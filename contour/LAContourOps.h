#pragma once
// Operations on line-and-arc edges and contours (LAEdge, LAContour of
// geometry/LAContour.h; the members are declared there and defined in
// LAContourOps.cpp). An edge runs from its start to the next edge's start;
// an arc's radius is |start - centre| and its sweep is signed (radians,
// positive counter-clockwise). Nothing keeps state.
//
// LAEdge::ArcEndPoint: centre + (start - centre) turned by sweep.
// LAEdge::ArcMidPoint: the same turned by sweep / 2.
// LAEdge::SectorArea: 0.5 d r^2, d the angle from start to end about the
//   centre taken in the sweep's sense in (-2 pi, 2 pi) (DirectionAngle2D of
//   both, then brought to the sweep's sign); a full turn gives 0.
// LAEdge::MakeArc(out, p, r): an arc edge at p with centre (p.x + r, p.y) and
//   sweep 0 (the contour builder's mark of a corner rounded with radius r).
// LAContour::GetBoundingBox(out): out emptied, then every line edge's start
//   and every arc (BoundingBox2D::AddArcAround); answers out's validity.
// LAContour::BoundingBox: the same box by value.
// LAContour::Translate, Rotate (about the origin), Transform (Affine2D): move
//   every start and arc centre; a map with a negative determinant (a mirror)
//   negates every arc's sweep.
// LAContour::Orientation: Polygon2D::Orientation (tolerance 1e-10) of the
//   starts and arc middles, taken about the first start: -1
//   counter-clockwise, +1 clockwise, 0 degenerate.

#include <cstdint>

#include "contour/BoundingBox2D.h"
#include "geometry/LAContour.h"
#include "geometry/Point2D.h"
#include "geometry/Transform2D.h"

// Direction angle from (x1, y1) to (x2, y2) in (-pi, pi]; a zero dx gives
// pi/2 for dy > 0 and -pi/2 otherwise (so coincident points give -pi/2).
double DirectionAngle2D(double x1, double y1, double x2, double y2);
// 0.5 (p.x q.y - q.x p.y).
double ShoelaceTerm(const Point2D& p, const Point2D& q);
// The area enclosed (>= 0), arcs with |sweep| > 0.001 adding their circular
// segments; an empty contour gives 0. Taken about the first start, so a
// contour far from (0, 0) loses no digits.
double ContourArea(const LAContour& contour);
// out = the source with every arc replaced by straight edges from its start
// through points on the arc: arcs of |sweep| above a = min(|limitAngle|,
// 3 pi / 4) get a piece per 2 pi / perCircle (perCircle clamped to [4, 360]),
// the others per a / perLimit (perLimit clamped to [1, 360], at most 360
// pieces); an arc of radius above the source box's diagonal / (2 pi) at least
// 3 pieces at max(perCircle, 36) per circle.
void PolygoniseContour(const LAContour& source, LAContour& out, std::int32_t perCircle, std::int32_t perLimit,
                       double limitAngle);

// The same closed contour run the other way: edges in reverse order, each
// starting where it used to end, arcs with the same centre and negated sweep.
// A zero-length closing edge stays last.
void ReverseContour(LAContour& contour);
// Reverses the contour unless its Orientation is already `wanted` (-1
// counter-clockwise, +1 clockwise); a degenerate contour stays.
void OrientContour(LAContour& contour, std::int16_t wanted);
