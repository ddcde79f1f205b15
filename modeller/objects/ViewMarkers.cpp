/*
 * Draws markers around a world point. The point is projected to view coordinates, the marker's
 * corners are laid out in (u, v) around it, and they are mapped back at the point's depth, so the
 * world lines lie in one view plane. A point that IsShown rejects draws nothing.
 */
#include "modeller/objects/ViewMarkers.h"

namespace {

// World lines between the images of view positions at one depth.
struct ViewPen {
  // The fixed depth d keeps all corners of one marker at the projected point's depth.
  RMarkerView& view;
  double d;
  void Line(double u1, double v1, double u2, double v2) {
    const Point3D from = view.FromView(u1, v1, d);
    const Point3D to = view.FromView(u2, v2, d);
    view.DrawLine(from, to, 0);
  }
};

}  // namespace

void DrawPointCross(RMarkerView& view, const Point3D& p) {
  if (!view.IsShown(p)) return;
  const Point3D c = view.ToView(p);
  // ToView answers (u, d, v), so y is the depth and z is v. With UnitSize 2, the arms run from u -
  // 3 to u + 3.
  const double u = c.x, v = c.z, h = 1.5 * view.UnitSize();
  ViewPen pen{view, c.y};
  pen.Line(u - h, v, u + h, v);
  pen.Line(u, v - h, u, v + h);
}

void DrawNodeSymbol(RMarkerView& view, const Point3D& p, std::int16_t orientation, std::int16_t shape) {
  if (!view.IsShown(p)) return;
  const Point3D c = view.ToView(p);
  const double u = c.x, v = c.z, s = 1.8 * view.UnitSize();
  view.PrepareSymbol(-1);
  ViewPen pen{view, c.y};
  if (shape == 3) {
    // A triangle with its base on v - s and its apex at (u, v + s).
    pen.Line(u - s, v - s, u + s, v - s);
    pen.Line(u + s, v - s, u, v + s);
    pen.Line(u, v + s, u - s, v - s);
    // The filled third: towards the lower left, the lower right or the top.
    if (orientation < 0 || orientation > 2) return;
    // Each fill is the corner triangle bounded by the midpoints of the two edges that meet there.
    // For example, orientation 0 uses (u - s, v - s), (u - s/2, v) and (u, v - s).
    const double fills[3][6] = {{u - s, v - s, u - s / 2, v, u, v - s},
                                {u + s, v - s, u + s / 2, v, u, v - s},
                                {u, v + s, u - s / 2, v, u + s / 2, v}};
    const double* fill = fills[orientation];
    view.FillPolygon(fill, 3);
  } else if (shape == 4) {
    pen.Line(u - s, v - s, u + s, v - s);
    pen.Line(u + s, v - s, u + s, v + s);
    pen.Line(u + s, v + s, u - s, v + s);
    pen.Line(u - s, v + s, u - s, v - s);
    // The filled quarter runs from (u, v) towards (u + a s, v + b s).
    const double signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const bool known = orientation >= 0 && orientation <= 3;
    // An unknown orientation sets a = b = 0, which collapses all four corners onto (u, v).
    // Orientation 2 fills towards (u + s, v + s).
    const double a = known ? signs[orientation][0] : 0.0, b = known ? signs[orientation][1] : 0.0;
    const double fill[8] = {u, v, u + a * s, v, u + a * s, v + b * s, u, v + b * s};
    view.FillPolygon(fill, 4);
  } else {
    // Any other shape draws a diamond with corners at u ± s and v ± s.
    pen.Line(u - s, v, u, v - s);
    pen.Line(u - s, v, u, v + s);
    pen.Line(u + s, v, u, v - s);
    pen.Line(u + s, v, u, v + s);
  }
}

void DrawScreenCross(RMarkerView& view, const Point3D& p) {
  if (!view.IsShown(p)) return;
  const Point3D c = view.ToView(p);
  // These lines are drawn in view coordinates directly, without mapping back to world points.
  const double u = c.x, v = c.z, h = 0.75 * view.ViewUnitSize();
  view.DrawViewLine(u - h, v, u + h, v, 0);
  view.DrawViewLine(u, v - h, u, v + h, 0);
}
