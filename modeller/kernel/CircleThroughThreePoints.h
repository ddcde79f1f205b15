#pragma once
// The circle through three points in space, and the arc from a through c to b
// on it. Frames are LocalFrame3D (origin, x axis towards a point, xy plane
// through a third point, that point on the positive y side), built with a
// tolerance of 1e-10 of their points' distances from their origin, so every
// answer is the same, scaled and moved, at every scale and place.

#include <cstdint>

#include "geometry/LocalFrame3D.h"
#include "geometry/Point3D.h"

// The centre of the circle through a, b and c: the crossing of the
// perpendicular bisectors of a-b and a-c in the plane of the points, computed
// about a. a itself when the points lie on a line: the height of their
// triangle over its longest side is within 1e-10 of that side (collinear or
// coincident points, or a circle more than 10^9 chords across).
Point3D CircleCentreThroughThreePoints(const Point3D& a, const Point3D& b, const Point3D& c);
// |a - centre|.
double CircleRadiusThroughThreePoints(const Point3D& a, const Point3D& b, const Point3D& c);
// The point on the bisector of the chord a-b, on c's side, at r + sqrt(|r^2 -
// (L/2)^2|) from the chord (r the radius, L the chord length): it fixes the
// sense in which the arc runs from a through c to b.
Point3D ArcSidePoint(const Point3D& a, const Point3D& b, const Point3D& c);
// The sweep from a to b through c, in [0, 2 pi).
double ArcAngleThroughThreePoints(const Point3D& a, const Point3D& b, const Point3D& c);
// The middle of the arc of at most half a turn from start to end about centre,
// measured in the frame (centre, start, end), or (centre, start, fourth) when
// that frame is not valid and a fourth point is given; (0, 0, 0) when neither
// frame is valid.
Point3D ArcMidpoint(const Point3D& start, const Point3D& end, const Point3D& centre, const Point3D* fourth);
// The point at distance |b - c| from c towards a (a - c itself as the
// direction when |a - c| is within GetGeomTolerance()).
Point3D PointAtDistanceTowards(const Point3D& a, const Point3D& b, const Point3D& c);

// The frame of an arc given by its start s, a middle point m and its end e:
// origin at the centre of the circle through them, x axis towards s, z axis
// fixed by the side of the arc. 1 and frame set when valid; 0 (frame
// unchanged) when s, m, e give no valid frame.
std::int16_t MakeArcFrame(const Point3D& s, const Point3D& m, const Point3D& e, LocalFrame3D& frame);
// The arc length, counter-clockwise about the arc frame's z axis, from s to
// the point of the circle in p's direction from the centre, in [0, 2 pi r); 0
// when there is no arc frame.
double ArcLengthToPoint(const Point3D& s, const Point3D& m, const Point3D& e, const Point3D& p);
