/*
 * Unit tests for the solver support helpers: chunked zero-fill and copy, file access and length
 * checks, small vector and index utilities, and heap wrappers. Each test calls a helper directly
 * on hand-made input and checks both its result and any memory past the requested range.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fem/SolverSupport.h"

TEST(SolverSupport, ChunkedFillAndCopyStopAtTheCount) {
  // The sizes cover zero, one, both sides of 65536 and a multiple of 65535 plus 17, so a slip at a
  // chunk boundary shows up.
  for (int64_t bytes : {int64_t{0}, int64_t{1}, int64_t{65535}, int64_t{65536}, int64_t{3 * 65535 + 17}}) {
    SCOPED_TRACE(bytes);
    // Eight extra bytes preset to 0xAB act as a guard: any write past `bytes` changes them.
    std::vector<unsigned char> buffer(static_cast<size_t>(bytes) + 8, 0xAB);
    FillZeroInChunks(buffer.data(), bytes);
    for (int64_t i = 0; i < bytes; ++i) ASSERT_EQ(buffer[static_cast<size_t>(i)], 0);
    for (size_t i = static_cast<size_t>(bytes); i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xAB);

    std::vector<unsigned char> source(static_cast<size_t>(bytes) + 8);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i * 7);
    std::vector<unsigned char> target(source.size(), 0xCD);
    CopyInChunks(target.data(), source.data(), bytes);
    for (int64_t i = 0; i < bytes; ++i) ASSERT_EQ(target[static_cast<size_t>(i)], source[static_cast<size_t>(i)]);
    for (size_t i = static_cast<size_t>(bytes); i < target.size(); ++i) ASSERT_EQ(target[i], 0xCD);
  }
}

TEST(SolverSupport, FileChecks) {
  EXPECT_EQ(FileAccessMode(""), 0);
  EXPECT_EQ(FileAccessMode(nullptr), 0);
  EXPECT_EQ(FileAccessMode("/nonexistent/skyline/file"), 0);
  EXPECT_EQ(FileLength("/nonexistent/skyline/file"), -1);
  char path[] = "/tmp/skylineSupportXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "12345", 5), 5);
  close(fd);
  // The mode is 2 for a writable file, 1 once chmod makes it read-only, and 0 for a missing path.
  EXPECT_EQ(FileAccessMode(path), 2);
  EXPECT_EQ(FileLength(path), 5);
  chmod(path, 0400);
  if (geteuid() != 0) EXPECT_EQ(FileAccessMode(path), 1);  // root may write anything
  unlink(path);
}

TEST(SolverSupport, VectorHelpers) {
  const double v[] = {-5.0, 3.0, 4.0, -1.0};
  // 25 + 9 + 16 + 1 = 51.
  EXPECT_EQ(DotProduct(v, v, 4), 51.0);
  EXPECT_EQ(MaxAbs(v, 4), 5.0);
  EXPECT_EQ(MaxAbs(v, 0), 0.0);
  // Starts from -5 with its sign; |3| and |4| are larger in turn.
  EXPECT_EQ(MaxAbsKept(v, 4), 4.0);
  EXPECT_EQ(LastMaxAbsKept(), 4.0);
  // Only -5 and 4 have a magnitude above 3.0, so 3.0 itself is not counted.
  EXPECT_EQ(CountAbove(4, v, 3.0), 2);
  EXPECT_STREQ(DofName(0), "UX");
  EXPECT_STREQ(DofName(5), "RZ");
  EXPECT_STREQ(DofName(6), "");

  const double values[] = {0.0, 3.0, 1.0, 2.0};  // 1-based
  int16_t index[4] = {};
  // Ascending by value, 1.0 at index 2, 2.0 at 3 and 3.0 at 1 give the order 2, 3, 1.
  EXPECT_EQ(SortIndicesByValue(index, 3, values), 3);
  EXPECT_EQ(index[1], 2);
  EXPECT_EQ(index[2], 3);
  EXPECT_EQ(index[3], 1);

  double m[4] = {1.0, 2.0, 3.0, 4.0};  // columns (a, b) and (c, d)
  // In this column layout m[2] is the upper entry, so its 3.0 is copied into the lower entry m[1].
  EXPECT_EQ(MirrorUpperTriangle(m, 2), 1);
  EXPECT_EQ(m[1], 3.0);
  EXPECT_EQ(m[2], 3.0);
}

TEST(SolverSupport, HeapWrappers) {
  EXPECT_EQ(HeapAllocZeroed(0, 8), nullptr);
  EXPECT_EQ(HeapAllocZeroed(-3, 8), nullptr);
  EXPECT_EQ(HeapAllocZeroed(4, 0), nullptr);
  EXPECT_EQ(HeapAllocZeroed(INT64_MAX, 16), nullptr);  // the product overflows
  EXPECT_EQ(HeapAllocBytes(0), nullptr);
  auto* p = static_cast<double*>(HeapAllocZeroed(4, sizeof(double)));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[3], 0.0);
  p[3] = 2.5;
  // Growing the block keeps the value already written at p[3].
  auto* q = static_cast<double*>(HeapResize(p, 64 * sizeof(double)));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q[3], 2.5);
  EXPECT_EQ(HeapResize(q, 0), nullptr);
  EXPECT_EQ(HeapResize(nullptr, 8), nullptr);
  HeapFreeBlock(q);
  HeapFreeBlock(nullptr);
}
