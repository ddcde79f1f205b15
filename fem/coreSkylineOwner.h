// What the solver front (coreSkylineSolver) and the skew-support transform
// (coreLocalCoordSys) need of their owner, the analysis driver. The driver
// derives from this interface; tests supply small hand-made element sets.
//
// Node and element numbers here are 0-based (the mesh's own); the solver front
// turns them into the 1-based numbers of the skyline engine.
#pragma once

#include <cstdint>
#include <vector>

class coreSkylineOwner {
 public:
  virtual ~coreSkylineOwner() = default;

  virtual int32_t GetElementCount() = 0;
  virtual int32_t GetNodeCount() = 0;
  // 2 for membranes (ux, uy), 3 for plates (w, rx, ry).
  virtual int32_t GetDofsPerNode() = 0;

  // Zeroes GetDofsPerNode() flags and sets flag i to 1 when dof i of `node` is
  // restrained; returns 1 when any flag is set, else 0.
  virtual int32_t GetNodeRestraints(int32_t node, int16_t* flags) = 0;
  // True when `node` has a skew support system.
  virtual bool HasNodeLocalSystem(int32_t node) = 0;
  // R = (c, s, -s, c) row by row, c and s the cosine and sine of the node's
  // local x axis; false (R untouched) when the node has none.
  virtual bool GetNodeLocalSystem(int32_t node, std::vector<double>& R) = 0;

  // The element's node list (0-based mesh node numbers, in element order);
  // returns the node count.
  virtual int32_t GetElementNodeList(int32_t element, std::vector<int32_t>& nodes) = 0;
  // The element's stiffness in global axes: n x n entries row by row, n the
  // element's dof count (nodes x dofs per node); returns n.
  virtual int32_t GetElementStiffnessMatrix(int32_t element, std::vector<double>& K) = 0;
};
