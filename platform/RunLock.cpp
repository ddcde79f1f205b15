#include "platform/RunLock.h"

#include "platform/CriticalSection.h"

namespace {
// Never destroyed: a host thread may still hold or wait for it while static
// objects are torn down at process exit.
CriticalSection& RunSection() {
  static CriticalSection* const section = new CriticalSection;
  return *section;
}
}  // namespace

RunLock::RunLock() { RunSection().Enter(); }

RunLock::~RunLock() { RunSection().Leave(); }

bool RunLock::HeldByCurrentThread() { return RunSection().IsOwnedByCurrentThread(); }
