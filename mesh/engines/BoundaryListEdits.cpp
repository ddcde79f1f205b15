/*
 * Reshapes an engine list set in place: the first ContourListCount(count) lists are closed
 * contours, item j joined to item (j + 1) mod count, and the lists from UserPointListIndex(count)
 * on hold plain nodes. Coordinates are read and new nodes made through the boundary getNode and
 * addNode slots of the global Engines() state, so these must be installed before an edit runs.
 * Contour arrays grow in place with realloc, while node-list edits build a fresh array and pass it
 * to ReplaceNodeList. CopyContourLists and FreeContourListCopy must get the same count, since both
 * derive the contour count from it.
 */
#include "mesh/engines/BoundaryListEdits.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "mesh/engines/EngineCodes.h"
#include "mesh/engines/EngineNodeList.h"
#include "mesh/engines/EngineState.h"

namespace {
constexpr std::int16_t C(EmiCode c) { return CodeValue(c); }

// Grows list i to room for n entries (the C allocator); false on failure.
bool Reserve(std::int32_t** lists, std::int32_t i, std::int64_t n) {
  // On failure realloc leaves lists[i] allocated and unchanged, so the list stays valid; callers
  // never ask for 0 entries.
  auto* grown = static_cast<std::int32_t*>(std::realloc(lists[i], static_cast<std::size_t>(n) * sizeof(std::int32_t)));
  if (grown == nullptr) return false;
  lists[i] = grown;
  return true;
}

// The ends of the edge from item j to item (j + 1) mod count through the
// boundary edits' getNode; false when a read fails.
bool ReadEdgeEnds(const std::int32_t* list, std::int32_t j, std::int32_t count, double* ax, double* ay, double* bx,
                  double* by) {
  const EngineGetNodeFn getNode = Engines().boundary.getNode;
  return getNode(list[j], ax, ay) == 0 && getNode(list[(j + 1) % count], bx, by) == 0;
}

// The array needs room for count + 1 items. Example: 4, 7, 9 with at = 1 becomes 4, node, 7, 9.
void InsertAt(std::int32_t* list, std::int32_t& count, std::int32_t at, std::int32_t node) {
  for (std::int32_t k = count; k > at; --k) list[k] = list[k - 1];
  list[at] = node;
  ++count;
}
}  // namespace

std::int32_t ListHasNode(const std::int32_t* counts, std::int32_t* const* lists, std::int32_t i, std::int32_t node) {
  for (std::int32_t j = 0; j < counts[i]; ++j) {
    if (lists[i][j] == node) return -1;
  }
  return 0;
}

std::int16_t DropSegmentCommands(std::int32_t count, std::int32_t* counts, std::int32_t** lists) {
  for (std::int32_t i = 0; i < ContourListCount(count); ++i) {
    std::int32_t* list = lists[i];
    if (list == nullptr) continue;
    std::int32_t seen = 0;
    std::int32_t j = 0;
    bool division = false;
    // A positive item is one node; a division command counts for the k nodes in its second item
    // and is marked for removal; other items are passed over. The walk stops at the end marker or
    // once counts[i] nodes are seen, leaving j as the length kept.
    while (list[j] != kNodeListEnd && seen != counts[i]) {
      if (list[j] > 0) {
        ++seen;
        ++j;
      } else if (list[j] == kNodeListDivision) {
        seen += list[j + 1];
        list[j] = kNodeListDeleted;
        list[j + 1] = kNodeListDeleted;
        division = true;
        j += 2;
      } else {
        ++j;
      }
    }
    // Example: 5, division, 4, 7, 8 with count 6: the count reaches 6 at 7, the end marker
    // overwrites 8, and compaction leaves 5, 7 with count 2. Without a division nothing is cut.
    if (division) list[j] = kNodeListEnd;
    std::int32_t kept = 0;
    for (std::int32_t k = 0; k < j; ++k) {
      if (list[k] != kNodeListDeleted) list[kept++] = list[k];
    }
    if (kept < j) list[kept] = kNodeListEnd;
    counts[i] = kept;
  }
  return 0;
}

std::int16_t SplitLongBoundaryEdges(std::int32_t count, std::int32_t* counts, std::int32_t** lists, double length) {
  const BoundaryEditSlots& slots = Engines().boundary;
  if (!(length > 0.0) || !std::isfinite(length)) return 0;
  for (std::int32_t i = 0; i < ContourListCount(count); ++i) {
    // room is the next multiple of 16 above the count (15 gives 16, 16 gives 32), so the first
    // insertion always fits; later ones grow it by 16 once it is full.
    std::int64_t room = (counts[i] / 16 + 1) * 16;
    if (!Reserve(lists, i, room)) return C(EmiCode::kNoMemory);
    for (std::int32_t j = 0; j < counts[i]; ++j) {
      double ax = 0.0;
      double ay = 0.0;
      double bx = 0.0;
      double by = 0.0;
      if (!ReadEdgeEnds(lists[i], j, counts[i], &ax, &ay, &bx, &by)) return C(EmiCode::kCallbackFailed);
      // The negated test also skips NaN. Example: an edge of 10 with length 3 gives 3.33 pieces, n
      // = 3, and nodes at 1/3 and 2/3 of the way.
      const double pieces = std::hypot(bx - ax, by - ay) / length;
      if (!(pieces >= 2.0)) continue;
      if (pieces > 1e6) return C(EmiCode::kNoMemory);
      const std::int32_t n = static_cast<std::int32_t>(pieces);
      for (std::int32_t m = 1; m < n; ++m) {
        const std::int32_t node = slots.addNode(ax + m * (bx - ax) / n, ay + m * (by - ay) / n, 1);
        if (node <= 0) return C(EmiCode::kCallbackFailed);
        if (counts[i] % 16 == 0 && counts[i] + 1 > room) {
          room += 16;
          if (!Reserve(lists, i, room)) return C(EmiCode::kNoMemory);
        }
        InsertAt(lists[i], counts[i], j + m, node);
      }
      // Steps j over the new nodes so that ++j lands on the edge's far end and new pieces are not
      // split again; counts[i] has already grown with them.
      j += n - 1;
    }
  }
  return 0;
}

std::int16_t InsertMidsideNodes(std::int32_t count, std::int32_t* counts, std::int32_t** lists) {
  const BoundaryEditSlots& slots = Engines().boundary;
  for (std::int32_t i = 0; i < ContourListCount(count); ++i) {
    const std::int32_t corners = counts[i];
    if (corners <= 0) continue;
    if (!Reserve(lists, i, 2 * static_cast<std::int64_t>(corners))) return C(EmiCode::kNoMemory);
    for (std::int32_t c = 0; c < corners; ++c) {
      std::int32_t* list = lists[i];
      // After c insertions corner c sits at 2c, its next corner still at 2c + 1 (item 0 for the
      // last). Example: A, B, C becomes A, ab, B, bc, C, ca.
      const std::int32_t j = 2 * c;
      double ax = 0.0;
      double ay = 0.0;
      double bx = 0.0;
      double by = 0.0;
      if (!ReadEdgeEnds(list, j, counts[i], &ax, &ay, &bx, &by)) return C(EmiCode::kCallbackFailed);
      const std::int32_t node = slots.addNode((ax + bx) / 2.0, (ay + by) / 2.0, 1);
      if (node <= 0) return C(EmiCode::kCallbackFailed);
      InsertAt(list, counts[i], j + 1, node);
    }
  }
  return 0;
}

std::int16_t DropContourNodes(std::int32_t count, std::int32_t* counts, std::int32_t** lists) {
  std::unordered_set<std::int32_t> boundary;
  for (std::int32_t i = 0; i < ContourListCount(count); ++i) {
    for (std::int32_t j = 0; j < counts[i]; ++j) boundary.insert(lists[i][j]);
  }
  for (std::int32_t i = UserPointListIndex(count); i < count; ++i) {
    std::vector<std::int32_t> kept;
    for (std::int32_t j = 0; j < counts[i] && lists[i] != nullptr; ++j) {
      if (boundary.count(lists[i][j]) == 0) kept.push_back(lists[i][j]);
    }
    // A list left empty, or a null one, becomes null with count 0; otherwise a new array is made
    // even when nothing was removed.
    if (kept.empty()) {
      ReplaceNodeList(lists, counts, i, nullptr, 0);
      continue;
    }
    std::int32_t* array = AllocNodeArray(static_cast<std::int64_t>(kept.size()));
    if (array == nullptr) return C(EmiCode::kNoMemory);
    for (std::size_t k = 0; k < kept.size(); ++k) array[k] = kept[k];
    ReplaceNodeList(lists, counts, i, array, static_cast<std::int32_t>(kept.size()));
  }
  return 0;
}

std::int16_t InsertMidsideNodesAtGradedNodes(std::int32_t count, std::int32_t* counts, std::int32_t** lists) {
  const BoundaryEditSlots& slots = Engines().boundary;
  const std::int32_t graded = GradedNodeListIndex(count);
  std::unordered_set<std::int32_t> marked;
  for (std::int32_t j = 0; j < counts[graded] && lists[graded] != nullptr; ++j) marked.insert(lists[graded][j]);
  for (std::int32_t i = 0; i < ContourListCount(count); ++i) {
    std::vector<std::int32_t> out;
    const std::int32_t n = counts[i];
    for (std::int32_t j = 0; j < n; ++j) {
      const std::int32_t node = lists[i][j];
      const bool even = j % 2 == 0;
      if (marked.count(node) == 0) {
        out.push_back(node);
        continue;
      }
      // With corners and mid-side nodes alternating, the partner is the next item at an even
      // position and the previous at an odd one, wrapping around. Example: A, m, B, n with B
      // marked gives A, m, B, mid(B, n), n; an unmarked list is still copied into a new array.
      const std::int32_t other = lists[i][even ? (j + 1) % n : (j + n - 1) % n];
      double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
      if (slots.getNode(node, &ax, &ay) != 0 || slots.getNode(other, &bx, &by) != 0) return C(EmiCode::kCallbackFailed);
      const std::int32_t mid = slots.addNode((ax + bx) / 2.0, (ay + by) / 2.0, 1);
      if (mid <= 0) return C(EmiCode::kCallbackFailed);
      if (!even) out.push_back(mid);
      out.push_back(node);
      if (even) out.push_back(mid);
    }
    std::int32_t* array = AllocNodeArray(static_cast<std::int64_t>(out.size()) + 1);
    if (array == nullptr) return C(EmiCode::kNoMemory);
    std::copy(out.begin(), out.end(), array);
    ReplaceNodeList(lists, counts, i, array, static_cast<std::int32_t>(out.size()));
  }
  return 0;
}

std::int16_t SplitAndInsertMidsideNodes(std::int32_t count, std::int32_t* counts, std::int32_t** lists,
                                        double length, std::int16_t type) {
  if (const std::int16_t code = SplitLongBoundaryEdges(count, counts, lists, length)) return code;
  return type == 1 ? InsertMidsideNodes(count, counts, lists) : 0;
}

void DrawEngineLists(std::int32_t count, const std::int32_t* counts, std::int32_t* const* lists,
                     EngineGetNodeFn getNode) {
  const ContourSlots& slots = Engines().contour;
  for (std::int32_t i = 0; i < count; ++i) {
    for (std::int32_t j = 0; j < counts[i] && lists[i] != nullptr; ++j) {
      double x = 0.0, y = 0.0;
      // Nonpositive items and unreadable nodes are skipped; only contour lists draw a line to the
      // next item, wrapping to item 0.
      if (lists[i][j] <= 0 || getNode(lists[i][j], &x, &y) != 0) continue;
      if (!IsEmptyCallback(slots.drawPoint)) slots.drawPoint(x, y);
      if (i >= ContourListCount(count)) continue;
      double nx = 0.0, ny = 0.0;
      const std::int32_t next = lists[i][(j + 1) % counts[i]];
      if (next > 0 && getNode(next, &nx, &ny) == 0) EngineDrawLine(slots.drawLine, x, y, nx, ny);
    }
  }
}

std::int32_t** CopyContourLists(std::int32_t count, const std::int32_t* counts, std::int32_t* const* lists) {
  const std::int32_t contours = ContourListCount(count);
  if (contours <= 0) return nullptr;
  // calloc zeroes the pointers, so on a failure part-way FreeContourListCopy frees the arrays made
  // and passes null, which free ignores, for the rest.
  auto** copy = static_cast<std::int32_t**>(std::calloc(static_cast<std::size_t>(contours), sizeof(std::int32_t*)));
  if (copy == nullptr) return nullptr;
  for (std::int32_t i = 0; i < contours; ++i) {
    std::int32_t items = 0;
    while (lists[i] != nullptr && items < counts[i] && lists[i][items] != 0) ++items;
    copy[i] = AllocNodeArray(std::max<std::int64_t>(items + 2, counts[i]));
    if (copy[i] == nullptr) {
      FreeContourListCopy(copy, count);
      return nullptr;
    }
    for (std::int32_t j = 0; j < items; ++j) copy[i][j] = lists[i][j];
  }
  return copy;
}

void FreeContourListCopy(std::int32_t** copy, std::int32_t count) {
  if (copy == nullptr) return;
  for (std::int32_t i = 0; i < ContourListCount(count); ++i) std::free(copy[i]);
  std::free(copy);
}
