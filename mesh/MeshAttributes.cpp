/*
 * Derives the mesh-side copies of the model's supports, edge loads and inner contours from a
 * finished meshing. Model node ids are resolved through each node's meshIndex, and model edges
 * through the mesh's edge node lists. BuildMeshAttributes runs BuildSupports and then
 * BuildLoadPieces into one MeshAttributeSet, and both skip records that do not resolve.
 * BuildLoadPieces first gathers the node pairs of the loaded edges, so that ElementEdgeMap keeps
 * owners only for those pairs. BuildContourElementLists works apart from these: it chains each
 * contour's edge lists into a polygon and tests element centroids against it.
 */
#include "mesh/MeshAttributes.h"

#include <array>
#include <cmath>
#include <map>
#include <set>

#include "model/ZarpModel2D.h"
#include "model/coreGeometry.h"

namespace {

using Flags = std::array<bool, 6>;

// The mesh node of a model node, or -1 when it does not resolve.
int MeshNodeOf(const ZarpModel2D& model, const MeshData& mesh, int modelNode) {
  const auto it = model.m_nodes.find(modelNode);
  if (it == model.m_nodes.end()) return -1;
  // A meshIndex that does not fit this mesh is treated as unresolved rather than used to index
  // past the coordinate lists.
  const int index = it->second.meshIndex;
  return index >= 0 && index < mesh.NodeCount() ? index : -1;
}

double Distance(const MeshData& mesh, int a, int b) {
  return std::hypot(mesh.nodeX[b] - mesh.nodeX[a], mesh.nodeY[b] - mesh.nodeY[a]);
}

// The edge list's nodes when every one is a node of the mesh; empty otherwise.
const std::vector<int>* NodeListOf(const MeshData& mesh, int edge) {
  const auto it = mesh.edgeNodeLists.find(edge);
  if (it == mesh.edgeNodeLists.end()) return nullptr;
  // One out-of-range node rejects the whole list, so callers can index nodeX and nodeY with every
  // node of a returned list.
  for (int n : it->second.nodes)
    if (n < 0 || n >= mesh.NodeCount()) return nullptr;
  return &it->second.nodes;
}

// Ordering the pair lets an edge match whichever direction the element or the edge list walks it.
std::pair<int, int> EdgeKey(int a, int b) { return a < b ? std::make_pair(a, b) : std::make_pair(b, a); }

// The owners of the wanted element edges, by node pair (smaller index first):
// (element, local edge) of the first element in index order that has the
// edge. Only the wanted pairs are kept, so the map stays as small as the
// loaded edges.
std::map<std::pair<int, int>, std::pair<int, int>> ElementEdgeMap(const MeshData& mesh,
                                                                   const std::set<std::pair<int, int>>& wanted) {
  std::map<std::pair<int, int>, std::pair<int, int>> edges;
  if (wanted.empty()) return edges;
  // The scan stops once every wanted pair has an owner. This is possible because emplace never
  // replaces the first owner found.
  for (std::size_t e = 0; e < mesh.elements.size() && edges.size() < wanted.size(); ++e) {
    const std::vector<int>& nodes = mesh.elements[e];
    const std::size_t k = nodes.size();
    for (std::size_t j = 0; j < k; ++j) {
      const auto key = EdgeKey(nodes[j], nodes[(j + 1) % k]);
      if (wanted.count(key) != 0) edges.emplace(key, std::make_pair(static_cast<int>(e), static_cast<int>(j)));
    }
  }
  return edges;
}

void BuildSupports(const ZarpModel2D& model, const MeshData& mesh, MeshAttributeSet& out) {
  for (const auto& [id, support] : model.m_nodeSupports) {
    const int node = MeshNodeOf(model, mesh, id);
    if (node >= 0) out.nodeSupports[node].Merge(support.flags);
  }

  // Holds the flags of the first edge support that ended at each node; later supports ending there
  // are compared with these.
  std::map<int, Flags> firstFlags;
  std::set<int> corners;
  for (const auto& [edge, support] : model.m_edgeSupports) {
    const std::vector<int>* list = NodeListOf(mesh, edge);
    if (list == nullptr || list->size() < 2) continue;
    const std::vector<int>& n = *list;
    const bool* f = support.flags;

    // End nodes: a second edge support reaching a node at an angle with
    // restraints in common makes it a corner.
    const std::size_t last = n.size() - 1;
    // Each end node is paired with its neighbour on the list so that the direction of the end
    // piece can be taken.
    const std::pair<int, int> ends[2] = {{n[0], n[1]}, {n[last], n[last - 1]}};
    for (int k = 0; k < 2; ++k) {
      const int node = ends[k].first;
      const int other = ends[k].second;
      const auto seen = firstFlags.find(node);
      if (seen == firstFlags.end()) {
        firstFlags[node] = {f[0], f[1], f[2], f[3], f[4], f[5]};
        continue;
      }
      // Direction of the end piece, from its first node to its second.
      double dx = mesh.nodeX[node] - mesh.nodeX[other];
      double dy = mesh.nodeY[node] - mesh.nodeY[other];
      // Negating at the first end makes both end directions run along the list, from node 0
      // towards the last node.
      if (k == 0) {
        dx = -dx;
        dy = -dy;
      }
      const double length = std::hypot(dx, dy);
      if (length == 0.0) continue;
      const auto dir = out.nodeDirections.find(node);
      const double cs = dir != out.nodeDirections.end() ? dir->second.first : 1.0;
      const double sn = dir != out.nodeDirections.end() ? dir->second.second : 0.0;
      // This is the cross product of the unit piece direction with the skew direction, the sine of
      // the angle between them. With no skew direction, (1, 0), it is -dy / length, so a vertical
      // end piece gives |turn| = 1.
      const double turn = (dx * sn - cs * dy) / length;
      const Flags& g = seen->second;
      const bool shared = ((g[0] || g[1]) && (f[0] || f[1])) || ((g[3] || g[4]) && (f[3] || f[4]));
      if (std::fabs(turn) > 1e-5 && shared) {
        corners.insert(node);
        // A corner gets flags 0, 1, 3 and 4 set, with only this support's flags 2 and 5 ORed in
        // beside them.
        const bool corner[6] = {true, true, f[2], true, true, f[5]};
        out.nodeSupports[node].Merge(corner);
        out.nodeDirections.erase(node);
      }
    }

    for (std::size_t p = 0; p + 1 < n.size(); ++p) {
      const int a = n[p];
      const int b = n[p + 1];
      const double dx = mesh.nodeX[b] - mesh.nodeX[a];
      const double dy = mesh.nodeY[b] - mesh.nodeY[a];
      for (const int node : {a, b}) {
        const bool corner = corners.count(node) != 0;
        // A node already in corners no longer takes a skew direction from flag 0 alone, and it is
        // left out of the plain flag merge below.
        if (!support.globalAxes && ((!corner && f[0]) || f[1] || f[3] || f[4])) {
          auto [it, added] = out.nodeDirections.try_emplace(node, 0.0, 0.0);
          (void)added;
          AccumulateUnitDirection(it->second, dx, dy);
          // When pieces from opposite sides cancel, the accumulated direction reaches (0, 0) and
          // the node is left without a skew direction.
          if (it->second.first == 0.0 && it->second.second == 0.0) out.nodeDirections.erase(it);
        }
        if (!corner) out.nodeSupports[node].Merge(f);
      }
    }
  }
}

void BuildLoadPieces(const ZarpModel2D& model, const MeshData& mesh, MeshAttributeSet& out) {
  // The node pairs of all loaded edges are gathered first, so that ElementEdgeMap keeps only those
  // element edges.
  std::set<std::pair<int, int>> wanted;
  for (const auto& [id, load] : model.m_edgeLoads) {
    const std::vector<int>* list = NodeListOf(mesh, load.edge);
    if (list == nullptr) continue;
    for (std::size_t p = 0; p + 1 < list->size(); ++p) wanted.insert(EdgeKey((*list)[p], (*list)[p + 1]));
  }
  const auto elementEdges = ElementEdgeMap(mesh, wanted);
  for (const auto& [id, load] : model.m_edgeLoads) {
    // A load must span a stretch of its edge: start before end.
    if (!std::isfinite(load.start) || !std::isfinite(load.end) || !(load.end > load.start)) continue;
    const std::vector<int>* list = NodeListOf(mesh, load.edge);
    if (list == nullptr || list->size() < 2) continue;
    // at() finds its key here, because NodeListOf has just found the same edge.
    const double len = mesh.edgeNodeLists.at(load.edge).length;
    if (!(len > 0.0)) continue;
    const double start = load.start;
    const double end = load.end;
    double c = 0.0;
    for (std::size_t p = 0; p + 1 < list->size(); ++p) {
      const int a = (*list)[p];
      const int b = (*list)[p + 1];
      const double chord = Distance(mesh, a, b);
      const double t0 = c / len;
      const double t1 = (c + chord) / len;
      // c advances before the range test, so skipped pieces still count toward the arc length of
      // later pieces.
      c += chord;
      if (t0 > end || start > t1 || chord == 0.0) continue;
      const auto owner = elementEdges.find(EdgeKey(a, b));
      if (owner == elementEdges.end()) continue;
      MeshLoadRecord r;
      r.firstNode = a;
      r.secondNode = b;
      r.element = owner->second.first;
      r.localEdge = owner->second.second;
      r.loadId = id;
      // Example: with len 10, a piece of chord 2 at c = 4 has t0 0.4 and t1 0.6. For a load from
      // 0.5 to 1.0 the piece starts at (0.5 - 0.4) * 10 / 2 = 0.5 with load start 0. Since t1 <
      // end, it runs to piece end 1 with load end (0.6 - 0.5) / 0.5 = 0.2.
      if (t0 <= start + 1e-6) {
        r.pieceStart = (start - t0) * len / chord;
        r.loadStart = 0.0;
      } else {
        r.pieceStart = 0.0;
        r.loadStart = (t0 - start) / (end - start);
      }
      // The 1e-6 slack lets a load that ends within rounding of a node end on that piece rather
      // than spill a tiny remainder onto the next one.
      if (t1 >= end - 1e-6) {
        r.pieceEnd = (end - t0) * len / chord;
        r.loadEnd = 1.0;
      } else {
        r.pieceEnd = 1.0;
        r.loadEnd = (t1 - start) / (end - start);
      }
      out.loadRecords.push_back(r);
    }
  }
}

}  // namespace

void AccumulateUnitDirection(std::pair<double, double>& direction, double dx, double dy) {
  const double length = std::hypot(dx, dy);
  if (length == 0.0 || !std::isfinite(length)) return;
  // Example: from (0, 0), adding (3, 4) gives (0.6, 0.8). Adding (-3, -4) next sums to (0, 0),
  // which is below 1e-12, so the direction becomes (0, 0).
  const double x = direction.first + dx / length;
  const double y = direction.second + dy / length;
  const double sum = std::hypot(x, y);
  if (sum < 1e-12) {
    direction = {0.0, 0.0};  // opposite pieces cancel: no direction
    return;
  }
  direction = {x / sum, y / sum};
}

MeshAttributeSet BuildMeshAttributes(const ZarpModel2D& model, const MeshData& mesh) {
  MeshAttributeSet out;
  BuildSupports(model, mesh, out);
  BuildLoadPieces(model, mesh, out);
  return out;
}

std::map<int, std::vector<int>> BuildContourElementLists(const ZarpModel2D& model, const MeshData& mesh) {
  std::map<int, std::vector<int>> lists;
  // Contour 1 is skipped below, so with fewer than two contours there is nothing to list.
  if (model.m_contours.size() < 2) return lists;
  // Tolerances follow the mesh's extent, so the lists are the same at every scale.
  double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
  for (std::size_t i = 0; i < mesh.nodeX.size() && i < mesh.nodeY.size(); ++i) {
    x0 = i == 0 ? mesh.nodeX[i] : std::fmin(x0, mesh.nodeX[i]);
    x1 = i == 0 ? mesh.nodeX[i] : std::fmax(x1, mesh.nodeX[i]);
    y0 = i == 0 ? mesh.nodeY[i] : std::fmin(y0, mesh.nodeY[i]);
    y1 = i == 0 ? mesh.nodeY[i] : std::fmax(y1, mesh.nodeY[i]);
  }
  const coreGeometry geometry = coreGeometry::ForExtent(std::fmax(x1 - x0, y1 - y0));
  for (const auto& entry : model.m_contours) {
    // Named variables, not a structured binding: the lambda below captures it.
    const int id = entry.first;
    const ModelContour& contour = entry.second;
    if (id == 1) continue;
    auto listOf = [&](std::size_t k) -> const std::vector<int>& {
      // A shared empty list stands in both for indices past the contour's edges and for edges
      // without a node list.
      static const std::vector<int> none;
      if (k >= contour.edgeIds.size()) return none;
      const auto it = mesh.edgeNodeLists.find(contour.edgeIds[k]);
      return it != mesh.edgeNodeLists.end() ? it->second.nodes : none;
    };
    std::vector<std::int32_t> polygon;
    const std::vector<int>& l0 = listOf(0);
    const std::vector<int>& l1 = listOf(1);
    // Example: first list [1, 2, 3] and second [1, 5, 6] share node 1. The first is taken as [3,
    // 2, 1] and the second follows as [1, 5, 6], giving [3, 2, 1, 1, 5, 6] before the last node is
    // popped and the doubled 1 is removed.
    const bool reverseFirst =
        !l0.empty() && !l1.empty() && (l0.front() == l1.front() || l0.front() == l1.back());
    if (reverseFirst)
      polygon.assign(l0.rbegin(), l0.rend());
    else
      polygon.assign(l0.begin(), l0.end());
    for (std::size_t k = 1; k < contour.edgeIds.size(); ++k) {
      const std::vector<int>& lk = listOf(k);
      if (lk.empty()) continue;
      if (!polygon.empty() && lk.back() == polygon.back())
        polygon.insert(polygon.end(), lk.rbegin(), lk.rend());
      else
        polygon.insert(polygon.end(), lk.begin(), lk.end());
    }
    // The last node is removed without comparing it to the first; for a closed chain it is the
    // repeat of the starting node.
    if (!polygon.empty()) polygon.pop_back();
    std::vector<std::int32_t> ring;
    for (std::int32_t n : polygon)
      if (ring.empty() || ring.back() != n) ring.push_back(n);

    // Using operator[] creates the entry, so every contour other than 1 gets a list even when no
    // element lies inside.
    std::vector<int>& inside = lists[id];
    for (std::size_t e = 0; e < mesh.elements.size(); ++e) {
      const std::vector<int>& nodes = mesh.elements[e];
      if (nodes.empty()) continue;
      // The centroid, summed relative to the first node.
      const double ox = mesh.nodeX[nodes[0]], oy = mesh.nodeY[nodes[0]];
      double x = 0.0, y = 0.0;
      for (int n : nodes) {
        x += mesh.nodeX[n] - ox;
        y += mesh.nodeY[n] - oy;
      }
      // Summing offsets from the first node keeps precision for coordinates far from the origin.
      x = ox + x / static_cast<double>(nodes.size());
      y = oy + y / static_cast<double>(nodes.size());
      if (geometry.PointInIndexedPolygon(ring, &x, &y, mesh.nodeX, mesh.nodeY, true))
        inside.push_back(static_cast<int>(e));
    }
  }
  return lists;
}
