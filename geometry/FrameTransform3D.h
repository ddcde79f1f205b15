#pragma once
// FrameTransform3D: a general affine frame (three axes that need not be unit or
// orthogonal, and an origin) kept together with its inverse, computed once when
// the frame is set. ToLocal is the exact inverse of ToGlobal for any
// non-singular axes.
//
// A failed construction (an axis shorter than the tolerance when normalising,
// or axes whose matrix is singular, |det| < 2^-52) leaves the translation-only
// frame: valid 0, ToGlobal(q) = q + o, ToLocal(p) = p - o.

#include "geometry/Affine3D.h"
#include "geometry/Point3D.h"

struct FrameTransform3D {
  Affine3D forward;            // frame coordinates -> global
  Affine3D inverse;            // global -> frame coordinates
  int valid = 1;
  unsigned char normalise = 1;  // axes scaled to unit length by the last SetFromAxes
  double tolerance = 1e-10;     // shortest axis accepted when normalising

  // Identity, valid.
  FrameTransform3D() = default;
  // SetFromAxes on copies of the three axes.
  FrameTransform3D(const Point3D& origin, const Point3D& x, const Point3D& y, const Point3D& z, bool normaliseAxes);

  // Sets both blocks from the origin and the axes. When normalising, scales the
  // caller's vectors in place, x then y then z (an axis shorter than the
  // tolerance stops the build, leaving the ones already scaled). Returns *this.
  FrameTransform3D& SetFromAxes(const Point3D& origin, Point3D& x, Point3D& y, Point3D& z, bool normaliseAxes);
  // z = x cross y from the unscaled axes, then SetFromAxes on copies.
  FrameTransform3D& SetFromTwoAxes(const Point3D& origin, const Point3D& x, const Point3D& y, bool normaliseAxes);

  // valid 0; forward identity at origin, inverse identity at -origin.
  void ResetAt(const Point3D& origin);

  // Rows x, y, z of the forward block and its origin; null outputs skipped.
  void GetAxes(Point3D* origin, Point3D* x, Point3D* y, Point3D* z) const;
  bool IsValid() const { return valid != 0; }

  Point3D ToLocal(const Point3D& p) const { return inverse.TransformPoint(p); }
  Point3D ToGlobal(const Point3D& q) const { return forward.TransformPoint(q); }

  // Stores tol when it is 0 or more (a negative or NaN value is ignored);
  // returns the tolerance in force.
  double SetTolerance(double tol) {
    if (tol >= 0.0) tolerance = tol;
    return tolerance;
  }
};
