/*
 * Adds two expansions, scales one by a double and approximates one's value. ExpansionSum merges
 * the terms of e and f in increasing magnitude, carrying a running sum q and writing each non-zero
 * rounding error as the next term of h. ScaleExpansion does the same with the exact product of
 * each term. Both write q, the largest term, last.
 */
#include "geometry/ExactArithmetic.h"

namespace exact {

int ExpansionSum(int elen, const double* e, int flen, const double* f, double* h) {
  // Merge by increasing magnitude; the next term of e goes first exactly when
  // (f > e) == (f > -e).
  int ei = 0, fi = 0, hi = 0;
  double enow = e[0], fnow = f[0];
  double q, qnew, hh;
  // Example: e = 1, f = -3 gives false == false, so e's 1, the smaller magnitude, is taken first.
  if ((fnow > enow) == (fnow > -enow)) {
    q = enow;
    ++ei;
    if (ei < elen) enow = e[ei];
  } else {
    q = fnow;
    ++fi;
    if (fi < flen) fnow = f[fi];
  }
  if (ei < elen && fi < flen) {
    if ((fnow > enow) == (fnow > -enow)) {
      // FastTwoSum is enough for the first addition, because the newly taken term is no smaller in
      // magnitude than q, the term taken before it.
      qnew = FastTwoSum(enow, q, hh);
      ++ei;
      if (ei < elen) enow = e[ei];
    } else {
      qnew = FastTwoSum(fnow, q, hh);
      ++fi;
      if (fi < flen) fnow = f[fi];
    }
    q = qnew;
    if (hh != 0.0) h[hi++] = hh;
    while (ei < elen && fi < flen) {
      if ((fnow > enow) == (fnow > -enow)) {
        qnew = TwoSum(q, enow, hh);
        ++ei;
        if (ei < elen) enow = e[ei];
      } else {
        qnew = TwoSum(q, fnow, hh);
        ++fi;
        if (fi < flen) fnow = f[fi];
      }
      q = qnew;
      if (hh != 0.0) h[hi++] = hh;
    }
  }
  // Once one input runs out, the rest of the other is added on in its own order; TwoSum is needed
  // there because q may now exceed the incoming term.
  while (ei < elen) {
    qnew = TwoSum(q, enow, hh);
    ++ei;
    if (ei < elen) enow = e[ei];
    q = qnew;
    if (hh != 0.0) h[hi++] = hh;
  }
  while (fi < flen) {
    qnew = TwoSum(q, fnow, hh);
    ++fi;
    if (fi < flen) fnow = f[fi];
    q = qnew;
    if (hh != 0.0) h[hi++] = hh;
  }
  // Keeping one zero term when every term vanished makes the length at least 1, so h[hi - 1]
  // exists for the caller.
  if (q != 0.0 || hi == 0) h[hi++] = q;
  return hi;
}

int ScaleExpansion(int elen, const double* e, double b, double* h) {
  double hh, q, sum, p0, p1;
  int hi = 0;
  q = TwoProduct(e[0], b, hh);
  if (hh != 0.0) h[hi++] = hh;
  for (int i = 1; i < elen; ++i) {
    p1 = TwoProduct(e[i], b, p0);
    sum = TwoSum(q, p0, hh);
    if (hh != 0.0) h[hi++] = hh;
    // FastTwoSum takes the rounded product p1 as its first, larger operand.
    q = FastTwoSum(p1, sum, hh);
    if (hh != 0.0) h[hi++] = hh;
  }
  if (q != 0.0 || hi == 0) h[hi++] = q;
  return hi;
}

double ExpansionEstimate(int elen, const double* e) {
  double q = e[0];
  for (int i = 1; i < elen; ++i) q += e[i];
  return q;
}

}  // namespace exact
