/*
 * Holds the single process-wide view object, created on first use, and drawing callbacks that draw
 * nothing.
 */
#include "mesh/engines/ViewInterface.h"

ViewInterface* GetViewInterface() {
  static ViewInterface view;
  return &view;
}

void ViewDrawLine(double, double, double, double) {}

std::int16_t ViewDrawLineStatus(double x1, double y1, double x2, double y2) {
  ViewDrawLine(x1, y1, x2, y2);
  return 0;
}

void ViewMarkNode(double, double) {}
