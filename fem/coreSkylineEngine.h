// The skyline engine: owns the equation table and the skyline matrix of the
// current factorisation, and scatters loads to and gathers displacements from
// the equations. It reaches the elements only through coreSkylineCallbacks,
// with 1-based element, node and equation numbers.
//
// Every step answers a coreSolverStatus and throws nothing; the status and,
// for a failure, its details (a coreFemException value with code 100, the
// message and, for a numerical failure, the equation, node and dof) are kept
// until the next step.
#pragma once

#include <cstdint>
#include <memory>

#include "fem/coreDofTable.h"
#include "fem/coreFemException.h"
#include "fem/coreSkylineMatrix.h"
#include "fem/coreSolverStatus.h"

class coreSkylineCallbacks;

class coreSkylineEngine {
 public:
  // `callbacks` (the solver front) is not owned.
  explicit coreSkylineEngine(coreSkylineCallbacks* callbacks);
  ~coreSkylineEngine();

  // Replaces the previous table and matrix, numbers the equations of
  // `elements` elements over `nodes` nodes with `dofs` dofs per node, sizes the
  // profile (one right-hand side, no paging), assembles and factorises.
  // Outcomes: success; invalidInput when a count is negative or `dofs` is not
  // within 1..32767; outOfMemory when the equation tables or a work list
  // cannot be allocated or the profile does not fit in the available memory;
  // numericalIssue for a zero assembled diagonal, a zero, negative or
  // non-finite pivot or fewer than four significant digits.
  coreSolverStatus PrepareSkyline(int32_t elements, int32_t nodes, int32_t dofs);

  // Scatters F (node-major, nodes x dofs) onto the equations, solves with the
  // factors and gathers the result into u; entries of u without an equation
  // are not written. F is not changed. notFactorized (nothing written) unless
  // the last PrepareSkyline succeeded; outOfMemory when the work list cannot
  // be allocated.
  coreSolverStatus SolveSkyline(const double* F, double* u);

  // Status of the last step and the details of its failure (code none after
  // a success).
  coreSolverStatus Info() const { return status_; }
  const coreFemException& Failure() const { return failure_; }
  // True while the factors of the last PrepareSkyline are complete.
  bool IsFactorized() const { return factorized_; }

  int32_t EquationCount() const { return equationCount_; }
  coreDofTable* DofTable() { return dofTable_.get(); }
  coreSkylineMatrix* Matrix() { return matrix_.get(); }

 private:
  // Records a failed step and answers its status.
  coreSolverStatus Failed(coreSolverStatus status, coreFemException failure);

  std::unique_ptr<coreSkylineMatrix> matrix_;  // null until the first factorisation
  std::unique_ptr<coreDofTable> dofTable_;     // null until the first factorisation
  int32_t elementCount_ = 0;
  int32_t nodeCount_ = 0;
  int32_t dofsPerNode_ = 3;
  int32_t equationCount_ = 0;
  bool factorized_ = false;  // the factors of the last PrepareSkyline are complete
  coreSolverStatus status_ = coreSolverStatus::success;
  coreFemException failure_{coreFemError::none};
  coreSkylineCallbacks* callbacks_;  // not owned
};
