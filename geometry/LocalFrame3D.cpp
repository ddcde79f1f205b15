/*
 * Builds orthonormal frames, with the rows of transform.m as the x, y and z axes and transform.t
 * as the origin, from three points or from a normal. When a length falls below tolerance, a
 * builder falls back through ResetAt to an identity frame at the origin with valid 0. Rotations
 * and mappings through another Affine3D take the frame's global origin and axis end points, move
 * them, and rebuild with SetFromThreePoints, so the result is orthonormal again and shares its
 * failure rule. Equality compares those points within tolerance, placement passes through YXZ
 * Euler angles, and Circumcentre3D uses two frames to reduce a 3D triangle to a 2D line crossing.
 */
#include "geometry/LocalFrame3D.h"

#include <cmath>

LocalFrame3D& LocalFrame3D::SetFromThreePoints(const Point3D& origin, const Point3D& xpoint,
                                               const Point3D& xypoint) {
  // A zero length is refused even under a tolerance of 0 (no division by 0).
  Point3D x = xpoint - origin;
  double len = x.Length();
  if (!(len >= tolerance) || len == 0.0) return ResetAt(origin);  // also NaN
  x /= len;
  // z is normal to the plane of the three points; its length is the distance of xypoint from the x
  // axis, so collinear points fail the next test.
  Point3D z = x.Cross(xypoint - origin);
  len = z.Length();
  if (!(len >= tolerance) || len == 0.0) return ResetAt(origin);
  z /= len;
  transform.m.row[0] = x;
  // z and x are unit and perpendicular, so z x x is already unit. Example: origin 0, xpoint (2, 0,
  // 0), xypoint (5, 3, 0) give x (1, 0, 0), z (0, 0, 3) scaled to (0, 0, 1), and y (0, 1, 0).
  transform.m.row[1] = z.Cross(x);
  transform.m.row[2] = z;
  transform.t = origin;
  valid = 1;
  return *this;
}

LocalFrame3D& LocalFrame3D::SetFromNormal(const Point3D& origin, const Point3D& n) {
  const double t = tolerance;
  const double horizontal = n.x * n.x + n.y * n.y;
  // A horizontal part of exactly 0 is vertical whatever the tolerance.
  if (t * t > horizontal || horizontal == 0.0) {
    ResetAt(origin);
    valid = 1;
    // A downward normal flips y and z, a half turn about x, so the frame stays right-handed with z
    // pointing down.
    if (n.z < 0.0) {
      transform.m.row[1].y = -1.0;
      transform.m.row[2].z = -1.0;
    }
    return *this;
  }
  // v is horizontal and perpendicular to n, so it lies in the plane normal to n.
  Point3D v(n.y, -n.x, 0.0);
  if (v.Cross(Point3D::UnitZ).Dot(n) < 0.0) v = -v;
  double len = v.Length();
  if (!(len >= t) || len == 0.0) return ResetAt(origin);
  const Point3D x = v / len;
  Point3D y = n.Cross(x);
  len = y.Length();
  if (!(len >= t) || len == 0.0) return ResetAt(origin);
  y /= len;
  transform.m.row[0] = x;
  transform.m.row[1] = y;
  // With x unit and perpendicular to n, x x (n x x) / |n| is n / |n|, so z is n scaled to unit
  // length.
  transform.m.row[2] = x.Cross(y);
  transform.t = origin;
  valid = 1;
  return *this;
}

LocalFrame3D& LocalFrame3D::ResetAt(const Point3D& origin) {
  valid = 0;
  // Returns *this so that the builders can return it directly as their failure result.
  transform.SetIdentity();
  transform.t = origin;
  return *this;
}

const LocalFrame3D& LocalFrame3D::GetAxisPoints(Point3D* x, Point3D* y, Point3D* z) const {
  if (x) *x = ToGlobal(Point3D::UnitX);
  if (y) *y = ToGlobal(Point3D::UnitY);
  if (z) *z = ToGlobal(Point3D::UnitZ);
  return *this;
}

const LocalFrame3D& LocalFrame3D::GetFramePoints(Point3D* origin, Point3D* x, Point3D* y, Point3D* z) const {
  if (origin) *origin = ToGlobal(Point3D::Zero);
  return GetAxisPoints(x, y, z);
}

bool LocalFrame3D::operator==(const LocalFrame3D& other) const {
  if (this == &other) return true;
  if ((valid != 0) != (other.valid != 0)) return false;
  // Two invalid frames are equal whatever their origins; the comparison uses this frame's
  // tolerance, not other's.
  if (valid == 0) return true;
  Point3D a[4], b[4];
  GetFramePoints(&a[0], &a[1], &a[2], &a[3]);
  other.GetFramePoints(&b[0], &b[1], &b[2], &b[3]);
  for (int i = 0; i < 4; ++i) {
    const Point3D d = a[i] - b[i];
    if (!(std::fabs(d.x) <= tolerance && std::fabs(d.y) <= tolerance && std::fabs(d.z) <= tolerance))
      return false;
  }
  return true;
}

namespace {
// Turns the frame's x and y end points about its origin with the vector map
// `turn` and rebuilds the frame from them.
template <typename Turn>
void TurnFrame(LocalFrame3D& f, const Turn& turn) {
  Point3D a, b;
  f.GetAxisPoints(&a, &b, nullptr);
  const Point3D o = f.ToGlobal(Point3D::Zero);
  // Moving the end points relative to o turns the frame about an axis through its own origin; a
  // degenerate result resets the frame.
  f.SetFromThreePoints(o, turn(a - o) + o, turn(b - o) + o);
}
}  // namespace

void LocalFrame3D::RotateAboutX(const RotationAboutX& r) {
  if (!IsValid()) return;
  TurnFrame(*this, [&r](const Point3D& v) { return r.Apply(v); });
}

void LocalFrame3D::RotateAboutY(const RotationAboutY& r) {
  if (!IsValid()) return;
  TurnFrame(*this, [&r](const Point3D& v) { return r.Apply(v); });
}

void LocalFrame3D::RotateAboutZ(const RotationAboutZ& r) {
  if (!IsValid()) return;
  TurnFrame(*this, [&r](const Point3D& v) { return r.Apply(v); });
}

void LocalFrame3D::Rotate(double s, double c, int axis) {
  // s and c are the sine and cosine; an axis outside 0..2 leaves the frame unchanged.
  switch (axis) {
    case 0: RotateAboutX(RotationAboutX(s, c)); break;
    case 1: RotateAboutY(RotationAboutY(s, c)); break;
    case 2: RotateAboutZ(RotationAboutZ(s, c)); break;
    default: break;
  }
}

void LocalFrame3D::Rotate(double angle, int axis) {
  if (axis < 0 || axis > 2) return;
  Rotate(std::sin(angle), std::cos(angle), axis);
}

void LocalFrame3D::RotateAboutAxis(double angle, const Point3D& direction) {
  Matrix3D m;
  Matrix3D::SetAxisAngleRotation(direction, std::sin(angle), std::cos(angle), m);
  TurnFrame(*this, [&m](const Point3D& v) { return m.Apply(v); });
}

void LocalFrame3D::MapToLocalOf(const Affine3D& t) {
  std::vector<Point3D> pts(4);
  GetFramePoints(&pts[0], &pts[1], &pts[2], &pts[3]);
  // The points move as points and the frame is rebuilt from the first three, so the result is
  // orthonormal whatever the linear part of t is.
  TransformPointsToLocal(pts, t);
  SetFromThreePoints(pts[0], pts[1], pts[2]);
}

void LocalFrame3D::MapToGlobalOf(const Affine3D& t) {
  std::vector<Point3D> pts(4);
  GetFramePoints(&pts[0], &pts[1], &pts[2], &pts[3]);
  TransformPointsToGlobal(pts, t);
  SetFromThreePoints(pts[0], pts[1], pts[2]);
}

void LocalFrame3D::GetPlacement(FramePlacement3D& out) const {
  // The rotation block goes out as YXZ Euler angles and the translation as the origin;
  // FromPlacement builds the matrix back from them.
  transform.m.GetEulerYXZ(&out.a1, &out.a2, &out.a3);
  out.origin = transform.t;
}

LocalFrame3D LocalFrame3D::FromPlacement(const FramePlacement3D& placement) {
  LocalFrame3D f;
  Matrix3D m;
  m.SetEulerYXZ(placement.a1, placement.a2, placement.a3);
  Affine3D::SetLinearThenTranslate(m, placement.origin, f.transform);
  return f;
}

void TransformPointsToLocal(std::vector<Point3D>& points, const Affine3D& t) {
  for (Point3D& p : points) t.InverseTransformPointInPlace(p);
}

void TransformPointsToGlobal(std::vector<Point3D>& points, const Affine3D& t) {
  for (Point3D& p : points) t.TransformPointInPlace(p);
}

Point3D Circumcentre3D(const Point3D& p0, const Point3D& p1, const Point3D& p2, double minDet) {
  // Both frames lie in the triangle's plane, P with x along p0p1 and Q with x along p0p2, so each
  // bisector is the line through a midpoint of local x values, parallel to that frame's y.
  const LocalFrame3D P(p0, p1, p2);
  const LocalFrame3D Q(p0, p2, p1);
  // Perpendicular bisector of p0p1 in P: x = m1, through (m1, 1) and (m1, -1).
  const double m1 = 0.5 * (P.ToLocal(p0).x + P.ToLocal(p1).x);
  const Point3D a1(m1, 1.0, 0.0), a2(m1, -1.0, 0.0);
  // Bisector of p0p2, built in Q and carried into P.
  const double m2 = 0.5 * (Q.ToLocal(p0).x + Q.ToLocal(p2).x);
  // Two points of the Q bisector carried into P, where they share P's plane with the first
  // bisector.
  const Point3D b1 = P.ToLocal(Q.ToGlobal(Point3D(m2, 1.0, 0.0)));
  const Point3D b2 = P.ToLocal(Q.ToGlobal(Point3D(m2, -1.0, 0.0)));
  auto line = [](const Point3D& u, const Point3D& v, double& A, double& B, double& C) {
    A = v.y - u.y;
    B = u.x - v.x;
    C = u.x * (u.y - v.y) + u.y * (v.x - u.x);
  };
  double A1, B1, C1, A2, B2, C2;
  line(a1, a2, A1, B1, C1);
  line(b1, b2, A2, B2, C2);
  const double det = A1 * B2 - A2 * B1;
  // Parallel bisectors, or any |det| not above minDet (NaN included), return p0. Example: (0,0,0),
  // (2,0,0), (0,2,0) give the bisectors x = 1 and y = 1, det -4 and the centre (1, 1, 0).
  if (minDet < std::fabs(det)) {
    return P.ToGlobal(Point3D((B1 * C2 - B2 * C1) / det, (C1 * A2 - C2 * A1) / det, 0.0));
  }
  return p0;
}
