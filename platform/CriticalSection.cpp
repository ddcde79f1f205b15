/*
 * Tracks the holder of a std::recursive_mutex. Enter and TryEnter record the owner and raise
 * depth_ after locking, and Leave lowers depth_. On the last exit Leave clears the owner before
 * unlocking, so the next holder's store is never overwritten.
 */
#include "platform/CriticalSection.h"

#include <cassert>

void CriticalSection::Enter() {
  mutex_.lock();
  owner_.store(std::this_thread::get_id(), std::memory_order_release);
  depth_.fetch_add(1, std::memory_order_acq_rel);
}

bool CriticalSection::TryEnter() {
  if (!mutex_.try_lock()) return false;
  owner_.store(std::this_thread::get_id(), std::memory_order_release);
  depth_.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

void CriticalSection::Leave() {
  if (!IsOwnedByCurrentThread()) {
    // Unlocking a mutex this thread does not hold is undefined behaviour.
    assert(!"CriticalSection::Leave without a matching Enter");
    return;
  }
  if (depth_.fetch_sub(1, std::memory_order_acq_rel) == 1) owner_.store(std::thread::id{}, std::memory_order_release);
  mutex_.unlock();
}

bool CriticalSection::IsOwnedByCurrentThread() const {
  return owner_.load(std::memory_order_acquire) == std::this_thread::get_id();
}
