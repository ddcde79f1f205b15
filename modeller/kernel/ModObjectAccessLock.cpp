/*
 * Implements a recursive lock owned by one thread at a time, a scope guard that enters the
 * process-wide lock, and a scope that saves and restores a process-wide blocker flag. Enter waits
 * on freed_ until the lock is free or already owned by the caller. Leave wakes every waiter when
 * the depth returns to 0. The guard, as a friend, uses the lock's private mutex and owner record.
 * It clears the record while it still holds its entry and only then calls Leave.
 */
#include "modeller/kernel/ModObjectAccessLock.h"

#include "modeller/kernel/ModellerState.h"

void ModObjectAccessLock::Init() {
  std::lock_guard<std::mutex> g(mutex_);
  // With a non-zero depth, resetting owner_ would make the holder's own Leave be refused, so Init
  // changes nothing in that case.
  if (depth_ != 0) return;  // held: a running holder keeps its state
  owner_ = std::thread::id();
  ownerStarter_ = nullptr;
  ownerThread_ = std::thread::id();
}

void ModObjectAccessLock::Destroy() { Init(); }

void ModObjectAccessLock::Enter(std::int32_t /*reason*/) {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> g(mutex_);
  // The predicate lets the owning thread enter again without waiting and is rechecked after
  // spurious wake-ups; any other thread sleeps until a Leave brings depth_ to 0.
  freed_.wait(g, [&] { return depth_ == 0 || owner_ == self; });
  owner_ = self;
  ++depth_;
}

ModLockResult ModObjectAccessLock::Leave(std::int32_t /*reason*/) {
  std::unique_lock<std::mutex> g(mutex_);
  if (depth_ == 0 || owner_ != std::this_thread::get_id()) return ModLockResult::NotOwner;
  if (--depth_ == 0) {
    owner_ = std::thread::id();
    // Unlocking before notify_all lets the woken threads take mutex_ at once instead of blocking
    // on it again.
    g.unlock();
    freed_.notify_all();
  }
  return ModLockResult::Ok;
}

std::int32_t ModObjectAccessLock::Depth() const {
  std::lock_guard<std::mutex> g(mutex_);
  return depth_;
}

bool ModObjectAccessLock::IsHeldByCurrentThread() const {
  std::lock_guard<std::mutex> g(mutex_);
  return depth_ > 0 && owner_ == std::this_thread::get_id();
}

const ModObjectAccessCriticalStarter* ModObjectAccessLock::OwnerStarter() const {
  std::lock_guard<std::mutex> g(mutex_);
  return ownerStarter_;
}

std::thread::id ModObjectAccessLock::OwnerThread() const {
  std::lock_guard<std::mutex> g(mutex_);
  return ownerThread_;
}

ModObjectAccessCriticalStarter::ModObjectAccessCriticalStarter(std::int32_t reason) : reason_(reason) {
  ModObjectAccessLock& lock = ModellerState().lock;
  lock.Enter(reason);
  // Enter has already made this thread the owner, so mutex_ is taken again only to write the
  // record; when no record is present the guard records itself, and a nested guard finds it set
  // and leaves it.
  std::lock_guard<std::mutex> g(lock.mutex_);
  if (lock.ownerThread_ == std::thread::id()) {
    lock.ownerThread_ = std::this_thread::get_id();
    lock.ownerStarter_ = this;
  }
}

ModObjectAccessCriticalStarter::~ModObjectAccessCriticalStarter() { Release(); }

ModLockResult ModObjectAccessCriticalStarter::Release() {
  // held_ lets the destructor call Release again after an explicit Release without leaving the
  // lock a second time.
  if (!held_) return ModLockResult::Ok;
  ModObjectAccessLock& lock = ModellerState().lock;
  {
    std::lock_guard<std::mutex> g(lock.mutex_);
    // Checked before the record is touched, so a call from a thread that does not hold the lock
    // changes neither the record nor the depth.
    if (lock.depth_ == 0 || lock.owner_ != std::this_thread::get_id()) return ModLockResult::NotOwner;
    if (lock.ownerStarter_ == this) {
      lock.ownerStarter_ = nullptr;
      lock.ownerThread_ = std::thread::id();
    }
  }
  const ModLockResult r = lock.Leave(reason_);
  if (r == ModLockResult::Ok) held_ = false;
  return r;
}

LinearSupportCopyingBlockerScope::LinearSupportCopyingBlockerScope(bool block)
    : previous_(ModellerState().linearSupportCopyingBlocked ? 1 : 0) {
  ModellerState().linearSupportCopyingBlocked = block;
}

LinearSupportCopyingBlockerScope::~LinearSupportCopyingBlockerScope() {
  ModellerState().linearSupportCopyingBlocked = previous_ != 0;
}

bool IsLinearSupportCopyingBlocked() { return ModellerState().linearSupportCopyingBlocked; }
