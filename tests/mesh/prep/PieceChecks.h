// Checks that the pieces of a cut element tile it: their areas sum to the
// element's, every piece has area, no corner hangs on another piece's edge,
// mid-side nodes sit halfway, and the cut line runs along piece edges.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FakePrep.h"

// Twice the signed area of a polygon (counter-clockwise positive).
inline double DoubleArea(const std::vector<Point2D>& p) {
  double s = 0.0;
  for (std::size_t i = 0; i < p.size(); ++i) s += p[i].Cross(p[(i + 1) % p.size()]);
  return s;
}

inline double SegmentDistance(const Point2D& p, const Point2D& a, const Point2D& b) {
  const Point2D d = b - a;
  double t = d.SquaredLength() > 0.0 ? (p - a).Dot(d) / d.SquaredLength() : 0.0;
  t = std::fmax(0.0, std::fmin(1.0, t));
  return p.Distance(a + t * d);
}

// The corner points of a piece (every second node of a quadratic piece).
inline std::vector<Point2D> Corners(const FakePrep& prep, const NodePiece& piece) {
  const bool quadratic = piece.size() == 6 || piece.size() == 8;
  std::vector<Point2D> corners;
  for (std::size_t i = 0; i < piece.size(); i += quadratic ? 2 : 1)
    corners.push_back(prep.nodes.at(static_cast<std::size_t>(piece[i]) - 1).XY());
  return corners;
}

// Crossing-number test; points on the boundary give either answer.
inline bool InsidePolygon(const Point2D& p, const std::vector<Point2D>& poly) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Point2D& a = poly[i];
    const Point2D& b = poly[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// Expects the pieces to tile the element and the chord c0-c1 (the part of the
// cut line inside the element) to lie on piece edges.
inline void ExpectTiling(const FakePrep& prep, const NodePieceList& pieces, const std::vector<Point2D>& element,
                         const Point2D& c0, const Point2D& c1, const std::string& name) {
  SCOPED_TRACE(name);
  const double eps = 1e-9;
  double sum = 0.0;
  std::vector<std::vector<Point2D>> corners;
  for (const NodePiece& piece : pieces) {
    corners.push_back(Corners(prep, piece));
    const double a = std::fabs(DoubleArea(corners.back())) / 2.0;
    EXPECT_GT(a, eps);
    sum += a;
    if (piece.size() == 6 || piece.size() == 8) {
      for (std::size_t i = 1; i < piece.size(); i += 2) {
        const Point3D m = prep.nodes.at(static_cast<std::size_t>(piece[i]) - 1);
        const Point3D p = prep.nodes.at(static_cast<std::size_t>(piece[i - 1]) - 1);
        const Point3D q = prep.nodes.at(static_cast<std::size_t>(piece[(i + 1) % piece.size()]) - 1);
        EXPECT_LT(m.Distance((p + q) * 0.5), eps) << "mid-side node " << i;
      }
    }
  }
  EXPECT_NEAR(sum, std::fabs(DoubleArea(element)) / 2.0, 1e-9);
  // No corner lies inside another piece's edge.
  for (const auto& piece : corners)
    for (std::size_t e = 0; e < piece.size(); ++e) {
      const Point2D& a = piece[e];
      const Point2D& b = piece[(e + 1) % piece.size()];
      for (const auto& other : corners)
        for (const Point2D& v : other)
          if (v.Distance(a) > eps && v.Distance(b) > eps) EXPECT_GT(SegmentDistance(v, a, b), eps) << "hanging node";
    }
  // Every sample point of the element lies in exactly one piece (the
  // irrational offsets keep samples off the pieces' edges).
  double xmin = element[0].x, xmax = xmin, ymin = element[0].y, ymax = ymin;
  for (const Point2D& p : element) {
    xmin = std::fmin(xmin, p.x), xmax = std::fmax(xmax, p.x);
    ymin = std::fmin(ymin, p.y), ymax = std::fmax(ymax, p.y);
  }
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 40; ++j) {
      const Point2D p(xmin + (xmax - xmin) * (i + 0.5 + 0.0137 * std::sqrt(2.0)) / 40.0,
                      ymin + (ymax - ymin) * (j + 0.5 + 0.0173 * std::sqrt(3.0)) / 40.0);
      if (!InsidePolygon(p, element)) continue;
      int covered = 0;
      for (const auto& piece : corners) covered += InsidePolygon(p, piece) ? 1 : 0;
      EXPECT_EQ(covered, 1) << "sample (" << p.x << ", " << p.y << ")";
    }
  // Points along the chord lie on piece edges.
  for (int k = 1; k < 10; ++k) {
    const Point2D p = c0 + (k / 10.0) * (c1 - c0);
    bool onEdge = false;
    for (const auto& piece : corners)
      for (std::size_t e = 0; e < piece.size() && !onEdge; ++e)
        onEdge = SegmentDistance(p, piece[e], piece[(e + 1) % piece.size()]) < eps;
    EXPECT_TRUE(onEdge) << "chord point " << k;
  }
}
