// Recursive critical section with an owner: the thread holding it may enter
// again; each Enter is matched by a Leave.
#pragma once

#include <mutex>
#include <thread>

#include "platform/ComTypes.h"

class VK_PLATFORM_API CriticalSection {
 public:
  void Enter();
  // True when the section was free or already held by this thread.
  bool TryEnter();
  void Leave();
  // True when the calling thread holds the section.
  bool IsOwnedByCurrentThread() const;
  int Depth() const { return depth_; }

 private:
  std::recursive_mutex mutex_;
  std::thread::id owner_{};
  int depth_ = 0;
};

// Scope guard: enters on construction, leaves on destruction.
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CriticalSection& cs) : cs_(cs) { cs_.Enter(); }
  ~CriticalSectionLock() { cs_.Leave(); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CriticalSection& cs_;
};
