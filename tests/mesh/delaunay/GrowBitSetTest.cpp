/*
 * Tests GrowBitSet, a set of positions from 1 whose size grows as positions are touched. Single
 * operations are checked against fixed numbers. Whole-set operations are checked against Ref, a
 * vector<bool> model, over random sets. ExpectSame compares size, count, membership up to 40 past
 * the size, and the order in which the Iterator walks the set bits.
 */
#include "mesh/delaunay/GrowBitSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Reference model: positions 1 .. size, set or clear.
struct Ref {
  // The leading false keeps the vector index equal to the position, so Size is the length minus
  // one.
  std::vector<bool> bits{false};  // index 0 unused
  uint32_t Size() const { return uint32_t(bits.size() - 1); }
  void Grow(uint32_t p) {
    // Grow only ever enlarges the model, with the new positions clear.
    if (p > Size()) bits.resize(p + 1, false);
  }
  uint32_t Count() const {
    uint32_t n = 0;
    for (size_t i = 1; i < bits.size(); ++i) n += bits[i];
    return n;
  }
};

void ExpectSame(const GrowBitSet& s, const Ref& r, const char* what) {
  ASSERT_EQ(s.Size(), r.Size()) << what;
  ASSERT_EQ(s.Count(), r.Count()) << what;
  // Probing 40 positions past the size checks that positions beyond it read as clear.
  for (uint32_t p = 1; p <= r.Size() + 40; ++p)
    ASSERT_EQ(bool(s.Test(p)), p <= r.Size() && r.bits[p]) << what << " at " << p;
  std::vector<uint32_t> walked;
  // Current() of 0 ends the walk, since no position is 0.
  for (GrowBitSet::Iterator it(s); it.Current() != 0; it.Advance()) walked.push_back(it.Current());
  std::vector<uint32_t> expected;
  for (uint32_t p = 1; p <= r.Size(); ++p)
    if (r.bits[p]) expected.push_back(p);
  ASSERT_EQ(walked, expected) << what;
}

TEST(GrowBitSet, SingleBitsSizeAndCount) {
  GrowBitSet s;
  EXPECT_FALSE(s.Test(1));
  EXPECT_EQ(s.Count(), 0u);
  EXPECT_EQ(s.Size(), 0u);

  s.SetBit(40);
  EXPECT_EQ(s.Size(), 40u);
  EXPECT_EQ(s.Count(), 1u);
  EXPECT_EQ(s.Capacity(), 30u);
  s.SetBit(40);  // setting twice counts once
  EXPECT_EQ(s.Count(), 1u);
  // ClearBit lowers the count but keeps the size at 40.
  s.ClearBit(40);
  EXPECT_EQ(s.Count(), 0u);
  EXPECT_EQ(s.Size(), 40u);

  // Indexing beyond the size grows it without setting the position.
  GrowBitSet::BitRef ref = s[100];
  EXPECT_EQ(s.Size(), 100u);
  EXPECT_EQ(int16_t(ref), 0);
  // Assigning through the BitRef writes the bit into the set.
  ref = 1;
  EXPECT_TRUE(s.Test(100));
  EXPECT_EQ(s.Count(), 1u);
}

TEST(GrowBitSet, WalksAndComplement) {
  GrowBitSet s;
  s.SetBit(3);
  s.SetBit(70);
  // NextSet(p, last) gives the first set position after p, or 0 when there is none. A last of 0
  // sets no bound, so 70 is found, while last 69 stops short of it.
  EXPECT_EQ(s.NextSet(0, 0), 3u);
  EXPECT_EQ(s.NextSet(3, 0), 70u);
  EXPECT_EQ(s.NextSet(70, 0), 0u);
  EXPECT_EQ(s.NextSet(3, 69), 0u);  // bounded by last
  EXPECT_EQ(s.PrevSet(70), 3u);
  // Position 3 is set, so the first clear position after 2 is 4.
  EXPECT_EQ(s.NextClear(2), 4u);

  GrowBitSet c;
  c.SetBit(1);
  c.SetBit(2);
  // ClearBit(40) raises the size to 40 without setting anything, so the count stays 2.
  c.ClearBit(40);
  ASSERT_EQ(c.Size(), 40u);
  ASSERT_EQ(c.Count(), 2u);
  // Complement flips only positions 1..40: 40 - 2 = 38 set, and the first of them is 3.
  c.Complement();
  EXPECT_EQ(c.Count(), 38u);
  EXPECT_EQ(c.Size(), 40u);
  EXPECT_EQ(c.NextSet(0, 0), 3u);
  // Positions past the size stay clear, also once the size grows.
  c.SetBit(60);
  EXPECT_FALSE(c.Test(41));
  // 38 + 1 for position 60; positions 41..59 stay clear.
  EXPECT_EQ(c.Count(), 39u);
}

// Whole-set operations against a reference, on sparse and dense sets so that
// both the position walk and the word pass are taken.
TEST(GrowBitSet, SetAlgebraMatchesReferenceOnBothPaths) {
  // A fixed seed makes the random sets repeat on every run, and the trace prints it on failure.
  const unsigned seed = 20261216;
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  struct Shape {
    uint32_t size;
    double density;
  };
  // Every shape meets every other, including a one-position set and a full set of density 1.0.
  const Shape shapes[] = {{1, 0.5}, {31, 0.02}, {64, 0.9}, {200, 0.01}, {333, 0.5}, {1000, 0.003}, {97, 1.0}};
  for (const Shape& sa : shapes) {
    for (const Shape& sb : shapes) {
      auto make = [&](const Shape& sh, GrowBitSet& s, Ref& r) {
        std::bernoulli_distribution coin(sh.density);
        r.Grow(sh.size);
        // Clearing the last position fixes the size even when no bit gets set, matching r.Grow.
        s.ClearBit(sh.size);
        for (uint32_t p = 1; p <= sh.size; ++p)
          if (coin(rng)) {
            s.SetBit(p);
            r.bits[p] = true;
          }
      };
      GrowBitSet a, b;
      Ref ra, rb;
      make(sa, a, ra);
      make(sb, b, rb);
      // The expected set takes the larger size, and positions past either set's size count as
      // clear.
      auto combine = [&](auto op) {
        Ref r = ra;
        r.Grow(rb.Size());
        for (uint32_t p = 1; p <= r.Size(); ++p) {
          const bool x = p <= ra.Size() && ra.bits[p];
          const bool y = p <= rb.Size() && rb.bits[p];
          r.bits[p] = op(x, y);
        }
        return r;
      };
      {
        GrowBitSet t(a);
        t.Intersect(b);
        ExpectSame(t, combine([](bool x, bool y) { return x && y; }), "intersect");
      }
      {
        GrowBitSet t(a);
        t.Unite(b);
        ExpectSame(t, combine([](bool x, bool y) { return x || y; }), "unite");
      }
      {
        GrowBitSet t(a);
        t.Subtract(b);
        ExpectSame(t, combine([](bool x, bool y) { return x && !y; }), "subtract");
      }
      {
        GrowBitSet t(a);
        t.Toggle(b);
        ExpectSame(t, combine([](bool x, bool y) { return x != y; }), "toggle");
      }
      {
        // t starts at size 5000 with a bit set, so Assign must also shrink the size and drop that
        // bit to match rb.
        GrowBitSet t;
        t.SetBit(5000);
        t.Assign(b);
        ExpectSame(t, rb, "assign");
      }
    }
  }
}

TEST(GrowBitSet, SpanAndClearRun) {
  GrowBitSet s;
  // SetSpan(5, 70, 1) sets 5..70 inclusive: 66 positions.
  s.SetSpan(5, 70, 1);
  EXPECT_EQ(s.Count(), 66u);
  EXPECT_EQ(s.Size(), 70u);
  // Clearing 10..12 removes 3, leaving 63.
  s.SetSpan(10, 12, 0);
  EXPECT_EQ(s.Count(), 63u);
  EXPECT_FALSE(s.Test(11));
  // Clear positions 1..4, 10..12, 71..: a run of 3 starts at 10 below 70.
  EXPECT_EQ(s.FindClearRun(100, 2), 1u);
  // Clear resets both the count and the size to 0.
  s.Clear();
  EXPECT_EQ(s.Count(), 0u);
  EXPECT_EQ(s.Size(), 0u);
  EXPECT_FALSE(s.Test(6));
}

}  // namespace
