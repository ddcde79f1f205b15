#pragma once
// The process-wide modeller lock, entered only through its scope guard, and
// the scoped switch that stops edge copies from carrying their edge text.
//
// ModObjectAccessLock is recursive: the thread that holds it may take further
// guards, each entering once more; another thread blocks in the guard's
// constructor until the holder has ended all of its guards. The owner is a
// thread identity and the depth belongs to that owner: a Leave from any other
// thread is refused (ModLockResult::NotOwner) and changes nothing, so a guard
// ended on the wrong thread cannot corrupt the depth or free the lock under
// its holder.
//
// The owner record (the outermost guard and its thread) is written only while
// the lock is held.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// Call sites that take the lock (the guard's reason code).
namespace ModLockReason {
inline constexpr std::int32_t MeshDestructor = 1;
inline constexpr std::int32_t MeshSave = 2;
inline constexpr std::int32_t MeshLoad = 3;
inline constexpr std::int32_t MeshCopyTo = 4;
inline constexpr std::int32_t ReferenceDestructor = 5;
inline constexpr std::int32_t ReferenceSave = 6;
inline constexpr std::int32_t ReferenceLoad = 7;
inline constexpr std::int32_t ReferenceCopyTo = 8;
inline constexpr std::int32_t ModificationDestructor = 9;
inline constexpr std::int32_t ModificationSave = 10;
inline constexpr std::int32_t ModificationLoad = 11;
inline constexpr std::int32_t ModificationCopyTo = 12;
inline constexpr std::int32_t ObjectEdit = 13;  // heap guard kept by a ModObject during an edit
inline constexpr std::int32_t MeshPrepConstructor = 501;
inline constexpr std::int32_t MeshPrepPrepare = 502;
}  // namespace ModLockReason

enum class ModLockResult {
  Ok,
  NotOwner,  // the calling thread does not hold the lock: refused, nothing changed
};

class ModObjectAccessCriticalStarter;

class ModObjectAccessLock {
 public:
  ModObjectAccessLock() = default;
  ModObjectAccessLock(const ModObjectAccessLock&) = delete;
  ModObjectAccessLock& operator=(const ModObjectAccessLock&) = delete;

  // Depth 0 and no owner; only meaningful while no thread holds the lock
  // (module start-up). Destroy is its counterpart at unload.
  void Init();
  void Destroy();

  // Blocks until the lock is free or held by this thread, then depth + 1.
  // The reason is accepted and not used.
  void Enter(std::int32_t reason);
  // Depth - 1, freeing the lock at 0; NotOwner (nothing changed) when the
  // calling thread does not hold it.
  ModLockResult Leave(std::int32_t reason);

  // Entries not yet left by the holder (0 when free).
  std::int32_t Depth() const;
  bool IsHeldByCurrentThread() const;
  // The owner record: the outermost guard and its thread (null and an empty
  // id when no guard holds the lock).
  const ModObjectAccessCriticalStarter* OwnerStarter() const;
  std::thread::id OwnerThread() const;

 private:
  friend class ModObjectAccessCriticalStarter;

  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::thread::id owner_;  // the thread holding the lock
  std::int32_t depth_ = 0;
  const ModObjectAccessCriticalStarter* ownerStarter_ = nullptr;
  std::thread::id ownerThread_;
};

// Scope guard of the modeller lock. The constructor enters the process lock
// (ModellerState().lock) and, when no owner is recorded, records the calling
// thread and itself; the destructor clears the record when it is the owner
// starter and leaves the lock. Guards end in reverse order of creation on the
// thread that created them; the edit guard (reason 13) lives on the heap and
// must be deleted on its creating thread (elsewhere it is refused).
class ModObjectAccessCriticalStarter {
 public:
  explicit ModObjectAccessCriticalStarter(std::int32_t reason);
  virtual ~ModObjectAccessCriticalStarter();
  ModObjectAccessCriticalStarter(const ModObjectAccessCriticalStarter&) = delete;
  ModObjectAccessCriticalStarter& operator=(const ModObjectAccessCriticalStarter&) = delete;

  // Leaves the lock before the guard ends. Ok once; NotOwner (the guard still
  // holds its entry) when called on another thread than the creating one; a
  // second Release answers Ok without leaving again.
  ModLockResult Release();
  std::int32_t Reason() const { return reason_; }

 private:
  std::int32_t reason_;
  bool held_ = true;
};

// While a scope with block = true lives, DefEdge copies drop their edge text.
// Scopes nest: each end restores the value its start found.
class LinearSupportCopyingBlockerScope {
 public:
  explicit LinearSupportCopyingBlockerScope(bool block);
  virtual ~LinearSupportCopyingBlockerScope();
  LinearSupportCopyingBlockerScope(const LinearSupportCopyingBlockerScope&) = delete;
  LinearSupportCopyingBlockerScope& operator=(const LinearSupportCopyingBlockerScope&) = delete;

 private:
  std::int32_t previous_;
};

// The blocker flag (false unless a scope with block = true lives).
bool IsLinearSupportCopyingBlocked();
