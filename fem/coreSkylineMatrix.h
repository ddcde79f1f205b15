// Symmetric stiffness matrix in skyline (profile) form, its L D L^T
// factorisation by the active-column method, and the forward reduction and
// back substitution of right-hand sides.
//
// Storage. Equations are 1..n. Column j of the upper triangle holds rows
// top(j)..j, top(j) being the smallest equation sharing an element with j; its
// height is h(j) = j - top(j) + 1. Columns are stored one after the other in a
// 1-based list A; diag(j) is the address of the diagonal of column j:
//   diag(0) = 0, diag(j) = diag(j - 1) + h(j),  a_ij = A[diag(j) - (j - i)].
// The profile size is diag(n). Sizes and addresses are 64-bit.
//
// Factorisation. K = L D L^T with unit upper factors l_ij (i < j) stored over
// a_ij and the pivots d_j over a_jj and in D[j]. For each column j:
//   g_kj = a_kj - sum_{i=max(top j, top k)}^{k-1} l_ik g_ij   (top j < k < j)
//   l_ij = g_ij / d_i,  d_j = a_jj - sum_i l_ij g_ij
// Each inner sum is a dot product of two contiguous column pieces.
//
// Storage modes: 0 keeps the whole profile in memory (the analysis always runs
// this way). When paging is allowed and the profile does not fit,
// BuildSkylineProfile splits it into blocks kept in a temporary paging file
// (mode 2), with at most two blocks in memory at a time.
//
// Failures leave as a coreFemException thrown by value, code 100
// (coreFemError::solverFailed), with a message and, for a numerical failure,
// the equation and its node and dof: a profile that cannot be allocated, an
// assembled diagonal below 2^-52 in magnitude, a zero pivot (below 2^-52 in
// magnitude, or within the bounds of kSkylinePivotRatio), a pivot not finite
// or negative (the stiffness must be positive definite),
// fewer than four significant digits, a substitution without factors, and
// every failure to create, write or read the paging file (after its numbered
// message is shown). LastFailure() classifies the last one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fem/coreSolverStatus.h"

class coreDofTable;
class coreSkylineCallbacks;
class TempFile;

// One block of columns. Positions count entries from 1 in the paging file.
struct coreSkylineBlock {
  int32_t firstColumn = 0;
  int32_t lastColumn = 0;
  int64_t filePosition = 1;
  int32_t firstCoupledBlock = 1;  // first block holding rows the columns reach up to
};

// Smallest accepted magnitude of an assembled diagonal or a pivot: 2^-52.
inline constexpr double kSkylineZero = 2.220446049250313e-16;

// A pivot d_j at or below kSkylinePivotRatio times its own assembled diagonal
// a_jj, or below 2^-52 times the largest assembled diagonal, is a zero pivot:
// the equation keeps no stiffness of its own once the equations before it are
// free (a mechanism), only rounding. On a supported structure d_j / a_jj is
// the ratio of the dof's stiffness with the earlier dofs free to its stiffness
// with them held; a strip of aspect 1000 keeps about 5e-10, and a structure
// whose ratio falls to 1e-12 has hardly four significant digits left anyway.
// Rounding can leave far more than the bound on a long mechanism (1e-6 of the
// diagonal has been seen), so no pivot bound alone tells every mechanism: the
// analysis driver checks the supports against the rigid-body motions before
// it factorises (coreRigidBodyCheck.h).
inline constexpr double kSkylinePivotRatio = 1e-12;

// Diagnostic kinds of SkylineDiagnostic.
enum coreSkylineDiagnosticKind : int32_t {
  kSkylineZeroDiagonal = 1,
  kSkylineZeroPivot = 2,
  kSkylineFewDigits = 3,
  kSkylineNotPositive = 4,  // a pivot that is negative or not finite
};

// The text a diagnostic's failure message starts with (any kind other than
// the first three has the text of kSkylineNotPositive).
const char* SkylineDiagnosticText(int32_t kind);

// 17 - log10(largest / smallest) - log10(sqrt(n)) when smallest > 2^-52, else 0.
double SignificantDigits(double largest, double smallest, int32_t n);

// Available physical memory in bytes (0 when it cannot be read).
uint64_t AvailablePhysicalMemory();

// diag[k] + 1 for k > 0, else 1: the address just past column k.
int64_t SkylineBlockAddress(const int64_t* diag, int32_t k);

// Active-column kernel over one block of columns.
//   block, data, offset: the block and its entries (entry address a is at
//     data[a - offset]); coupled, coupledData, coupledOffset: the block whose
//     factored columns reduce `block` (the block itself for kind 1).
//   diag: the 1-based address list; D: the 1-based pivots; v: the 1-based
//   right-hand side of kinds 2 and 3.
// kind 0: step 1 of the factorisation with the columns of `coupled`;
// kind 1: factorise the block's columns (steps 1 and 2); exactly zero pivots
//   are skipped, never divided by;
// kind 2: forward reduction of v with the block's columns; when the block ends
//   with equation n, v_k /= d_k for every k with d_k != 0;
// kind 3: back substitution of v with the block's columns, last to first.
void SkylineColumnKernel(int32_t n, const coreSkylineBlock& block, double* data, int64_t offset,
                         const int64_t* diag, const coreSkylineBlock& coupled, const double* coupledData,
                         int64_t coupledOffset, double* D, int32_t kind, double* v);

class coreSkylineMatrix {
 public:
  // Storage mode 0, empty profile. `table` and `callbacks` are not owned.
  coreSkylineMatrix(coreDofTable* table, int32_t elementCount, coreSkylineCallbacks* callbacks);
  // Frees the lists, closes and removes the paging file.
  ~coreSkylineMatrix();
  coreSkylineMatrix(const coreSkylineMatrix&) = delete;
  coreSkylineMatrix& operator=(const coreSkylineMatrix&) = delete;

  // Sizes the profile of n equations from the elements' equations (unless
  // `profileGiven`, when diag already holds the tops) and checks it against
  // the available memory: 8 bytes per entry and right-hand side plus the fixed
  // bytes extraBytes + 16 (maxBlocks + 1) + 8 (n + 1). Returns success when it
  // fits (or, with paging allowed, was split into blocks), outOfMemory when it
  // does not or its lists cannot be allocated. n = 0 builds nothing (success).
  coreSolverStatus BuildSkylineProfile(int32_t n, int16_t maxBlocks, int16_t rightHandSides, int16_t pagingAllowed,
                              int16_t profileGiven, int64_t extraBytes);
  // Entries that may be held: `entries` when 8 x entries x rhs + fixedBytes is
  // below the available memory; else (available - fixed) / (8 rhs) with
  // paging allowed, 0 without.
  int64_t SkylineMemoryFit(int64_t entries, int64_t fixedBytes, int16_t rightHandSides, int16_t pagingAllowed);

  // Allocates and assembles the element stiffnesses (through the callbacks);
  // in the paged modes creates the paging file and writes every block.
  // Throws when the lists cannot be allocated, an element matrix has the
  // wrong size, an assembled diagonal is below 2^-52 in magnitude, or the
  // paging file cannot be created or written.
  void AssembleSkyline(int32_t n);
  // Factorises in place. Throws on a zero pivot (kSkylinePivotRatio), a
  // negative or non-finite pivot,
  // fewer than four significant digits, or a paging read or write that fails.
  void FactorizeSkyline(int32_t n);
  // Solves K x = v in place (v 1-based, n + 1 entries). Throws without a
  // complete factorisation of n equations (n <= 0 does nothing) or when a
  // block cannot be read.
  void SubstituteSkyline(double* v, int32_t n);
  // The same for `count` vectors, block by block.
  void SubstituteSkylineMany(double* const* vectors, int32_t count, int32_t n);
  // Records the kind and the equation, then throws with the equation's node
  // and dof (FindEquation) and the kind's text.
  [[noreturn]] void SkylineDiagnostic(int32_t equation, int32_t kind);

  // y = A x with whatever A holds (the assembled matrix before factorising);
  // x and y 1-based.
  void MultiplySkyline(const double* x, double* y, int32_t n);
  // out[j] = A's diagonal entry of column j (1-based).
  void ExtractSkylineDiagonal(double* out);

  // Paging (storage modes 1 and 2).
  // OpenSkylineTempFile: a new private file "RIG......" in the temporary
  // directory unless one is open; ioFailure when it cannot be created.
  coreSolverStatus OpenSkylineTempFile(int32_t mode);
  // Mode 1 opens as above; otherwise success when a file is open or opens now.
  coreSolverStatus EnsureSkylineTempFile(int32_t mode);
  // Closes the file and removes it.
  void CloseSkylineTempFile();
  // Reads or writes the entries of block `block` from buffer[1]: invalidInput
  // for a block outside 1..count or a null buffer, ioFailure when the file
  // cannot be opened or fewer bytes than the block's were moved.
  coreSolverStatus SkylineBlockIO(int32_t block, bool write, double* buffer);
  // Allocates A (capacity + 1 entries) when absent; outOfMemory on failure.
  coreSolverStatus AllocateSkylineBlockBuffer();
  // Paged modes: allocates A and reads block 1 into it; throws on failure.
  void LoadFirstSkylineBlock();
  // Mode 2: the second block buffer; every paged mode: opens the paging file
  // unless one exists. Throws when either fails.
  void PrepareSkylinePagingBuffers();

  // Expensive consistency check of the built profile, for tests and debugging:
  // every column height within 1..j, diag(n) equal to the profile size, the
  // blocks covering columns 1..n in order within the capacity, and each
  // block's coupled block holding its columns' smallest top. True when sound
  // (also when nothing was built).
  bool Validate() const;

  // Read access for callers that inspect the profile.
  int64_t ProfileSize() const { return total_; }
  int32_t LargestColumnHeight() const { return largestHeight_; }
  int16_t BlockCount() const { return blockCount_; }
  int16_t StorageMode() const { return storageMode_; }
  int32_t EquationCount() const { return equationCount_; }
  const int64_t* Diag() const { return diag_.data(); }
  // Pivot d_j after factorisation (1-based).
  double Pivot(int32_t j) const { return D_ != nullptr ? D_[j] : 0.0; }
  // The profile list (1-based) of storage mode 0.
  const double* Entries() const { return A_; }
  const std::string& PagingFileName() const { return pagingFileName_; }
  // Equation and kind of the last diagnostic raised (0 when none).
  int32_t LastDiagnosticEquation() const { return lastDiagnosticEquation_; }
  int32_t LastDiagnosticKind() const { return lastDiagnosticKind_; }
  // Class of the last failure thrown (success when none).
  coreSolverStatus LastFailure() const { return lastFailure_; }
  // True once FactorizeSkyline completed for the current assembly.
  bool IsFactorized() const { return factorized_; }

 private:
  int64_t BlockOffset(int32_t block) const;
  // Throw a failure of the block's I/O: message `message` is shown first.
  void ReadBlock(int32_t block, double* buffer, int16_t message);
  void WriteBlock(int32_t block, double* buffer, int16_t message);
  // Records `status` and throws coreFemException 100 with `text`; a positive
  // equation adds its number, node and dof.
  [[noreturn]] void Fail(coreSolverStatus status, const std::string& text, int32_t equation = 0);
  // Shows numbered message `message`, then fails with ioFailure naming the
  // block (0: the file itself) and what could not be done.
  [[noreturn]] void FailPaging(int16_t message, const char* what, int32_t block);
  void AssembleBlock(int32_t block);

  int32_t elementCount_;
  double* secondBuffer_ = nullptr;      // owned; storage mode 2
  coreSkylineCallbacks* callbacks_;     // not owned
  coreDofTable* table_;                 // not owned
  double* A_ = nullptr;                 // owned, capacity + 1 entries
  double* D_ = nullptr;                 // owned, n + 1 entries
  int64_t total_ = 0;                   // diag(n)
  int32_t largestHeight_ = 0;
  int64_t capacity_ = 0;                // entries A holds
  std::vector<coreSkylineBlock> blocks_;  // 1-based (index 0 unused)
  int16_t blockCount_ = 0;
  std::vector<int64_t> diag_;           // 1-based, n + 1 entries: tops, then addresses
  std::vector<double> assembledDiagonal_;  // 1-based, n + 1 entries: a_jj before factorising
  std::unique_ptr<TempFile> pagingFile_;
  std::string pagingFileName_;
  int32_t pagingFileOpen_ = 0;
  int16_t storageMode_ = 0;
  int32_t equationCount_ = 0;
  int32_t lastDiagnosticEquation_ = 0;
  int32_t lastDiagnosticKind_ = 0;
  coreSolverStatus lastFailure_ = coreSolverStatus::success;
  bool factorized_ = false;  // FactorizeSkyline completed since the last assembly
};
