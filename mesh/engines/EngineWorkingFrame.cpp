#include "mesh/engines/EngineWorkingFrame.h"

#include <algorithm>
#include <cmath>

namespace {

// The power of two s with extent x s in [kWorkingExtentLow, kWorkingExtentHigh).
double WorkingScale(double extent) {
  // extent = m 2^e with m in [0.5, 1): extent lies in [2^(e - 1), 2^e), and
  // the band in [2^(low - 1), 2^(high - 1)).
  int e = 0;
  int low = 0;
  int high = 0;
  std::frexp(extent, &e);
  std::frexp(kWorkingExtentLow, &low);
  std::frexp(kWorkingExtentHigh, &high);
  if (e < low) return std::ldexp(1.0, low - e);
  if (e >= high) return std::ldexp(1.0, high - 1 - e);
  return 1.0;
}

}  // namespace

EngineWorkingFrame EngineWorkingFrame::ForBox(double xmin, double ymin, double xmax, double ymax) {
  EngineWorkingFrame f;
  const double extent = std::max(xmax - xmin, ymax - ymin);
  if (!(extent > 0.0) || !std::isfinite(extent)) return f;
  // Moved only along an axis on which the centre lies beyond the extent:
  // every coordinate of the box then lies within a factor 2 of the centre's,
  // so that their difference, and the way back, are exact.
  const double cx = xmin / 2.0 + xmax / 2.0;
  const double cy = ymin / 2.0 + ymax / 2.0;
  if (std::fabs(cx) > extent) f.ox = cx;
  if (std::fabs(cy) > extent) f.oy = cy;
  f.scale = WorkingScale(extent);
  return f;
}

EngineWorkingFrame EngineWorkingFrame::UnitBox(double xmin, double ymin, double xmax, double ymax) {
  EngineWorkingFrame f;
  const double extent = std::max(xmax - xmin, ymax - ymin);
  if (!(extent > 0.0) || !std::isfinite(extent)) return f;
  f.ox = xmin / 2.0 + xmax / 2.0;
  f.oy = ymin / 2.0 + ymax / 2.0;
  f.scale = 1.0 / extent;
  return f;
}

void EngineNodeBox::Add(double x, double y) {
  xmin = any ? std::min(xmin, x) : x;
  xmax = any ? std::max(xmax, x) : x;
  ymin = any ? std::min(ymin, y) : y;
  ymax = any ? std::max(ymax, y) : y;
  any = true;
}
