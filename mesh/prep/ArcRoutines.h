#pragma once
// Small 3D circular-arc routines of the segment synchroniser and the user
// lines: arc length, the tangent, the test that a point lies on an arc, the
// projection of a node onto an arc's circle, the test that two arcs share
// their circle, and the search of a piece's end nodes in a node list.
//
// An arc is given by three points: its start S, its end E and a point T it
// passes through. Routines that need the arc's plane use the frame with origin
// S, x axis towards E and xy plane through T (LocalFrame3D); in that frame the
// arc is the 2D arc from S through T to E (Arc2D). tol is the global geometric
// tolerance at the call. Nothing is reported: three points that form no arc
// (coincident or collinear) give length 0, hold no point and share no circle.
// The arc frame of an arc given by its start, a middle point and its end
// (MakeArcFrame, ArcLengthToPoint) is the modeller's
// (modeller/kernel/CircleThroughThreePoints.h).

#include <cstdint>
#include <vector>

#include "geometry/Point3D.h"
#include "modeller/kernel/ModContourNode.h"

// Radius times the absolute sweep of the arc; with full set, the circle's
// circumference 2 pi r.
double ArcLength3D(const Point3D& S, const Point3D& E, const Point3D& T, bool full);

// True when P lies within 100 tol of the arc's plane and on the arc within
// 100 tol (Solver2d::PointOnArc). The centre argument is not used.
bool PointOnArc3D(const Point3D& S, const Point3D& E, const Point3D& T, const Point3D& centre, const Point3D& P);

// PointOnArc3D with both bounds at tol instead of 100 tol.
bool PointOnArcStrict(const Point3D& S, const Point3D& E, const Point3D& T, const Point3D& P);

// The unit tangent at P's direction from the centre, counter-clockwise about
// the arc frame's z axis (MakeArcFrame of S, a middle point M, E): 1 and out
// set, or 0 (out unchanged) when there is no arc frame.
std::int16_t ArcTangentAtPoint(const Point3D& S, const Point3D& M, const Point3D& E, const Point3D& P, Point3D& out);

// Where P reaches the circle of the arc S-T-E (centre C), by the node's guide
// (ModContourNode::flag is the guide kind, auxPoint1 and auxPoint2 its further
// points):
//   kind 0: radially, C + r (P - C) / |P - C| with r = |S - C| (P itself
//           when it is the centre);
//   kind 1: the contact of the guide line through the node's position and
//           auxPoint1 with the circle nearest to P (the first on a tie);
//   kind 2: the contact of the guide arc from the position to auxPoint1
//           through auxPoint2 with the circle nearest to P;
//   any other kind: P unchanged.
// Contacts are found in the arc's plane with tolerance 100 tol; a guide
// point farther than tol from that plane, or no contact, falls back to the
// radial projection.
Point3D ProjectNodeOntoArc(const ModContourNode& node, const Point3D& S, const Point3D& E, const Point3D& T,
                           const Point3D& C, const Point3D& P);

// True when A1, A2 and A3 lie within 100 tol of the circle through B1, B2
// and B3 (their distances from its centre differ from its radius by less)
// and B1, B2, B3 within 100 tol of the plane of A1, A2, A3.
bool ArcsShareCircle(const Point3D& A1, const Point3D& A2, const Point3D& A3, const Point3D& B1, const Point3D& B2,
                     const Point3D& B3);

// Finds the span of a piece from P to Q in a closed node list: the node at
// start must lie within tol of P; end becomes the first j from start + 1 up
// to the node count inclusive whose node (j modulo the count; the count
// itself means node 0) lies within tol of Q. False, end unchanged, when start
// is not a node index, lies off P, or no node matches Q.
bool FindNodeSpan(const Point3D& P, const Point3D& Q, const std::vector<ModContourNode>& nodes, std::int32_t start,
                  std::int32_t& end);

// The point of the arc from S through T to E that lies halfway, by angle,
// between the points a and b of the arc, both measured from S in the arc's
// own sense (so pieces of more than half a turn keep their side). (0, 0, 0)
// when S, E and T form no arc.
Point3D ArcMidpointBetween(const Point3D& S, const Point3D& E, const Point3D& T, const Point3D& a, const Point3D& b);
