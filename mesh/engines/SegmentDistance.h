// Distance from a point to a closed segment, at any length of the segment.
#pragma once

#include <algorithm>
#include <cmath>

#include "geometry/Point3D.h"

// |p - (a + s (b - a))| with s the projection of p clamped to [0, 1]; the
// distance to a for a segment of no length. Taken about a, so that it keeps
// its digits far from the origin.
inline double DistanceToSegment(const Point3D& a, const Point3D& b, const Point3D& p) {
  const Point3D ab = b - a, ap = p - a;
  const double l2 = ab.Dot(ab);
  const double s = l2 > 0.0 ? std::clamp(ap.Dot(ab) / l2, 0.0, 1.0) : 0.0;
  return (ap - s * ab).Length();
}
