#include "geometry/ExtendTrim.h"

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

#include "geometry/Arc2D.h"
#include "geometry/GeomTolerance.h"
#include "geometry/ImplicitLine2D.h"
#include "geometry/LineEquation2D.h"
#include "geometry/LocalFrame3D.h"
#include "geometry/Solver2d.h"
#include "geometry/Transform2D.h"

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The frame of a cutting segment: origin s0, x axis towards s1, the first of
// the candidate points that forms one in its xy plane. False when none does.
bool SegmentFrame(const CuttingSegment3D& seg, std::initializer_list<Point3D> candidates, LocalFrame3D& f) {
  for (const Point3D& p : candidates)
    if (f.SetFromThreePoints(seg.first, seg.second, p).IsValid()) return true;
  return false;
}

// Every point within limit of the frame's xy plane.
bool InPlane(const LocalFrame3D& f, std::initializer_list<Point3D> points, double limit) {
  for (const Point3D& p : points)
    if (!(std::fabs(f.ToLocal(p).z) < limit)) return false;
  return true;
}

Point2D Local(const LocalFrame3D& f, const Point3D& p) { return f.ToLocal(p).XY(); }
Point3D Global(const LocalFrame3D& f, const Point2D& p) { return f.ToGlobal(Point3D(p.x, p.y, 0.0)); }

// Direction of p seen from c, in [0, 2 pi).
double AngleAbout(const Point2D& c, const Point2D& p) {
  double a = std::atan2(p.y - c.y, p.x - c.x);
  if (a < 0.0) a += kTwoPi;
  return a;
}

double WrapAngle(double a) {
  a = std::fmod(a, kTwoPi);
  return a < 0.0 ? a + kTwoPi : a;
}

Point2D OnCircle(const Point2D& c, double r, double angle) {
  return {c.x + r * std::cos(angle), c.y + r * std::sin(angle)};
}

double AbsSweep(const Point2D& start, const Point2D& end, const Point2D& through) {
  return std::fabs(Arc2D(start, end, through).sweep);
}

// The nearest cut found so far on one side, in space.
struct Cut {
  bool found = false;
  double distance = 0.0;
  Point3D point;
  Point3D through;  // arcs only

  void Offer(double d, const Point3D& p, const Point3D& t = Point3D()) {
    if (found && !(d < distance)) return;
    found = true;
    distance = d;
    point = p;
    through = t;
  }
};

// Angular distance from T to X along the arc (start, X, through mid), T on it:
// measured from T when T lies in the first half of the arc, else as the
// whole minus the part from the start to T.
double AngleToCut(const Point2D& c, const Point2D& start, const Point2D& x, const Point2D& mid, const Point2D& t,
                  const Solver2d& solver) {
  const double sweep = Arc2D(start, x, mid).sweep;
  const Point2D q = c + Rotation2D(-0.25 * sweep).ApplyInverse(start - c);
  if (solver.PointOnArc(Arc2D(start, mid, q), t)) return AbsSweep(t, x, mid);
  return std::fabs(std::fabs(sweep) - AbsSweep(start, t, mid));
}
}  // namespace

std::int16_t ExtendLineToSegments(const Point3D& p1, const Point3D& p2, const std::vector<CuttingSegment3D>& segments,
                                  bool atP2, std::vector<Point3D>& out, bool withinSegment) {
  const double tol = GetGeomTolerance();
  Cut best;
  for (const CuttingSegment3D& seg : segments) {
    LocalFrame3D f;
    if (!SegmentFrame(seg, {p1, p2}, f) || !InPlane(f, {p1, p2}, tol)) continue;
    const Point2D a = Local(f, seg.first), b = Local(f, seg.second);
    const Point2D q1 = Local(f, p1), q2 = Local(f, p2);
    Point2D x;
    if (LineEquation2D(a, b).Intersect(LineEquation2D(q1, q2), x) != 0) continue;
    if (withinSegment && !(a.x < x.x && x.x < b.x)) continue;
    const Point2D& e = atP2 ? q2 : q1;
    const Point2D& other = atP2 ? q1 : q2;
    // Both ends strictly on one side, E no farther from the line: X lies beyond E.
    if (!(q1.y * q2.y > tol) || !(std::fabs(e.y) - std::fabs(other.y) < tol)) continue;
    const double g = (e - x).Length();
    if (!(g >= 100.0 * tol)) continue;
    best.Offer(g, Global(f, x));
  }
  if (!best.found) return 0;
  out.push_back(atP2 ? p1 : p2);
  out.push_back(best.point);
  return 1;
}

std::int16_t ExtendArcToSegments(const Point3D& p1, const Point3D& p2, const Point3D& p3,
                                 const std::vector<CuttingSegment3D>& segments, bool atP2, std::vector<Point3D>& out,
                                 bool withinSegment) {
  const double tol = GetGeomTolerance();
  const Solver2d solver(tol);
  Cut best;
  std::vector<Point2D> contacts, scratch, kept;
  for (const CuttingSegment3D& seg : segments) {
    LocalFrame3D f;
    if (!SegmentFrame(seg, {p1, p2, p3}, f) || !InPlane(f, {p1, p2, p3}, tol)) continue;
    const Point2D a = Local(f, seg.first), b = Local(f, seg.second);
    const Point2D q1 = Local(f, p1), q2 = Local(f, p2), q3 = Local(f, p3);
    const Point2D& e = atP2 ? q2 : q1;
    const Arc2D arc(q1, q2, q3);
    if (!arc.valid) continue;
    solver.IntersectCircleLine(arc.Circle(), ImplicitLine2D(a, b), contacts);
    kept.clear();
    for (auto it = contacts.rbegin(); it != contacts.rend(); ++it) {
      const ImplicitSegment2D radius(*it, arc.centre);
      if (solver.IntersectArcSegment(arc, radius, scratch) != 0) continue;  // already on the arc
      if (withinSegment && solver.IntersectSegments(radius, ImplicitSegment2D(a, b), scratch) == 0) continue;
      kept.push_back(*it);
    }
    if (kept.empty()) continue;
    Point2D x = kept[0];
    if (kept.size() == 2 && AbsSweep(q3, kept[1], e) <= AbsSweep(q3, kept[0], e)) x = kept[1];
    const double w = AbsSweep(q3, x, e);
    if (!(w >= 100.0 * tol)) continue;
    best.Offer(w, Global(f, x));
  }
  if (!best.found) return 0;
  out.push_back(atP2 ? p1 : p2);
  out.push_back(best.point);
  out.push_back(p3);
  return 1;
}

std::int16_t TrimLineAtSegments(const Point3D& p1, const Point3D& p2, const Point3D& pick,
                                const std::vector<CuttingSegment3D>& segments, std::vector<Point3D>& out) {
  const double tol = GetGeomTolerance();
  const Solver2d solver(tol);
  Cut side1, side2;
  std::vector<Point2D> contacts;
  for (const CuttingSegment3D& seg : segments) {
    LocalFrame3D f;
    if (!SegmentFrame(seg, {p1, p2}, f) || !InPlane(f, {p1, p2}, 100.0 * tol)) continue;
    const Point2D a = Local(f, seg.first), b = Local(f, seg.second);
    const Point2D q1 = Local(f, p1), q2 = Local(f, p2), pk = Local(f, pick);
    if (solver.IntersectSegments(ImplicitSegment2D(a, b), ImplicitSegment2D(q1, q2), contacts) == 0) continue;
    const Point2D x = contacts.front();
    const bool onP1Side = (q1 - pk).Length() > (q1 - x).Length();
    const double g = (x - pk).Length();
    if (!(g >= 100.0 * tol)) continue;
    (onP1Side ? side1 : side2).Offer(g, Global(f, x));
  }
  std::int16_t pieces = 0;
  if (side1.found && (p1 - side1.point).Length() > tol) {
    out.push_back(p1);
    out.push_back(side1.point);
    ++pieces;
  }
  if (side2.found && (p2 - side2.point).Length() > tol) {
    out.push_back(side2.point);
    out.push_back(p2);
    ++pieces;
  }
  return pieces;
}

std::int16_t TrimArcAtSegments(const Point3D& p1, const Point3D& p2, const Point3D& p3, const Point3D& pick,
                               const std::vector<CuttingSegment3D>& segments, std::vector<Point3D>& out) {
  const double tol = GetGeomTolerance();
  const Solver2d solver(tol);
  Cut side1, side2;
  std::vector<Point2D> contacts;
  for (const CuttingSegment3D& seg : segments) {
    LocalFrame3D f;
    if (!SegmentFrame(seg, {p1, p2, p3}, f) || !InPlane(f, {p1, p2, p3}, tol)) continue;
    const Point2D a = Local(f, seg.first), b = Local(f, seg.second);
    const Point2D q1 = Local(f, p1), q2 = Local(f, p2), q3 = Local(f, p3);
    const Arc2D arc(q1, q2, q3);
    if (!arc.valid) continue;
    const Point2D c = arc.centre;
    const double r = arc.radius;
    const Point2D t = OnCircle(c, r, AngleAbout(c, Local(f, pick)));

    solver.IntersectArcSegment(arc, ImplicitSegment2D(a, b), contacts);
    for (const Point2D& x : contacts) {
      // Angles of P1, P2 and X made increasing along the arc's sense, so that
      // the mean of two of them is the middle of the part between.
      double t1 = AngleAbout(c, q1), t2 = AngleAbout(c, q2), tx = AngleAbout(c, x);
      const bool clockwise = WrapAngle(tx - t1) > WrapAngle(t2 - t1);
      if (clockwise) std::swap(t1, t2);
      while (t1 > tx) tx += kTwoPi;
      while (tx > t2) t2 += kTwoPi;
      if (clockwise) std::swap(t1, t2);
      const Point2D k = OnCircle(c, r, (t1 + tx) / 2.0);  // middle of P1..X
      const Point2D m = OnCircle(c, r, (t2 + tx) / 2.0);  // middle of X..P2
      if ((x - q1).Length() < 100.0 * tol || (x - q2).Length() < 100.0 * tol) continue;

      double delta = 0.0;
      Cut* side = nullptr;
      Point2D through;
      if (solver.PointOnArc(Arc2D(q1, x, k), t)) {
        // The pick lies between P1 and X: X bounds the piece kept on P2's side.
        delta = AngleToCut(c, q1, x, k, t, solver);
        side = &side2;
        through = m;
      } else if (solver.PointOnArc(Arc2D(x, q2, m), t)) {
        delta = AngleToCut(c, q2, x, m, t, solver);
        side = &side1;
        through = k;
      }
      if (side == nullptr || !(delta >= 100.0 * tol)) continue;
      side->Offer(delta, Global(f, x), Global(f, through));
    }
  }
  std::int16_t arcs = 0;
  if (side1.found && (p1 - side1.point).Length() >= tol) {
    out.push_back(p1);
    out.push_back(side1.point);
    out.push_back(side1.through);
    ++arcs;
  }
  if (side2.found && (side2.point - p2).Length() >= tol) {
    out.push_back(side2.point);
    out.push_back(p2);
    out.push_back(side2.through);
    ++arcs;
  }
  return arcs;
}
