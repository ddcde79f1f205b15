/*
 * Implements the empty-slot polls and the bridge store: the cancel and draw polls skip null or
 * NoCallback slots, and EngineSetBridge copies the bridge into Engines().bridge, which
 * EngineGetBridge hands out by reference.
 */
#include "mesh/engines/EngineCallbacks.h"

#include "mesh/engines/EngineState.h"

std::int32_t NoMidsideNodeLookup(std::int32_t, std::int32_t, std::int16_t) { return 0; }

std::int16_t EngineCancelled(EngineCancelFn slot) { return IsEmptyCallback(slot) ? 0 : slot(); }

std::int16_t EngineDrawLine(EngineDrawLineFn slot, double x1, double y1, double x2, double y2) {
  if (!IsEmptyCallback(slot)) slot(x1, y1, x2, y2);
  return 0;
}

std::int16_t EngineDrawLine(EngineDrawLineStatusFn slot, double x1, double y1, double x2, double y2) {
  if (!IsEmptyCallback(slot)) slot(x1, y1, x2, y2);
  return 0;
}

void EngineSetBridge(const EngineBridge& bridge) { Engines().bridge = bridge; }

const EngineBridge& EngineGetBridge() { return Engines().bridge; }
