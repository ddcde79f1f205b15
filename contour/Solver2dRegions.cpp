// Solver2d's questions about region trees: a point inside a solid or a complex
// region, or on its boundary. Defined beside the tree, so that the solver in
// geometry/ declares them against forward declarations and never includes the
// tree; callers holding a tree link this library anyway.

#include "contour/ProContour.h"
#include "geometry/Solver2d.h"

bool Solver2d::PointInSolidContour(ProSolidContour& solid, const Point2D& p) {
  if (!PointInOrOnContour(solid, p)) return false;
  // A solid nested in a hole is a sibling of that hole: a point it holds is in
  // the region whichever of the two comes first among the children.
  const std::int32_t n = solid.GetChildCount();
  for (std::int32_t i = 0; i < n; ++i) {
    auto* nested = dynamic_cast<ProSolidContour*>(solid.GetChild(static_cast<std::uint32_t>(i)));
    if (nested != nullptr && PointInSolidContour(*nested, p)) return true;
  }
  for (std::int32_t i = 0; i < n; ++i) {
    ProClosedContour* child = solid.GetChild(static_cast<std::uint32_t>(i));
    if (dynamic_cast<ProEmptyContour*>(child) != nullptr && PointInOrOnContour(*child, p)) return false;
  }
  return true;
}

bool Solver2d::PointInComplexContour(ProComplexContour& complex, const Point2D& p) {
  const std::int32_t n = complex.GetChildCount();
  for (std::int32_t i = 0; i < n; ++i) {
    ProSolidContour* s = complex.GetChild(static_cast<std::uint32_t>(i));
    if (s != nullptr && PointInSolidContour(*s, p)) return true;
  }
  return false;
}

bool Solver2d::PointOnSolidContourBoundary(ProSolidContour& solid, const Point2D& p) {
  const std::int32_t n = solid.GetChildCount();
  for (std::int32_t i = 0; i < n; ++i) {
    ProClosedContour* child = solid.GetChild(static_cast<std::uint32_t>(i));
    if (dynamic_cast<ProEmptyContour*>(child) != nullptr) {
      if (PointOnContour(*child, p)) return true;
    } else if (auto* nested = dynamic_cast<ProSolidContour*>(child)) {
      if (PointOnSolidContourBoundary(*nested, p)) return true;
    }
  }
  return PointOnContour(solid, p);
}

bool Solver2d::PointOnComplexContourBoundary(ProComplexContour& complex, const Point2D& p) {
  const std::int32_t n = complex.GetChildCount();
  for (std::int32_t i = 0; i < n; ++i) {
    ProSolidContour* s = complex.GetChild(static_cast<std::uint32_t>(i));
    if (s != nullptr && PointOnSolidContourBoundary(*s, p)) return true;
  }
  return false;
}
