// Physical memory available to this process: the smaller of MemAvailable in
// /proc/meminfo and the room left under the cgroup memory limit. A provider can
// be injected for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ComTypes.h"

struct MemoryStatus {
  uint64_t totalPhysical = 0;      // bytes
  uint64_t availablePhysical = 0;  // bytes
};

// Fills `out`; false when nothing could be read (out then holds zeros).
VK_PLATFORM_API bool GetMemoryStatus(MemoryStatus* out);
// Replaces the reader (tests); an empty function restores the real one.
VK_PLATFORM_API void SetMemoryStatusProvider(std::function<bool(MemoryStatus*)> provider);

// The real reader, over the files below `root` ("" for this system):
// proc/meminfo (MemTotal, MemAvailable), proc/self/cgroup, and for the
// process's cgroup and each ancestor up to the mount point either
// sys/fs/cgroup/<path>/memory.max and memory.current (cgroup v2) or
// sys/fs/cgroup/memory/<path>/memory.limit_in_bytes and memory.usage_in_bytes
// (v1). A cgroup directory missing below the mount point (a container's own
// namespace) is looked up at the mount point instead. Total is the smaller of
// MemTotal and the tightest limit; available the smaller of MemAvailable and
// the least room (limit - usage) on the way up. False when neither meminfo nor
// a limit could be read.
VK_PLATFORM_API bool ReadSystemMemoryStatus(const std::string& root, MemoryStatus* out);
