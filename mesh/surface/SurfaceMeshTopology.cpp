/*
 * Topology and measurement helpers for a surface mesh in a ModContour. They cover node-to-element
 * incidence, a node's neighbours within its elements, the interior test and the node-frame check.
 * They also give each element's edge lengths, area, corner sums and shape ratio. Queries read
 * indices straight from the contour and return false, -1, zero or nothing when an index names no
 * element or node. The incidence reflects the elements at the moment it was built, and
 * ReplaceNodeInElements does not update it.
 */
#include "mesh/surface/SurfaceMeshTopology.h"

#include <algorithm>
#include <numeric>

#include "geometry/GeomTolerance.h"
#include "modeller/kernel/ModContour.h"
#include "modeller/kernel/ModContourLike.h"

namespace {

const ModNodeIndexList* ElementNodes(const ModContour& c, std::int32_t e) {
  // Returns null for an index outside the element list.
  if (e < 0 || static_cast<std::size_t>(e) >= c.elements.size()) return nullptr;
  return &c.elements[static_cast<std::size_t>(e)].nodeIndices;
}

bool NodePosition(const ModContour& c, std::int32_t n, Point3D& p) {
  if (n < 0 || static_cast<std::size_t>(n) >= c.nodes.size()) return false;
  p = c.nodes[static_cast<std::size_t>(n)].position;
  return true;
}

// The positions of all nodes of an element; false when one names no node.
bool ElementPositions(const ModContour& c, std::span<const std::int32_t> element, std::vector<Point3D>& out) {
  // Sized before filling, so on failure out keeps the element's size with only the leading
  // positions set.
  out.resize(element.size());
  for (std::size_t k = 0; k < element.size(); ++k)
    if (!NodePosition(c, element[k], out[k])) return false;
  return true;
}

// Position of node in an element of 3 or 4 nodes, with its cyclic
// neighbours; the element is read through get(k).
template <typename Get>
std::int32_t NeighboursInElement(std::int32_t count, Get get, std::int32_t node, std::int32_t& before,
                                 std::int32_t& after) {
  // Only elements of 3 or 4 nodes are read, and the first occurrence of node wins.
  if (count != 3 && count != 4) return -1;
  for (std::int32_t k = 0; k < count; ++k) {
    if (get(k) != node) continue;
    // For example, with count 4 and k 0, before is get(3) and after is get(1).
    before = get((k + count - 1) % count);
    after = get((k + 1) % count);
    return k;
  }
  return -1;
}

}  // namespace

// ---- Incidence and neighbours -------------------------------------------------

void BuildNodeElementIncidence(ModContourLike& view, NodeElementIncidence& incidence) {
  const int nodeCount = std::max(0, view.nodes.GetCount());
  // Holds nodeCount + 1 lists, and the last one is never filled because node < nodeCount.
  incidence.assign(static_cast<std::size_t>(nodeCount) + 1, {});
  const int elementCount = view.elements.GetCount();
  for (int e = 0; e < elementCount; ++e) {
    const ModContourElemLike& element = view.elements.GetElement(e);
    const int n = element.GetNodeCount();
    for (int k = 0; k < n; ++k) {
      const int node = element.GetNode(k);
      // Indices outside the node range are skipped; an element that names a node twice is listed
      // twice for it.
      if (node >= 0 && node < nodeCount) incidence[static_cast<std::size_t>(node)].push_back(e);
    }
  }
}

void BuildContourNodeElementIncidence(const ModContour& contour, NodeElementIncidence& incidence) {
  ModContourLike view(&contour);
  BuildNodeElementIncidence(view, incidence);
}

// A linear search, which suits the few neighbours of one fan.
void CountNeighbourOccurrence(std::int32_t node, NeighbourCounts& counts) {
  for (NeighbourCount& c : counts)
    if (c.node == node) {
      ++c.count;
      return;
    }
  counts.push_back({node, 1});
}

std::int32_t ElementNodeNeighbours(std::span<const std::int32_t> element, std::int32_t node, std::int32_t& before,
                                   std::int32_t& after) {
  return NeighboursInElement(
      static_cast<std::int32_t>(element.size()), [&](std::int32_t k) { return element[static_cast<std::size_t>(k)]; },
      node, before, after);
}

std::int32_t ElementNodeNeighbours(const ModContourElemLike& element, std::int32_t node, std::int32_t& before,
                                   std::int32_t& after) {
  return NeighboursInElement(element.GetNodeCount(), [&](std::int32_t k) { return element.GetNode(k); }, node, before,
                             after);
}

bool ElementNodeAdjacency(const ModContour& contour, std::int32_t e, std::int32_t node, std::int32_t& previous,
                          std::int32_t& next, std::int32_t& opposite) {
  const ModNodeIndexList* element = ElementNodes(contour, e);
  if (element == nullptr) return false;
  const auto n = static_cast<std::int32_t>(element->size());
  // Wraps negative offsets. With n 4 and k 0, at(-1) is entry 3 and at(-2) is entry 2. With n 0
  // the loop never runs, so there is no modulo by zero.
  const auto at = [&](std::int32_t k) { return (*element)[static_cast<std::size_t>(((k % n) + n) % n)]; };
  for (std::int32_t k = 0; k < n; ++k) {
    if (at(k) != node) continue;
    previous = at(k - 1);
    next = at(k + 1);
    opposite = -1;
    // When the entry two steps back is the node itself, opposite becomes the node.
    if (n == 4) opposite = at(k - 2) != node ? at(k - 2) : at(k);
    return true;
  }
  return false;
}

bool IsInteriorNode(const ModContour& contour, std::int32_t n, const NodeElementIncidence& incidence,
                    NeighbourCounts& counts) {
  // Cleared first, so the caller's scratch holds only this node's counts even after an early
  // false.
  counts.clear();
  if (n < 0 || static_cast<std::size_t>(n) >= incidence.size()) return false;
  const std::vector<std::int32_t>& around = incidence[static_cast<std::size_t>(n)];
  if (around.empty()) return false;
  for (const std::int32_t e : around) {
    const ModNodeIndexList* element = ElementNodes(contour, e);
    std::int32_t before = 0, after = 0;
    // Any element that is not a triangle or quadrilateral, or that does not name n, makes the node
    // non-interior.
    if (element == nullptr || ElementNodeNeighbours(*element, n, before, after) < 0) return false;
    CountNeighbourOccurrence(before, counts);
    CountNeighbourOccurrence(after, counts);
  }
  // The fan is closed when every neighbour appears exactly twice as before or after. A boundary
  // node has its two end neighbours seen only once.
  return std::all_of(counts.begin(), counts.end(), [](const NeighbourCount& c) { return c.count == 2; });
}

void NodeNeighbours(const ModContour& contour, const NodeElementIncidence& incidence, std::int32_t n,
                    std::vector<std::int32_t>& list) {
  if (n < 0 || static_cast<std::size_t>(n) >= incidence.size()) return;
  // Appends to list and removes duplicates only among the entries added in this call.
  const std::size_t start = list.size();
  for (const std::int32_t e : incidence[static_cast<std::size_t>(n)]) {
    const ModNodeIndexList* element = ElementNodes(contour, e);
    if (element == nullptr) continue;
    for (const std::int32_t m : *element)
      if (m != n && std::find(list.begin() + static_cast<std::ptrdiff_t>(start), list.end(), m) == list.end())
        list.push_back(m);
  }
}

bool CheckNodeFrame(ModContour& contour, std::int32_t n, const NodeElementIncidence& incidence, LocalFrame3D& frame,
                    const std::vector<Point3D>& normals, bool check) {
  if (contour.GetNodeFrame(n, frame, &normals) == 0) return false;
  if (!check) return true;
  const Point3D at = contour.nodes[static_cast<std::size_t>(n)].position;
  std::vector<std::int32_t> neighbours;
  NodeNeighbours(contour, incidence, n, neighbours);
  for (const std::int32_t m : neighbours) {
    // Neighbours that have no stored normal are ignored.
    if (m < 0 || static_cast<std::size_t>(m) >= normals.size()) continue;
    // The frame fails when any neighbour's normal, added to the node position, has a local z below
    // 0.75.
    if (frame.ToLocal(at + normals[static_cast<std::size_t>(m)]).z < 0.75) return false;
  }
  return true;
}

void SharedElements(std::int32_t a, std::int32_t b, const NodeElementIncidence& incidence,
                    std::vector<std::int32_t>& list) {
  if (a < 0 || b < 0 || static_cast<std::size_t>(a) >= incidence.size() ||
      static_cast<std::size_t>(b) >= incidence.size())
    return;
  const std::vector<std::int32_t>& other = incidence[static_cast<std::size_t>(b)];
  // Appends the shared elements in the order of a's incidence.
  for (const std::int32_t e : incidence[static_cast<std::size_t>(a)])
    if (std::find(other.begin(), other.end(), e) != other.end()) list.push_back(e);
}

void ReplaceNodeInElements(ModContour& contour, std::int32_t a, std::int32_t b) {
  // Rewrites every element, and any incidence built earlier goes stale.
  for (ModContourElem& element : contour.elements) std::replace(element.nodeIndices.begin(), element.nodeIndices.end(), a, b);
}

// ---- Element measures ----------------------------------------------------------

bool ElementEdgeNodes(const ModContour& contour, std::int32_t a, std::int32_t b, std::int32_t& first,
                      std::int32_t& second) {
  const ModNodeIndexList* element = ElementNodes(contour, a);
  if (element == nullptr || b < 0 || static_cast<std::size_t>(b) >= element->size()) return false;
  first = (*element)[static_cast<std::size_t>(b)];
  // The edge runs from corner b to the next corner, cyclically: for a triangle, b 2 pairs entry 2
  // with entry 0.
  second = (*element)[(static_cast<std::size_t>(b) + 1) % element->size()];
  return true;
}

double ElementEdgeLength(const ModContour& contour, std::int32_t a, std::int32_t b) {
  std::int32_t i = 0, j = 0;
  Point3D p, q;
  // Returns 0 for a bad element, corner or node index, so such edges can win the shortest-edge
  // search.
  if (!ElementEdgeNodes(contour, a, b, i, j) || !NodePosition(contour, i, p) || !NodePosition(contour, j, q)) return 0.0;
  return p.Distance(q);
}

namespace {

template <typename Better>
std::int32_t ExtremeEdge(const ModContour& contour, std::int32_t a, Better better) {
  const ModNodeIndexList* element = ElementNodes(contour, a);
  if (element == nullptr || element->empty()) return -1;
  // Starts at edge 0; the strict comparison keeps the earlier edge on ties.
  std::int32_t best = 0;
  double bestLength = ElementEdgeLength(contour, a, 0);
  for (std::int32_t k = 1; k < static_cast<std::int32_t>(element->size()); ++k) {
    const double length = ElementEdgeLength(contour, a, k);
    if (better(length, bestLength)) {
      best = k;
      bestLength = length;
    }
  }
  return best;
}

}  // namespace

std::int32_t ShortestElementEdge(const ModContour& contour, std::int32_t a) {
  return ExtremeEdge(contour, a, [](double l, double best) { return l < best; });
}

std::int32_t LongestElementEdge(const ModContour& contour, std::int32_t a) {
  return ExtremeEdge(contour, a, [](double l, double best) { return l > best; });
}

double MeanElementEdgeLength(const ModContour& contour, std::int32_t a) {
  const ModNodeIndexList* element = ElementNodes(contour, a);
  if (element == nullptr || element->empty()) return 0.0;
  double sum = 0.0;
  for (std::int32_t k = 0; k < static_cast<std::int32_t>(element->size()); ++k) sum += ElementEdgeLength(contour, a, k);
  // The sum is divided by the corner count, which equals the edge count.
  return sum / static_cast<double>(element->size());
}

double TriangleArea(const Point3D& p, const Point3D& q, const Point3D& r) {
  // Half the length of the cross product of two edge vectors.
  return 0.5 * (q - p).Cross(r - p).Length();
}

double NodeTriangleArea(const ModContour& contour, std::int32_t a, std::int32_t b, std::int32_t c) {
  Point3D p, q, r;
  if (!NodePosition(contour, a, p) || !NodePosition(contour, b, q) || !NodePosition(contour, c, r)) return 0.0;
  return TriangleArea(p, q, r);
}

double ElementArea(const ModContour& contour, std::int32_t a) {
  const ModNodeIndexList* element = ElementNodes(contour, a);
  std::vector<Point3D> p;
  if (element == nullptr || !ElementPositions(contour, *element, p)) return 0.0;
  if (p.size() == 3) return TriangleArea(p[0], p[1], p[2]);
  // A quadrilateral is split along the diagonal from corner 1 to corner 3.
  if (p.size() == 4) return TriangleArea(p[0], p[1], p[3]) + TriangleArea(p[2], p[1], p[3]);
  return 0.0;
}

Point3D ElementCornerSum(const ModContour& contour, std::int32_t a) {
  const ModNodeIndexList* element = ElementNodes(contour, a);
  std::vector<Point3D> p;
  if (element == nullptr || !ElementPositions(contour, *element, p)) return Point3D();
  // The triangle's corner sum is three times its centroid: (0,0,0), (3,0,0) and (0,3,0) give
  // (3,3,0).
  if (p.size() == 3) return p[0] + p[1] + p[2];
  if (p.size() != 4) return Point3D();
  const double a1 = TriangleArea(p[0], p[1], p[3]);
  const double a2 = TriangleArea(p[2], p[1], p[3]);
  const double tol = GetGeomTolerance();
  if (!(a1 + a2 > tol * tol)) return Point3D();
  // Each half's corner sum is weighted by its area, giving three times the area centroid; a
  // quadrilateral with no area yields the zero vector.
  return (a1 * (p[0] + p[1] + p[3]) + a2 * (p[2] + p[1] + p[3])) / (a1 + a2);
}

Point3D MeshCornerSumMean(const ModContour& contour) {
  Point3D sum;
  std::int32_t count = 0;
  for (std::int32_t e = 0; e < static_cast<std::int32_t>(contour.elements.size()); ++e) {
    const std::size_t n = contour.elements[static_cast<std::size_t>(e)].nodeIndices.size();
    // Other sizes are not counted, but a 3- or 4-node element with a bad index still counts and
    // adds zero.
    if (n != 3 && n != 4) continue;
    sum += ElementCornerSum(contour, e);
    ++count;
  }
  return count > 0 ? sum / static_cast<double>(count) : Point3D();
}

double ElementShapeRatio(const ModContour& contour, std::int32_t a) {
  const std::int32_t longest = LongestElementEdge(contour, a);
  if (longest < 0) return 0.0;
  const double l = ElementEdgeLength(contour, a, longest);
  if (l < GetGeomTolerance()) return 0.0;
  // For a right isosceles triangle with legs 1, the ratio is 2·0.5/2 = 0.5; for an equilateral
  // triangle it is about 0.866.
  return 2.0 * ElementArea(contour, a) / (l * l);
}

void ModContour::MeanEdgeAndArea(double& meanEdge, double& meanArea, std::vector<double>* edgeLengths,
                                 std::vector<double>* areas) {
  // Both vectors are appended in element order, so entry i matches element i only when the caller
  // passes empty vectors.
  meanEdge = 0.0;
  meanArea = 0.0;
  const auto count = static_cast<std::int32_t>(elements.size());
  for (std::int32_t e = 0; e < count; ++e) {
    const double edge = MeanElementEdgeLength(*this, e);
    const double area = ElementArea(*this, e);
    if (edgeLengths != nullptr) edgeLengths->push_back(edge);
    if (areas != nullptr) areas->push_back(area);
    meanEdge += edge;
    meanArea += area;
  }
  // The means divide by every element, so empty elements count as zero length and zero area.
  if (count > 0) {
    meanEdge /= count;
    meanArea /= count;
  }
}

// ---- Sorting by value ----------------------------------------------------------

IndexOrder::IndexOrder(const std::vector<double>& values, std::vector<std::int32_t>& indices) : values_(values) {
  indices.resize(values.size());
  // Fills indices with 0 through n-1, one for each value.
  std::iota(indices.begin(), indices.end(), 0);
}
