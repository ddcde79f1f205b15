#pragma once
// PointIndex3D: a set of 3D points without duplicates under a tolerance, with
// tolerant lookup and axis-aligned box queries.
//
// Points keep their insertion order, so an index never changes. Three lists of
// the indices sorted by x, y and z are searched by bisection; among equal
// coordinates a later point sits before earlier ones (new indices go in at the
// lower bound of their coordinate).
//
// Limits: the tolerance must not be negative and a box's low corner must not
// exceed its high corner. Queries that break either limit find nothing.

#include <cstdint>
#include <deque>
#include <set>
#include <vector>

#include "geometry/Point3D.h"

// Bisection comparator over one coordinate of the stored points, built from the
// axis letter 'x', 'y' or 'z'. Holds a reference to the point array (not owned).
class AxisCoordinateLess {
 public:
  AxisCoordinateLess(const std::vector<Point3D>& points, char axisLetter)
      : points_(points), axis_(static_cast<uint8_t>(axisLetter - 'x')) {}
  // Lower-bound form: coordinate of point `index` < value.
  bool operator()(uint64_t index, double value) const { return Coord(index) < value; }
  // Upper-bound form: value < coordinate of point `index`.
  bool operator()(double value, uint64_t index) const { return value < Coord(index); }

 private:
  double Coord(uint64_t index) const {
    const Point3D& p = points_[index];
    return axis_ == 0 ? p.x : (axis_ == 1 ? p.y : p.z);
  }
  const std::vector<Point3D>& points_;
  uint8_t axis_;
};

// True for a point within `tolerance` of q on every coordinate (bounds included).
class PointWithinTolerance {
 public:
  PointWithinTolerance(const Point3D& q, double tolerance) : q_(q), tol_(tolerance) {}
  bool operator()(const Point3D& p) const;

 private:
  Point3D q_;
  double tol_;
};

class PointIndex3D {
 public:
  explicit PointIndex3D(double tolerance) : tolerance_(tolerance) {}
  PointIndex3D(const PointIndex3D& other) = default;
  PointIndex3D& operator=(const PointIndex3D& other) = default;

  // The first stored point (in x order) within the tolerance of p: true and
  // `out` written; false and `out` untouched otherwise.
  bool Find(const Point3D& p, uint64_t& out) const;
  // The index of the matching stored point, or of p newly stored.
  uint64_t FindOrInsert(const Point3D& p);
  // Adds to `out` (not cleared first) the indices of the points with
  // low <= coordinate <= high on every axis; true when `out` is non-empty
  // afterwards. The tolerance plays no part.
  bool FindInBox(const Point3D& low, const Point3D& high, std::set<uint64_t>& out) const;
  // Removes every point; the tolerance stays.
  void Clear();

  const std::vector<Point3D>& Points() const { return points_; }
  double Tolerance() const { return tolerance_; }

 private:
  std::deque<uint64_t> byX_;
  std::deque<uint64_t> byY_;
  std::deque<uint64_t> byZ_;
  double tolerance_;
  std::vector<Point3D> points_;
};
