// Recursion depth guards of the mesher's recursive segment operations.
//
// Each guarded operation makes one guard on entry; the guard counts one level
// on its mesher's counter and takes it back when destroyed. Entering with the
// counter already above MH_MaxRecursionDepth (so the 152nd nested activation)
// ends the attempt: MH_Abort with reason RecursionTooDeep and the operation's
// name. The four counters are independent.
#pragma once

#include <cstdint>

#include "mesh/delaunay/MH_Abort.h"

class MH_Mesher;

inline constexpr int16_t MH_MaxRecursionDepth = 150;

// The guard for one counter of the mesher (a pointer to member).
template <int16_t MH_Mesher::*Counter>
class MH_DepthGuard {
 public:
  // m may be null (then nothing is counted); where names the guarded
  // operation (a string literal) for the abort.
  MH_DepthGuard(MH_Mesher* m, const char* where) : mesher(m) {
    if (!mesher) return;
    const int16_t old = mesher->*Counter;
    mesher->*Counter = static_cast<int16_t>(old + 1);
    if (old > MH_MaxRecursionDepth) MH_Fail(MH_AbortReason::RecursionTooDeep, where);
  }
  ~MH_DepthGuard() {
    if (mesher) mesher->*Counter = static_cast<int16_t>(mesher->*Counter - 1);
  }
  MH_DepthGuard(const MH_DepthGuard&) = delete;
  MH_DepthGuard& operator=(const MH_DepthGuard&) = delete;

 private:
  MH_Mesher* mesher;
};
