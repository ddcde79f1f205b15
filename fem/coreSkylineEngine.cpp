#include "fem/coreSkylineEngine.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "fem/coreFemException.h"

coreSkylineEngine::coreSkylineEngine(coreSkylineCallbacks* callbacks) : callbacks_(callbacks) {}

coreSkylineEngine::~coreSkylineEngine() {
  matrix_.reset();  // the matrix refers to the table
  dofTable_.reset();
}

int16_t coreSkylineEngine::PrepareSkyline(int32_t elements, int32_t nodes, int32_t dofs) {
  elementCount_ = elements;
  nodeCount_ = nodes;
  dofsPerNode_ = dofs;
  equationCount_ = 0;
  factorized_ = false;
  matrix_.reset();
  dofTable_.reset();
  // The equation table keeps the dofs per node in 16 bits.
  if (elements < 0 || nodes < 0 || dofs <= 0 || dofs > INT16_MAX) return 0;
  try {
    dofTable_ = std::make_unique<coreDofTable>(elements, nodes, dofs, callbacks_);
    matrix_ = std::make_unique<coreSkylineMatrix>(dofTable_.get(), elements, callbacks_);
    int32_t count = 0;
    // Tables that cannot be allocated are a failure, not a system without
    // equations (which would answer zero displacements as a success).
    if (dofTable_->Build(count) == 0) return 0;
    equationCount_ = count;
    if (matrix_->BuildSkylineProfile(count, 100, 1, 0, 0, 0) != 0) return 0;
    matrix_->AssembleSkyline(count);
    matrix_->FactorizeSkyline(count);
  } catch (const std::bad_alloc&) {
    // Work lists of the numbering or the assembly, or an element matrix.
    throw new coreFemException(100);
  }
  factorized_ = true;
  return 1;
}

int32_t coreSkylineEngine::SolveSkyline(const double* F, double* u) {
  if (!factorized_) return 0;
  if (equationCount_ == 0) return 1;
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
  return 1;
}
