#pragma once
// BoundingBox2D: an axis-aligned box grown by points, circles and circular
// arcs, with a validity flag (1 once it holds a point). Invariant of a valid
// box: min.x <= max.x and min.y <= max.y. Angles are radians; a positive
// sweep turns counter-clockwise.

#include <cstdint>

#include "geometry/Point2D.h"

struct BoundingBox2D {
  std::uint8_t valid = 0;
  Point2D min;  // lower-left corner
  Point2D max;  // upper-right corner

  // Not valid, both corners (0, 0).
  BoundingBox2D() = default;

  // An invalid box becomes the point; a valid one widens to take it in.
  void Add(const Point2D& p) { AddXY(p.x, p.y); }
  void AddXY(double x, double y);
  // The circle's four axis points (right, top, left, bottom).
  void AddCircle(const Point2D& centre, double radius);
  // The arc's start and end points and its quarter-turn points strictly
  // between the start angle and start + sweep (at most five candidates are
  // looked at, so an arc of nearly a full turn may miss its last one).
  void AddArc(const Point2D& centre, double radius, double startAngle, double sweep);
  // The arc from start about centre by sweep: start, end and quarter-turn
  // points as AddArc.
  void AddArcAround(const Point2D& centre, const Point2D& start, double sweep);
  // Only the quarter-turn points of the arc.
  void AddArcAxisPoints(const Point2D& centre, double radius, double startAngle, double sweep);
  // Widens this box by a valid other (an invalid one changes nothing; an
  // invalid this box becomes a copy of other).
  BoundingBox2D& Merge(const BoundingBox2D& other);
  // Copies the corners (also when not valid); answers valid.
  std::uint8_t GetCorners(Point2D& outMin, Point2D& outMax) const {
    outMin = min;
    outMax = max;
    return valid;
  }
  // Shifts a valid box; an invalid one stays.
  BoundingBox2D& Translate(const Point2D& d) {
    if (valid != 0) {
      min += d;
      max += d;
    }
    return *this;
  }
  std::uint8_t IsValid() const { return valid; }
  // max - min.
  Point2D Diagonal() const { return max - min; }
};
