#pragma once
// Local coordinates of a piece of plane geometry: a shift to an origin near
// the input's box centre and a scale by a power of two that brings the box's
// larger side into [1, 2). The contour tools compute in these coordinates so
// that an answer does not depend on where the input lies or on its units,
// and map their results back.
//
// The map is exact for the input's own points: the origin is shifted only
// when the box lies far from (0, 0) (its centre more than 4 extents away),
// and then it is the centre rounded to a multiple of a power of two at least
// the box's extent and the spacing of doubles at the box, so x - origin is
// exact for every x in the box; a power-of-two scale is exact unless the
// result underflows. ToGlobal(ToLocal(p)) == p for every point of the box;
// a point computed in local coordinates is rounded once when mapped back.
// An empty box, a box of zero extent or one that is not finite gives the
// identity map.

#include <vector>

#include "geometry/Point2D.h"

class LocalCoordinates {
 public:
  // The identity map.
  LocalCoordinates() = default;
  // The map for the box of (x0, y0)-(x1, y1) (x0 <= x1, y0 <= y1).
  static LocalCoordinates ForBox(double x0, double y0, double x1, double y1);
  // The map for the box of the points (identity for none).
  static LocalCoordinates ForPoints(const std::vector<Point2D>& points);

  Point2D ToLocal(const Point2D& p) const { return {(p.x - origin_.x) * scale_, (p.y - origin_.y) * scale_}; }
  Point2D ToGlobal(const Point2D& p) const { return {p.x / scale_ + origin_.x, p.y / scale_ + origin_.y}; }
  double LengthToLocal(double length) const { return length * scale_; }
  double LengthToGlobal(double length) const { return length / scale_; }
  const Point2D& Origin() const { return origin_; }
  // Local units per global unit (a power of two).
  double Scale() const { return scale_; }
  bool IsIdentity() const { return origin_.x == 0.0 && origin_.y == 0.0 && scale_ == 1.0; }

  void ToLocal(std::vector<Point2D>& points) const;
  void ToGlobal(std::vector<Point2D>& points) const;

 private:
  Point2D origin_;
  double scale_ = 1.0;
};
