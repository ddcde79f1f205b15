#pragma once
// FiniteBox2D: the axis-aligned box of the points taken in whose x and y are
// both finite; a point with a NaN or infinite coordinate is passed over. It
// is empty (any false, every bound 0) until the first finite point. For the
// local frames and grids that must span the usable input only.

#include <algorithm>
#include <cmath>

struct FiniteBox2D {
  double x0 = 0.0, y0 = 0.0;  // lower-left corner
  double x1 = 0.0, y1 = 0.0;  // upper-right corner
  bool any = false;           // a finite point was taken in

  // Widens the box to take in (x, y) when both are finite; answers whether
  // it did.
  bool Add(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    if (!any) {
      x0 = x1 = x;
      y0 = y1 = y;
      any = true;
      return true;
    }
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
    return true;
  }
};
