/*
 * Runs one skyline solve for the solver front. PrepareSkyline numbers the equations through
 * coreDofTable, then has coreSkylineMatrix size, assemble and factorise the profile. SolveSkyline
 * spreads node-major loads onto those equations, substitutes and gathers the displacements back.
 * The matrix reports problems by throwing coreFemException and keeps their status in LastFailure;
 * both steps catch that and bad_alloc and turn them into a recorded status and failure.
 * SolveSkyline needs a PrepareSkyline that ran to its end, which factorized_ marks.
 */
#include "fem/coreSkylineEngine.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

coreSkylineEngine::coreSkylineEngine(coreSkylineCallbacks* callbacks) : callbacks_(callbacks) {}

coreSkylineEngine::~coreSkylineEngine() {
  matrix_.reset();  // the matrix refers to the table
  dofTable_.reset();
}

coreSolverStatus coreSkylineEngine::Failed(coreSolverStatus status, coreFemException failure) {
  status_ = status;
  failure_ = std::move(failure);
  return status;
}

// Every counter and both objects are cleared first, so a call that fails leaves factorized_ false
// and no table or matrix from the previous factorisation.
coreSolverStatus coreSkylineEngine::PrepareSkyline(int32_t elements, int32_t nodes, int32_t dofs) {
  elementCount_ = elements;
  nodeCount_ = nodes;
  dofsPerNode_ = dofs;
  equationCount_ = 0;
  factorized_ = false;
  status_ = coreSolverStatus::success;
  failure_ = coreFemException(coreFemError::none);
  matrix_.reset();
  dofTable_.reset();
  // The equation table keeps the dofs per node in 16 bits.
  if (elements < 0 || nodes < 0 || dofs <= 0 || dofs > INT16_MAX)
    return Failed(
        coreSolverStatus::invalidInput,
        coreFemException(coreFemError::solverFailed,
                         "counts the equation table cannot hold: " + std::to_string(elements) + " elements, " +
                             std::to_string(nodes) + " nodes, " + std::to_string(dofs) + " dofs per node"));
  try {
    dofTable_ = std::make_unique<coreDofTable>(elements, nodes, dofs, callbacks_);
    matrix_ = std::make_unique<coreSkylineMatrix>(dofTable_.get(), elements, callbacks_);
    int32_t count = 0;
    // Tables that cannot be allocated are a failure, not a system without
    // equations (which would answer zero displacements as a success).
    if (dofTable_->Build(count) != coreSolverStatus::success)
      return Failed(coreSolverStatus::outOfMemory,
                    coreFemException(coreFemError::solverFailed,
                                     "the equation table of " + std::to_string(nodes) + " nodes cannot be allocated"));
    equationCount_ = count;
    // Asks for at most 100 blocks, one right-hand side, no paging and a profile computed from the
    // elements. Without paging the profile either fits whole or the call answers outOfMemory.
    if (matrix_->BuildSkylineProfile(count, 100, 1, 0, 0, 0) != coreSolverStatus::success)
      return Failed(
          coreSolverStatus::outOfMemory,
          coreFemException(coreFemError::solverFailed, "the skyline profile of " + std::to_string(count) +
                                                           " equations does not fit in the available memory"));
    // Both report by throwing coreFemException, caught below.
    matrix_->AssembleSkyline(count);
    matrix_->FactorizeSkyline(count);
  } catch (const coreFemException& failure) {
    // The matrix records the status of each failure it throws; an exception it did not record is
    // reported as numericalIssue.
    const coreSolverStatus status = matrix_ && matrix_->LastFailure() != coreSolverStatus::success
                                        ? matrix_->LastFailure()
                                        : coreSolverStatus::numericalIssue;
    return Failed(status, failure);
  } catch (const std::bad_alloc&) {
    // Work lists of the numbering or the assembly, or an element matrix.
    return Failed(coreSolverStatus::outOfMemory,
                  coreFemException(coreFemError::solverFailed,
                                   "a work list of the numbering or the assembly cannot be allocated"));
  }
  factorized_ = true;
  return coreSolverStatus::success;
}

// F and u are node-major and 0-based (node i, dof j at (i-1)*dofs+j) while equations start at 1,
// so work has a spare slot 0. A table entry of 0 or less marks a dof without an equation: its load
// is dropped and its entry of u is left as it was.
coreSolverStatus coreSkylineEngine::SolveSkyline(const double* F, double* u) {
  if (!factorized_)
    return Failed(coreSolverStatus::notFactorized,
                  coreFemException(coreFemError::solverFailed, "no good factorisation to solve with"));
  status_ = coreSolverStatus::success;
  failure_ = coreFemException(coreFemError::none);
  // With no equations there is nothing to substitute, and u is left untouched.
  if (equationCount_ == 0) return status_;
  try {
    std::vector<double> work(static_cast<size_t>(equationCount_) + 1, 0.0);
    for (int32_t i = 1; i <= nodeCount_; ++i) {
      const int32_t* row = dofTable_->NodeRow(i);
      for (int32_t j = 0; j < dofsPerNode_; ++j)
        if (row[j] > 0) work[row[j]] += F[static_cast<size_t>(i - 1) * dofsPerNode_ + j];
    }
    matrix_->SubstituteSkyline(work.data(), equationCount_);
    for (int32_t i = 1; i <= nodeCount_; ++i) {
      const int32_t* row = dofTable_->NodeRow(i);
      for (int32_t j = 0; j < dofsPerNode_; ++j)
        if (row[j] > 0) u[static_cast<size_t>(i - 1) * dofsPerNode_ + j] = work[row[j]];
    }
  } catch (const coreFemException& failure) {
    return Failed(matrix_->LastFailure(), failure);
  } catch (const std::bad_alloc&) {
    return Failed(coreSolverStatus::outOfMemory,
                  coreFemException(coreFemError::solverFailed, "the work list of the solution cannot be allocated"));
  }
  return status_;
}
