/*
 * Stores a symmetric stiffness as a skyline profile, each column from its top nonzero row down to
 * its diagonal, factorises it in place as L·D·Lᵀ and solves with the factors. BuildSkylineProfile
 * finds each column's top from the element equations and, when the profile does not fit in
 * physical memory, splits the columns into blocks kept in a temporary paging file. AssembleSkyline
 * then adds the element stiffnesses, FactorizeSkyline reduces the columns and checks the pivots,
 * and SubstituteSkyline runs the forward and back passes. Once built, diag_[j] is the 1-based
 * position of column j's diagonal. Every failure throws coreFemException through Fail.
 */
#include "fem/coreSkylineMatrix.h"

#include <cstddef>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>

#include "fem/SolverSupport.h"
#include "fem/coreDofTable.h"
#include "fem/coreFemException.h"
#include "fem/coreMessageBox.h"
#include "fem/coreSkylineCallbacks.h"
#include "fem/coreSolverStatus.h"
#include "platform/MemoryStatus.h"
#include "platform/TempFile.h"

namespace {

// Four lanes of doubles; lowered to two SSE2 registers where AVX is missing.
// The lanes fix the summation order, so every build gives the same sums.
typedef double Lanes __attribute__((vector_size(32)));

// Loads four doubles (no alignment needed).
inline __attribute__((always_inline)) void LoadLanes(Lanes& dst, const double* src) {
  // Copying through memcpy puts no alignment or aliasing requirement on src.
  std::memcpy(&dst, src, sizeof(Lanes));
}

// The lanes are added in a fixed pairing, so the result does not depend on how the vector is
// lowered.
inline double Sum(const Lanes& v) { return (v[0] + v[2]) + (v[1] + v[3]); }

// Dot product of two contiguous column pieces.
inline __attribute__((always_inline)) double Dot(const double* p, const double* q, int64_t n) {
  Lanes s0 = {0.0, 0.0, 0.0, 0.0};
  Lanes s1 = s0;
  Lanes a;
  Lanes b;
  int64_t i = 0;
  // Two accumulators over strides of eight, then at most one stride of four, then single
  // leftovers: for n = 13 the loop covers 0..7, the step of four covers 8..11 and entry 12 is
  // added alone.
  for (; i + 8 <= n; i += 8) {
    LoadLanes(a, p + i);
    LoadLanes(b, q + i);
    s0 += a * b;
    LoadLanes(a, p + i + 4);
    LoadLanes(b, q + i + 4);
    s1 += a * b;
  }
  if (i + 4 <= n) {
    LoadLanes(a, p + i);
    LoadLanes(b, q + i);
    s0 += a * b;
    i += 4;
  }
  s0 += s1;
  double s = Sum(s0);
  for (; i < n; ++i) s += p[i] * q[i];
  return s;
}

constexpr int32_t kGroup = 4;

// Four dot products sharing p: s[c] += sum_i p[i] q_c[i] over n entries.
inline __attribute__((always_inline)) void Dot4(const double* p, const double* q0, const double* q1,
                                                const double* q2, const double* q3, int64_t n, double* s) {
  Lanes a0 = {0.0, 0.0, 0.0, 0.0};
  Lanes a1 = a0;
  Lanes a2 = a0;
  Lanes a3 = a0;
  Lanes x;
  Lanes y;
  int64_t i = 0;
  // Each four-entry load of p feeds all four products; entries past the last multiple of four are
  // added one by one.
  for (; i + 4 <= n; i += 4) {
    LoadLanes(x, p + i);
    LoadLanes(y, q0 + i);
    a0 += x * y;
    LoadLanes(y, q1 + i);
    a1 += x * y;
    LoadLanes(y, q2 + i);
    a2 += x * y;
    LoadLanes(y, q3 + i);
    a3 += x * y;
  }
  double t0 = Sum(a0);
  double t1 = Sum(a1);
  double t2 = Sum(a2);
  double t3 = Sum(a3);
  for (; i < n; ++i) {
    t0 += p[i] * q0[i];
    t1 += p[i] * q1[i];
    t2 += p[i] * q2[i];
    t3 += p[i] * q3[i];
  }
  s[0] += t0;
  s[1] += t1;
  s[2] += t2;
  s[3] += t3;
}

// diag[j] - diag[j-1] is the height of column j, so its top row is j - height + 1: for j = 5 with
// diagonals at 9 and 12 the height is 3 and the top 3.
inline int64_t Top(const int64_t* diag, int32_t j) { return j - (diag[j] - diag[j - 1]) + 1; }

}  // namespace

// Any other kind, kSkylineNotPositive included, gets the text for a negative or non-finite pivot.
const char* SkylineDiagnosticText(int32_t kind) {
  switch (kind) {
    case kSkylineZeroDiagonal:
      return "zero diagonal after assembly (a free degree of freedom without stiffness)";
    case kSkylineZeroPivot:
      return "zero pivot (the structure is singular: a mechanism or too few supports)";
    case kSkylineFewDigits:
      return "fewer than four significant digits (the system is ill-conditioned)";
    default:
      return "negative or non-finite pivot (the stiffness is not positive definite)";
  }
}

// Digits left of double precision's 17 after the spread of the pivots and a growth of sqrt(n):
// largest 1e6, smallest 1 and n = 100 give 17 - 6 - 1 = 10. A smallest pivot not above
// kSkylineZero, or NaN, gives 0.
double SignificantDigits(double largest, double smallest, int32_t n) {
  if (!(smallest > kSkylineZero)) return 0.0;
  return 17.0 - std::log10(largest / smallest) - std::log10(std::sqrt(static_cast<double>(n)));
}

// Answers 0 when the status cannot be read, and then no memory fit succeeds.
uint64_t AvailablePhysicalMemory() {
  MemoryStatus status;
  if (!GetMemoryStatus(&status)) return 0;
  return status.availablePhysical;
}

// 1-based position, in the profile and in the paging file, of the entry after column k's diagonal;
// for column first-1 it is where a block starting at column first begins.
int64_t SkylineBlockAddress(const int64_t* diag, int32_t k) { return k > 0 ? diag[k] + 1 : 1; }

// The resolver that picks a clone runs while the program is being relocated,
// before ThreadSanitizer's runtime is up, and crashes there: a ThreadSanitizer
// build keeps the default clone only.
#if defined(__SANITIZE_THREAD__)
#define VK_SKYLINE_KERNEL_CLONES
#else
#define VK_SKYLINE_KERNEL_CLONES __attribute__((target_clones("avx2", "default")))
#endif

// kind 0 reduces the columns of block by the factored columns of coupled; kind 1 does the same and
// then finishes each column with its pivot; kind 2 is the forward pass over v and any other kind
// the back pass. Global position p sits at data[p - offset] (coupledData[p - coupledOffset]), the
// block's first entry at index 1.
VK_SKYLINE_KERNEL_CLONES void SkylineColumnKernel(
    int32_t n, const coreSkylineBlock& block, double* data, int64_t offset, const int64_t* diag,
    const coreSkylineBlock& coupled, const double* coupledData, int64_t coupledOffset, double* D, int32_t kind,
    double* v) {
  // A column is addressed from its top entry: col[i - top] = entry (i, column).
  if (kind == 0 || kind == 1) {
    // Columns in groups of four: each factored column k read for a row of the
    // group serves all four dot products, which cuts the traffic through the
    // cache (the group's own columns stay in L1).
    for (int32_t j0 = block.firstColumn; j0 <= block.lastColumn; j0 += kGroup) {
      const int32_t width = std::min<int32_t>(kGroup, block.lastColumn - j0 + 1);
      int64_t tj[kGroup];
      double* cj[kGroup];
      int64_t minTop = j0;
      int64_t maxTop = 0;
      for (int32_t c = 0; c < width; ++c) {
        tj[c] = Top(diag, j0 + c);
        // The diagonal's index in this buffer, stepped back to the top: diagonal at 12, offset 0,
        // top 3 and j = 5 give data + 10.
        cj[c] = data + (diag[j0 + c] - offset - (j0 + c - tj[c]));
        minTop = std::min(minTop, tj[c]);
        maxTop = std::max(maxTop, tj[c]);
      }
      // Rows above the group, from the coupled block's factored columns.
      const int64_t kEnd = std::min<int64_t>(j0 - 1, coupled.lastColumn);
      // Row k of a column loses the dot product of factored column k with that column over the
      // rows both share above k. A column's top row needs nothing, hence the start at minTop + 1,
      // and only columns of coupled before the group are used.
      for (int64_t k = std::max<int64_t>(minTop + 1, coupled.firstColumn); k <= kEnd; ++k) {
        const int64_t tk = Top(diag, static_cast<int32_t>(k));
        const double* ck = coupledData + (diag[k] - coupledOffset - (k - tk));
        // With every top of a full group above k, the rows from lo = max(tk, maxTop) are shared by
        // all four columns and go through Dot4; each column's rows between its own top and lo are
        // added first with Dot.
        if (width == kGroup && maxTop < k) {
          const int64_t lo = std::max(tk, maxTop);
          double sums[kGroup];
          for (int32_t c = 0; c < kGroup; ++c) {
            const int64_t start = std::max(tj[c], tk);
            sums[c] = start < lo ? Dot(ck + (start - tk), cj[c] + (start - tj[c]), lo - start) : 0.0;
          }
          Dot4(ck + (lo - tk), cj[0] + (lo - tj[0]), cj[1] + (lo - tj[1]), cj[2] + (lo - tj[2]),
               cj[3] + (lo - tj[3]), k - lo, sums);
          for (int32_t c = 0; c < kGroup; ++c) cj[c][k - tj[c]] -= sums[c];
        } else {
          for (int32_t c = 0; c < width; ++c) {
            // Row k lies above this column's top, outside its profile.
            if (tj[c] >= k) continue;
            const int64_t start = std::max(tj[c], tk);
            cj[c][k - tj[c]] -= Dot(ck + (start - tk), cj[c] + (start - tj[c]), k - start);
          }
        }
      }
      // Only reductions by earlier blocks were asked for; the group's own rows and pivots wait for
      // the kind 1 pass over this block.
      if (kind == 0) continue;
      // Rows inside the group, then the pivot, column by column.
      for (int32_t c = 0; c < width; ++c) {
        const int32_t j = j0 + c;
        // Columns j0..j-1 of the group were finished in earlier passes over c, so their factors
        // are ready.
        for (int64_t k = std::max<int64_t>(tj[c] + 1, j0); k < j; ++k) {
          const int64_t tk = Top(diag, static_cast<int32_t>(k));
          const double* ck = data + (diag[k] - offset - (k - tk));
          const int64_t start = std::max(tj[c], tk);
          cj[c][k - tj[c]] -= Dot(ck + (start - tk), cj[c] + (start - tj[c]), k - start);
        }
        // Each reduced entry g becomes l = g / D[i] in place, and D[j] becomes the diagonal minus
        // the sum of l·g, the pivot of column j.
        double sum = 0.0;
        for (int64_t i = tj[c]; i < j; ++i) {
          if (D[i] == 0.0) continue;  // exactly zero pivots are skipped
          const double g = cj[c][i - tj[c]];
          const double l = g / D[i];
          cj[c][i - tj[c]] = l;
          sum += l * g;
        }
        cj[c][j - tj[c]] -= sum;
        D[j] = cj[c][j - tj[c]];
      }
    }
    return;
  }
  // Forward pass with unit L: v[k] loses the dot product of column k's factors with v from its
  // top. The division by D waits for the block ending at column n, so it runs once after the whole
  // pass.
  if (kind == 2) {
    for (int32_t k = block.firstColumn; k <= block.lastColumn; ++k) {
      const int64_t tk = Top(diag, k);
      const double* ck = data + (diag[k] - offset - (k - tk));
      v[k] -= Dot(ck, v + tk, k - tk);
    }
    if (block.lastColumn == n)
      for (int32_t k = 1; k <= n; ++k)
        if (D[k] != 0.0) v[k] /= D[k];
    return;
  }
  // Back pass from the last column up: once v[k] is final it is taken out of every row above k
  // that column k reaches.
  for (int32_t k = block.lastColumn; k >= block.firstColumn; --k) {
    const int64_t tk = Top(diag, k);
    const double* ck = data + (diag[k] - offset - (k - tk));
    const double vk = v[k];
    double* vt = v + tk;
    for (int64_t i = 0; i < k - tk; ++i) vt[i] -= ck[i] * vk;
  }
}

coreSkylineMatrix::coreSkylineMatrix(coreDofTable* table, int32_t elementCount, coreSkylineCallbacks* callbacks)
    : elementCount_(elementCount), callbacks_(callbacks), table_(table) {}

coreSkylineMatrix::~coreSkylineMatrix() {
  HeapFreeBlock(A_);
  HeapFreeBlock(D_);
  HeapFreeBlock(secondBuffer_);
  CloseSkylineTempFile();
}

// Answers entries when 8·entries·r bytes plus fixedBytes stay below the available memory;
// otherwise 0 without paging, or with paging the entries that would fit. With 1000 bytes
// available, 200 fixed and r = 1, room is 800 and up to (800 - 1) / 8 = 99 entries fit; 100
// answers 0, or 800 / 8 = 100 with paging.
int64_t coreSkylineMatrix::SkylineMemoryFit(int64_t entries, int64_t fixedBytes, int16_t rightHandSides,
                                            int16_t pagingAllowed) {
  const uint64_t available = AvailablePhysicalMemory();
  const int64_t r = std::max<int16_t>(rightHandSides, 1);
  // Nothing fits when the fixed part alone reaches the available memory, 0 available included.
  if (fixedBytes < 0 || static_cast<uint64_t>(fixedBytes) >= available) return 0;
  // 8 x entries x r + fixed < available, without overflow.
  const uint64_t room = available - static_cast<uint64_t>(fixedBytes);
  const uint64_t holdable = (room - 1) / 8 / static_cast<uint64_t>(r);
  if (entries >= 0 && static_cast<uint64_t>(entries) <= holdable) return entries;
  if (pagingAllowed == 0) return 0;
  return static_cast<int64_t>(std::min<uint64_t>(room / 8 / static_cast<uint64_t>(r), INT64_MAX));
}

coreSolverStatus coreSkylineMatrix::BuildSkylineProfile(int32_t n, int16_t maxBlocks, int16_t rightHandSides,
                                               int16_t pagingAllowed, int16_t profileGiven, int64_t extraBytes) {
  // No equations: the profile and blocks are left as they were.
  if (n <= 0) return coreSolverStatus::success;
  std::vector<int64_t> heights;
  try {
    // Tops given in diag_ are reused only when it has n + 1 entries. Otherwise each equation
    // starts as its own top and each element lowers the top of each of its equations to its
    // smallest one; equations of 0 or less, or above n, are ignored.
    if (profileGiven == 0 || diag_.size() != static_cast<size_t>(n) + 1) {
      diag_.assign(static_cast<size_t>(n) + 1, 0);
      for (int32_t j = 1; j <= n; ++j) diag_[j] = j;
      std::vector<int32_t> equations;
      for (int32_t e = 1; e <= elementCount_; ++e) {
        table_->ElementEquations(e, &equations);
        int32_t smallest = 0;
        for (int32_t q : equations)
          if (q > 0 && q <= n && (smallest == 0 || q < smallest)) smallest = q;
        if (smallest == 0) continue;
        for (int32_t q : equations)
          if (q > 0 && q <= n) diag_[q] = std::min<int64_t>(diag_[q], smallest);
      }
    }
    heights.resize(static_cast<size_t>(n) + 1, 0);
  } catch (const std::bad_alloc&) {
    return coreSolverStatus::outOfMemory;
  }
  int64_t total = 0;
  int32_t largest = 0;
  for (int32_t j = 1; j <= n; ++j) {
    heights[j] = j - diag_[j] + 1;
    total += heights[j];
    largest = std::max<int32_t>(largest, static_cast<int32_t>(heights[j]));
  }
  int64_t b = std::max<int16_t>(maxBlocks, 1);
  for (;;) {
    // fixed counts extraBytes plus 16 bytes per block slot and 8 per column address, so it grows
    // with b.
    const int64_t fixed = extraBytes + 16 * (b + 1) + 8 * (static_cast<int64_t>(n) + 1);
    const int64_t g = SkylineMemoryFit(total, fixed, rightHandSides, pagingAllowed);
    // The whole profile fits: diag_ turns from tops into diagonal positions and one block in
    // memory covers all columns.
    if (g == total) {
      for (int32_t j = 1; j <= n; ++j) diag_[j] = diag_[j - 1] + heights[j];
      blocks_.assign(2, coreSkylineBlock{});
      blocks_[1] = coreSkylineBlock{1, n, 1, 1};
      blockCount_ = 1;
      capacity_ = total;
      total_ = total;
      largestHeight_ = largest;
      storageMode_ = 0;
      return coreSolverStatus::success;
    }
    if (g <= 0) return coreSolverStatus::outOfMemory;
    // Paging holds two blocks at once and a column cannot be split across blocks, so half the room
    // must hold the tallest column.
    if (g < 2 * static_cast<int64_t>(largest)) {
      ShowMessageWithCode(1922);
      return coreSolverStatus::outOfMemory;
    }
    // Split into blocks of at most g / 2 entries.
    const int64_t cap = g / 2;
    std::vector<coreSkylineBlock> blocks(2, coreSkylineBlock{});
    blocks[1] = coreSkylineBlock{1, 1, 1, 1};
    int64_t running = 0;
    int32_t reached = n;
    bool tooMany = false;
    for (int32_t j = 1; j <= n; ++j) {
      diag_[j] = diag_[j - 1] + heights[j];
      // A column that would push a non-empty block past cap opens a new block, whose file position
      // follows the entries of the block it closes.
      if (running + heights[j] > cap && running > 0) {
        coreSkylineBlock& last = blocks.back();
        last.lastColumn = j - 1;
        coreSkylineBlock next{j, j, last.filePosition + running, 1};
        blocks.push_back(next);
        running = 0;
        // Slot 0 is unused, so size - 1 is the block count.
        if (static_cast<int64_t>(blocks.size()) - 1 > b) {
          tooMany = true;
          reached = j;
          break;
        }
      }
      running += heights[j];
    }
    if (tooMany) {
      // Tops are needed again: restore them from the heights.
      for (int32_t j = 1; j <= n; ++j) diag_[j] = j - heights[j] + 1;
      // b grows with the share of columns not yet placed and sizing starts over: n = 1000, b = 100
      // and a stop at column 400 give b = 100 + 2·600·100/400 + 1 = 401.
      b = b + (2 * (static_cast<int64_t>(n) - reached) * b) / reached + 1;
      if (b > INT16_MAX) return coreSolverStatus::outOfMemory;
      continue;
    }
    blocks.back().lastColumn = n;
    const auto count = static_cast<int32_t>(blocks.size()) - 1;
    // A block's columns reach up to its smallest top; firstCoupledBlock is the first block holding
    // that row, and factorising the block reads the blocks from there to itself.
    for (int32_t i = 1; i <= count; ++i) {
      int64_t smallestTop = blocks[i].firstColumn;
      for (int32_t j = blocks[i].firstColumn; j <= blocks[i].lastColumn; ++j)
        smallestTop = std::min(smallestTop, j - heights[j] + 1);
      int32_t k = 1;
      while (blocks[k].lastColumn < smallestTop) ++k;
      blocks[i].firstCoupledBlock = k;
    }
    blocks_ = std::move(blocks);
    blockCount_ = static_cast<int16_t>(count);
    capacity_ = cap;
    total_ = total;
    largestHeight_ = largest;
    storageMode_ = count > 1 ? 2 : 1;
    return coreSolverStatus::success;
  }
}

// Checks the profile invariants: diag_ runs from 0 to total_, each height lies in 1..j and within
// largestHeight_, the blocks cover 1..n in order, each begins in the file right after the previous
// column, fits in capacity_ and names as coupled the first block reaching its smallest top. No
// blocks count as valid.
bool coreSkylineMatrix::Validate() const {
  if (blockCount_ == 0) return true;
  const auto n = static_cast<int32_t>(diag_.size()) - 1;
  if (n < 1 || diag_[0] != 0 || diag_[n] != total_ || static_cast<int32_t>(blocks_.size()) != blockCount_ + 1)
    return false;
  for (int32_t j = 1; j <= n; ++j) {
    const int64_t h = diag_[j] - diag_[j - 1];
    if (h < 1 || h > j || h > largestHeight_) return false;
  }
  int32_t next = 1;
  for (int32_t b = 1; b <= blockCount_; ++b) {
    const coreSkylineBlock& block = blocks_[b];
    if (block.firstColumn != next || block.lastColumn < block.firstColumn) return false;
    if (block.filePosition != SkylineBlockAddress(diag_.data(), block.firstColumn - 1)) return false;
    if (diag_[block.lastColumn] - BlockOffset(b) > capacity_) return false;
    int64_t smallestTop = block.firstColumn;
    for (int32_t j = block.firstColumn; j <= block.lastColumn; ++j) smallestTop = std::min(smallestTop, Top(diag_.data(), j));
    const int32_t k = block.firstCoupledBlock;
    if (k < 1 || k > b || blocks_[k].lastColumn < smallestTop || (k > 1 && blocks_[k - 1].lastColumn >= smallestTop))
      return false;
    next = block.lastColumn + 1;
  }
  return next == n + 1;
}

// Entries stored before the block, so global position p is buffer index p - offset.
int64_t coreSkylineMatrix::BlockOffset(int32_t block) const {
  const int32_t first = blocks_[block].firstColumn;
  return first > 1 ? diag_[first - 1] : 0;
}

void coreSkylineMatrix::AssembleBlock(int32_t block) {
  const coreSkylineBlock& b = blocks_[block];
  const int64_t o = BlockOffset(block);
  // The whole buffer is cleared before each block, so nothing of the previous block carries over.
  FillZeroInChunks(A_ + 1, capacity_ * 8);
  std::vector<int32_t> eq;
  std::vector<double> K;
  for (int32_t e = 1; e <= elementCount_; ++e) {
    const int32_t m = table_->ElementEquations(e, &eq);
    if (m <= 0) continue;
    if (blockCount_ > 1) {
      bool touches = false;
      for (int32_t q : eq) touches = touches || (q >= b.firstColumn && q <= b.lastColumn);
      if (!touches) continue;
    }
    K.clear();
    callbacks_->GetElementStiffness(e, K);
    // Fail throws, so a stiffness of the wrong size stops assembly.
    if (K.size() != static_cast<size_t>(m) * m)
      Fail(coreSolverStatus::invalidInput,
           "the stiffness of element " + std::to_string(e) + " has " + std::to_string(K.size()) +
               " entries where " + std::to_string(static_cast<size_t>(m) * m) + " were expected");
    for (int32_t p = 0; p < m; ++p) {
      const int32_t ep = eq[p];
      if (ep < b.firstColumn || ep > b.lastColumn) continue;
      const int64_t top = Top(diag_.data(), ep);
      double* column = A_ + (diag_[ep] - o - (ep - top));  // column[i - top] = entry (i, ep)
      for (int32_t q = 0; q < m; ++q) {
        const int32_t eqq = eq[q];
        // Rows outside the column's profile are skipped; an equation of 0 or less lies above every
        // top.
        if (eqq < top || eqq > ep) continue;
        // Only the lower triangle of K (row max(p, q)) is read, the same values when K is
        // symmetric.
        column[eqq - top] += K[static_cast<size_t>(std::max(p, q)) * m + std::min(p, q)];
      }
    }
  }
  for (int32_t j = b.firstColumn; j <= b.lastColumn; ++j) {
    // The assembled diagonal is kept for the pivot checks of FactorizeSkyline.
    assembledDiagonal_[static_cast<size_t>(j)] = A_[diag_[j] - o];
    if (std::fabs(A_[diag_[j] - o]) < kSkylineZero) SkylineDiagnostic(j, kSkylineZeroDiagonal);
  }
}

void coreSkylineMatrix::AssembleSkyline(int32_t n) {
  equationCount_ = n;
  factorized_ = false;
  if (n <= 0) return;
  HeapFreeBlock(A_);
  HeapFreeBlock(D_);
  // Both arrays are 1-based, hence the extra entry; A_ holds one block of at most capacity_
  // entries.
  A_ = static_cast<double*>(HeapAllocZeroed(capacity_ + 1, sizeof(double)));
  D_ = static_cast<double*>(HeapAllocZeroed(static_cast<int64_t>(n) + 1, sizeof(double)));
  if (A_ == nullptr || D_ == nullptr)
    Fail(coreSolverStatus::outOfMemory, "the profile of " + std::to_string(capacity_) + " entries cannot be allocated");
  assembledDiagonal_.assign(static_cast<size_t>(n) + 1, 0.0);
  if (storageMode_ != 0) PrepareSkylinePagingBuffers();
  for (int32_t i = 1; i <= blockCount_; ++i) {
    AssembleBlock(i);
    // A paged block goes to the file once assembled, so A_ can take the next.
    if (storageMode_ != 0) WriteBlock(i, A_, 1901);
  }
}

void coreSkylineMatrix::FactorizeSkyline(int32_t n) {
  if (n <= 0 || A_ == nullptr) return;
  if (storageMode_ == 0) {
    SkylineColumnKernel(n, blocks_[1], A_, 0, diag_.data(), blocks_[1], A_, 0, D_, 1, nullptr);
  } else if (storageMode_ == 1) {
    SkylineColumnKernel(n, blocks_[1], A_, 0, diag_.data(), blocks_[1], A_, 0, D_, 1, nullptr);
    WriteBlock(1, A_, 1902);
  } else {
    for (int32_t i = 1; i <= blockCount_; ++i) {
      const int64_t oi = BlockOffset(i);
      // Each block is read, reduced by every earlier block its columns reach (read into the second
      // buffer), finished by itself and written back, so the file ends up holding the factors.
      ReadBlock(i, A_, 1904);
      for (int32_t k = blocks_[i].firstCoupledBlock; k < i; ++k) {
        ReadBlock(k, secondBuffer_, 1905);
        SkylineColumnKernel(n, blocks_[i], A_, oi, diag_.data(), blocks_[k], secondBuffer_, BlockOffset(k), D_, 0,
                            nullptr);
      }
      SkylineColumnKernel(n, blocks_[i], A_, oi, diag_.data(), blocks_[i], A_, oi, D_, 1, nullptr);
      WriteBlock(i, A_, 1906);
    }
  }
  double largest = 0.0;
  double smallest = 0.0;
  int32_t smallestAt = 1;
  // A pivot is the stiffness its equation keeps once the equations before it
  // are free to move. A mechanism leaves only rounding there, which may be
  // far above 2^-52 when the stiffness is large, so the pivot is also
  // measured against its own assembled diagonal and against the largest one.
  double largestDiagonal = 0.0;
  for (int32_t j = 1; j <= n; ++j)
    if (std::isfinite(assembledDiagonal_[j]))
      largestDiagonal = std::fmax(largestDiagonal, std::fabs(assembledDiagonal_[j]));
  // Checks in order, each throwing at the first failing equation: non-finite, then zero pivot
  // (below kSkylineZero, or not above kSkylinePivotRatio times its assembled diagonal or
  // kSkylineZero times the largest), then negative.
  for (int32_t j = 1; j <= n; ++j) {
    const double d = D_[j];
    if (!std::isfinite(d)) SkylineDiagnostic(j, kSkylineNotPositive);
    const double bound = std::fmax(kSkylinePivotRatio * std::fabs(assembledDiagonal_[j]), kSkylineZero * largestDiagonal);
    if (std::fabs(d) < kSkylineZero || std::fabs(d) <= bound) SkylineDiagnostic(j, kSkylineZeroPivot);
    if (d < 0.0) SkylineDiagnostic(j, kSkylineNotPositive);
    if (j == 1 || std::fabs(d) > largest) largest = std::fabs(d);
    if (j == 1 || std::fabs(d) < smallest) {
      smallest = std::fabs(d);
      smallestAt = j;
    }
  }
  // Too few digits is reported at the equation of the smallest pivot.
  if (SignificantDigits(largest, smallest, n) < 4.0) SkylineDiagnostic(smallestAt, kSkylineFewDigits);
  factorized_ = true;
}

void coreSkylineMatrix::SubstituteSkyline(double* v, int32_t n) {
  double* vectors[1] = {v};
  SubstituteSkylineMany(vectors, 1, n);
}

// Vectors are 1-based with n entries. Each block is read once per pass and applied to every
// vector, in block order forward and in reverse backward.
void coreSkylineMatrix::SubstituteSkylineMany(double* const* vectors, int32_t count, int32_t n) {
  if (n <= 0 || count <= 0) return;
  if (!factorized_ || A_ == nullptr || D_ == nullptr || n != equationCount_)
    Fail(coreSolverStatus::notFactorized, "no factorisation of " + std::to_string(n) + " equations to solve with");
  const bool paged = blockCount_ > 1;
  for (int32_t i = 1; i <= blockCount_; ++i) {
    if (paged) ReadBlock(i, A_, count > 1 ? 1950 : 1940);
    for (int32_t r = 0; r < count; ++r)
      SkylineColumnKernel(n, blocks_[i], A_, BlockOffset(i), diag_.data(), blocks_[i], A_, BlockOffset(i), D_, 2,
                          vectors[r]);
  }
  for (int32_t i = blockCount_; i >= 1; --i) {
    if (paged) ReadBlock(i, A_, count > 1 ? 1951 : 1941);
    for (int32_t r = 0; r < count; ++r)
      SkylineColumnKernel(n, blocks_[i], A_, BlockOffset(i), diag_.data(), blocks_[i], A_, BlockOffset(i), D_, 3,
                          vectors[r]);
  }
}

void coreSkylineMatrix::SkylineDiagnostic(int32_t equation, int32_t kind) {
  lastDiagnosticEquation_ = equation;
  lastDiagnosticKind_ = kind;
  Fail(coreSolverStatus::numericalIssue, SkylineDiagnosticText(kind), equation);
}

// Always throws. For an equation above 0 the failure also names it and, unless FindEquation
// answers 3, the node less one and the dof that own it.
void coreSkylineMatrix::Fail(coreSolverStatus status, const std::string& text, int32_t equation) {
  lastFailure_ = status;
  coreFemException failure(coreFemError::solverFailed, text);
  if (equation > 0) {
    failure.equation = equation;
    failure.message += ", equation " + std::to_string(equation);
    int32_t node = 0;
    int16_t dof = 0;
    if (table_ != nullptr && table_->FindEquation(equation, node, dof) != 3) {
      failure.node = node - 1;
      failure.dof = dof;
      failure.message += " (node " + std::to_string(node - 1) + ", dof " + std::to_string(dof) + ")";
    }
  }
  throw failure;
}

// y = A·x over the first n equations from the symmetric profile: each entry above the diagonal
// adds to both y[j] and y[i]. The product uses whatever A_ holds.
void coreSkylineMatrix::MultiplySkyline(const double* x, double* y, int32_t n) {
  if (A_ == nullptr || n <= 0 || n > equationCount_) return;
  LoadFirstSkylineBlock();
  for (int32_t j = 1; j <= n; ++j) y[j] = 0.0;
  for (int32_t b = 1; b <= blockCount_; ++b) {
    if (blockCount_ > 1) ReadBlock(b, A_, 2041);
    const int64_t o = BlockOffset(b);
    for (int32_t j = blocks_[b].firstColumn; j <= std::min(blocks_[b].lastColumn, n); ++j) {
      const int64_t top = Top(diag_.data(), j);
      const double* cj = A_ + (diag_[j] - o - (j - top));
      y[j] += cj[j - top] * x[j];
      for (int64_t i = top; i < j; ++i) {
        y[j] += cj[i - top] * x[i];
        y[i] += cj[i - top] * x[j];
      }
    }
  }
}

void coreSkylineMatrix::ExtractSkylineDiagonal(double* out) {
  if (A_ == nullptr) return;
  for (int32_t b = 1; b <= blockCount_; ++b) {
    if (blockCount_ > 1) ReadBlock(b, A_, 2041);
    const int64_t o = BlockOffset(b);
    for (int32_t j = blocks_[b].firstColumn; j <= blocks_[b].lastColumn; ++j) out[j] = A_[diag_[j] - o];
  }
}

// ---- paging ----

coreSolverStatus coreSkylineMatrix::OpenSkylineTempFile(int32_t /*mode*/) {
  if (pagingFileOpen_ != 0 && pagingFile_ && pagingFile_->IsOpen()) return coreSolverStatus::success;
  // A fresh file with a unique name and mode 0600 every time: a known name in a
  // shared directory could be planted or read by others.
  try {
    pagingFile_ = std::make_unique<TempFile>("RIG");
  } catch (const std::bad_alloc&) {
    return coreSolverStatus::outOfMemory;
  }
  if (!pagingFile_->IsOpen()) {
    pagingFile_.reset();
    pagingFileName_.clear();
    return coreSolverStatus::ioFailure;
  }
  pagingFileName_ = pagingFile_->Path();
  pagingFileOpen_ = 1;
  return coreSolverStatus::success;
}

// Mode 1 always goes through the open call, which also checks the file itself; mode 0 trusts
// pagingFileOpen_.
coreSolverStatus coreSkylineMatrix::EnsureSkylineTempFile(int32_t mode) {
  if (mode == 1) return OpenSkylineTempFile(1);
  if (pagingFileOpen_ != 0) return coreSolverStatus::success;
  return OpenSkylineTempFile(0);
}

void coreSkylineMatrix::CloseSkylineTempFile() {
  pagingFile_.reset();  // closes and removes the file
  if (!pagingFileName_.empty() && FileAccessMode(pagingFileName_.c_str()) != 0) unlink(pagingFileName_.c_str());
  pagingFileName_.clear();
  pagingFileOpen_ = 0;
}

coreSolverStatus coreSkylineMatrix::SkylineBlockIO(int32_t block, bool write, double* buffer) {
  if (block < 1 || block > blockCount_ || buffer == nullptr) return coreSolverStatus::invalidInput;
  const coreSkylineBlock& b = blocks_[block];
  // Block length in entries is the address after its last column minus that of its first. The file
  // offset is filePosition - 1 doubles, so position 501 starts at byte 4000; the buffer is filled
  // from index 1.
  const int64_t size =
      SkylineBlockAddress(diag_.data(), b.lastColumn) - SkylineBlockAddress(diag_.data(), b.firstColumn - 1);
  if (EnsureSkylineTempFile(0) != coreSolverStatus::success || !pagingFile_ || pagingFile_->Handle() == nullptr)
    return coreSolverStatus::ioFailure;
  const int fd = fileno(pagingFile_->Handle());
  auto* bytes = reinterpret_cast<char*>(buffer + 1);
  const int64_t total = size * 8;
  const off_t start = static_cast<off_t>((b.filePosition - 1) * 8);
  // pread and pwrite may move fewer bytes than asked, so the loop goes on until all are moved; 0
  // bytes or an error answers ioFailure.
  for (int64_t done = 0; done < total;) {
    const ssize_t moved = write ? pwrite(fd, bytes + done, static_cast<size_t>(total - done), start + done)
                                : pread(fd, bytes + done, static_cast<size_t>(total - done), start + done);
    if (moved <= 0) return coreSolverStatus::ioFailure;
    done += moved;
  }
  return coreSolverStatus::success;
}

void coreSkylineMatrix::ReadBlock(int32_t block, double* buffer, int16_t message) {
  if (SkylineBlockIO(block, false, buffer) != coreSolverStatus::success) FailPaging(message, "read", block);
}

void coreSkylineMatrix::WriteBlock(int32_t block, double* buffer, int16_t message) {
  if (SkylineBlockIO(block, true, buffer) != coreSolverStatus::success) FailPaging(message, "written", block);
}

// Shows the message, then throws ioFailure; block 0 stands for the file rather than a block.
void coreSkylineMatrix::FailPaging(int16_t message, const char* what, int32_t block) {
  ShowMessageNumber(message);
  std::string text = MessageText(message) + ": ";
  if (block > 0)
    text += "block " + std::to_string(block) + " of the paging file " +
            (pagingFileName_.empty() ? std::string("(none)") : pagingFileName_) + " could not be " + what;
  else
    text += std::string("the paging file could not be ") + what + " in " + GetTempDirectory();
  Fail(coreSolverStatus::ioFailure, text);
}

coreSolverStatus coreSkylineMatrix::AllocateSkylineBlockBuffer() {
  if (A_ == nullptr) A_ = static_cast<double*>(HeapAllocZeroed(capacity_ + 1, sizeof(double)));
  return A_ != nullptr ? coreSolverStatus::success : coreSolverStatus::outOfMemory;
}

void coreSkylineMatrix::LoadFirstSkylineBlock() {
  if (storageMode_ == 0) return;
  if (AllocateSkylineBlockBuffer() != coreSolverStatus::success)
    Fail(coreSolverStatus::outOfMemory,
         "the block buffer of " + std::to_string(capacity_) + " entries cannot be allocated");
  ReadBlock(1, A_, 2011);
}

// The second buffer is needed only in mode 2, where a coupled block is read next to the block
// being factorised.
void coreSkylineMatrix::PrepareSkylinePagingBuffers() {
  if (storageMode_ == 2 && secondBuffer_ == nullptr) {
    secondBuffer_ = static_cast<double*>(HeapAllocZeroed(capacity_ + 1, sizeof(double)));
    if (secondBuffer_ == nullptr)
      Fail(coreSolverStatus::outOfMemory,
           "the second block buffer of " + std::to_string(capacity_) + " entries cannot be allocated");
  }
  if (!pagingFile_) {
    pagingFileOpen_ = 0;
    if (OpenSkylineTempFile(0) != coreSolverStatus::success) FailPaging(1901, "created", 0);
  }
}
