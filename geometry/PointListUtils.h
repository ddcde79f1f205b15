#pragma once
// Small utilities on point lists: the turning sense of a closed list, bounding
// boxes grown point by point, and the height of a triangle's plane over a 2D
// point.

#include <cstdint>
#include <vector>

#include "geometry/Point2D.h"
#include "geometry/Point3D.h"

// Turning sense of the closed list (x and y used, z ignored), taken at the
// first point b of least x from its neighbours prev and next (cyclic):
// t = (prev - b) x (next - b); when |t| < tol (the global geometric tolerance)
// t = next.y - prev.y. Answers 0 when |t| < tol or for fewer than two points,
// -1 for a counter-clockwise list (x right, y up) and +1 for a clockwise one.
std::int16_t PointListOrientation(const std::vector<Point3D>& points);

// Widens [min, max] to take in v. True when a bound moved by more than margin
// (min > v + margin before, or max < v - margin before).
bool GrowRange(double& min, double& max, double v, double margin);

// GrowRange on x, y and z (all three always applied); true when any moved by
// more than margin.
bool GrowBox3D(Point3D& min, Point3D& max, const Point3D& p, double margin);

// min and max become the box of the points (margin only passed on to
// GrowBox3D, whose answers are ignored). False, with min and max untouched,
// for an empty list.
bool PointListBox(Point3D& min, Point3D& max, const std::vector<Point3D>& points, double margin);
// The same over the points of all inner lists in order; false when every
// inner list is empty.
bool PointListsBox(Point3D& min, Point3D& max, const std::vector<std::vector<Point3D>>& lists, double margin);

// Height at q of the plane through c0, c1, c2 (interpolated over the xy
// projection): with D = (c1 - c0) x (c2 - c0), l = (q - c0) x (c2 - c0) and
// m = (c1 - c0) x (q - c0) (2D cross products),
//   h = c0.z + (l / D)(c1.z - c0.z) + (m / D)(c2.z - c0.z),
// written whether q is inside or not. Returns whether q lies inside the
// triangle within e, the margin applying to the unscaled products l, m and
// D - l - m (not to barycentric fractions). |D| < 2^-52 (degenerate triangle):
// false, h untouched.
bool TriangleHeightAt(const Point2D& q, const Point3D& c0, const Point3D& c1, const Point3D& c2, double& h,
                      double e);
