// What a finite element needs of the object that owns it.
//
// The analysis driver implements this; tests and benchmarks supply small
// stand-ins. Elements hold a pointer to their owner (not owned) and call it
// whenever they need geometry or the analysis type.
#pragma once

#include <cstdint>

class coreElementOwner {
 public:
  virtual ~coreElementOwner() = default;

  // Global coordinates of node `node` (the id stored in an element's node
  // list). Returns a status the elements ignore; x and y must be written for
  // every node an element refers to.
  virtual int32_t GetNodeCoordinates(int32_t node, double& x, double& y) = 0;

  // 0 plane stress, 1 plane strain (membranes), 2 plate with grillage beams.
  virtual int32_t GetAnalysisType() = 0;
};
