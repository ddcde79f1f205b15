#include "mesh/prep/ArcRoutines.h"

#include <cmath>
#include <numbers>

#include "geometry/Arc2D.h"
#include "geometry/GeomTolerance.h"
#include "geometry/LocalFrame3D.h"
#include "geometry/Solver2d.h"

namespace {

// The arc in the frame of its three points; not valid when they form none.
Arc2D ArcInOwnFrame(const LocalFrame3D& frame, const Point3D& S, const Point3D& E, const Point3D& T) {
  if (!frame.IsValid()) return {};
  return Arc2D(frame.ToLocal(S).XY(), frame.ToLocal(E).XY(), frame.ToLocal(T).XY());
}

// P within bound of the arc's plane and of the arc.
bool PointOnArcWithin(const Point3D& S, const Point3D& E, const Point3D& T, const Point3D& P, double bound) {
  const LocalFrame3D frame(S, E, T);
  const Arc2D arc = ArcInOwnFrame(frame, S, E, T);
  if (!arc.valid) return false;
  const Point3D p = frame.ToLocal(P);
  return std::fabs(p.z) < bound && Solver2d(bound).PointOnArc(arc, p.XY());
}

}  // namespace

double ArcLength3D(const Point3D& S, const Point3D& E, const Point3D& T, bool full) {
  const Arc2D arc = ArcInOwnFrame(LocalFrame3D(S, E, T), S, E, T);
  if (!arc.valid) return 0.0;
  return arc.radius * (full ? 2.0 * std::numbers::pi : std::fabs(arc.sweep));
}

bool PointOnArc3D(const Point3D& S, const Point3D& E, const Point3D& T, const Point3D&, const Point3D& P) {
  return PointOnArcWithin(S, E, T, P, 100.0 * GetGeomTolerance());
}

bool PointOnArcStrict(const Point3D& S, const Point3D& E, const Point3D& T, const Point3D& P) {
  return PointOnArcWithin(S, E, T, P, GetGeomTolerance());
}
