// The entries of the mesh engines that the meshing step drives beside the
// Delaunay driver: the advancing-front (EMI) mesher with its process-wide
// settings, the Coons patch mesher and the isoparametric mesher.
//
// The meshing step calls them only through this file, in the order its
// contract gives (settings, run, reset). Engines that the build does not hold
// answer kEngineMissing from their runs and keep their settings here; the
// step then treats the run as failed (the node pre-pass as not run). So the
// Delaunay road works without them, and the Coons and isoparametric methods,
// which the mesher facade never asks for, fail with their logged message.
#pragma once

#include <cstdint>

#include "mesh/engines/EngineCallbacks.h"
#include "mesh/engines/MeshOptions.h"

class StaticInterface;

namespace EngineEntry {

// Code of a run whose engine is not part of the build.
inline constexpr std::int16_t kEngineMissing = 999;

// ---- Advancing-front (EMI) mesher ---------------------------------------------------
// Meshes the region of the list set (contours, inner user nodes, fixed
// nodes, two lists for the engine's own nodes) with triangles of type 1 or 3
// through the bridge; with nodesOnly only the graded nodes are placed (into
// list count-2). 0 success.
std::int16_t RunEmiMesher(std::int16_t type, std::int32_t count, std::int32_t* counts, std::int32_t** lists,
                          QUARNOPT* options, StaticInterface* si, std::int8_t nodesOnly);
// The engines' size record (never null); the meshing step writes its mode,
// size and second size before a run.
MeshSizeRecord* EmiGetSizeRecord();
// Process-wide settings of the EMI mesher. Lists are not owned; null clears.
void EmiSetUserNodeList(std::int32_t* list);
void EmiSetFixedNodeList(std::int32_t* list);
void EmiSetQuickMode(std::int32_t quick);
void EmiSetElementSize(double size);
// -1.0: unset.
void EmiSetTargetSize(double size);
double EmiGetTargetSize();
// Non-zero: the meshing step takes the target size as it is.
std::int32_t EmiIsTargetSizeFixed();

// ---- Structured engines ----------------------------------------------------------------
// Work arrays for sides of up to n nodes; 0, or a negative code.
std::int16_t AllocCoons(std::int32_t n);
// A Coons patch from three (counts[2] != 0) or four side lists. 0 success.
std::int16_t MeshCoons(std::int32_t* counts, std::int32_t** sides, std::int16_t type, EngineAddNodeFn addNode,
                       EngineGetNodeFn getNode, EngineAddElementFn addElement);
void FreeCoons();
// 0, 1 or 2; any other value gives 0.
void SetCoonsVariant(std::int16_t variant);
// An a x b isoparametric mesh of the boundary list. 0 success; 6 when a or b
// is below 2.
std::int16_t MeshIsoparametric(std::int32_t* boundary, std::int16_t a, std::int16_t b, std::int16_t type,
                               EngineAddNodeFn addNode, EngineGetNodeFn getNode, EngineAddElementFn addElement);

}  // namespace EngineEntry
