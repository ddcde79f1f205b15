// The process-wide run lock: one meshing or analysis at a time in the process
// until the run state is per run.
//
// Mesh generation, the analysis and any other whole run read and write
// process-wide run state (engine slots, the current structure, switches), so
// two runs started by different threads of a host would corrupt each other.
// Each such run holds a RunLock for its whole duration. The lock is recursive:
// a run that starts a nested run on the same thread (an analysis that meshes
// first) takes it again without blocking. It lives in the platform library, so
// the module and every host that links the platform share the one instance.
#pragma once

#include "platform/PlatformApi.h"

class VK_PLATFORM_API RunLock {
 public:
  // Blocks until no other thread holds the run lock, then holds it (again, at
  // a deeper level, when this thread already holds it).
  RunLock();
  // Releases one level; the lock is free once the outermost guard is gone.
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // True when the calling thread holds the run lock at any depth (for
  // assertions in code that must only run inside a run).
  static bool HeldByCurrentThread();
};
