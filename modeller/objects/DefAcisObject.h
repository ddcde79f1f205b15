#pragma once
// DefAcisObject: a definition type that a host application supplies. The
// modeller objects only recognise it (a run-time type test), read its
// primitive code in the shape tests and its node data when they look for an
// anchor point; everything else is the host's.

#include <cstdint>

#include "modeller/kernel/ModObjectDef.h"

class DefAcisObject : public ModObjectDef {
 public:
  DefAcisObject() = default;
  ~DefAcisObject() override = default;

  // The host object's node data (not owned) and the number of nodes the host
  // reports for it; none by default.
  virtual const void* GetNodeData() { return nullptr; }
  virtual std::int64_t GetNodeDataCount() { return 0; }

  // The host's code of the primitive the definition stands for (see the
  // object's shape tests); 0 none.
  std::int32_t primitiveCode = 0;
};
