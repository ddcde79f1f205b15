/*
 * Computes lengths, tangents, point tests, projections and midpoints for circular arcs in 3D that
 * are given by three points. Several routines build a LocalFrame3D from the arc's points, map the
 * arc into it as an Arc2D with ArcInOwnFrame, work in the frame's xy plane with Solver2d, and map
 * results back with ToGlobal. ArcTangentAtPoint uses the modeller's MakeArcFrame instead, and
 * ArcsShareCircle uses the modeller's three-point circle centre. No state is shared; routines that
 * need a tolerance read GetGeomTolerance at each call.
 */
#include "mesh/prep/ArcRoutines.h"

#include <cmath>
#include <numbers>

#include "geometry/Arc2D.h"
#include "geometry/GeomTolerance.h"
#include "geometry/ImplicitLine2D.h"
#include "geometry/LocalFrame3D.h"
#include "geometry/Solver2d.h"
#include "modeller/kernel/CircleThroughThreePoints.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The arc in the frame of its three points; not valid when they form none.
Arc2D ArcInOwnFrame(const LocalFrame3D& frame, const Point3D& S, const Point3D& E, const Point3D& T) {
  // Without a valid frame there is no plane to map into; callers go on to check arc.valid on what
  // is returned.
  if (!frame.IsValid()) return {};
  return Arc2D(frame.ToLocal(S).XY(), frame.ToLocal(E).XY(), frame.ToLocal(T).XY());
}

// P within bound of the arc's plane and of the arc.
bool PointOnArcWithin(const Point3D& S, const Point3D& E, const Point3D& T, const Point3D& P, double bound) {
  const LocalFrame3D frame(S, E, T);
  const Arc2D arc = ArcInOwnFrame(frame, S, E, T);
  if (!arc.valid) return false;
  const Point3D p = frame.ToLocal(P);
  // The same bound is both the distance allowed on local z and the 2D tolerance of the on-arc
  // test, so PointOnArc3D and PointOnArcStrict differ only in this number.
  return std::fabs(p.z) < bound && Solver2d(bound).PointOnArc(arc, p.XY());
}

Point3D RadialProjection(const Point3D& S, const Point3D& C, const Point3D& P) {
  const double d = (P - C).Length();
  // A point at the centre has no direction, so it is returned as is rather than dividing by zero.
  if (d == 0.0) return P;
  // Scales P - C to the radius |S - C|; e.g. C at the origin, S = (2,0,0) and P = (0,5,0) give d =
  // 5 and the point (0,2,0).
  return C + (P - C) * ((S - C).Length() / d);
}

// Signed angle of p from the arc's start, in the arc's sense (positive for a
// counter-clockwise arc, negative for a clockwise one). A direction outside
// the arc counts from the nearer end, so the start measured with rounding
// gives about 0, never about a full turn.
double PositionOnArc(const Arc2D& arc, const Point2D& p) {
  const double sweep = std::fabs(arc.sweep);
  // fmod keeps the sign of its first argument, so d starts anywhere in (-2 pi, 2 pi); the next two
  // steps fold it into [0, 2 pi) in the arc's sense.
  double d = std::fmod(std::atan2(p.y - arc.centre.y, p.x - arc.centre.x) - arc.startAngle, kTwoPi);
  if (arc.sweep < 0.0) d = -d;
  if (d < 0.0) d += kTwoPi;
  // Example: a counter-clockwise arc starting at 0 with sweep pi/2 and a point at angle -0.001
  // give d = 2 pi - 0.001; since 0.001 < d - pi/2, d becomes -0.001, just before the start.
  if (d > sweep && kTwoPi - d < d - sweep) d -= kTwoPi;
  // Negating back for a clockwise arc makes the result an offset that can be added to startAngle
  // directly.
  return arc.sweep < 0.0 ? -d : d;
}

}  // namespace

double ArcLength3D(const Point3D& S, const Point3D& E, const Point3D& T, bool full) {
  const Arc2D arc = ArcInOwnFrame(LocalFrame3D(S, E, T), S, E, T);
  if (!arc.valid) return 0.0;
  return arc.radius * (full ? kTwoPi : std::fabs(arc.sweep));
}

bool PointOnArc3D(const Point3D& S, const Point3D& E, const Point3D& T, const Point3D&, const Point3D& P) {
  return PointOnArcWithin(S, E, T, P, 100.0 * GetGeomTolerance());
}

bool PointOnArcStrict(const Point3D& S, const Point3D& E, const Point3D& T, const Point3D& P) {
  return PointOnArcWithin(S, E, T, P, GetGeomTolerance());
}

std::int16_t ArcTangentAtPoint(const Point3D& S, const Point3D& M, const Point3D& E, const Point3D& P, Point3D& out) {
  LocalFrame3D f;
  // MakeArcFrame answering 0 means the three points give no frame; out is then left untouched.
  if (MakeArcFrame(S, M, E, f) == 0) return 0;
  const Point3D p = f.ToLocal(P);
  // (-y, x) is the local position turned a quarter turn counter-clockwise about z, e.g. p =
  // (0,3,0) gives v = (-1,0,0); z is dropped so the step stays parallel to the frame's plane.
  const Point3D v = Point3D(-p.y, p.x, 0.0).Normalized();
  // Mapping p + v and subtracting P expresses the local step v in global axes.
  out = f.ToGlobal(p + v) - P;
  return 1;
}

Point3D ProjectNodeOntoArc(const ModContourNode& node, const Point3D& S, const Point3D& E, const Point3D& T,
                           const Point3D& C, const Point3D& P) {
  const std::int32_t kind = node.flag;
  // Only guide kinds 0, 1 and 2 are known; any other flag leaves P where it is.
  if (kind < 0 || kind > 2) return P;
  if (kind == 0) return RadialProjection(S, C, P);

  const double tol = GetGeomTolerance();
  const LocalFrame3D g(S, E, T);
  const Arc2D arc = ArcInOwnFrame(g, S, E, T);
  const Point3D n0 = g.ToLocal(node.position), n1 = g.ToLocal(node.auxPoint1), n2 = g.ToLocal(node.auxPoint2);
  // A line guide has only two points, so auxPoint2's distance from the plane matters only for kind
  // 2.
  const bool inPlane = std::fabs(n0.z) < tol && std::fabs(n1.z) < tol && (kind == 1 || std::fabs(n2.z) < tol);
  if (!arc.valid || !inPlane) return RadialProjection(S, C, P);

  const Solver2d solver(100.0 * tol);
  std::vector<Point2D> contacts;
  if (kind == 1) {
    // The line is met against the whole circle, not only the part between S and E, so a contact
    // may lie off the arc itself.
    solver.IntersectCircleLine(arc.Circle(), ImplicitLine2D(n0.XY(), n1.XY()), contacts);
  } else {
    const Arc2D guide(n0.XY(), n1.XY(), n2.XY());
    // A guide whose three points form no arc adds no contacts and so ends in the radial fallback
    // below.
    if (guide.valid) solver.IntersectArcCircles(arc, guide, contacts);
  }
  if (contacts.empty()) return RadialProjection(S, C, P);
  Point3D best;
  double bestDistance = 0.0;
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    const Point3D q = g.ToGlobal(Point3D(contacts[i].x, contacts[i].y, 0.0));
    const double d = q.Distance(P);
    // i == 0 seeds the search; strict < keeps the first contact when two are equally far from P.
    if (i == 0 || d < bestDistance) {
      best = q;
      bestDistance = d;
    }
  }
  return best;
}

bool ArcsShareCircle(const Point3D& A1, const Point3D& A2, const Point3D& A3, const Point3D& B1, const Point3D& B2,
                     const Point3D& B3) {
  const double bound = 100.0 * GetGeomTolerance();
  const Point3D c = CircleCentreThroughThreePoints(B1, B2, B3);
  const double r = (B1 - c).Length();
  // Each test is written as !(x < bound) so a NaN distance, which fails every comparison, counts
  // as off the circle.
  for (const Point3D* a : {&A1, &A2, &A3})
    if (!(std::fabs((*a - c).Length() - r) < bound)) return false;
  const LocalFrame3D g(A1, A2, A3);
  // A-points with no plane share no circle, even when they lie on B's circle.
  if (!g.IsValid()) return false;
  for (const Point3D* b : {&B1, &B2, &B3})
    if (!(std::fabs(g.ToLocal(*b).z) < bound)) return false;
  return true;
}

bool FindNodeSpan(const Point3D& P, const Point3D& Q, const std::vector<ModContourNode>& nodes, std::int32_t start,
                  std::int32_t& end) {
  const auto count = static_cast<std::int32_t>(nodes.size());
  if (start < 0 || start >= count) return false;
  const double tol = GetGeomTolerance();
  if (nodes[static_cast<std::size_t>(start)].position.Distance(P) > tol) return false;
  // j runs up to count so that j == count stands for node 0; only nodes after start and node 0 are
  // searched, e.g. with 5 nodes and start 3 the checks are nodes 4 and 0, and end becomes 5 when
  // node 0 matches.
  for (std::int32_t j = start + 1; j <= count; ++j) {
    if (nodes[static_cast<std::size_t>(j % count)].position.Distance(Q) <= tol) {
      end = j;
      return true;
    }
  }
  return false;
}

Point3D ArcMidpointBetween(const Point3D& S, const Point3D& E, const Point3D& T, const Point3D& a, const Point3D& b) {
  const LocalFrame3D frame(S, E, T);
  const Arc2D arc = ArcInOwnFrame(frame, S, E, T);
  if (!arc.valid) return {};
  // Both positions are signed in the arc's sense, so their average added to startAngle stays on
  // the arc; for a clockwise arc the positions are negative and the midpoint angle turns clockwise
  // from the start.
  const double mid = arc.startAngle +
                     0.5 * (PositionOnArc(arc, frame.ToLocal(a).XY()) + PositionOnArc(arc, frame.ToLocal(b).XY()));
  return frame.ToGlobal(
      Point3D(arc.centre.x + arc.radius * std::cos(mid), arc.centre.y + arc.radius * std::sin(mid), 0.0));
}
