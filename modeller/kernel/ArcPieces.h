#pragma once
// The division of an arc or circle into pieces of equal angle, shared by the
// arc and circle definitions.
//
// Rules by division (fine non-zero asks for 72 pieces per full circle):
//   fine 0, mode 2 (fixed step): k = round(sweep r / step) pieces (at least 1;
//     for a full circle at least 3); a step below the tolerance first resets
//     the caller's division to the defaults, then mode 1 applies;
//   mode 1 or fine (per full circle): m = count (72 when fine) pieces per
//     turn, the angle adjusted to divide the sweep evenly, at most sweep / 3;
//   fine 0, mode 0 (fixed count): max(count, 3) pieces.
// A mode outside 0..2 is treated as mode 1, and the number of pieces never
// exceeds kMaxArcPieces (ModObjectDef.h), so no division loops without end or
// allocates without bound.

#include <cstdint>

#include "geometry/Arc2D.h"

// Resets a mode-2 division whose step is below the tolerance to the defaults
// (when fine is 0); returns whether it did.
bool ResetTinyStep(ArcDivision& division);
// The angle step for an arc of the sweep (radians, > 0) and radius; a mode-2
// step below the tolerance sets the caller's mode to 1.
double ArcPieceAngle(double sweep, double radius, ArcDivision& division, bool fullCircle);
// The number of points a walk a = 0, d, 2d, ... while a < limit takes.
std::int32_t PieceWalkCount(double limit, double d);
