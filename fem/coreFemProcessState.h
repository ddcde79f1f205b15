// The analysis's process-wide state, in one place: what the analysis keeps
// beyond one call and shares across every analysis object of the process.
// Nothing else in the analysis is process-wide: the solver's search position
// and every result live in their objects. Each field is atomic, so calls on
// several threads never race on it (the run lock serialises whole analyses).
#pragma once

#include <atomic>
#include <cstdint>

struct coreFemProcessState {
  // 0 until a message was shown or a question answered No with flag 1
  // (coreMessageBox.h); nothing in the module reads it.
  std::atomic<int16_t> messageLatch{0};
  // The word kept beside the latch, cleared with it.
  std::atomic<int16_t> messageLatchState{0};
  // The result of the last MaxAbsKept (SolverSupport.h).
  std::atomic<double> lastMaxAbsKept{0.0};
};

// The one instance of the process.
coreFemProcessState& FemProcessState();
