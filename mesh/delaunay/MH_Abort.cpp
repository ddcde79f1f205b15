/*
 * Builds the mesher's abort value and its message text once, when it is made; MH_Fail throws it.
 * The stored text lets what() answer without allocating.
 */
#include "mesh/delaunay/MH_Abort.h"

#include <cmath>
#include <cstdio>

const char* MH_AbortReasonText(MH_AbortReason reason) {
  switch (reason) {
    case MH_AbortReason::RecursionTooDeep: return "recursion too deep";
    case MH_AbortReason::PointBudgetSpent: return "point budget spent";
    case MH_AbortReason::StorageExhausted: return "storage exhausted";
    case MH_AbortReason::Inconsistent: return "inconsistent triangulation";
    case MH_AbortReason::Precision: return "precision failure";
    case MH_AbortReason::CheckFailed: return "check failed";
    case MH_AbortReason::Unexpected: return "unexpected exception";
  }
  // Reached only for a value outside the enumerators.
  return "unknown";
}

MH_Abort::MH_Abort(MH_AbortReason reason, const char* where, double x, double y)
    : reason_(reason), where_(where ? where : "?"), x_(x), y_(y) {
  // The point is left out only when both coordinates are NaN; %.17g prints doubles at full
  // precision, and snprintf cuts the text to the 192-byte buffer.
  if (std::isnan(x) && std::isnan(y))
    std::snprintf(message_, sizeof message_, "%s in %s", MH_AbortReasonText(reason), where_);
  else
    std::snprintf(message_, sizeof message_, "%s in %s at (%.17g, %.17g)", MH_AbortReasonText(reason), where_, x,
                  y);
}

void MH_Fail(MH_AbortReason reason, const char* where, double x, double y) {
  throw MH_Abort(reason, where, x, y);
}
