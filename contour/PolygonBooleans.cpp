#include "contour/PolygonBooleans.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "contour/PolygonContainment.h"
#include "geometry/PointPredicates.h"
#include "geometry/PointTests2D.h"
#include "geometry/Segment2D.h"

namespace {

// Position of the first point near p, or the list's size.
std::size_t Find(const std::vector<Point2D>& list, const Point2D& p, double tol) {
  return static_cast<std::size_t>(std::find_if(list.begin(), list.end(), PointsNear(p, tol)) - list.begin());
}
bool Has(const std::vector<Point2D>& list, const Point2D& p, double tol) { return Find(list, p, tol) < list.size(); }

double Pseudo(const Point2D& from, const Point2D& to) {
  double angle = 0.0, distance = 0.0;
  Point2D::PseudoAngle(from, to, angle, distance);
  return angle;
}

struct WalkRules {
  // Chooses the next point when an outgoing edge runs straight back.
  std::function<Point2D(const Point2D& nextA, const Point2D& nextB)> straightBack;
  // True when the walk must stop before the point (null: never).
  std::function<bool(const Point2D&)> leaves;
  // Answer when the walk stops by leaving, from the points gathered so far.
  std::function<std::vector<Point2D>(std::vector<Point2D>&)> onLeave;
  std::size_t limit = 0;
};

// The boundary walk from s over A' and B' (oA: orientation of A).
std::vector<Point2D> Walk(const std::vector<Point2D>& a, const std::vector<Point2D>& b, std::int16_t oA,
                          const Point2D& s, double tol, const WalkRules& rules) {
  std::vector<Point2D> result{s};
  Point2D l = s;
  for (;;) {
    const std::size_t iA = Find(a, l, tol), iB = Find(b, l, tol);
    if (iA == a.size() && iB == b.size()) return result;  // on neither boundary
    const std::size_t nextA = iA + 1 >= a.size() ? 0 : iA + 1;
    const std::size_t nextB = iB + 1 >= b.size() ? 0 : iB + 1;
    if (iA == a.size()) {
      l = b[nextB];
    } else if (iB == b.size()) {
      l = a[nextA];
    } else {
      const std::size_t prevA = iA == 0 ? a.size() - 1 : iA - 1;
      const double in = Pseudo(a[prevA], a[iA]);
      double tA = Pseudo(a[iA], a[nextA]) - in;
      double tB = Pseudo(b[iB], b[nextB]) - in;
      if (tA < 0.0) tA += 360.0;
      if (tB < 0.0) tB += 360.0;
      if (oA < 0) std::swap(tA, tB);
      if ((tA < 180.0 - tol && tB < 180.0 - tol) || (tA > 180.0 + tol && tB > 180.0 + tol)) {
        l = tA < tB ? a[nextA] : b[nextB];
      } else if (std::fabs(tA - 180.0) > tol && std::fabs(tB - 180.0) > tol) {
        l = tA > tB ? a[nextA] : b[nextB];
      } else {
        l = rules.straightBack(a[nextA], b[nextB]);
      }
    }
    if (rules.leaves && rules.leaves(l)) return rules.onLeave(result);
    const std::size_t seen = Find(result, l, tol);
    if (seen < result.size()) {
      result.erase(result.begin(), result.begin() + static_cast<std::ptrdiff_t>(seen));  // drop the lead-in
      return result;
    }
    result.push_back(l);
    if (result.size() > rules.limit) return result;
  }
}

// The first point of `from` inside `in` (boundary counts), else false.
bool FirstInside(const std::vector<Point2D>& from, std::vector<Point2D>& in, double tol, Point2D& out) {
  const Polygon2D view(in, tol);
  for (const Point2D& p : from)
    if (view.Contains(p, false)) {
      out = p;
      return true;
    }
  return false;
}

}  // namespace

void InsertCrossingPoints(std::vector<Point2D>& a, const std::vector<Point2D>& b, double tol) {
  const std::size_t limit = a.size() * b.size();
  for (std::size_t j = 0; j < b.size(); ++j) {
    const Point2D q0 = b[j == 0 ? b.size() - 1 : j - 1], q1 = b[j];
    const Segment2D q(q0, q1, tol);
    for (bool inserted = true; inserted;) {
      if (a.size() > limit) return;
      inserted = false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        const Point2D p0 = a[i == 0 ? a.size() - 1 : i - 1], p1 = a[i];
        const Segment2D p(p0, p1, tol);
        if (p.Length() < tol) {
          a.erase(a.begin() + static_cast<std::ptrdiff_t>(i));
          continue;
        }
        Point2D at;
        if (p.ContainsPoint(q1) && !Has(a, q1, tol)) {
          a.insert(a.begin() + static_cast<std::ptrdiff_t>(i), q1);
          inserted = true;
          break;
        }
        if (p.Intersect(q, at, false) && !Has(a, at, tol)) {
          a.insert(a.begin() + static_cast<std::ptrdiff_t>(i), at);
          inserted = true;
          break;
        }
      }
    }
  }
}

std::vector<Point2D> Polygon2D::Subtract(const std::vector<Point2D>& other) const {
  const std::vector<Point2D>& A = *points_;
  const double tol = tolerance_;
  if (A.size() < 3 || other.size() < 3) return A;
  std::vector<Point2D> B = other, aCopy = A;
  const Polygon2D viewA(aCopy, tol), viewB(B, tol);
  if (viewB.ContainsPolygon(viewA, false)) return {};
  if (viewA.ContainsPolygon(viewB, true)) return A;
  const std::int16_t oA = viewA.Orientation(), oB = viewB.Orientation();
  if (oA == 0) return {};
  if (oB == 0) return A;
  std::vector<Point2D> a2 = A, b2 = other;
  if (oA == oB) std::reverse(b2.begin(), b2.end());
  InsertCrossingPoints(a2, other, tol);
  InsertCrossingPoints(b2, A, tol);
  Point2D start;
  if (!FirstInside(a2, b2, tol, start) && !FirstInside(b2, a2, tol, start)) return A;
  WalkRules rules;
  rules.straightBack = [&](const Point2D& nextA, const Point2D& nextB) {
    return viewA.Contains(nextA, false) ? nextA : nextB;
  };
  rules.limit = A.size() * other.size();
  return Walk(a2, b2, oA, start, tol, rules);
}

std::vector<Point2D> Polygon2D::Intersect(const std::vector<Point2D>& other) const {
  const std::vector<Point2D>& A = *points_;
  const double tol = tolerance_;
  if (A.size() < 3 || other.size() < 3) return {};
  std::vector<Point2D> B = other, aCopy = A;
  const Polygon2D viewA(aCopy, tol), viewB(B, tol);
  if (viewA.ContainsPolygon(viewB, false)) return other;
  if (viewB.ContainsPolygon(viewA, false)) return A;
  const std::int16_t oA = viewA.Orientation(), oB = viewB.Orientation();
  if (oA == 0 || oB == 0) return {};
  std::vector<Point2D> a2 = A, b2 = other;
  if (oA != oB) std::reverse(b2.begin(), b2.end());
  InsertCrossingPoints(a2, other, tol);
  InsertCrossingPoints(b2, A, tol);
  Point2D start;
  if (!FirstInside(a2, b2, tol, start) && !FirstInside(b2, a2, tol, start)) return {};
  const Polygon2D viewA2(a2, tol), viewB2(b2, tol);
  WalkRules rules;
  rules.straightBack = [&](const Point2D& nextA, const Point2D& nextB) {
    return viewA.Contains(nextA, false) && viewB.Contains(nextA, false) ? nextA : nextB;
  };
  rules.leaves = [&](const Point2D& l) { return !(viewA2.Contains(l, false) && viewB2.Contains(l, false)); };
  rules.onLeave = [tol](std::vector<Point2D>& gathered) {
    return Polygon2D(gathered, tol).Area() > tol ? gathered : std::vector<Point2D>{};
  };
  rules.limit = a2.size() * b2.size();
  return Walk(a2, b2, oA, start, tol, rules);
}

std::vector<Point2D> Polygon2D::Unite(const std::vector<Point2D>& other) {
  return UniteAll(std::vector<std::vector<Point2D>>{other});
}

std::vector<Point2D> Polygon2D::UniteAll(const std::vector<std::vector<Point2D>>& others) {
  const double tol = tolerance_;
  if (others.empty()) return *points_;
  std::vector<std::vector<Point2D>> r = others;
  r.push_back(*points_);
  const auto nonEmpty = std::count_if(r.begin(), r.end(), [](const std::vector<Point2D>& x) { return !x.empty(); });
  if (nonEmpty == 0) return *points_;
  if (nonEmpty == 1) {
    *points_ = *std::find_if(r.begin(), r.end(), [](const std::vector<Point2D>& x) { return !x.empty(); });
    return *points_;
  }
  std::vector<std::vector<Point2D>> q;
  std::int16_t o = 0;
  for (std::vector<Point2D>& x : r) {
    if (x.empty()) continue;
    const Polygon2D view(x, tol);
    bool inside = false;
    for (std::vector<Point2D>& kept : q)
      if (Polygon2D(kept, tol).ContainsPolygon(view, false)) {
        inside = true;
        break;
      }
    if (inside) continue;
    if (q.empty()) o = view.Orientation();
    if (!q.empty() && view.Orientation() != o) std::reverse(x.begin(), x.end());
    q.push_back(x);
  }
  std::size_t total = 0;
  for (std::size_t i = 0; i < q.size(); ++i) {
    for (std::size_t j = 0; j < q.size(); ++j)
      if (j != i) InsertCrossingPoints(q[i], q[j], tol);
    total += q[i].size();
  }
  Point2D start = q[0][0];
  bool haveStart = false;
  for (const std::vector<Point2D>& x : q)
    for (const Point2D& p : x)
      if (!haveStart || p.x < start.x) {
        start = p;
        haveStart = true;
      }
  std::vector<Point2D> d;
  Point2D e = start;
  do {
    bool found = false;
    Point2D cand = q[0].empty() ? start : q[0][0];
    for (std::size_t xi = 0; xi < q.size() && !found; ++xi) {
      const std::vector<Point2D>& x = q[xi];
      const std::size_t at = Find(x, e, tol);
      if (at >= x.size()) continue;
      const Point2D from = x[at], nxt = x[at + 1 < x.size() ? at + 1 : 0];
      cand = nxt;
      const Segment2D seg(from, nxt, tol);
      bool insideOther = false;
      for (std::size_t yi = 0; yi < q.size() && !insideOther; ++yi)
        if (yi != xi && Polygon2D(q[yi], tol).SegmentInPolygon(seg, false)) insideOther = true;
      if (!insideOther) {
        e = nxt;
        found = true;
      }
    }
    if (!found) e = cand;
    if (d.size() >= total) break;
    d.push_back(e);
  } while (!PointsWithin(e, start, tol));
  Polygon2D(d, tol).RemoveCollinearVertices();
  return d;
}

void Polygon2D::RemoveCollinearVertices() {
  std::vector<Point2D>& pts = *points_;
  for (bool removed = true; removed && pts.size() >= 3;) {
    removed = false;
    std::size_t a = pts.size();
    for (std::size_t k = pts.size(); k >= 1 && a >= 3; --k) {
      const Point2D p = pts[k % a], q = pts[k - 1], r = pts[(k + a - 2) % a];
      if (IsCollinear2D(r, q, p, tolerance_) != 0) {
        pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(k - 1));
        --a;
        removed = true;
      }
    }
  }
}
