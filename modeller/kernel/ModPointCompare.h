#pragma once
// Point comparisons of the modeller kernel: the merge test of contour nodes,
// snapping to a grid, the ordering of a contour's node index, and the
// tolerance a model size would give.

#include "geometry/Point3D.h"

// True when |a - b| is strictly below 100 x GetGeomTolerance() in each of x,
// y and z.
bool PointsEqualWithinTolerance(const Point3D& a, const Point3D& b);

// floor(a / step + 0.5) x step: a rounded to the nearest multiple of step.
double SnapToGrid(double a, double step);

// Strict weak ordering of a contour's node index: a orders before b when a is
// greater, coordinate by coordinate (x, then y, then z) after snapping to the
// grid of step. Points whose snapped coordinates agree compare equal, so a map
// under this comparator holds one entry per grid cell, in descending x, y, z.
//   1. d = a.x - b.x: d > 2 step orders a first, d < -2 step b first;
//   2. dx = snap(a.x) - snap(b.x): dx > step/2 orders a first, dx < -step/2 b;
//   3. the same with y;
//   4. a first when the snapped z difference exceeds step/2.
struct ComparePointsSnapped {
  double step = 1.0;
  bool operator()(const Point3D& a, const Point3D& b) const;
};

// The tolerance SetGeomTolerance(x) would set, 10^floor(log10|x| + log10 2),
// computed without touching the global; the current tolerance when x is 0 or
// not finite (SetGeomTolerance refuses those).
double NormalisedTolerance(double x);
