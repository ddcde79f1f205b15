#pragma once
// Implicit 2D lines a x + b y + c = 0, and rays and segments on them.
//
// Conventions:
// - (a, b) is the normal, (-b, a) the direction. The line set through p1 then
//   p2 has direction p2 - p1, and v(p) = a p.x + b p.y + c is positive on the
//   right of p1 -> p2 and negative on the left.
// - A line is degenerate when a^2 + b^2 < 1e-10 * 1e-10. A degenerate line
//   answers 0 from side and distance queries, not found with (0, 0) from point
//   queries, false from boolean ones, and is left unchanged by modifiers.
// - A tolerance argument below 0 means the default 1e-10 (callers pass -1);
//   0 gives exact tests.
// - The squared norm, norm and validity verdict are caches computed on demand
//   (mutable): one value must not be queried from two threads at once.

#include "geometry/Point2D.h"

class ImplicitSegment2D;

// A point and a found flag. A failed query gives (0, 0) with found 0, except
// the restricted ray and segment queries, which keep the computed point.
struct OptionalPoint2D {
  Point2D point;
  unsigned char found = 0;
};

class ImplicitLine2D {
 public:
  // Degenerate (validity -1); coefficients 0.
  ImplicitLine2D() = default;
  ImplicitLine2D(const Point2D& p1, const Point2D& p2) { SetThroughPoints(p1, p2); }
  // Through point along direction d: a = d.y, b = -d.x, c = d.x p.y - d.y p.x.
  static ImplicitLine2D FromPointDirection(const Point2D& p, const Point2D& d) {
    ImplicitLine2D l;
    l.SetPointDirection(p, d);
    return l;
  }

  // a = p2.y - p1.y, b = p1.x - p2.x, c = p2.x p1.y - p1.x p2.y.
  void SetThroughPoints(const Point2D& p1, const Point2D& p2);
  // Then, when valid, moves the line by offset to the left of p1 -> p2.
  void SetThroughPointsWithOffset(const Point2D& p1, const Point2D& p2, double offset);
  void SetPointDirection(const Point2D& p, const Point2D& d);
  void SetPointDirectionWithOffset(const Point2D& p, const Point2D& d, double offset);
  // Unit line through p with direction (cos t, sin t): a = sin t, b = -cos t;
  // marked valid with norm 1.
  void SetPointAngle(const Point2D& p, double angle);
  // Then c += offset (moves the line to the left of its direction).
  void SetPointAngleWithOffset(const Point2D& p, double angle, double offset);
  void SetCoefficients(double a, double b, double c);
  void SetInvalid() { validity_ = -1; normCurrent_ = 0; }

  bool IsValid() const;
  double A() const { return a_; }
  double B() const { return b_; }
  double C() const { return c_; }
  void GetCoefficients(double& a, double& b, double& c) const { a = a_; b = b_; c = c_; }

  // -1, 0 or +1: 0 when p is within tol of the line (perpendicular distance).
  int SideOfPoint(const Point2D& p, double tol) const;
  double SignedDistance(const Point2D& p) const;
  double Distance(const Point2D& p) const;
  // v |v| / (a^2 + b^2).
  double SignedSquaredDistance(const Point2D& p) const;
  double SquaredDistance(const Point2D& p) const;
  OptionalPoint2D FootOfPerpendicular(const Point2D& p) const;
  // (x, -(a x + c) / b); not found when b is exactly 0.
  OptionalPoint2D PointAtX(double x) const;
  // Meeting point; not found when either line is degenerate or parallel:
  // |a1 b2 - a2 b1| below tol |(a1, b1)| |(a2, b2)| (the sine of the angle
  // between them below tol, whatever the lengths of the normals).
  OptionalPoint2D Intersect(const ImplicitLine2D& other, double tol) const;
  // With s1, s2 the sides of the segment's ends: s1 s2 < 0 when strict, else
  // s1 s2 <= 0 (so a degenerate line gives true unless strict).
  bool CrossesSegment(const ImplicitSegment2D& segment, bool strict, double tol) const;

  // Divides a, b, c by the norm unless it is exactly 1.
  void Normalize();
  ImplicitLine2D NormalizedCopy() const { ImplicitLine2D l = *this; l.Normalize(); return l; }
  // The parallel through p.
  void MoveThroughPoint(const Point2D& p);
  // The perpendicular through p: (a, b) becomes (-b, a).
  void SetPerpendicularThrough(const Point2D& p);
  // Same line, opposite direction and sides.
  void Negate();
  // Normalised this +/- normalised other (angle bisectors). A degenerate other
  // makes this line degenerate.
  void CombineNormalized(const ImplicitLine2D& other, bool sum);

  // Defined in the contour library (contour/LAContourOps.cpp):
  // the direction (-b, a); its polar angle; a copy combined with other by
  // CombineNormalized (sum: an angle bisector).
  Point2D Direction() const;
  double DirectionAngle() const;
  ImplicitLine2D Combined(const ImplicitLine2D& other, bool sum) const;

 private:
  void Reset() { validity_ = 0; normCurrent_ = 0; }
  void ComputeNorm() const;
  double Value(const Point2D& p) const { return a_ * p.x + b_ * p.y + c_; }

  double a_ = 0.0;
  double b_ = 0.0;
  double c_ = 0.0;
  mutable double sqNorm_ = 0.0;
  mutable double norm_ = 0.0;
  mutable signed char validity_ = -1;  // 0 unchecked, 1 valid, -1 degenerate
  mutable unsigned char normCurrent_ = 0;
};

// A ray from an origin along the line's direction (-b, a), not normalised.
class ImplicitRay2D {
 public:
  ImplicitRay2D() = default;
  void SetOriginDirection(const Point2D& o, const Point2D& d);
  void SetOriginThrough(const Point2D& o, const Point2D& q) { SetOriginDirection(o, q - o); }
  // Direction (cos t, sin t); not marked unit.
  void SetOriginAngle(const Point2D& o, double angle);
  void SetOriginSinCos(const Point2D& o, double s, double c);

  const ImplicitLine2D& Line() const { return line_; }
  Point2D Origin() const { return origin_; }
  Point2D Direction() const { return {-line_.B(), line_.A()}; }
  bool IsValid() const { return line_.IsValid(); }

  // The line's foot; found cleared when it lies behind the origin.
  OptionalPoint2D FootOfPerpendicular(const Point2D& p) const;
  // Crossing with the default tolerance; found cleared when behind the origin
  // (a crossing exactly at the origin counts).
  OptionalPoint2D IntersectLine(const ImplicitLine2D& line) const;
  OptionalPoint2D IntersectRay(const ImplicitRay2D& other) const;
  bool IsAhead(const Point2D& r) const { return (r - origin_).Dot(Direction()) >= 0.0; }

 private:
  ImplicitLine2D line_;
  Point2D origin_;
};

// A segment from start to end on the line through them.
class ImplicitSegment2D {
 public:
  ImplicitSegment2D() = default;
  ImplicitSegment2D(const Point2D& p1, const Point2D& p2) { SetEndpoints(p1, p2); }
  void SetEndpoints(const Point2D& p1, const Point2D& p2);
  void SetStart(const Point2D& p) { SetEndpoints(p, end_); }
  void SetEnd(const Point2D& p) { SetEndpoints(start_, p); }
  // End at start + length (cos t, sin t).
  void SetFromAngle(const Point2D& p, double angle, double length);
  void Reverse();

  Point2D Start() const { return start_; }
  Point2D End() const { return end_; }
  const ImplicitLine2D& Line() const { return line_; }
  bool IsValid() const { return line_.IsValid(); }

  // The line's foot (from coordinate differences about the start); found
  // cleared unless it lies between the ends (inclusive).
  OptionalPoint2D FootOfPerpendicular(const Point2D& p) const;
  // Crossing with the line at tol; found cleared when (r - s).(e - r) < -tol.
  OptionalPoint2D IntersectLine(const ImplicitLine2D& line, double tol) const;
  // Crossing with the default tolerance; found cleared when off the segment
  // or behind the ray's origin.
  OptionalPoint2D IntersectRay(const ImplicitRay2D& ray) const;
  // Crossing with the default parallel tolerance (the sine of the angle
  // between them below 1e-10: not found), computed from coordinate
  // differences about the start; found cleared when (r - s).(e - r) < -tol^2
  // for either segment. tol is taken as given.
  OptionalPoint2D IntersectSegment(const ImplicitSegment2D& other, double tol = 0.0) const;
  // p collinear within tol (IsCollinear2D) and strictly between the ends; a
  // point within tol of an end counts unless excludeEnds. A segment shorter
  // than tol contains only points near its ends.
  bool ContainsPoint(const Point2D& p, double tol, bool excludeEnds) const;

 private:
  bool Between(const Point2D& r, double bound) const { return (r - start_).Dot(end_ - r) >= bound; }

  ImplicitLine2D line_;
  Point2D start_;
  Point2D end_;
};

// ImplicitLine2D::Intersect of the two lines with the default tolerance.
OptionalPoint2D IntersectLines2D(const ImplicitLine2D& l1, const ImplicitLine2D& l2);
// ImplicitSegment2D::IntersectLine with the default tolerance.
OptionalPoint2D IntersectLineSegment2D(const ImplicitLine2D& line, const ImplicitSegment2D& segment);
