// The engines' drawing callbacks. The module shows no meshing progress, so
// every callback does nothing; the meshing step installs ViewDrawLine as the
// grid stage's line callback and ViewDrawLineStatus as the front
// triangulator's.
#pragma once

#include <cstdint>

class ViewInterface {
 public:
  ViewInterface() = default;
  virtual ~ViewInterface() = default;
  ViewInterface(const ViewInterface&) = delete;
  ViewInterface& operator=(const ViewInterface&) = delete;
};

// The process's view interface object.
ViewInterface* GetViewInterface();

void ViewDrawLine(double x1, double y1, double x2, double y2);
// ViewDrawLine, then 0.
std::int16_t ViewDrawLineStatus(double x1, double y1, double x2, double y2);
void ViewMarkNode(double x, double y);
