#include "modeller/kernel/CircleThroughThreePoints.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/GeomTolerance.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Shares of the points' own lengths, so that the answers are the same at
// every scale: three points lie on a line when their triangle's height over
// its longest side is within this share of that side (the circle through
// them would be more than 10^9 of its chords across), and a frame is built
// with a tolerance of this share of its two points' distances from its origin.
constexpr double kRelativeTolerance = 1e-10;

// The frame (origin o, x axis towards x, xy plane through xy), valid or not
// alike at every scale.
LocalFrame3D FrameThrough(const Point3D& o, const Point3D& x, const Point3D& xy) {
  const double extent = std::max((x - o).Length(), (xy - o).Length());
  return LocalFrame3D(o, x, xy, kRelativeTolerance * extent);
}

double PositiveAngle(double y, double x) {
  const double a = std::atan2(y, x);
  return a < 0.0 ? a + kTwoPi : a;
}

}  // namespace

// With u = b - a, v = c - a and n = u x v, the crossing of the perpendicular
// bisectors of a-b and a-c in the plane of the points is
//   a + (|u|^2 (v x n) + |v|^2 (n x u)) / (2 |n|^2),
// computed about a so that it keeps its digits far from the origin.
Point3D CircleCentreThroughThreePoints(const Point3D& a, const Point3D& b, const Point3D& c) {
  const Point3D u = b - a, v = c - a;
  const Point3D n = u.Cross(v);
  const double longestSq = std::max({u.SquaredLength(), v.SquaredLength(), (v - u).SquaredLength()});
  const double nn = n.SquaredLength();
  // |n| is the longest side times the height over it (also false for NaN).
  if (!(std::sqrt(nn) > kRelativeTolerance * longestSq)) return a;
  return a + (u.SquaredLength() * v.Cross(n) + v.SquaredLength() * n.Cross(u)) / (2.0 * nn);
}

double CircleRadiusThroughThreePoints(const Point3D& a, const Point3D& b, const Point3D& c) {
  return (a - CircleCentreThroughThreePoints(a, b, c)).Length();
}

Point3D ArcSidePoint(const Point3D& a, const Point3D& b, const Point3D& c) {
  const LocalFrame3D f = FrameThrough(a, b, c);
  const double l = f.ToLocal(b).x;
  const double r = CircleRadiusThroughThreePoints(a, b, c);
  return f.ToGlobal(Point3D(l / 2.0, r + std::sqrt(std::fabs(r * r - (l / 2.0) * (l / 2.0))), 0.0));
}

double ArcAngleThroughThreePoints(const Point3D& a, const Point3D& b, const Point3D& c) {
  const Point3D centre = CircleCentreThroughThreePoints(a, b, c);
  const LocalFrame3D g = FrameThrough(centre, a, ArcSidePoint(a, b, c));
  const Point3D q = g.ToLocal(b);
  return PositiveAngle(q.y, q.x);
}

Point3D ArcMidpoint(const Point3D& start, const Point3D& end, const Point3D& centre, const Point3D* fourth) {
  LocalFrame3D h = FrameThrough(centre, start, end);
  if (!h.IsValid() && fourth) h = FrameThrough(centre, start, *fourth);
  if (!h.IsValid()) return {};
  const double x = h.ToLocal(start).x;
  const Point3D e = h.ToLocal(end);
  const double t = PositiveAngle(e.y, e.x);
  return h.ToGlobal(Point3D(x * std::cos(t / 2.0), x * std::sin(t / 2.0), 0.0));
}

Point3D PointAtDistanceTowards(const Point3D& a, const Point3D& b, const Point3D& c) {
  const double dist = (b - c).Length();
  const Point3D v = a - c;
  const double len = v.Length();
  const Point3D u = len > GetGeomTolerance() ? v / len : v;
  return c + dist * u;
}

std::int16_t MakeArcFrame(const Point3D& s, const Point3D& m, const Point3D& e, LocalFrame3D& frame) {
  const Point3D centre = CircleCentreThroughThreePoints(s, m, e);
  const double r = (s - centre).Length();
  const LocalFrame3D g = FrameThrough(s, m, e);
  if (!g.IsValid()) return 0;
  const Point3D c = g.ToLocal(centre);
  const Point3D u = g.ToGlobal(Point3D(c.x, c.y + r, 0.0));
  const LocalFrame3D built = FrameThrough(centre, s, u);
  if (!built.IsValid()) return 0;
  frame.transform = built.transform;
  frame.valid = 1;
  return 1;
}

double ArcLengthToPoint(const Point3D& s, const Point3D& m, const Point3D& e, const Point3D& p) {
  LocalFrame3D f;
  if (!MakeArcFrame(s, m, e, f)) return 0.0;
  const Point3D q = f.ToLocal(p);
  const double r = f.ToLocal(s).Length();
  return PositiveAngle(q.y, q.x) * r;
}
