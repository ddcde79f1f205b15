/*
 * Defines the edge and contour operations declared in LAContourOps.h, together with a few helpers
 * of Affine2D and ImplicitLine2D. Arc points come from turning the radius vector with Rotation2D.
 * Area and orientation are taken about the contour's first start point to keep precision far from
 * (0, 0). Reversal builds a new edge list and then moves a closing repetition of the first point
 * back to the end.
 */
#include "contour/LAContourOps.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/ImplicitLine2D.h"
#include "geometry/Polygon2D.h"

namespace {
constexpr double kPi = std::numbers::pi;
}  // namespace

double DirectionAngle2D(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  // The axis cases return exact angles and avoid dividing by a zero dx.
  if (dx == 0.0) return dy > 0.0 ? kPi / 2.0 : -kPi / 2.0;
  if (dy == 0.0) return dx < 0.0 ? kPi : 0.0;
  const double t = std::atan(dy / dx);
  if (dx > 0.0) return t;
  // atan of the slope lies in (-pi/2, pi/2), and for dx < 0 it is moved by pi. For example, (0, 0)
  // to (-1, 1) gives t = -pi/4 and then 3pi/4.
  return dy > 0.0 ? kPi + t : t - kPi;
}

double ShoelaceTerm(const Point2D& p, const Point2D& q) { return 0.5 * (p.x * q.y - q.x * p.y); }

Point2D LAEdge::ArcEndPoint() const { return centre + Rotation2D(sweep).Apply(start - centre); }
Point2D LAEdge::ArcMidPoint() const { return centre + Rotation2D(sweep / 2.0).Apply(start - centre); }

double LAEdge::SectorArea() const {
  const double r = ArcRadius();
  const Point2D end = ArcEndPoint();
  const double a1 = DirectionAngle2D(centre.x, centre.y, start.x, start.y);
  const double a2 = DirectionAngle2D(centre.x, centre.y, end.x, end.y);
  double d = a2 - a1;
  // The raw difference is brought to the sweep's sign. For example, from 3pi/4 to -3pi/4 with a
  // positive sweep, d = -3pi/2 becomes pi/2.
  if (sweep > 0.0 && d < 0.0) d += 2.0 * kPi;
  if (sweep <= 0.0 && d > 0.0) d -= 2.0 * kPi;
  return 0.5 * d * r * r;
}

LAEdge& LAEdge::MakeArc(LAEdge& out, const Point2D& p, double r) {
  out.type = 1;
  out.start = p;
  out.centre = Point2D(p.x + r, p.y);
  out.sweep = 0.0;
  return out;
}

std::uint8_t LAContour::GetBoundingBox(BoundingBox2D& out) const {
  out = BoundingBox2D();
  for (const LAEdge& e : *this) {
    if (e.type == 0) out.Add(e.start);
    else if (e.type == 1) out.AddArcAround(e.centre, e.start, e.sweep);
  }
  return out.IsValid();
}

BoundingBox2D LAContour::BoundingBox() const {
  BoundingBox2D b;
  GetBoundingBox(b);
  return b;
}

void LAContour::Translate(const Point2D& offset) {
  for (LAEdge& e : *this) {
    e.start += offset;
    // A line edge has no centre to move.
    if (e.IsArc()) e.centre += offset;
  }
}

void LAContour::Rotate(const Rotation2D& rotation) {
  for (LAEdge& e : *this) {
    e.start = rotation.Apply(e.start);
    if (e.IsArc()) e.centre = rotation.Apply(e.centre);
  }
}

void LAContour::Transform(const Affine2D& map) {
  // A mirror reverses the sense of rotation, so arcs keep their points only if their sweeps are
  // negated.
  const bool mirror = map.Determinant() < 0.0;
  for (LAEdge& e : *this) {
    e.start = map.TransformPoint(e.start);
    if (e.IsArc()) {
      e.centre = map.TransformPoint(e.centre);
      if (mirror) e.sweep = -e.sweep;
    }
  }
}

std::int16_t LAContour::Orientation() const {
  // Points about the first start, so that a contour far from (0, 0) keeps
  // its area's digits.
  std::vector<Point2D> pts;
  pts.reserve(size());
  const Point2D o = empty() ? Point2D() : front().start;
  for (const LAEdge& e : *this) {
    pts.push_back(e.start - o);
    // Without the arc middles, a circle of two half arcs would reduce to two points and come out
    // degenerate.
    if (e.IsArc()) pts.push_back(e.ArcMidPoint() - o);
  }
  return Polygon2D(pts, 1e-10).Orientation();
}

double ContourArea(const LAContour& c) {
  const std::size_t n = c.size();
  if (n == 0) return 0.0;
  // Shoelace terms about the first start point: the closed sum is the same
  // for any origin, and a contour far from (0, 0) loses no digits.
  const Point2D o = c[0].start;
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const LAEdge& e = c[i];
    const Point2D s = e.start - o, next = c[i + 1 < n ? i + 1 : 0].start - o;
    // An arc with |sweep| at most 0.001, or with a NaN sweep (the comparison fails), is taken as
    // its chord.
    if (e.type == 0 || (e.type == 1 && !(std::fabs(e.sweep) > 0.001))) {
      sum += ShoelaceTerm(s, next);
    } else if (e.type == 1) {
      // The sector about the centre plus the two triangles' shoelace terms
      // closing it to the chord's ends.
      const Point2D centre = e.centre - o;
      // The signed sector plus the triangles start-centre and centre-next equals the area between
      // the chord and the arc, added to the chord's own term.
      sum += e.SectorArea() + ShoelaceTerm(s, centre) + ShoelaceTerm(centre, next);
    }
  }
  // The absolute value makes the area independent of the contour's direction.
  return std::fabs(sum);
}

void PolygoniseContour(const LAContour& source, LAContour& out, std::int32_t perCircle, std::int32_t perLimit,
                       double limitAngle) {
  double a = std::min(std::fabs(limitAngle), 3.0 * kPi / 4.0);
  // A NaN limit gives NaN through min; every comparison with it fails, so it is set to 0 here.
  if (!(a >= 0.0)) a = 0.0;  // NaN
  const int n = std::clamp(perCircle, 4, 360), m = std::clamp(perLimit, 1, 360);
  out.Clear();
  double rBig = -1.0;
  for (const LAEdge& e : source) {
    if (!e.IsArc()) {
      out.push_back(e);
      continue;
    }
    const double s = e.sweep, as = std::fabs(s);
    // Piece counts are kept to at most 360 (also for sweeps of many turns).
    const auto count = [](double v) { return v >= 360.0 ? 360L : static_cast<long>(std::trunc(v)); };
    // The added degree keeps an exact multiple from truncating one piece short. For example,
    // perCircle 36 (10° pieces) and a sweep of pi/2 above a gives trunc(9.1) = 9 pieces; with a =
    // pi/2, perLimit 4 and a sweep of pi/4, the count is trunc(2.0) = 2.
    long k = as > a ? std::max(1L, count((as + kPi / 180.0) / (2.0 * kPi / n)))
                    : std::min(std::max(1L, a > 0.0 ? count(as / (a / m)) : 1L), 360L);
    // Computed once per call from the whole source box, and only when an arc is met.
    if (rBig < 0.0) rBig = source.BoundingBox().Diagonal().Length() / (2.0 * kPi);
    Point2D v = e.start - e.centre;
    if (v.Length() > rBig) k = std::max(3L, count((as + kPi / 180.0) / (2.0 * kPi / std::max(n, 36))));
    const Rotation2D step(s / static_cast<double>(k));
    for (long j = 0; j < k; ++j) {
      // Only the arc's start and the inner points are emitted; the arc's end is the next edge's
      // start.
      out.emplace_back(e.centre + v);
      v = step.Apply(v);
    }
  }
}

Point2D Affine2D::Apply(const Point2D& p) const { return TransformPoint(p); }

Point2D ImplicitLine2D::Direction() const { return {-B(), A()}; }
double ImplicitLine2D::DirectionAngle() const { return Direction().PolarAngle(); }
ImplicitLine2D ImplicitLine2D::Combined(const ImplicitLine2D& other, bool sum) const {
  ImplicitLine2D l = *this;
  l.CombineNormalized(other, sum);
  return l;
}

void ReverseContour(LAContour& c) {
  const std::size_t n = c.size();
  if (n < 2) return;
  LAContour r;
  r.reserve(n);
  for (std::size_t k = n; k-- > 0;) {
    LAEdge e = c[k];
    // The reversed edge starts where the old one ended, at the next edge's start, wrapping round.
    e.start = c[k + 1 < n ? k + 1 : 0].start;
    e.sweep = -e.sweep;
    r.push_back(e);
  }
  // The closing repetition of the first point, now first, goes back to the end.
  if (r[0].type == 0 && r[0].start.x == r[1].start.x && r[0].start.y == r[1].start.y) {
    std::rotate(r.begin(), r.begin() + 1, r.end());
  }
  c = std::move(r);
}

void OrientContour(LAContour& c, std::int16_t wanted) {
  const std::int16_t o = c.Orientation();
  // An orientation of 0 (degenerate) leaves the contour as it is.
  if (o != 0 && o != wanted) ReverseContour(c);
}
