#pragma once
// Segment2D: a view of two caller-owned points with a tolerance of its own.
//
// Contact codes (Contact): 0 none; 1 a proper crossing inside both, or one
// segment degenerate (the point is its start); 2 a shared end (this segment's
// end); 3 an end on the other's line with the crossing in both spans, or a
// parallel overlap.
//
// Position and scale: every measure is taken from coordinate differences, so
// an answer does not depend on where the segments lie, and every tolerance
// test compares a length with the tolerance (a length), so segments and
// tolerance scaled together give the scaled answer.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry/ImplicitLine2D.h"
#include "geometry/Point2D.h"
#include "geometry/PointTests2D.h"
#include "geometry/Triangle2D.h"

class Segment2D {
 public:
  // The points are not owned and must outlive the view.
  Segment2D(const Point2D& start, const Point2D& end, double tolerance)
      : start_(&start), end_(&end), tolerance_(tolerance) {}

  const Point2D& Start() const { return *start_; }
  const Point2D& End() const { return *end_; }
  double Tolerance() const { return tolerance_; }
  // Stores v when v >= 0; returns the stored value.
  std::int16_t LineMode(std::int16_t v) {
    if (v >= 0) lineMode_ = v;
    return lineMode_;
  }

  double Length() const { return (*end_ - *start_).Length(); }

  // p within the tolerance of the carrying line and inside the circle over the
  // segment as diameter (both strict); a segment shorter than its tolerance
  // contains nothing.
  bool ContainsPoint(const Point2D& p) const {
    const double len = Length();
    if (!(len >= tolerance_)) return false;
    const Point2D &s = *start_, &e = *end_;
    const double d = std::fabs((e - s).Cross(p - s)) / len;
    const double t = (p - s).Dot(p - e) / len;
    return d < tolerance_ && t < tolerance_;
  }

  // The segments straddle each other (orientation codes differ on both sides;
  // an end on the other's line counts as a side of its own).
  bool Crosses(const Segment2D& o) const {
    const std::int16_t o1 = Side(*start_, *end_, *o.start_, tolerance_);
    const std::int16_t o2 = Side(*start_, *end_, *o.end_, tolerance_);
    if (o1 == o2) return false;
    const std::int16_t o3 = Side(*o.start_, *o.end_, *start_, tolerance_);
    const std::int16_t o4 = Side(*o.start_, *o.end_, *end_, tolerance_);
    return o3 != o4;
  }

  // The smaller end distance when the segment is shorter than minLength or p
  // lies outside the circle over the segment; else the distance from the line.
  double DistanceToPoint(const Point2D& p, double minLength) const {
    const double ends = std::min((*end_ - p).Length(), (*start_ - p).Length());
    if (minLength > Length()) return ends;
    if ((*start_ - p).Dot(*end_ - p) >= 0.0) return ends;
    const Point2D d = *end_ - *start_;
    return std::fabs(d.Cross(p - *start_)) / d.Length();
  }

  // The meeting point of the two segments. A segment not longer than the
  // tolerance counts as its start point (never with properOnly). properOnly:
  // both pairs of end heights beyond the tolerance on opposite sides. Else the
  // crossing when the heights have strictly opposite signs and this
  // segment's ends lie at least 2^-23 of its length apart across the other's
  // line (not nearly parallel), or the end nearest to the other segment
  // (other start, other end, start, end) within tol.
  bool Intersect(const Segment2D& o, Point2D& out, bool properOnly) const;

  // Contact code with the contact point (written even for code 0). An end
  // counts as on the other's line when nearer than the tolerance to it; the
  // lines count as parallel when the shorter segment turns from the longer
  // one's direction by less than the tolerance over its length.
  std::int16_t Contact(const Segment2D& o, Point2D& out) const;

  // With the argument tol: 0 off the line (CrossBelow fails); 2 within tol of
  // an end; 1 between the ends; else 0.
  std::int16_t ClassifyPoint(const Point2D& p, double tol) const {
    if (!CrossBelow(*start_, *end_, p, tol)) return 0;
    const double a = (*start_ - p).Length(), b = (*end_ - p).Length(), c = (*start_ - *end_).Length();
    if (tol > a || tol > b) return 2;
    if (a < c && b < c) return 1;
    return 0;
  }

  // Both ends of the other collinear with this segment; with requireContact
  // also meeting it (Intersect without properOnly), neither being degenerate.
  bool IsCollinearWith(const Segment2D& o, bool requireContact) const {
    if (!BothCollinear(*start_, *end_, *o.start_, *o.end_, tolerance_)) return false;
    if (!requireContact) return true;
    if (Length() < tolerance_ || o.Length() < tolerance_) return false;
    Point2D scratch;
    return Intersect(o, scratch, false);
  }

 private:
  // Triangle2D::Orientation of (a, b, c) with the area taken from coordinate
  // differences: 0 when the longest side is shorter than tol, else by the
  // height over it (-1 above tol, +1 below -tol, else 0).
  static std::int16_t Side(const Point2D& a, const Point2D& b, const Point2D& c, double tol) {
    const double longest = std::max(std::max((a - c).Length(), (b - c).Length()), (a - b).Length());
    if (!(longest >= tol)) return 0;
    const double h = (b - a).Cross(c - a) / longest;
    if (h > tol) return -1;
    if (h < -tol) return 1;
    return 0;
  }

  const Point2D* start_;  // not owned
  const Point2D* end_;    // not owned
  std::int16_t lineMode_ = 0;
  double tolerance_;
};

inline bool Triangle2D::OnBoundary(const Point2D& p) const {
  return Segment2D(*a_, *b_, tolerance_).ContainsPoint(p) || Segment2D(*b_, *c_, tolerance_).ContainsPoint(p) ||
         Segment2D(*c_, *a_, tolerance_).ContainsPoint(p);
}

inline bool Segment2D::Intersect(const Segment2D& o, Point2D& out, bool properOnly) const {
  const double tol = tolerance_;
  const double l1 = Length(), l2 = o.Length();
  if (tol >= l1 || tol >= l2 || !(l1 == l1) || !(l2 == l2)) {
    if (properOnly) return false;
    if (tol > l1 && o.ContainsPoint(*start_)) {
      out = *start_;
      return true;
    }
    if (tol > l2 && ContainsPoint(*o.start_)) {
      out = *o.start_;
      return true;
    }
    return false;
  }
  // Half the signed distances of the ends from the other's line, positive on
  // its left (signed triangle areas over the base length).
  const Point2D d1 = *end_ - *start_, d2 = *o.end_ - *o.start_;
  const double e1 = d1.Cross(*o.start_ - *start_) / 2.0 / l1;
  const double e2 = d1.Cross(*o.end_ - *start_) / 2.0 / l1;
  const double e3 = d2.Cross(*start_ - *o.start_) / 2.0 / l2;
  const double e4 = d2.Cross(*end_ - *o.start_) / 2.0 / l2;
  if (properOnly) {
    const bool hit = ((e1 < -tol && e2 > tol) || (e1 > tol && e2 < -tol)) &&
                     ((e3 < -tol && e4 > tol) || (e3 > tol && e4 < -tol));
    if (hit) out = *start_ + (*end_ - *start_) * (std::fabs(e3) / (std::fabs(e3) + std::fabs(e4)));
    return hit;
  }
  const bool hit = ((e1 < tol && e2 > -tol) || (e1 > -tol && e2 < tol)) &&
                   ((e3 < tol && e4 > -tol) || (e3 > -tol && e4 < tol));
  if (!hit) return false;
  const double s = std::fabs(e3) + std::fabs(e4);
  const bool opposite12 = (e1 < 0.0 && e2 > 0.0) || (e1 > 0.0 && e2 < 0.0);
  const bool opposite34 = (e3 < 0.0 && e4 > 0.0) || (e3 > 0.0 && e4 < 0.0);
  if (s > 1.1920928955078125e-7 * l1 && opposite12 && opposite34) {
    out = *start_ + (*end_ - *start_) * (std::fabs(e3) / s);
    return true;
  }
  // Touching or collinear overlap: the end nearest to the other segment.
  const double d[4] = {DistanceToPoint(*o.start_, tol), DistanceToPoint(*o.end_, tol), o.DistanceToPoint(*start_, tol),
                       o.DistanceToPoint(*end_, tol)};
  const Point2D* pts[4] = {o.start_, o.end_, start_, end_};
  int best = 0;
  for (int i = 1; i < 4; ++i)
    if (d[i] < d[best]) best = i;
  if (d[best] > tol) return false;
  out = *pts[best];
  return true;
}

inline std::int16_t Segment2D::Contact(const Segment2D& o, Point2D& out) const {
  const double tol = tolerance_;
  const Point2D &s = *start_, &e = *end_, &os = *o.start_, &oe = *o.end_;
  out = s;
  if (PointsWithin(s, e, tol)) return 1;
  out = os;
  if (PointsWithin(os, oe, tol)) return 1;
  out = s;
  if (PointsWithin(s, os, tol) || PointsWithin(s, oe, tol)) return 2;
  out = e;
  if (PointsWithin(e, os, tol) || PointsWithin(e, oe, tol)) return 2;
  // Both lines about this segment's start: a x + b y = c with c relative to s.
  const Point2D le = e - s, los = os - s, loe = oe - s;
  const double a1 = le.y, b1 = -le.x, c1 = 0.0;
  const double a2 = loe.y - los.y, b2 = los.x - loe.x, c2 = los.x * loe.y - los.y * loe.x;
  const double det = a1 * b2 - a2 * b1;
  const double l1 = le.Length(), l2 = (loe - los).Length();
  // An end nearer than tol to the other's line (cross product over length).
  const auto nearLine = [tol](const Point2D& p, const Point2D& q, const Point2D& r, double length) {
    return tol * length > std::fabs((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x));
  };
  std::int16_t kind = 1;
  if (nearLine(s, e, os, l1) || nearLine(s, e, oe, l1) || nearLine(os, oe, s, l2) || nearLine(os, oe, e, l2)) kind = 3;
  if (std::fabs(det) < tol * std::max(l1, l2)) {
    if (kind == 1) return 0;
    bool any = false;
    if (PointInSpan(s, e, os, tol)) { out = os; any = true; }
    if (PointInSpan(s, e, oe, tol)) { out = oe; any = true; }
    if (PointInSpan(os, oe, s, tol)) { out = s; any = true; }
    if (PointInSpan(os, oe, e, tol)) { out = e; any = true; }
    return any ? 3 : 0;
  }
  out = s + Point2D((b2 * c1 - b1 * c2) / det, (a1 * c2 - a2 * c1) / det);
  if (lineMode_ != 0) return kind;
  if (!PointInSpan(s, e, out, tol) || !PointInSpan(os, oe, out, tol)) return 0;
  return kind;
}
