#pragma once
// Infinite planes n.p + d = 0 and lines p + s dir in 3D, with the result
// records of their intersections.
//
// Both cache the squared length and length of their normal or direction and a
// validity verdict, computed on demand (mutable caches: one value must not be
// queried from two threads at once). A plane is degenerate when n.n <
// 1e-10 * 1e-10; a line when dir.dir < t * t, t its own tolerance (a negative
// tolerance means 1e-10), or when dir is zero. Degenerate planes and lines answer 0, false, not
// found or no change; nothing is reported and nothing throws.

#include "geometry/ImplicitLine2D.h"
#include "geometry/Point3D.h"

class Plane3D;

struct OptionalPoint3D {
  Point3D point;
  unsigned char found = 0;
};

struct PointPair3D {
  Point3D first;
  Point3D second;
  int count = 0;  // 0 to 2
};

class Line3D {
 public:
  // Degenerate line at the origin.
  Line3D() { MakeInvalid(-1); }
  // Through point along direction (need not be unit); validity unchecked.
  Line3D(const Point3D& point, const Point3D& direction, double tol) : dir_(direction), point_(point), tol_(tol) {}
  // Through p0 with direction p1 - p0.
  static Line3D ThroughPoints(const Point3D& p0, const Point3D& p1, double tol) { return Line3D(p0, p1 - p0, tol); }

  // dir = point = 0, the given tolerance, degenerate.
  void MakeInvalid(double tol);
  bool IsValid() const;
  const Point3D& Point() const { return point_; }
  const Point3D& Direction() const { return dir_; }
  double Tolerance() const { return tol_ < 0.0 ? 1e-10 : tol_; }
  double DirectionLength() const;
  double SquaredDirectionLength() const { return IsValid() ? sqNorm_ : 0.0; }
  // dir /= |dir| unless |dir| is exactly 1; the point stays.
  void Normalize();

  // |(q - p) x dir|^2 / dir.dir.
  double SquaredDistance(const Point3D& q) const;
  double Distance(const Point3D& q) const;
  OptionalPoint3D FootOfPerpendicular(const Point3D& q) const;
  // Squared distance between the closest points of two lines (of a point of
  // the other from this one when parallel); 0 when either is degenerate.
  double SquaredDistanceToLine(const Line3D& other) const;
  double DistanceToLine(const Line3D& other) const;
  // (dir.n)^2 < tol^2 (dir.dir)(n.n), strictly; false for degenerate input.
  bool IsParallelToPlane(const Plane3D& plane, double tol) const;
  // The crossing, found 1. Parallel: the line's point with found 0 when the
  // line lies in the plane, else (0, 0, 0) with found 0.
  OptionalPoint3D IntersectPlane(const Plane3D& plane) const;
  // The line's trace in the xy (or xz) plane; returns its validity.
  bool ToImplicitXY(ImplicitLine2D& out) const;
  bool ToImplicitXZ(ImplicitLine2D& out) const;

 private:
  void ComputeNorm() const { normKnown_ = 1; norm_ = std::sqrt(sqNorm_); }

  Point3D dir_;
  Point3D point_;
  mutable double sqNorm_ = 0.0;
  mutable double norm_ = 0.0;
  mutable signed char validity_ = 0;
  mutable unsigned char normKnown_ = 0;
  double tol_ = -1.0;
};

struct OptionalLine3D {
  Line3D line;
  unsigned char found = 0;
};

class Plane3D {
 public:
  // Degenerate plane, n = 0.
  Plane3D() = default;
  // n = normal, d = -(point.normal).
  Plane3D(const Point3D& point, const Point3D& normal) { Set(normal, -point.Dot(normal)); }
  // Through three points: n = (p1 - p0) x (p2 - p0), pointing to the side from
  // which p0, p1, p2 run counter-clockwise. Collinear points: degenerate.
  Plane3D(const Point3D& p0, const Point3D& p1, const Point3D& p2) { SetThroughPoints(p0, p1, p2); }
  // Through point spanned by u and v: n = u x v, d = u.(point x v) = -(point.n).
  static Plane3D FromPointDirections(const Point3D& point, const Point3D& u, const Point3D& v);
  Plane3D& SetThroughPoints(const Point3D& p0, const Point3D& p1, const Point3D& p2);

  bool IsValid() const;
  double NormalLength() const;
  double SquaredNormalLength() const { return IsValid() ? sqNorm_ : 0.0; }
  // Writes n and d; returns IsValid().
  bool GetEquation(Point3D& n, double& d) const { n = n_; d = d_; return IsValid(); }
  // normal = n, point = the plane point nearest the origin; false (outputs
  // untouched) for a degenerate plane.
  bool GetNormalAndPoint(Point3D& normal, Point3D& point) const;

  // -1, 0, +1 by the sign of n.p + d; 0 within a distance of 1e-10.
  int SideOfPoint(const Point3D& p) const;
  double SignedSquaredDistance(const Point3D& p) const;
  double SquaredDistance(const Point3D& p) const;
  double SignedDistance(const Point3D& p) const;
  double Distance(const Point3D& p) const;
  // (p - n v(p)/n.n, found); a degenerate plane gives (p, 0).
  OptionalPoint3D FootOfPerpendicular(const Point3D& p) const;
  // The point reached from p along u; (p, 0) when none.
  OptionalPoint3D ProjectAlong(const Point3D& u, const Point3D& p) const;
  OptionalPoint3D IntersectLine(const Line3D& line) const { return line.IntersectPlane(*this); }
  // Valid plane and line, line parallel within tol and its point closer than
  // tol (strict); a negative tol means 1e-10 for both tests.
  bool ContainsLine(const Line3D& line, double tol) const;
  // The line, found when both are valid.
  OptionalLine3D ValidLine(const Line3D& line) const;
  // The line common to two planes, along n1 x n2 with tolerance tol (< 0:
  // 1e-10); not found (a degenerate line) when |n1 x n2| is below tol.
  OptionalLine3D IntersectPlane(const Plane3D& other, double tol) const;
  // The same without a tolerance: not found when |n1 x n2|^2 < 1e-20; the
  // line's point is the one nearest the origin.
  OptionalLine3D IntersectPlaneInFrame(const Plane3D& other) const;
  // n and d divided by |n| (the same plane), unless |n| is exactly 1.
  void Normalize();

  const Point3D& Normal() const { return n_; }
  double D() const { return d_; }

 private:
  void Set(const Point3D& n, double d) { n_ = n; d_ = d; validity_ = 0; normKnown_ = 0; }
  void ComputeNorm() const { normKnown_ = 1; norm_ = std::sqrt(sqNorm_); }
  double Value(const Point3D& p) const { return n_.Dot(p) + d_; }

  Point3D n_;
  double d_ = 0.0;
  mutable double sqNorm_ = 0.0;
  mutable double norm_ = 0.0;
  mutable signed char validity_ = -1;
  mutable unsigned char normKnown_ = 0;
};
