#include "mesh/delaunay/MH_Predicates.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>
#include <utility>

#include "geometry/ExactArithmetic.h"
#include "mesh/delaunay/MH_Pools.h"

MH_ExactConstants MH_Exact = {};

namespace {

// Error-free transformations and expansion arithmetic.
using exact::ExpansionEstimate;
using exact::ExpansionSum;
using exact::ScaleExpansion;
using exact::TwoDiff;
using exact::TwoDiffTail;
using exact::TwoProduct;
using exact::TwoSum;

// (a1 + a0) - (b1 + b0) as a four-term expansion x[0..3] (increasing).
inline void TwoTwoDiff(double a1, double a0, double b1, double b0, double* x) {
  double i, j, k, l;
  // (a1, a0) - b0
  i = TwoDiff(a0, b0, x[0]);
  j = TwoSum(a1, i, k);
  // (j, k) - b1
  i = TwoDiff(k, b1, x[1]);
  l = TwoSum(j, i, x[2]);
  x[3] = l;
}

// Exact a*d - b*c as a four-term expansion.
inline void CrossExpansion(double a, double d, double b, double c, double* x) {
  double ad0, bc0;
  const double ad1 = TwoProduct(a, d, ad0);
  const double bc1 = TwoProduct(b, c, bc0);
  TwoTwoDiff(ad1, ad0, bc1, bc0, x);
}

// Exact difference a - b as an expansion of one or two terms.
inline int DiffExpansion(double a, double b, double* x) {
  double tail;
  const double d = TwoDiff(a, b, tail);
  if (tail == 0.0) {
    x[0] = d;
    return 1;
  }
  x[0] = tail;
  x[1] = d;
  return 2;
}

// h = e * f exactly; scratch must hold 2 elen flen terms, as must h.
int MultiplyExpansions(int elen, const double* e, int flen, const double* f, double* h,
                       double* scratch, double* term) {
  int hlen = 0;
  for (int j = 0; j < flen; ++j) {
    const int tlen = ScaleExpansion(elen, e, f[j], term);
    if (hlen == 0) {
      for (int k = 0; k < tlen; ++k) h[k] = term[k];
      hlen = tlen;
      continue;
    }
    const int slen = ExpansionSum(hlen, h, tlen, term, scratch);
    for (int k = 0; k < slen; ++k) h[k] = scratch[k];
    hlen = slen;
  }
  return hlen;
}

}  // namespace

namespace {

void InitExactArithmetic() {
  double epsilon = 1.0, splitter = 1.0, check = 1.0, lastcheck;
  bool everyOther = true;
  do {
    lastcheck = check;
    epsilon *= 0.5;
    if (everyOther) splitter *= 2.0;
    everyOther = !everyOther;
    check = 1.0 + epsilon;
  } while (check != 1.0 && check != lastcheck);
  splitter += 1.0;
  MH_Exact.epsilon = epsilon;
  MH_Exact.splitter = splitter;
  MH_Exact.resultErrBound = (3.0 + 8.0 * epsilon) * epsilon;
  MH_Exact.ccwErrBoundA = (3.0 + 16.0 * epsilon) * epsilon;
  MH_Exact.ccwErrBoundB = (2.0 + 12.0 * epsilon) * epsilon;
  MH_Exact.ccwErrBoundC = (9.0 + 64.0 * epsilon) * epsilon * epsilon;
  MH_Exact.iccErrBoundA = (10.0 + 96.0 * epsilon) * epsilon;
  MH_Exact.iccErrBoundB = (4.0 + 48.0 * epsilon) * epsilon;
  MH_Exact.iccErrBoundC = (44.0 + 576.0 * epsilon) * epsilon * epsilon;
}

}  // namespace

void MH_EnsureExactArithmetic() {
  static std::once_flag once;
  std::call_once(once, InitExactArithmetic);
}

double MH_Subtract(double a, double b) { return a - b; }

double MH_OrientAdaptive(const MH_Vertex* a, const MH_Vertex* b, const MH_Vertex* c,
                         double detsum) {
  const double acx = a->x - c->x, bcx = b->x - c->x;
  const double acy = a->y - c->y, bcy = b->y - c->y;

  // Stage B: the products of the rounded differences, exactly.
  double B[4];
  CrossExpansion(acx, bcy, acy, bcx, B);
  double det = ExpansionEstimate(4, B);
  double errbound = MH_Exact.ccwErrBoundB * detsum;
  if (det >= errbound || -det >= errbound) return det;

  const double acxtail = TwoDiffTail(a->x, c->x, acx);
  const double bcxtail = TwoDiffTail(b->x, c->x, bcx);
  const double acytail = TwoDiffTail(a->y, c->y, acy);
  const double bcytail = TwoDiffTail(b->y, c->y, bcy);
  if (acxtail == 0.0 && acytail == 0.0 && bcxtail == 0.0 && bcytail == 0.0) return det;

  // Stage C: first-order correction from the tails.
  errbound = MH_Exact.ccwErrBoundC * detsum + MH_Exact.resultErrBound * std::fabs(det);
  det += (acx * bcytail + bcy * acxtail) - (acy * bcxtail + bcx * acytail);
  if (det >= errbound || -det >= errbound) return det;

  // Stage D: every tail product added exactly.
  double u[4], C1[8], C2[12], D[16];
  CrossExpansion(acxtail, bcy, acytail, bcx, u);
  const int c1len = ExpansionSum(4, B, 4, u, C1);
  CrossExpansion(acx, bcytail, acy, bcxtail, u);
  const int c2len = ExpansionSum(c1len, C1, 4, u, C2);
  CrossExpansion(acxtail, bcytail, acytail, bcxtail, u);
  const int dlen = ExpansionSum(c2len, C2, 4, u, D);
  return D[dlen - 1];
}

double MH_InCircleAdaptive(const MH_Vertex* a, const MH_Vertex* b, const MH_Vertex* c,
                           const MH_Vertex* d, double permanent) {
  const double adx = a->x - d->x, bdx = b->x - d->x, cdx = c->x - d->x;
  const double ady = a->y - d->y, bdy = b->y - d->y, cdy = c->y - d->y;

  // Stage B: the determinant of the rounded differences, exactly.
  double bc[4], ca[4], ab[4];
  CrossExpansion(bdx, cdy, cdx, bdy, bc);
  CrossExpansion(cdx, ady, adx, cdy, ca);
  CrossExpansion(adx, bdy, bdx, ady, ab);

  double t8a[8], t16a[16], t8b[8], t16b[16];
  double adet[32], bdet[32], cdet[32], abdet[64], fin1[96];
  auto liftTimesMinor = [&](const double* minor, double dx, double dy, double* out) {
    int l1 = ScaleExpansion(4, minor, dx, t8a);
    int l2 = ScaleExpansion(l1, t8a, dx, t16a);
    int l3 = ScaleExpansion(4, minor, dy, t8b);
    int l4 = ScaleExpansion(l3, t8b, dy, t16b);
    return ExpansionSum(l2, t16a, l4, t16b, out);
  };
  const int alen = liftTimesMinor(bc, adx, ady, adet);
  const int blen = liftTimesMinor(ca, bdx, bdy, bdet);
  const int clen = liftTimesMinor(ab, cdx, cdy, cdet);
  const int ablen = ExpansionSum(alen, adet, blen, bdet, abdet);
  const int finlen = ExpansionSum(ablen, abdet, clen, cdet, fin1);

  double det = ExpansionEstimate(finlen, fin1);
  double errbound = MH_Exact.iccErrBoundB * permanent;
  if (det >= errbound || -det >= errbound) return det;

  const double adxtail = TwoDiffTail(a->x, d->x, adx);
  const double adytail = TwoDiffTail(a->y, d->y, ady);
  const double bdxtail = TwoDiffTail(b->x, d->x, bdx);
  const double bdytail = TwoDiffTail(b->y, d->y, bdy);
  const double cdxtail = TwoDiffTail(c->x, d->x, cdx);
  const double cdytail = TwoDiffTail(c->y, d->y, cdy);
  if (adxtail == 0.0 && bdxtail == 0.0 && cdxtail == 0.0 && adytail == 0.0 &&
      bdytail == 0.0 && cdytail == 0.0)
    return det;

  // Stage C: first-order correction from the tails.
  errbound = MH_Exact.iccErrBoundC * permanent + MH_Exact.resultErrBound * std::fabs(det);
  det += ((adx * adx + ady * ady) *
              ((bdx * cdytail + cdy * bdxtail) - (bdy * cdxtail + cdx * bdytail)) +
          2.0 * (adx * adxtail + ady * adytail) * (bdx * cdy - bdy * cdx)) +
         ((bdx * bdx + bdy * bdy) *
              ((cdx * adytail + ady * cdxtail) - (cdy * adxtail + adx * cdytail)) +
          2.0 * (bdx * bdxtail + bdy * bdytail) * (cdx * ady - cdy * adx)) +
         ((cdx * cdx + cdy * cdy) *
              ((adx * bdytail + bdy * adxtail) - (ady * bdxtail + bdx * adytail)) +
          2.0 * (cdx * cdxtail + cdy * cdytail) * (adx * bdy - ady * bdx));
  if (det >= errbound || -det >= errbound) return det;

  // Stage D: the determinant of the exact differences, evaluated exactly:
  // sum over the cyclic triples of (dx^2 + dy^2) (dx' dy'' - dx'' dy').
  // Worst-case lengths: difference 2, product 8, minor and lift 16, lifted
  // minor 512, total 1536.
  double ex[3][2], ey[3][2];
  int exl[3], eyl[3];
  const MH_Vertex* p[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    exl[i] = DiffExpansion(p[i]->x, d->x, ex[i]);
    eyl[i] = DiffExpansion(p[i]->y, d->y, ey[i]);
  }
  double prod1[8], prod2[8], minor[16], sq1[8], sq2[8], lift[16];
  double scratch[1024], term[32], lifted[1024];
  double acc[2][1536];
  int accLen = 0, cur = 0;
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    const int p1 = MultiplyExpansions(exl[j], ex[j], eyl[k], ey[k], prod1, scratch, term);
    const int p2 = MultiplyExpansions(exl[k], ex[k], eyl[j], ey[j], prod2, scratch, term);
    for (int t = 0; t < p2; ++t) prod2[t] = -prod2[t];
    const int ml = ExpansionSum(p1, prod1, p2, prod2, minor);
    const int s1 = MultiplyExpansions(exl[i], ex[i], exl[i], ex[i], sq1, scratch, term);
    const int s2 = MultiplyExpansions(eyl[i], ey[i], eyl[i], ey[i], sq2, scratch, term);
    const int ll = ExpansionSum(s1, sq1, s2, sq2, lift);
    const int lml = MultiplyExpansions(ml, minor, ll, lift, lifted, scratch, term);
    if (accLen == 0) {
      for (int t = 0; t < lml; ++t) acc[cur][t] = lifted[t];
      accLen = lml;
    } else {
      accLen = ExpansionSum(accLen, acc[cur], lml, lifted, acc[1 - cur]);
      cur = 1 - cur;
    }
  }
  return acc[cur][accLen - 1];
}

// --- tolerant comparisons and ordering ---------------------------------------

namespace {

// The ordering works on arrays of vertex pointers or, for speed, on arrays
// of records that carry the coordinates beside the vertex's position in the
// array; both give the same order (same comparisons, same pivots).
struct SortRecord {
  double x, y;
  uint32_t pos;
};

template <int Axis>
inline double Along(const MH_Vertex* v) {
  return Axis ? v->y : v->x;
}
template <int Axis>
inline double Along(const SortRecord& r) {
  return Axis ? r.y : r.x;
}

// Is e before / after the pivot (pa, pb) in (Axis, other) order?
template <int Axis, class E>
inline bool Before(const E& e, double pa, double pb) {
  const double va = Along<Axis>(e);
  return MH_Less(va, pa) || (MH_NearlyEqual(va, pa) && MH_Less(Along<1 - Axis>(e), pb));
}

template <int Axis, class E>
inline bool After(const E& e, double pa, double pb) {
  const double va = Along<Axis>(e);
  return MH_Greater(va, pa) || (MH_NearlyEqual(va, pa) && MH_Greater(Along<1 - Axis>(e), pb));
}

// Two entries in (Axis, other) order.
template <int Axis, class E>
inline void OrderPair(E* a) {
  if (After<Axis>(a[0], Along<Axis>(a[1]), Along<1 - Axis>(a[1]))) std::swap(a[0], a[1]);
}

// The shared partition step about a random pivot: afterwards a[0..right]
// are not after the pivot and a[left..n-1] not before it (left > right).
template <int Axis, class E>
void Partition(E* a, uint32_t n, int64_t& left, int64_t& right, MH_Random& random) {
  const E& p = a[random.Index(n)];
  const double pa = Along<Axis>(p), pb = Along<1 - Axis>(p);
  left = -1;
  right = n;
  while (left < right) {
    do {
      ++left;
    } while (left <= right && Before<Axis>(a[left], pa, pb));
    do {
      --right;
    } while (right >= left && After<Axis>(a[right], pa, pb));
    if (left < right) std::swap(a[left], a[right]);
  }
}

template <class E>
void Sort(E* a, uint32_t n, MH_Random& random) {
  while (n >= 2) {
    if (n == 2) {
      OrderPair<0>(a);
      return;
    }
    int64_t left, right;
    Partition<0>(a, n, left, right, random);
    if (left > 1) Sort(a, static_cast<uint32_t>(left), random);
    if (right >= static_cast<int64_t>(n) - 2) return;
    // The upper part iteratively.
    a += right + 1;
    n = static_cast<uint32_t>(n - right - 1);
  }
}

template <int Axis, class E>
void SelectMedian(E* a, uint32_t n, uint32_t median, MH_Random& random) {
  while (n >= 2) {
    if (n == 2) {
      OrderPair<Axis>(a);
      return;
    }
    int64_t left, right;
    Partition<Axis>(a, n, left, right, random);
    if (left > static_cast<int64_t>(median)) {
      n = static_cast<uint32_t>(left);
    } else if (right < static_cast<int64_t>(median) - 1) {
      a += right + 1;
      median = static_cast<uint32_t>(median - right - 1);
      n = static_cast<uint32_t>(n - right - 1);
    } else {
      return;
    }
  }
}

template <class E>
void SelectMedianOn(E* a, uint32_t n, uint32_t median, int16_t axis, MH_Random& random) {
  if (axis)
    SelectMedian<1>(a, n, median, random);
  else
    SelectMedian<0>(a, n, median, random);
}

template <class E>
void AlternateAxes(E* a, uint32_t n, int16_t axis, MH_Random& random) {
  const uint32_t divider = n / 2;
  if (n <= 3) axis = 0;
  SelectMedianOn(a, n, divider, axis, random);
  if (n - divider >= 2) {
    if (divider >= 2) AlternateAxes(a, divider, static_cast<int16_t>(1 - axis), random);
    AlternateAxes(a + divider, n - divider, static_cast<int16_t>(1 - axis), random);
  }
}

// Large arrays are ordered as records (coordinates next to the pointer).
constexpr uint32_t kRecordThreshold = 64;

// Exact lexicographic order along Axis, then the other coordinate.
template <int Axis>
inline bool ExactLess(const SortRecord& a, const SortRecord& b) {
  const double va = Along<Axis>(a), vb = Along<Axis>(b);
  return va < vb || (va == vb && Along<1 - Axis>(a) < Along<1 - Axis>(b));
}

// Sorts n items into out by less, given a monotone numeric key of each
// item: the items are spread over about n/4 buckets by the linear map of
// their key onto the buckets (monotone, so every item of a bucket is at or
// before every item of the next), then each bucket is sorted by less. item(i)
// gives the i-th item and key(t) an item's key. Returns false, out untouched,
// when the keys do not span a finite nonzero range (the caller sorts by
// other means).
template <class T, class Item, class Key, class Less>
bool BucketSort(uint32_t n, Item item, Key key, Less less, T* out) {
  if (n == 0) return false;
  double lo = key(item(0)), hi = lo;
  for (uint32_t i = 1; i < n; ++i) {
    const double k = key(item(i));
    lo = std::min(lo, k);
    hi = std::max(hi, k);
  }
  uint32_t buckets = 1;
  while (buckets < n / 4 && buckets < (1u << 22)) buckets <<= 1;
  const double range = hi - lo, scale = buckets / range;
  if (!(range > 0) || !std::isfinite(range) || !std::isfinite(scale)) return false;
  auto bucketOf = [&](double k) {
    const double s = (k - lo) * scale;
    return s >= double(buckets - 1) ? buckets - 1 : uint32_t(s);
  };
  // end[b]: first counts, then the start of bucket b, then (after the
  // scatter) its end.
  std::vector<uint32_t> end(buckets, 0);
  for (uint32_t i = 0; i < n; ++i) ++end[bucketOf(key(item(i)))];
  uint32_t sum = 0;
  for (uint32_t b = 0; b < buckets; ++b) {
    const uint32_t c = end[b];
    end[b] = sum;
    sum += c;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const T t = item(i);
    out[end[bucketOf(key(t))]++] = t;
  }
  uint32_t begin = 0;
  for (uint32_t b = 0; b < buckets; ++b) {
    T* first = out + begin;
    T* last = out + end[b];
    if (last - first <= 16) {
      for (T* i = first + 1; i < last; ++i) {
        const T t = *i;
        T* j = i;
        for (; j > first && less(t, j[-1]); --j) *j = j[-1];
        *j = t;
      }
    } else {
      std::sort(first, last, less);
    }
    begin = end[b];
  }
  return true;
}

// Fast paths: the exact order is a valid tolerant order unless two
// coordinates along the axis differ but are nearly equal; only then the
// tolerant routines run (on the partly ordered array).
// Returns true when the exact order was kept (no two x values differ while
// nearly equal). scratch (room for n records) speeds up large arrays.
bool SortRecords(SortRecord* r, uint32_t n, MH_Random& random, SortRecord* scratch = nullptr) {
  const auto less = [](const SortRecord& a, const SortRecord& b) { return ExactLess<0>(a, b); };
  if (scratch && n >= (1u << 12) &&
      BucketSort(
          n, [r](uint32_t i) { return r[i]; }, [](const SortRecord& t) { return t.x; }, less, scratch))
    std::copy(scratch, scratch + n, r);
  else
    std::sort(r, r + n, less);
  for (uint32_t i = 0; i + 1 < n; ++i)
    if (r[i].x != r[i + 1].x && MH_NearlyEqual(r[i].x, r[i + 1].x)) {
      Sort(r, n, random);
      return false;
    }
  return true;
}

template <int Axis>
void SelectMedianRecords(SortRecord* r, uint32_t n, uint32_t median, MH_Random& random) {
  std::nth_element(r, r + median, r + n,
                   [](const SortRecord& a, const SortRecord& b) { return ExactLess<Axis>(a, b); });
  const double c = Along<Axis>(r[median]);
  for (uint32_t i = 0; i < n; ++i) {
    const double v = Along<Axis>(r[i]);
    if (v != c && MH_NearlyEqual(v, c)) {
      SelectMedian<Axis>(r, n, median, random);
      return;
    }
  }
}

void AlternateAxesRecords(SortRecord* r, uint32_t n, int16_t axis, MH_Random& random) {
  const uint32_t divider = n / 2;
  if (n <= 3) axis = 0;
  if (axis)
    SelectMedianRecords<1>(r, n, divider, random);
  else
    SelectMedianRecords<0>(r, n, divider, random);
  if (n - divider >= 2) {
    if (divider >= 2) AlternateAxesRecords(r, divider, static_cast<int16_t>(1 - axis), random);
    AlternateAxesRecords(r + divider, n - divider, static_cast<int16_t>(1 - axis), random);
  }
}

// The record paths use the exact order, which is no strict weak order with
// a coordinate that is not a number; such arrays take the tolerant routines.
template <class F>
bool WithRecords(MH_Vertex** a, uint32_t n, F f) {
  if (n < kRecordThreshold) return false;
  for (uint32_t i = 0; i < n; ++i)
    if (std::isnan(a[i]->x) || std::isnan(a[i]->y)) return false;
  SortRecord* r = new (std::nothrow) SortRecord[n];
  MH_Vertex** before = r ? new (std::nothrow) MH_Vertex*[n] : nullptr;
  if (!before) {
    delete[] r;
    return false;
  }
  for (uint32_t i = 0; i < n; ++i) r[i] = {a[i]->x, a[i]->y, i};
  std::copy(a, a + n, before);
  f(r);
  for (uint32_t i = 0; i < n; ++i) a[i] = before[r[i].pos];
  delete[] before;
  delete[] r;
  return true;
}

// Alternating cuts on records sorted exactly by x (then y), by ranks: every
// record has its rank in x order (its index) and in exact (y, x) order. A
// part is held twice, as entries (y rank << 32 | x rank): in x order (byX)
// and in y order (byY). An x cut is the middle of byX, and byY is split
// stably by x rank below the median's; a y cut is the middle of byY, and byX
// is split stably by y rank below the median's. So both lists of each part
// stay ordered, no cut needs a selection, and every cut is exact: the two
// halves of each merge are separated as the merge requires, even where
// coordinates are nearly equal.
inline uint32_t XRank(uint64_t e) { return static_cast<uint32_t>(e); }

// Splits the n entries of from stably into to: those whose key (the entry
// masked by keyMask) is below limit first (d of them), then the others.
inline void SplitBelow(const uint64_t* from, uint32_t n, uint64_t keyMask, uint64_t limit, uint32_t d,
                       uint64_t* to) {
  uint32_t lo = 0, hi = d;
  for (uint32_t i = 0; i < n; ++i) {
    // Without a branch: whether an entry is below is a coin toss.
    const uint64_t e = from[i];
    const uint32_t below = (e & keyMask) < limit;
    to[hi + ((lo - hi) & (0u - below))] = e;
    lo += below;
    hi += 1 - below;
  }
}

// spareX and spareY are free room of n entries; the positions of the part's
// records, arranged, are written to out.
void ArrangeByCuts(const SortRecord* r, uint64_t* byX, uint64_t* byY, uint64_t* spareX, uint64_t* spareY,
                   uint32_t n, int16_t axis, uint32_t* out) {
  if (n <= 3) {  // in x order
    for (uint32_t i = 0; i < n; ++i) out[i] = r[XRank(byX[i])].pos;
    return;
  }
  const uint32_t d = n / 2;
  if (axis) {
    SplitBelow(byX, n, ~uint64_t{0} << 32, byY[d] & (~uint64_t{0} << 32), d, spareX);
    std::swap(byX, spareX);
  } else {
    SplitBelow(byY, n, 0xFFFFFFFFu, XRank(byX[d]), d, spareY);
    std::swap(byY, spareY);
  }
  const int16_t next = static_cast<int16_t>(1 - axis);
  ArrangeByCuts(r, byX, byY, spareX, spareY, d, next, out);
  ArrangeByCuts(r, byX + d, byY + d, spareX + d, spareY + d, n - d, next, out + d);
}

// A record's y with its x rank, for the (y, x) ranks.
struct YItem {
  double y;
  uint32_t xRank;
};

// Arranges the m records r (exact x order, distinct) for the merges: their
// positions go to out, the halves by x, then each by alternating cuts
// starting with y. room holds 32 bytes a record.
void ArrangeForMerges(const SortRecord* r, uint32_t m, void* room, uint32_t* out) {
  // The lists byY, byX, spareX, spareY one after the other; first the two
  // spare ones hold the (y, x) order: y, then the x rank.
  auto* byY = static_cast<uint64_t*>(room);
  uint64_t* byX = byY + m;
  auto* items = reinterpret_cast<YItem*>(byX + m);
  const auto less = [](const YItem& p, const YItem& q) { return p.y < q.y || (p.y == q.y && p.xRank < q.xRank); };
  const auto item = [r](uint32_t i) { return YItem{r[i].y, i}; };
  if (m < (1u << 12) || !BucketSort(m, item, [](const YItem& t) { return t.y; }, less, items)) {
    for (uint32_t i = 0; i < m; ++i) items[i] = item(i);
    std::sort(items, items + m, less);
  }
  for (uint32_t k = 0; k < m; ++k) byY[k] = uint64_t{k} << 32 | items[k].xRank;
  for (uint32_t k = 0; k < m; ++k) byX[XRank(byY[k])] = byY[k];
  ArrangeByCuts(r, byX, byY, byX + m, byX + 2 * static_cast<size_t>(m), m, 0, out);
}

// The exact ordering of MH_OrderPositionsForTriangulation: false (nothing
// done, nothing reported) without room or with a coordinate that is not
// finite.
bool OrderPositions(MH_Vertex* const* a, uint32_t n, int16_t dwyer, const MH_DuplicateFound& onDuplicate,
                    MH_Random& random, uint32_t* order, uint32_t& kept) {
  for (uint32_t i = 0; i < n; ++i)
    if (!std::isfinite(a[i]->x) || !std::isfinite(a[i]->y)) return false;
  // The records, then room for the sort's scatter (24 bytes a record) and
  // the cuts' lists (32 bytes a record).
  const size_t bytes = 56 * static_cast<size_t>(n);
  std::unique_ptr<uint64_t[]> room(new (std::nothrow) uint64_t[bytes / 8]);
  if (!room) return false;
  auto* r = reinterpret_cast<SortRecord*>(room.get());
  auto* scratch = r + n;
  for (uint32_t i = 0; i < n; ++i) r[i] = {a[i]->x, a[i]->y, i};
  const bool exact = n >= 2 ? SortRecords(r, n, random, scratch) : true;
  // The dropped positions gather at the back of order, in the order found.
  uint32_t back = n;
  auto drop = [&](const SortRecord& d) {
    order[--back] = d.pos;
    onDuplicate(a[d.pos]);
  };
  uint32_t k = 0;
  for (uint32_t j = 1; j < n; ++j) {
    if (MH_NearlyEqual(r[j].x, r[k].x) && MH_NearlyEqual(r[j].y, r[k].y))
      drop(r[j]);
    else
      r[++k] = r[j];
  }
  uint32_t m = k + 1;
  if (!exact) {
    // The tolerant order is no strict order where coordinates are nearly
    // equal: the merges need the halves separated exactly, so the distinct
    // vertices are put in exact (x, y) order, dropping any near duplicates
    // that the tolerant order did not bring together.
    std::sort(r, r + m, [](const SortRecord& p, const SortRecord& q) { return ExactLess<0>(p, q); });
    k = 0;
    for (uint32_t j = 1; j < m; ++j) {
      if (MH_NearlyEqual(r[j].x, r[k].x) && MH_NearlyEqual(r[j].y, r[k].y))
        drop(r[j]);
      else
        r[++k] = r[j];
    }
    m = k + 1;
  }
  std::reverse(order + m, order + n);
  if (dwyer)
    ArrangeForMerges(r, m, scratch, order);
  else
    for (uint32_t i = 0; i < m; ++i) order[i] = r[i].pos;
  kept = m;
  return true;
}

// The ordering steps of MH_OrderForTriangulation on the pointer array.
uint32_t OrderPointers(MH_Vertex** a, uint32_t n, int16_t dwyer, const MH_DuplicateFound& onDuplicate,
                       MH_Random& random) {
  MH_SortVertices(a, n, random);
  uint32_t kept = 0;
  for (uint32_t j = 1; j < n; ++j) {
    if (MH_NearlyEqual(a[j]->x, a[kept]->x) && MH_NearlyEqual(a[j]->y, a[kept]->y))
      onDuplicate(a[j]);
    else
      a[++kept] = a[j];
  }
  const uint32_t m = kept + 1;
  if (dwyer && m - m / 2 >= 2) {
    if (m / 2 >= 2) MH_SortAlternateAxes(a, m / 2, 1, random);
    MH_SortAlternateAxes(a + m / 2, m - m / 2, 1, random);
  }
  return m;
}

}  // namespace

uint32_t MH_OrderPositionsForTriangulation(MH_Vertex* const* a, uint32_t n, int16_t dwyer,
                                           const MH_DuplicateFound& onDuplicate, MH_Random& random,
                                           uint32_t* order) {
  uint32_t m = 0;
  return n > 0 && OrderPositions(a, n, dwyer, onDuplicate, random, order, m) ? m : 0;
}

uint32_t MH_OrderForTriangulation(MH_Vertex** a, uint32_t n, int16_t dwyer, const MH_DuplicateFound& onDuplicate,
                                  MH_Random& random) {
  if (n == 0) return 0;
  std::unique_ptr<uint32_t[]> order(new (std::nothrow) uint32_t[n]);
  std::unique_ptr<MH_Vertex*[]> before(order ? new (std::nothrow) MH_Vertex*[n] : nullptr);
  uint32_t m = 0;
  if (!before || !OrderPositions(a, n, dwyer, onDuplicate, random, order.get(), m))
    return OrderPointers(a, n, dwyer, onDuplicate, random);
  std::copy(a, a + n, before.get());
  for (uint32_t i = 0; i < n; ++i) a[i] = before[order[i]];
  return m;
}

void MH_SortVertices(MH_Vertex** a, uint32_t n, MH_Random& random) {
  if (!WithRecords(a, n, [n, &random](SortRecord* r) { SortRecords(r, n, random); })) Sort(a, n, random);
}

void MH_SelectMedian(MH_Vertex** a, uint32_t n, uint32_t median, int16_t axis, MH_Random& random) {
  if (!WithRecords(a, n, [&](SortRecord* r) {
        if (axis)
          SelectMedianRecords<1>(r, n, median, random);
        else
          SelectMedianRecords<0>(r, n, median, random);
      }))
    SelectMedianOn(a, n, median, axis, random);
}

void MH_SortAlternateAxes(MH_Vertex** a, uint32_t n, int16_t axis, MH_Random& random) {
  if (!WithRecords(a, n, [&](SortRecord* r) { AlternateAxesRecords(r, n, axis, random); }))
    AlternateAxes(a, n, axis, random);
}

double MH_RoundToQuantum(double a, double q) { return std::floor(a / q + 0.5) * q; }
