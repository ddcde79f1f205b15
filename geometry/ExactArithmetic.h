#pragma once
// Exact floating-point arithmetic for robust geometric predicates: the
// error-free transformations and expansion arithmetic of Knuth, Dekker and
// Shewchuk ("Adaptive Precision Floating-Point Arithmetic and Fast Robust
// Geometric Predicates", 1997).
//
// An error-free transformation returns the rounded result x of one operation
// on doubles and writes its rounding error y, so that x + y is the exact
// result. An expansion is an array of doubles, non-overlapping and increasing
// in magnitude, whose exact sum is the value it stands for; with zero terms
// dropped, its last term has the value's sign.
//
// Assumed: IEEE doubles with round-to-nearest and no overflow or underflow
// in the products. Needed: strict evaluation, no fused multiply-add
// contraction (-ffp-contract=off) and no fast-math.

namespace exact {

// Veltkamp's splitter for 53-bit doubles, 2^27 + 1.
inline constexpr double kSplitter = 134217729.0;

// x = fl(a + b) and its error y, for |a| >= |b| (or a == 0).
inline double FastTwoSum(double a, double b, double& y) {
  const double x = a + b;
  const double bvirt = x - a;
  y = b - bvirt;
  return x;
}

// x = fl(a + b) and its error y, for any a and b (Knuth).
inline double TwoSum(double a, double b, double& y) {
  const double x = a + b;
  const double bvirt = x - a;
  const double avirt = x - bvirt;
  const double bround = b - bvirt;
  const double around = a - avirt;
  y = around + bround;
  return x;
}

// The rounding error of x = fl(a - b).
inline double TwoDiffTail(double a, double b, double x) {
  const double bvirt = a - x;
  const double avirt = x + bvirt;
  const double bround = bvirt - b;
  const double around = a - avirt;
  return around + bround;
}

// x = fl(a - b) and its error y.
inline double TwoDiff(double a, double b, double& y) {
  const double x = a - b;
  y = TwoDiffTail(a, b, x);
  return x;
}

// a = hi + lo with halves of at most 26 significant bits each, so that the
// product of two halves is exact (Veltkamp).
inline void Split(double a, double& hi, double& lo) {
  const double c = kSplitter * a;
  const double abig = c - a;
  hi = c - abig;
  lo = a - hi;
}

// x = fl(a b) and its error y (Dekker).
inline double TwoProduct(double a, double b, double& y) {
  const double x = a * b;
  double ahi, alo, bhi, blo;
  Split(a, ahi, alo);
  Split(b, bhi, blo);
  const double err1 = x - ahi * bhi;
  const double err2 = err1 - alo * bhi;
  const double err3 = err2 - ahi * blo;
  y = alo * blo - err3;
  return x;
}

// h = e + f for strongly non-overlapping expansions of elen, flen >= 1 terms
// (as the results of the routines here are); h must hold elen + flen terms. Zero terms are dropped, except that a zero value keeps
// one zero term. Returns the length of h.
int ExpansionSum(int elen, const double* e, int flen, const double* f, double* h);
// h = e b for an expansion of elen >= 1 terms; h must hold 2 elen terms.
// Zero terms are dropped as by ExpansionSum. Returns the length of h.
int ScaleExpansion(int elen, const double* e, double b, double* h);
// The terms added in order from the first: an approximation of the value.
double ExpansionEstimate(int elen, const double* e);

}  // namespace exact
