#pragma once
// Points stored under increasing ids, asked for the first stored point near
// a given one: the node merging of the contour booleans, as a linear search
// in id order would answer it, in constant time per question for points that
// are not crowded.
//
// Near: within tol per coordinate (PointsWithin, Measure::PerCoordinate) or
// at a distance of at most tol (Measure::Distance). The plane is cut into
// square cells at least tol wide, so a near point lies in one of the nine
// cells about a point's own; each cell's points are chained from a slot of an
// open-addressing table of cell keys. Points whose cell cannot be named (a
// coordinate that is not finite, or too large against the cell) are kept in
// a list that every question scans.

#include <cstdint>
#include <limits>
#include <vector>

#include "geometry/Point2D.h"

class NearPointIndex {
 public:
  enum class Measure { PerCoordinate, Distance };
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  NearPointIndex(double tol, Measure measure, std::size_t expected);

  // The smallest id of a stored point near p, or kNone.
  std::uint32_t Find(const Point2D& p) const;
  // Stores p under the next id (the count of points stored) and returns it.
  std::uint32_t Add(const Point2D& p);
  const Point2D& At(std::uint32_t id) const { return points_[id]; }
  std::size_t Size() const { return points_.size(); }

 private:
  bool Near(const Point2D& a, const Point2D& b) const;
  // False when p's cell cannot be named.
  bool CellOf(const Point2D& p, std::int64_t& cx, std::int64_t& cy) const;
  static std::uint64_t Key(std::int64_t x, std::int64_t y);
  // The slot holding key k, or the empty slot where it would go.
  std::size_t Slot(std::uint64_t k) const;
  void Grow();
  void Link(std::uint32_t id);

  double tol_, cell_;
  Measure measure_;
  std::vector<std::uint64_t> keys_;   // 0: empty slot
  std::vector<std::uint32_t> heads_;  // per slot, the last point entered in its cell
  std::vector<Point2D> points_;
  std::vector<std::uint32_t> next_;   // per point, the one entered before it in its cell
  std::vector<std::uint32_t> loose_;  // points without a cell
};
