// Whether a set of planar elements tiles a region: the element checks every
// meshing road makes before it reports success.
//
// Elements are polygons of 0-based node indices into planar coordinates
// (x, y); a six- or eight-node element lists its nodes round its boundary,
// corners at the even positions. The facts gathered here are what a tiling
// needs: every element counter-clockwise and not twisted, no two elements
// running along the same edge the same way (so none folds over another),
// and the boundary edges (those no other element runs the other way), whose
// chain must then be the region's boundary. With every element
// counter-clockwise and the boundary chain equal to the region's boundary
// walked with the region on its left, the elements cover the region exactly
// once and nothing outside it.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

// Elements as one flat table: element e holds nodes[start[e]] up to (not
// including) nodes[start[e + 1]].
struct ElementTable {
  std::vector<std::int64_t> start{0};
  std::vector<std::int32_t> nodes;

  std::size_t Count() const { return start.size() - 1; }
  std::span<const std::int32_t> Element(std::size_t e) const {
    return {nodes.data() + start[e], static_cast<std::size_t>(start[e + 1] - start[e])};
  }
  void Add(std::span<const std::int32_t> element) {
    nodes.insert(nodes.end(), element.begin(), element.end());
    start.push_back(static_cast<std::int64_t>(nodes.size()));
  }
};

enum class TilingFault {
  None,
  TooFewNodes,      // an element of fewer than three nodes
  NodeOutOfRange,   // a node index outside the coordinates
  RepeatedNode,     // an element naming one node twice
  NotCoordinate,    // a node coordinate that is not finite
  Inverted,         // clockwise, or without area (at most 1e-12 of its longest edge squared)
  Twisted,          // corners turning more than one way round (a crossed quadrilateral)
  NotConvex,        // a reflex corner, where convexity is asked for
  FoldedEdge,       // two elements running along one edge the same way
};

struct TilingFacts {
  TilingFault fault = TilingFault::None;
  std::int64_t element = -1;  // the offending element, or -1
  std::int32_t node = -1;     // the offending node (NodeOutOfRange, RepeatedNode, NotCoordinate, FoldedEdge), or -1
  double area = 0.0;          // the elements' area
  double boundaryLength = 0.0;
  // The boundary edges (a, b), each as its element runs it, sorted; filled
  // when asked for.
  std::vector<std::pair<std::int32_t, std::int32_t>> boundary;
};

// The edges of a set of elements, each with the way its element runs it.
class ElementEdgeIndex {
 public:
  // Indexes the edges of the elements whose node indices are in 0..nodeCount-1.
  ElementEdgeIndex(const ElementTable& elements, std::size_t nodeCount);
  // Whether some element runs from a to b.
  bool Runs(std::int32_t a, std::int32_t b) const;
  // Whether some element has the edge a-b either way.
  bool HasEdge(std::int32_t a, std::int32_t b) const { return Runs(a, b) || Runs(b, a); }
  // The first node a with two elements running from it to one node b, or -1;
  // b into `to`.
  std::int32_t FirstFold(std::int32_t* to) const;
  // Calls visit(a, b) for every edge that no element runs the other way.
  template <typename Visit>
  void ForEachBoundaryEdge(Visit visit) const {
    for (std::size_t a = 0; a + 1 < start_.size(); ++a)
      for (std::int64_t k = start_[a]; k < start_[a + 1]; ++k)
        if (!Runs(to_[static_cast<std::size_t>(k)], static_cast<std::int32_t>(a)))
          visit(static_cast<std::int32_t>(a), to_[static_cast<std::size_t>(k)]);
  }

 private:
  std::vector<std::int64_t> start_;  // per node, where its outgoing edges begin in to_
  std::vector<std::int32_t> to_;     // sorted within each node
};

// Checks the elements (node counts, indices, coordinates, orientation and,
// with requireConvex, convex corners; folded edges, through `edges`, the
// index of these elements) and gathers their area, the length of their
// boundary and, with collectBoundary, the boundary edges. Stops at the first
// fault.
TilingFacts CheckElementTiling(std::span<const double> x, std::span<const double> y, const ElementTable& elements,
                               const ElementEdgeIndex& edges, bool requireConvex, bool collectBoundary);

// The name of a fault, for the meshing log.
const char* TilingFaultText(TilingFault fault);
