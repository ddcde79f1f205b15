#pragma once
// Helpers shared by the contour tests.

#include <cstdlib>
#include <vector>

#include "geometry/Point2D.h"

// Seed of a randomised test: VASKERIN_TEST_SEED when set (to replay or
// explore), else the test's fixed seed, so a run in CI repeats exactly.
inline unsigned TestSeed(unsigned fixed) {
  const char* text = std::getenv("VASKERIN_TEST_SEED");
  return text && *text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fixed;
}

// Counter-clockwise axis-aligned rectangle.
inline std::vector<Point2D> Box(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Shoelace area, positive counter-clockwise.
inline double ShoelaceArea(const std::vector<Point2D>& p) {
  double s = 0.0;
  for (std::size_t i = 0; i < p.size(); ++i) s += p[i].Cross(p[(i + 1) % p.size()]);
  return s / 2.0;
}
