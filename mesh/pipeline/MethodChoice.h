// The automatic choice of the meshing method: the weights and factors that
// score the candidates. The choice itself is d4MeshPrep::ChooseMethodAutomatically
// (MeshPrep.h): hard rules first (a region that is not planar goes to Coons or
// isoparametric, a planar one with holes or user nodes to Delaunay), then
// Delaunay scores 0.6 x its method weight and each of the five Coons variants
// its weights x the corner qualities of the outer loop; a Coons score must be
// strictly greater than Delaunay's to win.
#pragma once

#include <cstdint>

// Weight of candidate k when `requested` was asked for with a strength code:
// 1.0 for k == requested; otherwise 0.8 (strength 2), 0.5 (3), 0.1 (4), 1.0
// (any other code).
double MethodPreferenceWeight(std::int32_t k, std::int32_t requested, std::int32_t strength);
// Factor code of a method: 1 gives 0.5, 2 gives 1.0, any other 0.
double MethodFactor(std::int32_t code);
// Sort predicate over pointers to doubles: *a > *b (largest first).
bool DoublePtrGreater(const double* a, const double* b);
