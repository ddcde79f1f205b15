/*
 * Keeps a coordinate-system record current per thread and converts points between global
 * coordinates and that record's plane, cylindrical, conical or Cartesian system. DefineCoordSystem
 * zeroes the current record, dispatches to the kind's builder and zeroes the record again on
 * failure. Every converter reads Cur() at call time, so whichever record is selected decides the
 * mapping. Kinds 5 and 6 first build a plane frame and then derive Cartesian axes through the
 * plane converters, so these steps must run in that order on the same record. MapAngleAboutAxis
 * switches between two scratch records and then reselects the caller's.
 */
#include "geometry/CoordSystem.h"

#include <cmath>

#include "geometry/GeomTolerance.h"
#include "geometry/GeometryState.h"
#include "geometry/ScalarHelpers.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The calling thread's current record (GeometryState.h).
CoordSystemRecord& Cur() { return GeometryThread().Current(); }

double Tol() { return GetGeomTolerance(); }

Point3D Mul(const double* m, const Point3D& v) {
  return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
          m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

// Shared definition of the cylindrical, conical and axes blocks.
enum class AxesKind { Cylinder, Cone, Axes };

int16_t DefineAxesBlock(AxesKind which, const Point3D& o, const Point3D& p1, const Point3D& p2,
                        const Point3D& p3) {
  CoordSystemRecord& r = Cur();
  // The three kinds share one builder, and these references choose which block of the record it
  // writes.
  double* M = which == AxesKind::Cylinder ? r.cylM : (which == AxesKind::Cone ? r.coneM : r.axesM);
  double* N = which == AxesKind::Cylinder ? r.cylN : (which == AxesKind::Cone ? r.coneN : r.axesN);
  Point3D& origin = which == AxesKind::Cylinder ? r.cylOrigin
                                                : (which == AxesKind::Cone ? r.coneOrigin : r.axesOrigin);
  origin = o;
  Point3D a1 = p1 - o;
  if (a1.Length() < Tol()) return -1;
  if (which == AxesKind::Cylinder) r.cylRadius = a1.Length();
  Point3D a2 = p2 - o;
  if (a2.Length() < Tol()) return -1;
  Point3D a3 = p3 - o;
  // With a height below the tolerance the cone is flat: its half-angle is pi/2 and its axis is
  // taken normal to a1 and a2.
  if (which == AxesKind::Cone) {
    r.coneHeight = a3.Length();
    if (std::fabs(r.coneHeight) < Tol()) {
      r.coneHalfAngle = kPi / 2;
      a3 = a1.Cross(a2);
    } else {
      r.coneHalfAngle = SignedAtan2(a1.Length(), a3.Length());
    }
  } else if (a3.Length() < Tol()) {
    a3 = a1.Cross(a2);
  }
  // The axes are scaled to unit length but not made orthogonal, so N is a general inverse of M
  // rather than its transpose.
  NormalizeVector3(a1.x, a1.y, a1.z);
  NormalizeVector3(a2.x, a2.y, a2.z);
  NormalizeVector3(a3.x, a3.y, a3.z);
  const Point3D cols[3] = {a1, a2, a3};
  for (int c = 0; c < 3; ++c) {
    M[0 * 3 + c] = cols[c].x;
    M[1 * 3 + c] = cols[c].y;
    M[2 * 3 + c] = cols[c].z;
  }
  // The status comes from InvertMatrix3x3: 0, or -1 when the unit axes are nearly coplanar.
  return static_cast<int16_t>(InvertMatrix3x3(M, N));
}

// Kinds 5 and 6 after their plane is defined: x towards p1, y a right angle
// further about the plane's normal, z the normal.
int16_t AxesFromPlane(const Point3D& o, const Point3D& p1) {
  // This relies on the plane frame just defined on this record. d is p1 in plane coordinates,
  // (-d.y, d.x) turns it a right angle about the normal, and the plane point (0, 0, 1) lies one
  // unit along the normal from o.
  const Point3D d = ToCoordSystem(p1);
  const Point3D q2 = FromCoordSystem(Point3D(-d.y, d.x, 0.0));
  const Point3D q3 = FromCoordSystem(Point3D(0.0, 0.0, 1.0));
  return DefineAxesSystem(o, p1, q2, q3);
}

}  // namespace

void SelectCoordSystem(CoordSystemRecord* record) { GeometryThread().currentRecord = record; }

CoordSystemRecord* CurrentCoordSystem() { return &Cur(); }

int16_t DefineCoordSystem(int16_t kind, const Point3D* points) {
  CoordSystemRecord& r = Cur();
  // A failed definition must never map through stale or partly written data:
  // start from a zeroed record and fall back to kind 0 on failure.
  r = CoordSystemRecord{};
  r.kind = kind;
  int16_t status = -1;
  // points must hold three entries for kind 1, four for kinds 2 to 4 and two for kinds 5 and 6.
  if (kind >= 1 && kind <= 4) {
    if (kind == 1) status = DefinePlaneSystem(points[0], points[1], points[2]);
    if (kind == 2) status = DefineCylindricalSystem(points[0], points[1], points[2], points[3]);
    if (kind == 3) status = DefineConicalSystem(points[0], points[1], points[2], points[3]);
    if (kind == 4) status = DefineAxesSystem(points[0], points[1], points[2], points[3]);
  } else if (kind == 5) {
    status = DefinePlaneSystem(points[0], points[1], points[2]);
    if (status == 0) status = AxesFromPlane(points[0], points[1]);
  } else if (kind == 6) {
    const Point3D& o = points[0];
    // This is a plane containing o->p1 and the vertical. When p1 - o is itself vertical, that
    // plane fails with 1 and a plane through the -x direction is used instead.
    status = DefinePlaneSystem(o, points[1], o + Point3D(0, 0, 1));
    if (status != 0) status = DefinePlaneSystem(o, points[1], o - Point3D(1, 0, 0));
    if (status == 0) status = AxesFromPlane(o, points[1]);
  }
  // DefinePlaneSystem sets kind 1 along the way, so the requested kind is written back here.
  r.kind = kind;
  if (status != 0) {
    r = CoordSystemRecord{};
  }
  return status;
}

int16_t DefinePlaneSystem(const Point3D& o, const Point3D& p1, const Point3D& p2) {
  const Point3D n = (p1 - o).Cross(p2 - o);
  // Status 1 means the sum of the normal's absolute components is below the tolerance, that is, o,
  // p1 and p2 are collinear or coincident.
  if (std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z) < Tol()) return 1;
  Cur().kind = 1;
  PlaneFrameFromNormal(n.x, n.y, n.z);
  Cur().planeOrigin = o;
  return 0;
}

int16_t DefineCylindricalSystem(const Point3D& o, const Point3D& p1, const Point3D& p2, const Point3D& p3) {
  return DefineAxesBlock(AxesKind::Cylinder, o, p1, p2, p3);
}
int16_t DefineConicalSystem(const Point3D& o, const Point3D& p1, const Point3D& p2, const Point3D& p3) {
  return DefineAxesBlock(AxesKind::Cone, o, p1, p2, p3);
}
int16_t DefineAxesSystem(const Point3D& o, const Point3D& p1, const Point3D& p2, const Point3D& p3) {
  return DefineAxesBlock(AxesKind::Axes, o, p1, p2, p3);
}

void PlaneFrameFromNormal(double a, double b, double c) {
  double* m = Cur().planeAxes;
  if (a == 0.0 && b == 0.0 && c == 0.0) c = 1.0;
  const double len = std::sqrt(a * a + b * b + c * c);
  a /= len;
  b /= len;
  c /= len;
  // e is the horizontal length of the unit normal. Near vertical it is recomputed from a and b,
  // avoiding the cancellation in 1 - c^2.
  double e = std::sqrt(std::fabs(1.0 - c * c));
  Point3D X = Point3D::UnitX, Y = Point3D::UnitY, Z = Point3D::UnitZ;
  bool vertical = false;
  if (1.0 - c * c < Tol()) {
    e = std::sqrt(a * a + b * b);
    vertical = std::fabs(e) < Tol();  // global axes, also for a normal pointing down
  }
  if (!vertical) {
    // x is horizontal and at right angles to the normal, and y completes a right-handed frame.
    // Example: normal (1, 0, 0) gives x (0, 1, 0), z (1, 0, 0) and y (0, 0, 1).
    X = Point3D(-b / e, a / e, 0.0);
    Z = Point3D(a, b, c);
    Y = Z.Cross(X);
  }
  // Rows per global coordinate in the order x, z, y.
  const Point3D axes[3] = {X, Y, Z};
  for (int k = 0; k < 3; ++k) {
    m[0 * 3 + k] = axes[k].x;
    m[1 * 3 + k] = axes[k].z;
    m[2 * 3 + k] = axes[k].y;
  }
}

namespace {
Point3D PlaneAxis(int k) {
  const double* m = Cur().planeAxes;
  // Reads the stored x, z, y row order back into an (x, y, z) axis.
  return {m[0 * 3 + k], m[2 * 3 + k], m[1 * 3 + k]};
}
}  // namespace

Point3D GlobalToPlane(const Point3D& p) {
  const Point3D v = p - Cur().planeOrigin;
  // The axes are orthonormal, so a dot product with each one inverts PlaneToGlobal.
  return {PlaneAxis(0).Dot(v), PlaneAxis(1).Dot(v), PlaneAxis(2).Dot(v)};
}

Point3D PlaneToGlobal(const Point3D& q) {
  return Cur().planeOrigin + q.x * PlaneAxis(0) + q.y * PlaneAxis(1) + q.z * PlaneAxis(2);
}

Point3D GlobalToCylindrical(const Point3D& p) {
  const CoordSystemRecord& r = Cur();
  const Point3D l = Mul(r.cylN, p - r.cylOrigin);
  const double rho = std::sqrt(l.x * l.x + l.y * l.y);
  const double theta = rho >= Tol() ? SignedAtan2(l.y, l.x) : 0.0;
  // This is arc length at radius rho, lifted into [0, 2 pi rho) for negative angles. The third
  // output is the offset from the reference radius, so radius 3 with R = 2 gives 1.
  double x = rho * theta;
  if (x < 0.0) x += 2.0 * kPi * rho;
  return {x, l.z, rho - r.cylRadius};
}

Point3D CylindricalToGlobal(const Point3D& q) {
  const CoordSystemRecord& r = Cur();
  const double rho = q.z + r.cylRadius;
  // On the axis the angle is set to 0 rather than dividing by a near-zero radius.
  const double theta = std::fabs(rho) > Tol() ? q.x / rho : 0.0;
  return r.cylOrigin + Mul(r.cylM, Point3D(rho * std::cos(theta), rho * std::sin(theta), q.y));
}

Point3D GlobalToConical(const Point3D& p) {
  const CoordSystemRecord& r = Cur();
  const Point3D l = Mul(r.coneN, p - r.coneOrigin);
  const double rho = std::sqrt(l.x * l.x + l.y * l.y);
  const double sa = std::sin(r.coneHalfAngle), ca = std::cos(r.coneHalfAngle);
  // s = rho cot(alpha) + z, which ConicalToGlobal inverts as z = s - radius cos(alpha) with radius
  // = rho / sin(alpha).
  const double s = (rho * ca + l.z * sa) / sa;
  double radius = 0.0, theta = kPi;
  // On the axis the radius stays 0, so the point maps to (0, 0, s - H) whatever its angle.
  if (rho >= Tol()) {
    radius = rho / sa;
    theta = SignedAtan2(l.y, l.x);
  }
  return {radius * std::cos(theta), radius * std::sin(theta), s - r.coneHeight};
}

Point3D ConicalToGlobal(const Point3D& q) {
  const CoordSystemRecord& r = Cur();
  const double s = q.z + r.coneHeight;
  const double radius = std::sqrt(q.x * q.x + q.y * q.y);
  const double theta = radius >= Tol() ? SignedAtan2(q.y, q.x) : 0.0;
  const double sa = std::sin(r.coneHalfAngle), ca = std::cos(r.coneHalfAngle);
  return r.coneOrigin + Mul(r.coneM, Point3D(radius * sa * std::cos(theta), radius * sa * std::sin(theta),
                                             s - radius * ca));
}

Point3D GlobalToAxes(const Point3D& p) { return Mul(Cur().axesN, p - Cur().axesOrigin); }

Point3D AxesToGlobal(const Point3D& q) { return Cur().axesOrigin + Mul(Cur().axesM, q); }

Point3D ToCoordSystem(const Point3D& p) {
  switch (Cur().kind) {
    case 1: return GlobalToPlane(p);
    case 2: return GlobalToCylindrical(p);
    case 3: return GlobalToConical(p);
    case 4: case 5: case 6: return GlobalToAxes(p);
    default: return p;
  }
}

Point3D FromCoordSystem(const Point3D& q) {
  switch (Cur().kind) {
    case 1: return PlaneToGlobal(q);
    case 2: return CylindricalToGlobal(q);
    case 3: return ConicalToGlobal(q);
    case 4: case 5: case 6: return AxesToGlobal(q);
    default: return q;
  }
}

void NormalizeVector3(double& x, double& y, double& z) {
  const double len = std::sqrt(x * x + y * y + z * z);
  // Vectors no longer than the tolerance are left as they are, so a zero axis stays zero.
  if (std::fabs(len) > Tol()) {
    x /= len;
    y /= len;
    z /= len;
  }
}

int InvertMatrix3x3(const double* a, double* result) {
  const double det = a[0] * a[4] * a[8] + a[3] * a[7] * a[2] + a[6] * a[1] * a[5] -
                     a[6] * a[4] * a[2] - a[0] * a[7] * a[5] - a[3] * a[1] * a[8];
  // Written as !(>=) so that a NaN determinant also fails, leaving result untouched.
  if (!(std::fabs(det) >= Tol())) return -1;
  double tmp[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Cyclic indices give each cofactor with its sign built in, so no (-1)^(i+j) factor is
      // needed, and storing at [j][i] transposes them into the adjugate. For the identity, det = 1
      // and entry (0,0) = a4 a8 - a5 a7 = 1.
      const double c = a[((i + 1) % 3) * 3 + (j + 1) % 3] * a[((i + 2) % 3) * 3 + (j + 2) % 3] -
                       a[((i + 1) % 3) * 3 + (j + 2) % 3] * a[((i + 2) % 3) * 3 + (j + 1) % 3];
      tmp[j * 3 + i] = c / det;
    }
  // Writing through tmp lets result be the same array as a.
  for (int k = 0; k < 9; ++k) result[k] = tmp[k];
  return 0;
}

void MapAngleAboutAxis(const Point3D& A, const Point3D& B, double angle, const PointMapping& mapping,
                       double* result) {
  if (!result) return;
  *result = angle;
  CoordSystemRecord* previous = CurrentCoordSystem();
  CoordSystemRecord s1, s2;
  Point3D a2, b2;
  mapping(A, a2);
  mapping(B, b2);
  const Point3D def1[2] = {A, B};
  const Point3D def2[2] = {a2, b2};
  // Restore the caller's record on every path: the scratch records end here.
  struct Restore {
    CoordSystemRecord* record;
    ~Restore() { SelectCoordSystem(record); }
  } restore{previous};
  SelectCoordSystem(&s1);
  // If either axis fails to form a system, result keeps the input angle, and Restore still
  // reselects the caller's record.
  if (DefineCoordSystem(6, def1) != 0) return;
  SelectCoordSystem(&s2);
  if (DefineCoordSystem(6, def2) != 0) return;
  SelectCoordSystem(&s1);
  const double r = angle * kPi / 180.0;
  // In a kind 6 system x points from A towards B, so (0, cos r, sin r) is the unit point at the
  // given angle about the axis, measured from y towards z.
  const Point3D p = FromCoordSystem(Point3D(0.0, std::cos(r), std::sin(r)));
  Point3D mapped;
  mapping(p, mapped);
  SelectCoordSystem(&s2);
  // The mapped point is expressed in the mapped axis's system, and its angle from y towards z,
  // converted back to degrees, is the result.
  const Point3D l = ToCoordSystem(mapped);
  *result = SignedAtan2(l.z, l.y) * 57.29577951308232;
}
