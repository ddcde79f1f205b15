#pragma once
// Switchable 3D coordinate systems: one record of six kinds is current at a
// time on each thread (GeometryState.h). ToCoordSystem expresses a global point
// in the current system, FromCoordSystem turns system coordinates back.
//
// Kinds: 1 plane frame; 2 cylindrical (unrolled: arc length, axial coordinate,
// radial offset from the reference cylinder); 3 conical (unrolled about the
// apex: (r cos t, r sin t, axial offset from the surface)); 4, 5, 6 Cartesian
// axes (4 from three axis points, 5 from a plane, 6 from one direction and the
// vertical). Any other kind maps points unchanged.
//
// Every "too small" test compares with the global geometric tolerance. Status
// codes: 0 success; 1 the plane of kinds 1, 5, 6 cannot be formed (collinear
// points); -1 kind outside 1..6, an axis shorter than the tolerance or a
// singular axis matrix. A failed definition leaves kind 0 and zeroed blocks, so
// the record maps points unchanged. Each thread has its own current record and
// default record; a record itself is not guarded: select one record on one
// thread at a time.

#include <cstdint>
#include <functional>

#include "geometry/Point3D.h"

struct CoordSystemRecord {
  int16_t kind = 0;
  // Kind 1: rows per global coordinate in the order x, z, y; each row holds that
  // coordinate of the frame's x, y and z axes.
  double planeAxes[9] = {};
  Point3D planeOrigin;
  // Kind 2: M (columns are the unit axes A1, A2, A3), its inverse N, origin and
  // reference radius R.
  double cylM[9] = {};
  double cylN[9] = {};
  Point3D cylOrigin;
  double cylRadius = 0.0;
  // Kind 3: M, N, origin, height H and half-angle alpha (radians).
  double coneM[9] = {};
  double coneN[9] = {};
  Point3D coneOrigin;
  double coneHeight = 0.0;
  double coneHalfAngle = 0.0;
  // Kinds 4, 5, 6: M, N, origin.
  double axesM[9] = {};
  double axesN[9] = {};
  Point3D axesOrigin;
};

// Makes `record` current on the calling thread (not owned; null selects the
// thread's default record, of kind 0 until defined).
void SelectCoordSystem(CoordSystemRecord* record);
CoordSystemRecord* CurrentCoordSystem();

// Defines the current record from points[0] = origin and points[1..3] = p1..p3
// (a kind reads as many as it needs). Returns the status above.
int16_t DefineCoordSystem(int16_t kind, const Point3D* points);

Point3D ToCoordSystem(const Point3D& p);
Point3D FromCoordSystem(const Point3D& q);

// Kind definitions on the current record; same status codes.
int16_t DefinePlaneSystem(const Point3D& o, const Point3D& p1, const Point3D& p2);
int16_t DefineCylindricalSystem(const Point3D& o, const Point3D& p1, const Point3D& p2, const Point3D& p3);
int16_t DefineConicalSystem(const Point3D& o, const Point3D& p1, const Point3D& p2, const Point3D& p3);
int16_t DefineAxesSystem(const Point3D& o, const Point3D& p1, const Point3D& p2, const Point3D& p3);
// Writes the plane-frame axes of the current record for the normal (a, b, c):
// x horizontal, z along the normal; identity for a vertical normal.
void PlaneFrameFromNormal(double a, double b, double c);

Point3D GlobalToPlane(const Point3D& p);
Point3D PlaneToGlobal(const Point3D& q);
Point3D GlobalToCylindrical(const Point3D& p);
Point3D CylindricalToGlobal(const Point3D& q);
Point3D GlobalToConical(const Point3D& p);
Point3D ConicalToGlobal(const Point3D& q);
Point3D GlobalToAxes(const Point3D& p);
Point3D AxesToGlobal(const Point3D& q);

// Divides (x, y, z) by its length when that exceeds the tolerance.
void NormalizeVector3(double& x, double& y, double& z);
// result = inverse of the row-major 3x3 matrix: 0, or -1 with result untouched
// when |det| < tolerance.
int InvertMatrix3x3(const double* matrix, double* result);

// Carries an angle (degrees) about the axis A->B through a point mapping:
// the angle that the mapped point at `angle` about the axis makes about the
// mapped axis, in (-180, 180]. On failure the result keeps the input angle.
// The current record is restored afterwards.
using PointMapping = std::function<void(const Point3D& in, Point3D& out)>;
void MapAngleAboutAxis(const Point3D& A, const Point3D& B, double angle, const PointMapping& mapping,
                       double* result);
