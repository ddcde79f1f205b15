/*
 * Connects the analysis driver to the skyline engine. Factorize passes the owner's element, node
 * and dof counts to PrepareSkyline and copies the engine's status and failure. Solve turns the
 * loads into local axes, solves with the factors and turns the result back. The engine reaches the
 * elements only through GetElementNodes, GetNodeRestraints and GetElementStiffness, which turn its
 * 1-based numbers into the owner's 0-based ones. Solve needs a successful Factorize before it.
 */
#include "fem/coreSkylineSolver.h"

#include <new>

#include "fem/coreLocalCoordSys.h"
#include "fem/coreSkylineEngine.h"
#include "fem/coreSkylineOwner.h"

coreSkylineSolver::coreSkylineSolver(coreSkylineOwner* owner)
    : owner_(owner), engine_(std::make_unique<coreSkylineEngine>(this)) {}

coreSkylineSolver::~coreSkylineSolver() = default;

coreSolverStatus coreSkylineSolver::Factorize() {
  status_ = engine_->PrepareSkyline(owner_->GetElementCount(), owner_->GetNodeCount(), owner_->GetDofsPerNode());
  failure_ = engine_->Failure();
  return status_;
}

coreSolverStatus coreSkylineSolver::Solve(const std::vector<double>& F, std::vector<double>& u) {
  if (!engine_->IsFactorized()) {
    status_ = coreSolverStatus::notFactorized;
    failure_ = coreFemException(coreFemError::solverFailed, "no good factorisation to solve with");
    return status_;
  }
  try {
    // size is nodes x dofs per node: loads past the end of F stay 0, and entries of F past size
    // are ignored.
    const auto size = static_cast<size_t>(owner_->GetNodeCount()) * static_cast<size_t>(owner_->GetDofsPerNode());
    std::vector<double> local(size, 0.0);
    for (size_t i = 0; i < size && i < F.size(); ++i) local[i] = F[i];
    // The true flag turns the copied loads into the local axes of skew-supported nodes; the false
    // flag further down turns the displacements back to global axes.
    coreLocalCoordSys(owner_).TransformVector(local, true);
    // The result is built aside, so a failure leaves u as it was.
    std::vector<double> result = u;
    if (result.size() < size) result.resize(size, 0.0);
    // With size 0 the engine is not called, and result only goes through the back transform.
    if (size != 0 &&
        engine_->SolveSkyline(VectorDataPointer(local), VectorDataPointer(result)) != coreSolverStatus::success) {
      status_ = engine_->Info();
      failure_ = engine_->Failure();
      return status_;
    }
    coreLocalCoordSys(owner_).TransformVector(result, false);
    u.swap(result);
  } catch (const std::bad_alloc&) {
    status_ = coreSolverStatus::outOfMemory;
    failure_ = coreFemException(coreFemError::solverFailed, "a work list of the solution cannot be allocated");
    return status_;
  }
  status_ = coreSolverStatus::success;
  failure_ = coreFemException(coreFemError::none);
  return status_;
}

int32_t coreSkylineSolver::GetElementNodes(int32_t element, std::vector<int32_t>& nodes) {
  const int32_t count = owner_->GetElementNodeList(element - 1, nodes);
  // Shifts each 0-based mesh node to the engine's 1-based numbering; the return is clamped to the
  // list length, so the engine never reads past nodes.
  for (int32_t& k : nodes) k += 1;
  return count < static_cast<int32_t>(nodes.size()) ? count : static_cast<int32_t>(nodes.size());
}

int32_t coreSkylineSolver::GetNodeRestraints(int32_t node, int16_t* flags) {
  return owner_->GetNodeRestraints(node - 1, flags);
}

int32_t coreSkylineSolver::GetElementStiffness(int32_t element, std::vector<double>& matrix) {
  owner_->GetElementStiffnessMatrix(element - 1, matrix);
  // Turns the stiffness into local axes at skew supports; the return is always 1, whatever the
  // owner reports.
  coreLocalCoordSys(owner_).TransformStiffness(element - 1, matrix);
  return 1;
}

int32_t coreSkylineSolver::EquationCount() const { return engine_->EquationCount(); }

int32_t coreSkylineSolver::EquationOf(int32_t node, int32_t dof) const {
  coreDofTable* table = engine_->DofTable();
  // node and dof are 0-based, but the table's rows are 1-based, hence node + 1; an index out of
  // range gives 0, the same as a dof with no equation.
  if (table == nullptr || node < 0 || node >= table->NodeCount() || dof < 0 || dof >= table->Dofs()) return 0;
  const int32_t* row = table->NodeRow(node + 1);
  return row != nullptr && row[dof] > 0 ? row[dof] : 0;
}
