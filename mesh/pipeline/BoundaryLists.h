// The engine list set of a meshing step: the preparation's node lists
// gathered into the counts and 0-terminated arrays that the engines take
// (EngineListSet, mesh/engines/EngineNodeList.h), and the cleaning of
// repeated nodes out of them.
//
// Node list items: n > 0 a 1-based node number of the callback structure;
// -2 k: k division nodes on the segment to the next node; -1 c k and
// -5 c k arcs, -3, -4 and -6 further commands; 0 ends the list.
#pragma once

#include <cstdint>
#include <vector>

// The lists of a set before they are copied: pointers to the caller's node
// lists (not copies, not owned; they must stay unchanged until
// BuildBoundaryArrays) and the number of nodes each stands for.
struct WorkingListSet {
  std::vector<std::int32_t*> lists;
  std::vector<std::int32_t> counts;
};

// Appends `list` to the set. Walks the list counting the nodes it stands
// for: a node (or a code below -5) counts 1; (-2, k) counts k when k >= 1 and
// is erased from the list otherwise (the walk goes on with the item that took
// its place); -1 and -5 to -3 count nothing; 0 counts nothing. A list that
// does not end with 0 gets one. An empty list enters as null with count 0.
// A count beyond the int32 range is held at its largest value.
void AddEngineList(WorkingListSet& set, std::vector<std::int32_t>& list);

enum class BoundaryArraysResult {
  Ok,
  NoMemory,  // an array could not be allocated; nothing is left allocated
};

// Copies the set into C-allocated arrays for the engines: *counts gets the
// set's counts, *lists one zero-filled array per list holding its items up to
// and including the 0, max(items, count) + 1 entries long ({0} for a count of
// 0). Free both with FreeBoundaryArrays. On NoMemory both pointers are null.
BoundaryArraysResult BuildBoundaryArrays(std::int32_t*** lists, std::int32_t** counts, const WorkingListSet& set);

// Frees lists[0 .. n-1], then both arrays, and nulls both pointers.
void FreeBoundaryArrays(std::int32_t*** lists, std::int32_t** counts, std::int32_t n);

// Removes repeated nodes from every list in place: a node equal to the node
// after it (past a command and its count) loses that repetition, and a list
// that returns to its first node ends before the return; each removal lowers
// the list's count by one. {1, 2, 2, 3, 1, 0} with count 5 becomes
// {1, 2, 3, 0} with count 3.
void RemoveRepeatedNodes(std::int32_t count, std::int32_t* counts, std::int32_t** lists);
