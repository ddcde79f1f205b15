#pragma once
// LocalFrame3D: an orthonormal right-handed frame (origin and three unit axes)
// held in an Affine3D, with a valid flag and the length tolerance used when it
// is built.
//
// A frame whose construction failed (coincident or collinear points, a NaN
// input) has the identity axes at the requested origin and valid 0, so it still
// maps points as a pure translation. ToGlobal(ToLocal(p)) = p to rounding for
// valid and invalid frames alike. ToLocal uses the transposed axes, which is
// the inverse only because the axes are orthonormal.

#include <vector>

#include "geometry/Affine3D.h"
#include "geometry/AxisRotation.h"
#include "geometry/Point3D.h"

// Placement of a frame: origin and Euler angles (radians) such that the axes
// are R_Y(a1) * R_X(a2) * R_Z(a3).
struct FramePlacement3D {
  Point3D origin;
  double a1 = 0.0;
  double a2 = 0.0;
  double a3 = 0.0;
};

struct LocalFrame3D {
  Affine3D transform;      // rows: x axis, y axis, z axis, origin
  short valid = 1;         // 1 when the last construction succeeded
  double tolerance = 1e-10;  // shortest axis length accepted when building; a
                             // zero length is refused even when it is 0 or below

  // Identity axes at (0, 0, 0), valid, tolerance 1e-10.
  LocalFrame3D() = default;
  // Identity axes at (0, 0, 0) with the given tolerance and valid flag.
  LocalFrame3D(double tol, bool isValid) : valid(isValid ? 1 : 0), tolerance(tol) {}
  LocalFrame3D(const Point3D& origin, const Point3D& xpoint, const Point3D& xypoint, double tol = 1e-10)
      : tolerance(tol) {
    SetFromThreePoints(origin, xpoint, xypoint);
  }
  LocalFrame3D(const Point3D& origin, const Point3D& normal, double tol = 1e-10) : tolerance(tol) {
    SetFromNormal(origin, normal);
  }

  // x axis from origin toward xpoint, xypoint in the xy plane on the side of
  // positive y, z = x cross (xypoint - origin) normalised, y = z cross x.
  // When |xpoint - origin| or that cross product is shorter than the
  // tolerance: identity axes at origin, not valid.
  LocalFrame3D& SetFromThreePoints(const Point3D& origin, const Point3D& xpoint, const Point3D& xypoint);

  // z along the normal, x horizontal (Z cross n, normalised), y = z cross x.
  // A normal whose horizontal part is shorter than the tolerance (the zero
  // vector included) gives a valid frame with axes X, Y, Z, or X, -Y, -Z when
  // n.z < 0.
  LocalFrame3D& SetFromNormal(const Point3D& origin, const Point3D& normal);
  LocalFrame3D& SetFromNormal(const Point3D& origin, const Point3D& normal, double tol) {
    tolerance = tol;
    return SetFromNormal(origin, normal);
  }

  // valid 0, identity axes, origin = the given point.
  LocalFrame3D& ResetAt(const Point3D& origin);
  // All twelve numbers 0, valid 0; the tolerance stays.
  void Clear() { transform.SetZero(); valid = 0; }
  // Identity axes and zero origin; flag and tolerance unchanged.
  void SetIdentity() { transform.SetIdentity(); }
  bool IsValid() const { return valid != 0; }

  Point3D ToLocal(const Point3D& p) const { return transform.InverseTransformPoint(p); }
  Point3D ToGlobal(const Point3D& q) const { return transform.TransformPoint(q); }

  Point3D AxisX() const { return transform.m.row[0]; }
  Point3D AxisY() const { return transform.m.row[1]; }
  Point3D AxisZ() const { return transform.m.row[2]; }
  Point3D Origin() const { return transform.t; }

  // Axis end points origin + axis; a null output is skipped.
  const LocalFrame3D& GetAxisPoints(Point3D* x, Point3D* y, Point3D* z) const;
  // The origin, then the axis end points.
  const LocalFrame3D& GetFramePoints(Point3D* origin, Point3D* x, Point3D* y, Point3D* z) const;

  // The same object, or both invalid, or both valid with origins and axis end
  // points within this frame's tolerance (|d| <= tolerance per coordinate).
  bool operator==(const LocalFrame3D& other) const;

  // Turn the frame about the line through its origin parallel to the global
  // axis (not the frame's own axis). An invalid frame is left unchanged.
  void RotateAboutX(const RotationAboutX& r);
  void RotateAboutY(const RotationAboutY& r);
  void RotateAboutZ(const RotationAboutZ& r);
  // Axis index 0, 1, 2 for x, y, z; any other index does nothing.
  void Rotate(double s, double c, int axis);
  void Rotate(double angle, int axis);
  // Right-handed turn by angle about the line through the origin along the
  // direction (need not be unit; must not be zero).
  void RotateAboutAxis(double angle, const Point3D& direction);

  // Adds the vector to the origin.
  void Translate(const Point3D& v) { Affine3D::ThenTranslate(Affine3D(transform), v, transform); }

  // Re-express this frame in T's coordinates (origin and axis end points mapped
  // into T, then rebuilt from three points; validity from the rebuild).
  void MapToLocalOf(const Affine3D& t);
  void MapToLocalOf(const LocalFrame3D& t) { MapToLocalOf(t.transform); }
  // Read this frame as coordinates in T and express it globally.
  void MapToGlobalOf(const Affine3D& t);
  void MapToGlobalOf(const LocalFrame3D& t) { MapToGlobalOf(t.transform); }

  // Euler angles of the axes (Matrix3D::GetEulerYXZ) and the origin.
  void GetPlacement(FramePlacement3D& out) const;
  // The default frame (valid, tolerance 1e-10) with the axes of the angles and
  // the record's origin.
  static LocalFrame3D FromPlacement(const FramePlacement3D& placement);
};

// Replace every point p by ((p - o).x, (p - o).y, (p - o).z) for T's rows.
void TransformPointsToLocal(std::vector<Point3D>& points, const Affine3D& t);
// Replace every point (u, v, w) by u x + v y + w z + o.
void TransformPointsToGlobal(std::vector<Point3D>& points, const Affine3D& t);

// Centre of the circle through three points, found as the meeting point of two
// perpendicular bisectors in the plane of the points. When the bisectors'
// determinant is not strictly above minDet (collinear or coincident points)
// the result is p0.
Point3D Circumcentre3D(const Point3D& p0, const Point3D& p1, const Point3D& p2, double minDet);
