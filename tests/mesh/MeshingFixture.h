// Models built through the model's own interface and meshed through the mesh
// object, and the checks every mesh of a region must pass.
#pragma once

#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "mesh/ZarpMesh2D.h"
#include "mesh/engines/MeshPipelineState.h"
#include "model/ZarpModel2D.h"
#include "tests/mesh/MeshTestSupport.h"

// The process mesh log, one message a line.
inline std::string MeshLogText() {
  std::string out;
  for (const MESH_LogItem& item : GetMeshLog()->Items()) out += std::string(item.text.c_str()) + "\n";
  return out;
}

// A polygon with optional arcs: each vertex, and for the edge that leaves it
// a bulge point the arc passes through (none: a straight edge).
struct FigurePoint {
  double x = 0.0;
  double y = 0.0;
  bool arc = false;
  double px = 0.0;  // a point on the arc from this vertex to the next
  double py = 0.0;
};

// A model object and a mesh object linked to it; both released at the end.
class MeshedModel {
 public:
  MeshedModel() {
    model = new ZarpModel2D;
    model->AddRef();
    mesh = NewMesh();
    if (mesh != nullptr && model != nullptr) Face(mesh)->SetModel(model);
  }
  ~MeshedModel() {
    if (mesh != nullptr) {
      Face(mesh)->SetModel(nullptr);
      Face(mesh)->Release();
    }
    if (model != nullptr) model->Release();
  }
  MeshedModel(const MeshedModel&) = delete;
  MeshedModel& operator=(const MeshedModel&) = delete;

  // Builds a closed contour (hole = false) or hole and answers its id (-1 when
  // the model refused it); arcs are set after the figure is closed.
  LONG Figure(const std::vector<FigurePoint>& points, bool hole) {
    VARIANT_BOOL ok = VARIANT_FALSE;
    if (hole)
      model->BeginHole(&ok);
    else
      model->BeginContour(&ok);
    if (ok != VARIANT_TRUE) return -1;
    LONG node = -1;
    for (const FigurePoint& p : points) model->AddContourPoint(p.x, p.y, &node);
    LONG id = -1;
    if (hole)
      model->EndHole(&id);
    else
      model->EndContour(&id);
    if (id < 1) return -1;
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (!points[i].arc) continue;
      LONG edge = -1;
      if (hole)
        model->GetHoleEdge(id, static_cast<LONG>(i), &edge, &ok);
      else
        model->GetContourEdge(id, static_cast<LONG>(i), &edge, &ok);
      const FigurePoint& a = points[i];
      const FigurePoint& b = points[(i + 1) % points.size()];
      // The circle through the two ends and the bulge point, about the first
      // end (so that it keeps its precision far from the origin).
      const double bx = b.x - a.x, by = b.y - a.y, cx = a.px - a.x, cy = a.py - a.y;
      const double d = 2.0 * (bx * cy - by * cx);
      const double ux = (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / d;
      const double uy = (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / d;
      const double r = std::hypot(ux, uy);
      model->SetEdgeArc(edge, r, a.px, a.py, &ok);
      if (ok != VARIANT_TRUE) return -1;
    }
    return id;
  }

  // Meshes with the element type and size; true when GenerateMesh answered ok.
  bool Mesh(LONG type, double size, double spacing = 1e30) {
    Face(mesh)->put_ElementType(type);
    Face(mesh)->put_ElementSize(size);
    Face(mesh)->put_BoundarySpacing(spacing);
    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT hr = Face(mesh)->GenerateMesh(&ok);
    return hr == S_OK && ok == VARIANT_TRUE;
  }

  ZarpModel2D* model = nullptr;
  ZarpMesh2D* mesh = nullptr;
};

// Four quarter arcs of a circle as a figure (counter-clockwise).
inline std::vector<FigurePoint> Circle(double cx, double cy, double r) {
  std::vector<FigurePoint> points;
  for (int k = 0; k < 4; ++k) {
    const double a = k * std::numbers::pi / 2.0;
    const double m = a + std::numbers::pi / 4.0;
    points.push_back({cx + r * std::cos(a), cy + r * std::sin(a), true, cx + r * std::cos(m), cy + r * std::sin(m)});
  }
  return points;
}

inline std::vector<FigurePoint> Rectangle(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Signed area of an element (counter-clockwise positive).
inline double SignedArea(const MeshData& m, const std::vector<int>& e) {
  double twice = 0.0;
  for (std::size_t k = 0; k < e.size(); ++k) {
    const auto a = static_cast<std::size_t>(e[k]), b = static_cast<std::size_t>(e[(k + 1) % e.size()]);
    twice += m.nodeX[a] * m.nodeY[b] - m.nodeX[b] * m.nodeY[a];
  }
  return twice / 2.0;
}

// The topology of a mesh: each undirected edge with the number of elements
// that use it, and the nodes that some element uses.
struct MeshTopology {
  std::map<std::pair<int, int>, int> edges;
  std::set<int> usedNodes;

  explicit MeshTopology(const MeshData& m) {
    for (const auto& e : m.elements)
      for (std::size_t k = 0; k < e.size(); ++k) {
        const int a = e[k], b = e[(k + 1) % e.size()];
        ++edges[{std::min(a, b), std::max(a, b)}];
        usedNodes.insert(a);
      }
  }
  std::vector<std::pair<int, int>> BoundaryEdges() const {
    std::vector<std::pair<int, int>> out;
    for (const auto& [edge, count] : edges)
      if (count == 1) out.push_back(edge);
    return out;
  }
};

// The checks every mesh of a region of area `area` with `holes` holes passes:
// elements of 3 or 4 nodes, counter-clockwise with positive area and nodes
// in range; areas summing to the region's; every edge in one or two
// elements; Euler's formula V - E + F = 1 - holes over the used nodes (so no
// element overlaps another and no node hangs on an edge); quadrilaterals
// convex.
inline void ExpectConformingMesh(const MeshData& m, double area, int holes, double areaTolerance = 1e-9) {
  ASSERT_GT(m.elementCount, 0);
  ASSERT_EQ(m.elements.size(), static_cast<std::size_t>(m.elementCount));
  double sum = 0.0;
  for (std::size_t i = 0; i < m.elements.size(); ++i) {
    const auto& e = m.elements[i];
    ASSERT_TRUE(e.size() == 3 || e.size() == 4) << "element " << i;
    for (const int v : e) ASSERT_TRUE(v >= 0 && v < m.NodeCount()) << "element " << i;
    const double a = SignedArea(m, e);
    EXPECT_GT(a, 0.0) << "element " << i << " is not counter-clockwise";
    sum += a;
    if (e.size() == 4)
      for (std::size_t k = 0; k < 4; ++k) {
        const auto p = static_cast<std::size_t>(e[k]), q = static_cast<std::size_t>(e[(k + 1) % 4]),
                   r = static_cast<std::size_t>(e[(k + 2) % 4]);
        const double turn = (m.nodeX[q] - m.nodeX[p]) * (m.nodeY[r] - m.nodeY[q]) -
                            (m.nodeY[q] - m.nodeY[p]) * (m.nodeX[r] - m.nodeX[q]);
        EXPECT_GT(turn, 0.0) << "quadrilateral " << i << " is not convex at its node " << k + 1;
      }
  }
  EXPECT_NEAR(sum, area, areaTolerance * area);
  const MeshTopology t(m);
  for (const auto& [edge, count] : t.edges)
    EXPECT_LE(count, 2) << "edge " << edge.first << "-" << edge.second << " is in " << count << " elements";
  const auto V = static_cast<long>(t.usedNodes.size());
  const auto E = static_cast<long>(t.edges.size());
  const auto F = static_cast<long>(m.elements.size());
  EXPECT_EQ(V - E + F, 1 - holes) << "V " << V << " E " << E << " F " << F;
}
