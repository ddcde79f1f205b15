/*
 * Holds the builder's three states: while open, corners go straight into the contour as line edges
 * or as arc marks with sweep 0. Close turns each mark into an arc tangent to both its sides and
 * appends a polyline of the result to the points list. Abort empties the contour and cuts the
 * points list back to its size at the last Reset, so only this build's points are dropped. Close
 * works in two passes: the first rounds the corners and records their arcs, and the second inserts
 * connecting sides where an arc's end misses the next corner.
 */
#include "contour/LAContourBuilder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "contour/LAContourOps.h"
#include "geometry/ImplicitLine2D.h"
#include "geometry/Transform2D.h"

LAContourBuilder::LAContourBuilder(LAContour* contour, std::vector<Point2D>* points, std::int32_t arcPoints,
                                   double gapTolerance)
    : contour_(contour), points_(points), arcPoints_(std::max(2, arcPoints)), gapTolerance_(gapTolerance) {
  // Opens the builder and takes the points list's current size as the mark that Abort cuts back
  // to.
  Reset();
}

void LAContourBuilder::Reset() {
  state_ = -1;
  if (contour_ != nullptr) contour_->Clear();
  pointsStart_ = points_ != nullptr ? static_cast<std::int32_t>(points_->size()) : 0;
}

void LAContourBuilder::AddPoint(const Point2D& p) {
  if (state_ < 0 && contour_ != nullptr) contour_->emplace_back(p);
}

void LAContourBuilder::AddArcCorner(const Point2D& p, double r) {
  if (state_ >= 0 || contour_ == nullptr) return;
  LAEdge e;
  // The mark keeps p as its start and puts its centre r to the right of p, so ArcRadius gives r
  // back in Close.
  contour_->push_back(LAEdge::MakeArc(e, p, r));
}

bool LAContourBuilder::Abort() {
  state_ = 0;
  if (contour_ != nullptr) contour_->Clear();
  // Points recorded before the last Reset are kept; only those appended since then go.
  if (points_ != nullptr && static_cast<std::int32_t>(points_->size()) > pointsStart_)
    points_->resize(static_cast<std::size_t>(pointsStart_));
  return false;
}

void LAContourBuilder::RecordArc(Point2D p, const Point2D& c, double step, std::int32_t count) {
  if (points_ == nullptr) return;
  const Rotation2D turn(step);
  for (std::int32_t i = 0; i < count; ++i) {
    points_->push_back(p);
    // Each point is the previous one turned by step about c. With count points and a step of sweep
    // / (count - 1), the first point is the arc's start and the last is its end.
    p = c + turn.Apply(p - c);
  }
}

bool LAContourBuilder::Close() {
  if (state_ >= 0) return state_ >= 1;
  if (contour_ == nullptr || contour_->empty()) return false;
  LAContour& k = *contour_;
  constexpr double pi = std::numbers::pi;
  if (k.size() == 1) {
    if (k[0].type == 0) return Abort();
    if (k[0].type != 1) return false;
    // A circle about the marked point: swap start and centre.
    std::swap(k[0].start, k[0].centre);
    const Point2D c = k[0].centre, s = k[0].start;
    k[0].sweep = 2.0 * pi;
    RecordArc(s, c, 2.0 * pi / arcPoints_, arcPoints_);
    k[0].sweep = -pi;
    k.push_back(LAEdge::Arc(Point2D(2.0 * c.x - s.x, s.y), c, -pi));
    k.emplace_back(s);
    state_ = 1;
    return true;
  }
  if (k.size() == 2) return Abort();

  // First pass: every rounded corner becomes an arc tangent to both sides.
  Point2D prev = k.back().start;
  for (std::size_t i = 0; i < k.size(); ++i) {
    LAEdge& e = k[i];
    if (e.type == 0) {
      prev = e.start;
      if (points_ != nullptr) points_->push_back(e.start);
      continue;
    }
    if (e.type != 1) continue;
    const Point2D c = e.start;
    const double r = e.ArcRadius();
    // The last corner wraps round to the first.
    const Point2D next = k[i + 1 < k.size() ? i + 1 : 0].start;
    // The sides' lines about the corner itself, so that a contour far from
    // (0, 0) keeps its digits; the arc's points are moved back by c.
    const Point2D origin;
    const ImplicitLine2D l1(origin, prev - c), l2(origin, next - c);
    // When the combined line is not valid (both sides on one line), the corner cannot be rounded.
    const ImplicitLine2D bisector = l1.Combined(l2, true);
    if (!bisector.IsValid()) return Abort();
    // Both lines pass through the local origin, so x is the corner itself; the centre is placed d
    // along the bisector from it.
    const OptionalPoint2D x = IntersectLines2D(l1, l2);
    if (x.found == 0) return Abort();
    // The signed turn from the incoming side's direction to the outgoing one. For prev (0, 0),
    // corner (1, 0), next (1, 1) it is pi/2, so d = r / sin(pi/4) = r * sqrt(2) and the centre is
    // r from each side.
    e.sweep = (c - prev).AngleTo(next - c);
    const double d = r / std::sin(std::fabs(e.sweep) / 2.0);
    const double phi = bisector.DirectionAngle();
    const Point2D centre = x.point + d * Point2D(std::cos(phi), std::sin(phi));
    // prev takes the original corner point before e.start is overwritten, so the next corner's
    // incoming side runs from this corner and not from the arc's tangent point.
    prev = c;
    // The tangent point on the incoming side, which becomes the arc's start.
    const OptionalPoint2D foot = l1.FootOfPerpendicular(centre);
    e.centre = c + centre;
    e.start = c + foot.point;
    RecordArc(e.start, e.centre, e.sweep / (arcPoints_ - 1), arcPoints_);
  }
  // Second pass: a side from an arc's end to the next corner where they part.
  for (std::size_t i = 0; i < k.size(); ++i) {
    if (k[i].type != 1) continue;
    const Point2D end = k[i].ArcEndPoint();
    const Point2D next = k[i + 1 < k.size() ? i + 1 : 0].start;
    // An arc ending within gapTolerance_ of the next corner needs no side. Otherwise a line edge
    // from the arc's end is inserted, and ++i steps over it.
    if ((end - next).Length() > gapTolerance_) {
      k.insert(k.begin() + static_cast<std::ptrdiff_t>(i) + 1, LAEdge(end));
      ++i;
    }
  }
  state_ = 1;
  return true;
}
