#pragma once
// Builders and measures of processed-contour trees for the contour tests.

#include <cmath>
#include <numbers>
#include <vector>

#include "contour/LAContourOps.h"
#include "contour/ProContour.h"

// Closed line contour through the points, with the closing repetition.
inline LAContour LinePath(const std::vector<Point2D>& pts) {
  LAContour c;
  for (const Point2D& p : pts) c.emplace_back(p);
  c.emplace_back(pts.front());
  return c;
}

inline LAContour RectPath(double x0, double y0, double x1, double y1) {
  return LinePath({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// Counter-clockwise circle of two half-circle arcs, with the closing edge.
inline LAContour CirclePath(const Point2D& c, double r) {
  LAContour k;
  k.push_back(LAEdge::Arc(c + Point2D(r, 0), c, std::numbers::pi));
  k.push_back(LAEdge::Arc(c - Point2D(r, 0), c, std::numbers::pi));
  k.emplace_back(c + Point2D(r, 0));
  return k;
}

// A region of one solid per outline (no holes), owned by the caller.
inline ProComplexContour* Region(const std::vector<LAContour>& outlines) {
  auto* r = new ProComplexContour;
  for (const LAContour& o : outlines) {
    auto* s = new ProSolidContour;
    s->SetEdges(&o);
    r->AddChild(s);
  }
  return r;
}

// Area of a solid: its outline less its holes plus the solids nested in them.
inline double SolidArea(ProSolidContour& s) {
  double a = ContourArea(s);
  for (std::int32_t i = 0; i < s.GetChildCount(); ++i) {
    ProClosedContour* c = s.GetChild(static_cast<std::uint32_t>(i));
    if (auto* nested = dynamic_cast<ProSolidContour*>(c)) a += SolidArea(*nested);
    else a -= ContourArea(*c);
  }
  return a;
}

inline double RegionArea(ProComplexContour* r) {
  double a = 0.0;
  if (r == nullptr) return a;
  for (std::int32_t i = 0; i < r->GetChildCount(); ++i) a += SolidArea(*r->GetChild(static_cast<std::uint32_t>(i)));
  return a;
}
