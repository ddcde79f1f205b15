// Growable set of positions 1, 2, 3 ... on a GrowArray of 32-bit words.
//
// Position p lives in word ((p - 1) / 32) + 1, bit (p - 1) % 32 (bit 0 least
// significant). Storage is inverted: p is set when its stored bit is 0, and the
// default word is all ones, so unwritten words and positions beyond the
// capacity read as clear. `size` is the highest position written, `count` the
// number of set positions among 1 .. size. Whole-set operations walk set
// positions (sparse path) when the relevant count is below the number of words
// in use, and combine stored words otherwise (dense path).
#pragma once

#include <cstdint>
#include <cstring>

#include "mesh/delaunay/GrowArray.h"

class GrowBitSet : public GrowArray {
 public:
  // Value of one position, captured when the reference was made; assigning
  // through it writes the position.
  struct BitRef {
    int16_t value = 0;
    uint32_t index = 0;
    GrowBitSet* owner = nullptr;
    int16_t operator=(int16_t v);
    operator int16_t() const { return value; }
  };

  // Forward walk over the set positions in increasing order, up to the size.
  class Iterator {
   public:
    Iterator(const GrowBitSet& owner, uint32_t start = 0);
    uint32_t Current() const { return current_; }
    // Returns the current position and moves to the next set one (0: done).
    uint32_t Advance();

   private:
    uint32_t current_ = 0;
    const GrowBitSet* owner_ = nullptr;
  };

  GrowBitSet();
  GrowBitSet(const GrowBitSet& other);
  GrowBitSet& operator=(const GrowBitSet& other) {
    Assign(other);
    return *this;
  }

  int16_t Test(uint32_t p) const {
    if (p == 0) return 0;
    const uint32_t w = (p - 1) / 32;  // 0-based word
    uint32_t v;
    if (w < capacity_)
      std::memcpy(&v, data_ + size_t(w) * 4, 4);
    else
      std::memcpy(&v, defaultElem_, 4);
    return ((v >> ((p - 1) % 32)) & 1u) ? 0 : 1;
  }
  void SetBit(uint32_t p);
  void ClearBit(uint32_t p);
  void SetValue(uint32_t p, int16_t value) { value ? SetBit(p) : ClearBit(p); }
  // Grows the size to p (keeping p's state) when p is beyond it.
  BitRef operator[](uint32_t p);

  // When count or size is not 0: every word back to the default, count = size = 0.
  void Clear();
  uint32_t Count() const { return count_; }
  uint32_t Size() const { return size_; }

  // Least set position p with after < p <= last (last 0 means size), or 0.
  uint32_t NextSet(uint32_t after, uint32_t last = 0) const;
  // Least clear position above after, greatest set position below before,
  // up to last (0 means size); 0 when none.
  uint32_t NextClear(uint32_t after, uint32_t last = 0) const;
  uint32_t PrevSet(uint32_t before, uint32_t last = 0) const;

  void Intersect(const GrowBitSet& other);  // this = this and other
  void Unite(const GrowBitSet& other);      // this = this or other
  void Subtract(const GrowBitSet& other);   // this = this and not other
  void Toggle(const GrowBitSet& other);     // this = this xor other
  // Inverts every stored word in use; count recounted, size unchanged.
  void Complement();
  // this = other, size and count included.
  void Assign(const GrowBitSet& other);
  // Sets (value non-zero) or clears positions first .. last.
  void SetSpan(uint32_t first, uint32_t last, int16_t value);
  // First position of a run of `length` clear positions up to last.
  uint32_t FindClearRun(uint32_t last, uint32_t length) const;

 private:
  uint32_t StoredWord(uint32_t w) const;
  uint32_t DefaultWord() const;
  void GrowSize(uint32_t p);
  void Recount();
  template <typename Op>
  void DenseCombine(const GrowBitSet& other, Op op);

  uint32_t count_ = 0;
  uint32_t size_ = 0;
};
