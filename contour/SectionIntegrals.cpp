/*
 * Computes each integral in two layers. The public Polygon functions move the polygon, the axes
 * point and the distance into the polygon's local coordinates (Local) and run the matching Unit
 * routine there. They then scale the outputs back by the scale to the power of the integrand's
 * degree in lengths. The Unit routines place the two frames at the origin O and add one Green's
 * theorem term per closed edge, through DirectWalk or SumOverClosedEdges.
 */
#include "contour/SectionIntegrals.h"

#include <cmath>
#include <iterator>
#include <numbers>

#include "contour/LocalCoordinates.h"

namespace {

constexpr double kPi = std::numbers::pi;

struct Frames {
  LocalFrame2D f1, f2;
  Frames(const Point2D& p, double t, double a) {
    // With p = (1, 0), t = 0 and a = 2, O is (3, 0); both frames share O and differ only in the
    // direction of their x axis.
    const Point2D o = p + a * Point2D(std::cos(t), std::sin(t));
    f1.SetFromAngle(o, t + kPi / 2.0);
    f2.SetFromAngle(o, t + kPi);
  }
};

// The direct walk over the closed vertex sequence: both outputs zeroed, each
// asked-for output the sum of term over the edges, divided by div.
template <typename Term>
void DirectWalk(const Polyline2D& poly, const Point2D& p, double t, double a, double* f1, double* f2, Term term,
                double div) {
  if (f1 != nullptr) *f1 = 0.0;
  if (f2 != nullptr) *f2 = 0.0;
  // Two closed vertices or fewer enclose no area, so the outputs keep the 0 written above.
  if (PolylineClosedVertexCount(poly) <= 2) return;
  const Frames fr(p, t, a);
  Point2D prev, cur;
  PolylineClosedVertex(poly, 0, prev);
  // Each edge runs from vertex k - 1 to vertex k; the walk ends when PolylineClosedVertex reports
  // no vertex k.
  for (long k = 1; PolylineClosedVertex(poly, k, cur); ++k) {
    if (f1 != nullptr) *f1 += term(fr.f1.ToLocal(prev), fr.f1.ToLocal(cur));
    if (f2 != nullptr) *f2 += term(fr.f2.ToLocal(prev), fr.f2.ToLocal(cur));
    prev = cur;
  }
  if (f1 != nullptr) *f1 /= div;
  if (f2 != nullptr) *f2 /= div;
}

// Heights below 2^-23 in local units count as 0, which also keeps negative y away from pow, where
// a fractional exponent would give NaN.
double Clamped(double y) { return y < kPolylineEps ? 0.0 : y; }

struct ThirdMoment {
  LocalFrame2D frame;
  double Term(const Point2D& u, const Point2D& w) const {
    // On the counter-clockwise unit square only the right and top edges count, giving 1 and 4, and
    // 5 / 20 = 1/4 = integral y^3 dA.
    return (u.y + w.y) * (u.x * w.y - w.x * u.y) * (u.y * u.y + w.y * w.y);
  }
  double Final(double s) const { return s / 20.0; }
};

struct MixedThirdMoment {
  LocalFrame2D frame;
  double Term(const Point2D& u, const Point2D& w) const {
    const double q = (u.y + w.y) * (u.y + w.y);
    // On the counter-clockwise unit square the right edge gives 4, the top 6 and the others 0, and
    // 10 / 60 = 1/6 = integral x y^2 dA.
    return u.x * u.x * w.y * (q + 2.0 * u.y * u.y) - w.x * w.x * u.y * (q + 2.0 * w.y * w.y) -
           u.x * w.x * (u.y * u.y * (3.0 * u.y + w.y) - w.y * w.y * (3.0 * w.y + u.y));
  }
  double Final(double s) const { return s / 60.0; }
};

// integral y^n dA = -(1 / (n + 1)) closed integral of y^(n+1) dx.
struct PowerMoment {
  LocalFrame2D frame;
  double n1, n2;  // n + 1, n + 2
  double Term(const Point2D& u, const Point2D& w) const {
    const double yu = Clamped(u.y), yw = Clamped(w.y), dy = w.y - u.y;
    // A horizontal edge keeps y constant, so its term is (u.x - w.x) y^(n+1); for the unit square
    // and n = 0 only the top edge counts, giving 1, which is the area.
    if (std::fabs(dy) < kPolylineEps) return (u.x - w.x) * std::pow(yw, n1);
    return (u.x - w.x) / n2 * (std::pow(yw, n2) - std::pow(yu, n2)) / dy;
  }
  double Final(double s) const { return s / n1; }
};

// integral x y^m dA = -(1 / (m + 1)) closed integral of x y^(m+1) dx. Along
// an edge x is linear in y, x = (c + (w.x - u.x) y) / dy with the cross
// product c = u.x w.y - w.x u.y, so the edge gives
//   (u.x - w.x) / dy^2 (c (Yw^(m+2) - Yu^(m+2)) / (m + 2)
//                       - (u.x - w.x) (Yw^(m+3) - Yu^(m+3)) / (m + 3)).
struct MixedPowerMoment {
  LocalFrame2D frame;
  double m, m1, m2, m3;  // m, m + 1, m + 2, m + 3
  double Term(const Point2D& u, const Point2D& w) const {
    const double yu = Clamped(u.y), yw = Clamped(w.y), dy = w.y - u.y;
    if (std::fabs(dy) < kPolylineEps)
      return 0.5 * (u.x - w.x) * std::pow(yu, m) * (-m1 * u.x * w.y + w.x * u.y + m2 * u.x * u.y);
    const double c = u.x * w.y - w.x * u.y;
    return (u.x - w.x) / (dy * dy) *
           (c * (std::pow(yw, m2) - std::pow(yu, m2)) / m2 - (u.x - w.x) * (std::pow(yw, m3) - std::pow(yu, m3)) / m3);
  }
  double Final(double s) const { return s / m1; }
};

template <typename Functor, typename Make>
void SumBoth(const Polyline2D& poly, const Point2D& p, double t, double a, double* f1, double* f2, Make make) {
  const Frames fr(p, t, a);
  if (f1 != nullptr) *f1 = SumOverClosedEdges(poly.begin(), poly.end(), make(fr.f1));
  if (f2 != nullptr) *f2 = SumOverClosedEdges(poly.begin(), poly.end(), make(fr.f2));
}

// The integrals proper, on a polygon in local coordinates (the fixed
// thresholds 2^-23 then hold relative to its extent).
void UnitPolygonFirstMoments(const Polyline2D& poly, const Point2D& p, double t, double a, double* f1, double* f2) {
  DirectWalk(
      poly, p, t, a, f1, f2,
      [](const Point2D& u, const Point2D& w) { return (u.y + w.y) * (w.x * u.y - u.x * w.y); }, 6.0);
}

void UnitPolygonSecondMoments(const Polyline2D& poly, const Point2D& p, double t, double a, double* f1, double* f2) {
  // On the counter-clockwise unit square only the top edge counts, 1 * 2 * 2 = 4, and 4 / 12 = 1/3
  // = integral y^2 dA.
  DirectWalk(
      poly, p, t, a, f1, f2,
      [](const Point2D& u, const Point2D& w) { return (u.x - w.x) * (u.y + w.y) * (u.y * u.y + w.y * w.y); }, 12.0);
}

void UnitPolygonProductMoments(const Polyline2D& poly, const Point2D& p, double t, double a, double* f1, double* f2) {
  DirectWalk(
      poly, p, t, a, f1, f2,
      [](const Point2D& u, const Point2D& w) {
        // On the counter-clockwise unit square the right and top edges give 3 each, and 6 / 24 =
        // 1/4 = integral x y dA.
        return (u.x * w.y - w.x * u.y) * (u.x * (2.0 * u.y + w.y) + w.x * (u.y + 2.0 * w.y));
      },
      24.0);
}

void UnitPolygonThirdMoments(const Polyline2D& poly, const Point2D& p, double t, double a, double* f1, double* f2) {
  SumBoth<ThirdMoment>(poly, p, t, a, f1, f2, [](const LocalFrame2D& f) { return ThirdMoment{f}; });
}

void UnitPolygonMixedThirdMoments(const Polyline2D& poly, const Point2D& p, double t, double a, double* f1, double* f2) {
  SumBoth<MixedThirdMoment>(poly, p, t, a, f1, f2, [](const LocalFrame2D& f) { return MixedThirdMoment{f}; });
}

void UnitPolygonPowerMoments(const Polyline2D& poly, const Point2D& p, double t, double a, double n, double* f1,
                         double* f2) {
  SumBoth<PowerMoment>(poly, p, t, a, f1, f2, [n](const LocalFrame2D& f) { return PowerMoment{f, n + 1.0, n + 2.0}; });
}

void UnitPolygonMixedPowerMoments(const Polyline2D& poly, const Point2D& p, double t, double a, double m, double* f1,
                              double* f2) {
  SumBoth<MixedPowerMoment>(poly, p, t, a, f1, f2, [m](const LocalFrame2D& f) {
    return MixedPowerMoment{f, m, m + 1.0, m + 2.0, m + 3.0};
  });
}

int UnitPolygonRadiiOfGyration(const Polyline2D& poly, const Point2D& p, double t, double a, double* f1, double* f2) {
  // Zeroed before the area test so that the -1 result leaves them 0.
  if (f1 != nullptr) *f1 = 0.0;
  if (f2 != nullptr) *f2 = 0.0;
  const double area = std::fabs(PolylineSignedArea(poly));
  if (!(area >= kPolylineEps)) return -1;
  UnitPolygonSecondMoments(poly, p, t, a, f1, f2);
  // The fabs lets a clockwise polygon, whose moment comes out negated, give the same radius.
  if (f1 != nullptr) *f1 = std::sqrt(std::fabs(*f1) / area);
  if (f2 != nullptr) *f2 = std::sqrt(std::fabs(*f2) / area);
  return 0;
}

int UnitPolylineCentroid(const Polyline2D& poly, Point2D& out) {
  out = Point2D();
  double mx = 0.0, my = 0.0;
  // With O at (0, 0) and t = 0, s is x and r is y, so mx = integral x dA and my = integral y dA.
  UnitPolygonFirstMoments(poly, Point2D(), 0.0, 0.0, &mx, &my);
  const double area = PolylineSignedArea(poly);
  if (!(std::fabs(area) >= kPolylineEps)) return -1;
  // Dividing by the signed area cancels the orientation: the unit square gives (1/2, 1/2)
  // whichever way it runs.
  out = Point2D(mx / area, my / area);
  return 0;
}

// Polygon, axes point and distance in the polygon's local coordinates.
struct Local {
  LocalCoordinates frame;
  Polyline2D polygon;
  Point2D p;
  double a = 0.0;
  // frame is declared first, so it is built before p and a are converted by it; the polygon copy
  // is mapped in place afterwards.
  Local(const Polyline2D& poly, const Point2D& axesPoint, double distance)
      : frame(LocalCoordinates::ForPoints(poly)), polygon(poly), p(frame.ToLocal(axesPoint)),
        a(frame.LengthToLocal(distance)) {
    frame.ToLocal(polygon);
  }
  // Scales the given outputs back from local units, for an integral of
  // lengths to the power k.
  void Back(double k, double* f1, double* f2) const {
    // For k = 4 and a scale of 1/64 the factor is 64^4 = 2^24.
    const double factor = std::pow(frame.Scale(), -k);
    if (f1 != nullptr) *f1 *= factor;
    if (f2 != nullptr) *f2 *= factor;
  }
};

// An integral of the polygon in unit coordinates, as the Unit... routines.
using UnitIntegral = void (*)(const Polyline2D&, const Point2D&, double, double, double*, double*);

// The integral in the polygon's local coordinates, its outputs scaled back
// for an integrand of lengths to the power k (the area element included).
void IntegrateLocally(UnitIntegral integral, double k, const Polyline2D& poly, const Point2D& p, double t, double a,
                      double* f1, double* f2) {
  // The angle t passes through unchanged, as the local coordinates only shift and scale.
  const Local l(poly, p, a);
  integral(l.polygon, l.p, t, l.a, f1, f2);
  l.Back(k, f1, f2);
}

}  // namespace

void PolygonFirstMoments(const Polyline2D& poly, const Point2D& p, double t, double a, double* f1, double* f2) {
  // k = 3: one length in y and two in the area element.
  IntegrateLocally(UnitPolygonFirstMoments, 3.0, poly, p, t, a, f1, f2);
}

void PolygonSecondMoments(const Polyline2D& poly, const Point2D& p, double t, double a, double* f1, double* f2) {
  IntegrateLocally(UnitPolygonSecondMoments, 4.0, poly, p, t, a, f1, f2);
}

void PolygonProductMoments(const Polyline2D& poly, const Point2D& p, double t, double a, double* f1, double* f2) {
  IntegrateLocally(UnitPolygonProductMoments, 4.0, poly, p, t, a, f1, f2);
}

void PolygonThirdMoments(const Polyline2D& poly, const Point2D& p, double t, double a, double* f1, double* f2) {
  IntegrateLocally(UnitPolygonThirdMoments, 5.0, poly, p, t, a, f1, f2);
}

void PolygonMixedThirdMoments(const Polyline2D& poly, const Point2D& p, double t, double a, double* f1, double* f2) {
  IntegrateLocally(UnitPolygonMixedThirdMoments, 5.0, poly, p, t, a, f1, f2);
}

void PolygonPowerMoments(const Polyline2D& poly, const Point2D& p, double t, double a, double n, double* f1,
                         double* f2) {
  const Local l(poly, p, a);
  UnitPolygonPowerMoments(l.polygon, l.p, t, l.a, n, f1, f2);
  // y^n gives n lengths and dA two.
  l.Back(n + 2.0, f1, f2);
}

void PolygonMixedPowerMoments(const Polyline2D& poly, const Point2D& p, double t, double a, double m, double* f1,
                              double* f2) {
  const Local l(poly, p, a);
  UnitPolygonMixedPowerMoments(l.polygon, l.p, t, l.a, m, f1, f2);
  l.Back(m + 3.0, f1, f2);
}

int PolygonRadiiOfGyration(const Polyline2D& poly, const Point2D& p, double t, double a, double* f1, double* f2) {
  const Local l(poly, p, a);
  const int result = UnitPolygonRadiiOfGyration(l.polygon, l.p, t, l.a, f1, f2);
  // A radius is a length, so k = 1; after -1 the zeroed outputs stay 0.
  l.Back(1.0, f1, f2);
  return result;
}

int PolylineCentroid(const Polyline2D& poly, Point2D& out) {
  const Local l(poly, Point2D(), 0.0);
  const int result = UnitPolylineCentroid(l.polygon, out);
  // On -1 out stays (0, 0) and is not mapped back.
  if (result == 0) out = l.frame.ToGlobal(out);
  return result;
}
