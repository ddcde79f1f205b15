#include "contour/PolygonContainment.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/ExactPredicates.h"
#include "geometry/PointTests2D.h"

namespace {
// The previous vertex of position i (the last for 0).
std::size_t Before(std::size_t i, std::size_t n) { return i == 0 ? n - 1 : i - 1; }
}  // namespace

bool RingEdgeStep(const Point2D& q, const Point2D& r, const Point2D& p, bool& inside) {
  if ((q.y > p.y) == (r.y > p.y)) {
    // No straddle; p may still lie on a horizontal edge or at its end r.
    if (q.y == p.y && r.y == p.y && std::min(q.x, r.x) <= p.x && p.x <= std::max(q.x, r.x)) return true;
    return r.x == p.x && r.y == p.y;
  }
  const int o = OrientationSign(q, r, p);
  if (o == 0) return true;
  if ((r.y > q.y) == (o > 0)) inside = !inside;
  return false;
}

RingSide ExactPointInRing(const std::vector<Point2D>& ring, const Point2D& p) {
  // Crossings of the ray from p toward +x; an edge counts when one end lies
  // above p's line and the other on or below it (half-open), so a vertex on
  // the ray counts once for an edge pair passing through and not at all for a
  // pair touching the ray from one side.
  const auto finite = [](const Point2D& v) { return std::isfinite(v.x) && std::isfinite(v.y); };
  if (!finite(p)) return RingSide::Outside;
  bool inside = false;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    if (!finite(ring[i])) return RingSide::Outside;
    if (RingEdgeStep(ring[Before(i, ring.size())], ring[i], p, inside)) return RingSide::Boundary;
  }
  return inside ? RingSide::Inside : RingSide::Outside;
}

std::int16_t Polygon2D::OnBoundary(const Point2D& p) {
  if (tolerance_ < 0.002) tolerance_ *= 100.0;
  const double tol = tolerance_;
  const std::vector<Point2D>& v = *points_;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Point2D& q = v[Before(i, v.size())];
    const Point2D& r = v[i];
    // The distance from the edge's line: the cross product over the edge's
    // length (a zero-length edge: the distance from its point).
    const double length = (r - q).Length();
    const double cross = std::fabs((p.x - q.x) * (r.y - q.y) - (p.y - q.y) * (r.x - q.x));
    const double distance = length > 0.0 ? cross / length : (p - q).Length();
    if (tol > distance && ValueInRange(p.x, q.x, r.x, tol) && ValueInRange(p.y, q.y, r.y, tol)) return 1;
  }
  return 0;
}

bool Polygon2D::OnEdgeOrVertex(const Point2D& p) const {
  const std::vector<Point2D>& v = *points_;
  const PointsNear near(tolerance_);
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Point2D& q = v[Before(i, v.size())];
    const Point2D& r = v[i];
    if (Segment2D(q, r, tolerance_).ContainsPoint(p) || near(p, r)) return true;
  }
  return false;
}

std::int16_t Polygon2D::CountCrossings(const Segment2D& s, std::int16_t& count, std::vector<Point2D>* contacts) const {
  count = 0;
  if (contacts != nullptr) contacts->clear();
  std::int16_t maxCode = 0;
  const std::vector<Point2D>& v = *points_;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Point2D& q = v[i];
    const Point2D& r = v[i + 1 < v.size() ? i + 1 : 0];
    Point2D at;
    const std::int16_t code = s.Contact(Segment2D(q, r, tolerance_), at);
    maxCode = std::max(maxCode, code);
    if (code == 0) continue;
    // A crossing near a vertex is reported by both edges there; it counts on
    // the edge that ends at the vertex.
    if (code == 1 && !((at - q).Length() > tolerance_)) continue;
    ++count;
    if (contacts != nullptr) contacts->push_back(at);
  }
  if (maxCode >= 2) count = 0;
  return maxCode;
}

std::int16_t Polygon2D::ContainsPoint(const Point2D& p) {
  Point2D lo, hi;
  BoundingBox(lo, hi);
  if (!PointInSpan(lo, hi, p, tolerance_)) return 0;
  if (OnBoundary(p)) return 0;
  if (!(hi.y - lo.y > tolerance_)) return 0;
  return ExactPointInRing(*points_, p) == RingSide::Inside ? 1 : 0;
}

bool Polygon2D::Contains(const Point2D& p, bool boundaryOutside) const {
  Point2D lo, hi;
  BoundingBox(lo, hi);
  if (!PointInSpan(lo, hi, p, tolerance_)) return false;
  if (OnEdgeOrVertex(p)) return !boundaryOutside;
  if (points_->empty()) return false;
  const RingSide side = ExactPointInRing(*points_, p);
  if (side == RingSide::Boundary) return !boundaryOutside;
  return side == RingSide::Inside;
}

int ComparePointsXY(const Point2D& p, const Point2D& q) {
  if (p.x != q.x) return p.x < q.x ? -1 : 1;
  if (p.y != q.y) return p.y < q.y ? -1 : 1;
  return 0;
}

bool Polygon2D::SegmentInPolygon(const Segment2D& s, bool boundaryOutside) const {
  if (!Contains(s.Start(), boundaryOutside)) return false;
  if (PointsWithin(s.Start(), s.End(), tolerance_)) return !boundaryOutside;
  std::vector<Point2D> contacts{s.Start()};
  const std::vector<Point2D>& v = *points_;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Point2D& q = v[Before(i, v.size())];
    const Point2D& r = v[i];
    if (PointsWithin(q, r, tolerance_)) continue;
    Point2D at;
    const std::int16_t code = Segment2D(q, r, tolerance_).Contact(s, at);
    if (code == 1) return false;
    if (code >= 2) contacts.push_back(at);
  }
  if (!Contains(s.End(), boundaryOutside)) return false;
  contacts.push_back(s.End());
  // A contact that is not a number cannot be ordered (and would break the
  // sort's ordering): such a segment is not shown to be inside.
  for (const Point2D& c : contacts)
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return false;
  std::sort(contacts.begin(), contacts.end(),
            [](const Point2D& a, const Point2D& b) { return ComparePointsXY(a, b) < 0; });
  for (std::size_t i = 0; i + 1 < contacts.size(); ++i) {
    const Point2D mid((contacts[i].x + contacts[i + 1].x) / 2.0, (contacts[i].y + contacts[i + 1].y) / 2.0);
    if (!Contains(mid, boundaryOutside)) return false;
  }
  return true;
}

bool Polygon2D::ContainsPolygon(const Polygon2D& other, bool boundaryOutside) const {
  const std::vector<Point2D>& v = *other.points_;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!SegmentInPolygon(Segment2D(v[Before(i, v.size())], v[i], tolerance_), boundaryOutside)) return false;
  }
  return true;
}

std::int16_t Polygon2D::LiesInside(Polygon2D& other) const {
  Point2D lo, hi, olo, ohi;
  BoundingBox(lo, hi);
  other.BoundingBox(olo, ohi);
  if (!(olo.x <= lo.x && hi.x <= ohi.x && olo.y <= lo.y && hi.y <= ohi.y)) return 0;
  const std::vector<Point2D>& v = *points_;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Segment2D edge(v[i], v[i + 1 < v.size() ? i + 1 : 0], tolerance_);
    std::int16_t count = 0;
    if (other.CountCrossings(edge, count, nullptr) != 0) return 0;
    if (!other.ContainsPoint(v[i])) return 0;
  }
  return 1;
}

bool Polygon2D::EdgesIntersect(const Polygon2D& other, bool properOnly) const {
  const std::vector<Point2D>& v = *points_;
  const std::vector<Point2D>& w = *other.points_;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Segment2D mine(v[i], v[(i + 1) % v.size()], tolerance_);
    for (std::size_t j = 0; j < w.size(); ++j) {
      const Segment2D theirs(w[j], w[(j + 1) % w.size()], tolerance_);
      Point2D at;
      if (theirs.Intersect(mine, at, properOnly)) return true;
    }
  }
  return false;
}
