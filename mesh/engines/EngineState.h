#pragma once
// The process-wide state of the mesh engines: one object, `Engines()`.
//
// It holds what outlives a run: the callback slots of every engine module, the
// pipeline's bridge, the segment lists the pipeline sets before a run, the
// switches and results of graded node generation, the grid parameters, the
// EMI driver's settings and the consolidation's interface pointer. A run's
// working tables live in the run's own context object, built and freed by the
// run (see the stage headers).
//
// One meshing run at a time in the process; nothing is locked. The state is
// constant-initialised except for the two segment vectors, which are empty
// until the pipeline fills them.

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/UserEleData.h"
#include "mesh/engines/CoonsWorkArrays.h"
#include "mesh/engines/EngineCallbacks.h"
#include "mesh/engines/MeshOptions.h"

// A constraint segment: the x and y of its two ends are read, z is carried.
using ConstraintSegment = UserElePair<Node3>;

// Callback slots of one engine module. Every slot starts out empty
// (NoCallback); the setters store the pointer and nothing else unless stated.
struct GridSlots {
  EngineDrawLineFn drawLine = NoCallback;
  EngineCancelFn cancel = NoCallback;
};
struct ContourSlots {
  EngineDrawLineFn drawLine = NoCallback;
  EngineDrawPointFn drawPoint = NoCallback;
  EngineCancelFn cancel = NoCallback;
};
struct BoundaryEditSlots {
  EngineAddNodeFn addNode = NoCallback;
  EngineGetNodeFn getNode = NoCallback;
  EngineSetNodeFn third = NoCallback;  // stored, never called
};
struct FrontSlots {
  EngineDrawLineStatusFn drawLine = NoCallback;
  EngineCancelFn cancel = NoCallback;
  EngineMidsideLookupFn midsideLookup = &NoMidsideNodeLookup;
};
struct SmoothSlots {
  EngineCancelFn cancel = NoCallback;
};

// Switches, results and slots of graded node generation that outlive a run.
struct GradedState {
  // A failure of the generation ends the stage at once, every list unchanged.
  // Off, a failure once the contour nodes are stored is dropped and the lists
  // are written from what the store holds: a success that may lack the nodes
  // that were due, so it is on.
  bool GradedStopOnError = true;
  bool GradedUseIndex = true;          // the proximity test searches the point index
  bool GradedAvoidConstraints = true;  // candidates keep away from the constraint segments
  std::int8_t GradedEndFlag = 1;       // 1: the size cap ended the last schedule, 0: the reach
  double GradedEndLength = 0.0;        // step size of the last step of the last schedule
  EngineCancelFn cancel = NoCallback;
  EngineCancelFn poll = NoCallback;
  EngineGetNodeFn contourNode = NoCallback;  // get-node for contour nodes
  EngineGetNodeFn innerNode = NoCallback;    // get-node for inner user-point nodes
};

// The segment lists that the pipeline fills before a run.
struct SegmentListState {
  std::vector<ConstraintSegment> EmiConstraintSegments;
  std::int32_t EmiConstraintFlag = 0;  // 1 when the meshing step has a local coordinate system
  std::vector<UserEleData> EmiUserSegments;
};

// Parameters of the grid stage, zeroed by EmiSetGridCancel at the start of
// every EMI run. Lengths in the engines' (normalised) coordinates.
struct GridParameters {
  double ymin = 0.0;         // extent of the contour nodes in y
  double ymax = 0.0;
  double step = 0.0;         // spacing along a row
  double rowSpacing = 0.0;
  double clearance = 0.0;    // 0.71 step
  double clearanceSq = 0.0;
  std::int32_t rows = 0;
  std::int32_t candidates = 0;  // nodes that the row intervals allow
  std::int32_t created = 0;     // grid nodes made so far in the run
  std::int32_t finalCount = 0;  // grid nodes made by the last grid stage
};

// The consolidation's interface pointer (only tested for being non-null;
// not owned) and the family's node counts of its last run.
class StaticInterface;
struct ConsolidationState {
  StaticInterface* interface = nullptr;
  std::int32_t triangleNodes = 3;
  std::int32_t quadNodes = 4;
  void* storedPointer = nullptr;  // kept by ConsolidationStorePointer, read by nothing
};

// Engine nodes that take one spacing: the size record's size at the last
// registration.
struct SpacingNodeRegistry {
  std::vector<std::int32_t> nodes;
  double spacing = 0.0;
};

// For each collected refinement node: its structure node and engine node, at
// the same position.
struct RefinementNodeMap {
  std::vector<std::int32_t> structureNodes;
  std::vector<std::int32_t> engineNodes;
};

// Settings of the EMI driver that the pipeline stores before a run, and the
// driver's spacing registry and refinement map.
struct EmiSettings {
  std::int32_t quickMode = 0;       // non-zero: no grid nodes
  MeshSizeRecord sizeRecord;        // the engines' own size record
  std::int32_t* userNodeList = nullptr;   // 0-terminated; not owned
  std::int32_t* fixedNodeList = nullptr;  // 0-terminated; not owned
  bool fixedNodeListUsed = true;          // the fixed list serves one registration
  QUARNOPT* currentOptions = nullptr;     // the running options; not owned
  double targetSize = -1.0;               // -1: unset
  std::int32_t targetSizeFixed = 0;
  std::int32_t gradedCodeSwitch = 0;      // non-zero: a graded stage code ends the run
  // Stage listings are written only into this directory; empty (the default)
  // writes none.
  std::string listingDirectory;
  std::int32_t listingNumber = 1;
  std::int16_t auxiliarySetting = 0;  // read and written by EmiAuxiliarySetting only
  SpacingNodeRegistry spacingNodeRegistry;
  RefinementNodeMap refinementNodeMap;
};

// Settings of the standalone front mesher: the draw switch (off at start) and
// the draw-line callback it calls directly while the switch is on.
struct StandaloneFrontState {
  std::int16_t drawMode = 0;
  EngineDrawLineFn drawLine = NoCallback;
};

struct EngineState {
  GridSlots grid;
  ContourSlots contour;
  BoundaryEditSlots boundary;
  FrontSlots front;
  SmoothSlots smooth;
  GradedState graded;
  GridParameters gridParameters;
  SegmentListState segments;
  ConsolidationState consolidation;
  EmiSettings emi;
  CoonsWorkArrays coons;
  StandaloneFrontState standalone;
  EngineBridge bridge;
};

// The one engine state of the process.
EngineState& Engines();

// ---- Slot setters (store the pointer; null empties the slot) -------------------

void EmiSetContourDrawLine(EngineDrawLineFn fn);
void EmiSetContourDrawPoint(EngineDrawPointFn fn);
void EmiSetContourCancel(EngineCancelFn fn);
// Installs the boundary edits' three callbacks at once.
void EmiSetBoundaryCallbacks(EngineAddNodeFn addNode, EngineGetNodeFn getNode, EngineSetNodeFn third);
void EmiSetFrontDrawLine(EngineDrawLineStatusFn fn);
void EmiSetFrontCancel(EngineCancelFn fn);
void EmiSetMidsideNodeLookup(EngineMidsideLookupFn fn);
void EmiSetSmoothCancel(EngineCancelFn fn);
void EmiSetGridDrawLine(EngineDrawLineFn fn);
// Also zeroes the grid parameters.
void EmiSetGridCancel(EngineCancelFn fn);
