#pragma once
// Result codes of the mesh engines.
//
// Every engine entry answers a signed 16-bit code, 0 for success, so that the
// pipeline can log the number it got ("Delaunay error #%d"). Codes pass from
// one stage to the next unchanged (the EMI driver returns the code of the
// stage that stopped it), which is why the entries return std::int16_t; the
// enumerations below name the values each module produces. The codes of the
// modules overlap (2 is a degenerate smoothing star for the EMI stages and a
// missing front candidate for the triangulator): a code is read together with
// the entry that answered it.

#include <cstdint>

// Codes shared by every EMI stage (advancing-front pipeline, grid, smoothing,
// contour preparation and list edits).
enum class EmiCode : std::int16_t {
  kOk = 0,
  kNoMemory = -1,             // an allocation failed
  kCancelled = -2,            // the cancel callback asked to stop
  kDegenerate = 2,            // smoothing: a triangle or a node star of (near) zero size
  kZeroCount = 7,             // a list command's node count k is 0
  kCallbackFailed = 9,        // addNode <= 0, getNode/setNode non-zero, elementNodes null
  kTooFewLists = 10,          // fewer than 5 lists in the set
  kShortLinearContour = 11,   // a 3-node-triangle contour with fewer than 3 nodes
  kBadQuadraticContour = 12,  // a 6-node-triangle contour with fewer than 6 or an odd count
  kUnknownItem = 13,          // a list item that is neither a node nor a known command
  kNoGridRows = 14,           // the grid has no rows
  kBadGridStep = 15,          // zero boundary length, a step beyond the height, row spacing <= 0
  kNoNode = 16,               // a command's centre node is 0, or the contours hold no node
  kNoElements = 17,           // smoothing asked for with nodes but no element list
  kBadType = 18,              // element type code other than 1 or 3
  kTooManyTriangles = 19,     // smoothing: a node belongs to more than 24 triangles
};

// Codes of graded node generation.
enum class GradedCode : std::int16_t {
  kOk = 0,
  kNoSpacing = -1,      // the spacing callback found no node or no usable spacing
  kCallbackFailed = 9,  // addNode could not make a node of the output
  kBadInput = 100,      // list count <= 4, bad counts or lists, degenerate geometry
  kNoMemory = 101,      // a store chunk, table or the schedule could not be had
  kStackFull = 102,     // the edge refinement stack would exceed its frames
  kInconsistent = 103,  // an inconsistent classification or a zero spacing where one is needed
  kOutside = 104,       // a refinement or inner user-point node outside the contours
  kCancelled = 107,     // the cancel callback asked to stop; also equal points for a line
  kBadType = 113,       // element type neither 1 nor 3
  kBadRatio = 115,      // ratio below 1, or factor outside [0, 1]
  kBadSize = 116,       // size bound below 0
};

// Codes of the advancing-front triangulator (besides the EMI codes it passes
// through from contour preparation and its callbacks).
enum class FrontCode : std::int16_t {
  kOk = 0,
  kNoWorkCopy = 1,         // the working copy of the counts could not be had
  kNoCandidate = 2,        // no node for a front edge within the widest search circle
  kZeroEdge = 3,           // a front edge of zero length
  kBufferFull = 4,         // the triangle buffer is full and the fronts are still open
  kRingGrowth = 5,         // a front ring could not grow
  kNoUpdateCase = 6,       // the chosen node matches no front update case
  kException = 1024,       // an exception left a step of the run
  kCleanupException = 1025,
};

// Codes of the quadrilateral consolidation.
enum class ConsolidationCode : std::int16_t {
  kOk = 0,
  kNoMemory = 101,       // a table could not be had, or a table invariant failed (see the engine)
  kDegenerate = 103,     // a triangle of an interior edge's pair is degenerate
  kCancelled = 105,      // the poll answered non-zero
  kNoEdgeRecord = 106,   // an adjacency entry names no edge record
  kNoTriangles = 109,    // no node, or no element with 3 or 6 nodes
  kEmptyInput = 112,     // node count or element count is 0
  kMixedFamilies = 113,  // linear and quadratic elements together, or neither
  kNodeRead = 114,       // the get-node callback failed
  kBadThreshold = 115,   // the candidate threshold lies outside [-1, 1]
};

// Codes of the Coons-patch engine. AllocCoons answers the code of the first
// work array it could not allocate (kSide0Lengths .. kSide2Records); MeshCoons
// answers that same code, before anything is meshed, when the last AllocCoons
// failed. The remaining negative codes are MeshCoons's own.
enum class CoonsCode : std::int16_t {
  kOk = 0,
  kSide0Lengths = -1,      // allocation: side 0 cumulative lengths (also any n below 1 or too large)
  kSide2Lengths = -2,
  kSide3Lengths = -3,
  kSide1Lengths = -4,
  kCurrentLine = -5,       // current grid line of node numbers
  kPreviousLine = -6,
  kSide0Nodes = -7,        // expanded side lists
  kSide1Nodes = -8,
  kSide2Nodes = -9,
  kSide3Nodes = -10,
  kReverseScratch = -11,   // scratch list of the side-reversal command
  kSide0Records = -12,     // side records of the three-sided patch
  kSide1Records = -13,
  kSide2Records = -14,
  kUnequalCounts = -1,     // a three-sided patch whose sides' counts differ where they must agree
  kNoTemporary = -15,      // a temporary row of the three-sided rows could not be had
  kNotAllocated = -16,     // no work arrays: AllocCoons was not called, or FreeCoons came after it
  kBadInput = -17,         // a null argument, a count or type out of range, a malformed side list,
                           // or a side of zero or non-finite length
  kCallbackFailed = -18,   // addNode answered below 1, or getNode did not find a node: the run
                           // stopped there
  kDegenerate = -19,       // the sides enclose no area, or the patch would make an element of no
                           // area or turned over (PatchAreaCheck.h); no interior node was made
};

// Codes of the isoparametric engine.
enum class IsoparametricCode : std::int16_t {
  kOk = 0,
  kNoMemory = 1,     // the grid array could not be had (also a grid beyond kMaxIsoparametricGrid)
  kNodeRead = 2,     // a boundary node could not be read (or has non-finite coordinates)
  kAddNode = 3,      // addNode answered below 1
  kAddElement = 4,   // addElement answered below 1
  kBadType = 5,      // element type code other than 1, 2, 3 or 4
  kTooFewCorners = 6,  // a or b below 2
  kDegenerate = 7,     // the boundary encloses no area, or the grid would make an element of no
                       // area or turned over (PatchAreaCheck.h); nothing was created
};

// Codes of the standalone front mesher (the front's own codes 2 to 6 pass
// through with the meanings of FrontCode).
enum class StandaloneCode : std::int16_t {
  kOk = 0,
  kNoMemory = -1,          // a work table could not be had (also a grid beyond its candidate limit)
  kNodeRead = 1,           // getNode failed during expansion or smoothing
  kNoCandidate = 2,        // zero contour length, no grid rows, a front edge without candidate, a front left open
  kZeroEdge = 3,           // a front edge of zero length
  kCallbackFailed = 4,     // addNode or addElement failed, or the triangle buffer is full
  kRingGrowth = 5,         // a front ring could not grow
  kNoUpdateCase = 6,       // the front update found no case
  kBadInput = 7,           // type other than 1 or 3, a list format error, an odd contour count in a 6-node run
  kTooManyTriangles = 8,   // a grid node in more than 12 triangles
};

// The numeric value of a code, as the entries answer it.
template <typename Code>
constexpr std::int16_t CodeValue(Code c) {
  return static_cast<std::int16_t>(c);
}
