#include "model/PinchNode.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "geometry/ExactPredicates.h"

namespace {

struct Ray {
  double x, y;  // the far point
  int visit;
};

}  // namespace

bool PinchVisitsConflict(double x, double y, const std::vector<PinchVisit>& visits) {
  if (visits.size() < 2) return false;
  std::vector<Ray> rays;
  rays.reserve(2 * visits.size());
  for (size_t i = 0; i < visits.size(); ++i) {
    rays.push_back(Ray{visits[i].inX, visits[i].inY, static_cast<int>(i)});
    rays.push_back(Ray{visits[i].outX, visits[i].outY, static_cast<int>(i)});
  }
  // Overlap: every pair (a pinch has few rays). A ray of zero length (the
  // neighbour at the pinch point itself) overlaps everything.
  for (size_t i = 0; i < rays.size(); ++i)
    for (size_t j = i + 1; j < rays.size(); ++j) {
      const double ux = rays[i].x - x, uy = rays[i].y - y;
      const double vx = rays[j].x - x, vy = rays[j].y - y;
      const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
      if (!(lu > 0) || !(lv > 0)) return true;
      if (ux * vx + uy * vy <= 0) continue;
      const double size = std::max({std::fabs(x), std::fabs(y), std::fabs(rays[i].x),
                                    std::fabs(rays[i].y), std::fabs(rays[j].x), std::fabs(rays[j].y)});
      const double band = 1e-6 * std::min(lu, lv) + 16.0 * DBL_EPSILON * size;
      // The shorter ray's tip off the longer ray's line: |u x v| / longer.
      if (std::fabs(ux * vy - uy * vx) <= band * std::max(lu, lv)) return true;
    }
  // Angular order from the +x axis, counterclockwise: the upper half first
  // (y above, or level and to the right), then exact orientations.
  const Point2D centre(x, y);
  auto upper = [&](const Ray& r) { return r.y > y || (r.y == y && r.x > x); };
  std::sort(rays.begin(), rays.end(), [&](const Ray& a, const Ray& b) {
    const bool ua = upper(a), ub = upper(b);
    if (ua != ub) return ua;
    return OrientationSign(centre, Point2D(a.x, a.y), Point2D(b.x, b.y)) > 0;
  });
  // The visits' ray pairs are chords of a circle: they cross unless the
  // sequence reduces like nested brackets.
  std::vector<int> open;
  for (const Ray& r : rays) {
    if (!open.empty() && open.back() == r.visit) open.pop_back();
    else open.push_back(r.visit);
  }
  return !open.empty();
}

bool RingPinchConflict(const std::vector<double>& xs, const std::vector<double>& ys, bool closed,
                       const double* at) {
  const size_t n = std::min(xs.size(), ys.size());
  if (n < 3) return false;
  auto visitOf = [&](size_t i, PinchVisit* v) {
    if (!closed && (i == 0 || i + 1 == n)) return false;
    const size_t p = i == 0 ? n - 1 : i - 1, q = i + 1 == n ? 0 : i + 1;
    *v = PinchVisit{xs[p], ys[p], xs[q], ys[q]};
    return true;
  };
  std::vector<PinchVisit> visits;
  PinchVisit v;
  if (at) {
    for (size_t i = 0; i < n; ++i)
      if (xs[i] == at[0] && ys[i] == at[1] && visitOf(i, &v)) visits.push_back(v);
    return PinchVisitsConflict(at[0], at[1], visits);
  }
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return xs[a] < xs[b] || (xs[a] == xs[b] && (ys[a] < ys[b] || (ys[a] == ys[b] && a < b)));
  });
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && xs[order[j]] == xs[order[i]] && ys[order[j]] == ys[order[i]]) ++j;
    if (j - i > 1) {
      visits.clear();
      for (size_t k = i; k < j; ++k)
        if (visitOf(order[k], &v)) visits.push_back(v);
      if (PinchVisitsConflict(xs[order[i]], ys[order[i]], visits)) return true;
    }
    i = j;
  }
  return false;
}
