// How far from an edge's nodes the centre of its arc lies: the rule by which
// ComputeArc places the centre, which the meshing checks a stored arc's
// nodes against.
//
// A radius r over a chord of half length c (the nodes at distance c from the
// chord's middle) puts the centre at h = sqrt(R^2 - c^2) from the middle,
// R = r. A radius that equals c (a half circle) would put it on the chord,
// where the two arcs between the nodes are equally long and neither is the
// shorter one: a radius within kHalfCircleWindow r of c places the centre
// for R = c (1 + kHalfCircleWidening) instead, h = c sqrt(2e-6 + 1e-12)
// (about 0.0014142 c), an arc just short of a half circle that reaches
// 0.99859 r beyond its chord, the same shape at every size and place. The
// arc keeps the radius r, so its nodes lie up to 2e-6 r off its circle.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>

inline constexpr double kHalfCircleWindow = 1e-6;
inline constexpr double kHalfCircleWidening = 1e-6;

// What the half chord between nodes at (ax, ay) and (bx, by) may be off by
// through the rounding of the nodes' coordinates (half a unit in the last
// place each) and of its own computation.
inline double HalfChordRounding(double ax, double ay, double bx, double by) {
  return 4.0 * DBL_EPSILON * std::max({std::fabs(ax), std::fabs(ay), std::fabs(bx), std::fabs(by)});
}

// The distance R from the centre to the nodes for a radius r over a chord
// of half length c whose rounding is `rounding` (HalfChordRounding): r, or
// c (1 + kHalfCircleWidening) when r lies within kHalfCircleWindow r plus
// the rounding of c. 0 when there is no arc: r is not a positive number,
// falls short of c by more than that, or is not finite (c and the rounding
// finite).
inline double ArcCentreDistance(double r, double c, double rounding) {
  if (!(r > 0.0) || !std::isfinite(r)) return 0.0;
  const double window = kHalfCircleWindow * r + rounding;
  if (std::fabs(r - c) <= window) return c + kHalfCircleWidening * c;
  return r > c ? r : 0.0;
}
