/*
 * One function-local static object holds every engine's callback slots and settings. Each setter
 * writes one field of it, and the engines read those fields during a run. EmiSetGridCancel also
 * zeroes the grid parameters.
 */
#include "mesh/engines/EngineState.h"

EngineState& Engines() {
  // Built on the first call, so no module depends on the order of static initialisation.
  static EngineState state;
  return state;
}

void EmiSetContourDrawLine(EngineDrawLineFn fn) { Engines().contour.drawLine = fn; }
void EmiSetContourDrawPoint(EngineDrawPointFn fn) { Engines().contour.drawPoint = fn; }
void EmiSetContourCancel(EngineCancelFn fn) { Engines().contour.cancel = fn; }

void EmiSetBoundaryCallbacks(EngineAddNodeFn addNode, EngineGetNodeFn getNode, EngineSetNodeFn third) {
  BoundaryEditSlots& slots = Engines().boundary;
  slots.addNode = addNode;
  slots.getNode = getNode;
  slots.third = third;
}

void EmiSetFrontDrawLine(EngineDrawLineStatusFn fn) { Engines().front.drawLine = fn; }
void EmiSetFrontCancel(EngineCancelFn fn) { Engines().front.cancel = fn; }
// The lookup is called without an empty test, so null stands for "no edge has
// a mid-side node".
void EmiSetMidsideNodeLookup(EngineMidsideLookupFn fn) {
  Engines().front.midsideLookup = fn != nullptr ? fn : &NoMidsideNodeLookup;
}
void EmiSetSmoothCancel(EngineCancelFn fn) { Engines().smooth.cancel = fn; }
void EmiSetGridDrawLine(EngineDrawLineFn fn) { Engines().grid.drawLine = fn; }

void EmiSetGridCancel(EngineCancelFn fn) {
  Engines().grid.cancel = fn;
  // Also clears finalCount, the grid node count of the last grid stage, each time the grid cancel
  // slot is set.
  Engines().gridParameters = GridParameters{};
}
