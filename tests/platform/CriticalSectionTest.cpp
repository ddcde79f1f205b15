/*
 * Tests CriticalSection as a recursive lock: the owning thread may enter again and Depth counts
 * the nesting, while other threads see the depth but not ownership and wait in Enter until the
 * count reaches zero.
 */
#include "platform/CriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(CriticalSection, NestsOnOneThreadAndExcludesOthers) {
  CriticalSection cs;
  EXPECT_EQ(cs.Depth(), 0);
  EXPECT_FALSE(cs.IsOwnedByCurrentThread());
  cs.Enter();
  {
    CriticalSectionLock nested(cs);
    EXPECT_EQ(cs.Depth(), 2);
    EXPECT_TRUE(cs.TryEnter());  // re-entry by the holder
    EXPECT_EQ(cs.Depth(), 3);
    cs.Leave();
  }
  EXPECT_EQ(cs.Depth(), 1);
  EXPECT_TRUE(cs.IsOwnedByCurrentThread());

  // Another thread sees the holder's state, cannot try-enter, and blocks in
  // Enter until the last Leave.
  std::atomic<bool> entered{false};
  bool otherSawOwner = true, otherTryEnter = true;
  int otherSawDepth = 0;
  std::thread other([&] {
    otherSawOwner = cs.IsOwnedByCurrentThread();
    otherSawDepth = cs.Depth();
    otherTryEnter = cs.TryEnter();
    cs.Enter();
    entered = true;
    EXPECT_EQ(cs.Depth(), 1);
    EXPECT_TRUE(cs.IsOwnedByCurrentThread());
    cs.Leave();
  });
  // The sleep gives the other thread time to reach Enter; entered still being false shows it is
  // blocked, not merely late.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(entered);
  cs.Leave();
  other.join();
  EXPECT_TRUE(entered);
  EXPECT_FALSE(otherSawOwner);
  // Depth is readable from any thread: the other thread saw the owner's count of 1.
  EXPECT_EQ(otherSawDepth, 1);
  EXPECT_FALSE(otherTryEnter);
  EXPECT_EQ(cs.Depth(), 0);
  EXPECT_FALSE(cs.IsOwnedByCurrentThread());
}

}  // namespace
