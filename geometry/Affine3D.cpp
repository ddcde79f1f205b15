/*
 * Implements the Affine3D compositions and inverses for row-vector maps p*M + t. Composing A then
 * B multiplies A.M by B.M and carries A's origin through B. The inverses invert or transpose the
 * linear part and send the negated origin through it.
 */
#include "geometry/Affine3D.h"

void Affine3D::Multiply(const Affine3D& a, const Affine3D& b, Affine3D& out) {
  Matrix3D::Multiply(a.m, b.m, out.m);
  // A's origin passes through B's linear part before B's translation is added: p*A.M*B.M + A.t*B.M
  // + B.t.
  out.t = b.m.Apply(a.t) + b.t;
}

void Affine3D::MultiplyMatrix(const Affine3D& a, const Matrix3D& r, Affine3D& out) {
  Matrix3D::Multiply(a.m, r, out.m);
  out.t = r.Apply(a.t);
}

void Affine3D::SetTranslation(const Point3D& p, Affine3D& out) {
  out.m.SetIdentity();
  out.t = p;
}

void Affine3D::SetLinear(const Matrix3D& linear, Affine3D& out) {
  out.m = linear;
  out.t = Point3D::Zero;
}

void Affine3D::SetLinearThenTranslate(const Matrix3D& linear, const Point3D& p, Affine3D& out) {
  out.m = linear;
  out.t = p;
}

void Affine3D::SetTranslateThenLinear(const Point3D& p, const Matrix3D& linear, Affine3D& out) {
  out.m = linear;
  // Example: p = (1, 0, 0) with M doubling every axis gives t = (2, 0, 0), so q maps to (q + p)*M.
  out.t = linear.Apply(p);
}

void Affine3D::ThenTranslate(const Affine3D& a, const Point3D& p, Affine3D& out) {
  out = a;
  out.t = a.t + p;
}

void Affine3D::TranslateThen(const Point3D& p, const Affine3D& a, Affine3D& out) {
  out = a;
  out.t = a.t + a.m.Apply(p);
}

void Affine3D::SetRotationBetween(const Point3D& a, const Point3D& b, const Point3D& centre, Affine3D& out) {
  Point3D n = a.Cross(b);
  // The negated test also sends a NaN cross product to the identity.
  if (!(n.Dot(n) >= 1e-12)) {
    out.SetIdentity();
    return;
  }
  n.Normalize();
  const double angle = a.AngleTo(b);
  Matrix3D r;
  Matrix3D::SetAxisAngleRotation(n, std::sin(angle), std::cos(angle), r);
  out.m = r;
  // t = centre - centre*R keeps the centre fixed, since centre*R + t = centre.
  out.t = centre - r.Apply(centre);
}

short Affine3D::Inverse(const Affine3D& a, Affine3D& out) {
  const Point3D p = -a.t;
  const short result = a.m.Invert(out.m);
  // Solving q = p*M + t gives p = (q - t)*M^-1, so the origin is the negated translation times the
  // inverse.
  out.t = out.m.Apply(p);
  return result;
}

short Affine3D::InverseOrCopy(const Affine3D& a, Affine3D& out) {
  out.SetIdentity();
  // Any non-zero result from Invert counts as singular.
  if (a.m.Invert(out.m) != 0) {
    out = a;
    return -1;
  }
  out.t = out.m.Apply(-a.t);
  return 0;
}

void Affine3D::RigidInverse(const Affine3D& a, Affine3D& out) {
  a.m.Transpose(out.m);
  // The transpose equals the inverse only when the axes are orthonormal.
  out.t = out.m.Apply(-a.t);
}
