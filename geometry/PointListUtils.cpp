/*
 * Computes the turning sense of a closed point list from the corner at its leftmost point, grows
 * axis-aligned boxes point by point, and interpolates a triangle's plane height over a 2D point
 * together with an inside test. The box routines share GrowRange: PointListBox and PointListsBox
 * seed min and max from the first point, then feed each later point through GrowBox3D and ignore
 * its moved flag. Orientation reads the global geometric tolerance, while the triangle test uses
 * only its own e.
 */
#include "geometry/PointListUtils.h"

#include <cmath>

#include "geometry/GeomTolerance.h"

std::int16_t PointListOrientation(const std::vector<Point3D>& points) {
  const std::size_t n = points.size();
  if (n < 2) return 0;
  // The strict < keeps the earliest least-x point on ties, so the corner tested is always the
  // first such vertex in list order.
  std::size_t ib = 0;
  for (std::size_t i = 1; i < n; ++i)
    if (points[i].x < points[ib].x) ib = i;
  const Point3D& b = points[ib];
  const Point3D& next = points[(ib + 1) % n];
  const Point3D& prev = points[(ib + n - 1) % n];
  const double tol = GetGeomTolerance();
  double t = (prev.x - b.x) * (next.y - b.y) - (prev.y - b.y) * (next.x - b.x);
  // For a collinear corner such as prev (0, 1), b (0, 0), next (0, -1), t is 0, so it becomes -1 -
  // 1 = -2 and the list counts as counter-clockwise, running down its left side.
  if (std::fabs(t) < tol) t = next.y - prev.y;
  if (!(std::fabs(t) >= tol)) return 0;  // NaN counts as no sense
  return t > 0.0 ? 1 : -1;
}

bool GrowRange(double& min, double& max, double v, double margin) {
  bool moved = false;
  if (min > v) {
    // moved is judged against the old bound before it is overwritten: with margin 0.5, min 2 and v
    // 1.6, the range grows to 1.6 but moved stays false.
    moved = min > v + margin;
    min = v;
  }
  if (v > max) {
    moved = moved || max < v - margin;
    max = v;
  }
  return moved;
}

bool GrowBox3D(Point3D& min, Point3D& max, const Point3D& p, double margin) {
  const bool x = GrowRange(min.x, max.x, p.x, margin);
  const bool y = GrowRange(min.y, max.y, p.y, margin);
  const bool z = GrowRange(min.z, max.z, p.z, margin);
  return x || y || z;
}

bool PointListBox(Point3D& min, Point3D& max, const std::vector<Point3D>& points, double margin) {
  if (points.empty()) return false;
  min = max = points.front();
  for (std::size_t i = 1; i < points.size(); ++i) GrowBox3D(min, max, points[i], margin);
  return true;
}

bool PointListsBox(Point3D& min, Point3D& max, const std::vector<std::vector<Point3D>>& lists, double margin) {
  bool any = false;
  for (const std::vector<Point3D>& list : lists) {
    for (const Point3D& p : list) {
      if (!any) {
        min = max = p;
        any = true;
      } else {
        GrowBox3D(min, max, p, margin);
      }
    }
  }
  return any;
}

bool TriangleHeightAt(const Point2D& q, const Point3D& c0, const Point3D& c1, const Point3D& c2, double& h,
                      double e) {
  constexpr double kSingular = 2.220446049250313e-16;  // 2^-52
  const double d = (c1.x - c0.x) * (c2.y - c0.y) - (c1.y - c0.y) * (c2.x - c0.x);
  if (!(std::fabs(d) >= kSingular)) return false;
  const double l = (q.x - c0.x) * (c2.y - c0.y) - (q.y - c0.y) * (c2.x - c0.x);
  const double m = (c1.x - c0.x) * (q.y - c0.y) - (c1.y - c0.y) * (q.x - c0.x);
  h = c0.z + (l / d) * (c1.z - c0.z) + (m / d) * (c2.z - c0.z);
  // The sign of d decides which inequalities mean inside, because for d < 0 the products l, m and
  // l + m all flip sign along with d.
  if (d >= 0.0) return l > -e && m > -e && d + e > l + m;
  return e > l && e > m && l + m > d - e;
}
