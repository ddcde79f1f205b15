#pragma once
// Elementary predicates and measures on points and segments.
//
// The routines marked "global tolerance" compare with tol = GetGeomTolerance()
// (GeomTolerance.h); the others take an explicit tolerance or use the relative
// one they state. Flags are 16-bit integers (0 false, 1 true) unless the
// declaration says otherwise. None of them reports an error: degenerate input is
// answered by the rules given with each routine.

#include <cstddef>

#include "geometry/GeomTolerance.h"
#include "geometry/Point2D.h"
#include "geometry/Point3D.h"

// ---- Point equality and collinearity (global tolerance) --------------------

// 1 when all three coordinate differences are <= tol.
short PointsEqual3D(const Point3D& a, const Point3D& b);
short PointsEqual3D(double x1, double y1, double z1, double x2, double y2, double z2);
// 1 when (P1 = P3 and P2 = P4) or (P2 = P3 and P1 = P4) by PointsEqual2D.
short SegmentsCoincide2D(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
short SegmentsCoincide3D(const Point3D& a1, const Point3D& a2, const Point3D& b1, const Point3D& b2);
// 1 when |(x2 - x1)(y3 - y1) - (y2 - y1)(x3 - x1)| < tol: the raw cross product
// (twice the triangle area), not a distance.
short PointsCollinear2D(double x1, double y1, double x2, double y2, double x3, double y3);
// (q - p) x (r - p), not normalised.
Point3D TriangleNormal3D(const Point3D& p, const Point3D& q, const Point3D& r);
// |TriangleNormal3D|.
double TriangleDoubleArea3D(const Point3D& p, const Point3D& q, const Point3D& r);
// 1 when TriangleDoubleArea3D < tol.
short PointsCollinear3D(const Point3D& p, const Point3D& q, const Point3D& r);
// 1 when (px, py) lies in the box of the segment widened by tol (bounds included).
short PointInSegmentBox(double x1, double y1, double x2, double y2, double px, double py);
// 1 when min(a, b) - d <= v <= max(a, b) + d.
short IsInRangeWithTolerance(double v, double a, double b, double d);
// (x1 - x2)^2 + (y1 - y2)^2.
double SquaredDistance2D(double x1, double y1, double x2, double y2);

// ---- Contact of two 2D segments (global tolerance) -------------------------

// Contact kind of segment A = P1P2 and segment B = P3P4, with a contact point
// written to (ox, oy) (null outputs are skipped; the point means something only
// for kinds 1 to 3):
//   0 no contact (also two segments with the same two ends, either direction);
//   1 a crossing, or a coincidence of short or near-point segments;
//   2 an end of one coincides with an end of the other (the point is A's end);
//   3 an end lies on the other segment's line: an end touching the other's
//     interior, a crossing through an end, or an overlap of parallel segments
//     (the point is then the last of P3, P4, P1, P2 inside the other's box).
// With the line mode switch on, the crossing of the two infinite lines is
// reported even when it lies outside the segments.
short SegmentIntersection2D(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                            double* ox, double* oy);
// v < 0: returns the line mode switch unchanged; v >= 0: stores and returns v.
short SegmentIntersectionLineMode(short v);

// ---- Points on and near segments -------------------------------------------

// 1 when r lies on the 3D segment pq within 1e-4 |pq| (relative; the global
// tolerance is not used). A point within that distance of an end counts unless
// excludeEnds is set; p = q contains nothing.
short PointOnSegment3D(const Point3D& p, const Point3D& q, const Point3D& r, short excludeEnds);
// The same with the absolute tolerance when it is above 0, else 1e-4 |pq|.
short PointOnSegment3DWithin(const Point3D& p, const Point3D& q, const Point3D& r, short excludeEnds,
                             double tolerance);
// Squared distance from (px, py) to the segment; a segment with squared length
// below 1e-8 counts as its start point.
double PointSegmentDistanceSq2D(double x1, double y1, double x2, double y2, double px, double py);
double PointSegmentDistance2D(const Point2D& a, const Point2D& b, const Point2D& p);
// Distance from c to the segment ab, measured in the plane of the three points;
// for collinear points min(|ca|, |cb|) when c lies beyond an end, else 0.
double PointSegmentDistance3D(const Point3D& a, const Point3D& b, const Point3D& c);

// ---- Point sets with an explicit tolerance ---------------------------------

// True when a side of the triangle is shorter than e, or its height over the
// longest side is below e (both strict).
unsigned char IsCollinear2D(const Point2D& a, const Point2D& b, const Point2D& c, double tolerance);
unsigned char IsCollinear3D(const Point3D& a, const Point3D& b, const Point3D& c, double tolerance);
// True when some three of the points are collinear, or the height of d over
// the largest face (|det| / largest face measure) is below e.
unsigned char PointsCoplanar3D(const Point3D& a, const Point3D& b, const Point3D& c, const Point3D& d,
                               double tolerance);
// True for count <= 1, else when every point is collinear with points[0] and
// the point farthest from it.
bool AllPointsCollinear3D(const Point3D* points, std::size_t count, double tolerance);

// ---- Angle about an axis ---------------------------------------------------

// Angle in degrees about the axis p0 -> p1, from the reference plane through
// the axis (containing the z direction, or the x direction for a near-vertical
// axis) to the plane through the axis and p2. *degenerate (when given) is set
// to 1 when a plane normal vanishes, else 0. Result in (-180, 180].
double DihedralAngleAboutAxis(const Point3D& p0, const Point3D& p1, const Point3D& p2, short* degenerate);
// The same in [0, 360), with values within 1e-4 of a whole degree snapped to it.
double DihedralAngleAboutAxis360(const Point3D& p0, const Point3D& p1, const Point3D& p2, short* degenerate);
