#pragma once
// Triangle3D: a view of three caller-owned corners in space with a length
// tolerance, answering point, area, circumcentre and intersection questions.
//
// The questions are asked in the triangle's frame: LocalFrame3D through p0
// (origin), p1 (x axis) and p2 (in the xy plane), tolerance 1e-10; "2D" below
// means the x and y of LocalFrame3D::ToLocal in that frame. When the corners
// give no valid frame (coincident or collinear corners) the triangle is
// degenerate: area 0, no circumcentre, and a point counts as contained only
// when it lies on an edge. Nothing throws.

#include "geometry/LocalFrame3D.h"
#include "geometry/Plane3D.h"
#include "geometry/Point3D.h"
#include "geometry/Segment3D.h"

class Triangle3D {
 public:
  // The corners are referred to, not copied or owned, and must outlive the
  // view.
  Triangle3D(Point3D& p0, Point3D& p1, Point3D& p2, double tolerance)
      : p0_(&p0), p1_(&p1), p2_(&p2), tolerance_(tolerance) {}
  Triangle3D(const Triangle3D&) = default;
  // Copies the other's corner coordinates into the points this view refers
  // to, then its tolerance; assigning a triangle to itself does nothing.
  Triangle3D& operator=(const Triangle3D& other);

  const Point3D& P0() const { return *p0_; }
  const Point3D& P1() const { return *p1_; }
  const Point3D& P2() const { return *p2_; }
  double Tolerance() const { return tolerance_; }
  // The frame the 2D questions use (see above).
  LocalFrame3D Frame() const { return LocalFrame3D(*p0_, *p1_, *p2_, 1e-10); }

  // (p1 - p0) x (p2 - p1), not normalised: twice the area, along the normal of
  // the side from which the corners run counter-clockwise.
  Point3D Normal() const { return (*p1_ - *p0_).Cross(*p2_ - *p1_); }
  Point3D Centroid() const;

  // Valid frame and |z of q| < tolerance.
  bool IsPointInPlane(const Point3D& q) const;
  // Degenerate triangle: IsPointOnBoundary(q). Else q within the tolerance of
  // the plane and strictly inside in 2D (Triangle2D::ContainsPoint): a point on
  // an edge or at a corner is not contained.
  bool ContainsPoint(const Point3D& q) const;
  // q on the edge p0p1, p1p2 or p2p0 (Segment3D::ContainsPoint, ends
  // included).
  bool IsPointOnBoundary(const Point3D& q) const;
  bool ContainsPointInside(const Point3D& q) const { return ContainsPoint(q) && !IsPointOnBoundary(q); }
  // 0 when degenerate, else the area of the 2D corners.
  double Area() const;
  // The centre of the circle through the corners. False, out untouched, when
  // degenerate or when the 2D signed area is at most the tolerance in
  // magnitude.
  bool Circumcentre(Point3D& out) const;

  // The part of the plane's trace that lies on the triangle: the edges p0p1
  // and p1p2 are cut in turn (hits tested with Segment3D::ContainsPoint, the
  // tolerance and strict); the edge p2p0 supplies the second end when only
  // one was found, or, when not strict, widens the segment to take in its hit.
  // Found when two hits were kept.
  OptionalSegment3D IntersectPlane(const Plane3D& plane, bool strict) const;

  // The segment ab lies in the triangle's plane (both ends within the
  // tolerance) and meets the triangle: its midpoint strictly inside, or a
  // proper 2D crossing (strict Segment2D::Intersect) with an edge. False for a
  // degenerate triangle.
  bool MeetsSegment(const Point3D& a, const Point3D& b) const;

 private:
  Point3D* p0_;  // not owned
  Point3D* p1_;  // not owned
  Point3D* p2_;  // not owned
  double tolerance_;
};
