/*
 * Stores fixed-size elements of elemSize_ bytes in one malloc'd block addressed by 1-based uint32
 * indices. Index 0 never holds data, and any slot past capacity_ reads as the default element.
 * Writes grow the block through Reserve, which fills every new slot with the default. A failed
 * allocation sets kNoStorage in errorFlags_; the flag stays set and turns later growth and writes
 * into no-ops that return the flags. used_ tracks the highest index touched; GetRange, Clear and
 * Assign rely on it.
 */
#include "mesh/delaunay/GrowArray.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// A size of 0 or 1 counts as uniform, because the loop starts at the second byte.
bool AllBytesEqual(const unsigned char* p, int n) {
  for (int k = 1; k < n; ++k)
    if (p[k] != p[0]) return false;
  return true;
}

}  // namespace

ElemBuffer::ElemBuffer(int16_t n) : size(n), data(local) {
  // Sizes up to 24 bytes use the inline buffer; larger ones are zeroed heap memory, and if that
  // allocation fails the buffer reports size 0 and kNoStorage.
  if (n > 24) {
    heap = static_cast<unsigned char*>(std::calloc(size_t(n), 1));
    if (heap) {
      data = heap;
    } else {
      size = 0;
      errorFlags = GrowArray::kNoStorage;
    }
  }
}

ElemBuffer::~ElemBuffer() { std::free(heap); }

GrowArray::GrowArray(int16_t elemSize, int16_t growStep) {
  SetGrowStep(growStep);
  if (elemSize > 0) SetElementSize(elemSize);
}

GrowArray::~GrowArray() { std::free(data_); }

void GrowArray::SetElementSize(int16_t n) {
  // Changing the size discards all storage, since the old bytes cannot be reinterpreted; keeping
  // the same size keeps the data.
  if (n == elemSize_) return;
  std::free(data_);
  data_ = nullptr;
  capacity_ = 0;
  elemSize_ = n;
}

void GrowArray::SetGrowStep(int16_t n) {
  if (n > 0) growStep_ = n;
}

const void* GrowArray::SetDefault(const void* src) {
  if (src) {
    // Only a default that fits in defaultElem_ is kept. A larger element gets an all-zero default,
    // and uniformDefault_ then lets Clear memset with byte 0.
    if (elemSize_ > 0 && elemSize_ <= kInlineDefault) {
      std::memcpy(defaultElem_, src, size_t(elemSize_));
      fillByte_ = defaultElem_[0];
      uniformDefault_ = AllBytesEqual(defaultElem_, elemSize_) ? 1 : 0;
    } else {
      std::memset(defaultElem_, 0, sizeof defaultElem_);
      fillByte_ = 0;
      uniformDefault_ = 1;
    }
  }
  return defaultElem_;
}

void GrowArray::CopyDefault(void* dst) const {
  if (elemSize_ <= 0) return;
  if (elemSize_ <= kInlineDefault)
    std::memcpy(dst, defaultElem_, size_t(elemSize_));
  else
    std::memset(dst, 0, size_t(elemSize_));
}

void GrowArray::Reserve(uint32_t n) {
  // The scratch default element is allocated before growing, so a failure to allocate it stops the
  // grow through the sticky flags.
  ElemBuffer buf(elemSize_);
  errorFlags_ |= buf.errorFlags;
  if (errorFlags_ != 0 || n <= capacity_) return;
  uint64_t m = std::max<uint64_t>(n, 2ull * capacity_);
  // Rounds up by a whole step even from an exact multiple. With capacity 0, n 5 and step 4:
  // max(5,0)=5, then 5+4-1=8. With capacity 10, n 11 and step 4: max(11,20)=20, then 20+4-0=24.
  m = m + uint64_t(growStep_) - m % uint64_t(growStep_);
  if (elemSize_ <= 0 || m == 0) {
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
    return;
  }
  // Indices are 32-bit: a capacity that cannot be addressed is a storage failure.
  if (m > UINT32_MAX) m = UINT32_MAX;
  if (m < n) {
    errorFlags_ |= kNoStorage;
    return;
  }
  auto* fresh = static_cast<unsigned char*>(std::malloc(size_t(m) * size_t(elemSize_)));
  if (!fresh) {
    errorFlags_ |= kNoStorage;
    return;
  }
  const uint32_t old = capacity_;
  if (data_) std::memcpy(fresh, data_, size_t(old) * size_t(elemSize_));
  std::free(data_);
  data_ = fresh;
  capacity_ = uint32_t(m);
  CopyDefault(buf.data);
  // Slots old+1..capacity_ receive the default, so grown storage never exposes malloc garbage.
  // When nothing new was added the count is 0 and Fill returns at once.
  Fill(old + 1, capacity_ - old, buf.data);
}

void* GrowArray::At(uint32_t i) {
  // used_ rises before the grow, so after a failed grow it can exceed capacity_.
  used_ = std::max(used_, i);
  if (i > capacity_) Reserve(i);
  if (i == 0 || i > capacity_) return nullptr;
  return Slot(i);
}

void GrowArray::Get(uint32_t i, void* dst) const {
  // For i = 0 the unsigned subtraction wraps to UINT32_MAX, so index 0 falls through to the
  // default like any slot past capacity_.
  if (i - 1 < capacity_) {
    if (elemSize_ == 4)
      std::memcpy(dst, Slot(i), 4);  // the common word-sized element, inlined
    else
      std::memcpy(dst, Slot(i), size_t(elemSize_));
  } else {
    CopyDefault(dst);
  }
}

int16_t GrowArray::Set(uint32_t i, const void* src) {
  if (i == 0) return int16_t(errorFlags_);
  used_ = std::max(used_, i);
  if (i > capacity_) Reserve(i);
  if (errorFlags_ == 0) {
    if (i > capacity_)
      errorFlags_ |= kNoStorage;
    else
      std::memcpy(Slot(i), src, size_t(elemSize_));
  }
  return int16_t(errorFlags_);
}

void GrowArray::GetRange(uint32_t first, uint32_t count, void* dst) const {
  auto* out = static_cast<unsigned char*>(dst);
  const size_t es = size_t(elemSize_ > 0 ? elemSize_ : 0);
  uint32_t k = 0;
  // The capacity_ >= used_ test keeps the bulk copy inside allocated slots when a failed grow has
  // left used_ past capacity_.
  if (first >= 1 && data_ && capacity_ >= used_ && first <= used_) {
    // With first 3, count 5 and used_ 5, this copies min(5, 5-3+1) = 3 elements (slots 3..5), and
    // the loop below gives slots 6 and 7 the default.
    const uint32_t inside = uint32_t(std::min<uint64_t>(count, uint64_t(used_) - first + 1));
    std::memcpy(out, Slot(first), size_t(inside) * es);
    k = inside;
  }
  for (; k < count; ++k) {
    const uint64_t idx = uint64_t(first) + k;
    if (idx == 0 || idx > used_)
      CopyDefault(out + size_t(k) * es);
    else
      Get(uint32_t(idx), out + size_t(k) * es);
  }
}

int16_t GrowArray::SetRange(uint32_t first, uint32_t count, const void* src) {
  if (first == 0 || count == 0) return int16_t(errorFlags_);
  // The last index is computed in 64 bits so that first + count cannot wrap. A range ending past
  // UINT32_MAX is refused as a storage failure.
  const uint64_t last = uint64_t(first) + count - 1;
  if (last > UINT32_MAX) {
    errorFlags_ |= kNoStorage;
    return int16_t(errorFlags_);
  }
  used_ = std::max(used_, uint32_t(last));
  if (last > capacity_) Reserve(uint32_t(last));
  if (errorFlags_ == 0) {
    if (last > capacity_)
      errorFlags_ |= kNoStorage;
    else
      std::memcpy(Slot(first), src, size_t(count) * size_t(elemSize_));
  }
  return int16_t(errorFlags_);
}

int16_t GrowArray::Fill(uint32_t first, uint32_t count, const void* src) {
  if (count == 0 || first == 0) return int16_t(errorFlags_);
  const uint64_t last = uint64_t(first) + count - 1;
  if (last > UINT32_MAX) {
    errorFlags_ |= kNoStorage;
    return int16_t(errorFlags_);
  }
  if (last > capacity_) Reserve(uint32_t(last));
  if (errorFlags_ != 0) return int16_t(errorFlags_);
  if (last > capacity_ || !data_) {
    errorFlags_ |= kNoStorage;
    return int16_t(errorFlags_);
  }
  const auto* s = static_cast<const unsigned char*>(src);
  // When every byte of the element is the same, for example an all-zero default, one memset
  // replaces count copies. Counts of 3 or less take the copy loop.
  if (count > 3 && AllBytesEqual(s, elemSize_)) {
    std::memset(Slot(first), s[0], size_t(count) * size_t(elemSize_));
  } else {
    for (uint32_t k = 0; k < count; ++k) std::memcpy(Slot(first + k), s, size_t(elemSize_));
  }
  return int16_t(errorFlags_);
}

void GrowArray::Clear() {
  if (used_ == 0) return;
  if (data_ && capacity_ > 0) {
    // A uniform default resets the whole block in one memset; otherwise the default element is
    // copied into every slot, up to capacity_ and not just used_.
    if (uniformDefault_) {
      std::memset(data_, fillByte_, size_t(capacity_) * size_t(elemSize_));
    } else {
      ElemBuffer buf(elemSize_);
      CopyDefault(buf.data);
      for (uint32_t k = 1; k <= capacity_; ++k) std::memcpy(Slot(k), buf.data, size_t(elemSize_));
    }
  }
  used_ = 0;
}

void GrowArray::Assign(const GrowArray& other) {
  if (&other == this) return;
  const uint32_t n = other.used_;
  // With matching sizes the old block is reused after resetting to defaults; with different sizes
  // SetElementSize frees it.
  if (elemSize_ == other.elemSize_)
    Clear();
  else
    SetElementSize(other.elemSize_);
  Reserve(n);
  used_ = std::max(used_, n);
  if (n == 0 || errorFlags_ != 0) return;
  // The fast path copies other's first used_ elements straight into data_. When the slot-by-slot
  // path is taken instead, it stops at the first storage failure.
  if (elemSize_ == other.elemSize_ && capacity_ >= other.used_ && data_) {
    other.GetRange(1, other.used_, data_);
    return;
  }
  ElemBuffer buf(elemSize_);
  errorFlags_ |= buf.errorFlags;
  for (uint32_t k = 1; k <= n && errorFlags_ == 0; ++k) {
    other.Get(k, buf.data);
    Set(k, buf.data);
  }
}

template <typename Op>
int16_t GrowArray::CombineWord(uint32_t i, Op op) {
  if (i == 0 || elemSize_ != 4) return int16_t(errorFlags_);
  // Reserving i+1 when i equals capacity_ makes the grow allocate beyond i; only 4-byte elements
  // are combined, and any other size returns the flags unchanged.
  if (i >= capacity_) Reserve(i == UINT32_MAX ? i : i + 1);
  used_ = std::max(used_, i);
  if (errorFlags_ == 0) {
    if (i > capacity_) {
      errorFlags_ |= kNoStorage;
    } else {
      uint32_t w;
      std::memcpy(&w, Slot(i), 4);
      w = op(w);
      std::memcpy(Slot(i), &w, 4);
    }
  }
  return int16_t(errorFlags_);
}

int16_t GrowArray::AndWord(uint32_t i, uint32_t v) {
  return CombineWord(i, [v](uint32_t w) { return w & v; });
}

int16_t GrowArray::OrWord(uint32_t i, uint32_t v) {
  return CombineWord(i, [v](uint32_t w) { return w | v; });
}

int16_t GrowArray::AddWord(uint32_t i, uint32_t v) {
  // The addition wraps modulo 2^32, as unsigned arithmetic does.
  return CombineWord(i, [v](uint32_t w) { return w + v; });
}
