/*
 * Returns the process's one state object, a function-local static that is built on the first call.
 */
#include "fem/coreFemProcessState.h"

coreFemProcessState& FemProcessState() {
  static coreFemProcessState state;
  return state;
}
