/*
 * Measures and edits of a Point2D list. It covers building a list and appending with merging of
 * near and straight-on points, and reading vertices as if the list were closed. It also gives
 * lengths, signed area, bounds, collinear removal, matching up to start and direction, and extent
 * along a direction. Each function works only on the lists and outputs passed to it, and nothing
 * is kept between calls.
 */
#include "contour/PolylineMeasures.h"

#include <algorithm>
#include <cmath>

#include "geometry/Transform2D.h"

Polyline2D PolylineFromArray(const Point2D* points, long count) {
  if (points == nullptr || count <= 0) return {};
  return Polyline2D(points, points + count);
}

void PolylineAppendPoint(Polyline2D& poly, const Point2D& q) {
  if (!poly.empty()) {
    const Point2D d = q - poly.back();
    // This check comes before the turn test, so the turn's division by |d| never sees a near-zero
    // length.
    if (d.SquaredLength() < kPolylineEps2) return;
    if (poly.size() >= 2) {
      const Point2D e = poly.back() - poly[poly.size() - 2];
      // With a degenerate last edge the turn is undefined, so q is dropped rather than appended.
      if (e.SquaredLength() < kPolylineEps2) return;
      // The sine of the turn (|e x d| / (|e| |d|)): a bound on the cross
      // product over the squared lengths would merge wide turns of long edges.
      if (e.Dot(d) > 0.0 && std::fabs(e.Cross(d)) / (e.Length() * d.Length()) < 1e-4) {
        // In the straight-on case the last point moves to q, so a run of collinear appends keeps
        // only its two ends. e.Dot(d) > 0 keeps a reversal, whose sine is also near 0, as a new
        // vertex.
        poly.back() = q;
        return;
      }
    }
  }
  poly.push_back(q);
}

std::size_t PolylineClosedVertexCount(const Polyline2D& poly) {
  if (poly.size() < 2) return poly.size();
  const Point2D d = poly.back() - poly.front();
  // Closedness is checked per coordinate. Ends (0, 0) and (1e-8, 1e-8) count as closed and give
  // the size, while ends 1 apart give size + 1, so the first point is repeated.
  return std::fabs(d.x) < kPolylineEps && std::fabs(d.y) < kPolylineEps ? poly.size() : poly.size() + 1;
}

bool PolylineClosedVertex(const Polyline2D& poly, long k, Point2D& out) {
  if (k < 0) return false;
  const auto i = static_cast<std::size_t>(k);
  if (i < poly.size()) {
    out = poly[i];
    return true;
  }
  // Index size is valid only when the count reached size + 1, that is, when the polyline does not
  // already end on its first point.
  if (i == poly.size() && i < PolylineClosedVertexCount(poly)) {
    out = poly.front();
    return true;
  }
  return false;
}

void PolylineClear(Polyline2D& poly) { poly.clear(); }

double PolylineWidth(const Polyline2D& poly) {
  const Rect2D r = PolylineBounds(poly);
  return r.xmax - r.xmin;
}

double PolylineHeight(const Polyline2D& poly) {
  const Rect2D r = PolylineBounds(poly);
  return r.ymax - r.ymin;
}

double PolylineLength(const Polyline2D& poly) {
  double sum = 0.0;
  for (std::size_t i = 1; i < poly.size(); ++i) sum += (poly[i] - poly[i - 1]).Length();
  return sum;
}

double PolylineClosedLength(const Polyline2D& poly) {
  if (poly.size() < 2) return PolylineLength(poly);
  return PolylineLength(poly) + (poly.back() - poly.front()).Length();
}

double PolylineSignedArea(const Polyline2D& poly) {
  if (poly.size() < 3) return 0.0;
  // Heights about the first point, so that a polyline far from (0, 0) loses
  // no digits (the sum is the same for any height origin).
  const double y0 = poly[0].y;
  double sum = 0.0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const Point2D& p = poly[i];
    // The last point pairs with the first, which closes the ring.
    const Point2D& q = poly[i + 1 < poly.size() ? i + 1 : 0];
    // For the square (0,0), (1,0), (1,1), (0,1) with y0 = 0 the terms are 0, 0, 2, 0, so the sum
    // is 2 and the area is +1 for this counter-clockwise order.
    sum += (p.x - q.x) * ((p.y - y0) + (q.y - y0));
  }
  return 0.5 * sum;
}

Polyline2D& PolylineRemoveCollinear(Polyline2D& poly) {
  if (poly.size() <= 2) return poly;
  Point2D e = poly[1] - poly[0];
  std::size_t i = 1;
  while (i + 1 < poly.size()) {
    const Point2D f = poly[i + 1] - poly[i];
    // i advances only when the vertex stays. After an erase, e is rebuilt from the new neighbours
    // and the same index is tested again, so a straight run collapses to one edge. The first and
    // last points are never erased.
    if (std::fabs(e.AngleTo(f)) < 1e-4) {
      poly.erase(poly.begin() + static_cast<std::ptrdiff_t>(i));
      e = poly[i] - poly[i - 1];
    } else {
      e = f;
      ++i;
    }
  }
  return poly;
}

Rect2D PolylineBounds(const Polyline2D& poly) {
  if (poly.empty()) return {};
  // Starting from the first point keeps a one-point polyline's rectangle on that point.
  Rect2D r(poly[0].x, poly[0].y, poly[0].x, poly[0].y);
  for (const Point2D& p : poly) {
    r.xmin = std::min(r.xmin, p.x);
    r.ymin = std::min(r.ymin, p.y);
    r.xmax = std::max(r.xmax, p.x);
    r.ymax = std::max(r.ymax, p.y);
  }
  return r;
}

int PolylineCorners(const Polyline2D& poly, Point2D* lo, Point2D* hi) {
  if (poly.empty()) {
    if (lo != nullptr) *lo = Point2D();
    if (hi != nullptr) *hi = Point2D();
    return -1;
  }
  if (lo != nullptr) *lo = poly[0];
  if (hi != nullptr) *hi = poly[0];
  // A single point sets both corners but returns the same code as an empty list.
  if (poly.size() == 1) return -1;
  const Rect2D r = PolylineBounds(poly);
  if (lo != nullptr) *lo = Point2D(r.xmin, r.ymin);
  if (hi != nullptr) *hi = Point2D(r.xmax, r.ymax);
  return 0;
}

bool PolylinesMatch(const Polyline2D& a, const Polyline2D& b, double dist) {
  if (a.size() != b.size()) return false;
  const std::size_t n = b.size();
  const auto near = [dist](const Point2D& p, const Point2D& q) { return (p - q).Length() <= dist; };
  for (std::size_t i = 0; i < n; ++i) {
    // Each b[i] near a[0] is tried as a start, reading b forward and then backward. With b = (A,
    // B, C) and a = (B, A, C), start i = 1 fails forward and passes backward.
    if (!near(a[0], b[i])) continue;
    bool forward = true, backward = true;
    for (std::size_t j = 1; j < n && forward; ++j) forward = near(a[j], b[(i + j) % n]);
    if (forward) return true;
    for (std::size_t k = 1; k < n && backward; ++k) backward = near(a[k], b[(n + i - k) % n]);
    if (backward) return true;
  }
  return false;
}

double PolylineExtentAlong(const Polyline2D& poly, const Point2D& origin, double t, Point2D* out) {
  if (poly.empty()) return 0.0;
  const Rotation2D back(std::sin(-t), std::cos(-t));
  double best = 0.0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const double x = back.Apply(poly[i] - origin).x;
    // The first point always sets best, so the result is negative when every point lies behind
    // origin along the direction.
    if (i == 0 || x > best) {
      best = x;
      if (out != nullptr) *out = poly[i];
    }
  }
  return best;
}
