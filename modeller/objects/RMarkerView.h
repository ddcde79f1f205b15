#pragma once
// RMarkerView: what the modeller objects ask of a host view beyond drawing a
// world line (RView): the projection between world and view coordinates, the
// visibility tests, the size units of markers and drawing in view
// coordinates. A host view that offers markers derives from this class (and
// from RZoom3 or RPix); drawing code finds it by a run-time cast.
//
// View coordinates (u, d, v): u and v lie in the view's plane, d is the depth.

#include <cstdint>

#include "geometry/Point3D.h"
#include "modeller/kernel/HostView.h"

class RMarkerView : public RView {
 public:
  ~RMarkerView() override = default;

  // The world point p as (u, d, v).
  virtual Point3D ToView(const Point3D& p) = 0;
  // The world point of view coordinates (u, v) at depth d.
  virtual Point3D FromView(double u, double v, double d) = 0;
  // Non-zero when p is to be drawn.
  virtual std::int32_t IsShown(const Point3D& p) = 0;
  // Non-zero when the view position (u, v) lies inside the view.
  virtual std::int16_t IsInWindow(double u, double v) = 0;
  // Size unit of markers drawn through world points.
  virtual double UnitSize() = 0;
  // Size unit of markers drawn in view coordinates.
  virtual double ViewUnitSize() = 0;
  // A line from (u1, v1) to (u2, v2) in view coordinates.
  virtual void DrawViewLine(double u1, double v1, double u2, double v2, std::int16_t style) = 0;
  // Fills the polygon of count (u, v) pairs (uv holds 2 x count doubles).
  virtual void FillPolygon(const double* uv, std::int16_t count) = 0;
  // The host's symbol preparation, called with -1 before a node symbol is
  // drawn; the answer is not used.
  virtual std::int32_t PrepareSymbol(std::int16_t value) = 0;
};

// The drawing view among a zoom and a pixel interface: the first that is an
// RView, or null.
RView* FindDrawingView(RZoom3* zoom, RPix* pix);
