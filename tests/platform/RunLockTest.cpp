#include "platform/RunLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(RunLock, NestsOnOneThread) {
  EXPECT_FALSE(RunLock::HeldByCurrentThread());
  {
    RunLock outer;
    {
      RunLock nested;  // a run inside a run on the same thread must not block
      EXPECT_TRUE(RunLock::HeldByCurrentThread());
    }
    EXPECT_TRUE(RunLock::HeldByCurrentThread());
    bool otherSees = true;
    std::thread([&] { otherSees = RunLock::HeldByCurrentThread(); }).join();
    EXPECT_FALSE(otherSees);
  }
  EXPECT_FALSE(RunLock::HeldByCurrentThread());
}

// Runs on several threads never overlap: each run checks that it is alone
// while it holds the lock.
TEST(RunLock, SerialisesRunsAcrossThreads) {
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> runs{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        RunLock lock;
        if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
        std::this_thread::yield();
        inside.fetch_sub(1);
        runs.fetch_add(1);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(runs.load(), 800);
}

}  // namespace
