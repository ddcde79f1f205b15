// The rule at a point that one contour or hole passes more than once (a pinch
// node): the outline may touch itself there, but may neither cross itself
// nor run back along itself.
//
// Each pass (a visit) arrives from the ring point before it and leaves
// towards the ring point after it: two rays from the pinch point. The visits
// cross when their rays interleave around the point (going round it, the rays
// of one visit are separated by exactly one ray of another), and they run
// back when two rays, of one visit or of two, overlap: the shorter ray's tip
// lies within the touching band of the longer ray's line (1e-6 of the shorter
// ray plus the rounding of the coordinates, as in SegmentContact.h), on the
// same side of the point. The order of the rays comes from exact orientation
// signs, so the verdict does not depend on scale or place.
#pragma once

#include <vector>

struct PinchVisit {
  double inX, inY;    // the ring point before the visit
  double outX, outY;  // the ring point after it
};

// Whether the visits at (x, y) cross or run back. Fewer than two visits:
// false (one pass alone is the self-tests' business).
bool PinchVisitsConflict(double x, double y, const std::vector<PinchVisit>& visits);

// The rule over a whole figure: whether the ring through the points (closed)
// or the polyline (open) passes some point more than once with visits that
// conflict. An open polyline's first and last points are no visits (each has
// one ray only). With `at` given, only the point (at[0], at[1]) is examined.
// Points are the same when their coordinates are equal; n log n in the
// number of points.
bool RingPinchConflict(const std::vector<double>& xs, const std::vector<double>& ys, bool closed,
                       const double* at = nullptr);
