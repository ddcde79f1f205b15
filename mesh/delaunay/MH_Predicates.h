// Robust predicates, tolerant comparisons and vertex ordering of the mesher.
//
// Orientation and in-circle are Shewchuk's adaptive-precision predicates
// ("Adaptive Precision Floating-Point Arithmetic and Fast Robust Geometric
// Predicates", 1997): stage A, the plain floating-point evaluation with its
// error filter, lives in MH_Mesher::OrientationTest / InCircleTest; when it
// is not decisive they call the adaptive routines here, which run stages B to
// D with the expansion arithmetic of geometry/ExactArithmetic and are exact in
// sign. They need strict IEEE
// double arithmetic with round-to-nearest: no fused multiply-add contraction
// (-ffp-contract=off) and no fast-math.
//
// The ordering routines (sort by x then y, median selection, Dwyer's
// alternating cuts) compare coordinates with the relative tolerance 1e-12 of
// MH_NearlyEqual; the predicates never do.
#pragma once

#include <cstdint>
#include <functional>

class MH_Random;
class MH_Vertex;

// Constants of the exact arithmetic, filled once per process by
// MH_EnsureExactArithmetic (epsilon = 2^-53 and splitter = 2^27 + 1 on IEEE
// doubles; the arithmetic splits by exact::kSplitter, the same value) and
// only read after; the bounds are the published error bounds of each stage.
struct MH_ExactConstants {
  double epsilon;
  double splitter;
  double resultErrBound;  // (3 + 8e) e
  double ccwErrBoundA;    // (3 + 16e) e
  double ccwErrBoundB;    // (2 + 12e) e
  double ccwErrBoundC;    // (9 + 64e) e^2
  double iccErrBoundA;    // (10 + 96e) e
  double iccErrBoundB;    // (4 + 48e) e
  double iccErrBoundC;    // (44 + 576e) e^2
};
extern MH_ExactConstants MH_Exact;

// Fills MH_Exact the first time it is called in the process (std::call_once:
// safe from any thread; every mesher calls it when it is made): finds epsilon
// and the splitter by halving until 1 + epsilon rounds to 1, then the bounds.
void MH_EnsureExactArithmetic();

// Stages B-D of the orientation of a, b, c: positive counter-clockwise,
// negative clockwise, zero collinear; exact in sign. detsum is
// |detleft| + |detright| from stage A.
double MH_OrientAdaptive(const MH_Vertex* a, const MH_Vertex* b, const MH_Vertex* c,
                         double detsum);
// Stages B-D of the in-circle test: positive when d lies inside the circle
// through the counter-clockwise a, b, c, negative outside, zero on it; exact
// in sign. permanent is the stage-A magnitude bound.
double MH_InCircleAdaptive(const MH_Vertex* a, const MH_Vertex* b, const MH_Vertex* c,
                           const MH_Vertex* d, double permanent);

// a - b as one rounded double.
double MH_Subtract(double a, double b);

// Relative comparison with tolerance 1e-12: true when a == b, or
// |a - b| < 1e-12 |a| or |a - b| < 1e-12 |b|. Zero is nearly equal only to
// zero; NaN to nothing.
inline int16_t MH_NearlyEqual(double a, double b) {
  if (a == b) return 1;
  const double d = a > b ? a - b : b - a;
  const double fa = a < 0 ? -a : a, fb = b < 0 ? -b : b;
  return (d < 1e-12 * fa || d < 1e-12 * fb) ? 1 : 0;
}
// a > b and not nearly equal / a < b and not nearly equal.
inline int16_t MH_Greater(double a, double b) { return (a > b && !MH_NearlyEqual(a, b)) ? 1 : 0; }
inline int16_t MH_Less(double a, double b) { return (a < b && !MH_NearlyEqual(a, b)) ? 1 : 0; }

// Quicksort with random pivots (from random) by x, then y (tolerant
// comparisons); n >= 2.
void MH_SortVertices(MH_Vertex** a, uint32_t n, MH_Random& random);
// Partitions a about position median along axis (0 x, non-zero y; ties by the
// other coordinate): afterwards no vertex before position median is greater
// than a vertex at or after it, so the cut there separates the two parts.
// n >= 2.
void MH_SelectMedian(MH_Vertex** a, uint32_t n, uint32_t median, int16_t axis, MH_Random& random);
// Arranges a for Dwyer's alternating cuts: median split along axis, then each
// half recursively along the other axis; n <= 3 always uses x. n >= 2.
void MH_SortAlternateAxes(MH_Vertex** a, uint32_t n, int16_t axis, MH_Random& random);

// Called for each vertex the ordering drops as a duplicate.
using MH_DuplicateFound = std::function<void(MH_Vertex*)>;

// The triangulation's ordering in one pass: sorts a[0..n-1] as
// MH_SortVertices does and removes vertices nearly equal in x and y to the
// last kept one (calling onDuplicate for each, in sorted order); the m kept
// vertices then go in exact (x, y) order and, with dwyer set, each half is
// arranged for alternating cuts with exact median cuts (first by y). Exact
// cuts keep the halves of every merge separated where coordinates are nearly
// equal, which the tolerant order does not. Pivots come from random.
// Returns m; a[m..n-1] then hold the dropped vertices in the order reported.
uint32_t MH_OrderForTriangulation(MH_Vertex** a, uint32_t n, int16_t dwyer, const MH_DuplicateFound& onDuplicate,
                                  MH_Random& random);
// The same order as positions in a, which stays as it is: order[0..m-1]
// receive the kept vertices' positions, order[m..n-1] the dropped ones' in
// the order reported. Returns m, or 0 (nothing written, nothing reported)
// when a coordinate is not finite or there is no room for the work; the
// caller then orders the pointers instead.
uint32_t MH_OrderPositionsForTriangulation(MH_Vertex* const* a, uint32_t n, int16_t dwyer,
                                           const MH_DuplicateFound& onDuplicate, MH_Random& random,
                                           uint32_t* order);

// a rounded to the nearest multiple of q > 0, halves upward:
// floor(a / q + 0.5) q.
double MH_RoundToQuantum(double a, double q);
