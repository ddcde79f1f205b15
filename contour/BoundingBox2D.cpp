/*
 * Grows an axis-aligned box point by point. Circles and arcs are reduced to the points that can
 * set an extreme: their ends, plus each quarter-turn angle the arc passes. Merge folds one box
 * into another through its two corners.
 */
#include "contour/BoundingBox2D.h"

#include <cmath>
#include <numbers>

#include "geometry/Transform2D.h"

void BoundingBox2D::AddXY(double x, double y) {
  if (valid == 0) {
    valid = 1;
    min = max = Point2D(x, y);
    return;
  }
  // The else suffices because a valid box keeps min.x <= max.x, so no coordinate can lie beyond
  // both sides at once.
  if (min.x > x) min.x = x;
  else if (x > max.x) max.x = x;
  if (min.y > y) min.y = y;
  else if (y > max.y) max.y = y;
}

void BoundingBox2D::AddCircle(const Point2D& c, double r) {
  AddXY(c.x + r, c.y);
  AddXY(c.x, c.y + r);
  AddXY(c.x - r, c.y);
  AddXY(c.x, c.y - r);
}

void BoundingBox2D::AddArc(const Point2D& c, double r, double a, double s) {
  AddXY(c.x + r * std::cos(a), c.y + r * std::sin(a));
  AddXY(c.x + r * std::cos(a + s), c.y + r * std::sin(a + s));
  AddArcAxisPoints(c, r, a, s);
}

void BoundingBox2D::AddArcAround(const Point2D& c, const Point2D& start, double s) {
  const Point2D v = start - c;
  Add(start);
  Add(c + Rotation2D(s).Apply(v));
  AddArcAxisPoints(c, v.Length(), v.PolarAngle(), s);
}

void BoundingBox2D::AddArcAxisPoints(const Point2D& c, double r, double a, double s) {
  const double step = std::numbers::pi * 90.0 / 180.0;
  const double e = a + s;
  double k = a - std::fmod(a, step);  // the multiple of the step next to a, toward zero
  if (s > 0.0) {
    // Starting one step below covers negative angles; with a = 0.3 and sweep 2, k runs -pi/2, 0,
    // pi/2, adds only pi/2 (the top point), and stops at pi > 2.3.
    k -= step;
    for (int i = 0; i < 5 && e > k; ++i, k += step)
      if (k > a) AddXY(c.x + r * std::cos(k), c.y + r * std::sin(k));
  } else {
    // Clockwise from a = 0.3 by -2 (end -1.7), this adds angles 0 and -pi/2, then stops at -pi.
    for (int i = 0; i < 5 && k > e; ++i, k -= step)
      if (a > k) AddXY(c.x + r * std::cos(k), c.y + r * std::sin(k));
  }
}

BoundingBox2D& BoundingBox2D::Merge(const BoundingBox2D& other) {
  if (other.valid == 0) return *this;
  if (valid != 0) {
    Add(other.min);
    Add(other.max);
  } else {
    *this = other;
  }
  return *this;
}
