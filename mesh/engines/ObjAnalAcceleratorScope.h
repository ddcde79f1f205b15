// A scope that makes a structure provider current (ExtStructureInterfacScope)
// and owns an empty box-separation accelerator for the same span. It neither
// builds nor installs the accelerator; when the accelerator it deletes is the
// current one, the current pointer is cleared. Nothing in the module creates
// one, so the preparation's accelerator tests are skipped.
#pragma once

#include "geometry/ObjAnalAccelerator.h"
#include "mesh/engines/ExtStructureInterface.h"

class ObjAnalAcceleratorScope : public ExtStructureInterfacScope {
 public:
  explicit ObjAnalAcceleratorScope(ExtStructureInterface* s);
  ~ObjAnalAcceleratorScope() override;

  ObjAnalAccelerator* Accelerator() { return accelerator_; }

 private:
  ObjAnalAccelerator* accelerator_;  // owned, deleted in the destructor
};
