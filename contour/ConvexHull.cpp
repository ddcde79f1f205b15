#include "contour/ConvexHull.h"

#include <algorithm>
#include <utility>

#include "geometry/Segment2D.h"

namespace {

// Position of the lowest point: least y, then least x, the first of equals.
std::size_t Lowest(const std::vector<Point2D>& p) {
  std::size_t low = 0;
  for (std::size_t i = 1; i < p.size(); ++i)
    if (p[i].y < p[low].y || (p[i].y == p[low].y && p[i].x < p[low].x)) low = i;
  return low;
}

// Gift wrapping over q[0..n] (q[n] the closing copy of the lowest entry),
// where at(k) is the point of entry k. Exchanges entries in place and returns
// the hull's entry count.
template <typename T, typename At>
std::size_t Wrap(std::vector<T>& q, std::size_t n, std::size_t low, At at) {
  double prev = 0.0;
  for (std::size_t j = 0; j < n; ++j) {
    std::swap(q[j], q[low]);
    low = n;
    double best = 360.0, bestDist = 0.0;
    for (std::size_t i = j + 1; i <= n; ++i) {
      // A repeat of the start point is the closing entry, never a vertex of
      // its own.
      if (i < n && at(q[i]).x == at(q[n]).x && at(q[i]).y == at(q[n]).y) continue;
      double angle = 0.0, d = 0.0;
      Point2D::PseudoAngle(at(q[j]), at(q[i]), angle, d);
      if (!(best >= angle && angle >= prev && d > 0.0)) continue;
      if (angle < best || (angle == best && d > bestDist)) {
        low = i;
        best = angle;
        bestDist = d;
      }
    }
    prev = best;
    if (low == n) return j + 1;
  }
  return n;
}

}  // namespace

std::vector<Point2D> Polygon2D::ConvexHullPoints() const {
  std::vector<Point2D> q = *points_;
  if (q.empty()) return q;
  const std::size_t n = q.size(), low = Lowest(q);
  q.push_back(q[low]);
  q.resize(Wrap(q, n, low, [](const Point2D& p) { return p; }));
  return q;
}

std::vector<std::int32_t> Polygon2D::ConvexHullIndices() const {
  const std::vector<Point2D>& p = *points_;
  std::vector<std::int32_t> q;
  if (p.empty()) return q;
  const std::size_t n = p.size(), low = Lowest(p);
  for (std::size_t i = 0; i < n; ++i) q.push_back(static_cast<std::int32_t>(i));
  q.push_back(q[low]);
  q.resize(Wrap(q, n, low, [&p](std::int32_t i) { return p[static_cast<std::size_t>(i)]; }));
  return q;
}

std::int32_t ClusterTouchingSegments(const std::vector<Point2D>& points,
                                     std::vector<std::vector<std::uint64_t>>& clusters, double tol) {
  const std::size_t n = points.size() / 2;
  clusters.clear();
  std::vector<std::size_t> label(n);
  for (std::size_t k = 0; k < n; ++k) label[k] = k;
  for (std::size_t i = 0; i < n; ++i) {
    const Segment2D s(points[2 * i], points[2 * i + 1], tol);
    for (std::size_t j = i + 1; j < n; ++j) {
      const Segment2D t(points[2 * j], points[2 * j + 1], tol);
      const bool touch =
          s.Crosses(t) || tol > s.DistanceToPoint(t.Start(), tol) || tol > s.DistanceToPoint(t.End(), tol);
      if (!touch || label[i] == label[j]) continue;
      const std::size_t from = std::max(label[i], label[j]), to = std::min(label[i], label[j]);
      for (std::size_t& l : label)
        if (l == from) l = to;
    }
  }
  // A cluster's first segment carries its own number as label; it is replaced
  // by the cluster's position, which the later members then look up.
  for (std::size_t k = 0; k < n; ++k) {
    if (label[k] == k) {
      label[k] = clusters.size();
      clusters.push_back({k});
    } else {
      clusters[label[label[k]]].push_back(k);
    }
  }
  return static_cast<std::int32_t>(clusters.size());
}
