/*
 * Keeps the current structure provider in the shared pipeline state. It also implements the
 * provider's mode and lock setters, and a scope object that installs a provider and puts the
 * previous one back when it is destroyed.
 */
#include "mesh/engines/ExtStructureInterface.h"

#include "mesh/engines/MeshPipelineState.h"

std::int16_t ExtStructureInterface::SetMode(std::int16_t m) {
  // Example: with lock 1, SetMode(2) keeps the old mode, SetMode(0) still stores 0, and a negative
  // m stores nothing.
  if (m >= 0 && (m == 0 || lock_ == 0)) mode_ = m;
  return mode_;
}

std::int16_t ExtStructureInterface::SetLock(std::int16_t l) {
  if (l >= 0) lock_ = l;
  return lock_;
}

ExtStructureInterface* GetCurrentStructure() { return MeshPipeline().currentStructure; }
void SetCurrentStructure(ExtStructureInterface* s) { MeshPipeline().currentStructure = s; }

ExtStructureInterfacScope::ExtStructureInterfacScope(ExtStructureInterface* s)
    : made_(s), previous_(GetCurrentStructure()) {
  SetCurrentStructure(s);
}

ExtStructureInterfacScope::~ExtStructureInterfacScope() {
  SetCurrentStructure(previous_);
  previous_ = nullptr;
}
