// An independent check of a meshing's outcome against the model it meshed:
// either a sound mesh of the model's region, or a clean failure with
// everything derived cleared.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "mesh/MeshData.h"
#include "model/ZarpModel2D.h"

namespace sound_mesh {

inline double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Twice the signed area of a polygon of mesh nodes, about its first node.
inline double TwiceArea(const MeshData& m, const std::vector<int>& p) {
  if (p.size() < 3) return 0.0;
  const double ox = m.nodeX[static_cast<std::size_t>(p[0])], oy = m.nodeY[static_cast<std::size_t>(p[0])];
  double twice = 0.0;
  for (std::size_t k = 0; k < p.size(); ++k) {
    const auto a = static_cast<std::size_t>(p[k]), b = static_cast<std::size_t>(p[(k + 1) % p.size()]);
    twice += Cross(m.nodeX[a] - ox, m.nodeY[a] - oy, m.nodeX[b] - ox, m.nodeY[b] - oy);
  }
  return twice;
}

// The figure's boundary as mesh nodes in walking order, from the edge node
// lists (each edge walked from the node the figure enters it at); empty when
// a list is missing or does not join its neighbours.
inline std::vector<int> FigurePolygon(const ZarpModel2D& model, const MeshData& m, const ModelContour& c,
                                      std::vector<std::pair<int, int>>* walkPieces) {
  std::vector<int> polygon;
  const std::size_t n = c.nodeIds.size();
  for (std::size_t k = 0; k < c.edgeIds.size(); ++k) {
    const auto list = m.edgeNodeLists.find(c.edgeIds[k]);
    if (list == m.edgeNodeLists.end() || list->second.nodes.size() < 2) return {};
    const ModelEdge& edge = model.m_edges.at(c.edgeIds[k]);
    std::vector<int> nodes = list->second.nodes;
    if (edge.node1 != c.nodeIds[k]) std::reverse(nodes.begin(), nodes.end());
    const int enter = model.m_nodes.at(c.nodeIds[k]).meshIndex;
    const int leave = model.m_nodes.at(c.nodeIds[(k + 1) % n]).meshIndex;
    if (nodes.front() != enter || nodes.back() != leave) return {};
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
      polygon.push_back(nodes[i]);
      if (walkPieces != nullptr) walkPieces->emplace_back(nodes[i], nodes[i + 1]);
    }
  }
  return polygon;
}

// Whether node v lies on the model edge: within tol of the segment (straight)
// or of the circle and inside the arc's chord band (arc).
inline bool OnEdge(const ZarpModel2D& model, const MeshData& m, const ModelEdge& e, int v, double tol) {
  const ModelNode& a = model.m_nodes.at(e.node1);
  const ModelNode& b = model.m_nodes.at(e.node2);
  const double x = m.nodeX[static_cast<std::size_t>(v)], y = m.nodeY[static_cast<std::size_t>(v)];
  if (e.isArc) return std::fabs(std::hypot(x - e.centreX, y - e.centreY) - e.radius) <= tol;
  const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / l2, 0.0, 1.0);
  return std::hypot(x - a.x - t * dx, y - a.y - t * dy) <= tol;
}

// "" when m is a sound mesh of the model's region for the element type, else
// what is wrong with it.
inline std::string MeshProblem(const ZarpModel2D& model, const MeshData& m, long type) {
  std::ostringstream why;
  const auto nodeCount = static_cast<int>(m.nodeX.size());
  if (m.elementCount <= 0 || m.elements.size() != static_cast<std::size_t>(m.elementCount)) return "no elements";
  if (m.nodeY.size() != m.nodeX.size()) return "coordinate lists of different lengths";

  // The model's nodes are the first mesh nodes, in id order.
  double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
  int i = 0;
  for (const auto& [id, node] : model.m_nodes) {
    if (node.meshIndex != i || i >= nodeCount || m.nodeX[static_cast<std::size_t>(i)] != node.x ||
        m.nodeY[static_cast<std::size_t>(i)] != node.y) {
      why << "model node " << id << " is not mesh node " << i;
      return why.str();
    }
    lo[0] = std::min(lo[0], node.x), hi[0] = std::max(hi[0], node.x);
    lo[1] = std::min(lo[1], node.y), hi[1] = std::max(hi[1], node.y);
    ++i;
  }
  // A tolerance relative to the larger side of the nodes' box, and a few
  // units in the last place of the largest coordinate (far from the origin
  // positions carry few digits of the model's own size).
  const double tol = 1e-9 * std::max(hi[0] - lo[0], hi[1] - lo[1]) +
                     1e-15 * std::max({std::fabs(lo[0]), std::fabs(hi[0]), std::fabs(lo[1]), std::fabs(hi[1])});

  // Elements: the right node counts, distinct nodes in range, counter-
  // clockwise with positive area, quadrilaterals convex; each directed edge
  // once.
  std::map<std::pair<int, int>, int> directed;
  double covered = 0.0;
  for (std::size_t e = 0; e < m.elements.size(); ++e) {
    const std::vector<int>& el = m.elements[e];
    if (!(el.size() == 3 || (type != 0 && el.size() == 4))) {
      why << "element " << e << " has " << el.size() << " nodes";
      return why.str();
    }
    for (std::size_t k = 0; k < el.size(); ++k) {
      if (el[k] < 0 || el[k] >= nodeCount) {
        why << "element " << e << " names node " << el[k];
        return why.str();
      }
      for (std::size_t j = 0; j < k; ++j)
        if (el[j] == el[k]) {
          why << "element " << e << " names node " << el[k] << " twice";
          return why.str();
        }
    }
    const double twice = TwiceArea(m, el);
    if (!(twice > 0.0)) {
      why << "element " << e << " has area " << twice / 2.0;
      return why.str();
    }
    if (el.size() == 4)
      for (std::size_t k = 0; k < 4; ++k) {
        const auto p = static_cast<std::size_t>(el[k]), q = static_cast<std::size_t>(el[(k + 1) % 4]),
                   r = static_cast<std::size_t>(el[(k + 2) % 4]);
        if (!(Cross(m.nodeX[q] - m.nodeX[p], m.nodeY[q] - m.nodeY[p], m.nodeX[r] - m.nodeX[q],
                    m.nodeY[r] - m.nodeY[q]) > 0.0)) {
          why << "quadrilateral " << e << " is not convex";
          return why.str();
        }
      }
    covered += twice / 2.0;
    for (std::size_t k = 0; k < el.size(); ++k)
      if (++directed[{el[k], el[(k + 1) % el.size()]}] > 1) {
        why << "edge " << el[k] << "-" << el[(k + 1) % el.size()] << " runs the same way in two elements";
        return why.str();
      }
  }

  // Every model edge: a node list from its first node to its second, along
  // it, each piece an element edge.
  for (const auto& [id, edge] : model.m_edges) {
    const auto list = m.edgeNodeLists.find(id);
    if (list == m.edgeNodeLists.end() || list->second.nodes.size() < 2) {
      why << "edge " << id << " has no node list";
      return why.str();
    }
    const std::vector<int>& n = list->second.nodes;
    if (n.front() != model.m_nodes.at(edge.node1).meshIndex || n.back() != model.m_nodes.at(edge.node2).meshIndex) {
      why << "edge " << id << "'s node list does not run from its first node to its second";
      return why.str();
    }
    double length = 0.0;
    for (std::size_t k = 0; k < n.size(); ++k)
      if (n[k] < 0 || n[k] >= nodeCount) {
        why << "edge " << id << "'s node " << n[k] << " is no mesh node";
        return why.str();
      }
    // On the edge: on its segment; on an arc, on the circle or on the chord
    // between the nearest nodes before and after it that are on the circle
    // (the mesher may divide the pieces the arc is split into).
    for (std::size_t k = 0; k < n.size(); ++k) {
      bool on = OnEdge(model, m, edge, n[k], tol * 10.0);
      if (!on && edge.isArc) {
        std::size_t p = k, q = k;
        while (p > 0 && !OnEdge(model, m, edge, n[p], tol * 10.0)) --p;
        while (q + 1 < n.size() && !OnEdge(model, m, edge, n[q], tol * 10.0)) ++q;
        const auto a = static_cast<std::size_t>(n[p]), b = static_cast<std::size_t>(n[q]),
                   c = static_cast<std::size_t>(n[k]);
        const double dx = m.nodeX[b] - m.nodeX[a], dy = m.nodeY[b] - m.nodeY[a];
        on = std::fabs(Cross(dx, dy, m.nodeX[c] - m.nodeX[a], m.nodeY[c] - m.nodeY[a])) <= tol * std::hypot(dx, dy);
      }
      if (!on) {
        why << "edge " << id << "'s node " << n[k] << " is not on it";
        return why.str();
      }
      if (k == 0) continue;
      if (directed.count({n[k - 1], n[k]}) == 0 && directed.count({n[k], n[k - 1]}) == 0) {
        why << "edge " << id << "'s piece " << n[k - 1] << "-" << n[k] << " is no element edge";
        return why.str();
      }
      length += std::hypot(m.nodeX[static_cast<std::size_t>(n[k])] - m.nodeX[static_cast<std::size_t>(n[k - 1])],
                           m.nodeY[static_cast<std::size_t>(n[k])] - m.nodeY[static_cast<std::size_t>(n[k - 1])]);
    }
    if (!(std::fabs(length - list->second.length) <= 1e-9 * length)) {
      why << "edge " << id << "'s length " << list->second.length << " against " << length;
      return why.str();
    }
    // Along it: the distance from the first node grows (straight edges).
    if (!edge.isArc)
      for (std::size_t k = 1; k < n.size(); ++k) {
        const auto a = static_cast<std::size_t>(n[0]);
        const double d0 = std::hypot(m.nodeX[static_cast<std::size_t>(n[k - 1])] - m.nodeX[a],
                                     m.nodeY[static_cast<std::size_t>(n[k - 1])] - m.nodeY[a]);
        const double d1 = std::hypot(m.nodeX[static_cast<std::size_t>(n[k])] - m.nodeX[a],
                                     m.nodeY[static_cast<std::size_t>(n[k])] - m.nodeY[a]);
        if (!(d1 > d0)) {
          why << "edge " << id << "'s node list turns back at position " << k;
          return why.str();
        }
      }
  }

  // The region's boundary: the outer contour walked counter-clockwise and the
  // holes clockwise must be exactly the elements' boundary edges, each run the
  // way its element runs; with every element counter-clockwise this makes
  // the elements tile the region, once each, and nothing outside it.
  std::set<std::pair<int, int>> boundary;
  for (const auto& [edge, count] : directed)
    if (directed.count({edge.second, edge.first}) == 0) boundary.insert(edge);
  std::set<std::pair<int, int>> region;
  double area = 0.0;
  auto addFigure = [&](const ModelContour& c, bool hole) -> bool {
    std::vector<std::pair<int, int>> pieces;
    const std::vector<int> polygon = FigurePolygon(model, m, c, &pieces);
    if (polygon.empty()) return false;
    const double twice = TwiceArea(m, polygon);
    const bool forward = (twice > 0.0) != hole;
    for (const auto& [a, b] : pieces) region.insert(forward ? std::make_pair(a, b) : std::make_pair(b, a));
    area += (hole ? -0.5 : 0.5) * std::fabs(twice);
    return true;
  };
  if (model.m_contours.count(1) == 0 || !addFigure(model.m_contours.at(1), false)) return "no outer boundary";
  for (const auto& [id, hole] : model.m_holes)
    if (!addFigure(hole, true)) {
      why << "hole " << id << " has no closed boundary";
      return why.str();
    }
  for (const auto& piece : boundary)
    if (region.count(piece) == 0) {
      why << "element edge " << piece.first << "-" << piece.second << " (" << m.nodeX[piece.first] << ", "
          << m.nodeY[piece.first] << ")-(" << m.nodeX[piece.second] << ", " << m.nodeY[piece.second]
          << ") is on the mesh's boundary but not the region's";
      return why.str();
    }
  for (const auto& piece : region)
    if (boundary.count(piece) == 0) {
      why << "the region's boundary piece " << piece.first << "-" << piece.second << " is no boundary edge";
      return why.str();
    }
  double perimeter = 0.0;
  for (const auto& [a, b] : region)
    perimeter += std::hypot(m.nodeX[static_cast<std::size_t>(b)] - m.nodeX[static_cast<std::size_t>(a)],
                            m.nodeY[static_cast<std::size_t>(b)] - m.nodeY[static_cast<std::size_t>(a)]);
  if (!(std::fabs(covered - area) <= 1e-9 * area + perimeter * tol)) {
    why << "the elements cover " << covered << " of " << area;
    return why.str();
  }

  // Interior model points are element nodes.
  std::set<int> used;
  for (const auto& el : m.elements) used.insert(el.begin(), el.end());
  for (const auto& [id, node] : model.m_nodes)
    if (used.count(node.meshIndex) == 0) {
      why << "model node " << id << " is in no element";
      return why.str();
    }
  return "";
}

// "" when the failed meshing left nothing derived behind.
inline std::string FailureProblem(const ZarpModel2D& model, const MeshData& m) {
  if (m.elementCount != 0 || !m.elements.empty() || !m.nodeX.empty() || !m.nodeY.empty()) return "a mesh is left";
  if (!m.edgeNodeLists.empty() || !m.contourElementLists.empty()) return "lists are left";
  if (!m.nodeSupports.empty() || !m.nodeDirections.empty() || !m.loadRecords.empty()) return "attributes are left";
  for (const auto& [id, node] : model.m_nodes)
    if (node.meshIndex != -1) return "model node " + std::to_string(id) + " keeps a mesh index";
  return "";
}

}  // namespace sound_mesh
