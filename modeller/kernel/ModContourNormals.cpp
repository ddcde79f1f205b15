// Element normals, node normals and node frames of a contour's mesh.
#include "modeller/kernel/ModContourNormals.h"

#include <cstddef>
#include <span>

#include "geometry/GeomTolerance.h"
#include "geometry/LocalFrame3D.h"
#include "modeller/kernel/ModContour.h"
#include "modeller/kernel/ModellerState.h"

namespace {

// The plane of one corner triple of an element: its frame (origin at the
// first corner, x towards the second, the third in the xy plane) and the
// area of the triangle of the three corners.
struct TriplePlane {
  LocalFrame3D frame;
  double area = 0.0;
  bool valid = false;
};

// The plane of the triple's corners; not valid when a corner names no node
// or the corners span no plane.
TriplePlane PlaneOf(const std::vector<ModContourNode>& nodes, std::span<const std::int32_t> element,
                    const std::array<std::int32_t, 3>& triple) {
  TriplePlane plane;
  Point3D p[3];
  for (std::size_t c = 0; c < 3; ++c) {
    const std::int32_t node = element[static_cast<std::size_t>(triple[c])];
    if (node < 0 || static_cast<std::size_t>(node) >= nodes.size()) return plane;
    p[c] = nodes[static_cast<std::size_t>(node)].position;
  }
  plane.frame.SetFromThreePoints(p[0], p[1], p[2]);
  plane.valid = plane.frame.IsValid();
  plane.area = 0.5 * (p[1] - p[0]).Cross(p[2] - p[0]).Length();
  return plane;
}

// The planes of both triples of an element; false when its node count has
// no triples or neither triple spans a plane.
bool ElementPlanes(const std::vector<ModContourNode>& nodes, std::span<const std::int32_t> element,
                   TriplePlane& first, TriplePlane& second) {
  std::array<std::int32_t, 3> t1{}, t2{};
  if (element.size() > 8 || !ElementCornerTriples(static_cast<std::int16_t>(element.size()), t1, t2)) return false;
  first = PlaneOf(nodes, element, t1);
  second = PlaneOf(nodes, element, t2);
  return first.valid || second.valid;
}

std::int32_t NodeNormals(const std::vector<ModContourNode>& nodes, const std::vector<ModContourElem>& elements,
                         std::vector<Point3D>& normals, std::int32_t reverse) {
  normals.assign(nodes.size(), Point3D());
  for (const ModContourElem& e : elements) {
    TriplePlane f1, f2;
    if (!ElementPlanes(nodes, e.nodeIndices, f1, f2)) continue;
    const std::size_t n = e.nodeIndices.size();
    for (std::size_t j = 0; j < n; ++j) {
      const TriplePlane& chosen = (!f1.valid || (f2.valid && n / 2 < j)) ? f2 : f1;
      const std::int32_t node = e.nodeIndices[j];
      if (node < 0 || static_cast<std::size_t>(node) >= nodes.size()) continue;
      normals[static_cast<std::size_t>(node)] += chosen.area * chosen.frame.AxisZ();
    }
  }

  if (ModellerState().settings.radialNodeNormals != 0) {
    // The part of the node's position perpendicular to the global x axis.
    LocalFrame3D g;
    g.SetFromNormal(Point3D(), Point3D::UnitX);
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      const Point3D& p = nodes[k].position;
      normals[k] = p - g.ToGlobal(Point3D(0.0, 0.0, g.ToLocal(p).z));
    }
  }

  const double tol = GetGeomTolerance();
  for (Point3D& v : normals) {
    const double length = v.Length();
    if (length > tol * tol) v /= length;
    if (reverse != 0) v = -v;
  }
  return static_cast<std::int32_t>(normals.size());
}

}  // namespace

bool ElementCornerTriples(std::int16_t nodeCount, std::array<std::int32_t, 3>& first,
                          std::array<std::int32_t, 3>& second) {
  switch (nodeCount) {
    case 3: first = {0, 1, 2}; second = {0, 1, 2}; return true;
    case 4: first = {0, 1, 2}; second = {0, 2, 3}; return true;
    case 6: first = {0, 2, 4}; second = {0, 2, 4}; return true;
    case 8: first = {0, 2, 4}; second = {0, 4, 6}; return true;
    default: return false;
  }
}

void PolygonNodeNormals(const std::vector<Point3D>& polygon, std::vector<Point3D>& normals, std::int32_t reverse) {
  std::vector<ModContourNode> nodes;
  nodes.reserve(polygon.size());
  ModContourElem element;
  for (const Point3D& p : polygon) {
    element.nodeIndices.push_back(static_cast<std::int32_t>(nodes.size()));
    nodes.emplace_back(p);
  }
  NodeNormals(nodes, {element}, normals, reverse);
}

bool ModContour::GetElementNormal(std::int32_t i, Point3D& normal) {
  normal = Point3D();
  if (i < 0 || static_cast<std::size_t>(i) >= elements.size()) return false;
  TriplePlane f1, f2;
  if (!ElementPlanes(nodes, elements[static_cast<std::size_t>(i)].nodeIndices, f1, f2)) return false;
  normal = (f1.valid ? f1 : f2).frame.AxisZ();
  return true;
}

std::int32_t ModContour::ComputeNodeNormals(std::vector<Point3D>& normals, std::int32_t reverse) {
  return NodeNormals(nodes, elements, normals, reverse);
}

std::int32_t ModContour::GetNodeFrame(std::int32_t i, LocalFrame3D& frame, const std::vector<Point3D>* normals) {
  std::vector<Point3D> computed;
  if (!normals) {
    ComputeNodeNormals(computed, 0);
    normals = &computed;
  }
  if (i < 0 || static_cast<std::size_t>(i) >= normals->size() || static_cast<std::size_t>(i) >= nodes.size())
    return 0;
  frame.SetFromNormal(nodes[static_cast<std::size_t>(i)].position, (*normals)[static_cast<std::size_t>(i)]);
  return frame.IsValid() ? 1 : 0;
}
