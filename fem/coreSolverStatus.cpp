/*
 * Maps each solver status to the short name used in messages.
 */
#include "fem/coreSolverStatus.h"

const char* SolverStatusName(coreSolverStatus status) {
  switch (status) {
    case coreSolverStatus::success:
      return "success";
    case coreSolverStatus::notFactorized:
      return "not factorised";
    case coreSolverStatus::invalidInput:
      return "invalid input";
    case coreSolverStatus::outOfMemory:
      return "out of memory";
    case coreSolverStatus::numericalIssue:
      return "numerical issue";
    case coreSolverStatus::ioFailure:
      return "paging file I/O failure";
  }
  // Reached only for a value outside the listed enumerators.
  return "unknown";
}
