/*
 * Implements the implicit line and the ray and segment built on it. Every setter ends in
 * SetCoefficients, or fills the caches itself as SetPointAngle does. SetCoefficients clears the
 * validity verdict, so the next IsValid recomputes a^2 + b^2; ComputeNorm takes the root of that
 * stored square, so each method calls IsValid before it needs the norm. Rays and segments first
 * intersect the underlying lines, then clear found when the point lies behind the origin or
 * outside the ends, leaving the point in place. The segment foot and crossing are worked from
 * coordinate differences about the start rather than from the line constants.
 */
#include "geometry/ImplicitLine2D.h"

#include <cmath>

#include "geometry/PointPredicates.h"

namespace {
constexpr double kDefaultTol = 1e-10;
// Any negative tolerance, such as the -1 callers pass, becomes 1e-10.
double Tol(double tol) { return tol < 0.0 ? kDefaultTol : tol; }
OptionalPoint2D NotFound() { return {}; }
}  // namespace

void ImplicitLine2D::SetThroughPoints(const Point2D& p1, const Point2D& p2) {
  // Example: p1 (0, 0) and p2 (1, 0) give a 0, b -1, c 0, so the direction (-b, a) is (1, 0) and v
  // = -y is negative on the left.
  SetCoefficients(p2.y - p1.y, p1.x - p2.x, p2.x * p1.y - p1.x * p2.y);
}

void ImplicitLine2D::SetThroughPointsWithOffset(const Point2D& p1, const Point2D& p2, double offset) {
  SetThroughPoints(p1, p2);
  // IsValid must run first: it refills sqNorm_, which SetCoefficients left unchecked and which
  // ComputeNorm takes the root of.
  if (!IsValid()) return;
  if (!normCurrent_) ComputeNorm();
  // Example: with the line above, offset 2 gives c 2, so -y + 2 = 0 is the line y = 2, to the
  // left.
  c_ += norm_ * offset;
}

void ImplicitLine2D::SetPointDirection(const Point2D& p, const Point2D& d) {
  SetCoefficients(d.y, -d.x, d.x * p.y - d.y * p.x);
}

void ImplicitLine2D::SetPointDirectionWithOffset(const Point2D& p, const Point2D& d, double offset) {
  SetPointDirection(p, d);
  if (!IsValid()) return;
  if (!normCurrent_) ComputeNorm();
  c_ += norm_ * offset;
}

void ImplicitLine2D::SetPointAngle(const Point2D& p, double angle) {
  a_ = std::sin(angle);
  b_ = -std::cos(angle);
  c_ = -a_ * p.x - b_ * p.y;
  // sin^2 + cos^2 is 1, so the caches are filled directly and IsValid returns early without
  // recomputing them.
  sqNorm_ = 1.0;
  norm_ = 1.0;
  validity_ = 1;
  normCurrent_ = 1;
}

void ImplicitLine2D::SetPointAngleWithOffset(const Point2D& p, double angle, double offset) {
  SetPointAngle(p, angle);
  // Adding offset to c shifts the line by exactly offset only because the norm is 1.
  c_ += offset;
}

void ImplicitLine2D::SetCoefficients(double a, double b, double c) {
  a_ = a;
  b_ = b;
  c_ = c;
  Reset();
}

bool ImplicitLine2D::IsValid() const {
  if (validity_ != 0) return validity_ > 0;
  sqNorm_ = a_ * a_ + b_ * b_;
  // Written so that NaN coefficients count as degenerate.
  validity_ = (sqNorm_ >= kDefaultTol * kDefaultTol) ? 1 : -1;
  return validity_ > 0;
}

void ImplicitLine2D::ComputeNorm() const {
  normCurrent_ = 1;
  norm_ = std::sqrt(sqNorm_);
}

int ImplicitLine2D::SideOfPoint(const Point2D& p, double tol) const {
  tol = Tol(tol);
  if (!IsValid()) return 0;
  double w = Value(p);
  double t;
  if (normCurrent_) {
    // With the norm known, |w| / |n| <= tol is tested as |w| <= |n| tol, with no division.
    t = norm_ * tol;
  } else {
    // Without the norm, both sides are squared; w |w| keeps the sign of w. Example: a 3, b 4, c 0,
    // p (0, 0.001), tol 0.001: w|w| 1.6e-5 is not above 2.5e-5, so 0 (distance 0.0008).
    w = w * std::fabs(w);
    t = sqNorm_ * tol * tol;
  }
  if (w < -t) return -1;
  if (w > t) return 1;
  return 0;
}

double ImplicitLine2D::SignedDistance(const Point2D& p) const {
  if (!IsValid()) return 0.0;
  if (!normCurrent_) ComputeNorm();
  return Value(p) / norm_;
}

double ImplicitLine2D::Distance(const Point2D& p) const { return std::fabs(SignedDistance(p)); }

double ImplicitLine2D::SignedSquaredDistance(const Point2D& p) const {
  if (!IsValid()) return 0.0;
  const double v = Value(p);
  // The squared distance with the sign of v; example a 3, b 4, c -5 at (0, 0) gives -25/25 = -1.
  return v * std::fabs(v) / sqNorm_;
}

double ImplicitLine2D::SquaredDistance(const Point2D& p) const {
  if (!IsValid()) return 0.0;
  const double v = Value(p);
  return v * v / sqNorm_;
}

OptionalPoint2D ImplicitLine2D::FootOfPerpendicular(const Point2D& p) const {
  if (!IsValid()) return NotFound();
  // Example: line a 0, b -1, c 0 and p (2, 3) give x = (1*2 - 0)/1 = 2 and y = (0 - (-1)(0 + 0))/1
  // = 0, the foot (2, 0).
  return {{(b_ * b_ * p.x - a_ * (b_ * p.y + c_)) / sqNorm_, (a_ * a_ * p.y - b_ * (a_ * p.x + c_)) / sqNorm_}, 1};
}

OptionalPoint2D ImplicitLine2D::PointAtX(double x) const {
  // b exactly 0 is a vertical line, which has no single y at a given x.
  if (!IsValid() || b_ == 0.0) return NotFound();
  return {{x, -(a_ * x + c_) / b_}, 1};
}

OptionalPoint2D ImplicitLine2D::Intersect(const ImplicitLine2D& other, double tol) const {
  tol = Tol(tol);
  if (!IsValid() || !other.IsValid()) return NotFound();
  const double det = a_ * other.b_ - other.a_ * b_;
  // Parallel when the sine of the angle between the lines, det over the
  // lengths of both normals, is below tol, so the answer does not depend on
  // the lengths the coefficients were made from. Exactly parallel lines with
  // tol 0 are not found either.
  if (!(std::fabs(det) >= tol * std::sqrt(sqNorm_) * std::sqrt(other.sqNorm_)) || det == 0.0) return NotFound();
  // Cramer's rule; example x = 1 as (1, 0, -1) and y = 2 as (0, 1, -2): det 1, point ((0*-2 -
  // 1*-1)/1, (0*-1 - 1*-2)/1) = (1, 2).
  return {{(b_ * other.c_ - other.b_ * c_) / det, (other.a_ * c_ - a_ * other.c_) / det}, 1};
}

bool ImplicitLine2D::CrossesSegment(const ImplicitSegment2D& segment, bool strict, double tol) const {
  // Each side is -1, 0 or 1, so the product is negative only when the ends straddle the line, and
  // 0 when an end lies within tol of it.
  const int s = SideOfPoint(segment.Start(), tol) * SideOfPoint(segment.End(), tol);
  return strict ? s < 0 : s <= 0;
}

void ImplicitLine2D::Normalize() {
  if (!IsValid()) return;
  if (!normCurrent_) ComputeNorm();
  // A unit line, such as one from SetPointAngle, skips the division and keeps its coefficients bit
  // for bit.
  if (norm_ == 1.0) return;
  a_ /= norm_;
  b_ /= norm_;
  c_ /= norm_;
  norm_ = 1.0;
  sqNorm_ = 1.0;
}

void ImplicitLine2D::MoveThroughPoint(const Point2D& p) {
  if (!IsValid()) return;
  // Only c moves, so the cached lengths and verdict stay correct.
  c_ = -a_ * p.x - b_ * p.y;
}

void ImplicitLine2D::SetPerpendicularThrough(const Point2D& p) {
  if (!IsValid()) return;
  // (-b, a) has the length of (a, b), so the cached verdict and norms stay correct without Reset;
  // the same holds for Negate.
  const double a = -b_, b = a_;
  a_ = a;
  b_ = b;
  c_ = -a_ * p.x - b_ * p.y;
}

void ImplicitLine2D::Negate() {
  if (!IsValid()) return;
  a_ = -a_;
  b_ = -b_;
  c_ = -c_;
}

void ImplicitLine2D::CombineNormalized(const ImplicitLine2D& other, bool sum) {
  if (!IsValid()) return;
  if (!other.IsValid()) {
    SetInvalid();
    return;
  }
  // Unit normals weigh both lines equally: y = 0 along +x (0, -1, 0) plus x = 0 along +y (1, 0, 0)
  // is x - y = 0, the bisector y = x; the difference gives x + y = 0.
  const ImplicitLine2D l1 = NormalizedCopy();
  const ImplicitLine2D l2 = other.NormalizedCopy();
  const double k = sum ? 1.0 : -1.0;
  // SetCoefficients clears the caches, so normals that cancel to (0, 0) give a degenerate line at
  // the next IsValid.
  SetCoefficients(l1.a_ + k * l2.a_, l1.b_ + k * l2.b_, l1.c_ + k * l2.c_);
}

// ---- ImplicitRay2D ---------------------------------------------------------

void ImplicitRay2D::SetOriginDirection(const Point2D& o, const Point2D& d) {
  origin_ = o;
  // The coefficients of SetPointDirection, so Direction() returns d exactly.
  line_.SetCoefficients(d.y, -d.x, d.x * o.y - d.y * o.x);
}

void ImplicitRay2D::SetOriginAngle(const Point2D& o, double angle) {
  SetOriginSinCos(o, std::sin(angle), std::cos(angle));
}

void ImplicitRay2D::SetOriginSinCos(const Point2D& o, double s, double c) {
  origin_ = o;
  // Direction (c, s); the caches are cleared, so the norm is recomputed even for a sine and cosine
  // of one angle.
  line_.SetCoefficients(s, -c, c * o.y - s * o.x);
}

OptionalPoint2D ImplicitRay2D::FootOfPerpendicular(const Point2D& p) const {
  OptionalPoint2D r = line_.FootOfPerpendicular(p);
  // IsAhead tests (r - o).d >= 0, so a foot exactly at the origin stays found.
  if (r.found && !IsAhead(r.point)) r.found = 0;
  return r;
}

OptionalPoint2D ImplicitRay2D::IntersectLine(const ImplicitLine2D& line) const {
  if (!IsValid() || !line.IsValid()) return NotFound();
  OptionalPoint2D r = line_.Intersect(line, kDefaultTol);
  if (r.found && !IsAhead(r.point)) r.found = 0;
  return r;
}

OptionalPoint2D ImplicitRay2D::IntersectRay(const ImplicitRay2D& other) const {
  if (!IsValid() || !other.IsValid()) return NotFound();
  OptionalPoint2D r = line_.Intersect(other.line_, kDefaultTol);
  if (r.found && (!IsAhead(r.point) || !other.IsAhead(r.point))) r.found = 0;
  return r;
}

// ---- ImplicitSegment2D -----------------------------------------------------

void ImplicitSegment2D::SetEndpoints(const Point2D& p1, const Point2D& p2) {
  start_ = p1;
  end_ = p2;
  line_.SetThroughPoints(p1, p2);
}

void ImplicitSegment2D::SetFromAngle(const Point2D& p, double angle, double length) {
  SetEndpoints(p, p + Point2D(length * std::cos(angle), length * std::sin(angle)));
}

void ImplicitSegment2D::Reverse() {
  // For a valid line, Negate gives the coefficients SetEndpoints(end, start) would compute, so the
  // direction still runs from start to end after the swap.
  line_.Negate();
  const Point2D s = start_;
  start_ = end_;
  end_ = s;
}

OptionalPoint2D ImplicitSegment2D::FootOfPerpendicular(const Point2D& p) const {
  if (!IsValid()) return NotFound();
  // s + t (e - s) with t from coordinate differences, so the foot keeps its
  // digits far from (0, 0).
  const Point2D d = end_ - start_;
  // A valid line has |d|^2 = a^2 + b^2 >= 1e-20, so the division is defined. Example: s (0, 0), e
  // (4, 0), p (1, 3) give t = 4/16 = 0.25 and the foot (1, 0).
  OptionalPoint2D r{start_ + d * ((p - start_).Dot(d) / d.Dot(d)), 1};
  // For p (5, 3) the foot (5, 0) gives (5, 0).(-1, 0) = -5, so found is cleared and the point is
  // kept.
  if (!Between(r.point, 0.0)) r.found = 0;
  return r;
}

OptionalPoint2D ImplicitSegment2D::IntersectLine(const ImplicitLine2D& line, double tol) const {
  tol = Tol(tol);
  if (!IsValid() || !line.IsValid()) return NotFound();
  OptionalPoint2D r = line_.Intersect(line, tol);
  // A crossing just past an end is kept while the product is at least -tol: r (4 + 1e-11, 0) on
  // (0, 0)-(4, 0) gives about -4e-11, within -1e-10.
  if (r.found && !Between(r.point, -tol)) r.found = 0;
  return r;
}

OptionalPoint2D ImplicitSegment2D::IntersectRay(const ImplicitRay2D& ray) const {
  if (!IsValid() || !ray.IsValid()) return NotFound();
  OptionalPoint2D r = line_.Intersect(ray.Line(), kDefaultTol);
  if (r.found && (!Between(r.point, 0.0) || !ray.IsAhead(r.point))) r.found = 0;
  return r;
}

OptionalPoint2D ImplicitSegment2D::IntersectSegment(const ImplicitSegment2D& other, double tol) const {
  if (!IsValid() || !other.IsValid()) return NotFound();
  // The crossing s + t (e - s), t from coordinate differences: the lines'
  // constants would carry the distance from (0, 0) into the point's error.
  const Point2D d1 = end_ - start_, d2 = other.end_ - other.start_;
  const double det = d1.Cross(d2);
  // The squared form of |sin| >= 1e-10, with no roots; a NaN det fails the >= test.
  if (!(det * det >= kDefaultTol * kDefaultTol * d1.Dot(d1) * d2.Dot(d2)) || det == 0.0) return NotFound();
  // t = (s2 - s1) x d2 / (d1 x d2); example (0, 0)-(2, 0) and (1, -1)-(1, 1): det 4, t = 2/4 =
  // 0.5, point (1, 0).
  OptionalPoint2D r{start_ + d1 * ((other.start_ - start_).Cross(d2) / det), 1};
  // With the default tol 0 the bound is 0, so crossings exactly at an end count and nothing past
  // one does.
  const double bound = -tol * tol;
  if (r.found && (!Between(r.point, bound) || !other.Between(r.point, bound))) r.found = 0;
  return r;
}

bool ImplicitSegment2D::ContainsPoint(const Point2D& p, double tol, bool excludeEnds) const {
  if (!IsCollinear2D(start_, end_, p, tol)) return false;
  // Tested before the length check, so a segment shorter than tol still accepts points near its
  // ends.
  if (start_.Distance(p) < tol || end_.Distance(p) < tol) return !excludeEnds;
  if (start_.Distance(end_) < tol) return false;
  return (p - start_).Dot(end_ - p) > 0.0;
}

OptionalPoint2D IntersectLines2D(const ImplicitLine2D& l1, const ImplicitLine2D& l2) {
  return l1.Intersect(l2, kDefaultTol);
}

OptionalPoint2D IntersectLineSegment2D(const ImplicitLine2D& line, const ImplicitSegment2D& segment) {
  return segment.IntersectLine(line, kDefaultTol);
}
