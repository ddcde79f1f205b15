#include "geometry/Solver2d.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "geometry/Transform2D.h"

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

}  // namespace

double Solver2d::PolarAngle(const Point2D& v) const {
  if (std::fabs(v.x) < tol_) {
    if (v.y < 0.0) return 1.5 * kPi;
    if (v.y > 0.0) return 0.5 * kPi;
    return 0.0;
  }
  if (std::fabs(v.y) < tol_) return v.x < 0.0 ? kPi : 0.0;
  const double a = std::atan2(std::fabs(v.y), std::fabs(v.x));
  if (v.x < 0.0 && v.y > 0.0) return kPi - a;
  if (v.x < 0.0 && v.y < 0.0) return kPi + a;
  if (v.x > 0.0 && v.y < 0.0) return kTwoPi - a;
  return a;
}

void Solver2d::PolarAngles(const std::vector<Point2D>& vectors, std::vector<double>& angles) const {
  for (const Point2D& v : vectors) angles.push_back(PolarAngle(v));
}

double Solver2d::SweepBetween(const Point2D& a, const Point2D& c, const Point2D& b, bool clockwise) const {
  const double alpha = PolarAngle(a - c), beta = PolarAngle(b - c);
  double x = clockwise ? alpha - beta : beta - alpha;
  if (x < 0.0) x += kTwoPi;
  return x;
}

std::int32_t Solver2d::FirstPointClockwise(const Point2D& c, const Point2D& s,
                                           const std::vector<Point2D>& points) const {
  if (points.empty()) return -1;
  if (points.size() == 1) return 0;
  const double sigma = PolarAngle(s - c);
  std::int32_t below = -1, overall = -1;
  double bestBelow = 0.0, bestOverall = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double theta = PolarAngle(points[i] - c);
    if (theta < sigma && theta >= bestBelow) {  // later point wins a tie
      bestBelow = theta;
      below = static_cast<std::int32_t>(i);
    }
    if (theta > bestOverall) {  // earlier point wins a tie
      bestOverall = theta;
      overall = static_cast<std::int32_t>(i);
    }
  }
  return below != -1 ? below : overall;
}

std::int32_t Solver2d::FirstPointCounterClockwise(const Point2D& c, const Point2D& s,
                                                  const std::vector<Point2D>& points) const {
  if (points.empty()) return -1;
  if (points.size() == 1) return 0;
  const double sigma = PolarAngle(s - c);
  std::int32_t above = -1, overall = -1;
  double bestAbove = kTwoPi, bestOverall = kTwoPi;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double theta = PolarAngle(points[i] - c);
    if (theta > sigma && theta < bestAbove) {
      bestAbove = theta;
      above = static_cast<std::int32_t>(i);
    }
    if (theta < bestOverall) {
      bestOverall = theta;
      overall = static_cast<std::int32_t>(i);
    }
  }
  return above != -1 ? above : overall;
}

bool Solver2d::PointOnSegment(const ImplicitSegment2D& seg, const Point2D& p) const {
  if (PointsCoincide(p, seg.Start()) || PointsCoincide(p, seg.End())) return true;
  const OptionalPoint2D f = seg.FootOfPerpendicular(p);
  if (!f.found) return false;
  return (p - f.point).Length() <= tol_;
}

bool Solver2d::PointOnArc(const Arc2D& arc, const Point2D& p) const {
  if (!(std::fabs((p - arc.centre).Length() - arc.radius) <= tol_)) return false;
  // A full circle in either sense holds every point of its circle. (Through the
  // angular rule below a clockwise one would too in exact arithmetic, but its
  // end angle, rounded a hair below the start angle, would lose points.)
  if (std::fabs(std::fabs(arc.sweep) - kTwoPi) <= tol_) return true;
  const Point2D end = arc.EndPoint(), start = arc.StartPoint();
  if (PointsCoincide(p, end) || PointsCoincide(p, start)) return true;
  const std::int32_t i = FirstPointClockwise(arc.centre, start, {p, end});
  return (arc.sweep < 0.0 && i == 0) || (arc.sweep > 0.0 && i == 1);
}

Point2D Solver2d::SegmentMidPoint(const ImplicitSegment2D& seg) const {
  return seg.Start() + (seg.End() - seg.Start()) * 0.5;
}

Point2D Solver2d::ArcMidPoint(const Arc2D& arc) const {
  return arc.centre + Rotation2D(arc.sweep / 2.0).Apply(arc.StartPoint() - arc.centre);
}

std::int32_t Solver2d::IntersectSegments(const ImplicitSegment2D& a, const ImplicitSegment2D& b,
                                         std::vector<Point2D>& out, std::int32_t* crossing) const {
  out.clear();
  if (crossing) *crossing = 0;
  std::int32_t count = 0;
  if (PointOnSegment(a, b.Start())) count += AddPointIfNew(out, b.Start());
  if (PointOnSegment(a, b.End())) count += AddPointIfNew(out, b.End());
  if (PointOnSegment(b, a.Start())) count += AddPointIfNew(out, a.Start());
  if (PointOnSegment(b, a.End())) count += AddPointIfNew(out, a.End());
  if (count == 0) {
    const OptionalPoint2D r = a.IntersectSegment(b, 0.0);
    if (r.found) {
      out.push_back(r.point);
      count = 1;
      if (crossing) *crossing = 1;
    }
  }
  return count;
}

std::int32_t Solver2d::IntersectCircleLine(const Circle2D& circle, const ImplicitLine2D& line,
                                           std::vector<Point2D>& out) const {
  out.clear();
  if (!line.IsValid()) return 0;  // a = b = 0: no line to meet
  const Point2D c = circle.centre;
  const double r = circle.radius;
  // With the unit normal n and direction u, h is the signed distance of the
  // centre from the line and f the foot of the perpendicular from it; the
  // points are f -/+ u w with w = sqrt(r^2 - h^2), taken as (r - |h|)(r + |h|)
  // so that no difference of nearly equal squares is formed.
  const double norm = std::sqrt(line.A() * line.A() + line.B() * line.B());
  const Point2D n(line.A() / norm, line.B() / norm), u(-n.y, n.x);
  const double h = (line.A() * c.x + line.B() * c.y + line.C()) / norm;
  if (!std::isfinite(h) || !std::isfinite(r)) return 0;
  const Point2D f = c - n * h;
  const double gap = r - std::fabs(h);
  if (gap < -tol_) return 0;
  if (gap <= tol_) {
    // Tangent within the tolerance: one touching point, not two crossings
    // close together (which would cut the edges into slivers).
    out.push_back(f);
    return 1;
  }
  const double w = std::sqrt(gap * (r + std::fabs(h)));
  Point2D p1 = f - u * w, p2 = f + u * w;
  // By increasing x; by increasing y for a line vertical within the tolerance.
  const bool swap = std::fabs(p1.x - p2.x) <= tol_ ? p2.y < p1.y : p2.x < p1.x;
  if (swap) std::swap(p1, p2);
  out.push_back(p1);
  if (PointsCoincide(p1, p2)) return 1;
  out.push_back(p2);
  return 2;
}

std::int32_t Solver2d::IntersectCircles(const Point2D& c1, double r1, const Point2D& c2, double r2,
                                        std::vector<Point2D>& out, std::int32_t* twoPoints) const {
  if (twoPoints) *twoPoints = 0;
  const double d = (c1 - c2).Length();
  if (!std::isfinite(d) || !std::isfinite(r1) || !std::isfinite(r2)) return 0;
  if (d < tol_ || d == 0.0) return 0;  // concentric (also under a zero tolerance)
  if (std::fabs(d - (r1 + r2)) <= tol_) {
    out.push_back(c1 + (c2 - c1) * (r1 / d));
    return 1;
  }
  if (std::fabs(std::fabs(r1 - r2) - d) <= tol_) {
    // Inner tangency: the point of the first circle on the line of centres, on
    // the side of c2 when r1 >= r2.
    const double sign = r1 - r2 >= 0.0 ? 1.0 : -1.0;
    out.push_back(c1 + (c2 - c1) / d * r1 * sign);
    return 1;
  }
  if (d > r1 + r2 || std::fabs(r1 - r2) > d) return 0;
  // Triangle c1, c2, P with sides d, r1, r2: the angle at c1 from the inradius.
  const double s = (d + r1 + r2) / 2.0;
  const double heron = s * (s - d) * (s - r1) * (s - r2);
  const double rho = std::sqrt(heron > 0.0 ? heron : 0.0) / s;
  const double alpha = 2.0 * std::atan2(rho, s - r2);
  const double mu = PolarAngle(c2 - c1);
  const Point2D p1 = c1 + Rotation2D(mu + alpha).Apply(Point2D(r1, 0.0));
  const Point2D p2 = c1 + Rotation2D(mu - alpha).Apply(Point2D(r1, 0.0));
  out.push_back(p1);
  if (PointsCoincide(p1, p2)) return 1;
  out.push_back(p2);
  if (twoPoints) *twoPoints = 1;
  return 2;
}

std::int32_t Solver2d::IntersectArcs(const Arc2D& a, const Arc2D& b, std::vector<Point2D>& out,
                                     std::int32_t* crossing) const {
  out.clear();
  if (crossing) *crossing = 0;
  std::vector<Point2D> candidates;
  std::int32_t two = 0;
  if (IntersectArcCircles(a, b, candidates, &two) == 0) return 0;
  const Point2D ends[4] = {a.StartPoint(), a.EndPoint(), b.StartPoint(), b.EndPoint()};
  bool interior = false;
  std::int32_t count = 0;
  for (const Point2D& q : candidates) {
    if (!PointOnArc(a, q) || !PointOnArc(b, q)) continue;
    out.push_back(q);
    ++count;
    bool atEnd = false;
    for (const Point2D& e : ends) atEnd = atEnd || PointsCoincide(q, e);
    if (!atEnd) interior = true;
  }
  if (crossing && two && interior) *crossing = 1;
  return count;
}

std::int32_t Solver2d::IntersectArcSegment(const Arc2D& arc, const ImplicitSegment2D& seg, std::vector<Point2D>& out,
                                           std::int32_t* crossing) const {
  out.clear();
  if (crossing) *crossing = 0;
  if (!seg.IsValid()) {
    // A zero-length segment (such as the closing edge of a model contour)
    // counts as its start point.
    if (!PointOnArc(arc, seg.Start())) return 0;
    out.push_back(seg.Start());
    return 1;
  }
  // The segment's line in the circle's frame, from coordinate differences,
  // so that its constant does not carry the distance from (0, 0).
  std::vector<Point2D> candidates;
  const ImplicitLine2D line(seg.Start() - arc.centre, seg.End() - arc.centre);
  if (IntersectCircleLine(Circle2D(Point2D(), arc.radius), line, candidates) == 0) return 0;
  for (Point2D& q : candidates) q += arc.centre;
  const Point2D ends[4] = {seg.Start(), seg.End(), arc.StartPoint(), arc.EndPoint()};
  std::int32_t count = 0;
  for (const Point2D& q : candidates) {
    if (!PointOnArc(arc, q) || !PointOnSegment(seg, q)) continue;
    out.push_back(q);
    ++count;
    bool atEnd = false;
    for (const Point2D& e : ends) atEnd = atEnd || PointsCoincide(q, e);
    if (!atEnd && crossing) *crossing = 1;
  }
  if (count == 1 && crossing) {
    // A single contact where the segment only touches the circle (within the
    // tolerance, as IntersectCircleLine tells a tangent) is no crossing.
    const OptionalPoint2D f = seg.FootOfPerpendicular(arc.centre);
    if (f.found && (f.point - arc.centre).Length() >= arc.radius - tol_) *crossing = 0;
  }
  return count;
}

std::int32_t Solver2d::SplitSegmentAtPoint(const ImplicitSegment2D& seg, const Point2D& p,
                                           std::vector<ImplicitSegment2D>& out) const {
  out.clear();
  if (!PointOnSegment(seg, p)) return 0;
  if (PointsCoincide(p, seg.Start()) || PointsCoincide(p, seg.End())) {
    out.push_back(seg);
    return 1;
  }
  out.emplace_back(seg.Start(), p);
  out.emplace_back(p, seg.End());
  return 2;
}

std::int32_t Solver2d::SplitArcAtPoint(const Arc2D& arc, const Point2D& p, std::vector<Arc2D>& out) const {
  out.clear();
  if (!PointOnArc(arc, p)) return 0;
  const Point2D start = arc.StartPoint(), end = arc.EndPoint();
  if (PointsCoincide(p, start) || PointsCoincide(p, end)) {
    out.push_back(arc);
    return 1;
  }
  const bool clockwise = arc.sweep <= 0.0;
  double s1 = SweepBetween(start, arc.centre, p, clockwise);
  double s2 = SweepBetween(p, arc.centre, end, clockwise);
  if (clockwise) {
    s1 = -s1;
    s2 = -s2;
  }
  out.emplace_back(start, start, arc.centre, s1, arc.radius);
  out.emplace_back(p, p, arc.centre, s2, arc.radius);
  return 2;
}

std::int32_t Solver2d::AddPointIfNew(std::vector<Point2D>& list, const Point2D& p) const {
  for (const Point2D& q : list)
    if (PointsCoincide(q, p)) return 0;
  list.push_back(p);
  return 1;
}

void Solver2d::InsertPointSorted(const Point2D& p, std::vector<Point2D>& list, bool sort, bool byX) const {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (PointsCoincide(list[i], p)) return;
    if (sort && (byX ? list[i].x > p.x : list[i].y > p.y)) {
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), p);
      return;
    }
  }
  list.push_back(p);
}

bool Solver2d::SegmentLiesOnSegment(const ImplicitSegment2D& a, const ImplicitSegment2D& b) const {
  return PointOnSegment(a, b.Start()) && PointOnSegment(a, b.End());
}

bool Solver2d::ArcLiesOnArc(const Arc2D& a, const Arc2D& b) const {
  if (!PointsCoincide(a.centre, b.centre)) return false;
  if (!(std::fabs(a.radius - b.radius) <= tol_)) return false;
  // b cannot lie on a when it is longer: three sample points alone cannot tell
  // a (nearly) full circle b from the part of it that a covers.
  if ((std::fabs(b.sweep) - std::fabs(a.sweep)) * a.radius > tol_) return false;
  if (!PointOnArc(a, b.StartPoint()) || !PointOnArc(a, b.EndPoint()) || !PointOnArc(a, ArcMidPoint(b))) return false;
  return !(PointOnArc(b, a.StartPoint()) && PointOnArc(b, a.EndPoint()) && !PointOnArc(b, ArcMidPoint(a)));
}

