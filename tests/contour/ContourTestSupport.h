#pragma once
// Helpers shared by the contour tests.

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "geometry/ExactPredicates.h"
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

// "" when the closed ring is weakly simple: no two edges cross or run along
// each other, consecutive points differ, and edges that are not neighbours
// meet only at a point that is a vertex of both (a ring may pass a vertex
// twice where the pieces of its region touch). Else what is wrong and where.
inline std::string RingFault(const std::vector<Point2D>& p) {
  const std::size_t n = p.size();
  if (n < 3) return "fewer than 3 points";
  const auto same = [](const Point2D& a, const Point2D& b) { return a.x == b.x && a.y == b.y; };
  for (std::size_t i = 0; i < n; ++i)
    if (same(p[i], p[(i + 1) % n])) return "repeated point " + std::to_string(i);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      const Point2D &a0 = p[i], &a1 = p[(i + 1) % n], &b0 = p[j], &b1 = p[(j + 1) % n];
      const SegmentCrossing c = ClassifySegmentCrossing(a0, a1, b0, b1);
      const std::string where = " edges " + std::to_string(i) + " and " + std::to_string(j);
      if (c == SegmentCrossing::Proper) return "crossing" + where;
      if (c == SegmentCrossing::Overlap) return "overlap" + where;
      if (c != SegmentCrossing::Touch) continue;
      const bool neighbours = j == i + 1 || (i == 0 && j == n - 1);
      if (neighbours) continue;
      if (!((same(a0, b0) || same(a0, b1) || same(a1, b0) || same(a1, b1)))) return "touch off a vertex" + where;
    }
  return "";
}

// "" when no vertex of the closed ring is a spike: a vertex where the ring
// runs out and straight back, its two edges leaving it in directions less
// than `angle` radians apart (a scale-free test). Else which vertex.
inline std::string SpikeFault(const std::vector<Point2D>& p, double angle = 1e-9) {
  const std::size_t n = p.size();
  for (std::size_t i = 0; i < n && n >= 3; ++i) {
    const Point2D u = p[(i + n - 1) % n] - p[i], v = p[(i + 1) % n] - p[i];
    if (u.Dot(v) > 0.0 && std::fabs(u.Cross(v)) <= angle * u.Length() * v.Length())
      return "spike at point " + std::to_string(i);
  }
  return "";
}
