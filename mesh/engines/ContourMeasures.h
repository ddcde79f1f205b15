// Measures of the preparation step that the pipeline, the preparation extras
// and the engines share: how many division nodes a boundary segment gets from
// the element size, and the sanity bound on the size of a meshing.
#pragma once

#include <cstdint>

#include "mesh/engines/MeshOptions.h"

// Answer of SegmentDivisionCount for an element size the contour cannot be
// divided into (see there).
inline constexpr std::int32_t kDivisionRefused = -1;

// The number of division nodes on a segment of length L of a contour of
// perimeter P (model lengths), from the options' first division count
// (`divisionsU`) and element size (`targetSize`):
//   1. c < 0 takes the options' division count;
//   2. L <= the geometric tolerance gives 0 (ratio untouched);
//   3. c <= 0 and an options' size not > 0 give 0 (ratio untouched);
//   4. the target size x is the options' size when it is > 0 and either the
//      options' skipSync is set or useDefault is 0; else defaultSize when
//      useDefault is set and size is not > 0; else P / (4 c) when size < 0,
//      and size / c otherwise;
//   5. ratio = L / x (written when ratio is not null); the result is
//      (int32)(L / x - 0.5), truncated towards zero.
// A segment of length 3.2 with size 1.0 gets 2 division nodes, 1.4 gets 0,
// 1.5 gets 1. A target size that is not finite and positive, or below
// max(P, L) x 1e-6, is refused: kDivisionRefused, an error in the meshing
// log, ratio untouched (such a size would overflow the count and ask for
// more elements than any meshing can hold).
std::int32_t SegmentDivisionCount(double length, double perimeter, const QUARNOPT* options, std::int32_t count,
                                  std::int32_t useDefault, double defaultSize, double size, double* ratio);

// Largest number of elements a meshing may ask for; a request estimated
// above it fails before any engine runs.
inline constexpr double kMaxEstimatedElements = 2.0e7;

// The number of equilateral triangles of side `size` that cover `area`:
// area / (size^2 sqrt(3) / 4); infinite for a size that is not positive.
double EstimatedElementCount(double area, double size);

// True when a meshing of `area` at `size` stays within
// kMaxEstimatedElements; otherwise false with an error in the meshing log.
bool CheckElementEstimate(double area, double size);
