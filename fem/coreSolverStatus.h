// Outcome of a step of the skyline solver (numbering and factorisation, or one
// solution), kept by the solver front so the caller can ask after each step
// (coreSkylineSolver::Info), in the manner of a dense solver's info().
#pragma once

#include <cstdint>

enum class coreSolverStatus : int32_t {
  success = 0,
  notFactorized = 1,   // a solution asked for without a good factorisation
  invalidInput = 2,    // counts the equation table cannot hold, or an element matrix of the wrong size
  outOfMemory = 3,     // the profile does not fit in memory, or a list could not be allocated
  numericalIssue = 4,  // a zero diagonal or pivot, a negative or non-finite pivot, too few digits
  ioFailure = 5,       // the paging file could not be opened, read or written
};

// Short name of a status ("success", "numerical issue", ...).
const char* SolverStatusName(coreSolverStatus status);
