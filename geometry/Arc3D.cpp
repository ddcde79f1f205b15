/*
 * Holds a circular arc given by three points and derives its circle's centre, radius, a frame
 * centred on it and the angular sweep from start to end. Compute fills the mutable caches and
 * IsValid runs it; each query calls IsValid first, so the caches are rebuilt from the three points
 * before they are read. Parameters map linearly onto angles in the frame, 0 at the start and 1 at
 * the end, which makes PointAt and ParameterOf inverse to each other. The intersection routine
 * keeps only the candidate points that pass ContainsPoint.
 */
#include "geometry/Arc3D.h"

#include <cmath>
#include <numbers>

#include "geometry/Transform2D.h"
#include "geometry/Triangle3D.h"

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
}  // namespace

void Arc3D::Reset() {
  validity_ = 0;
  start_ = end_ = through_ = centre_ = Point3D::Zero;
  tolerance_ = kDefaultTolerance;
  sweep_ = radius_ = 0.0;
  frame_.SetIdentity();
}

void Arc3D::Set(const Point3D& start, const Point3D& end, const Point3D& through, double tolerance) {
  Reset();
  tolerance_ = tolerance < 0.0 ? kDefaultTolerance : tolerance;
  start_ = start;
  end_ = end;
  through_ = through;
}

bool Arc3D::IsValid() const {
  // In the shown code only Reset writes validity_, and it writes 0, so this line falls through to
  // Compute.
  if (validity_ != 0) return validity_ > 0;
  return Compute();
}

bool Arc3D::Compute() const {
  if (!Plane3D(start_, end_, through_).IsValid()) return false;
  Point3D s = start_, e = end_, t = through_;
  const Triangle3D triangle(s, e, t, tolerance_);
  // Three points in a plane but too close for a centre make no arc (the old
  // centre would be stale).
  if (!triangle.Circumcentre(centre_)) return false;
  const Point3D m = triangle.Normal();
  // w lies in the plane, at right angles to the start direction. Only its
  // direction matters: made unit, so that a small arc (|w| ~ r |m|, which
  // shrinks with the cube of the size) still gets a frame.
  const Point3D w = (start_ - centre_).Cross(m).Normalized();
  frame_.SetFromThreePoints(centre_, start_, centre_ + w);
  if (!frame_.IsValid()) return false;
  // The end's polar angle in the frame is lifted to [0, 2 pi): an end a quarter turn clockwise of
  // the start, at -pi/2, gives a sweep of 3 pi / 2.
  sweep_ = frame_.ToLocal(end_).XY().PolarAngle();
  if (sweep_ < 0.0) sweep_ += kTwoPi;
  radius_ = (centre_ - start_).Length();
  return true;
}

const LocalFrame3D& Arc3D::Frame() const {
  IsValid();
  return frame_;
}

Point3D Arc3D::Centre() const { return IsValid() ? centre_ : start_; }
double Arc3D::Radius() const { return IsValid() ? radius_ : 0.0; }
double Arc3D::Sweep() const { return IsValid() ? sweep_ : 0.0; }
Point3D Arc3D::Normal() const { return IsValid() ? (end_ - start_).Cross(through_ - end_) : Point3D::Zero; }
Plane3D Arc3D::Plane() const { return IsValid() ? Plane3D(start_, end_, through_) : Plane3D(); }

double Arc3D::ParameterOf(const Point3D& q) const {
  if (!IsValid()) return 0.0;
  double a = frame_.ToLocal(q).XY().PolarAngle();
  // Angles down to -tolerance stay negative, so a point at the start reads as u near 0 rather than
  // near 2 pi / sweep. Example: with sweep pi, a point at -pi/2 becomes 3 pi / 2, which gives u =
  // 1.5, off the arc.
  if (a < -tolerance_) a += kTwoPi;
  return a / sweep_;
}

Point3D Arc3D::PointAt(double u) const {
  if (!IsValid()) return Point3D::Zero;
  const Point2D p = Rotation2D(u * sweep_).Apply(Point2D(radius_, 0.0));
  return frame_.ToGlobal(Point3D(p.x, p.y, 0.0));
}

bool Arc3D::ContainsPoint(const Point3D& q, bool strict) const {
  if (!IsValid()) return false;
  const double t = tolerance_;
  // Each test is written as !(x <= t) so that a NaN distance fails it: first the distance from the
  // plane (the local z), then the distance from the circle.
  if (!(std::fabs(frame_.ToLocal(q).z) <= t)) return false;
  if (!(std::fabs((centre_ - q).Length() - radius_) <= t)) return false;
  const double u = ParameterOf(q);
  return strict ? (t < u && u < 1.0 - t) : (-t < u && u < 1.0 + t);
}

bool Arc3D::BoundingBox(Point3D& min, Point3D& max) const {
  if (!IsValid()) return false;
  min = max = start_;
  min.SetMin(end_).SetMin(through_);
  max.SetMax(end_).SetMax(through_);
  const Point3D centre = centre_;
  const double sweep = sweep_;
  for (const Point3D& e : {Point3D::UnitX, Point3D::UnitY, Point3D::UnitZ}) {
    // The axis direction's part in the arc's plane, in frame coordinates.
    const Point2D inPlane = frame_.transform.m.ApplyTransposed(e).XY();
    // An axis normal to the plane has no part in it, and every point of the circle lies equally
    // far along that axis, so the three points already bound it.
    if (!(inPlane.Length() > tolerance_)) continue;
    const double u = ParameterOf(centre + e);
    // u is where the circle reaches farthest along e, and u + pi / sweep is half a turn on,
    // farthest along -e. Example: the arc (1,0,0) through (0,1,0) to (-1,0,0) has sweep pi. For x,
    // u = 0 and 1 both lie on the arc. For y, u = 0.5 adds (0,1,0), while 1.5 is off the arc and
    // is dropped.
    for (const double v : {u, u + std::numbers::pi / sweep}) {
      const Point3D p = PointAt(v);
      if (ContainsPoint(p, false)) {
        min.SetMin(p);
        max.SetMax(p);
      }
    }
  }
  return true;
}

PointPair3D Arc3D::IntersectSegment(const Segment3D& segment, bool strict) const {
  PointPair3D out;
  if (!IsValid()) return out;
  const double t = tolerance_;
  const Plane3D plane = Plane();
  const Line3D line = Line3D::ThroughPoints(segment.start, segment.end, t);
  const auto onBoth = [&](const Point3D& p) { return segment.ContainsPoint(p, t, strict) && ContainsPoint(p, strict); };
  // When both ends are near the plane, the segment is solved in the plane as a line against the
  // circle. Otherwise it can meet the arc only where its line pierces the plane.
  if (plane.Distance(segment.start) < t && plane.Distance(segment.end) < t) {
    const Point3D c = Centre();
    const double dist = line.Distance(c);
    const double r = Radius();
    const OptionalPoint3D foot = line.FootOfPerpendicular(c);
    if (std::fabs(dist - r) < t) {
      if (foot.found && onBoth(foot.point)) {
        out.first = foot.point;
        out.count = 1;
      }
    } else if (r > dist && foot.found) {
      // (r - d)(r + d) equals r^2 - d^2 with less cancellation. With r = 5 and d = 3, h = 4, so
      // the two points lie 4 along the line on either side of the foot.
      const double h = std::sqrt((r - dist) * (r + dist));
      const Point3D v = line.Direction().Normalized() * h;
      const Point3D a = foot.point + v, b = foot.point - v;
      if (onBoth(a)) {
        out.first = a;
        out.count = 1;
      }
      if (onBoth(b)) {
        // a is tested before b, so first holds the only point whichever of the two passes.
        if (out.count == 1) {
          out.second = b;
          out.count = 2;
        } else {
          out.first = b;
          out.count = 1;
        }
      }
    }
  } else {
    const OptionalPoint3D x = plane.IntersectLine(line);
    if (x.found && onBoth(x.point)) {
      out.first = x.point;
      out.count = 1;
    }
  }
  return out;
}

PointPair3D Arc3D::IntersectArc(const Arc3D&, bool) const { return {}; }
