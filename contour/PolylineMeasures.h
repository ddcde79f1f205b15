#pragma once
// Measures and edits of a 2D polyline (a caller-owned list of Point2D, open
// unless an operation treats it as closed, when the edge from the last point
// back to the first belongs to it). Fixed tolerances: kPolylineEps = 2^-23
// for lengths, sines and determinants, its square 2^-46 for squared lengths.

#include <cstddef>
#include <vector>

#include "geometry/Point2D.h"
#include "geometry/Rect2D.h"

inline constexpr double kPolylineEps = 1.1920928955078125e-7;     // 2^-23
inline constexpr double kPolylineEps2 = 1.4210854715202004e-14;  // 2^-46

using Polyline2D = std::vector<Point2D>;

// A new polyline of the count points of the array (none for a null array or
// a count of 0 or below).
Polyline2D PolylineFromArray(const Point2D* points, long count);
// Appends q, merging: a point within eps of the last one is dropped, and so
// is every point after a degenerate last edge; a point that continues the
// last edge straight on (forward, the sine of the turn below 1e-4) replaces
// the last point.
void PolylineAppendPoint(Polyline2D& poly, const Point2D& q);
// The count, plus one when the polyline does not end on its first point
// (first and last differing by eps or more in x or y); the count below 2.
std::size_t PolylineClosedVertexCount(const Polyline2D& poly);
// Vertex k of the closed sequence (the first point again at k = count when
// the polyline does not end on it); false past the end or for k < 0.
bool PolylineClosedVertex(const Polyline2D& poly, long k, Point2D& out);
void PolylineClear(Polyline2D& poly);
// max - min of x (y); 0 when empty.
double PolylineWidth(const Polyline2D& poly);
double PolylineHeight(const Polyline2D& poly);
// Sum of the open polyline's edge lengths.
double PolylineLength(const Polyline2D& poly);
// PolylineLength plus |last - first| (with at least 2 points).
double PolylineClosedLength(const Polyline2D& poly);
// Area of the closed polyline, positive counter-clockwise; 0 below 3 points.
// Taken with heights about the first point (no digits lost far from (0, 0)).
double PolylineSignedArea(const Polyline2D& poly);
// Erases every vertex where the direction goes straight on (turn below 1e-4
// radians); a reversal stays. Returns the polyline.
Polyline2D& PolylineRemoveCollinear(Polyline2D& poly);
// Bounds of the points; all 0 when empty.
Rect2D PolylineBounds(const Polyline2D& poly);
// The given corners become the lower-left and upper-right of the points.
// -1 for an empty polyline (corners (0, 0)) or a single point (corners that
// point); else 0.
int PolylineCorners(const Polyline2D& poly, Point2D* lo, Point2D* hi);
// Same count and every point of A within dist of B's, B read from some start
// in either direction. Two empty polylines do not match.
bool PolylinesMatch(const Polyline2D& a, const Polyline2D& b, double dist);
// The largest projection of (p - origin) on (cos t, sin t); the first point
// reaching it goes to out when given. 0 (out untouched) when empty.
double PolylineExtentAlong(const Polyline2D& poly, const Point2D& origin, double t, Point2D* out);
