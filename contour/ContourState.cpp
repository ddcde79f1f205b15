/*
 * A function-local static, built on the first call and shared by every later one.
 */
#include "contour/ContourState.h"

ContourState& GetContourState() {
  static ContourState state;
  return state;
}
