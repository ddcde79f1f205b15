/*
 * ElementEdgeIndex stores, per node, the sorted targets of the directed edges its elements run.
 * Runs binary-searches these lists, FirstFold looks for a repeated target, and ForEachBoundaryEdge
 * keeps edges without a reverse. CheckElementTiling checks each element in order (node count,
 * index range, finiteness, repeated nodes, area, corner turns) and stops at the first fault. Only
 * then does it ask the index for a folded edge and sum the boundary edge lengths. It assumes the
 * index was built from the same table and node count.
 */
#include "mesh/pipeline/MeshCoverage.h"

#include <algorithm>
#include <cmath>

// Both passes apply the same range filter, so the counted slots and the filled slots match.
ElementEdgeIndex::ElementEdgeIndex(const ElementTable& elements, std::size_t nodeCount) : start_(nodeCount + 1, 0) {
  auto inRange = [nodeCount](std::int32_t v) { return v >= 0 && static_cast<std::size_t>(v) < nodeCount; };
  // Calls edge(a, b) for every edge of every element, in element order.
  auto forEachEdge = [&elements](auto edge) {
    const std::vector<std::int32_t>& nodes = elements.nodes;
    for (std::size_t e = 0; e + 1 < elements.start.size(); ++e) {
      const auto s = static_cast<std::size_t>(elements.start[e]), t = static_cast<std::size_t>(elements.start[e + 1]);
      if (s == t) continue;
      // The consecutive pairs plus the closing edge give one edge per node of the element.
      for (std::size_t k = s; k + 1 < t; ++k) edge(nodes[k], nodes[k + 1]);
      edge(nodes[t - 1], nodes[s]);
    }
  };
  forEachEdge([&](std::int32_t a, std::int32_t b) {
    if (inRange(a) && inRange(b)) ++start_[static_cast<std::size_t>(a) + 1];
  });
  for (std::size_t a = 1; a < start_.size(); ++a) start_[a] += start_[a - 1];
  to_.resize(static_cast<std::size_t>(start_.back()));
  std::vector<std::int64_t> fill(start_.begin(), start_.end() - 1);
  forEachEdge([&](std::int32_t a, std::int32_t b) {
    if (inRange(a) && inRange(b)) to_[static_cast<std::size_t>(fill[static_cast<std::size_t>(a)]++)] = b;
  });
  // Short lists (a node has a handful of edges) sort by insertion.
  for (std::size_t a = 0; a + 1 < start_.size(); ++a) {
    const auto first = to_.begin() + start_[a], last = to_.begin() + start_[a + 1];
    // Either way each node's list ends ascending, which Runs' binary search and FirstFold's
    // adjacent check need.
    if (last - first > 16) {
      std::sort(first, last);
      continue;
    }
    for (auto i = first; i != last; ++i)
      for (auto j = i; j != first && *(j - 1) > *j; --j) std::iter_swap(j - 1, j);
  }
}

bool ElementEdgeIndex::Runs(std::int32_t a, std::int32_t b) const {
  if (a < 0 || static_cast<std::size_t>(a) + 1 >= start_.size()) return false;
  const auto first = to_.begin() + start_[static_cast<std::size_t>(a)];
  const auto last = to_.begin() + start_[static_cast<std::size_t>(a) + 1];
  return std::binary_search(first, last, b);
}

// In a sorted list a repeated target is adjacent: for a list [3, 5, 5] from node a, a is answered
// and 5 goes into `to`.
std::int32_t ElementEdgeIndex::FirstFold(std::int32_t* to) const {
  for (std::size_t a = 0; a + 1 < start_.size(); ++a)
    for (std::int64_t k = start_[a] + 1; k < start_[a + 1]; ++k)
      if (to_[static_cast<std::size_t>(k)] == to_[static_cast<std::size_t>(k - 1)]) {
        if (to != nullptr) *to = to_[static_cast<std::size_t>(k)];
        return static_cast<std::int32_t>(a);
      }
  return -1;
}

TilingFacts CheckElementTiling(std::span<const double> x, std::span<const double> y, const ElementTable& elements,
                               const ElementEdgeIndex& index, bool requireConvex, bool collectBoundary) {
  TilingFacts facts;
  const std::size_t nodeCount = std::min(x.size(), y.size());
  auto fail = [&facts](TilingFault fault, std::size_t e, std::int32_t node) {
    facts.fault = fault;
    facts.element = static_cast<std::int64_t>(e);
    facts.node = node;
    return facts;
  };
  std::vector<bool> finite(nodeCount);
  for (std::size_t i = 0; i < nodeCount; ++i) finite[i] = std::isfinite(x[i]) && std::isfinite(y[i]);
  for (std::size_t e = 0; e < elements.Count(); ++e) {
    const std::span<const std::int32_t> n = elements.Element(e);
    if (n.size() < 3) return fail(TilingFault::TooFewNodes, e, -1);
    for (std::size_t k = 0; k < n.size(); ++k) {
      // The range is checked before the finiteness lookup, which indexes by the node.
      if (n[k] < 0 || static_cast<std::size_t>(n[k]) >= nodeCount) return fail(TilingFault::NodeOutOfRange, e, n[k]);
      if (!finite[static_cast<std::size_t>(n[k])]) return fail(TilingFault::NotCoordinate, e, n[k]);
      for (std::size_t j = 0; j < k; ++j)
        if (n[j] == n[k]) return fail(TilingFault::RepeatedNode, e, n[k]);
    }
    // Area and longest edge, about the first node.
    const double ox = x[static_cast<std::size_t>(n[0])], oy = y[static_cast<std::size_t>(n[0])];
    double twice = 0.0, longest = 0.0;
    for (std::size_t k = 0; k < n.size(); ++k) {
      const auto a = static_cast<std::size_t>(n[k]), b = static_cast<std::size_t>(n[(k + 1) % n.size()]);
      // Shoelace sum taken about the first node gives twice the signed area, positive for
      // counter-clockwise.
      twice += (x[a] - ox) * (y[b] - oy) - (x[b] - ox) * (y[a] - oy);
      const double dx = x[b] - x[a], dy = y[b] - y[a];
      longest = std::max(longest, dx * dx + dy * dy);
    }
    // The limit scales with size: a longest squared edge of 4 needs twice the area above 8e-12,
    // and NaN fails too.
    if (!(twice > 2e-12 * longest)) return fail(TilingFault::Inverted, e, -1);
    facts.area += twice / 2.0;
    // Corner turns (a triangle of positive area turns one way at every
    // corner): all of them the same way round, or one against it for a
    // quadrilateral that is not convex.
    if (n.size() == 3) continue;
    // Six- and eight-node elements have corners at even positions, so T6 gives three corners and
    // Q8 four; other sizes use every node.
    const std::size_t step = n.size() == 6 || n.size() == 8 ? 2 : 1;
    const std::size_t corners = n.size() / step;
    std::size_t against = 0;
    for (std::size_t k = 0; k < corners; ++k) {
      const auto p = static_cast<std::size_t>(n[k * step]);
      const auto q = static_cast<std::size_t>(n[((k + 1) % corners) * step]);
      const auto r = static_cast<std::size_t>(n[((k + 2) % corners) * step]);
      // The cross product of successive corner edges, positive for a left turn.
      const double turn = (x[q] - x[p]) * (y[r] - y[q]) - (y[q] - y[p]) * (x[r] - x[q]);
      if (!(turn > 0.0)) ++against;
    }
    // A four-node element with one reflex corner passes here and is rejected only under
    // requireConvex.
    if (against > 1 || (against == 1 && corners == 3)) return fail(TilingFault::Twisted, e, -1);
    if (against == 1 && requireConvex) return fail(TilingFault::NotConvex, e, -1);
  }

  std::int32_t to = -1;
  // Folds are checked only after every element passes; element stays -1 and node is the edge's
  // start.
  const std::int32_t from = index.FirstFold(&to);
  if (from >= 0) {
    facts.fault = TilingFault::FoldedEdge;
    facts.node = from;
    return facts;
  }
  // Edges come in node order and then target order, so the boundary list is sorted.
  index.ForEachBoundaryEdge([&](std::int32_t a, std::int32_t b) {
    facts.boundaryLength +=
        std::hypot(x[static_cast<std::size_t>(b)] - x[static_cast<std::size_t>(a)],
                   y[static_cast<std::size_t>(b)] - y[static_cast<std::size_t>(a)]);
    if (collectBoundary) facts.boundary.emplace_back(a, b);
  });
  return facts;
}

const char* TilingFaultText(TilingFault fault) {
  switch (fault) {
    case TilingFault::None: return "none";
    case TilingFault::TooFewNodes: return "fewer than three nodes";
    case TilingFault::NodeOutOfRange: return "a node outside the mesh";
    case TilingFault::RepeatedNode: return "a node named twice";
    case TilingFault::NotCoordinate: return "a node coordinate that is not finite";
    case TilingFault::Inverted: return "clockwise or without area";
    case TilingFault::Twisted: return "twisted";
    case TilingFault::NotConvex: return "not convex";
    case TilingFault::FoldedEdge: return "folded over another element";
  }
  // The fallback covers values outside the enumerators.
  return "unknown";
}
