#include "modeller/objects/ModellerObjectsState.h"

// The kernel's state is complete before this constructor ends, so it is
// destroyed after this state and still lives in the destructor.
ModellerObjectsProcessState::ModellerObjectsProcessState() { ModellerState().explodeBuffer = &explodeBuffer; }

ModellerObjectsProcessState::~ModellerObjectsProcessState() {
  if (ModellerState().explodeBuffer == &explodeBuffer) ModellerState().explodeBuffer = nullptr;
}

ModellerObjectsProcessState& ModellerObjectsState() {
  static ModellerObjectsProcessState state;
  return state;
}

namespace {
// Built at start-up, so the kernel finds the explode buffer from the start.
[[maybe_unused]] const bool kStateBuilt = (ModellerObjectsState(), true);
}  // namespace
