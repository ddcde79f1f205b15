/*
 * Point tests for the kernel: a per-axis closeness test scaled from the global geometric
 * tolerance, rounding to a grid, a comparator built on that rounding, and the power-of-ten
 * tolerance for a magnitude. The functions share no state other than GetGeomTolerance.
 */
#include "modeller/kernel/ModPointCompare.h"

#include <cmath>

#include "geometry/GeomTolerance.h"

bool PointsEqualWithinTolerance(const Point3D& a, const Point3D& b) {
  const double t = 100.0 * GetGeomTolerance();
  return std::fabs(a.x - b.x) < t && std::fabs(a.y - b.y) < t && std::fabs(a.z - b.z) < t;
}

double SnapToGrid(double a, double step) { return std::floor(a / step + 0.5) * step; }

bool ComparePointsSnapped::operator()(const Point3D& a, const Point3D& b) const {
  const double d = a.x - b.x;
  // Beyond two steps of raw x gap, snapping cannot make the snapped x values agree, so the order
  // is decided without snapping. For example, step 1, a.x 5 and b.x 2 give d = 3, so a orders
  // first.
  if (d > 2.0 * step) return true;
  if (d < -2.0 * step) return false;
  const double h = step / 2.0;
  const double dx = SnapToGrid(a.x, step) - SnapToGrid(b.x, step);
  if (dx > h) return true;
  if (dx < -h) return false;
  const double dy = SnapToGrid(a.y, step) - SnapToGrid(b.y, step);
  if (dy > h) return true;
  if (dy < -h) return false;
  return SnapToGrid(a.z, step) - SnapToGrid(b.z, step) > h;
}

double NormalisedTolerance(double x) {
  if (!std::isfinite(x) || x == 0.0) return GetGeomTolerance();
  constexpr double log10of2 = 0.301029995664;
  // Adding log10 2 moves values from 5 upwards to the next power. For example, x = 3.7 gives 0.568
  // + 0.301 = 0.869, floor 0, tolerance 1; x = 6 gives 0.778 + 0.301 = 1.079, floor 1, tolerance
  // 10.
  const double tol = std::pow(10.0, std::floor(std::log10(std::fabs(x)) + log10of2));
  return (std::isfinite(tol) && tol > 0.0) ? tol : GetGeomTolerance();
}
