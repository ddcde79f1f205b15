/*
 * Picks the angle step for dividing an arc from its division settings and caps the piece count.
 * ArcPieceAngle may write mode 1 back into the caller's division. PieceWalkCount counts the points
 * of a walk at that step, with a bounded loop.
 */
#include "modeller/kernel/ArcPieces.h"

#include <cmath>
#include <numbers>

#include "geometry/GeomTolerance.h"
#include "modeller/kernel/ModObjectDef.h"

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
}

bool ResetTinyStep(ArcDivision& division) {
  // The negated comparison also resets a NaN step.
  if (division.fine == 0 && division.mode == 2 && !(division.step >= GetGeomTolerance())) {
    division = ArcDivision();
    return true;
  }
  return false;
}

double ArcPieceAngle(double sweep, double radius, ArcDivision& division, bool fullCircle) {
  const double tol = GetGeomTolerance();
  std::int32_t mode = division.mode;
  // This clamp is local; the caller's mode is left as it was.
  if (mode < 0 || mode > 2) mode = 1;
  double d = 0.0;
  if (division.fine == 0 && mode == 2) {
    if (division.step >= tol) {
      // k rounds arc length over step: sweep pi/2, radius 2, step 1 gives k = 3 and d = pi/6.
      double k = std::floor(sweep * radius / division.step + 0.5);
      if (!(k > 0.0)) k = 1.0;
      if (k > kMaxArcPieces) k = kMaxArcPieces;
      d = sweep / k;
      if (fullCircle && sweep / d < 3.0) d = sweep / 3.0;
    } else {
      division.mode = 1;
      mode = 1;
    }
  }
  if (mode == 1 || division.fine != 0) {
    const double m = division.fine != 0 ? 72.0 : static_cast<double>(division.count);
    d = kTwoPi / m;
    // count 36 and a 95 degree sweep give k = 10, so d becomes 9.5 degrees.
    const double k = std::floor(sweep / d + 0.5);
    if (k > 0.0) d = sweep / k;
    if (sweep / d < 3.0) d = sweep / 3.0;
  } else if (mode == 0) {
    d = sweep / std::max<double>(division.count, 3.0);
  }
  // Catches a zero or infinite step, for example from count 0.
  if (!(d > 0.0) || !std::isfinite(d)) d = sweep / 3.0;
  if (sweep / d > kMaxArcPieces) d = sweep / kMaxArcPieces;
  return d;
}

std::int32_t PieceWalkCount(double limit, double d) {
  // The bound stops a zero or negative d. limit 1 with d 0.3 gives 4.
  std::int32_t n = 0;
  while (n <= kMaxArcPieces + 1 && n * d < limit) ++n;
  return n;
}
