// Recursion depth guards of the mesher's recursive segment operations, and
// the mesher's abort.
//
// Each guarded operation makes one guard on entry; the guard counts one level
// on its mesher's counter and takes it back when destroyed. Entering with the
// counter already above MH_MaxRecursionDepth (so the 152nd nested activation)
// throws the abort. The four counters are independent.
#pragma once

#include <cstdint>

class MH_Mesher;

inline constexpr int16_t MH_MaxRecursionDepth = 150;

// Ends the current meshing attempt: throws the int 1, which the regular-mesh
// driver catches and reports as code 100. Used by the guards, by internal
// errors and precision failures, and when a pool cannot supply an item.
[[noreturn]] void MH_ThrowDepthExceeded();

// The guard for one counter of the mesher (a pointer to member).
template <int16_t MH_Mesher::*Counter>
class MH_DepthGuard {
 public:
  // m may be null (then nothing is counted). May throw the abort.
  explicit MH_DepthGuard(MH_Mesher* m) : mesher(m) {
    if (!mesher) return;
    const int16_t old = mesher->*Counter;
    mesher->*Counter = static_cast<int16_t>(old + 1);
    if (old > MH_MaxRecursionDepth) MH_ThrowDepthExceeded();
  }
  ~MH_DepthGuard() {
    if (mesher) mesher->*Counter = static_cast<int16_t>(mesher->*Counter - 1);
  }
  MH_DepthGuard(const MH_DepthGuard&) = delete;
  MH_DepthGuard& operator=(const MH_DepthGuard&) = delete;

 private:
  MH_Mesher* mesher;
};
