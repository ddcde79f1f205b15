// The three callbacks through which the skyline engine, its equation table, the
// node renumbering and the skyline matrix reach the elements. Implemented by
// the solver front (coreSkylineSolver); all numbers are 1-based.
#pragma once

#include <cstdint>
#include <vector>

class coreSkylineCallbacks {
 public:
  virtual ~coreSkylineCallbacks() = default;

  // The element's node numbers (1-based; a 0 ends the useful part of the list).
  // Returns the count written.
  virtual int32_t GetElementNodes(int32_t element, std::vector<int32_t>& nodes) = 0;
  // Writes the node's dof-per-node restraint flags (1 restrained); returns 1
  // when any is set.
  virtual int32_t GetNodeRestraints(int32_t node, int16_t* flags) = 0;
  // The element stiffness, turned into the local axes of skew-supported nodes:
  // m x m entries row by row, m the element's dof count. Returns 1.
  virtual int32_t GetElementStiffness(int32_t element, std::vector<double>& matrix) = 0;
};
