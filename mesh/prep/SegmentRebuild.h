#pragma once
// A segment list rebuilt to follow a new node list: the stored geometry (a
// contour's input nodes and its segment chain) is kept, and every arc piece
// that gained nodes in the new list is split at them into arc pieces through
// those nodes. Straight pieces become one line segment per new node.
//
// Node lists are closed polygons of ModContourNode (positions in contour
// coordinates); a segment chain follows the synchroniser's convention (entry k
// starts piece k, the last entry closes the chain). Positions match within the
// global geometric tolerance tol. Nothing in the meshing calls the rebuild; it
// serves the synchroniser's two entry operations.

#include <cstdint>
#include <vector>

#include "modeller/kernel/ModContourNode.h"
#include "modeller/kernel/ModSegment.h"

// Into out, in index order, the nodes of the new list with m0 < k < m1 that
// lie farther than tol from every stored node with s0 < i < s1 (indices
// modulo the lists' lengths): the nodes the new list added inside the span.
// False, out cleared, when m1 < m0 + 1.
bool CollectNewNodesInSpan(const std::vector<ModContourNode>& stored, std::int32_t s0, std::int32_t s1,
                           const std::vector<ModContourNode>& newNodes, std::int32_t m0, std::int32_t m1,
                           std::vector<ModContourNode>& out);

// Builds in outSegments a chain that follows newNodes while keeping the
// stored chain's geometry. For each piece of the stored chain (from entry i
// to entry i + 1) its end nodes are found in both node lists (FindNodeSpan,
// continuing from the previous piece's end):
//   - an arc piece whose new span holds new nodes is split at each of them,
//     every node projected onto the arc by its guide (ProjectNodeOntoArc) and
//     every piece given the middle of its part of the arc as intermediate
//     point; an arc piece without new nodes is copied;
//   - a straight piece gives a line segment at every new node of its span;
// and a closing line segment at the chain's last point follows.
// Refused (false, outputs untouched) when stored has fewer than 3 nodes,
// newNodes fewer than stored, or the chain fewer than 2 entries. False also
// when a piece's ends are not found in order in either list; the segments
// appended until then stay. outNodes is emptied and not filled.
bool RebuildContourSegments(const std::vector<ModContourNode>& stored, const std::vector<ModContourNode>& newNodes,
                            const ModSegmentList& segments, std::vector<ModContourNode>& outNodes,
                            ModSegmentList& outSegments);
