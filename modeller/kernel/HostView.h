#pragma once
// What the modeller asks of the host's views and selection filter. The host
// hands these in; the modeller knows them only through the operations below.
// A host view class derives from RZoom3 (or RPix) and, when it can draw, from
// RView too: drawing code asks for the RView side by a run-time cast.

#include <cstdint>

#include "geometry/Point3D.h"

class M_ObjSelectable;

// A view that draws lines.
class RView {
 public:
  virtual ~RView() = default;
  // Draws the segment a-b (global coordinates) with a line style.
  virtual void DrawLine(const Point3D& a, const Point3D& b, std::int16_t style) = 0;
};

// A zooming view: projects points to pixels.
class RZoom3 {
 public:
  virtual ~RZoom3() = default;
  // The pixel (x, y) of a global point.
  virtual void Project(const Point3D& p, std::int32_t pixel[2]) = 0;
};

// A pixel surface.
class RPix {
 public:
  virtual ~RPix() = default;
};

// The host's selection filter.
class SelectionFilter {
 public:
  virtual ~SelectionFilter() = default;
  // Whether a point passes.
  virtual bool AcceptsPoint(const Point3D& p) = 0;
  // Not used by the modeller.
  virtual bool Reserved() { return false; }
  // Whether the whole object passes (then no point is tested).
  virtual bool AcceptsObject(M_ObjSelectable* object) = 0;
};
