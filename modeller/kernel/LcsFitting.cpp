/*
 * Fits a local coordinate system to point lists: from the first valid triple, by a least-squares
 * plane or, failing that, the sampled triple with least weighted deviation, and cylindrically for
 * contours that leave a plane. FitLcsToContourPoints drives the contour path: FitLcsToPoints,
 * then, only when points leave the xy plane and the setting allows, ExpandArcPoints builds a
 * polygon and FitCylindricalLcs tries each three consecutive points as an arc, checked by
 * CheckCylinderFit and IsUnrolledPolygonSimple. CentreLcsOnPolyline moves an origin to the
 * length-weighted centroid of a closed polyline.
 */
#include "modeller/kernel/LcsFitting.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/GeomTolerance.h"
#include "geometry/LocalFrame3D.h"
#include "geometry/PlaneFit.h"
#include "geometry/PointPredicates.h"
#include "geometry/PolygonPredicates.h"
#include "modeller/kernel/CircleThroughThreePoints.h"
#include "modeller/kernel/ModLCS.h"
#include "modeller/kernel/ModellerState.h"

namespace {

// Angles are in radians; the full turn less one degree is the widest sweep CheckCylinderFit
// accepts.
constexpr double kPi = std::numbers::pi;
constexpr double kOneDegree = 0.017453292519943295;
constexpr double kFullTurnLessOneDegree = 6.265732014659643;

bool Equal(const Point3D& a, const Point3D& b) { return PointsEqual3D(a, b) != 0; }

bool ValidFrame(const Point3D& o, const Point3D& x, const Point3D& p) { return LocalFrame3D(o, x, p).IsValid(); }

// Whether every point lies within the tolerance of the system's xy plane.
bool AllInPlane(const std::vector<Point3D>& points, ModLCS* lcs) {
  const double tol = GetGeomTolerance();
  for (const Point3D& p : points)
    if (std::fabs(lcs->TransformPoint(p).z) > tol) return false;
  return true;
}

}  // namespace

std::int32_t FitLcsToPoints(const std::vector<Point3D>& points, ModLCS* lcs) {
  if (!lcs) return 0;
  // Reset comes first so that each early return leaves a reset system, not an earlier fit.
  lcs->Reset();
  const std::size_t n = points.size();
  if (n < 2) return 0;
  const Point3D a = points[0];
  Point3D b = points[1];
  std::size_t i = 2;
  while (Equal(b, a) && i < n) b = points[i++];
  Point3D c = b;
  bool valid = false;
  // c scans on for the first point that makes a valid frame with a and b.
  while (!valid && i < n) {
    c = points[i++];
    valid = ValidFrame(a, b, c);
  }
  if (valid) {
    lcs->SetRotation(a, b, c);
    // Three points fix a plane the others may leave; then the least-squares fit replaces the
    // rotation, and 1 is returned whatever it gives.
    if (!AllInPlane(points, lcs)) FitLcsLeastSquares(points, lcs);
    return 1;
  }
  // No third point was found: the x axis runs from the midpoint m to b and a side point d comes
  // from a frame with normal b - m; the result is 0 even when the rotation is set.
  const Point3D m = (a + b) / 2.0;
  LocalFrame3D g;
  g.SetFromNormal(m, b - m);
  if (g.IsValid()) {
    const Point3D d = g.ToGlobal(Point3D(-1.0, 0.0, 0.0));
    if (ValidFrame(m, b, d)) lcs->SetRotation(m, b, d);
  }
  return 0;
}

std::int32_t FitLcsToFirstPoints(const std::vector<Point3D>& points, ModLCS* lcs) {
  if (!lcs) return 0;
  lcs->Reset();
  const std::size_t n = points.size();
  if (n < 2) return 0;
  const Point3D a = points[0];
  std::size_t i = 1;
  while (i < n && Equal(points[i], a)) ++i;
  if (i >= n) return 0;
  const Point3D b = points[i++];
  for (; i < n; ++i) {
    if (ValidFrame(a, b, points[i])) {
      lcs->SetRotation(a, b, points[i]);
      return 1;
    }
  }
  return 0;
}

std::int32_t FitLcsLeastSquares(const std::vector<Point3D>& points, ModLCS* lcs) {
  if (!lcs) return 0;
  Point3D centroid, normal;
  // The skipPlaneFit setting sends every call to the triple search.
  const bool ok = !ModellerState().settings.skipPlaneFit && FitPlaneToPoints(points, centroid, normal);
  if (ok) {
    LocalFrame3D g;
    g.SetFromNormal(centroid, normal);
    // The frame's origin and unit x and y, mapped to global, give the rotation's three points.
    lcs->SetRotation(g.ToGlobal(Point3D()), g.ToGlobal(Point3D::UnitX), g.ToGlobal(Point3D::UnitY));
    return 1;
  }
  // lcs is overwritten by a default-constructed system even when no triple is found.
  ModLCS fresh;
  const std::int32_t r = FitLcsToBestTriple(points, &fresh);
  *lcs = fresh;
  return r;
}

std::int32_t FitLcsToBestTriple(const std::vector<Point3D>& points, ModLCS* lcs) {
  const std::size_t n = points.size();
  if (!lcs || n < 3) return 0;
  // Sampling bounds the search: for n = 25 the step is 2, giving indices 0, 2, 4 and so on in each
  // loop; below 20 points every point is tried.
  const std::size_t step = std::max<std::size_t>(n / 10, 1);
  bool found = false;
  double best = 0.0;
  std::size_t bi = 0, bj = 0, bk = 0;
  for (std::size_t i = 0; i + 2 < n; i += step) {
    for (std::size_t j = i + 1; j + 1 < n; j += step) {
      if (Equal(points[j], points[i])) continue;
      for (std::size_t k = j + 1; k < n; k += step) {
        const LocalFrame3D f(points[i], points[j], points[k]);
        if (!f.IsValid()) continue;
        double deviation = 0.0;
        for (std::size_t m = 0; m < n; m += step) {
          const Point3D u = f.ToLocal(points[m]);
          const Point3D v = f.ToLocal(points[m + 1 < n ? m + 1 : 0]);
          // Sums, for each sampled m, the length of the edge from point m to m + 1 (the last
          // wrapping to point 0) times the mean local z of its ends, so long edges far off the
          // plane weigh most.
          deviation += (u - v).Length() * std::fabs((u.z + v.z) / 2.0);
        }
        // Strictly less keeps the first triple among equal deviations.
        if (!found || deviation < best) {
          found = true;
          best = deviation;
          bi = i;
          bj = j;
          bk = k;
        }
      }
    }
  }
  if (!found) return 0;
  lcs->SetRotation(points[bi], points[bj], points[bk]);
  return 1;
}

std::int32_t PolylineCentroid(const std::vector<Point3D>& points, Point3D& centroid) {
  if (points.empty()) {
    centroid = Point3D();
    return 0;
  }
  Point3D sum;
  double total = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point3D& a = points[i];
    // The polyline is treated as closed: the last edge joins back to the first point.
    const Point3D& b = points[i + 1 < points.size() ? i + 1 : 0];
    const double l = (b - a).Length();
    // Each edge adds its midpoint weighted by its length. Example: (0,0), (2,0), (2,2) give
    // weights 2, 2 and 2.83 at (1,0), (2,1), (1,1), so the centroid is about (1.29, 0.71).
    sum += (a + (b - a) / 2.0) * l;
    total += l;
  }
  // Coinciding points have no length to weight by: their common point.
  centroid = total > 0.0 ? sum / total : points[0];
  return 1;
}

std::int32_t CentreLcsOnPolyline(const std::vector<Point3D>& points, ModLCS* lcs) {
  Point3D centroid;
  if (!lcs || !PolylineCentroid(points, centroid)) return 0;
  ModRotate& r = lcs->rotate;
  // All three defining points move by the same offset, carrying the origin to the centroid without
  // turning the axes.
  const Point3D d = centroid - r.origin;
  lcs->SetRotation(r.origin + d, r.xAxisPoint + d, r.planePoint + d);
  const Point3D o = r.origin;
  // Global axis pairs are tried in the order XY, YZ, XZ: unit points beside the origin are
  // projected onto the system's xy plane, and the first pair giving a valid frame sets the
  // rotation; if none does, the shifted rotation stays.
  const Point3D pairs[3][2] = {{Point3D::UnitX, Point3D::UnitY},
                               {Point3D::UnitY, Point3D::UnitZ},
                               {Point3D::UnitX, Point3D::UnitZ}};
  for (const auto& pair : pairs) {
    Point3D projected[2];
    for (int k = 0; k < 2; ++k) {
      Point3D q = lcs->TransformPoint(o + pair[k]);
      q.z = 0.0;
      projected[k] = lcs->InverseTransformPoint(q);
    }
    if (LocalFrame3D(o, projected[0], projected[1], GetGeomTolerance()).IsValid()) {
      lcs->SetRotation(o, projected[0], projected[1]);
      break;
    }
  }
  return 1;
}

std::int32_t FitLcsToContourPoints(const std::vector<Point3D>& points, ModLCS* lcs,
                                   const std::vector<std::int32_t>& arcStarts) {
  // A null system, the in-plane case, the disabled setting and the cylindrical attempt all return
  // 1.
  if (!lcs) return 1;
  FitLcsToPoints(points, lcs);
  if (AllInPlane(points, lcs) || !ModellerState().settings.tryCylindricalLcs) return 1;
  std::vector<Point3D> polygon;
  // points holds the chain first and then one through point per arcStarts entry, in the entries'
  // order.
  ExpandArcPoints(points, polygon, arcStarts);
  FitCylindricalLcs(polygon, lcs);
  return 1;
}

void ExpandArcPoints(const std::vector<Point3D>& points, std::vector<Point3D>& out,
                     const std::vector<std::int32_t>& arcStarts) {
  out.clear();
  // More arc entries than points, or only through points, leave out empty.
  if (arcStarts.size() > points.size()) return;
  const std::size_t chain = points.size() - arcStarts.size();
  if (chain == 0) return;
  std::vector<Point3D> list;
  std::size_t nextArc = 0;
  std::int32_t previousStart = -1;
  const double tol = GetGeomTolerance();
  for (std::size_t j = 0; j < chain; ++j) {
    list.push_back(points[j]);
    // Skip entries that are not ascending chain positions.
    while (nextArc < arcStarts.size() &&
           (arcStarts[nextArc] <= previousStart || arcStarts[nextArc] < static_cast<std::int32_t>(j)))
      ++nextArc;
    // An arc starts at chain position j; its through point follows point j in the list.
    if (nextArc >= arcStarts.size() || arcStarts[nextArc] != static_cast<std::int32_t>(j)) continue;
    previousStart = arcStarts[nextArc];
    const Point3D t = points[chain + nextArc];
    ++nextArc;
    list.push_back(t);
    const Point3D& a = points[j];
    // The last chain point's arc ends at point 0, the chain being closed.
    const Point3D& b = points[j + 1 < chain ? j + 1 : 0];
    const double r = CircleRadiusThroughThreePoints(a, b, t);
    // The negated test also refuses a NaN radius; such an arc keeps just its through point.
    if (!(r > tol)) continue;
    // Arc lengths over r give the angles from a to t and to b. Past half a turn, a point opposite
    // b goes before t, or one opposite a after t, adding a polygon corner on the arc's far side.
    const double ta = ArcLengthToPoint(a, b, t, t) / r;
    const double tb = ArcLengthToPoint(a, b, t, b) / r;
    const Point3D centre = CircleCentreThroughThreePoints(a, b, t);
    if (ta > kPi) list.insert(list.end() - 1, 2.0 * centre - b);
    else if (tb - ta > kPi) list.push_back(2.0 * centre - a);
  }
  if (arcStarts.empty()) {
    out = std::move(list);
    return;
  }
  const std::size_t size = list.size();
  // The list is rotated to begin at index arcStarts[0], clamped into range. Example: 6 entries
  // with arcStarts[0] = 2 give list[2] to list[5], then list[0], list[1].
  const auto first = static_cast<std::size_t>(std::clamp<std::int32_t>(arcStarts[0], 0, static_cast<std::int32_t>(size) - 1));
  out.resize(size);
  for (std::size_t k = 0; k < size; ++k) out[k] = list[(k + first) % size];
}

std::int32_t FitCylindricalLcs(const std::vector<Point3D>& polygon, ModLCS* lcs) {
  const std::size_t n = polygon.size();
  // At least six polygon points are needed.
  if (!lcs || n <= 5) return 0;
  for (std::size_t i = 0; i + 2 < n; ++i) {
    const Point3D& a = polygon[i];
    const Point3D& b = polygon[i + 1];
    const Point3D& c = polygon[i + 2];
    // Coinciding points give no arc.
    if (Equal(a, b) || Equal(b, c) || Equal(a, c)) continue;
    LocalFrame3D f;
    if (!MakeArcFrame(a, c, b, f)) continue;
    // a's local x is taken as the radius, and q lies at that distance along local y.
    const double r = f.ToLocal(a).x;
    Point3D axisPoint = a;
    Point3D q = f.ToGlobal(Point3D(0.0, r, 0.0));
    const Point3D o = f.Origin();
    // CheckCylinderFit may move axisPoint and q to the cut angle; the rotation is set from the
    // moved points.
    if (!CheckCylinderFit(o, axisPoint, q, polygon)) continue;
    lcs->kind = ModKind::CylindricalLCS;
    lcs->SetRotation(o, axisPoint, q);
    // The first candidate whose unrolled polygon is simple ends the search.
    if (IsUnrolledPolygonSimple(polygon, lcs)) return 1;
  }
  return 0;
}

std::int32_t CheckCylinderFit(const Point3D& o, Point3D& a, Point3D& q, const std::vector<Point3D>& polygon) {
  const double tol = GetGeomTolerance();
  const double r = (a - o).Length();
  // A radius below the tolerance, or an empty polygon, is refused.
  if (r < tol || polygon.empty()) return 0;
  ModLCS cylinder;
  cylinder.kind = ModKind::CylindricalLCS;
  cylinder.SetRotation(o, a, q);
  int turns = 0;
  double previous = 0.0, lo = 0.0, hi = 0.0, ylo = 0.0, yhi = 0.0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point3D u = cylinder.TransformPoint(polygon[i]);
    // Each point's local z must stay within ten tolerances.
    if (std::fabs(u.z) > 10.0 * tol) return 0;
    const double angle = u.x / r;
    if (i == 0) {
      lo = hi = angle;
      ylo = yhi = u.y;
    } else {
      // The step between consecutive angles is folded into [-π, π]; a sign change with a step of
      // the other sign counts a whole turn, and unwrapped adds the turns so that lo to hi measures
      // the true sweep.
      double d = angle - previous;
      if (d > kPi) d -= 2.0 * kPi;
      if (d < -kPi) d += 2.0 * kPi;
      if (previous > 0.0 && angle < 0.0 && d > 0.0) ++turns;
      else if (previous < 0.0 && angle > 0.0 && d < 0.0) --turns;
      const double unwrapped = turns * 2.0 * kPi + angle;
      lo = std::min(lo, unwrapped);
      hi = std::max(hi, unwrapped);
      if (hi - lo > kFullTurnLessOneDegree) return 0;
      ylo = std::min(ylo, u.y);
      yhi = std::max(yhi, u.y);
    }
    previous = angle;
  }
  // A band under 100 tolerances high, or a sweep under one degree, is refused.
  if (yhi - ylo < 100.0 * tol || hi - lo < kOneDegree) return 0;
  // The axis point moves to lo + π less one degree and q a quarter turn further; with lo = 0 the
  // cut is at about 3.124 rad.
  const double cut = lo + kPi - kOneDegree;
  a = cylinder.InverseTransformPoint(Point3D(cut * r, 0.0, 0.0));
  q = cylinder.InverseTransformPoint(Point3D((cut + kPi / 2.0) * r, 0.0, 0.0));
  return 1;
}

std::int32_t IsUnrolledPolygonSimple(const std::vector<Point3D>& polygon, ModLCS* lcs) {
  if (!lcs) return 0;
  const std::size_t n = polygon.size();
  // Unrolling keeps each point's local x and y and drops z.
  std::vector<Point3D> flat(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Point3D u = lcs->TransformPoint(polygon[i]);
    flat[i] = Point3D(u.x, u.y, 0.0);
  }
  // A convex unrolled polygon needs no pairwise edge test.
  if (IsPolygonConvex(flat)) return 1;
  const double tol = GetGeomTolerance();
  const auto same = [&](std::size_t e, std::size_t f) {
    return e == f || PointsEqual2D(flat[e].x, flat[e].y, flat[f].x, flat[f].y);
  };
  const auto dist = [&](std::size_t e, std::size_t f) { return (flat[f] - flat[e]).Length(); };
  // Each pair of edges j, k is checked; edges that share an end are tested only for folding back
  // along one line.
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t j1 = (j + 1) % n;
    for (std::size_t k = j + 1; k < n; ++k) {
      const std::size_t k1 = (k + 1) % n;
      // (end of edge j, other end) meets (end of edge k, other end).
      const std::size_t arrangements[4][4] = {{j, j1, k, k1}, {j, j1, k1, k}, {j1, j, k1, k}, {j1, j, k, k1}};
      bool touched = false;
      for (const auto& g : arrangements) {
        const std::size_t e = g[0], e2 = g[1], f = g[2], f2 = g[3];
        if (!same(e, f)) continue;
        touched = true;
        // Example: e at (0,0), e2 at (2,0), f2 at (1,0) are collinear and 2 + 1 - 1 = 2 exceeds
        // the tolerance; with f2 at (-1,0) it is 2 + 1 - 3 = 0, which passes.
        if (PointsCollinear2D(flat[e].x, flat[e].y, flat[e2].x, flat[e2].y, flat[f2].x, flat[f2].y) &&
            dist(e, e2) + dist(e, f2) - dist(e2, f2) > tol)
          return 0;  // the two edges fold back onto each other
        break;
      }
      if (touched) continue;
      // Edges that share no end must not intersect at all.
      if (SegmentIntersection2D(flat[j].x, flat[j].y, flat[j1].x, flat[j1].y, flat[k].x, flat[k].y, flat[k1].x,
                                flat[k1].y, nullptr, nullptr) != 0)
        return 0;
    }
  }
  return 1;
}
