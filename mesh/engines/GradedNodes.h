#pragma once
// Graded node generation: rings of nodes around refinement nodes, with a
// spacing that starts at each node's own element size and grows
// geometrically from ring to ring, and the contour edges refined where the
// rings reach them, so that the boundary grades together with the interior.
//
// Lists of the set (EngineNodeList.h), L = listCount:
//   0 .. L-5  the contours, read as plain node numbers (the driver has removed
//             the division commands); replaced on success by the refined
//             boundary: old nodes and new edge nodes in order along each
//             contour, no node twice
//   L-4       inner user-point nodes; unchanged
//   L-3       refinement nodes, the sources of the rings; unchanged
//   L-2       replaced on success by every node the stage created, in store
//             order (new edge nodes contour by contour, then ring nodes), as a
//             plain array of exactly counts[L-2] numbers (null when none)
//   L-1       unchanged
//
// The stage reads the constraint and user segment lists (SegmentLists.h):
// candidates keep 0.6 x their spacing away from constraint segments, and user
// segments are not refined. Its geometry uses a tolerance of 1e-6 in working
// coordinates (EngineWorkingFrame.h): the region about its own centre when it
// lies far from the origin, scaled by a power of two into the working band, so
// that the tolerance is relative to the region's size and the stage makes the
// same nodes, scaled and moved, at every scale and place. A region of
// ordinary size about the origin is worked on as given.

#include <cstdint>

#include "mesh/engines/EngineCallbacks.h"

// Runs the stage.
//   listCount, lists, counts  the list set (changed in place on success)
//   addNode   adds a node (flag 1), answering an existing node at the point
//   getNode   reads contour and inner user-point nodes
//   getNodeWithSpacing  reads a refinement node's position and its own
//             element size
//   cancel    optional (null or NoCallback for none); non-zero stops with 107
//   ratio     growth ratio q of the step sizes (>= 1; 1 within 1e-6 gives
//             equal steps)
//   size      size bound S; factor f in [0, 1]; a source stops growing once
//             its step size exceeds f S, or its radius its farthest reach
//   type      element type code, 1 or 3 (validated only)
//   endFlag, endLength  receive (unless null) which stop rule ended the
//             schedule's last step (1 the size cap, 0 the reach) and that
//             step's size; both untouched when list L-3 is empty
// Returns 0, or a GradedCode: 100 (list count <= 4, bad lists, a contour or
// inner user-point node that getNode does not find or answers at coordinates
// that are not numbers), 101 memory or
// a schedule longer than the run can hold, 102 refinement stack full, 103
// inconsistent geometry, 104 a refinement or inner user-point node outside
// the contours, 107 cancelled, 113 type, 115 ratio or factor, 116 size, 9 a
// node that addNode could not make for the output, -1 a refinement node
// without a node or without a positive finite spacing.
//
// Failures: an empty list L-3 answers 0 and changes nothing. Any failure of
// the generation changes no list and is returned (GradedStopOnError, on). With
// that switch off, a failure before every contour node is stored, or while an
// edge's new nodes are not yet moved into place, is still returned that way,
// but a later one (spacing assignment, between edges, ring placement) is
// dropped: the lists are written from what the store holds and the answer is
// 0 or the output's own code. Every run frees everything it allocated.
std::int16_t GenerateGradedNodes(std::int32_t listCount, std::int32_t** lists, std::int32_t* counts,
                                 EngineAddNodeFn addNode, EngineGetNodeFn getNode,
                                 EngineNodeWithSpacingFn getNodeWithSpacing, EngineCancelFn cancel, double ratio,
                                 double size, double factor, std::int16_t type, std::int8_t* endFlag,
                                 double* endLength);
