/*
 * Keeps the process-wide state in a function-local static, built on the first call, and gives
 * accessors into it.
 */
#include "modeller/kernel/ModellerState.h"

ModellerProcessState& ModellerState() {
  static ModellerProcessState state;
  return state;
}

void SetStorageFactory(ModNodeStorageFactory* factory) { ModellerState().storageFactory = factory; }

ModNodeStorageFactory* GetStorageFactory() { return ModellerState().storageFactory; }

Point3D* ModZeroPoint() {
  Point3D& zero = ModellerState().zeroPoint;
  zero = Point3D();
  return &zero;
}
