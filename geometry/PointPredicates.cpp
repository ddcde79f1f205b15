/*
 * Implements the point, segment and angle predicates: flags are built through Flag, and optional
 * outputs are written through Put, which skips null pointers. The global-tolerance tests read
 * GetGeomTolerance on each call. SegmentIntersection2D also reads the line mode kept by
 * SegmentIntersectionLineMode in the shared process state, so a mode set by one caller changes
 * later crossing results for others reading that state. The collinearity and coplanarity tests
 * share CollinearFromSides, and the two dihedral-angle forms share Dihedral, differing only in the
 * rules they pass and in the 360 form's snapping and range shift.
 */
#include "geometry/PointPredicates.h"

#include <algorithm>
#include <cmath>

#include "geometry/GeometryState.h"
#include "geometry/LocalFrame3D.h"
#include "geometry/Matrix3D.h"

namespace {
constexpr double kPi = 3.141592653589793;

short Flag(bool b) { return b ? 1 : 0; }

void Put(double* ox, double* oy, double x, double y) {
  if (ox) *ox = x;
  if (oy) *oy = y;
}
}  // namespace

short PointsEqual3D(const Point3D& a, const Point3D& b) { return PointsEqual3D(a.x, a.y, a.z, b.x, b.y, b.z); }

short PointsEqual3D(double x1, double y1, double z1, double x2, double y2, double z2) {
  const double t = GetGeomTolerance();
  return Flag(std::fabs(x1 - x2) <= t && std::fabs(y1 - y2) <= t && std::fabs(z1 - z2) <= t);
}

short SegmentsCoincide2D(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
  return Flag((PointsEqual2D(x1, y1, x3, y3) && PointsEqual2D(x2, y2, x4, y4)) ||
              (PointsEqual2D(x2, y2, x3, y3) && PointsEqual2D(x1, y1, x4, y4)));
}

short SegmentsCoincide3D(const Point3D& a1, const Point3D& a2, const Point3D& b1, const Point3D& b2) {
  return Flag((PointsEqual3D(a1, b1) && PointsEqual3D(a2, b2)) || (PointsEqual3D(a2, b1) && PointsEqual3D(a1, b2)));
}

short PointsCollinear2D(double x1, double y1, double x2, double y2, double x3, double y3) {
  // The raw cross product grows with segment length, so with a tolerance of 1e-3 and P1P2 of
  // length 1000, a P3 only 2e-6 off the line (cross 2e-3) already fails.
  return Flag(std::fabs((x2 - x1) * (y3 - y1) - (y2 - y1) * (x3 - x1)) < GetGeomTolerance());
}

Point3D TriangleNormal3D(const Point3D& p, const Point3D& q, const Point3D& r) { return (q - p).Cross(r - p); }

double TriangleDoubleArea3D(const Point3D& p, const Point3D& q, const Point3D& r) {
  return TriangleNormal3D(p, q, r).Length();
}

short PointsCollinear3D(const Point3D& p, const Point3D& q, const Point3D& r) {
  return Flag(TriangleDoubleArea3D(p, q, r) < GetGeomTolerance());
}

short PointInSegmentBox(double x1, double y1, double x2, double y2, double px, double py) {
  const double t = GetGeomTolerance();
  return Flag(IsInRangeWithTolerance(px, x1, x2, t) && IsInRangeWithTolerance(py, y1, y2, t));
}

short IsInRangeWithTolerance(double v, double a, double b, double d) {
  return Flag(std::min(a, b) - d <= v && v <= std::max(a, b) + d);
}

double SquaredDistance2D(double x1, double y1, double x2, double y2) {
  return (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
}

short SegmentIntersectionLineMode(short v) {
  // The mode lives in shared process state, so storing here changes the result of later
  // SegmentIntersection2D calls that read the same state; relaxed order only keeps the single
  // value consistent.
  std::atomic<short>& mode = GeometryProcess().segmentLineMode;
  if (v >= 0) mode.store(v, std::memory_order_relaxed);
  return mode.load(std::memory_order_relaxed);
}

short SegmentIntersection2D(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                            double* ox, double* oy) {
  const double t = GetGeomTolerance();
  // All end distances below are compared squared against t2, so no square roots are needed; a
  // squared value under t2 means a distance under t.
  const double t2 = t * t;
  // 1. Lengths and end-pair distances (all squared).
  const double la = SquaredDistance2D(x1, y1, x2, y2);
  const double lb = SquaredDistance2D(x3, y3, x4, y4);
  const double d13 = SquaredDistance2D(x1, y1, x3, y3);
  const double d14 = SquaredDistance2D(x1, y1, x4, y4);
  const double d23 = SquaredDistance2D(x2, y2, x3, y3);
  const double d24 = SquaredDistance2D(x2, y2, x4, y4);
  // Each c flag marks an end pair closer than t, and n counts them from 0 to 4.
  const bool c13 = d13 < t2, c14 = d14 < t2, c23 = d23 < t2, c24 = d24 < t2;
  const int n = c13 + c14 + c23 + c24;

  const bool aShort = la < t2, bShort = lb < t2;
  if (aShort || bShort) {
    // 2. A segment shorter than the tolerance.
    if (aShort && bShort) {
      // Two point-like segments touch only when some pair of their ends lies within t, and P1 is
      // reported.
      if (n == 0) return 0;
      Put(ox, oy, x1, y1);
      return 1;
    }
    if (aShort) {
      // An end pair of a short A is accepted only when its squared distance is also below A's own
      // squared length, in addition to PointsEqual2D.
      if ((d13 < la && PointsEqual2D(x1, y1, x3, y3)) || (d14 < la && PointsEqual2D(x1, y1, x4, y4))) {
        Put(ox, oy, x1, y1);
        return 2;
      }
      if ((d23 < la && PointsEqual2D(x2, y2, x3, y3)) || (d24 < la && PointsEqual2D(x2, y2, x4, y4))) {
        Put(ox, oy, x2, y2);
        return 2;
      }
      // A short segment with neither end on B's line misses B; one with an end on the line falls
      // through to the general steps.
      if (!PointsCollinear2D(x3, y3, x4, y4, x1, y1) && !PointsCollinear2D(x3, y3, x4, y4, x2, y2)) return 0;
    } else {
      if ((d13 < lb && PointsEqual2D(x1, y1, x3, y3)) || (d23 < lb && PointsEqual2D(x2, y2, x3, y3))) {
        Put(ox, oy, x3, y3);
        return 2;
      }
      if ((d14 < lb && PointsEqual2D(x1, y1, x4, y4)) || (d24 < lb && PointsEqual2D(x2, y2, x4, y4))) {
        Put(ox, oy, x4, y4);
        return 2;
      }
      if (!PointsCollinear2D(x1, y1, x2, y2, x3, y3) && !PointsCollinear2D(x1, y1, x2, y2, x4, y4)) return 0;
    }
  } else {
    // 3. Several coinciding end pairs.
    if (n == 4) {
      Put(ox, oy, x1, y1);
      return 1;
    }
    // When one end is near both ends of the other segment, that end is reported; the only
    // remaining combinations with n >= 2 are the two segments sharing both ends, answered 0.
    if (n >= 2) {
      if (c13 && c14) { Put(ox, oy, x1, y1); return 1; }
      if (c23 && c24) { Put(ox, oy, x2, y2); return 1; }
      if (c13 && c23) { Put(ox, oy, x3, y3); return 1; }
      if (c14 && c24) { Put(ox, oy, x4, y4); return 1; }
      return 0;
    }
  }

  // 4. End on end.
  if (PointsEqual2D(x1, y1, x3, y3) || PointsEqual2D(x1, y1, x4, y4)) {
    Put(ox, oy, x1, y1);
    return 2;
  }
  if (PointsEqual2D(x2, y2, x3, y3) || PointsEqual2D(x2, y2, x4, y4)) {
    Put(ox, oy, x2, y2);
    return 2;
  }

  // 5. An end on the other segment's line raises the kind to 3.
  short kind = 1;
  // Any end within tol of the other line, by the raw cross product, raises the kind, so a crossing
  // through an end reports 3 rather than 1.
  if (PointsCollinear2D(x1, y1, x2, y2, x3, y3) || PointsCollinear2D(x1, y1, x2, y2, x4, y4) ||
      PointsCollinear2D(x3, y3, x4, y4, x1, y1) || PointsCollinear2D(x3, y3, x4, y4, x2, y2))
    kind = 3;

  // 6. Parallel: an overlap is reported at the last end inside the other's box.
  const double den = (y2 - y1) * (x3 - x4) - (y4 - y3) * (x1 - x2);
  if (std::fabs(den) < t) {
    // Parallel lines with no end on the other line cannot meet.
    if (kind == 1) return 0;
    const bool in3 = PointInSegmentBox(x1, y1, x2, y2, x3, y3);
    const bool in4 = PointInSegmentBox(x1, y1, x2, y2, x4, y4);
    const bool in1 = PointInSegmentBox(x3, y3, x4, y4, x1, y1);
    const bool in2 = PointInSegmentBox(x3, y3, x4, y4, x2, y2);
    if (!in3 && !in4 && !in1 && !in2) return 0;
    // Checks run from P2 back to P3, so the last end found inside the other box wins: with both P1
    // and P2 inside, P2 is written.
    if (in2) Put(ox, oy, x2, y2);
    else if (in1) Put(ox, oy, x1, y1);
    else if (in4) Put(ox, oy, x4, y4);
    else Put(ox, oy, x3, y3);
    return 3;
  }

  // 7. Crossing of the two lines.
  const double q = x1 * y2 - y1 * x2;
  const double r = x3 * y4 - y3 * x4;
  const double px = ((x3 - x4) * q - (x1 - x2) * r) / den;
  const double py = ((y2 - y1) * r - (y4 - y3) * q) / den;
  Put(ox, oy, px, py);
  // A crossing that is not a number (NaN input) lies on no line.
  if (GeometryProcess().segmentLineMode.load(std::memory_order_relaxed) != 0) return std::isfinite(px) && std::isfinite(py) ? kind : 0;
  // With line mode off, the crossing must lie in both segment boxes widened by tol; since it lies
  // on both lines, it is then on both segments up to that slack.
  if (PointInSegmentBox(x1, y1, x2, y2, px, py) && PointInSegmentBox(x3, y3, x4, y4, px, py)) return kind;
  return 0;
}

short PointOnSegment3D(const Point3D& p, const Point3D& q, const Point3D& r, short excludeEnds) {
  return PointOnSegment3DWithin(p, q, r, excludeEnds, 0.0);
}

short PointOnSegment3DWithin(const Point3D& p, const Point3D& q, const Point3D& r, short excludeEnds,
                             double tolerance) {
  const double d = p.Distance(q);
  const double dp = r.Distance(p);
  const double dq = r.Distance(q);
  // The default tolerance scales with |pq|: for |pq| = 10, a point counts within 0.001.
  const double e = tolerance > 0.0 ? tolerance : 1e-4 * d;
  // Near an end, the answer depends only on excludeEnds, decided before the interior test; with p
  // = q and no tolerance, e is 0, so neither comparison holds.
  if (dp < e || dq < e) return Flag(excludeEnds == 0);
  // In the frame built from p and q - p, the test reads the axial position from z and the distance
  // from the axis from x and y: r must lie strictly between p and q along z and within e of the
  // axis.
  const LocalFrame3D f(p, q - p);
  if (f.IsValid()) {
    const Point3D lq = f.ToLocal(q);
    const Point3D lr = f.ToLocal(r);
    return Flag(0.0 < lr.z && lr.z < lq.z && std::sqrt(lr.x * lr.x + lr.y * lr.y) < e);
  }
  // Without a valid frame, r lies on the segment when |rp| + |rq| exceeds |pq| by less than e.
  return Flag(std::fabs(dp + dq - d) < e);
}

double PointSegmentDistanceSq2D(double x1, double y1, double x2, double y2, double px, double py) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double l = dx * dx + dy * dy;
  // s is the projection parameter, 0 at the start and 1 at the end: segment (0, 0)-(2, 0) and p
  // (1, 1) give s = 0.5 and a squared distance of 1. A near-zero length sets s to -1, which
  // selects the start point.
  const double s = std::fabs(l) < 1e-8 ? -1.0 : ((px - x1) * dx + (py - y1) * dy) / l;
  if (s < 0.0) return SquaredDistance2D(px, py, x1, y1);
  if (s > 1.0) return SquaredDistance2D(px, py, x2, y2);
  return SquaredDistance2D(px, py, x1 + s * dx, y1 + s * dy);
}

double PointSegmentDistance2D(const Point2D& a, const Point2D& b, const Point2D& p) {
  return std::sqrt(PointSegmentDistanceSq2D(a.x, a.y, b.x, b.y, p.x, p.y));
}

double PointSegmentDistance3D(const Point3D& a, const Point3D& b, const Point3D& c) {
  // The three points are brought into their common plane so the 2D distance applies; otherwise
  // they are handled as the collinear case below.
  const LocalFrame3D f(a, b, c);
  if (f.IsValid()) {
    const Point3D la = f.ToLocal(a), lb = f.ToLocal(b), lc = f.ToLocal(c);
    return std::sqrt(PointSegmentDistanceSq2D(la.x, la.y, lb.x, lb.y, lc.x, lc.y));
  }
  const double d = a.Distance(b), da = c.Distance(a), db = c.Distance(b);
  // Written so that a NaN point gives NaN, never the distance 0 of a point on
  // the segment.
  if (!(da <= d && db <= d)) return std::min(da, db);
  return 0.0;
}

namespace {
// Shared by the 2D and 3D forms: sides and |cross| of the triangle.
unsigned char CollinearFromSides(double ab, double bc, double ca, double cross, double e) {
  // A side shorter than e makes the triple collinear before the height test; with e > 0 this also
  // keeps longest above 0.
  if (ab < e || bc < e || ca < e) return 1;
  const double longest = std::max(ab, std::max(bc, ca));
  if (longest == 0.0) return 1;  // three coinciding points, under a tolerance of 0
  // cross / longest is the triangle's height over its longest side: sides 3, 4, 5 give cross 12
  // and height 2.4.
  return cross / longest < e ? 1 : 0;
}
}  // namespace

unsigned char IsCollinear2D(const Point2D& a, const Point2D& b, const Point2D& c, double tolerance) {
  // (b - a) x (c - b) equals (b - a) x (c - a), the doubled triangle area.
  return CollinearFromSides(a.Distance(b), b.Distance(c), c.Distance(a), std::fabs((b - a).Cross(c - b)),
                            tolerance);
}

unsigned char IsCollinear3D(const Point3D& a, const Point3D& b, const Point3D& c, double tolerance) {
  return CollinearFromSides(a.Distance(b), b.Distance(c), c.Distance(a), (b - a).Cross(c - b).Length(), tolerance);
}

unsigned char PointsCoplanar3D(const Point3D& a, const Point3D& b, const Point3D& c, const Point3D& d,
                               double tolerance) {
  // A collinear triple counts as coplanar before the volume test; with a positive tolerance,
  // passing these checks also keeps largest above 0.
  if (IsCollinear3D(a, b, c, tolerance) || IsCollinear3D(a, b, d, tolerance) || IsCollinear3D(a, c, d, tolerance) ||
      IsCollinear3D(b, c, d, tolerance))
    return 1;
  const double f1 = (b - a).Cross(c - b).Length();
  const double f2 = (c - b).Cross(d - c).Length();
  const double f3 = (b - a).Cross(d - b).Length();
  const double f4 = (c - a).Cross(d - c).Length();
  const double largest = std::max(std::max(f1, f2), std::max(f3, f4));
  // |det| is six times the tetrahedron's volume and each f is a doubled face area, so the ratio is
  // a height over the largest face: a at the origin and b, c, d at the unit axis points give det
  // 1, largest f = sqrt 3, and height about 0.577.
  const Matrix3D m(b - a, c - a, d - a);
  return std::fabs(m.Determinant()) / largest < tolerance ? 1 : 0;
}

bool AllPointsCollinear3D(const Point3D* points, std::size_t count, double tolerance) {
  if (points == nullptr || count <= 1) return true;
  // points[k] is the point farthest from points[0], so the reference line is as long as the set
  // allows; strict > keeps the first on ties.
  std::size_t k = 1;
  double far = points[0].SquaredDistance(points[1]);
  for (std::size_t i = 2; i < count; ++i) {
    const double d = points[0].SquaredDistance(points[i]);
    if (d > far) {
      far = d;
      k = i;
    }
  }
  for (std::size_t i = 0; i < count; ++i)
    if (!IsCollinear3D(points[0], points[k], points[i], tolerance)) return false;
  return true;
}

namespace {
struct DihedralRules {
  bool strictVertical;  // the looser axis test of the (-180, 180] form
  double zeroProduct;   // a product of lengths at or below this counts as zero
  double cosLimit;
};

double Dihedral(const Point3D& p0, const Point3D& p1, const Point3D& p2, short* degenerate, const DihedralRules& rules,
                bool& isDegenerate) {
  const Point3D v1 = p1 - p0, v2 = p2 - p0;
  const double l1 = v1.Length();
  Point3D n = Point3D::UnitZ;
  // The first rule requires each horizontal component to be under 1e-4 of the axis length; the
  // second requires the horizontal length to be under 1e-3 of it.
  const bool vertical = rules.strictVertical
                            ? (std::fabs(v1.x) < 1e-4 * l1 && std::fabs(v1.y) < 1e-4 * l1)
                            : std::sqrt(v1.x * v1.x + v1.y * v1.y) < 0.001 * l1;
  // For a near-vertical axis, the reference is the x direction, signed by the axis's z so it turns
  // with the axis direction.
  if (vertical) n = v1.z < 0.0 ? Point3D::UnitX : -Point3D::UnitX;
  // a is normal to the reference plane and b to the plane through p2; c is perpendicular to both
  // v1 and a, giving the second direction for the sine.
  const Point3D a = v1.Cross(n), b = v1.Cross(v2), c = v1.Cross(a);
  isDegenerate = false;
  const double ab = a.Length() * b.Length();
  const double bc = b.Length() * c.Length();
  double cosv = 0.0, sinv = 0.0;
  // A vanishing product leaves cos or sin at 0 and only marks the result degenerate; it does not
  // stop the computation.
  if (std::fabs(ab) <= rules.zeroProduct) isDegenerate = true;
  else cosv = a.Dot(b) / ab;
  if (std::fabs(bc) <= rules.zeroProduct) isDegenerate = true;
  else sinv = b.Dot(c) / bc;
  if (degenerate) *degenerate = isDegenerate ? 1 : 0;
  // A cosine at or below the limit is taken as a half turn, which also keeps 1 + cos away from 0
  // in the half-angle formula.
  if (cosv <= rules.cosLimit) return 180.0;
  // Half-angle form 2 atan(sin / (1 + cos)): cos 0 with sin 1 gives 2 atan 1 = 90 degrees.
  return 2.0 * std::atan(sinv / (1.0 + cosv)) * 180.0 / kPi;
}
}  // namespace

double DihedralAngleAboutAxis(const Point3D& p0, const Point3D& p1, const Point3D& p2, short* degenerate) {
  bool deg = false;
  // Here the strict vertical test applies, products of 1e-6 or less count as zero, and a cosine of
  // -0.999999 or lower gives 180.
  return Dihedral(p0, p1, p2, degenerate, {true, 1e-6, -0.999999}, deg);
}

double DihedralAngleAboutAxis360(const Point3D& p0, const Point3D& p1, const Point3D& p2, short* degenerate) {
  bool deg = false;
  double angle = Dihedral(p0, p1, p2, degenerate, {false, 0.0, -0.999}, deg);
  if (!deg) {
    // Degenerate results are not snapped; 44.99996 becomes 45, while 179.99996 is left as it is
    // because i must stay below 180.
    const double i = std::round(angle);
    if (std::fabs(angle - i) < 1e-4 && i >= -180.0 && i < 180.0) angle = i;
  }
  // Negative angles move up one turn, so -90 becomes 270.
  if (angle < 0.0) angle += 360.0;
  return angle;
}
