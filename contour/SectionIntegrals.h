#pragma once
// Area integrals over a closed polygon (a polyline closed implicitly), by
// Green's theorem edge by edge: first, second, product, third, mixed third,
// power and mixed power moments, radii of gyration and the centroid.
//
// Axes: every integral takes a point P, an angle t (radians) and a distance
// a; the origin is O = P + a (cos t, sin t). With u = (cos t, sin t),
// v = (-sin t, cos t), s = (X - O).u and r = (X - O).v, two frames are used:
// F1 (x axis at t + pi/2; coordinates (r, -s)) and F2 (x axis at t + pi;
// coordinates (-s, -r)). Each operation has one optional output per frame
// (null when not wanted) holding the integral written with the frame's (x, y):
//
//   first moments       -integral y dA    = (integral s dA,    integral r dA)
//   second moments       integral y^2 dA  = (integral s^2 dA,  integral r^2 dA)
//   product moments      integral x y dA  = (-integral s r dA, integral s r dA)
//   third moments        integral y^3 dA  = (-integral s^3 dA, -integral r^3 dA)
//   mixed third moments  integral x y^2 dA = (integral r s^2 dA, -integral s r^2 dA)
//   power moments        integral y^n dA    (y taken as 0 where below 2^-23 E)
//   mixed power moments  integral x y^m dA  (the same clamp)
//
// Results carry the polygon's orientation: positive counter-clockwise,
// negated clockwise. Units: lengths to the power of the integrand plus two.
// The first three (direct walk) set both outputs to 0 first and leave them 0
// for 2 closed vertices or fewer; the others (SumOverClosedEdges) set only the
// outputs asked for. Power moments are exact where no edge crosses y = 0.
//
// Position and scale: each integral is computed on the polygon in its local
// coordinates (LocalCoordinates: shifted near its box centre when far from
// (0, 0), scaled by a power of two to an extent in [1, 2)) and scaled back,
// so the fixed thresholds of the polyline measures (2^-23, 2^-46) hold
// relative to the polygon's extent E (its box's larger side), and the
// centroid is not taken about a distant (0, 0).

#include <cstddef>
#include <iterator>
#include <vector>

#include "contour/PolylineMeasures.h"
#include "geometry/Point2D.h"
#include "geometry/Transform2D.h"

void PolygonFirstMoments(const Polyline2D& polygon, const Point2D& p, double t, double a, double* f1, double* f2);
void PolygonSecondMoments(const Polyline2D& polygon, const Point2D& p, double t, double a, double* f1, double* f2);
void PolygonProductMoments(const Polyline2D& polygon, const Point2D& p, double t, double a, double* f1, double* f2);
void PolygonThirdMoments(const Polyline2D& polygon, const Point2D& p, double t, double a, double* f1, double* f2);
void PolygonMixedThirdMoments(const Polyline2D& polygon, const Point2D& p, double t, double a, double* f1,
                              double* f2);
void PolygonPowerMoments(const Polyline2D& polygon, const Point2D& p, double t, double a, double n, double* f1,
                         double* f2);
void PolygonMixedPowerMoments(const Polyline2D& polygon, const Point2D& p, double t, double a, double m, double* f1,
                              double* f2);
// -1 (outputs 0) when |area| < 2^-23 E^2; else 0 with each output
// sqrt(|second moment| / |area|).
int PolygonRadiiOfGyration(const Polyline2D& polygon, const Point2D& p, double t, double a, double* f1, double* f2);
// -1 (point (0, 0)) when |signed area| < 2^-23 E^2; else 0 and the centroid.
int PolylineCentroid(const Polyline2D& polygon, Point2D& out);

// Sums functor.Term(u, w) over every edge of the closed point range (the last
// point back to the first included), both ends mapped into functor.frame, and
// returns functor.Final(sum); 0 for an empty range.
template <typename It, typename Functor>
double SumOverClosedEdges(It first, It end, const Functor& functor) {
  if (first == end) return 0.0;
  double sum = 0.0;
  Point2D start = functor.frame.ToLocal(*first), prev = start;
  for (It it = std::next(first); it != end; ++it) {
    const Point2D w = functor.frame.ToLocal(*it);
    sum += functor.Term(prev, w);
    prev = w;
  }
  sum += functor.Term(prev, start);
  return functor.Final(sum);
}
