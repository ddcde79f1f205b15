/*
 * Keeps the tolerance as one atomic double in GeometryProcess(). The setter rounds its argument to
 * a power of ten, and each reader loads it once, so a square or a comparison uses one value.
 */
#include "geometry/GeomTolerance.h"

#include <cmath>

#include "geometry/GeometryState.h"

namespace {
double Tol() { return GeometryProcess().tolerance.load(std::memory_order_relaxed); }
}  // namespace

bool SetGeomTolerance(double x) {
  if (!std::isfinite(x) || x == 0.0) return false;
  constexpr double log10of2 = 0.301029995664;
  const double tol = std::pow(10.0, std::floor(std::log10(std::fabs(x)) + log10of2));
  const double tolSq = tol * tol;
  // Example: x = 1e-200 gives tol 1e-200, whose square underflows to 0, so the setting is refused.
  if (!(std::isfinite(tolSq) && tolSq > 0.0)) return false;
  GeometryProcess().tolerance.store(tol, std::memory_order_relaxed);
  return true;
}

double GetGeomTolerance() { return Tol(); }

double GetGeomToleranceSquared() {
  const double tol = Tol();
  return tol * tol;
}

short PointsEqual2D(double x1, double y1, double x2, double y2) {
  const double tol = Tol();
  return (std::fabs(x1 - x2) <= tol && std::fabs(y1 - y2) <= tol) ? 1 : 0;
}
