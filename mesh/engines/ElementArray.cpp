/*
 * Edits a packed array of equal-sized elements in place, reaching each element by its byte offset:
 * searching, removing by index, by key or as a duplicate, inserting, shifting and reversing. Every
 * removal goes through RemoveElementAt, which slides the tail down and zeroes the freed last slot,
 * so the slots past the count read as zero after any removal. The caller keeps the count and
 * passes it by pointer to each function that changes it. Comparators see the raw bytes of two
 * elements.
 */
#include "mesh/engines/ElementArray.h"

#include <cstring>

namespace {
unsigned char* At(void* array, std::int32_t i, std::size_t size) {
  // i is widened before the multiply, so the offset is computed in size_t; for example, i 3 with
  // size 4 gives byte 12.
  return static_cast<unsigned char*>(array) + static_cast<std::size_t>(i) * size;
}
const unsigned char* At(const void* array, std::int32_t i, std::size_t size) {
  return static_cast<const unsigned char*>(array) + static_cast<std::size_t>(i) * size;
}
}  // namespace

int CompareIntValues(const void* a, const void* b) {
  std::int32_t x;
  std::int32_t y;
  // memcpy reads each int32 whatever the alignment of the byte pointer.
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  // Compares the values instead of answering x - y, which could overflow for values of opposite
  // sign.
  return x < y ? -1 : (x > y ? 1 : 0);
}

// The key is the record's first four bytes, so comparing them as int32 orders whole records by
// key.
int CompareLeadingInt(const void* a, const void* b) { return CompareIntValues(a, b); }

std::int32_t FindElement(const void* array, std::int32_t count, const void* key, std::size_t size,
                         ElementComparator compare) {
  for (std::int32_t i = 0; i < count; ++i) {
    if (compare(At(array, i, size), key) == 0) return i;
  }
  return -1;
}

std::int32_t RemoveElementAt(void* array, std::int32_t* count, std::int32_t index, std::size_t size) {
  if (index < 0 || index >= *count) return -1;
  const std::int32_t later = *count - index - 1;
  // The ranges overlap, hence memmove; for example, count 5 and index 1 move elements 2..4 (later
  // 3) down to 1..3.
  if (later > 0) std::memmove(At(array, index, size), At(array, index + 1, size), later * size);
  std::memset(At(array, *count - 1, size), 0, size);
  --*count;
  return 0;
}

std::int32_t RemoveMatchingElements(void* array, std::int32_t* count, const void* key, std::size_t size,
                                    ElementComparator compare) {
  std::int32_t removed = 0;
  // i advances only after a miss, because a removal slides the next element into slot i and that
  // element must be tested too.
  for (std::int32_t i = 0; i < *count;) {
    if (compare(At(array, i, size), key) == 0) {
      RemoveElementAt(array, count, i, size);
      removed = 1;
    } else {
      ++i;
    }
  }
  return removed;
}

std::int32_t RemoveDuplicateElements(void* array, std::int32_t* count, std::size_t size, ElementComparator compare) {
  std::int32_t removed = 0;
  for (std::int32_t i = 0; i < *count; ++i) {
    // j also stays after a removal; for example, 4 7 4 4 becomes 4 7 while i is 0.
    for (std::int32_t j = i + 1; j < *count;) {
      if (compare(At(array, j, size), At(array, i, size)) == 0) {
        RemoveElementAt(array, count, j, size);
        removed = 1;
      } else {
        ++j;
      }
    }
  }
  return removed;
}

void InsertElementAt(void* array, std::int32_t* count, std::int32_t index, const void* element, std::size_t size) {
  const std::int32_t later = *count - index;
  // index equal to count appends without moving anything; otherwise elements index..count-1 move
  // up one slot.
  if (later > 0) std::memmove(At(array, index + 1, size), At(array, index, size), later * size);
  std::memcpy(At(array, index, size), element, size);
  ++*count;
}

void ShiftElements(void* start, std::int32_t length, int direction, std::size_t size) {
  if (direction == 0 || length <= 0) return;
  if (direction < 0) {
    // The run lands one element before start, so that slot must belong to the array; the run's old
    // last slot is then zeroed.
    std::memmove(static_cast<unsigned char*>(start) - size, start, length * size);
    std::memset(At(start, length - 1, size), 0, size);
  } else {
    std::memmove(At(start, 1, size), start, length * size);
    std::memset(start, 0, size);
  }
}

void ReverseElements(void* array, std::int32_t count, void* scratch, std::size_t size) {
  // Swaps from both ends toward the middle; a count of 0 or 1 swaps nothing, and an odd count
  // leaves the middle element in place.
  for (std::int32_t i = 0, j = count - 1; i < j; ++i, --j) {
    std::memcpy(scratch, At(array, i, size), size);
    std::memcpy(At(array, i, size), At(array, j, size), size);
    std::memcpy(At(array, j, size), scratch, size);
  }
}
