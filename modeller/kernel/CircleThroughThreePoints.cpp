#include "modeller/kernel/CircleThroughThreePoints.h"

#include <cmath>
#include <numbers>

#include "geometry/GeomTolerance.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The line through (x1, y1) and (x2, y2) as w x + d y + e = 0.
struct Line {
  double w, d, e;
};

Line LineThrough(const Point3D& p1, const Point3D& p2) {
  return {p2.y - p1.y, p1.x - p2.x, p2.x * p1.y - p1.x * p2.y};
}

double PositiveAngle(double y, double x) {
  const double a = std::atan2(y, x);
  return a < 0.0 ? a + kTwoPi : a;
}

}  // namespace

Point3D CircleCentreThroughThreePoints(const Point3D& a, const Point3D& b, const Point3D& c) {
  const LocalFrame3D f(a, b, c);
  const LocalFrame3D k(a, c, b);
  const double m = (f.ToLocal(a).x + f.ToLocal(b).x) / 2.0;
  const double n = (k.ToLocal(a).x + k.ToLocal(c).x) / 2.0;
  const Line l1 = LineThrough(Point3D(m, 1.0, 0.0), Point3D(m, -1.0, 0.0));
  const Line l2 = LineThrough(f.ToLocal(k.ToGlobal(Point3D(n, 1.0, 0.0))), f.ToLocal(k.ToGlobal(Point3D(n, -1.0, 0.0))));
  const double det = l1.w * l2.d - l2.w * l1.d;
  if (!(std::fabs(det) > GetGeomTolerance())) return a;
  const double x = (l1.d * l2.e - l2.d * l1.e) / det;
  const double y = (l1.e * l2.w - l2.e * l1.w) / det;
  return f.ToGlobal(Point3D(x, y, 0.0));
}

double CircleRadiusThroughThreePoints(const Point3D& a, const Point3D& b, const Point3D& c) {
  return (a - CircleCentreThroughThreePoints(a, b, c)).Length();
}

Point3D ArcSidePoint(const Point3D& a, const Point3D& b, const Point3D& c) {
  const LocalFrame3D f(a, b, c);
  const double l = f.ToLocal(b).x;
  const double r = CircleRadiusThroughThreePoints(a, b, c);
  return f.ToGlobal(Point3D(l / 2.0, r + std::sqrt(std::fabs(r * r - (l / 2.0) * (l / 2.0))), 0.0));
}

double ArcAngleThroughThreePoints(const Point3D& a, const Point3D& b, const Point3D& c) {
  const Point3D centre = CircleCentreThroughThreePoints(a, b, c);
  const LocalFrame3D g(centre, a, ArcSidePoint(a, b, c));
  const Point3D q = g.ToLocal(b);
  return PositiveAngle(q.y, q.x);
}

Point3D ArcMidpoint(const Point3D& start, const Point3D& end, const Point3D& centre, const Point3D* fourth) {
  LocalFrame3D h(centre, start, end);
  if (!h.IsValid() && fourth) h.SetFromThreePoints(centre, start, *fourth);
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
  const LocalFrame3D g(s, m, e);
  if (!g.IsValid()) return 0;
  const Point3D c = g.ToLocal(centre);
  const Point3D u = g.ToGlobal(Point3D(c.x, c.y + r, 0.0));
  frame.SetFromThreePoints(centre, s, u);
  return frame.IsValid() ? 1 : 0;
}

double ArcLengthToPoint(const Point3D& s, const Point3D& m, const Point3D& e, const Point3D& p) {
  LocalFrame3D f;
  if (!MakeArcFrame(s, m, e, f)) return 0.0;
  const Point3D q = f.ToLocal(p);
  const double r = f.ToLocal(s).Length();
  return PositiveAngle(q.y, q.x) * r;
}
