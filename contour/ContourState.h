#pragma once
// Process-wide state of the contour library: the count of live contour-tree
// objects (every ProContour kind), raised by each constructor and lowered by
// each destructor. A plain counter: trees are built and destroyed by one
// thread at a time.

#include <cstdint>

struct ContourState {
  std::int32_t ProContourCount = 0;
};

// The one state object of the library.
ContourState& GetContourState();
