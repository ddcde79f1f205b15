#pragma once
// How the mesh engines reach the mesh store: the callback roles, the empty
// callback, and the bridge functions that the pipeline hands to the engines.
//
// The engines never hold the mesh. Nodes and elements live in the structure
// behind the callbacks and are known by their 1-based numbers (0 never names
// a node). Every callback runs on the caller's thread, inside the engine call.
//
// Empty slots. `NoCallback` converts to every callback type as a function that
// does nothing and answers 0 (or null). A slot that holds null or NoCallback
// counts as empty: a draw poll then draws nothing and a cancel poll answers 0
// (`IsEmptyCallback`, `EngineCancelled`, `EngineDrawLine`).

#include <cstdint>
#include <type_traits>

#include "geometry/Point3D.h"

// ---- Callback roles ---------------------------------------------------------------

// Adds a node at (x, y); the engines always pass flag 1. Answers the 1-based
// node number (an existing node within the store's merge distance is answered
// instead of a new one); 0 or less is a failure.
using EngineAddNodeFn = std::int32_t (*)(double x, double y, std::int16_t flag);
// Writes the node's coordinates; 0 = found (nothing is written otherwise).
using EngineGetNodeFn = std::int16_t (*)(std::int32_t node, double* x, double* y);
// Moves the node to (x, y); 0 = done.
using EngineSetNodeFn = std::int16_t (*)(std::int32_t node, double x, double y);
// Adds an element from its node numbers in element order, for the type codes 3
// (3 nodes), 1 (6), 4 (4) and 2 (8); the EMI engines pass a 0-terminated
// array. Answers the element number, below 1 on failure.
using EngineAddElementFn = std::int32_t (*)(std::int32_t* nodes, std::int16_t type);
// The structure's own node callbacks in three dimensions, used by the Coons
// and isoparametric engines (the pipeline's StaticAddNode and StaticGetNode):
// addNode makes the node (x, y, z) with the flag (1 on the region's border,
// 0 inside) and answers its 1-based number (an existing node within the
// store's merge distance may be answered), below 1 on failure; getNode writes
// the node's coordinates and answers 0 when found.
using EngineAddNodeXyzFn = std::int32_t (*)(double x, double y, double z, std::int16_t flag);
using EngineGetNodeXyzFn = std::int16_t (*)(std::int32_t node, double* x, double* y, double* z);
// An array owned by the store whose entries 1..n are the element's node
// numbers in element order (entry 0 is not a node); null when there is no such
// element.
using EngineElementNodesFn = std::int32_t* (*)(std::int32_t element);
// The node's coordinates and its own element size; 0 = found, -1 = no node or
// no spacing.
using EngineNodeWithSpacingFn = std::int16_t (*)(std::int32_t node, double* x, double* y, double* spacing);
// Draw-line slots: the grid stage's draws through a plain function, the front
// triangulator's through one that answers a (never read) status.
using EngineDrawLineFn = void (*)(double x1, double y1, double x2, double y2);
using EngineDrawLineStatusFn = std::int16_t (*)(double x1, double y1, double x2, double y2);
using EngineDrawPointFn = void (*)(double x, double y);
// Non-zero asks the running stage to stop.
using EngineCancelFn = std::int16_t (*)();
// The existing mid-side node of the edge a-b; below 1 for none.
using EngineMidsideLookupFn = std::int32_t (*)(std::int32_t a, std::int32_t b, std::int16_t flag);

// ---- The empty callback ---------------------------------------------------------

namespace engine_detail {
template <typename R, typename... A>
R DoNothing(A...) {
  if constexpr (std::is_void_v<R>) {
    return;
  } else {
    return R{};
  }
}
}  // namespace engine_detail

struct NoCallbackType {
  template <typename R, typename... A>
  using Fn = R (*)(A...);
  template <typename R, typename... A>
  constexpr operator Fn<R, A...>() const {  // NOLINT: converts to every slot type
    return &engine_detail::DoNothing<R, A...>;
  }
};
inline constexpr NoCallbackType NoCallback{};

// True when the slot holds null or NoCallback.
template <typename R, typename... A>
bool IsEmptyCallback(R (*fn)(A...)) {
  return fn == nullptr || fn == static_cast<R (*)(A...)>(NoCallback);
}

// The initial mid-side lookup of the front triangulator: no edge has one.
std::int32_t NoMidsideNodeLookup(std::int32_t a, std::int32_t b, std::int16_t flag);

// The slot's answer, or 0 when the slot is empty.
std::int16_t EngineCancelled(EngineCancelFn slot);
// Calls the slot with the line unless it is empty; answers 0.
std::int16_t EngineDrawLine(EngineDrawLineFn slot, double x1, double y1, double x2, double y2);
std::int16_t EngineDrawLine(EngineDrawLineStatusFn slot, double x1, double y1, double x2, double y2);

// ---- A run's callbacks ----------------------------------------------------------

// The callback set of a run, one member per role. The EMI driver fills it from
// the bridge below; the stages take the members they need.
struct EngineCallbacks {
  EngineAddNodeFn addNode = NoCallback;
  EngineGetNodeFn getNode = NoCallback;
  EngineSetNodeFn setNode = NoCallback;
  EngineAddElementFn addElement = NoCallback;
  EngineElementNodesFn elementNodes = NoCallback;
  EngineNodeWithSpacingFn nodeWithSpacing = NoCallback;
  EngineDrawLineFn drawLine = NoCallback;
  EngineDrawPointFn drawPoint = NoCallback;
  EngineCancelFn cancel = NoCallback;
  EngineMidsideLookupFn midsideLookup = &NoMidsideNodeLookup;
};

// ---- The pipeline's bridge ------------------------------------------------------

// The functions of the pipeline's callback bridge that the engines call. The
// pipeline installs them (`EngineSetBridge`) before a run; the engines never
// name a pipeline function. Every member may be null, which the engines treat
// as "no structure": an engine that needs a missing member fails with its
// callback code (or, for the consolidation, does nothing).
//
// Coordinates: the structure functions (addNode, getNode) work in the meshing
// step's coordinates; the EMI engines work in the normalised coordinates of
// the *Normalized / *Denormalized functions.
struct EngineBridge {
  // StaticAddNode: adds (x, y, z) with the node kind; the 1-based node number
  // (an existing node within the merge distance is answered), < 1 on failure.
  EngineAddNodeXyzFn addNode = nullptr;
  // StaticGetNode: 0 when the node exists and its coordinates were written.
  EngineGetNodeXyzFn getNode = nullptr;
  EngineAddNodeFn addNodeDenormalized = nullptr;   // StaticAddNodeDenormalized
  EngineGetNodeFn getNodeNormalized = nullptr;     // StaticGetNodeNormalized
  EngineSetNodeFn setNodeDenormalized = nullptr;   // StaticSetNodeDenormalized
  EngineAddElementFn addElement = nullptr;         // StaticAddElement
  EngineElementNodesFn elementNodes = nullptr;     // StaticGetElementNodes
  // StaticGetElementNodeCount: 0 for an element whose node list was emptied.
  std::int16_t (*elementNodeCount)(std::int32_t element) = nullptr;

  // The structure the callbacks serve. Sizes of its node and element lists,
  // negative when no structure is installed.
  std::int32_t (*nodeCount)() = nullptr;
  std::int32_t (*elementCount)() = nullptr;
  // Empties the element's node list in place: the element keeps its number and
  // has no nodes. 0 = done.
  std::int16_t (*clearElementNodes)(std::int32_t element) = nullptr;
  // Takes a node that no element references out of the mesh, so that it never
  // reaches the analysis; every other node keeps its number. 0 = done.
  std::int16_t (*removeNode)(std::int32_t node) = nullptr;
  // The structure's own local system mapped to global coordinates
  // (ModContour::TransformPoint; the identity when it has none).
  Point3D (*transformPoint)(const Point3D& local) = nullptr;
  // The meshing step's local coordinate system: maps p in place and answers
  // true, or answers false (p unchanged) when the step has none.
  bool (*frameToGlobal)(Point3D* p) = nullptr;
  bool (*frameToLocal)(Point3D* p) = nullptr;
};

// Installs the bridge (copied); a default EngineBridge uninstalls it.
void EngineSetBridge(const EngineBridge& bridge);
const EngineBridge& EngineGetBridge();
