#pragma once
// Arc3D: a circular arc in space through three points, from start (parameter
// 0) through a point "through" to end (parameter 1).
//
// Derived data (Compute): the centre of the circle through the three points,
// the radius |centre - start|, and the frame with its origin at the centre,
// its x axis towards the start and its z axis along
// -(end - start) x (through - end) normalised, so that, counter-clockwise about
// z from the start, the arc passes the through point before the end; the
// sweep is the end's angle in that frame, in [0, 2 pi). Example: start
// (1, 0, 0), end (-1, 0, 0), through (0, 1, 0) give the global frame and sweep
// pi; start (1, 0, 0), end (0, 1, 0), through (-1, 0, 0) give z = (0, 0, -1)
// and sweep 3 pi / 2.
//
// The arc is valid when the three points span a plane and their circumcentre
// can be formed with the arc's tolerance. Every query of an invalid arc
// answers 0, false, (0, 0, 0), the start as centre, or no intersection.
// Compute does not record its verdict, so each query recomputes the derived
// data from the three points (they are mutable caches: one arc must not be
// queried from two threads at once). Nothing throws.

#include <cstdint>

#include "geometry/LocalFrame3D.h"
#include "geometry/Plane3D.h"
#include "geometry/Point3D.h"
#include "geometry/Segment3D.h"

class Arc3D {
 public:
  static constexpr double kDefaultTolerance = 1.1920928955078125e-7;  // 2^-23

  // Reset.
  Arc3D() { Reset(); }
  // Set.
  Arc3D(const Point3D& start, const Point3D& end, const Point3D& through, double tolerance) {
    Set(start, end, through, tolerance);
  }

  // Validity unknown, all points and the centre (0, 0, 0), tolerance 2^-23,
  // sweep and radius 0, frame axes and origin the identity.
  void Reset();
  // Reset, then the tolerance (negative: 2^-23) and the three points.
  void Set(const Point3D& start, const Point3D& end, const Point3D& through, double tolerance);

  // The stored verdict when known, else Compute.
  bool IsValid() const;
  // Derives centre, frame, sweep and radius from the three points. False when
  // the points span no plane (collinear or coincident), when the circumcentre
  // fails (the points' 2D triangle has an area at most the tolerance), or when
  // no frame can be built on the centre; the derived fields are then
  // meaningless.
  bool Compute() const;

  const Point3D& Start() const { return start_; }
  const Point3D& End() const { return end_; }
  const Point3D& Through() const { return through_; }
  double Tolerance() const { return tolerance_; }
  // IsValid, then the frame.
  const LocalFrame3D& Frame() const;
  // The centre when valid, else the start.
  Point3D Centre() const;
  // The radius when valid, else 0.
  double Radius() const;
  // The sweep in [0, 2 pi) when valid, else 0.
  double Sweep() const;
  // (end - start) x (through - end) when valid, else (0, 0, 0).
  Point3D Normal() const;
  // The plane through start, end and through when valid, else the degenerate
  // default plane.
  Plane3D Plane() const;

  // a / sweep, a the angle of q's 2D frame coordinates in (-pi, pi], moved by
  // 2 pi when below -tolerance. 0 when not valid.
  double ParameterOf(const Point3D& q) const;
  // (radius, 0) turned by u * sweep in the frame, as a global point; (0, 0, 0)
  // when not valid.
  Point3D PointAt(double u) const;
  // q within the tolerance of the arc's plane and of its circle, with the
  // parameter u in (-t, 1 + t), or (t, 1 - t) when strict (t the tolerance,
  // read here as a parameter bound as well).
  bool ContainsPoint(const Point3D& q, bool strict) const;
  // The box of the three points widened by the circle's extreme points along
  // each global axis that the arc contains. False, outputs untouched, when not
  // valid.
  bool BoundingBox(Point3D& min, Point3D& max) const;
  // The points of the segment on the arc (count 0 to 2). A segment lying in
  // the arc's plane (both ends closer than the tolerance) meets the circle as
  // a tangent (the foot of the centre) or a secant (two points); one crossing
  // the plane meets it at most at its trace. Each point must lie on the
  // segment and on the arc, with the strict flag.
  PointPair3D IntersectSegment(const Segment3D& segment, bool strict) const;
  // Arcs are not intersected with each other: always count 0, both points
  // (0, 0, 0).
  PointPair3D IntersectArc(const Arc3D& other, bool strict) const;

 private:
  Point3D start_;
  Point3D end_;
  Point3D through_;
  double tolerance_ = kDefaultTolerance;
  std::int8_t validity_ = 0;  // 0 unknown; otherwise its sign is the verdict
  mutable Point3D centre_;
  mutable double sweep_ = 0.0;
  mutable double radius_ = 0.0;
  mutable LocalFrame3D frame_;
};
