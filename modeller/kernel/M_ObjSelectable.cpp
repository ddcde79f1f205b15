/*
 * Implements the selection tests of M_ObjSelectable. Each region test first rejects a
 * non-selectable item or a null view or frame, then hands a per-point predicate to TestPoints.
 * TestPoints walks the view points (projected through the view) or the selection points, and stops
 * as soon as the answer is known. The bounding box and the screen distance walk the points
 * directly, and the selection flags change only while the item is selectable.
 */
#include <algorithm>
#include <cmath>

#include "contour/PolygonContainment.h"
#include "geometry/Polygon2D.h"
#include "modeller/kernel/M_ObjDrawable.h"

namespace {

// Tolerance of the pixel polygon of IsInScreenPolygon.
constexpr double kScreenPolygonTolerance = 0.01;

}  // namespace

template <class Pass>
bool M_ObjSelectable::TestPoints(RZoom3* view, bool viewPoints, bool any, Pass&& pass) {
  bool seen = false;
  PointCursor cursor;
  for (;;) {
    Point3D* p = viewPoints ? NextViewPoint(cursor, view) : NextSelectPoint(cursor);
    if (!p) break;
    seen = true;
    const bool ok = pass(*p);
    // With any set, the first passing point decides the answer; with any clear, the first failing
    // point decides it.
    if (any && ok) return true;
    if (!any && !ok) return false;
  }
  // The loop ended without deciding, so this is true only in all-mode with at least one point. A
  // walk over zero points gives false in both modes.
  return seen && !any;
}

bool M_ObjSelectable::GetBoundingBox(Point3D* min, Point3D* max) {
  bool seen = false;
  Point3D lo, hi;
  PointCursor cursor;
  while (Point3D* p = NextSelectPoint(cursor)) {
    if (!seen) {
      // The first point seeds both corners, so the box is not anchored at the origin.
      lo = hi = *p;
      seen = true;
    } else {
      lo.SetMin(*p);
      hi.SetMax(*p);
    }
  }
  if (seen) {
    if (min) *min = lo;
    if (max) *max = hi;
  }
  return seen;
}

double M_ObjSelectable::ScreenDistanceSquared(RZoom3* view, const ScreenPoint& point) {
  if (!selectable) return kNoHit;
  if (!view) return -1.0;
  // -1 means no view point was seen yet; the first distance replaces it, and it stays -1 when
  // there are none.
  double best = -1.0;
  PointCursor cursor;
  while (Point3D* p = NextViewPoint(cursor, view)) {
    std::int32_t px[2] = {0, 0};
    view->Project(*p, px);
    const double dx = static_cast<double>(px[0]) - point.x;
    const double dy = static_cast<double>(px[1]) - point.y;
    const double d = dx * dx + dy * dy;
    if (best < 0.0 || d < best) best = d;
  }
  return best;
}

bool M_ObjSelectable::IsInScreenRect(RZoom3* view, const ScreenPoint& a, const ScreenPoint& b, bool any) {
  if (!selectable || !view) return false;
  // In all-mode an invisible item stops here. With any set it reaches TestPoints, which sees no
  // view points and also answers false.
  if (!any && !IsVisibleIn(view)) return false;
  // Ordering the corners lets either one come first: a=(10,5), b=(2,8) gives x 2..10 and y 5..8.
  const std::int32_t x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
  const std::int32_t y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  return TestPoints(view, true, any, [&](const Point3D& p) {
    std::int32_t px[2] = {0, 0};
    view->Project(p, px);
    return x0 <= px[0] && px[0] <= x1 && y0 <= px[1] && px[1] <= y1;
  });
}

bool M_ObjSelectable::IsNearScreenPoint(RZoom3* view, const ScreenPoint& point, double radius, bool any) {
  if (!selectable || !view) return false;
  // Squared values avoid a square root: radius 3 gives 9, so a pixel offset of (2,2), with a sum
  // of 8, passes.
  const long double r2 = static_cast<long double>(radius) * radius;
  return TestPoints(view, true, any, [&](const Point3D& p) {
    std::int32_t px[2] = {0, 0};
    view->Project(p, px);
    // Pixel differences reach 2^32; their squares are summed in long double,
    // exact to 64 bits, where int32 would overflow.
    const long double dx = static_cast<long double>(static_cast<std::int64_t>(px[0]) - point.x);
    const long double dy = static_cast<long double>(static_cast<std::int64_t>(px[1]) - point.y);
    return r2 >= dx * dx + dy * dy;
  });
}

bool M_ObjSelectable::IsInScreenPolygon(RZoom3* view, const std::vector<ScreenPoint>& polygon, bool any) {
  if (!selectable || !view) return false;
  std::vector<Point2D> pixels;
  pixels.reserve(polygon.size());
  for (const ScreenPoint& q : polygon) pixels.emplace_back(q.x, q.y);
  // The pixel polygon is built once and reused for every point.
  Polygon2D area(pixels, kScreenPolygonTolerance);
  return TestPoints(view, true, any, [&](const Point3D& p) {
    std::int32_t px[2] = {0, 0};
    view->Project(p, px);
    return area.ContainsPoint(Point2D(px[0], px[1])) != 0;
  });
}

bool M_ObjSelectable::IsInSlab(const LocalFrame3D* frame, double above, double below, bool any) {
  if (!selectable || !frame) return false;
  return TestPoints(nullptr, false, any, [&](const Point3D& p) {
    const double z = frame->ToLocal(p).z;
    // Both bounds are strict, so a point at exactly above or -below fails.
    return above > z && z > -below;
  });
}

bool M_ObjSelectable::IsAcceptedBy(SelectionFilter* filter, bool any) {
  if (!selectable || !filter) return false;
  // Whole-item acceptance wins whatever the value of any.
  if (filter->AcceptsObject(this)) return true;
  return TestPoints(nullptr, false, any, [&](const Point3D& p) { return filter->AcceptsPoint(p); });
}

std::int8_t M_ObjSelectable::SetSelected(std::int8_t v) {
  if (!selectable) return 0;
  previousSelected = selected;
  selected = v;
  return v;
}

void M_ObjSelectable::SetWasSelected(std::int8_t v) {
  if (selectable) previousSelected = v;
}
