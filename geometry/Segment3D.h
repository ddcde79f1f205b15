#pragma once
// Segment3D: a bounded straight segment in space from start to end, with the
// tests of a point against it, its distance to a point and its meeting points
// with a plane and with another segment.
//
// Every tolerance is a length passed by the caller. A "strict" test excludes
// the ends (points within about tol of either end). Nothing throws; a missing
// answer comes back as false or as a record with found 0 and the point
// (0, 0, 0).

#include "geometry/Plane3D.h"
#include "geometry/Point3D.h"

struct Segment3D {
  Point3D start;
  Point3D end;

  // Both points (0, 0, 0).
  Segment3D() = default;
  Segment3D(const Point3D& s, const Point3D& e) : start(s), end(e) {}

  const Point3D& Start() const { return start; }
  const Point3D& End() const { return end; }
  double Length() const { return (end - start).Length(); }

  // With u = q - s, r = e - q and L = |e - s|:
  // - a segment shorter than tol (tol > L) holds q only when not strict and q
  //   lies within tol of s or of e;
  // - else q must lie within tol of the line (|u x r| / L < tol) and
  //   h = (u . r) / L, the product of the foot's distances from both ends over
  //   L, must exceed tol (strict) or -tol (not strict).
  bool ContainsPoint(const Point3D& q, double tol, bool strict) const;

  // Distance from q. When L >= tol and q lies inside the ball whose diameter is
  // the segment ((q - s).(q - e) < -tol), the distance to the foot of the
  // perpendicular, with *interior = 1 and *closest = the foot; otherwise the
  // distance to the nearer end (e on a tie), with *closest = that end. Both
  // outputs may be null; *interior is set to 0 first.
  double DistanceToPoint(const Point3D& q, double tol, unsigned char* interior = nullptr,
                         Point3D* closest = nullptr) const;

  // The meeting point of the segment's line (tolerance 1e-10) with the plane,
  // found only when the segment contains it (ContainsPoint with tol, strict).
  OptionalPoint3D IntersectPlane(const Plane3D& plane, double tol, bool strict) const;

  // The meeting point with another segment. The four ends must be coplanar
  // within tol (PointsCoplanar3D), else not found. The question is then asked
  // in 2D (Segment2D::Intersect of this segment with the other, with tol and
  // the strict flag) in a frame through the distinct ends (ends within tol per
  // coordinate count once, the later copy kept): through the first, second and
  // fourth of them, else the first three, else the first two and a point off
  // their line in x or y, else the global xy plane at the first end.
  OptionalPoint3D IntersectSegment(const Segment3D& other, double tol, bool strict) const;
};

// A segment with a found flag; the default has found 0 and both points
// (0, 0, 0).
struct OptionalSegment3D {
  unsigned char found = 0;
  Segment3D segment;
};

inline OptionalSegment3D MakeOptionalSegment3D(bool found, const Segment3D& segment) {
  return {static_cast<unsigned char>(found ? 1 : 0), segment};
}

// Proper crossing of the segments p-q and r-s lying in one plane. The plane is
// the frame with origin p, x axis towards q and xy plane through r (through s
// when that frame is not valid); no valid frame answers 0. r and s must lie
// within the global geometric tolerance of the frame's plane, else 0. The
// answer is 1 when SegmentIntersection2D of the two segments in frame x, y
// reports a crossing (kind 1), else 0 (touching ends, an end on the other
// segment and overlaps are not crossings). When at is given it receives the
// crossing point in global coordinates, or (0, 0, 0) when the answer is 0.
short SegmentsCross3D(const Point3D& p, const Point3D& q, const Point3D& r, const Point3D& s, Point3D* at);
