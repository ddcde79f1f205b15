#include "geometry/GeomTolerance.h"

#include <cmath>

namespace {
// Constant-initialised: readable before any dynamic initialisation runs.
constinit double g_tol = 1e-10;
constinit double g_tolSq = 1e-20;
}  // namespace

bool SetGeomTolerance(double x) {
  if (!std::isfinite(x) || x == 0.0) return false;
  constexpr double log10of2 = 0.301029995664;
  const double tol = std::pow(10.0, std::floor(std::log10(std::fabs(x)) + log10of2));
  const double tolSq = tol * tol;
  if (!(std::isfinite(tolSq) && tolSq > 0.0)) return false;
  g_tol = tol;
  g_tolSq = tolSq;
  return true;
}

double GetGeomTolerance() { return g_tol; }

double GetGeomToleranceSquared() { return g_tolSq; }

short PointsEqual2D(double x1, double y1, double x2, double y2) {
  return (std::fabs(x1 - x2) <= g_tol && std::fabs(y1 - y2) <= g_tol) ? 1 : 0;
}
