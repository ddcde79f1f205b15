// The analysis driver's front to the skyline solver: solves K u = F for many
// load cases with one factorisation of K.
//
// Factorize numbers the equations (nodes renumbered for a narrow profile,
// restrained dofs and nodes in no element left out), assembles the element
// stiffnesses (turned into the local axes of skew-supported nodes) and
// factorises K = L D L^T once. Solve then turns a load vector into local axes,
// solves with the factors and turns the displacements back to global axes.
//
// The front is the engine's only way to the elements: it implements the
// engine's callbacks over the owner's 0-based node and element numbers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fem/coreFemException.h"
#include "fem/coreSkylineCallbacks.h"
#include "fem/coreSolverStatus.h"

class coreSkylineOwner;
class coreSkylineEngine;

// Address of the list's first double; null for an empty list.
inline double* VectorDataPointer(std::vector<double>& v) { return v.empty() ? nullptr : v.data(); }
inline const double* VectorDataPointer(const std::vector<double>& v) { return v.empty() ? nullptr : v.data(); }

class coreSkylineSolver : public coreSkylineCallbacks {
 public:
  // `owner` (the analysis driver) is not owned; the engine is owned.
  explicit coreSkylineSolver(coreSkylineOwner* owner);
  ~coreSkylineSolver() override;
  coreSkylineSolver(const coreSkylineSolver&) = delete;
  coreSkylineSolver& operator=(const coreSkylineSolver&) = delete;

  // Numbers, assembles and factorises with the owner's element count, node
  // count and dofs per node. Outcomes (see coreSkylineEngine::PrepareSkyline):
  // success, invalidInput, outOfMemory, numericalIssue. Throws nothing; a
  // failure's details are in Failure() until the next step.
  coreSolverStatus Factorize();

  // F: loads in global axes, node-major (nodes x dofs per node); left
  // unchanged. u: receives the displacements in global axes; entries without
  // an equation (restrained dofs, nodes in no element) are not written, and u
  // is grown to nodes x dofs when shorter. Outcomes: success; notFactorized
  // (u untouched) unless the last Factorize succeeded; outOfMemory when a work
  // list cannot be allocated. Throws nothing.
  coreSolverStatus Solve(const std::vector<double>& F, std::vector<double>& u);

  // Status of the last Factorize or Solve, and the details of its failure: a
  // coreFemException value (code 100, a message, and for a numerical failure
  // the equation with its 0-based node and dof), code none after a success.
  coreSolverStatus Info() const { return status_; }
  const coreFemException& Failure() const { return failure_; }

  // Engine callbacks, 1-based.
  int32_t GetElementNodes(int32_t element, std::vector<int32_t>& nodes) override;
  int32_t GetNodeRestraints(int32_t node, int16_t* flags) override;
  int32_t GetElementStiffness(int32_t element, std::vector<double>& matrix) override;

  // Equations of the last factorisation.
  int32_t EquationCount() const;
  // Equation of dof `dof` of node `node` (0-based, local axes at skew
  // supports) in the last numbering; 0 when it has none (restrained, in no
  // element, out of range, or nothing numbered).
  int32_t EquationOf(int32_t node, int32_t dof) const;
  coreSkylineEngine* Engine() { return engine_.get(); }

 private:
  coreSkylineOwner* owner_;                   // not owned
  std::unique_ptr<coreSkylineEngine> engine_;  // owned
  coreSolverStatus status_ = coreSolverStatus::success;
  coreFemException failure_{coreFemError::none};
};
