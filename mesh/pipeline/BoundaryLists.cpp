/*
 * Builds the engines' boundary arrays in stages. AddEngineList normalises each caller list and
 * records a pointer to it with its node count in a WorkingListSet. BuildBoundaryArrays copies the
 * set into C-allocated arrays, which FreeBoundaryArrays releases. RemoveRepeatedNodes then edits
 * such arrays and their counts in place.
 */
#include "mesh/pipeline/BoundaryLists.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "mesh/engines/EngineNodeList.h"

void AddEngineList(WorkingListSet& set, std::vector<std::int32_t>& list) {
  std::int64_t count = 0;
  std::size_t p = 0;
  while (p < list.size()) {
    const std::int32_t item = list[p];
    if (item == -2) {
      // A -2 at the very end reads a count of 0, so it is erased like any other non-positive
      // division.
      const std::int32_t k = p + 1 < list.size() ? list[p + 1] : 0;
      if (k >= 1) {
        count += k;
        p += 2;
      } else {
        // The end is clamped so a -2 with no count removes only itself; p stays put because the
        // next item has moved into it.
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(p),
                   list.begin() + static_cast<std::ptrdiff_t>(std::min(p + 2, list.size())));
      }
      continue;
    }
    // {1, -2, 3, 2, 0} counts 1 + 3 + 1 = 5.
    if (item != 0 && item != -1 && !(item >= -5 && item <= -3)) ++count;
    ++p;
  }
  if (!list.empty() && list.back() != 0) list.push_back(0);
  // The pointer is taken after the push_back, so it remains valid while the list is left alone.
  set.lists.push_back(list.empty() ? nullptr : list.data());
  set.counts.push_back(static_cast<std::int32_t>(std::min<std::int64_t>(count, INT32_MAX)));
}

BoundaryArraysResult BuildBoundaryArrays(std::int32_t*** lists, std::int32_t** counts, const WorkingListSet& set) {
  *lists = nullptr;
  *counts = nullptr;
  const std::size_t n = std::min(set.lists.size(), set.counts.size());
  // At least one slot is asked for, so calloc is never called with a size of zero.
  auto** outLists = static_cast<std::int32_t**>(std::calloc(std::max<std::size_t>(n, 1), sizeof(std::int32_t*)));
  auto* outCounts = static_cast<std::int32_t*>(std::calloc(std::max<std::size_t>(n, 1), sizeof(std::int32_t)));
  if (outLists == nullptr || outCounts == nullptr) {
    std::free(outLists);
    std::free(outCounts);
    return BoundaryArraysResult::NoMemory;
  }
  for (std::size_t i = 0; i < n; ++i) {
    outCounts[i] = set.counts[i];
    const std::int32_t* source = set.lists[i];
    std::int64_t items = 0;  // up to and including the 0
    if (source != nullptr && set.counts[i] != 0) {
      while (source[items] != 0) ++items;
      ++items;
    }
    // With 4 nodes plus the 0 and a count of 6, the array has 7 entries.
    const std::int64_t size = items == 0 ? 1 : std::max<std::int64_t>(items, set.counts[i]) + 1;
    outLists[i] = AllocNodeArray(size);
    if (outLists[i] == nullptr) {
      // Only the i arrays already made are freed, then both outer arrays.
      FreeBoundaryArrays(&outLists, &outCounts, static_cast<std::int32_t>(i));
      return BoundaryArraysResult::NoMemory;
    }
    std::copy(source, source + items, outLists[i]);
  }
  *lists = outLists;
  *counts = outCounts;
  return BoundaryArraysResult::Ok;
}

// n must not exceed the number of list arrays actually allocated.
void FreeBoundaryArrays(std::int32_t*** lists, std::int32_t** counts, std::int32_t n) {
  if (*lists != nullptr)
    for (std::int32_t i = 0; i < n; ++i) std::free((*lists)[i]);
  std::free(*lists);
  std::free(*counts);
  *lists = nullptr;
  *counts = nullptr;
}

namespace {

// One list: items up to its 0, read with indices past the 0 answering 0.
void RemoveRepeatedNodesOfList(std::int32_t* list, std::int32_t& count) {
  std::int64_t length = 0;  // position of the 0
  while (list[length] != 0) ++length;
  // Reads past the terminator answer 0, so looking past a command and its count near the end stays
  // inside the list.
  auto item = [&](std::int64_t k) { return k < length ? list[k] : 0; };

  std::int64_t j = 0;
  std::int64_t last = 0;
  while (item(j) != 0) {
    const std::int32_t a = item(j);
    if (a < 0) {
      j += 2;  // a command and its count
      continue;
    }
    std::int64_t k = j + 1;
    // The last node has no successor to compare against.
    if (item(k) == 0) {
      ++j;
      continue;
    }
    std::int32_t b = item(k);
    if (b < 0) {
      k += 2;
      b = item(k);
    }
    last = k;
    if (a == b && k < length) {
      // After the shift j is not advanced, so the same node is compared with its new successor.
      std::copy(list + k + 1, list + length + 1, list + k);  // the 0 moves down too
      --length;
      --count;
      last = j;
    } else {
      ++j;
    }
  }
  // last ends on the final successor compared; for {1,2,2,3,1,0} it is index 3, holding 1 after
  // the first removal, so the list is cut there.
  if (last > 0 && last < length && list[last] == list[0]) {
    list[last] = 0;
    --count;
  }
}

}  // namespace

void RemoveRepeatedNodes(std::int32_t count, std::int32_t* counts, std::int32_t** lists) {
  // Null arrays leave everything unchanged.
  if (counts == nullptr || lists == nullptr) return;
  for (std::int32_t i = 0; i < count; ++i)
    if (lists[i] != nullptr) RemoveRepeatedNodesOfList(lists[i], counts[i]);
}
