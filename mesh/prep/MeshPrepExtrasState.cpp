/*
 * Answers the single function-local static instance, made at first call.
 */
#include "mesh/prep/MeshPrepExtrasState.h"

MeshPrepExtrasState& MeshPrepExtras() {
  static MeshPrepExtrasState state;
  return state;
}
