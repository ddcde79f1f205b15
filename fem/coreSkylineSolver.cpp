#include "fem/coreSkylineSolver.h"

#include <new>

#include "fem/coreFemException.h"
#include "fem/coreLocalCoordSys.h"
#include "fem/coreSkylineEngine.h"
#include "fem/coreSkylineOwner.h"

coreSkylineSolver::coreSkylineSolver(coreSkylineOwner* owner)
    : owner_(owner), engine_(std::make_unique<coreSkylineEngine>(this)) {}

coreSkylineSolver::~coreSkylineSolver() = default;

int16_t coreSkylineSolver::Factorize() {
  return engine_->PrepareSkyline(owner_->GetElementCount(), owner_->GetNodeCount(), owner_->GetDofsPerNode());
}

void coreSkylineSolver::Solve(const std::vector<double>& F, std::vector<double>& u) {
  try {
    const auto size = static_cast<size_t>(owner_->GetNodeCount()) * static_cast<size_t>(owner_->GetDofsPerNode());
    std::vector<double> local(size, 0.0);
    for (size_t i = 0; i < size && i < F.size(); ++i) local[i] = F[i];
    coreLocalCoordSys(owner_).TransformVector(local, true);
    if (u.size() < size) u.resize(size, 0.0);
    if (size == 0 || engine_->SolveSkyline(VectorDataPointer(local), VectorDataPointer(u)) == 0) return;
    coreLocalCoordSys(owner_).TransformVector(u, false);
  } catch (const std::bad_alloc&) {
    throw new coreFemException(100);
  }
}

int32_t coreSkylineSolver::GetElementNodes(int32_t element, std::vector<int32_t>& nodes) {
  const int32_t count = owner_->GetElementNodeList(element - 1, nodes);
  for (int32_t& k : nodes) k += 1;
  return count < static_cast<int32_t>(nodes.size()) ? count : static_cast<int32_t>(nodes.size());
}

int32_t coreSkylineSolver::GetNodeRestraints(int32_t node, int16_t* flags) {
  return owner_->GetNodeRestraints(node - 1, flags);
}

int32_t coreSkylineSolver::GetElementStiffness(int32_t element, std::vector<double>& matrix) {
  owner_->GetElementStiffnessMatrix(element - 1, matrix);
  coreLocalCoordSys(owner_).TransformStiffness(element - 1, matrix);
  return 1;
}

int32_t coreSkylineSolver::EquationCount() const { return engine_->EquationCount(); }
