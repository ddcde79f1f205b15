/*
 * Stores points once under a tolerance and answers lookups by bisecting index lists sorted per
 * axis. Find narrows candidates by x through byX_, then tests all three coordinates. FindOrInsert
 * calls Find and, on a miss, slots the new index into each axis list before appending the point.
 * FindInBox intersects the per-axis range sets.
 */
#include "geometry/PointIndex3D.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Indices whose coordinate on the axis lies in [low, high] (empty when low > high).
std::set<uint64_t> IndicesInRange(const std::deque<uint64_t>& sorted, const std::vector<Point3D>& points,
                                  char axis, double low, double high) {
  std::set<uint64_t> result;
  // A NaN bound also fails this test and gives the empty set.
  if (!(low <= high)) return result;
  const AxisCoordinateLess less(points, axis);
  // Both bisections need the list sorted on this axis: first is the first coordinate >= low, last
  // the first coordinate > high.
  const auto first = std::lower_bound(sorted.begin(), sorted.end(), low, less);
  const auto last = std::upper_bound(first, sorted.end(), high, less);
  result.insert(first, last);
  return result;
}

}  // namespace

bool PointWithinTolerance::operator()(const Point3D& p) const {
  return std::fabs(p.x - q_.x) <= tol_ && std::fabs(p.y - q_.y) <= tol_ &&
         std::fabs(p.z - q_.z) <= tol_;
}

bool PointIndex3D::Find(const Point3D& p, uint64_t& out) const {
  // A NaN tolerance also fails here. Example: tolerance 0.5 and p.x = 2 bisect the x range [1.5,
  // 2.5], and only those candidates get the three-axis test.
  if (!(tolerance_ >= 0.0)) return false;
  const AxisCoordinateLess less(points_, 'x');
  const auto first = std::lower_bound(byX_.begin(), byX_.end(), p.x - tolerance_, less);
  const auto last = std::upper_bound(first, byX_.end(), p.x + tolerance_, less);
  const PointWithinTolerance matches(p, tolerance_);
  for (auto it = first; it != last; ++it) {
    if (matches(points_[*it])) {
      out = *it;
      return true;
    }
  }
  return false;
}

uint64_t PointIndex3D::FindOrInsert(const Point3D& p) {
  uint64_t found = 0;
  // With a negative or NaN tolerance, Find always fails, so every call stores a new point.
  if (Find(p, found)) return found;
  const uint64_t n = points_.size();
  // The comparator reads the point array, which does not hold p yet: bisect by
  // value, then insert.
  const auto insert = [&](std::deque<uint64_t>& sorted, char axis, double value) {
    const AxisCoordinateLess less(points_, axis);
    sorted.insert(std::lower_bound(sorted.begin(), sorted.end(), value, less), n);
  };
  insert(byX_, 'x', p.x);
  insert(byY_, 'y', p.y);
  insert(byZ_, 'z', p.z);
  // n was the old size, so the index already written into the lists is this point's position.
  points_.push_back(p);
  return n;
}

bool PointIndex3D::FindInBox(const Point3D& low, const Point3D& high, std::set<uint64_t>& out) const {
  // Nothing is added, so the result reflects only what out already held.
  if (!(tolerance_ >= 0.0)) return !out.empty();
  const std::set<uint64_t> xs = IndicesInRange(byX_, points_, 'x', low.x, high.x);
  const std::set<uint64_t> ys = IndicesInRange(byY_, points_, 'y', low.y, high.y);
  const std::set<uint64_t> zs = IndicesInRange(byZ_, points_, 'z', low.z, high.z);
  std::set<uint64_t> xy;
  std::set_intersection(xs.begin(), xs.end(), ys.begin(), ys.end(), std::inserter(xy, xy.end()));
  // std::set iterates in ascending order, which set_intersection requires.
  std::set_intersection(xy.begin(), xy.end(), zs.begin(), zs.end(), std::inserter(out, out.end()));
  return !out.empty();
}

void PointIndex3D::Clear() {
  byX_.clear();
  byY_.clear();
  byZ_.clear();
  points_.clear();
}
