/*
 * Geometry and array helpers behind the node-list commands: a rotation about a centre for circle
 * commands, the signed sweep of an arc command, and arrays from the C allocator that a stage can
 * swap into a list set in place of an existing list.
 */
#include "mesh/engines/EngineNodeList.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

Point2D TurnAbout(const Point2D& c, const Point2D& p, double t) {
  const double dx = p.x - c.x;
  const double dy = p.y - c.y;
  const double ct = std::cos(t);
  const double st = std::sin(t);
  return {c.x + dx * ct - dy * st, c.y + dx * st + dy * ct};
}

double ArcCommandSweep(const Point2D& c, const Point2D& p, const Point2D& n, bool longWay) {
  const double px = p.x - c.x;
  const double py = p.y - c.y;
  const double nx = n.x - c.x;
  const double ny = n.y - c.y;
  const double r2 = px * px + py * py;
  double alpha = std::numbers::pi;
  if (r2 > 0.0) {
    alpha = std::acos(std::clamp((px * nx + py * ny) / r2, -1.0, 1.0));
    if (alpha == 0.0) alpha = std::numbers::pi;
  }
  // Example: alpha 0.5 pi taken the long way gives -1.5 pi; a negative cross product then turns it
  // into +1.5 pi.
  double sweep = longWay ? alpha - 2.0 * std::numbers::pi : alpha;
  if (px * ny - py * nx < 0.0) sweep = -sweep;
  return sweep;
}

std::int32_t* AllocNodeArray(std::int64_t n) {
  // n below 1 is raised to 1, so calloc is never asked for zero bytes.
  if (n < 1) n = 1;
  return static_cast<std::int32_t*>(std::calloc(static_cast<std::size_t>(n), sizeof(std::int32_t)));
}

void ReplaceNodeList(std::int32_t** lists, std::int32_t* counts, std::int32_t i, std::int32_t* array,
                     std::int32_t count) {
  // The old array is freed before the swap, so lists[i] must be null or come from the C allocator.
  std::free(lists[i]);
  lists[i] = array;
  counts[i] = count;
}
