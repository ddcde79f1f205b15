#pragma once
// The engines' node lists and the list set that a run works on.
//
// Node list (`EngineNodeList`): an array of int32 items read from the front.
// An item is a node number or the start of a command; a list ends at its first
// 0 item or, where its node count is known, as soon as that many nodes have
// been produced, whichever comes first. A list always begins with a node. The
// previous node of a command is the node item just before it; its next node is
// the item just after the command's operands, or the list's first item when
// the terminator stands there.
//
//   n > 0      node n
//   0          end of the list
//   -2 k       k nodes evenly spaced on the segment previous -> next:
//              previous + i (next - previous) / (k + 1), i = 1..k; then next
//   -1 c k     k nodes on the arc about centre node c from previous to next,
//              the shorter way; then next
//   -5 c k     as -1, the complementary (longer) way
//   -6 c k     a full circle about c through the next node n: n turned about c
//              by s 2 pi i / (k + 1), i = 1..k, then n; s = +1 in list 0 (the
//              outer contour), -1 in every other list. The command is the whole
//              contour (k + 1 nodes)
//   -999       a deleted item (only inside an edit that removes command pairs)
//
// Any other negative item is not a command. The conventions the polygon
// predicates read (the division pair, the coordinate callback) are those of
// geometry/NodeListEncoding.h.
//
// Memory: every list array and the arrays of a set are allocated with the C
// allocator (std::malloc / std::calloc / std::realloc) and freed with
// std::free, by the pipeline and by the stages alike, so that a stage can
// replace a list that the pipeline allocated.

#include <cstdint>

#include "geometry/NodeListEncoding.h"
#include "geometry/Point2D.h"

inline constexpr std::int32_t kNodeListEnd = 0;
inline constexpr std::int32_t kNodeListArc = -1;
inline constexpr std::int32_t kNodeListArcLong = -5;
inline constexpr std::int32_t kNodeListCircle = -6;
inline constexpr std::int32_t kNodeListDeleted = -999;

// The list set of a run: count lists (at least kMinEngineLists), their node
// counts and the lists. Layout:
//   0 .. count-5   the contours, the outer contour first, then the holes
//   count-4        inner user-point nodes (node numbers only)
//   count-3        fixed nodes (node numbers only)
//   count-2        empty at entry; graded node generation fills it
//   count-1        empty at entry; the grid stage fills it
// counts[i] is the number of nodes list i stands for once its commands are
// expanded, and is authoritative where it and the terminator disagree; a list
// with count 0 is empty whatever its items. The pipeline allocates each list
// with room for max(counts[i], items including the terminator) + 1 entries.
// Stages may replace a list by a new array (freeing the old one) and set its
// count, so after a run a list may be null with count 0, or a plain node array
// of exactly counts[i] entries without a terminator.
struct EngineListSet {
  std::int32_t count = 0;
  std::int32_t* counts = nullptr;  // not owned
  std::int32_t** lists = nullptr;  // not owned
};

inline constexpr std::int32_t kMinEngineLists = 5;

// Indices of the lists that follow the contours.
constexpr std::int32_t ContourListCount(std::int32_t count) { return count - 4; }
constexpr std::int32_t UserPointListIndex(std::int32_t count) { return count - 4; }
constexpr std::int32_t FixedNodeListIndex(std::int32_t count) { return count - 3; }
constexpr std::int32_t GradedNodeListIndex(std::int32_t count) { return count - 2; }
constexpr std::int32_t GridNodeListIndex(std::int32_t count) { return count - 1; }

// ---- Command geometry ---------------------------------------------------------------

// p turned about c by t radians (counter-clockwise for t > 0):
// (c.x + (p.x - c.x) cos t - (p.y - c.y) sin t, c.y + (p.x - c.x) sin t + (p.y - c.y) cos t).
Point2D TurnAbout(const Point2D& c, const Point2D& p, double t);

// Sweep of the arc commands from the previous node p to the next node n about
// the centre c: with r = |p - c|, alpha = arccos(((p - c) . (n - c)) / r^2)
// (pi when that gives exactly 0, so that an arc back to its start is a half
// circle); alpha for the short way (-1), alpha - 2 pi for the long way (-5);
// negated when (p - c) x (n - c) is negative. A cosine outside [-1, 1] by
// rounding is clamped. r = 0 gives alpha = pi.
double ArcCommandSweep(const Point2D& c, const Point2D& p, const Point2D& n, bool longWay);

// ---- Arrays -------------------------------------------------------------------------

// A zeroed array of n node items (at least one entry), from the C allocator;
// null when it cannot be had.
std::int32_t* AllocNodeArray(std::int64_t n);

// Frees list i and puts array (which may be null) with the given count in its
// place.
void ReplaceNodeList(std::int32_t** lists, std::int32_t* counts, std::int32_t i, std::int32_t* array,
                     std::int32_t count);
