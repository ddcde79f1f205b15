// Growable array of fixed-size plain elements, indexed from 1.
//
// Elements are raw bytes: nothing is constructed or destroyed in the storage.
// Every position that was never written, and every position beyond the
// capacity, reads as the default element (all zero unless SetDefault gave
// another one of at most 24 bytes). No operation throws: a storage failure
// ORs GrowArray::kNoStorage into a sticky error word, after which the writes
// that test it do nothing while reads still answer.
//
// Index i (i >= 1) stands for bytes (i - 1) * elemSize .. i * elemSize - 1 of
// the storage; index 0 stands for nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// Element-sized scratch buffer: inline up to 24 bytes, heap above that. When
// the heap block cannot be had, data points at the inline buffer, size is 0
// and errorFlags holds GrowArray::kNoStorage.
struct ElemBuffer {
  explicit ElemBuffer(int16_t size);
  ~ElemBuffer();
  ElemBuffer(const ElemBuffer&) = delete;
  ElemBuffer& operator=(const ElemBuffer&) = delete;

  uint32_t errorFlags = 0;
  int16_t size = 0;
  unsigned char* data = nullptr;
  unsigned char* heap = nullptr;  // owned, freed in the destructor
  unsigned char local[24] = {};
};

class GrowArray {
 public:
  static constexpr uint32_t kNoStorage = 8;  // error bit: storage could not be had
  static constexpr int kInlineDefault = 24;  // largest element with its own default

  // elemSize <= 0 leaves the size unset; growStep <= 0 keeps the step 640.
  explicit GrowArray(int16_t elemSize = 0, int16_t growStep = 640);
  ~GrowArray();
  GrowArray(const GrowArray&) = delete;
  GrowArray& operator=(const GrowArray&) = delete;

  // A different size discards the storage (capacity 0); used is kept.
  void SetElementSize(int16_t n);
  // Positive n becomes the growth step, anything else is ignored.
  void SetGrowStep(int16_t n);
  // Copies src (elemSize bytes) as the default element when elemSize <= 24;
  // a larger element has an all-zero default. Returns the default buffer,
  // also when src is null (to read the default).
  const void* SetDefault(const void* src);

  // Grows the capacity to hold index n: max(n, 2 * capacity) raised to the
  // next multiple of the growth step (a multiple is raised by a whole step);
  // the new elements hold the default. On failure kNoStorage is set and the
  // old storage stays.
  void Reserve(uint32_t n);
  // used = max(used, i), reserving as needed. Address of element i, or null
  // for i = 0 or when i is still beyond the capacity.
  void* At(uint32_t i);
  // Copies element i into dst; index 0 and unallocated indices give the default.
  void Get(uint32_t i, void* dst) const;
  // Writes element i (i = 0: nothing). Returns the error word (0 success).
  int16_t Set(uint32_t i, const void* src);
  // Copies count elements from first on; positions beyond used get the default.
  void GetRange(uint32_t first, uint32_t count, void* dst) const;
  // Writes count elements from first on (nothing when first or count is 0).
  int16_t SetRange(uint32_t first, uint32_t count, const void* src);
  // Writes src into count elements from first on; used is not changed.
  int16_t Fill(uint32_t first, uint32_t count, const void* src);
  // When used is not 0: every element of the capacity back to the default,
  // used = 0; the capacity stays.
  void Clear();
  // Makes the contents (not the default element) equal to other's.
  void Assign(const GrowArray& other);

  // Word operations for 4-byte elements; i = 0 does nothing. Return the error word.
  int16_t AndWord(uint32_t i, uint32_t v);
  int16_t OrWord(uint32_t i, uint32_t v);
  int16_t AddWord(uint32_t i, uint32_t v);

  uint32_t ErrorFlags() const { return errorFlags_; }
  uint32_t Used() const { return used_; }
  uint32_t Capacity() const { return capacity_; }
  int16_t ElementSize() const { return elemSize_; }
  uint64_t UsedBytes() const { return used_ == 0 ? 0 : uint64_t(used_) * uint64_t(elemSize_ > 0 ? elemSize_ : 0); }

 protected:
  // Copies the default element into dst (elemSize bytes).
  void CopyDefault(void* dst) const;
  unsigned char* Slot(uint32_t i) const { return data_ + size_t(i - 1) * size_t(elemSize_); }
  template <typename Op>
  int16_t CombineWord(uint32_t i, Op op);

  uint32_t errorFlags_ = 0;
  uint32_t used_ = 0;
  uint32_t capacity_ = 0;
  unsigned char fillByte_ = 0;
  unsigned char* data_ = nullptr;  // owned, capacity * elemSize bytes (malloc)
  int16_t elemSize_ = 0;
  int16_t growStep_ = 640;
  int16_t uniformDefault_ = 1;
  unsigned char defaultElem_[kInlineDefault] = {};
};
