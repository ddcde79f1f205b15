#pragma once
// ClipRect2D: a rectangle whose four sides can each be set or left open (an
// open side neither clips nor rejects), with Cohen-Sutherland outcodes and
// segment clipping. Points on a side are inside. A rectangle with two
// opposite sides set and xMin >= xMax (or yMin >= yMax) is invalid: it
// contains nothing and clips nothing away but answers false.

#include <cstdint>

#include "geometry/Point2D.h"

class ClipRect2D {
 public:
  // Outcode bits, in the order clipping treats them.
  static constexpr std::int32_t kLeft = 1;   // x below a set xMin
  static constexpr std::int32_t kRight = 2;  // x above a set xMax
  static constexpr std::int32_t kBelow = 4;  // y below a set yMin
  static constexpr std::int32_t kAbove = 8;  // y above a set yMax

  // All four sides set.
  ClipRect2D(double xMin, double xMax, double yMin, double yMax) {
    SetXMin(xMin).SetXMax(xMax).SetYMin(yMin).SetYMax(yMax);
  }

  // Each setter stores its bound, marks the side set and forgets the cached
  // validity.
  ClipRect2D& SetXMin(double v) { return Set(xMin_, hasXMin_, v); }
  ClipRect2D& SetXMax(double v) { return Set(xMax_, hasXMax_, v); }
  ClipRect2D& SetYMin(double v) { return Set(yMin_, hasYMin_, v); }
  ClipRect2D& SetYMax(double v) { return Set(yMax_, hasYMax_, v); }

  // Checks the set sides and caches the answer.
  bool Validate();
  // The cached answer, or Validate.
  bool IsValid();
  bool Contains(const Point2D& p);
  std::int32_t Outcode(const Point2D& p) const;
  // Clips p-q in place to the rectangle (Cohen-Sutherland); true when some
  // part lies in it. The points keep their order. On false the points may
  // keep clipping already done; an invalid rectangle leaves them unchanged.
  bool ClipSegment(Point2D& p, Point2D& q);

 private:
  ClipRect2D& Set(double& bound, std::uint8_t& flag, double v) {
    bound = v;
    flag = 1;
    state_ = 0;
    return *this;
  }

  double xMin_ = 0.0, xMax_ = 0.0, yMin_ = 0.0, yMax_ = 0.0;
  std::uint8_t hasXMin_ = 0, hasXMax_ = 0, hasYMin_ = 0, hasYMax_ = 0;
  std::int32_t state_ = 0;  // 0 not yet known, 1 valid, -1 invalid
};
