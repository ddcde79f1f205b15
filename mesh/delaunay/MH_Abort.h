// The Delaunay mesher's abort: how a meshing attempt ends when it cannot go
// on, as a value that says why and where.
//
// The mesher throws MH_Abort (by value) from its internal-error paths, its
// precision failures, its recursion guards, a spent point budget, exhausted
// storage and a failed debug check; the regular-mesh driver catches it,
// answers its aborted code (100) and keeps the abort for its caller. A
// mesher that threw is not used again, only deleted.
#pragma once

#include <cstdint>
#include <exception>
#include <limits>

enum class MH_AbortReason : int16_t {
  RecursionTooDeep = 1,  // a guarded recursive operation nested beyond MH_MaxRecursionDepth
  PointBudgetSpent = 2,  // a vertex was needed with the point budget (SteinerLeft) spent
  StorageExhausted = 3,  // a pool or working array could not grow
  Inconsistent = 4,      // the triangulation contradicts itself (an internal error)
  Precision = 5,         // a computed point that the arithmetic cannot place
  CheckFailed = 6,       // a debug check after a step found a fault
  Unexpected = 7,        // another exception reached the driver
};

// Text of a reason ("recursion too deep", ...).
const char* MH_AbortReasonText(MH_AbortReason reason);

class MH_Abort : public std::exception {
 public:
  // where: the operation that ended the attempt (a string literal, not
  // owned); (x, y): the point involved, NaN when there is none.
  MH_Abort(MH_AbortReason reason, const char* where,
           double x = std::numeric_limits<double>::quiet_NaN(),
           double y = std::numeric_limits<double>::quiet_NaN());

  MH_AbortReason Reason() const { return reason_; }
  const char* Where() const { return where_; }
  double X() const { return x_; }
  double Y() const { return y_; }
  // "<reason> in <where> at (x, y)", the point left out when there is none.
  const char* what() const noexcept override { return message_; }

 private:
  MH_AbortReason reason_;
  const char* where_;
  double x_, y_;
  char message_[192];
};

// Throws MH_Abort(reason, where, x, y).
[[noreturn]] void MH_Fail(MH_AbortReason reason, const char* where,
                          double x = std::numeric_limits<double>::quiet_NaN(),
                          double y = std::numeric_limits<double>::quiet_NaN());
