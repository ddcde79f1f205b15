#include "mesh/engines/PatchAreaCheck.h"

#include <algorithm>
#include <cmath>

namespace {

// Vector area of the closed polygon, from coordinates relative to its first
// node: half the sum of the cross products of consecutive nodes.
Point3D PolygonVectorArea(const Point3D* p, int n) {
  Point3D a;
  for (int k = 1; k + 1 < n; ++k) a += (p[k] - p[0]).Cross(p[k + 1] - p[0]);
  return 0.5 * a;
}

}  // namespace

PatchAreaCheck::PatchAreaCheck(const std::vector<Point3D>& boundary) {
  if (boundary.empty()) return;
  const Point3D& o = boundary[0];
  Point3D low = o, high = o;
  for (const Point3D& p : boundary) {
    low = Point3D(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
    high = Point3D(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
  }
  const double extent = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
  if (!(extent > 0.0) || !std::isfinite(extent)) return;
  floor_ = kPatchAreaFloor * extent * extent;
  const double band = kPatchPlanarity * extent;
  area_ = PolygonVectorArea(boundary.data(), static_cast<int>(boundary.size()));

  // The plane to test the boundary against: the one of its vector area when
  // that is above the floor; else the plane through o, the node farthest from
  // o and the node farthest from their line (none: the nodes lie on a line).
  Point3D normal;
  if (area_.Length() > floor_) {
    normal = area_ / area_.Length();
  } else {
    std::size_t far = 0;
    for (std::size_t k = 1; k < boundary.size(); ++k)
      if ((boundary[k] - o).Length() > (boundary[far] - o).Length()) far = k;
    const Point3D axis = (boundary[far] - o) / (boundary[far] - o).Length();
    Point3D best;
    for (const Point3D& p : boundary) {
      const Point3D d = p - o;
      const Point3D off = d - d.Dot(axis) * axis;
      if (off.Length() > best.Length()) best = off;
    }
    if (!(best.Length() > band)) return;  // on one line
    normal = axis.Cross(best / best.Length());
  }
  bool planar = true;
  for (const Point3D& p : boundary) planar = planar && std::fabs((p - o).Dot(normal)) <= band;
  if (!planar) {
    kind_ = Kind::kCurved;
    return;
  }
  if (!(std::fabs(area_.Dot(normal)) > floor_)) return;  // in a plane around no area
  kind_ = Kind::kPlanar;
  normal_ = area_.Dot(normal) > 0.0 ? normal : -1.0 * normal;
}

bool PatchAreaCheck::HasArea(const Point3D* corners, int n, int facing) const {
  if (kind_ == Kind::kDegenerate || n < 3 || n > 4) return false;
  auto triangle = [&](int a, int b, int c) {
    const Point3D t[3] = {corners[a], corners[b], corners[c]};
    const Point3D v = PolygonVectorArea(t, 3);
    return kind_ == Kind::kCurved ? v.Length() > floor_ : facing * v.Dot(normal_) > floor_;
  };
  if (n == 3) return triangle(0, 1, 2);
  // A quadrilateral that does not cross itself has a diagonal inside it,
  // which cuts it into two triangles of area; one that crosses itself (its
  // corners folded over) has none.
  return (triangle(0, 1, 2) && triangle(0, 2, 3)) || (triangle(1, 2, 3) && triangle(1, 3, 0));
}
