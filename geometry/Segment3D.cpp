/*
 * Implements the point, plane and segment tests of Segment3D and the free crossing test
 * SegmentsCross3D. Point tests combine the vectors from q to both ends, scaled by the segment
 * length. Plane and segment meetings are first found on the whole line or in a 2D frame, then
 * checked against the segment. IntersectSegment picks a LocalFrame3D through the distinct ends,
 * asks Segment2D::Intersect, and maps the 2D answer back with ToGlobal.
 */
#include "geometry/Segment3D.h"

#include <cmath>

#include "geometry/LocalFrame3D.h"
#include "geometry/PointPredicates.h"
#include "geometry/Segment2D.h"

namespace {

// All three coordinate differences at most tol.
bool SamePoint(const Point3D& a, const Point3D& b, double tol) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

Point2D InFrame(const LocalFrame3D& f, const Point3D& p) { return f.ToLocal(p).XY(); }

}  // namespace

bool Segment3D::ContainsPoint(const Point3D& q, double tol, bool strict) const {
  const Point3D u = q - start, r = end - q;
  const double len = Length();
  if (tol > len) {
    if (strict) return false;
    return tol > (q - start).Length() || tol > (q - end).Length();
  }
  // |u x r| / len is the distance of q from the line; the negated test also rejects a NaN
  // distance.
  if (!(tol > u.Cross(r).Length() / len)) return false;
  // Positive only when q's foot lies between the ends: start (0,0,0), end (10,0,0) and q (5,1,0)
  // give u . r = 25 - 1 = 24, so h = 2.4.
  const double h = u.Dot(r) / len;
  return strict ? h > tol : h > -tol;
}

double Segment3D::DistanceToPoint(const Point3D& q, double tol, unsigned char* interior, Point3D* closest) const {
  if (interior) *interior = 0;
  const double len = Length();
  // Only a q inside the ball by more than tol uses the foot; any other q falls through to the
  // nearer end.
  if (len >= tol && (q - start).Dot(q - end) < -tol) {
    const OptionalPoint3D foot = Line3D::ThroughPoints(start, end, -1).FootOfPerpendicular(q);
    if (foot.found) {
      if (interior) *interior = 1;
      if (closest) *closest = foot.point;
      return (foot.point - q).Length();
    }
  }
  const double ds = (start - q).Length(), de = (end - q).Length();
  // On a tie ds < de is false, so end is chosen.
  const bool useStart = ds < de;
  if (closest) *closest = useStart ? start : end;
  return useStart ? ds : de;
}

OptionalPoint3D Segment3D::IntersectPlane(const Plane3D& plane, double tol, bool strict) const {
  const OptionalPoint3D hit = plane.IntersectLine(Line3D::ThroughPoints(start, end, -1));
  if (hit.found && ContainsPoint(hit.point, tol, strict)) return hit;
  return {};
}

OptionalPoint3D Segment3D::IntersectSegment(const Segment3D& other, double tol, bool strict) const {
  if (!PointsCoplanar3D(other.start, other.end, start, end, tol)) return {};

  // Distinct ends in order; of two equal ends the later one stays.
  const Point3D all[4] = {other.start, other.end, start, end};
  bool removed[4] = {false, false, false, false};
  // The earlier of two equal ends is marked, so the later copy survives; other.end equal to end
  // removes index 1.
  for (int i = 1; i < 4; ++i)
    for (int j = 0; j < i; ++j)
      if (SamePoint(all[j], all[i], tol)) removed[j] = true;
  Point3D q[4];
  int k = 0;
  for (int i = 0; i < 4; ++i)
    if (!removed[i]) q[k++] = all[i];

  LocalFrame3D f(tol, false);
  if (k >= 4) f.SetFromThreePoints(q[0], q[1], q[3]);
  if (!f.IsValid() && k >= 3) f.SetFromThreePoints(q[0], q[1], q[2]);
  if (!f.IsValid() && k >= 2) {
    // With only two distinct ends, the offset third point gives a plane that contains their line;
    // y is tried when x lies along it.
    f.SetFromThreePoints(q[0], q[1], q[1] + Point3D::UnitX);
    if (!f.IsValid()) f.SetFromThreePoints(q[0], q[1], q[1] + Point3D::UnitY);
  }
  if (!f.IsValid()) f.SetFromNormal(q[0], Point3D::UnitZ);
  if (!f.IsValid()) return {};

  const Point2D a0 = InFrame(f, start), a1 = InFrame(f, end);
  const Point2D b0 = InFrame(f, other.start), b1 = InFrame(f, other.end);
  Point2D x;
  if (!Segment2D(a0, a1, tol).Intersect(Segment2D(b0, b1, tol), x, strict)) return {};
  // The 2D answer lies in the frame's plane, so its local z is 0.
  return {f.ToGlobal(Point3D(x.x, x.y, 0.0)), 1};
}

short SegmentsCross3D(const Point3D& p, const Point3D& q, const Point3D& r, const Point3D& s, Point3D* at) {
  if (at) *at = Point3D();
  LocalFrame3D f(p, q, r);
  if (!f.IsValid()) f = LocalFrame3D(p, q, s);
  if (!f.IsValid()) return 0;
  const double tol = GetGeomTolerance();
  const Point3D lp = f.ToLocal(p), lq = f.ToLocal(q), lr = f.ToLocal(r), ls = f.ToLocal(s);
  if (!(std::fabs(lr.z) < tol) || !(std::fabs(ls.z) < tol)) return 0;
  double x = 0.0, y = 0.0;
  if (SegmentIntersection2D(lp.x, lp.y, lq.x, lq.y, lr.x, lr.y, ls.x, ls.y, &x, &y) != 1) return 0;
  if (at) *at = f.ToGlobal(Point3D(x, y, 0.0));
  return 1;
}
