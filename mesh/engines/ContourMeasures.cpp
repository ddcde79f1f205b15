#include "mesh/engines/ContourMeasures.h"

#include <algorithm>
#include <cmath>

#include "geometry/GeomTolerance.h"
#include "mesh/engines/MeshLog.h"

std::int32_t SegmentDivisionCount(double length, double perimeter, const QUARNOPT* options, std::int32_t count,
                                  std::int32_t useDefault, double defaultSize, double size, double* ratio) {
  const double optionsSize = options != nullptr ? options->targetSize : 0.0;
  if (count < 0) count = options != nullptr ? options->divisionsU : 0;
  if (length <= GetGeomTolerance()) return 0;
  if (count <= 0 && !(optionsSize > 0.0)) return 0;

  double x;
  if (optionsSize > 0.0 && ((options != nullptr && options->skipSync != 0) || useDefault == 0))
    x = optionsSize;
  else if (useDefault != 0 && !(size > 0.0))
    x = defaultSize;
  else if (size < 0.0)
    x = perimeter / (4.0 * count);
  else
    x = size / count;

  const double extent = std::max(std::fabs(perimeter), length);
  if (!std::isfinite(x) || !(x > 0.0) || x < extent * 1e-6) {
    MESH_Log::AddFormatted(MESH_LOG_ERROR, "Element size %lg too small for a contour of extent %lg", x, extent);
    return kDivisionRefused;
  }
  const double r = length / x;
  if (ratio != nullptr) *ratio = r;
  return static_cast<std::int32_t>(r - 0.5);
}

double EstimatedElementCount(double area, double size) {
  if (!(size > 0.0)) return HUGE_VAL;
  return std::fabs(area) / (size * size * std::sqrt(3.0) / 4.0);
}

bool CheckElementEstimate(double area, double size) {
  const double n = EstimatedElementCount(area, size);
  if (n <= kMaxEstimatedElements) return true;
  MESH_Log::AddFormatted(MESH_LOG_ERROR, "About %.3g elements of size %lg asked for; at most %.3g are meshed", n,
                         size, kMaxEstimatedElements);
  return false;
}
