#pragma once
// The mesh engines' node lists as the polygon predicates read them, and the
// callback that gives a node's coordinates.
//
// A node list is a 0-terminated array of 32-bit integers: a positive item is a
// 1-based node number; -2 followed by a count k asks for k division nodes on
// the straight piece to the next node; other negative items are engine
// commands. Readers either take the leading run of positive items or walk the
// whole list up to its 0.

#include <cstdint>

// Item that starts a (-2, k) division pair.
inline constexpr std::int32_t kNodeListDivision = -2;

// Writes the coordinates of a 1-based node; the result is not examined.
using NodeCoordinatesFn = int (*)(int node, double* x, double* y);

// Receives a node list made by a split (0-terminated, allocated with
// std::calloc); takes ownership of it in every case and frees it with
// std::free. Non-zero means failure.
using NodeListSplitFn = int (*)(std::int32_t* list);
