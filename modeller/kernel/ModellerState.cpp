#include "modeller/kernel/ModellerState.h"

ModellerProcessState& ModellerState() {
  static ModellerProcessState state;
  return state;
}

void SetStorageFactory(ModNodeStorageFactory* factory) { ModellerState().storageFactory = factory; }

ModNodeStorageFactory* GetStorageFactory() { return ModellerState().storageFactory; }

Point3D* ModZeroPoint() {
  static Point3D zero;
  zero = Point3D();
  return &zero;
}
