#pragma once
// Operations on an array of equal-sized plain elements whose count the caller
// holds. A comparator answers 0 when two elements are equal; the engines use
// them on int32 arrays with CompareIntValues. The caller guarantees the room
// (InsertElementAt writes one element past the count).

#include <cstddef>
#include <cstdint>

using ElementComparator = int (*)(const void* a, const void* b);

// -1, 0 or 1 by the int32 values.
int CompareIntValues(const void* a, const void* b);
// -1, 0 or 1 by the int32 that leads each record (a record whose first field
// is an int32 key, such as a node number).
int CompareLeadingInt(const void* a, const void* b);

// Index of the first element equal to key, else -1.
std::int32_t FindElement(const void* array, std::int32_t count, const void* key, std::size_t size,
                         ElementComparator compare);
// Later elements move down one place, the slot left free at the end is zeroed,
// count - 1; answers 0, or -1 (nothing changed) when index is outside
// [0, count).
std::int32_t RemoveElementAt(void* array, std::int32_t* count, std::int32_t index, std::size_t size);
// Removes every element equal to key; 1 when one was removed, else 0.
std::int32_t RemoveMatchingElements(void* array, std::int32_t* count, const void* key, std::size_t size,
                                    ElementComparator compare);
// Removes every element equal to an earlier one, keeping the first occurrences
// in their order; 1 when one was removed, else 0.
std::int32_t RemoveDuplicateElements(void* array, std::int32_t* count, std::size_t size, ElementComparator compare);
// Elements from index on move up one place, element is copied in, count + 1.
void InsertElementAt(void* array, std::int32_t* count, std::int32_t index, const void* element, std::size_t size);
// Moves the run of length elements starting at start one place down
// (direction < 0) or up (direction > 0) and zeroes the slot left free;
// direction 0 does nothing.
void ShiftElements(void* start, std::int32_t length, int direction, std::size_t size);
// Reverses the array in place using scratch (one element) as swap room.
void ReverseElements(void* array, std::int32_t count, void* scratch, std::size_t size);
