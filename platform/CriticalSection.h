// Recursive critical section with an owner: the thread holding it may enter
// again; each Enter is matched by a Leave. The owner and the depth are written
// only by the holder and may be read from any thread.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/ComTypes.h"

class VK_PLATFORM_API CriticalSection {
 public:
  // Blocks until the section is free or held by this thread; depth + 1.
  void Enter();
  // True (and entered) when the section was free or already held by this
  // thread; false without waiting otherwise.
  bool TryEnter();
  // Depth - 1, releasing the section at depth 0. A Leave by a thread that does
  // not hold the section is a caller fault: asserted, and ignored in release.
  void Leave();
  // True when the calling thread holds the section.
  bool IsOwnedByCurrentThread() const;
  // Entries not yet left by the holder (0 when free).
  int Depth() const { return depth_.load(std::memory_order_acquire); }

 private:
  std::recursive_mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  std::atomic<int> depth_{0};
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
