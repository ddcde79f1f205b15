#pragma once
// Polygon2D: a view of a caller-owned point list with a tolerance of its own.
// The polygon is closed implicitly (the last point joins the first; the first
// point is not repeated). Orientation codes: -1 counter-clockwise (positive
// signed area, y up), +1 clockwise, 0 degenerate.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/Point2D.h"

class Polygon2D {
 public:
  // Keeps a pointer to the list (not copied; it must outlive the polygon).
  Polygon2D(std::vector<Point2D>& points, double tolerance) : points_(&points), tolerance_(tolerance) {}
  ~Polygon2D() = default;  // the list stays the caller's

  std::vector<Point2D>& Points() const { return *points_; }
  double Tolerance() const { return tolerance_; }
  void SetTolerance(double t) { tolerance_ = t; }
  std::size_t PointCount() const { return points_->size(); }

  // Min and max corners; (0, 0), (0, 0) for an empty list.
  void BoundingBox(Point2D& min, Point2D& max) const {
    const std::vector<Point2D>& p = *points_;
    if (p.empty()) {
      min = max = Point2D();
      return;
    }
    min = max = p[0];
    for (std::size_t i = 1; i < p.size(); ++i) {
      if (min.x > p[i].x) min.x = p[i].x;
      if (p[i].x > max.x) max.x = p[i].x;
      if (min.y > p[i].y) min.y = p[i].y;
      if (p[i].y > max.y) max.y = p[i].y;
    }
  }
  // Positions of least x, least y, greatest x, greatest y; the earliest wins
  // ties; all 0 for an empty list.
  void ExtremeIndices(std::int16_t& minX, std::int16_t& minY, std::int16_t& maxX, std::int16_t& maxY) const {
    minX = minY = maxX = maxY = 0;
    const std::vector<Point2D>& p = *points_;
    if (p.empty()) return;
    Point2D lo = p[0], hi = p[0];
    for (std::size_t i = 0; i < p.size(); ++i) {
      const auto k = static_cast<std::int16_t>(i);
      if (p[i].x < lo.x) { lo.x = p[i].x; minX = k; }
      if (p[i].y < lo.y) { lo.y = p[i].y; minY = k; }
      if (p[i].x > hi.x) { hi.x = p[i].x; maxX = k; }
      if (p[i].y > hi.y) { hi.y = p[i].y; maxY = k; }
    }
  }
  // Shoelace area, positive counter-clockwise; 0 for fewer than 3 points.
  double SignedArea() const {
    const std::vector<Point2D>& p = *points_;
    if (p.size() < 3) return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
      const Point2D& q = p[i == 0 ? p.size() - 1 : i - 1];
      sum += (q.x - p[i].x) * (q.y + p[i].y);
    }
    return 0.5 * sum;
  }
  double Area() const { return std::fabs(SignedArea()); }
  // Length of all edges, the closing edge included; 0 for fewer than 2 points.
  double Perimeter() const {
    const std::vector<Point2D>& p = *points_;
    if (p.size() < 2) return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) sum += (p[i] - p[i == 0 ? p.size() - 1 : i - 1]).Length();
    return sum;
  }
  // By r = signed area / L, L the larger of the box's width and height: -1 when
  // r > tolerance, +1 when r < -tolerance, else 0 (and 0 when L is 0).
  std::int16_t Orientation() const {
    Point2D lo, hi;
    BoundingBox(lo, hi);
    const double l = std::max(hi.x - lo.x, hi.y - lo.y);
    if (l == 0.0) return 0;
    const double r = SignedArea() / l;
    if (r > tolerance_) return -1;
    if (r < -tolerance_) return 1;
    return 0;
  }

 private:
  std::vector<Point2D>* points_;  // not owned
  double tolerance_;
};
