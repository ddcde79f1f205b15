#pragma once
// The Coons-patch engine: a region bounded by three or four sides meshed with
// a structured mesh whose interior nodes come from transfinite (Coons)
// interpolation of the boundary nodes.
//
// Driving it (the meshing step's Coons method):
//   1. SetCoonsVariant for a three-sided patch (the variant survives until a
//      run of variant 1 or 2 resets it to 0);
//   2. AllocCoons(largest side count + 10);
//   3. MeshCoons(counts, lists, type, addNode, getNode, addElement, 1);
//   4. FreeCoons(), exactly once after each AllocCoons.
//
// Sides. Side s runs from its first corner C_s to the next side's first
// corner; counts[s] is its number of nodes with both corners. counts[2] = 0
// makes a four-sided patch of counts[0] x counts[1] nodes (sides 0 and 2 have
// counts[0] nodes, sides 1 and 3 counts[1]); a non-zero counts[2] a
// three-sided one. Quadratic element types (1, 2) step over every second node,
// so their counts are odd. The sides run counter-clockwise around the region
// for counter-clockwise elements.
//
// Side list (int32 items, read from the front, ending with 0). The previous
// node A of a command is the node written just before it; its following node
// B is the item after the operands when that item is not 0 (it is consumed
// and written after the generated nodes), else the first node of the next
// side (not written).
//   n > 0    node n
//   0        end; the rest of the side (count - 1 nodes in all) is filled
//            evenly on the segment to the next side's first node, or the
//            side is cut to count - 1 nodes when it holds more
//   -2 k     k nodes A + i (B - A)/(k + 1), i = 1..k
//   -3 r k   k nodes from A to B whose k + 1 intervals grow by q = r/1000:
//            node i at |B - A| (1 - q^i)/(1 - q^(k+1)) from A (uniform for q = 1)
//   -1 c k   k nodes on the arc about centre node c from A towards B, the
//            shorter way; -5 c k the longer way. In three dimensions:
//            theta = arccos((A - c).(B - c)/|A - c|^2) (0 below 0.1 degree),
//            axis (A - c) x (B - c), or the z axis when that is zero (then
//            -1 with theta 0 is a full circle); -5 sweeps theta - 2 pi; node
//            i is A turned about the axis through c by i sweep/(k + 1)
//   -4       the nodes written so far, without the first (the far corner of
//            a side listed from its far end), reversed and moved to the
//            front; writing continues after them
// Generated boundary nodes are made with addNode(x, y, z, 1).
//
// Element node order: corners counter-clockwise (for counter-clockwise
// sides); 6- and 8-node elements alternate corner and mid-side node, each
// mid-side node after the corner at which its side starts.

#include <cstdint>

#include "mesh/engines/CoonsWorkArrays.h"
#include "mesh/engines/EngineCallbacks.h"

// Largest n that AllocCoons accepts.
inline constexpr std::int32_t kMaxCoonsEntries = 1 << 24;

// Records n and allocates the fourteen work arrays with n zeroed entries each
// (arrays of an earlier AllocCoons without FreeCoons are freed first).
// Answers 0, or the CoonsCode of the first allocation that failed (the
// earlier ones stay allocated until FreeCoons); an n below 1 or above
// kMaxCoonsEntries fails the first allocation (-1). MeshCoons answers that
// code without meshing.
std::int16_t AllocCoons(std::int32_t n);

// Frees every work array; MeshCoons then answers kNotAllocated until the next
// AllocCoons.
void FreeCoons();

// Stores the three-sided variant: 1 or 2 as given, any other value as 0.
// Answers v.
std::int16_t SetCoonsVariant(std::int16_t v);
// The stored variant.
std::int16_t GetCoonsVariant();

// Meshes one patch.
//   counts: four int32 side counts (counts[3] is read for four sides only);
//   lists: four side lists (lists[3] read for four sides only); neither the
//     array nor the lists are changed, so the caller frees its own lists as
//     it allocated them. The expanded sides (count - 1 nodes, then 0) stay
//     in the work arrays (Engines().coons.sides) until the next MeshCoons or
//     FreeCoons;
//   type: element type code 1, 2, 3 or 4;
//   addNode(x, y, z, flag): makes a node, flag 1 on the border, 0 inside; an
//     answer below 1 stops the run (kCallbackFailed);
//   getNode: coordinates of a node; a node it does not find stops the run
//     (kCallbackFailed);
//   addElement(nodes, type): the node numbers followed by a 0; its answer is
//     not examined (a structure may leave out an element, or add it in
//     pieces);
//   spare: not read.
// Four sides: an N0 x N1 grid; type 4 quadrilaterals, type 2 eight-node
// quadrilaterals, types 3 and 1 each cell cut along its shorter diagonal
// (from its first corner; diagonals equal within the rounding of the corners'
// coordinates, as in a square cell at any scale and place, cut from the
// second corner to the fourth).
// Three sides: variant 0 a grid of N0 nodes a row and N1 rows closing at the
// third corner (quadrilaterals of type 4 or 2, then a band of triangles of
// type 3 or 1 at the third corner); variants 1 and 2 rows that shrink by one
// node a row (all three counts equal): variant 1 triangles, variant 2
// quadrilaterals closed by a triangle at every row's end.
// Codes (CoonsCode):
//   the code of a failed AllocCoons, or kNotAllocated: nothing done;
//   kBadInput before anything is created: counts, lists or a callback null; a
//     used count below 2 or above the arrays' n - 1; an even count with a
//     quadratic type; a type not 1..4; a side list that does not begin with a
//     node, has an item that is not a node or command, a command without its
//     operands, a centre node below 1, a count k below 0 or a ratio r not
//     above 0; or a next side whose first item is not a node;
//   kBadInput after the sides were expanded (their boundary nodes stay): a
//     side of zero or non-finite length;
//   kUnequalCounts (three sides, before any interior node): variants 1 and 2
//     need counts[0] = counts[1] = counts[2], variant 0 counts[1] = counts[2];
//   kDegenerate (after the sides were expanded, before any interior node;
//     their boundary nodes stay): the sides enclose no area (their nodes on
//     one line, or an outline folded over itself), or some element of the
//     patch would have no area or be turned over against the sides' turn
//     (PatchAreaCheck.h: areas above 1e-9 of the squared extent). The patch
//     is planned in full before a node is made, so a refused patch makes
//     nothing inside;
//   kNoTemporary: a temporary row of variants 1 and 2 could not be had;
//   kCallbackFailed: addNode answered below 1 or getNode did not find a node;
//     nothing more is made, and what was made stays in the structure;
//   0 success. After a run of variant 1 or 2 that passed the count test the
//   variant is 0.
std::int16_t MeshCoons(std::int32_t* counts, std::int32_t** lists, std::int16_t type, EngineAddNodeXyzFn addNode,
                       EngineGetNodeXyzFn getNode, EngineAddElementFn addElement, int spare);
