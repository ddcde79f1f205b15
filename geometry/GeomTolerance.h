#pragma once
// The process-wide geometric tolerance and the point predicates that compare
// with it.
//
// The tolerance tol is one process-wide value (GeometryState.h), 1e-10 until
// first set, and its square tolSq is tol * tol. Only SetGeomTolerance writes it.
// Reads and writes are atomic, so threads never race on it and a reader always
// sees a tol and a tolSq of the same setting; a value set by one thread is the
// tolerance of every thread (callers that change it temporarily restore it).

// Sets tol = 10^floor(log10|x| + log10 2), the largest power of ten not above
// 2|x| (0.04 -> 0.01, 0.05 -> 0.1, 4.99 -> 1, 5 -> 10), and tolSq = tol * tol.
// A power of ten maps to itself, so handing back GetGeomTolerance() restores it.
// Returns false and keeps the current pair when x is 0, -0, infinite or NaN, or
// when the result would not be a finite positive number (a tolerance of 0 or
// infinity would disable every "below tolerance" guard).
bool SetGeomTolerance(double x);

// The current tolerance (1e-10 until first set).
double GetGeomTolerance();

// The stored square of the tolerance (1e-20 until first set).
double GetGeomToleranceSquared();

// 1 when |x1 - x2| <= tol and |y1 - y2| <= tol (bounds included).
short PointsEqual2D(double x1, double y1, double x2, double y2);
