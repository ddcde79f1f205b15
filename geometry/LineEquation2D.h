#pragma once
// LineEquation2D: the line a x + b y + c = 0 of the polyline tools, with the
// fixed tolerance 2^-23 for validity and parallelism.

#include <cmath>
#include <cstdint>

#include "geometry/Point2D.h"

class LineEquation2D {
 public:
  static constexpr double kEps = 1.1920928955078125e-7;  // 2^-23

  // Through p1 and p2: a = y1 - y2, b = x2 - x1, c = x1 y2 - x2 y1; two equal
  // points give an invalid line.
  LineEquation2D(const Point2D& p1, const Point2D& p2) { Set(p1.y - p2.y, p2.x - p1.x, p1.x * p2.y - p2.x * p1.y); }
  // The points X with (X - P).(cos t, sin t) = d: a = -cos t, b = -sin t,
  // c = d - (a P.x + b P.y).
  static LineEquation2D FromDirection(const Point2D& p, double angle, double d) {
    const double a = -std::cos(angle), b = -std::sin(angle);
    return LineEquation2D(a, b, d - (a * p.x + b * p.y));
  }

  double A() const { return a_; }
  double B() const { return b_; }
  double C() const { return c_; }
  // a^2 + b^2 > 2^-23.
  bool IsValid() const { return valid_; }

  // |a x + b y + c| / sqrt(a^2 + b^2); 0 for an invalid line.
  double Distance(const Point2D& p) const {
    if (!valid_) return 0.0;
    return std::fabs(a_ * p.x + b_ * p.y + c_) / std::sqrt(a_ * a_ + b_ * b_);
  }
  // Sign of a x + b y + c; validity is not consulted.
  std::int16_t Side(const Point2D& p) const {
    const double v = a_ * p.x + b_ * p.y + c_;
    return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0);
  }
  // 0 and the crossing point; -1 (out untouched) when either line is invalid or
  // |a1 b2 - a2 b1| < 2^-23.
  int Intersect(const LineEquation2D& o, Point2D& out) const {
    if (!valid_ || !o.valid_) return -1;
    const double det = a_ * o.b_ - o.a_ * b_;
    if (!(std::fabs(det) >= kEps)) return -1;
    out = Point2D((b_ * o.c_ - o.b_ * c_) / det, (c_ * o.a_ - o.c_ * a_) / det);
    return 0;
  }

 private:
  LineEquation2D(double a, double b, double c) { Set(a, b, c); }
  void Set(double a, double b, double c) {
    a_ = a;
    b_ = b;
    c_ = c;
    valid_ = a * a + b * b > kEps;
  }

  double a_ = 0.0;
  double b_ = 0.0;
  double c_ = 0.0;
  bool valid_ = false;
};
