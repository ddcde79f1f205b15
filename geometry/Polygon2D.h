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

class Segment2D;
class Triangle2D;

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

  // ---- Toolkit operations, defined in the contour library (contour/) --------
  // Containment (contour/PolygonContainment.h has the contracts).
  std::int16_t OnBoundary(const Point2D& p);
  bool OnEdgeOrVertex(const Point2D& p) const;
  std::int16_t CountCrossings(const Segment2D& s, std::int16_t& count, std::vector<Point2D>* contacts) const;
  std::int16_t ContainsPoint(const Point2D& p);
  bool Contains(const Point2D& p, bool boundaryOutside) const;
  bool SegmentInPolygon(const Segment2D& s, bool boundaryOutside) const;
  bool ContainsPolygon(const Polygon2D& other, bool boundaryOutside) const;
  std::int16_t LiesInside(Polygon2D& other) const;
  bool EdgesIntersect(const Polygon2D& other, bool properOnly) const;
  // Ear clipping (contour/EarClipping.h).
  std::vector<Triangle2D> Triangulate() const;
  void InteriorPoint(Point2D& out) const;
  // Booleans by boundary walk (contour/PolygonBooleans.h).
  std::vector<Point2D> Subtract(const std::vector<Point2D>& other) const;
  std::vector<Point2D> Intersect(const std::vector<Point2D>& other) const;
  std::vector<Point2D> Unite(const std::vector<Point2D>& other);
  std::vector<Point2D> UniteAll(const std::vector<std::vector<Point2D>>& others);
  void RemoveCollinearVertices();
  // Convex hull (contour/ConvexHull.h).
  std::vector<Point2D> ConvexHullPoints() const;
  std::vector<std::int32_t> ConvexHullIndices() const;

 private:
  std::vector<Point2D>* points_;  // not owned
  double tolerance_;
};
