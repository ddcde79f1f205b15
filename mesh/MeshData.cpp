/*
 * Validates a MeshData in two stages. CheckMeshData first checks sizes, finiteness and every index
 * in the lists and maps, returning the first fault with the item and the offending value. Only
 * when the mesh has elements does it hand the mesh to CheckMeshShape, whose geometric tests index
 * freely because every range is already known good. A mesh with no nodes and no elements may keep
 * its last edge lists, supports and load pieces, and for it only index signs are checked.
 * FindNearestMeshNode is a linear search over the node coordinates.
 */
#include "mesh/MeshData.h"

#include <cmath>

#include "mesh/ElementOverlap.h"
#include "mesh/pipeline/MeshCoverage.h"

namespace {

// Index i lies below n; with n = 0 (a cleared mesh keeping its last lists)
// only its sign is checked.
bool InRange(std::int64_t i, std::int64_t n, bool emptyMesh) {
  return i >= 0 && (emptyMesh || i < n);
}

MeshDataError Fault(MeshDataFault f, std::int64_t item, std::int64_t value) { return {f, item, value}; }

// The shape checks of a mesh with elements whose indices are all in range
// (see MeshData.h): the elements' own tests and the fold test of the meshing,
// the overlap test, then the edge lists and load pieces against the element
// edges.
MeshDataError CheckMeshShape(const MeshData& d) {
  // The elements are copied into an ElementTable, reserving four node slots per element; the
  // tiling check and the edge index both take this table.
  ElementTable table;
  table.nodes.reserve(d.elements.size() * 4);
  table.start.reserve(d.elements.size() + 1);
  for (const std::vector<int>& element : d.elements) table.Add(element);
  const ElementEdgeIndex edges(table, d.nodeX.size());
  const TilingFacts facts = CheckElementTiling(d.nodeX, d.nodeY, table, edges, true, false);
  switch (facts.fault) {
    case TilingFault::None: break;
    case TilingFault::RepeatedNode: return Fault(MeshDataFault::ElementRepeatedNode, facts.element, facts.node);
    case TilingFault::Inverted: return Fault(MeshDataFault::ElementInverted, facts.element, 0);
    case TilingFault::Twisted:
    case TilingFault::NotConvex: return Fault(MeshDataFault::ElementNotConvex, facts.element, 0);
    // The folded edge is reported by its first node and by whatever FirstFold leaves in to, which
    // starts at -1.
    case TilingFault::FoldedEdge: {
      std::int32_t to = -1;
      edges.FirstFold(&to);
      return Fault(MeshDataFault::FoldedEdge, facts.node, to);
    }
    // Counts, indices and coordinates were checked before.
    case TilingFault::TooFewNodes:
    case TilingFault::NodeOutOfRange:
    case TilingFault::NotCoordinate: return Fault(MeshDataFault::ElementNode, facts.element, facts.node);
  }

  const OverlapResult overlap = FindElementOverlap(d.nodeX, d.nodeY, d.elements);
  if (overlap.verdict == OverlapVerdict::Overlap)
    return Fault(MeshDataFault::ElementsOverlap, overlap.first, overlap.second);
  // An overlap test that cannot decide is also a fault, reported with the element count.
  if (overlap.verdict == OverlapVerdict::Undecided)
    return Fault(MeshDataFault::OverlapUndecided, 0, static_cast<std::int64_t>(d.elements.size()));

  // Every consecutive pair of an edge list must be an element edge. The value reported is the
  // position of the pair's first node in the list.
  for (const auto& [edge, list] : d.edgeNodeLists)
    for (std::size_t k = 0; k + 1 < list.nodes.size(); ++k)
      if (!edges.HasEdge(list.nodes[k], list.nodes[k + 1]))
        return Fault(MeshDataFault::EdgeListGap, edge, static_cast<std::int64_t>(k));

  for (std::size_t p = 0; p < d.loadRecords.size(); ++p) {
    const MeshLoadRecord& r = d.loadRecords[p];
    // These lookups need no checks, because CheckMeshData has already kept element and localEdge
    // in range.
    const std::vector<int>& element = d.elements[static_cast<std::size_t>(r.element)];
    const int a = element[static_cast<std::size_t>(r.localEdge)];
    // The local edge's second node wraps to node 0, the same numbering used when the pieces were
    // built.
    const int b = element[(static_cast<std::size_t>(r.localEdge) + 1) % element.size()];
    if (!((r.firstNode == a && r.secondNode == b) || (r.firstNode == b && r.secondNode == a)))
      return Fault(MeshDataFault::LoadPieceEdge, static_cast<std::int64_t>(p), 0);
  }
  return {};
}

}  // namespace

MeshDataError CheckMeshData(const MeshData& d) {
  if (d.nodeX.size() != d.nodeY.size())
    return Fault(MeshDataFault::CoordinateLists, 0, static_cast<std::int64_t>(d.nodeY.size()));
  // A negative stored count fails here too, before the size comparison casts it.
  if (d.elementCount < 0 || static_cast<std::size_t>(d.elementCount) != d.elements.size())
    return Fault(MeshDataFault::ElementCount, 0, d.elementCount);
  const std::int64_t nodes = static_cast<std::int64_t>(d.nodeX.size());
  const std::int64_t elements = static_cast<std::int64_t>(d.elements.size());
  const bool empty = nodes == 0 && elements == 0;

  for (std::int64_t i = 0; i < nodes; ++i)
    if (!std::isfinite(d.nodeX[i]) || !std::isfinite(d.nodeY[i])) return Fault(MeshDataFault::Coordinate, i, 0);

  for (std::int64_t e = 0; e < elements; ++e) {
    const std::vector<int>& el = d.elements[e];
    if (el.size() != 3 && el.size() != 4)
      return Fault(MeshDataFault::ElementNodeCount, e, static_cast<std::int64_t>(el.size()));
    for (int n : el)
      if (n < 0 || n >= nodes) return Fault(MeshDataFault::ElementNode, e, n);
  }

  for (const auto& [edge, list] : d.edgeNodeLists) {
    for (int n : list.nodes)
      if (!InRange(n, nodes, empty)) return Fault(MeshDataFault::EdgeListNode, edge, n);
    // The items 9, 12 and 13 in NotNumber faults are the field numbers of the archive record's
    // layout.
    if (!std::isfinite(list.length)) return Fault(MeshDataFault::NotNumber, 9, edge);
  }

  for (std::size_t s = 0; s < d.segments.size(); ++s) {
    const auto& [a, b] = d.segments[s];
    // Segment ends are checked only for sign, not against the node count.
    if (a < 0 || b < 0) return Fault(MeshDataFault::Segment, static_cast<std::int64_t>(s), a < 0 ? a : b);
  }

  for (const auto& entry : d.nodeSupports)
    if (!InRange(entry.first, nodes, empty)) return Fault(MeshDataFault::SupportNode, entry.first, 0);
  for (const auto& [node, direction] : d.nodeDirections) {
    if (!InRange(node, nodes, empty)) return Fault(MeshDataFault::DirectionNode, node, 0);
    if (!std::isfinite(direction.first) || !std::isfinite(direction.second))
      return Fault(MeshDataFault::NotNumber, 12, node);
  }

  for (std::size_t p = 0; p < d.loadRecords.size(); ++p) {
    const MeshLoadRecord& r = d.loadRecords[p];
    const auto item = static_cast<std::int64_t>(p);
    if (!InRange(r.firstNode, nodes, empty)) return Fault(MeshDataFault::LoadPiece, item, r.firstNode);
    if (!InRange(r.secondNode, nodes, empty)) return Fault(MeshDataFault::LoadPiece, item, r.secondNode);
    if (!InRange(r.element, elements, empty)) return Fault(MeshDataFault::LoadPiece, item, r.element);
    // An emptied mesh has no element to read, so any local edge from 0 to 3 is accepted.
    const std::int64_t edges = empty ? 4 : static_cast<std::int64_t>(d.elements[r.element].size());
    if (r.localEdge < 0 || r.localEdge >= edges) return Fault(MeshDataFault::LoadPiece, item, r.localEdge);
    for (const double v : {r.pieceStart, r.pieceEnd, r.loadStart, r.loadEnd})
      if (!std::isfinite(v)) return Fault(MeshDataFault::NotNumber, 13, item);
  }

  for (const auto& [contour, list] : d.contourElementLists)
    for (int e : list)
      if (!InRange(e, elements, empty)) return Fault(MeshDataFault::ContourElement, contour, e);

  // Shape checks run only when there are elements, and only after every index above is known to be
  // in range.
  if (elements > 0) return CheckMeshShape(d);
  return {};
}

std::int32_t FindNearestMeshNode(const MeshData& d, double x, double y) {
  std::int32_t best = -1;
  double bestDistance = 0.0;
  const std::int32_t n = d.NodeCount();
  for (std::int32_t i = 0; i < n; ++i) {
    const double dx = d.nodeX[i] - x;
    const double dy = d.nodeY[i] - y;
    const double distance = dx * dx + dy * dy;
    // Squared distances suffice for the comparison. The strict < keeps the lowest index on ties,
    // and a mesh without nodes gives -1.
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}
