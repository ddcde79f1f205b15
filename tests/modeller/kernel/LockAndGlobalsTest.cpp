/*
 * Tests the process-wide modeller state: the object access lock reached through ModellerState, the
 * linear-support copying blocker, the contour registry, the snapped point comparator and the
 * tolerance helpers. ModObjectAccessCriticalStarter takes the lock on construction and gives it
 * back at the end of its scope or on Release. The lock is re-entrant on one thread, records the
 * first starter and its thread, makes other threads wait, and refuses release from a thread that
 * does not own it. Because all the tests share this global state, each one returns the depth and
 * the switches to their starting values.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "geometry/GeomTolerance.h"
#include "modeller/kernel/ModContour.h"
#include "modeller/kernel/ModObjectAccessLock.h"
#include "modeller/kernel/ModPointCompare.h"
#include "modeller/kernel/ModellerState.h"

namespace {

// Every test reaches the same lock through ModellerState.
ModObjectAccessLock& Lock() { return ModellerState().lock; }

TEST(ModellerLock, NestsOnOneThreadWithOwnerRecord) {
  EXPECT_EQ(Lock().Depth(), 0);
  {
    ModObjectAccessCriticalStarter outer(ModLockReason::MeshSave);
    EXPECT_EQ(Lock().Depth(), 1);
    EXPECT_EQ(Lock().OwnerStarter(), &outer);
    EXPECT_EQ(Lock().OwnerThread(), std::this_thread::get_id());
    {
      // A nested starter only deepens the count; the owner remains the outer starter.
      ModObjectAccessCriticalStarter inner(ModLockReason::MeshLoad);
      EXPECT_EQ(Lock().Depth(), 2);
      EXPECT_EQ(Lock().OwnerStarter(), &outer);
    }
    EXPECT_EQ(Lock().Depth(), 1);
    EXPECT_EQ(Lock().OwnerStarter(), &outer);
  }
  EXPECT_EQ(Lock().Depth(), 0);
  EXPECT_EQ(Lock().OwnerStarter(), nullptr);
  // A default thread id means no thread holds the lock.
  EXPECT_EQ(Lock().OwnerThread(), std::thread::id());
}

TEST(ModellerLock, AnotherThreadWaitsForTheHolder) {
  std::atomic<bool> entered{false};
  std::thread other;
  {
    ModObjectAccessCriticalStarter guard(ModLockReason::MeshPrepPrepare);
    // This starter blocks while guard holds the lock, so entered stays false through the 50 ms
    // wait.
    other = std::thread([&] {
      ModObjectAccessCriticalStarter g(ModLockReason::MeshPrepConstructor);
      entered = true;
      EXPECT_EQ(Lock().Depth(), 1);
      // Once inside, the thread holds depth 1 with its own starter recorded as owner.
      EXPECT_EQ(Lock().OwnerStarter(), &g);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered);
    EXPECT_EQ(Lock().Depth(), 1);
  }
  // Leaving the scope released guard and let the other thread in; join waits for it to finish.
  other.join();
  EXPECT_TRUE(entered);
  EXPECT_EQ(Lock().Depth(), 0);
}

TEST(ModellerLock, ReleaseOnAnotherThreadIsRefused) {
  // The edit guard lives on the heap; ending it on a foreign thread must not
  // touch the depth or free the lock under its holder.
  auto edit = std::make_unique<ModObjectAccessCriticalStarter>(ModLockReason::ObjectEdit);
  ModLockResult foreign = ModLockResult::Ok;
  std::thread([&] {
    // From a thread that is not the owner, both Release and a direct Leave answer NotOwner and
    // change nothing.
    foreign = edit->Release();
    EXPECT_EQ(Lock().Leave(ModLockReason::ObjectEdit), ModLockResult::NotOwner);
  }).join();
  EXPECT_EQ(foreign, ModLockResult::NotOwner);
  EXPECT_EQ(Lock().Depth(), 1);
  EXPECT_TRUE(Lock().IsHeldByCurrentThread());
  EXPECT_EQ(edit->Release(), ModLockResult::Ok);
  EXPECT_EQ(Lock().Depth(), 0);
  EXPECT_EQ(edit->Release(), ModLockResult::Ok);  // once only
  EXPECT_EQ(Lock().Depth(), 0);
  // Destroying the already released starter does not leave the lock a second time.
  edit.reset();
  EXPECT_EQ(Lock().Depth(), 0);
}

TEST(ModellerGlobals, BlockerScopesNest) {
  EXPECT_FALSE(IsLinearSupportCopyingBlocked());
  {
    // Each scope restores the state that held before it, so false inside true goes back to true.
    LinearSupportCopyingBlockerScope outer(true);
    {
      LinearSupportCopyingBlockerScope inner(true);
      EXPECT_TRUE(IsLinearSupportCopyingBlocked());
    }
    EXPECT_TRUE(IsLinearSupportCopyingBlocked());
    {
      LinearSupportCopyingBlockerScope off(false);
      EXPECT_FALSE(IsLinearSupportCopyingBlocked());
    }
    EXPECT_TRUE(IsLinearSupportCopyingBlocked());
  }
  EXPECT_FALSE(IsLinearSupportCopyingBlocked());
}

TEST(ModellerGlobals, ContoursLeaveTheRegistry) {
  ModContourRegistry& r = ModellerState().contours;
  const std::size_t before = r.Count();
  // The contours are registered by hand, and deleting one takes it out of the registry.
  auto* a = new ModContour;
  auto* b = new ModContour;
  r.Add(a);
  r.Add(b);
  EXPECT_EQ(r.Count(), before + 2);
  delete a;  // removes itself
  EXPECT_EQ(r.Count(), before + 1);
  EXPECT_FALSE(r.Contains(a));
  EXPECT_TRUE(r.Contains(b));
  delete b;
  EXPECT_EQ(r.Count(), before);
}

// A contour that counts its deletions.
class CountedContour : public ModContour {
 public:
  explicit CountedContour(int* deleted) : deleted_(deleted) {}
  // Bumps the caller's counter, so the test can see which contours were deleted.
  ~CountedContour() override { ++*deleted_; }

 private:
  int* deleted_;
};

TEST(ModellerGlobals, RegistryDeletesWhatIsStillListedAtShutdown) {
  // A registry of its own stands in for the process one at unload.
  int deleted = 0;
  auto registry = std::make_unique<ModContourRegistry>();
  auto* removed = new CountedContour(&deleted);
  registry->Add(new CountedContour(&deleted));
  registry->Add(removed);
  registry->Add(new CountedContour(&deleted));
  // Remove unlists the contour without deleting it.
  registry->Remove(removed);
  ASSERT_EQ(registry->Count(), 2u);
  registry.reset();
  EXPECT_EQ(deleted, 2) << "each listed contour once, the removed one not";
  delete removed;
  EXPECT_EQ(deleted, 3);
}

TEST(ModellerGlobals, SnappedComparator) {
  // The comparator snaps coordinates to the 1.0 grid and answers true when the first point is
  // larger, deciding by x, then y, then z. Here 0.6 snaps to 1 and 0.4 to 0, while 0.2 and 0.4
  // both snap to 0, which leaves a tie.
  const ComparePointsSnapped cmp{1.0};
  EXPECT_TRUE(cmp(Point3D(0.6, 0, 0), Point3D(0.4, 0, 0)));
  EXPECT_FALSE(cmp(Point3D(0.4, 0, 0), Point3D(0.6, 0, 0)));
  EXPECT_FALSE(cmp(Point3D(0.2, 5, 0), Point3D(0.4, 5, 0)));
  EXPECT_FALSE(cmp(Point3D(0.4, 5, 0), Point3D(0.2, 5, 0)));
  EXPECT_TRUE(cmp(Point3D(10, 0, 0), Point3D(0, 9, 9)));   // far in x decides
  EXPECT_TRUE(cmp(Point3D(0, 0, 1), Point3D(0, 0, 0)));    // z last
  // SnapToGrid rounds to the nearest multiple: -0.4 / 0.5 = -0.8 rounds to -1, which gives -0.5.
  EXPECT_EQ(SnapToGrid(2.5, 1.0), 3.0);
  EXPECT_EQ(SnapToGrid(-0.4, 0.5), -0.5);
}

TEST(ModellerGlobals, ToleranceFunctions) {
  ASSERT_EQ(GetGeomTolerance(), 1e-10);
  // A gap of 0.5e-8 counts as equal and 2e-8 does not, so this check uses a margin far wider than
  // the 1e-10 tolerance.
  EXPECT_TRUE(PointsEqualWithinTolerance(Point3D(0, 0, 0), Point3D(0.5e-8, 0, 0)));
  EXPECT_FALSE(PointsEqualWithinTolerance(Point3D(0, 0, 0), Point3D(0, 2e-8, 0)));
  // The results are 0.01 for 0.04 and 10 for 5, and zero falls back to GetGeomTolerance without
  // changing it.
  EXPECT_EQ(NormalisedTolerance(0.04), 0.01);
  EXPECT_EQ(NormalisedTolerance(5.0), 10.0);
  EXPECT_EQ(NormalisedTolerance(0.0), GetGeomTolerance());
  EXPECT_EQ(GetGeomTolerance(), 1e-10);  // untouched
  EXPECT_EQ(ModZeroPoint()->x, 0.0);
  // A write through the returned pointer does not reach the next call, so the zero point stays at
  // zero.
  ModZeroPoint()->x = 5.0;
  EXPECT_EQ(ModZeroPoint()->x, 0.0);
}

}  // namespace
