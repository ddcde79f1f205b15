#pragma once
// Fitting a local coordinate system to points, so that the points lie in its
// xy plane: a plane through three well-spread points, a least-squares plane
// when the points leave that plane, a best-effort plane from sampled triples
// when the least-squares fit fails, and, for contours that lie in no plane, a
// cylindrical (unrolled) system. Also the centring of a system on a closed
// polyline with its axes turned towards the global ones.
//
// Every fit writes the system's translation, scaling and rotation points. To
// reset a system: rotation from (0,0,0), (1,0,0), (0,1,0), no translation,
// factors (1,1,1) about (0,0,0). Points are equal by PointsEqual3D (every
// coordinate within GetGeomTolerance()). Settings read: skipPlaneFit and
// tryCylindricalLcs (ModellerSettings).

#include <cstdint>
#include <vector>

#include "geometry/Point3D.h"

class ModLCS;

// Resets the system, then: a = P0, b = the first later point that differs
// from a, c = the first point after b giving a valid frame (a, b, c); the
// rotation is set from (a, b, c) and, when some point leaves the plane by
// more than the tolerance, FitLcsLeastSquares replaces it; 1. Without such a
// frame (fewer than two distinct points, or all on one line): origin at the
// midpoint of a and b, x axis along the line when there is one; 0.
std::int32_t FitLcsToPoints(const std::vector<Point3D>& points, ModLCS* lcs);
// Resets the system; rotation from the first two distinct points and the
// first later point off their line; 1, or 0 (reset) when there is none.
// The remaining points are not tested.
std::int32_t FitLcsToFirstPoints(const std::vector<Point3D>& points, ModLCS* lcs);
// The least-squares plane (z along its normal, x horizontal) at the points'
// centroid: 1. When it fails (or skipPlaneFit is set) the system becomes a
// fresh one fitted by FitLcsToBestTriple, whose result is returned.
std::int32_t FitLcsLeastSquares(const std::vector<Point3D>& points, ModLCS* lcs);
// Among triples sampled with step max(n / 10, 1), the valid frame whose
// sampled polygon deviates least from its plane (sum of edge length times
// mean |z|); 1 and the rotation set, or 0 with the system untouched.
std::int32_t FitLcsToBestTriple(const std::vector<Point3D>& points, ModLCS* lcs);
// The centroid of the closed polyline (edge midpoints weighted by edge
// length): 1. When all points coincide, the first point: 1. No points: 0 and
// (0, 0, 0).
std::int32_t PolylineCentroid(const std::vector<Point3D>& points, Point3D& centroid);
// Moves the system's origin to the polyline's centroid keeping its axes, then
// turns the axes towards the first pair of global axes (X Y, Y Z, X Z) whose
// projections on the system's plane give a valid frame. 1, or 0 (untouched)
// without points.
std::int32_t CentreLcsOnPolyline(const std::vector<Point3D>& points, ModLCS* lcs);
// For a contour's chain points followed by the through points of its arcs
// (one per entry of arcStarts, the ascending chain positions where arcs
// begin): FitLcsToPoints; when the points leave its plane and
// tryCylindricalLcs is set, a cylindrical system is tried on the contour's
// polygon (ExpandArcPoints). Always 1.
std::int32_t FitLcsToContourPoints(const std::vector<Point3D>& points, ModLCS* lcs,
                                   const std::vector<std::int32_t>& arcStarts);
// The contour's polygon: the chain points, each arc's through point after its
// start, and a point opposite an end where the arc passes half a turn, rotated
// to begin at the first arc's start. Entries of arcStarts that are not
// ascending chain positions, or have no through point, are ignored.
void ExpandArcPoints(const std::vector<Point3D>& points, std::vector<Point3D>& out,
                     const std::vector<std::int32_t>& arcStarts);
// A cylindrical system (kind 19) whose unrolled polygon is simple, from the
// circle through three consecutive polygon points: 1; 0 when none is found
// (the system keeps what the last accepted cylinder wrote, or its plane fit).
std::int32_t FitCylindricalLcs(const std::vector<Point3D>& polygon, ModLCS* lcs);
// Whether every point lies on the cylinder of axis through centre o and
// radius |a - o| (frame o, a, q) within 10 x tolerance, spans more than one
// degree and less than 2 pi minus one degree of angle and some height; then
// a and q are moved so that the unrolling cuts one degree before the points'
// angular range: 1. Else 0.
std::int32_t CheckCylinderFit(const Point3D& o, Point3D& a, Point3D& q, const std::vector<Point3D>& polygon);
// Whether the polygon mapped by the system (x, y only) is simple: convex, or
// no two edges cross, overlap, or fold back at a shared end.
std::int32_t IsUnrolledPolygonSimple(const std::vector<Point3D>& polygon, ModLCS* lcs);
