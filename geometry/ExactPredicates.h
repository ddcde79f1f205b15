#pragma once
// Exact sign predicates on points of the plane, for the tools where a sign
// decides topology (which side of an edge a point lies, whether two edges
// cross).
//
// OrientationSign(a, b, c) is the sign of the determinant
//   (b - a) x (c - a) = (b.x - a.x)(c.y - a.y) - (b.y - a.y)(c.x - a.x):
// +1 when a, b, c turn counter-clockwise (c left of the directed line a -> b,
// y up), -1 clockwise, 0 exactly collinear. The sign is that of the exact
// real determinant of the given doubles: a floating-point evaluation is
// trusted when its error bound (a relative bound of about 3.3e-16 on the two
// products) cannot change the sign, and otherwise the determinant is
// expanded into its six coordinate products, each split exactly into two
// doubles, and summed without rounding error (geometry/ExactArithmetic). So
// the answer does not depend on where the points lie or on their units.
// Finite inputs are assumed (a NaN gives 0); products must not overflow
// (coordinates below about 1e150). Needs strict IEEE double arithmetic (no
// fused multiply-add contraction).

#include "geometry/Point2D.h"

int OrientationSign(const Point2D& a, const Point2D& b, const Point2D& c);

// Crossing of the segments p0-p1 and q0-q1 by exact orientations:
//   None     no common point;
//   Proper   they cross at one point inside both (no end on the other);
//   Touch    they meet at one point that is an end of at least one of them;
//   Overlap  they are collinear and share more than one point.
// Degenerate segments (equal ends) count as points.
enum class SegmentCrossing { None, Proper, Touch, Overlap };
SegmentCrossing ClassifySegmentCrossing(const Point2D& p0, const Point2D& p1, const Point2D& q0, const Point2D& q1);
