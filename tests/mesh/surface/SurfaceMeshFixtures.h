// Small surface meshes held in a ModContour, and the checks the surface mesh
// operations must leave intact.
#pragma once

#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/GeomTolerance.h"
#include "geometry/Point3D.h"
#include "modeller/kernel/ModContour.h"

namespace surface_test {

// Seed of a randomised test: VASKERIN_TEST_SEED when set, else the test's own.
inline unsigned TestSeed(unsigned fixed) {
  const char* text = std::getenv("VASKERIN_TEST_SEED");
  return text != nullptr && *text != 0 ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fixed;
}

inline void ExpectNear(const Point3D& a, const Point3D& b, double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Exact equality of two points.
inline bool Same(const Point3D& a, const Point3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Sets the global geometric tolerance for a test and puts the old one back
// (the meshing steps leave theirs set).
class ToleranceScope {
 public:
  explicit ToleranceScope(double tol) : saved_(GetGeomTolerance()) { SetGeomTolerance(tol); }
  ~ToleranceScope() { SetGeomTolerance(saved_); }
  ToleranceScope(const ToleranceScope&) = delete;
  ToleranceScope& operator=(const ToleranceScope&) = delete;

 private:
  double saved_;
};

inline void AddNodes(ModContour& c, std::initializer_list<Point3D> points) {
  for (const Point3D& p : points) c.nodes.emplace_back(p);
}

inline void AddElement(ModContour& c, std::vector<std::int32_t> indices) {
  ModContourElem e;
  e.nodeIndices = std::move(indices);
  c.elements.push_back(e);
}

// A grid of nx x ny cells over (u, v) in [0, nx du] x [0, ny dv], node (i, j)
// at index j (nx + 1) + i placed at map(u, v); cells are quadrilaterals, or
// two triangles split along the diagonal (i, j)-(i+1, j+1), all listed
// anticlockwise in (u, v).
inline void FillGrid(ModContour& c, int nx, int ny, double du, double dv, bool triangles,
                     const std::function<Point3D(double, double)>& map) {
  const auto node = [&](int i, int j) { return static_cast<std::int32_t>(j * (nx + 1) + i); };
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) c.nodes.emplace_back(map(i * du, j * dv));
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const std::int32_t a = node(i, j), b = node(i + 1, j), d = node(i + 1, j + 1), e = node(i, j + 1);
      if (triangles) {
        AddElement(c, {a, b, d});
        AddElement(c, {a, d, e});
      } else {
        AddElement(c, {a, b, d, e});
      }
    }
}

inline Point3D Flat(double u, double v) { return Point3D(u, v, 0.0); }

// The doubled signed area of element e seen from +z (shoelace of x, y).
inline double SignedAreaXY(const ModContour& c, std::size_t e) {
  const auto& n = c.elements[e].nodeIndices;
  double s = 0.0;
  for (std::size_t k = 0; k < n.size(); ++k) {
    const Point3D& p = c.nodes[static_cast<std::size_t>(n[k])].position;
    const Point3D& q = c.nodes[static_cast<std::size_t>(n[(k + 1) % n.size()])].position;
    s += p.x * q.y - q.x * p.y;
  }
  return s;
}

// The sum of the signed areas of the non-empty elements (region area for a
// planar, conforming, anticlockwise mesh).
inline double TotalAreaXY(const ModContour& c) {
  double s = 0.0;
  for (std::size_t e = 0; e < c.elements.size(); ++e) s += 0.5 * SignedAreaXY(c, e);
  return s;
}

// What is wrong with the mesh, or "" when nothing is: every element names
// distinct existing nodes; every edge is used by one element (boundary) or
// by two running it in opposite directions (conforming and consistently
// oriented). Emptied elements are passed over.
inline std::string CheckSurfaceMesh(const ModContour& c) {
  std::map<std::pair<std::int32_t, std::int32_t>, int> directed;
  for (std::size_t e = 0; e < c.elements.size(); ++e) {
    const auto& n = c.elements[e].nodeIndices;
    for (std::size_t k = 0; k < n.size(); ++k) {
      std::ostringstream where;
      where << "element " << e << " node " << n[k];
      if (n[k] < 0 || static_cast<std::size_t>(n[k]) >= c.nodes.size()) return where.str() + " names no node";
      for (std::size_t j = 0; j < k; ++j)
        if (n[j] == n[k]) return where.str() + " repeated";
      if (n.size() >= 3 && ++directed[{n[k], n[(k + 1) % n.size()]}] > 1)
        return where.str() + ": edge to " + std::to_string(n[(k + 1) % n.size()]) + " used twice in one direction";
    }
  }
  return "";
}

}  // namespace surface_test
