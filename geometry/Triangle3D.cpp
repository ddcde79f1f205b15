/*
 * Answers point, area, circumcentre, plane and segment queries about a triangle held as three
 * pointed-to points p0_, p1_ and p2_, with a tolerance of its own. Most queries build the frame
 * returned by Frame(), bring the corners into its x-y plane with InFrame and pass the flat problem
 * to Triangle2D with the same tolerance. Where a point is returned, the 2D result is lifted back
 * with ToGlobal. When the frame is not valid, each query takes a fallback: ContainsPoint tests the
 * edges, Area gives 0, and the plane, circumcentre and segment tests give false. IntersectPlane
 * needs no frame and works edge by edge on Segment3D.
 */
#include "geometry/Triangle3D.h"

#include <cmath>

#include "geometry/Segment2D.h"
#include "geometry/Triangle2D.h"

namespace {
// Local coordinates with z dropped. A point off the plane loses its distance to it, so callers
// that take an arbitrary point check local z first.
Point2D InFrame(const LocalFrame3D& f, const Point3D& p) { return f.ToLocal(p).XY(); }
}  // namespace

// Writes through the pointers: the coordinates of other's points overwrite the caller-owned points
// this triangle refers to.
Triangle3D& Triangle3D::operator=(const Triangle3D& other) {
  if (this == &other) return *this;
  *p0_ = *other.p0_;
  *p1_ = *other.p1_;
  *p2_ = *other.p2_;
  tolerance_ = other.tolerance_;
  return *this;
}

Point3D Triangle3D::Centroid() const {
  return {(p0_->x + p1_->x + p2_->x) / 3.0, (p0_->y + p1_->y + p2_->y) / 3.0, (p0_->z + p1_->z + p2_->z) / 3.0};
}

bool Triangle3D::IsPointInPlane(const Point3D& q) const {
  const LocalFrame3D f = Frame();
  return f.IsValid() && std::fabs(f.ToLocal(q).z) < tolerance_;
}

bool Triangle3D::ContainsPoint(const Point3D& q) const {
  const LocalFrame3D f = Frame();
  if (!f.IsValid()) return IsPointOnBoundary(q);
  const Point3D local = f.ToLocal(q);
  // The negated test also rejects a NaN height.
  if (!(std::fabs(local.z) < tolerance_)) return false;
  const Point2D a = InFrame(f, *p0_), b = InFrame(f, *p1_), c = InFrame(f, *p2_);
  return Triangle2D(a, b, c, tolerance_).ContainsPoint(local.XY());
}

bool Triangle3D::IsPointOnBoundary(const Point3D& q) const {
  return Segment3D(*p0_, *p1_).ContainsPoint(q, tolerance_, false) ||
         Segment3D(*p1_, *p2_).ContainsPoint(q, tolerance_, false) ||
         Segment3D(*p2_, *p0_).ContainsPoint(q, tolerance_, false);
}

double Triangle3D::Area() const {
  const LocalFrame3D f = Frame();
  if (!f.IsValid()) return 0.0;
  const Point2D a = InFrame(f, *p0_), b = InFrame(f, *p1_), c = InFrame(f, *p2_);
  return Triangle2D(a, b, c, tolerance_).Area();
}

bool Triangle3D::Circumcentre(Point3D& out) const {
  const LocalFrame3D f = Frame();
  if (!f.IsValid()) return false;
  const Point2D a = InFrame(f, *p0_), b = InFrame(f, *p1_), c = InFrame(f, *p2_);
  Point2D centre;
  if (!Triangle2D(a, b, c, tolerance_).Circumcentre(centre)) return false;
  out = f.ToGlobal(Point3D(centre.x, centre.y, 0.0));
  return true;
}

OptionalSegment3D Triangle3D::IntersectPlane(const Plane3D& plane, bool strict) const {
  Point3D hits[2];
  int count = 0;
  // Only two edges go through the loop, so hits never holds more than two points. The closing edge
  // p2-p0 is handled below so that its hit can be merged with theirs.
  const Point3D* const edges[2][2] = {{p0_, p1_}, {p1_, p2_}};
  for (const auto& edge : edges) {
    const Segment3D s(*edge[0], *edge[1]);
    const OptionalPoint3D hit = plane.IntersectLine(Line3D::ThroughPoints(s.start, s.end, -1));
    if (hit.found && s.ContainsPoint(hit.point, tolerance_, strict)) hits[count++] = hit.point;
  }
  const Segment3D last(*p2_, *p0_);
  const OptionalPoint3D hit = plane.IntersectLine(Line3D::ThroughPoints(last.start, last.end, -1));
  if (hit.found && last.ContainsPoint(hit.point, tolerance_, strict)) {
    const Point3D& x = hit.point;
    // With no earlier hit, the closing edge's single point is dropped: one point makes no segment,
    // and count stays below 2.
    if (count == 1) {
      hits[1] = x;
      count = 2;
    } else if (count == 2 && !strict && (hits[0] - x).Dot(hits[1] - x) > 0.0) {
      // The hit lies outside H0H1: it replaces the nearer end.
      if ((hits[1] - x).Dot(hits[1] - hits[0]) > 0.0)
        hits[0] = x;
      else
        hits[1] = x;
    }
  }
  return MakeOptionalSegment3D(count >= 2, Segment3D(hits[0], hits[1]));
}

bool Triangle3D::MeetsSegment(const Point3D& a, const Point3D& b) const {
  const LocalFrame3D f = Frame();
  if (!f.IsValid()) return false;
  const Point3D la = f.ToLocal(a), lb = f.ToLocal(b);
  if (!(std::fabs(la.z) < tolerance_) || !(std::fabs(lb.z) < tolerance_)) return false;
  // A segment lying wholly inside the triangle crosses no edge, so its midpoint is tested first.
  // Failing that, any crossing with an edge in the plane counts.
  if (ContainsPointInside(a + (b - a) / 2.0)) return true;
  const Point2D a2 = la.XY(), b2 = lb.XY();
  const Point2D c[3] = {InFrame(f, *p0_), InFrame(f, *p1_), InFrame(f, *p2_)};
  const Segment2D ab(a2, b2, tolerance_);
  Point2D x;
  for (int i = 0; i < 3; ++i)
    if (ab.Intersect(Segment2D(c[i], c[(i + 1) % 3], tolerance_), x, true)) return true;
  return false;
}
