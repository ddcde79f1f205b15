/*
 * Keeps a set of positions as inverted bits in 32-bit words of a GrowArray: a set position is a 0
 * bit, and the all-ones default makes every unwritten word read as empty. SetBit and ClearBit keep
 * size and count in step with each word they write. The scans find the next or previous set bit a
 * whole word at a time. The set operations either walk set positions one by one or combine whole
 * stored words, and the word path then rebuilds the count with Recount.
 */
#include "mesh/delaunay/GrowBitSet.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr uint32_t kAllOnes = 0xFFFFFFFFu;

// Position 33 gives word 2 and bit 0; position 32 gives word 1 and bit 31.
uint32_t WordOf(uint32_t p) { return (p - 1) / 32 + 1; }
uint32_t BitOf(uint32_t p) { return (p - 1) % 32; }

}  // namespace

// Writes through to the owner only when the reference names a real position, then keeps the new
// value as the captured one.
int16_t GrowBitSet::BitRef::operator=(int16_t v) {
  if (index != 0 && owner) owner->SetValue(index, v);
  value = v;
  return value;
}

// Starts on the first set position after start, or 0 when there is none.
GrowBitSet::Iterator::Iterator(const GrowBitSet& owner, uint32_t start)
    : current_(owner.NextSet(start, 0)), owner_(&owner) {}

uint32_t GrowBitSet::Iterator::Advance() {
  const uint32_t r = current_;
  if (current_ != 0) current_ = owner_->NextSet(current_, 0);
  return r;
}

// Uses 4-byte words with a growth step of 30 words; the all-ones default makes every word that was
// never written read as empty.
GrowBitSet::GrowBitSet() : GrowArray(4, 30) {
  const uint32_t ones = kAllOnes;
  SetDefault(&ones);
  Clear();
}

// Delegates to the default constructor first, so the inverted default is in place before Assign
// copies.
GrowBitSet::GrowBitSet(const GrowBitSet& other) : GrowBitSet() { Assign(other); }

uint32_t GrowBitSet::StoredWord(uint32_t w) const {
  uint32_t v;
  Get(w, &v);
  return v;
}

uint32_t GrowBitSet::DefaultWord() const {
  uint32_t v;
  std::memcpy(&v, defaultElem_, 4);
  return v;
}

void GrowBitSet::GrowSize(uint32_t p) {
  if (p <= size_) return;
  // A zero default word would make every newly covered position read as set, so they are counted
  // too; with the all-ones default the count stays.
  if (DefaultWord() == 0) count_ += p - size_;
  size_ = p;
}

void GrowBitSet::SetBit(uint32_t p) {
  if (p == 0) return;
  GrowSize(p);
  const bool was = Test(p);
  // Clearing the stored bit sets the position; count rises only when the write succeeded (error
  // word 0) and the position was not already set.
  if (AndWord(WordOf(p), ~(1u << BitOf(p))) == 0 && !was) ++count_;
}

void GrowBitSet::ClearBit(uint32_t p) {
  if (p == 0) return;
  GrowSize(p);
  const bool was = Test(p);
  // Setting the stored bit clears the position; count falls only on success and when the position
  // was set before.
  if (OrWord(WordOf(p), 1u << BitOf(p)) == 0 && was) --count_;
}

GrowBitSet::BitRef GrowBitSet::operator[](uint32_t p) {
  // Writing p with its current state grows the size to p without changing the position.
  if (p > size_) SetValue(p, Test(p));
  return BitRef{Test(p), p, this};
}

void GrowBitSet::Clear() {
  if (count_ == 0 && size_ == 0) return;
  GrowArray::Clear();
  count_ = size_ = 0;
}

uint32_t GrowBitSet::NextSet(uint32_t after, uint32_t last) const {
  if (last == 0) last = size_;
  if (after >= last) return 0;
  uint32_t p = after + 1;
  // With an all-ones default, words beyond the capacity hold no set positions, so the scan can
  // stop there.
  const bool emptyBeyond = DefaultWord() == kAllOnes;
  while (p <= last) {
    const uint32_t w = WordOf(p);
    if (w > capacity_ && emptyBeyond) return 0;
    // Inverts the word so set positions become 1 bits, and masks off the bits below p.
    const uint32_t bits = ~StoredWord(w) & (kAllOnes << BitOf(p));
    if (bits) {
      const uint32_t found = (w - 1) * 32 + uint32_t(std::countr_zero(bits)) + 1;
      return found <= last ? found : 0;
    }
    // 0x8000000 * 32 is 2^32, so w * 32 + 1 would wrap; the scan stops at the last word.
    if (w >= 0x8000000u) return 0;  // last word of the 32-bit range
    p = w * 32 + 1;
  }
  return 0;
}

uint32_t GrowBitSet::NextClear(uint32_t after, uint32_t last) const {
  if (last == 0) last = size_;
  if (after >= last) return 0;
  uint32_t p = after + 1;
  while (p <= last) {
    const uint32_t w = WordOf(p);
    // Stored 1 bits are clear positions, so no inversion is needed here.
    const uint32_t bits = StoredWord(w) & (kAllOnes << BitOf(p));
    if (bits) {
      const uint32_t found = (w - 1) * 32 + uint32_t(std::countr_zero(bits)) + 1;
      return found <= last ? found : 0;
    }
    if (w >= 0x8000000u) return 0;
    p = w * 32 + 1;
  }
  return 0;
}

uint32_t GrowBitSet::PrevSet(uint32_t before, uint32_t last) const {
  if (last == 0) last = size_;
  if (before <= 1) return 0;
  // Starts at before - 1, capped at last; a value of before above last + 1 still scans down from
  // last.
  uint32_t p = std::min(before - 1, last);
  while (p >= 1) {
    const uint32_t w = WordOf(p);
    // Keeps bits 0 .. BitOf(p), that is p and the positions below it in the same word.
    const uint32_t keep = BitOf(p) == 31 ? kAllOnes : ((1u << (BitOf(p) + 1)) - 1);
    const uint32_t bits = ~StoredWord(w) & keep;
    if (bits) return (w - 1) * 32 + (31 - uint32_t(std::countl_zero(bits))) + 1;
    if (w == 1) return 0;
    // Moves to the last position of the previous word, e.g. from word 3 to position 64.
    p = (w - 1) * 32;
  }
  return 0;
}

void GrowBitSet::Recount() {
  uint32_t n = 0;
  if (size_ > 0) {
    const uint32_t lastWord = WordOf(size_);
    const bool emptyBeyond = DefaultWord() == kAllOnes;
    for (uint32_t w = 1; w <= lastWord; ++w) {
      if (w > capacity_ && emptyBeyond) break;
      uint32_t bits = ~StoredWord(w);
      // Masks out the positions above size in its word, e.g. size 40 keeps bits 0..7 of word 2.
      if (w == lastWord && BitOf(size_) != 31) bits &= (1u << (BitOf(size_) + 1)) - 1;
      n += uint32_t(std::popcount(bits));
    }
  }
  count_ = n;
}

template <typename Op>
void GrowBitSet::DenseCombine(const GrowBitSet& other, Op op) {
  const uint32_t w = std::max(used_, other.used_);
  // Stops at the first storage error, so Recount then counts what was really written.
  for (uint32_t k = 1; k <= w && errorFlags_ == 0; ++k) {
    const uint32_t v = op(StoredWord(k), other.StoredWord(k));
    Set(k, &v);
  }
  size_ = std::max(size_, other.size_);
  Recount();
}

void GrowBitSet::Intersect(const GrowBitSet& other) {
  if (&other == this) return;
  // Walks this set's positions when there are fewer of them than other has words in use; other's
  // all-ones default means its unwritten words read empty.
  if (count_ < other.used_ && other.DefaultWord() == kAllOnes) {
    for (uint32_t p = NextSet(0); p != 0; p = NextSet(p))
      if (!other.Test(p)) ClearBit(p);
    // Grows the size to other's size, with that last position set only when it is set in both.
    if (size_ < other.size_) SetValue(other.size_, Test(other.size_) && other.Test(other.size_));
  } else {
    // With inverted bits, a position is set in the result only when its stored bit is 0 in both
    // words, which OR gives.
    DenseCombine(other, [](uint32_t a, uint32_t b) { return a | b; });
  }
}

void GrowBitSet::Unite(const GrowBitSet& other) {
  if (&other == this) return;
  if (other.count_ < other.used_ && other.DefaultWord() == kAllOnes) {
    for (uint32_t p = other.NextSet(0); p != 0; p = other.NextSet(p)) SetBit(p);
    if (size_ < other.size_) SetValue(other.size_, Test(other.size_) || other.Test(other.size_));
  } else {
    // AND of inverted words gives a 0 bit wherever either set has the position.
    DenseCombine(other, [](uint32_t a, uint32_t b) { return a & b; });
  }
}

void GrowBitSet::Toggle(const GrowBitSet& other) {
  if (&other == this) {
    // Walking other while this is being changed would disturb the walk, so a copy is toggled in.
    GrowBitSet copy(other);
    Toggle(copy);
    return;
  }
  if (other.count_ < other.used_ && other.DefaultWord() == kAllOnes) {
    for (uint32_t p = other.NextSet(0); p != 0; p = other.NextSet(p)) SetValue(p, !Test(p));
    if (size_ < other.size_) SetValue(other.size_, Test(other.size_) != other.Test(other.size_));
  } else {
    // a ^ ~b equals ~(a ^ b), the inverted form of an exclusive or of the two sets.
    DenseCombine(other, [](uint32_t a, uint32_t b) { return a ^ ~b; });
  }
}

void GrowBitSet::Subtract(const GrowBitSet& other) {
  if (&other == this) {
    GrowBitSet copy(other);
    Subtract(copy);
    return;
  }
  // The sparse path walks this set's positions, so both defaults must read as empty.
  if (count_ < other.used_ && DefaultWord() == kAllOnes && other.DefaultWord() == kAllOnes) {
    for (uint32_t p = NextSet(0); p != 0; p = NextSet(p))
      if (other.Test(p)) ClearBit(p);
    if (size_ < other.size_) SetValue(other.size_, Test(other.size_) && !other.Test(other.size_));
  } else {
    GrowBitSet t(other);
    // Grows the copy's size to this size first, so that Complement sets every position this set
    // could hold.
    if (t.size_ < size_) t[size_] = 0;
    t.Complement();
    Intersect(t);
  }
}

void GrowBitSet::Complement() {
  for (uint32_t k = 1; k <= used_ && k <= capacity_; ++k) {
    uint32_t v = ~StoredWord(k);
    // Positions past the size stay clear, so that a later growth of the size
    // never uncovers set positions that were never counted.
    if (size_ == 0 || k > WordOf(size_))
      v = kAllOnes;
    else if (k == WordOf(size_) && BitOf(size_) != 31)
      v |= kAllOnes << (BitOf(size_) + 1);
    Set(k, &v);
  }
  Recount();
}

void GrowBitSet::Assign(const GrowBitSet& other) {
  if (&other == this) return;
  Clear();
  if (other.size_ == 0) return;
  // When other has fewer set positions than words, or the defaults differ, its set positions are
  // replayed one by one instead of copying raw words.
  if (other.count_ < other.used_ || DefaultWord() != other.DefaultWord()) {
    for (uint32_t p = other.NextSet(0); p != 0; p = other.NextSet(p)) SetBit(p);
    if (size_ < other.size_) SetValue(other.size_, other.Test(other.size_));
    return;
  }
  // Same default and a dense set: the words are copied as they are, with size and count.
  GrowArray::Assign(other);
  size_ = other.size_;
  count_ = other.count_;
}

void GrowBitSet::SetSpan(uint32_t first, uint32_t last, int16_t value) {
  if (first == 0) first = 1;
  if (first == last) {
    SetValue(first, value);
    return;
  }
  if (first > last) return;
  // Writing last first grows the size; its bit is then already in the wanted state, so the loop
  // does not count it twice.
  if (last > size_) SetValue(last, value);
  uint32_t changed = 0;
  for (uint32_t w = WordOf(first); w <= WordOf(last) && errorFlags_ == 0; ++w) {
    const uint32_t lo = (w == WordOf(first)) ? BitOf(first) : 0;
    const uint32_t hi = (w == WordOf(last)) ? BitOf(last) : 31;
    // For first = 5 and last = 40: word 1 gets bits 4..31, word 2 bits 0..7.
    const uint32_t mask = (hi == 31 ? kAllOnes : ((1u << (hi + 1)) - 1)) & (kAllOnes << lo);
    uint32_t stored = StoredWord(w);
    if (value) {
      changed += uint32_t(std::popcount(stored & mask));
      stored &= ~mask;
    } else {
      changed += uint32_t(std::popcount(~stored & mask));
      stored |= mask;
    }
    Set(w, &stored);
  }
  if (value)
    count_ += changed;
  else
    count_ = changed > count_ ? 0 : count_ - changed;
}

uint32_t GrowBitSet::FindClearRun(uint32_t last, uint32_t length) const {
  // Reports not found as last + 1; the sum is taken in 64 bits so it cannot wrap.
  if (uint64_t(last) < uint64_t(count_) + length) return last + 1;
  if (length <= 2 || length >= last) {
    uint32_t c = 0;
    for (;;) {
      const uint32_t d = NextSet(c, last);
      // A gap with d - c > length holds at least length clear positions after c.
      if (d == 0 || d - c > length) return c + 1;
      c = d;
    }
  }
  // Tries the window just below last first, then moves it below each set position that breaks it.
  uint32_t f = last - length - 1;
  for (;;) {
    const uint32_t e = NextSet(f, last);
    if (e == 0 || e - f > length) return f + 1;
    if (e > length + 1)
      f = e - length - 1;
    else
      break;
  }
  f = last - length - 1;
  // Falls back to the position after the highest set position above last - length - 1.
  for (uint32_t e = NextSet(f, last); e != 0; e = NextSet(f, last)) f = e;
  return f + 1;
}
