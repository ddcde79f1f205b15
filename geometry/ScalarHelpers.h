#pragma once
// Scalar angle helpers.

#include "geometry/Point2D.h"

// |atan2(y, x)| with the sign of y, y = 0 and -0 counting as positive: the
// direction angle of (x, y) in (-pi, pi], the negative x axis giving +pi. The
// same values as PolarAngle2D; (0, 0) gives 0.
inline double SignedAtan2(double y, double x) { return PolarAngle2D(x, y); }
