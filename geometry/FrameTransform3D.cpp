/*
 * Builds an affine frame from an origin and three axes, which may first be normalised, and keeps
 * both the forward map and its inverse. When an axis is shorter than tolerance or the inverse
 * fails, the frame is reset to the identity moved to the origin, with valid 0. SetFromTwoAxes
 * derives z as x cross y. GetAxes reads the axes back as the rows of the forward matrix.
 */
#include "geometry/FrameTransform3D.h"

#include <initializer_list>

FrameTransform3D::FrameTransform3D(const Point3D& origin, const Point3D& x, const Point3D& y, const Point3D& z,
                                   bool normaliseAxes) {
  // These are copies because SetFromAxes divides its axis arguments in place.
  Point3D cx = x, cy = y, cz = z;
  SetFromAxes(origin, cx, cy, cz, normaliseAxes);
}

FrameTransform3D& FrameTransform3D::SetFromAxes(const Point3D& origin, Point3D& x, Point3D& y, Point3D& z,
                                                bool normaliseAxes) {
  normalise = normaliseAxes ? 1 : 0;
  if (normaliseAxes) {
    for (Point3D* axis : {&x, &y, &z}) {
      const double len = axis->Length();
      // When an axis fails here, the axes divided before it stay normalised in the caller's
      // variables.
      if (!(len >= tolerance)) {  // also NaN
        ResetAt(origin);
        return *this;
      }
      *axis /= len;
    }
  }
  forward.m = Matrix3D(x, y, z);
  forward.t = origin;
  // A non-zero answer from Inverse is treated as failure and resets the frame.
  if (Affine3D::Inverse(forward, inverse) != 0) {
    ResetAt(origin);
    return *this;
  }
  // valid becomes 1 only when both the normalisation and the inversion have passed.
  valid = 1;
  return *this;
}

FrameTransform3D& FrameTransform3D::SetFromTwoAxes(const Point3D& origin, const Point3D& x, const Point3D& y,
                                                   bool normaliseAxes) {
  // Without normalisation, z keeps the length |x| |y| sin of the angle between them.
  Point3D cx = x, cy = y, cz = x.Cross(y);
  return SetFromAxes(origin, cx, cy, cz, normaliseAxes);
}

void FrameTransform3D::ResetAt(const Point3D& origin) {
  valid = 0;
  forward.SetIdentity();
  forward.t = origin;
  inverse.SetIdentity();
  // The inverse of a pure translation by origin is the translation by -origin.
  inverse.t = -origin;
}

void FrameTransform3D::GetAxes(Point3D* origin, Point3D* x, Point3D* y, Point3D* z) const {
  if (x) *x = forward.m.row[0];
  if (y) *y = forward.m.row[1];
  if (z) *z = forward.m.row[2];
  if (origin) *origin = forward.t;
}
