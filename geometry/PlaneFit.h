#pragma once
// Least-squares plane through a point set, by a singular value decomposition
// of the centred points (LAPACK DGEBRD, DORGBR, DBDSQR).

#include <vector>

#include "geometry/Point3D.h"

// Fits a plane to the points. On success writes the centroid and the unit
// normal (the right singular vector of the smallest singular value; its sign
// is not fixed) and returns true. Returns false, leaving both outputs as they
// were, for fewer than three points, more than LAPACK's 32-bit counts allow,
// points on one line or nearly so (second singular value below 1e-6, absolute
// units), a non-finite result, or a non-zero INFO from any LAPACK routine.
// An allocation failure propagates as std::bad_alloc.
bool FitPlaneToPoints(const std::vector<Point3D>& points, Point3D& centroid, Point3D& normal);
