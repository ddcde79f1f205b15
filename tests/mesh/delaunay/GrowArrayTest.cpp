/*
 * Tests GrowArray, an array of fixed-size elements with positions counted from 1. Positions that
 * were never written read as a default value. Used is the highest index written, and Capacity
 * grows in whole steps. The cases cover the first allocation, growth, Clear, a change of element
 * size, ranges, Fill, Assign and in-place word arithmetic.
 */
#include "mesh/delaunay/GrowArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// v starts at -1, so a Get that writes nothing shows up as -1 rather than passing as the default
// 0.
int32_t GetInt(const GrowArray& a, uint32_t i) {
  int32_t v = -1;
  a.Get(i, &v);
  return v;
}

TEST(GrowArray, UnwrittenPositionsReadAsDefaultAndFirstWriteAllocatesOneStep) {
  // Element size 4 and step 640: nothing is allocated until the first write.
  GrowArray a(4, 640);
  EXPECT_EQ(GetInt(a, 5), 0);
  EXPECT_EQ(a.Used(), 0u);
  EXPECT_EQ(a.Capacity(), 0u);

  const int32_t v = 77;
  // Writing index 5 sets Used to 5, the highest written index, and not to a count of writes.
  EXPECT_EQ(a.Set(5, &v), 0);
  EXPECT_EQ(a.Used(), 5u);
  EXPECT_EQ(a.Capacity(), 640u);
  EXPECT_EQ(GetInt(a, 5), 77);
  for (uint32_t i : {1u, 4u, 6u, 640u}) EXPECT_EQ(GetInt(a, i), 0) << i;

  // Index 0 stands for nothing.
  const int32_t w = 9;
  // A write to index 0 is dropped: it still reads 0 and Used stays 5.
  a.Set(0, &w);
  EXPECT_EQ(GetInt(a, 0), 0);
  EXPECT_EQ(a.Used(), 5u);
}

TEST(GrowArray, GrowthDoublesAndRoundsUpToTheStepKeepingContents) {
  GrowArray a(4, 640);
  for (uint32_t i = 1; i <= 640; ++i) {
    const int32_t v = int32_t(i * 3);
    a.Set(i, &v);
  }
  ASSERT_EQ(a.Capacity(), 640u);
  const int32_t v = -5;
  a.Set(641, &v);
  // max(641, 1280) = 1280, a multiple of 640, raised by a whole step.
  EXPECT_EQ(a.Capacity(), 1920u);
  for (uint32_t i = 1; i <= 640; ++i) ASSERT_EQ(GetInt(a, i), int32_t(i * 3));
  EXPECT_EQ(GetInt(a, 641), -5);
  // The last grown position, 1920, reads as the default, so grown elements are filled with it.
  EXPECT_EQ(GetInt(a, 1920), 0);
}

TEST(GrowArray, ClearResetsToTheDefaultOnlyWhenSomethingWasUsed) {
  GrowArray a(8, 4);
  const unsigned char pattern[8] = {1, 2, 3, 4, 5, 6, 7, 8};  // not a byte fill
  a.SetDefault(pattern);
  a.Reserve(3);  // grows without using
  ASSERT_GE(a.Capacity(), 3u);
  unsigned char out[8];
  a.Get(2, out);
  EXPECT_EQ(std::memcmp(out, pattern, 8), 0);  // new elements hold the default
  // Used was still 0 after Reserve, so this Clear has nothing to reset.
  a.Clear();
  EXPECT_EQ(a.Used(), 0u);

  const unsigned char ones[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  a.Set(2, ones);
  // After a Set, Clear puts position 2 back to the eight-byte pattern and Used back to 0.
  a.Clear();
  EXPECT_EQ(a.Used(), 0u);
  a.Get(2, out);
  EXPECT_EQ(std::memcmp(out, pattern, 8), 0);
}

TEST(GrowArray, ElementSizeChangeDiscardsContentsButKeepsUsed) {
  GrowArray a(4);
  const int32_t v = 3;
  a.Set(7, &v);
  // Changing the element size drops the storage (Capacity 0) but keeps Used at 7, so index 7 reads
  // back as an 8-byte zero.
  a.SetElementSize(8);
  EXPECT_EQ(a.Capacity(), 0u);
  EXPECT_EQ(a.Used(), 7u);
  int64_t out = -1;
  a.Get(7, &out);
  EXPECT_EQ(out, 0);
}

TEST(GrowArray, RangesFillAndAssign) {
  GrowArray a(4, 8);
  const int32_t src[3] = {10, 20, 30};
  // SetRange(2, 3, src) writes positions 2..4, so Used becomes 4.
  EXPECT_EQ(a.SetRange(2, 3, src), 0);
  EXPECT_EQ(a.Used(), 4u);
  int32_t out[6];
  a.GetRange(1, 6, out);
  const int32_t expected[6] = {0, 10, 20, 30, 0, 0};  // beyond used: default
  EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0);

  const int32_t seven = 7;
  a.Fill(5, 20, &seven);  // reserves; used unchanged
  EXPECT_EQ(a.Used(), 4u);
  // Fill(5, 20) covers positions 5..24, so 24 is the last one holding 7.
  EXPECT_EQ(GetInt(a, 24), 7);

  GrowArray b(4);
  // Assign copies both Used and the first four values.
  b.Assign(a);
  EXPECT_EQ(b.Used(), 4u);
  for (uint32_t i = 1; i <= 4; ++i) EXPECT_EQ(GetInt(b, i), GetInt(a, i));

  // Word operations.
  EXPECT_EQ(b.OrWord(3, 0x100), 0);
  // OrWord works in place: 20 | 0x100 = 276, and AndWord with 0xFF then gives back 20.
  EXPECT_EQ(GetInt(b, 3), 20 | 0x100);
  EXPECT_EQ(b.AndWord(3, 0xFF), 0);
  EXPECT_EQ(GetInt(b, 3), 20);
  EXPECT_EQ(b.AddWord(3, 5), 0);
  EXPECT_EQ(GetInt(b, 3), 25);
}

}  // namespace
