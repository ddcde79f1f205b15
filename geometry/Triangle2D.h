#pragma once
// Triangle2D: a view of three caller-owned points with a tolerance of its own.
// Orientation codes: -1 counter-clockwise, +1 clockwise, 0 degenerate.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry/Point2D.h"

class Triangle2D {
 public:
  // The points are not owned and must outlive the view.
  Triangle2D(const Point2D& a, const Point2D& b, const Point2D& c, double tolerance)
      : a_(const_cast<Point2D*>(&a)), b_(const_cast<Point2D*>(&b)), c_(const_cast<Point2D*>(&c)),
        tolerance_(tolerance) {}
  Triangle2D(const Triangle2D&) = default;
  // Copies the source's coordinates into the points this view refers to, then
  // the tolerance; self-assignment does nothing.
  Triangle2D& operator=(const Triangle2D& o) {
    if (this == &o) return *this;
    *a_ = *o.a_;
    *b_ = *o.b_;
    *c_ = *o.c_;
    tolerance_ = o.tolerance_;
    return *this;
  }

  const Point2D& A() const { return *a_; }
  const Point2D& B() const { return *b_; }
  const Point2D& C() const { return *c_; }
  double Tolerance() const { return tolerance_; }

  // (a.x (b.y - c.y) + b.x (c.y - a.y) + c.x (a.y - b.y)) / 2: positive
  // counter-clockwise.
  double SignedArea() const {
    const Point2D &a = *a_, &b = *b_, &c = *c_;
    return (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y)) / 2.0;
  }
  double Area() const { return std::fabs(SignedArea()); }
  Point2D Centroid() const { return {(a_->x + b_->x + c_->x) / 3.0, (a_->y + b_->y + c_->y) / 3.0}; }

  // 0 when the longest side is shorter than the tolerance; else by the height
  // h = 2 area / longest side: -1 when h > tol, +1 when h < -tol, else 0.
  std::int16_t Orientation() const {
    const Point2D &a = *a_, &b = *b_, &c = *c_;
    const double longest = std::max(std::max((a - c).Length(), (b - c).Length()), (a - b).Length());
    if (!(longest >= tolerance_)) return 0;
    const double h = 2.0 * SignedArea() / longest;
    if (h > tolerance_) return -1;
    if (h < -tolerance_) return 1;
    return 0;
  }
  // p has the same orientation against the three edges; a point on an edge or
  // at a corner of a proper triangle is not contained, nor is a point with a
  // coordinate that is not finite (its orientations would all read 0).
  bool ContainsPoint(const Point2D& p) const {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    const std::int16_t o1 = Triangle2D(*a_, *b_, p, tolerance_).Orientation();
    const std::int16_t o2 = Triangle2D(*b_, *c_, p, tolerance_).Orientation();
    const std::int16_t o3 = Triangle2D(*c_, *a_, p, tolerance_).Orientation();
    return o1 == o2 && o2 == o3;
  }
  bool OnBoundary(const Point2D& p) const;
  bool StrictlyContains(const Point2D& p) const { return ContainsPoint(p) && !OnBoundary(p); }
  // The centre of the circle through the corners; false, out untouched, when
  // |signed area| <= tolerance (the raw area).
  bool Circumcentre(Point2D& out) const {
    const double area = SignedArea();
    if (!(std::fabs(area) > tolerance_)) return false;
    const Point2D &a = *a_, &b = *b_, &c = *c_;
    out.x = (a.x * a.x * (b.y - c.y) + b.x * b.x * (c.y - a.y) + c.x * c.x * (a.y - b.y) -
             (c.y - a.y) * (b.y - c.y) * (a.y - b.y)) /
            (4.0 * area);
    out.y = -(a.y * a.y * (b.x - c.x) + b.y * b.y * (c.x - a.x) + c.y * c.y * (a.x - b.x) -
              (c.x - a.x) * (b.x - c.x) * (a.x - b.x)) /
            (4.0 * area);
    return true;
  }

 private:
  Point2D* a_;  // not owned
  Point2D* b_;  // not owned
  Point2D* c_;  // not owned
  double tolerance_;
};
