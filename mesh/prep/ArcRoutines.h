#pragma once
// Small 3D circular-arc routines of the segment synchroniser and the user
// lines: arc length, and the test that a point lies on an arc.
//
// An arc is given by three points: its start S, its end E and a point T it
// passes through. Routines that need the arc's plane use the frame with origin
// S, x axis towards E and xy plane through T (LocalFrame3D); in that frame the
// arc is the 2D arc from S through T to E (Arc2D). tol is the global geometric
// tolerance at the call. Nothing is reported: three points that form no arc
// (coincident or collinear) give length 0 and hold no point.

#include "geometry/Point3D.h"

// Radius times the absolute sweep of the arc; with full set, the circle's
// circumference 2 pi r.
double ArcLength3D(const Point3D& S, const Point3D& E, const Point3D& T, bool full);

// True when P lies within 100 tol of the arc's plane and on the arc within
// 100 tol (Solver2d::PointOnArc). The centre argument is not used.
bool PointOnArc3D(const Point3D& S, const Point3D& E, const Point3D& T, const Point3D& centre, const Point3D& P);

// PointOnArc3D with both bounds at tol instead of 100 tol.
bool PointOnArcStrict(const Point3D& S, const Point3D& E, const Point3D& T, const Point3D& P);
