// Physical memory available to this process: the smaller of MemAvailable in
// /proc/meminfo and the room left under the cgroup memory limit. A provider can
// be injected for tests.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/ComTypes.h"

struct MemoryStatus {
  uint64_t totalPhysical = 0;      // bytes
  uint64_t availablePhysical = 0;  // bytes
};

// Fills `out`; false when nothing could be read (out then holds zeros).
VK_PLATFORM_API bool GetMemoryStatus(MemoryStatus* out);
// Replaces the reader (tests); an empty function restores the real one.
VK_PLATFORM_API void SetMemoryStatusProvider(std::function<bool(MemoryStatus*)> provider);
