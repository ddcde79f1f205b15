#pragma once
// The EMI mesher driver: a triangle mesher for a planar region given as a
// list set (EngineNodeList.h), run as a fixed sequence of stages over the
// engine state: fixed nodes (stage 1), graded node generation with boundary
// edits or contour preparation, grid nodes, removal of boundary nodes from
// the node lists, advancing-front triangulation and smoothing.
//
// The pipeline calls it in two ways: as the node pre-pass of the Delaunay
// road (nodesOnly set: the run stops once the graded nodes are made, and list
// count-2 then holds the extra interior points), and as the full mesher.
//
// The driver works in the normalised coordinates of the bridge's
// *Normalized / *Denormalized callbacks (EngineCallbacks.h, EngineBridge);
// the pipeline installs the bridge and the settings below before a run:
//   size record (EmiGetSizeRecord), fixed and user node lists, quick mode,
//   target size, the two draw-line slots and the segment lists; afterwards it
//   clears the fixed and user node lists, quick mode (0) and target size (-1).

#include <cstdint>

#include "mesh/engines/EngineCallbacks.h"
#include "mesh/engines/MeshOptions.h"

// Runs the pipeline. type: 1 (6-node triangles) or 3 (3-node triangles); the
// set is changed in place. listing is handed to nothing (kept for the
// pipeline's call). Returns 0 or the code of the stage that stopped the run
// (EmiCode, GradedCode or FrontCode values; with nodesOnly the graded
// stage's own code when the edge splitting did not run). Nodes already added
// to the structure stay there on every path.
std::int16_t RunEmiMesher(std::int16_t type, std::int32_t count, std::int32_t* counts, std::int32_t** lists,
                          QUARNOPT* options, const void* listing, std::int8_t nodesOnly);

// ---- Settings (process-wide, Engines().emi) --------------------------------------
std::int32_t EmiSetQuickMode(std::int32_t quick);  // answers the value
std::int32_t EmiGetQuickMode();
// The engines' own size record; the pipeline writes mode, size and secondSize.
MeshSizeRecord* EmiGetSizeRecord();
void EmiSetElementSize(double size);
void EmiSetSecondSize(double size);
// 0-terminated node lists (not owned; null clears).
void EmiSetUserNodeList(std::int32_t* list);
std::int32_t* EmiGetUserNodeList();
// The fixed node list serves the next stage-1 registration once.
void EmiSetFixedNodeList(std::int32_t* list);
QUARNOPT* EmiGetCurrentOptions();
void EmiSetTargetSize(double size);  // -1: unset
double EmiGetTargetSize();
std::int32_t EmiSetTargetSizeFixed(std::int32_t fixed);  // answers the value
std::int32_t EmiIsTargetSizeFixed();
// Stage listings ("Emi1" .. "Emi6") are written into this directory, one
// file per stage; an empty or null directory (the default) writes none.
void EmiSetListingDirectory(const char* directory);

// The spacing callback of the graded stage: zeroes the outputs; the spacing
// is the refinement size of the node's structure node when the node was
// collected as a refinement node with a positive size, else the registry's
// spacing when the node was registered, else -1 (answered as -1); then the
// node's normalised coordinates (-1 when they cannot be read). 0 = found.
std::int16_t EmiGetNodeWithSpacing(std::int32_t node, double* x, double* y, double* spacing);

// Stage 1: gathers the fixed nodes into list count-3 (the stored fixed node
// list or the contour nodes, registered with the size record's size, in
// default-size mode on the graded path; and the structure's refinement
// points that fall on a contour node or an inner user point, moved out of
// list count-4). 0, or -1 when list count-3 gets no content.
std::int16_t GatherFixedNodes(std::int32_t count, std::int32_t* counts, std::int32_t** lists);

// Appends the 0-terminated list (at most 9,999 items are looked at; -1 when
// no terminator is among them), or a counted array, to the spacing registry
// when the size record's mode has bit 1 and the current options' flags bit
// 2; a stored fixed node list not yet used is registered instead (and marked
// used), and once used nothing is registered. 0 or -1.
std::int16_t RegisterSpacingNodes(const std::int32_t* list);
std::int16_t RegisterSpacingNodeArray(const std::int32_t* nodes, std::int32_t n);

// ---- Registry and settings no stage of the pipeline calls ----------------------
// A copy of the registry's node numbers (C allocator, the caller frees it)
// and their number in *count; null with count 0 when it is empty or the copy
// cannot be had.
std::int32_t* EmiCopySpacingRegistry(std::int32_t* count);
// Empties the registry.
void EmiClearSpacingRegistry();
// In default-size mode (size record mode bit 1) empties the registry;
// answers 1 when the mode has bit 2 (user sizes), else 0.
std::int32_t EmiReloadSizeRecord();
// A 16-bit setting (0 at start): a value of 0 or more is stored, a negative
// one only reads. Answers the setting.
std::int16_t EmiAuxiliarySetting(std::int16_t value);

// Writes the listing of the list set to `name` when a listing directory is
// set: per list "\n\nList #i - items n\n\n", then per item a command as
// "cmd item(next)" or a node as "%8ld: x y" (normalised coordinates).
void WriteEmiList(const char* name, std::int32_t count, const std::int32_t* counts, std::int32_t* const* lists);

// An older entry (no caller in the pipeline): builds a list set of n + 4
// lists from copies of the n given 0-terminated lists (n + 3 when flag is
// non-zero: the last given list is then the inner user-point list) with the
// given counts (0-terminated), and runs contour preparation, the grid stage
// with its own step and the front triangulator, each only after the one
// before answered 0. Answers the last code (-1 when a copy cannot be had).
std::int16_t EmiMeshFromLists(const std::int32_t* counts, std::int32_t* const* lists, std::int32_t flag,
                              std::int16_t type, EngineAddNodeFn addNode, EngineGetNodeFn getNode,
                              std::int32_t unused, EngineAddElementFn addElement, std::int32_t unused2);
