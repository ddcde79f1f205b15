/*
 * Groups the mesh nodes into connected parts. A union-find joins every node of an element to that
 * element's first node; then each part receives its nodes, their coordinates and a bounding frame.
 * RigidMotionAt evaluates the rigid-body motions of such a frame at one point, for two membrane
 * dofs or three plate dofs.
 */
#include "fem/coreStructureParts.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

#include "fem/coreElementOwner.h"
#include "fem/coreSkylineOwner.h"

int32_t UnionFindRoot(std::vector<int32_t>& parent, int32_t i) {
  // Path halving: each visited node is pointed at its grandparent, so later searches get shorter.
  // parent must hold valid indices.
  while (parent[static_cast<size_t>(i)] != i) {
    parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
    i = parent[static_cast<size_t>(i)];
  }
  return i;
}

coreRigidFrame FrameOfNodes(const std::vector<int32_t>& nodes, const std::vector<double>& x,
                            const std::vector<double>& y) {
  coreRigidFrame frame;
  double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
  for (size_t k = 0; k < nodes.size(); ++k) {
    const auto i = static_cast<size_t>(nodes[k]);
    // The first node seeds the bounds, so an empty list leaves all four at 0: a frame centred at
    // the origin with length 1.
    x0 = k == 0 ? x[i] : std::fmin(x0, x[i]);
    x1 = k == 0 ? x[i] : std::fmax(x1, x[i]);
    y0 = k == 0 ? y[i] : std::fmin(y0, y[i]);
    y1 = k == 0 ? y[i] : std::fmax(y1, y[i]);
  }
  frame.xc = 0.5 * (x0 + x1);
  frame.yc = 0.5 * (y0 + y1);
  const double side = std::fmax(x1 - x0, y1 - y0);
  // A single node, or nodes that coincide, give side 0; length 1 then keeps the divisions in
  // RigidMotionAt finite.
  frame.length = side > 0.0 && std::isfinite(side) ? side : 1.0;
  return frame;
}

void RigidMotionAt(const coreRigidFrame& frame, int32_t dofs, int32_t mode, double x, double y, double* phi) {
  const double px = (x - frame.xc) / frame.length;
  const double py = (y - frame.yc) / frame.length;
  const double L = frame.length;
  if (dofs == 2) {
    // Membrane modes: 0 moves in x, 1 moves in y, 2 rotates about the centre as (-py, px). A node
    // at (xc + L, yc) gets (0, 1).
    phi[0] = mode == 0 ? 1.0 : mode == 1 ? 0.0 : -py;
    phi[1] = mode == 0 ? 0.0 : mode == 1 ? 1.0 : px;
    return;
  }
  // Plate modes in (w, rx, ry): 0 lifts w by 1, 1 gives w = px with rx = -1/L, and 2 gives w = -py
  // with ry = 1/L. Each rotation entry is the constant that goes with its linear w.
  phi[0] = mode == 0 ? 1.0 : mode == 1 ? px : -py;
  phi[1] = mode == 1 ? -1.0 / L : 0.0;
  phi[2] = mode == 2 ? 1.0 / L : 0.0;
}

coreStructureParts FindStructureParts(coreSkylineOwner& structure, coreElementOwner& geometry) {
  coreStructureParts result;
  const int32_t n = structure.GetNodeCount();
  if (n <= 0) return result;
  std::vector<int32_t> parent(static_cast<size_t>(n));
  std::iota(parent.begin(), parent.end(), 0);
  std::vector<char> used(static_cast<size_t>(n), 0);
  std::vector<int32_t> elementNodes;
  const int32_t elements = structure.GetElementCount();
  for (int32_t e = 0; e < elements; ++e) {
    const int32_t listed = structure.GetElementNodeList(e, elementNodes);
    // Reads no more nodes than both the returned count and the list allow; nodes outside 0..n-1
    // are skipped.
    const int32_t count = std::min<int32_t>(listed, static_cast<int32_t>(elementNodes.size()));
    int32_t first = -1;
    for (int32_t k = 0; k < count; ++k) {
      const int32_t node = elementNodes[static_cast<size_t>(k)];
      if (node < 0 || node >= n) continue;
      used[static_cast<size_t>(node)] = 1;
      if (first < 0)
        first = node;
      else
        parent[static_cast<size_t>(UnionFindRoot(parent, node))] = UnionFindRoot(parent, first);
    }
  }
  result.partOfNode.assign(static_cast<size_t>(n), -1);
  result.x.assign(static_cast<size_t>(n), 0.0);
  result.y.assign(static_cast<size_t>(n), 0.0);
  std::vector<int32_t> partOfRoot(static_cast<size_t>(n), -1);
  for (int32_t i = 0; i < n; ++i) {
    // A node in no element gets no part: its partOfNode stays -1 and its coordinates stay 0.
    if (!used[static_cast<size_t>(i)]) continue;
    const auto root = static_cast<size_t>(UnionFindRoot(parent, i));
    // Nodes are visited in increasing order, so parts are numbered in the order of their lowest
    // node.
    if (partOfRoot[root] < 0) {
      partOfRoot[root] = static_cast<int32_t>(result.parts.size());
      result.parts.emplace_back();
    }
    result.partOfNode[static_cast<size_t>(i)] = partOfRoot[root];
    result.parts[static_cast<size_t>(partOfRoot[root])].nodes.push_back(i);
    geometry.GetNodeCoordinates(i, result.x[static_cast<size_t>(i)], result.y[static_cast<size_t>(i)]);
  }
  for (coreStructurePart& part : result.parts) part.frame = FrameOfNodes(part.nodes, result.x, result.y);
  return result;
}
