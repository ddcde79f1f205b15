#pragma once
// Rect2D: 2D bounds xmin, ymin, xmax, ymax (doubles, in this order), with no
// validity flag.

struct Rect2D {
  double xmin = 0.0;
  double ymin = 0.0;
  double xmax = 0.0;
  double ymax = 0.0;

  constexpr Rect2D() = default;
  constexpr Rect2D(double x0, double y0, double x1, double y1)
      : xmin(x0), ymin(y0), xmax(x1), ymax(y1) {}

  // All four bounds 0.
  constexpr void Clear() { xmin = ymin = xmax = ymax = 0.0; }
};
