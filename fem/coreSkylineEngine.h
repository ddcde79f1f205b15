// The skyline engine: owns the equation table and the skyline matrix of the
// current factorisation, and scatters loads to and gathers displacements from
// the equations. It reaches the elements only through coreSkylineCallbacks,
// with 1-based element, node and equation numbers.
#pragma once

#include <cstdint>
#include <memory>

#include "fem/coreDofTable.h"
#include "fem/coreSkylineMatrix.h"

class coreSkylineCallbacks;

class coreSkylineEngine {
 public:
  // `callbacks` (the solver front) is not owned.
  explicit coreSkylineEngine(coreSkylineCallbacks* callbacks);
  ~coreSkylineEngine();

  // Replaces the previous table and matrix, numbers the equations of
  // `elements` elements over `nodes` nodes with `dofs` dofs per node, sizes the
  // profile (one right-hand side, no paging), assembles and factorises.
  // Returns 1, or 0 when the counts are negative, `dofs` is not within
  // 1..32767, the equation tables cannot be allocated or the profile does not
  // fit in the available memory.
  // Throws coreFemException 100 for an allocation failure, a zero assembled
  // diagonal, a zero, negative or non-finite pivot or fewer than four
  // significant digits.
  int16_t PrepareSkyline(int32_t elements, int32_t nodes, int32_t dofs);

  // Scatters F (node-major, nodes x dofs) onto the equations, solves with the
  // factors and gathers the result into u; entries of u without an equation
  // are not written. F is not changed. Returns 1; 0 (nothing written) unless
  // the last PrepareSkyline completed.
  int32_t SolveSkyline(const double* F, double* u);

  int32_t EquationCount() const { return equationCount_; }
  coreDofTable* DofTable() { return dofTable_.get(); }
  coreSkylineMatrix* Matrix() { return matrix_.get(); }

 private:
  std::unique_ptr<coreSkylineMatrix> matrix_;  // null until the first factorisation
  std::unique_ptr<coreDofTable> dofTable_;     // null until the first factorisation
  int32_t elementCount_ = 0;
  int32_t nodeCount_ = 0;
  int32_t dofsPerNode_ = 3;
  int32_t equationCount_ = 0;
  bool factorized_ = false;  // the factors of the last PrepareSkyline are complete
  coreSkylineCallbacks* callbacks_;  // not owned
};
