// Skew supports: turns element matrices and nodal vectors into the local axes
// of nodes that have a local system, so that a restraint applies along the
// node's local axes.
//
// The owner gives R = (c, s, -s, c) per node. The node block B acting on the
// node's dofs is [[c, s], [-s, c]] for membranes (ux, uy) and
// [[1, 0, 0], [0, c, s], [0, -s, c]] for plates (w, rx, ry), so w is never
// turned. Local components are B times global components.
#pragma once

#include <cstdint>
#include <vector>

class coreSkylineOwner;

class coreLocalCoordSys {
 public:
  // `owner` is not owned. Created on the stack for each use.
  explicit coreLocalCoordSys(coreSkylineOwner* owner) : owner_(owner) {}
  virtual ~coreLocalCoordSys() = default;

  // K (n x n, row by row, n = nodes x dofs per node) of element `element`
  // (0-based) becomes T K T^T, T the block diagonal of the nodes' B (identity
  // for nodes without a local system). Unchanged when no node of the element
  // has one.
  void TransformStiffness(int32_t element, std::vector<double>& K);
  // Node-major vector: toLocal gives B v per node with a local system,
  // otherwise B^T v (back to global axes). Other nodes are not touched.
  void TransformVector(std::vector<double>& v, bool toLocal);

 private:
  // The node's block B (d x d, row by row); false when it has no local system.
  bool NodeBlock(int32_t node, int32_t d, double* B);

  coreSkylineOwner* owner_;  // not owned
};
