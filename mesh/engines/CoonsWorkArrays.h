#pragma once
// The Coons engine's process-wide work arrays and setting, held in the engine
// state (Engines().coons). They live from AllocCoons to FreeCoons; MeshCoons
// clears them at entry, so no result of an earlier run reaches a later one.

#include <cstdint>

#include "mesh/engines/EngineCodes.h"

// A boundary node of a three-sided patch: its coordinates and its barycentric
// weights of the reference corners V1, V2 and V0, in that order.
struct CoonsSideRecord {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double w1 = 0.0;
  double w2 = 0.0;
  double w0 = 0.0;
};

// Every array holds `capacity` zeroed entries, allocated with the C allocator
// and owned here (freed by FreeCoons). The order of the members is the order
// of allocation; AllocCoons answers the code beside the first that fails.
struct CoonsWorkArrays {
  double* lengths[4] = {};          // side s cumulative lengths (-1 side 0, -4 side 1, -2 side 2, -3 side 3)
  std::int32_t* currentLine = nullptr;   // -5 current grid line of node numbers
  std::int32_t* previousLine = nullptr;  // -6 previous grid line
  std::int32_t* sides[4] = {};      // -7 .. -10 expanded side lists
  std::int32_t* reverseScratch = nullptr;  // -11 scratch of the side-reversal command
  CoonsSideRecord* records[3] = {};  // -12 .. -14 side records of the three-sided patch

  std::int32_t capacity = 0;  // entries of each array (n of AllocCoons)
  // CoonsCode of the last AllocCoons: 0 allocated, a negative allocation code
  // after a failed one, kNotAllocated before the first and after FreeCoons.
  std::int16_t allocCode = CodeValue(CoonsCode::kNotAllocated);
  // The three-sided variant: 0 grid closing at the third corner, 1 rows of
  // triangles, 2 rows of quadrilaterals closed by triangles.
  std::int16_t variant = 0;
};
