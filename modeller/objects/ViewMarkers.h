#pragma once
// Small markers drawn at a world point P into a host view. In each,
// (u, d, v) = ToView(P) and nothing is drawn when IsShown(P) is 0;
// W(a, b) stands for FromView(a, b, d), the world point of a view position at
// P's depth. Outline lines use style 0.

#include <cstdint>

#include "geometry/Point3D.h"
#include "modeller/objects/RMarkerView.h"

// A cross of world-size arms: with h = 1.5 UnitSize, the lines
// W(u - h, v) - W(u + h, v) and W(u, v - h) - W(u, v + h).
void DrawPointCross(RMarkerView& view, const Point3D& p);

// A node symbol of half size s = 1.8 UnitSize, after PrepareSymbol(-1):
//   shape 3, a triangle (u - s, v - s), (u + s, v - s), (u, v + s) with a
//     filled third chosen by the orientation (0 left, 1 right, 2 top; any
//     other orientation no fill);
//   shape 4, the square of corners (u +- s, v +- s) with the quarter at
//     (u, v) towards (a, b) = (-1, -1), (1, -1), (1, 1), (-1, 1) filled for
//     orientation 0..3 (any other orientation fills a degenerate quarter);
//   any other shape, a diamond of the four points (u +- s, v), (u, v +- s),
//     not filled.
void DrawNodeSymbol(RMarkerView& view, const Point3D& p, std::int16_t orientation, std::int16_t shape);

// A cross in view coordinates: with h = 0.75 ViewUnitSize, the view lines
// (u - h, v) - (u + h, v) and (u, v - h) - (u, v + h).
void DrawScreenCross(RMarkerView& view, const Point3D& p);
