#include "mesh/engines/ObjAnalAcceleratorScope.h"

ObjAnalAcceleratorScope::ObjAnalAcceleratorScope(ExtStructureInterface* s)
    : ExtStructureInterfacScope(s), accelerator_(new ObjAnalAccelerator()) {}

ObjAnalAcceleratorScope::~ObjAnalAcceleratorScope() {
  // Never leave the current pointer naming the accelerator being destroyed.
  if (ObjAnalAccelerator::Current() == accelerator_) ObjAnalAccelerator::SetCurrent(nullptr);
  delete accelerator_;
}
