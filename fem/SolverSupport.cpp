/*
 * Low-level solver helpers. Memory is zeroed and copied in 65535-byte pieces with 64-bit counts,
 * files are probed with access and fopen, and small reductions scan raw double arrays. Heap blocks
 * come from calloc or realloc and go back through free. MaxAbsKept is the only routine with state:
 * it stores its result in the process state object so LastMaxAbsKept can return it later, and
 * every other function depends only on its arguments.
 */
#include "fem/SolverSupport.h"

#include "fem/coreFemProcessState.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>


void FillZeroInChunks(void* buffer, int64_t bytes) {
  if (buffer == nullptr || bytes <= 0) return;
  auto* p = static_cast<unsigned char*>(buffer);
  // Example: 200000 bytes is 3 whole pieces (196605 bytes) plus a 3395-byte remainder. A remainder
  // of 0 makes the final memset do nothing.
  const int64_t pieces = bytes / kSolverChunkBytes;
  for (int64_t i = 0; i < pieces; ++i, p += kSolverChunkBytes) std::memset(p, 0, kSolverChunkBytes);
  std::memset(p, 0, static_cast<size_t>(bytes % kSolverChunkBytes));
}

void CopyInChunks(void* destination, const void* source, int64_t bytes) {
  if (destination == nullptr || source == nullptr || bytes <= 0) return;
  auto* d = static_cast<unsigned char*>(destination);
  const auto* s = static_cast<const unsigned char*>(source);
  const int64_t pieces = bytes / kSolverChunkBytes;
  for (int64_t i = 0; i < pieces; ++i, d += kSolverChunkBytes, s += kSolverChunkBytes)
    std::memcpy(d, s, kSolverChunkBytes);
  // d and s already point past the whole pieces here, so the tail copy starts where the loop
  // stopped.
  std::memcpy(d, s, static_cast<size_t>(bytes % kSolverChunkBytes));
}

int16_t FileAccessMode(const char* path) {
  // Existence is tested first so a missing file gives 0 rather than being mistaken for a read-only
  // one (1).
  if (path == nullptr || path[0] == '\0' || access(path, F_OK) != 0) return 0;
  return access(path, R_OK | W_OK) == 0 ? 2 : 1;
}

int64_t FileLength(const char* path) {
  if (path == nullptr) return -1;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return -1;
  int64_t length = -1;
  // The length is the end position after seeking; a failed seek leaves -1, and a -1 from ftell
  // passes straight through.
  if (std::fseek(f, 0, SEEK_END) == 0) length = static_cast<int64_t>(std::ftell(f));
  std::fclose(f);
  return length;
}

int16_t* CurrentTimeOfDay(int16_t out[4]) {
  if (out == nullptr) return nullptr;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return nullptr;
  out[0] = static_cast<int16_t>(local.tm_hour);
  out[1] = static_cast<int16_t>(local.tm_min);
  out[2] = static_cast<int16_t>(local.tm_sec);
  out[3] = 0;
  return out;
}

const char* DofName(int16_t index) {
  static const char* const kNames[6] = {"UX", "UY", "UZ", "RX", "RY", "RZ"};
  // Any index outside 0..5, including a negative one, gives the empty string instead of reading
  // past the table.
  return index >= 0 && index < 6 ? kNames[index] : "";
}

double DotProduct(const double* p, const double* q, int32_t n) {
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) sum += p[i] * q[i];
  return sum;
}

double MaxAbs(const double* v, int32_t n) {
  double m = 0.0;
  // Starting from 0.0 makes an empty array report 0.0; fmax also returns the held value when an
  // entry is NaN.
  for (int32_t i = 0; i < n; ++i) m = std::fmax(m, std::fabs(v[i]));
  return m;
}

double MaxAbsKept(const double* v, int32_t n) {
  double m = n > 0 ? v[0] : 0.0;
  for (int32_t i = 1; i < n; ++i)
    if (std::fabs(v[i]) > m) m = std::fabs(v[i]);
  // Stored on every call, even for n <= 0, so LastMaxAbsKept always reflects the most recent call
  // only.
  FemProcessState().lastMaxAbsKept.store(m);
  return m;
}

double LastMaxAbsKept() { return FemProcessState().lastMaxAbsKept.load(); }

int16_t CountAbove(int16_t n, const double* v, double x) {
  int16_t count = 0;
  for (int16_t i = 0; i < n; ++i)
    if (std::fabs(v[i]) > x) ++count;
  return count;
}

int16_t MirrorUpperTriangle(double* a, int16_t n) {
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < j; ++i) a[static_cast<size_t>(i) * n + j] = a[static_cast<size_t>(j) * n + i];
  return static_cast<int16_t>(n - 1);
}

int16_t SortIndicesByValue(int16_t* index, int16_t n, const double* values) {
  // Slot 0 of index is never touched. Example: values[1..3] = 5, 2, 9 gives index 2, 1, 3, because
  // the first pass swaps position 2 into place and the second pass finds nothing smaller than 5.
  for (int16_t i = 1; i <= n; ++i) index[i] = i;
  for (int16_t i = 1; i <= n; ++i) {
    int16_t smallest = i;
    for (int16_t k = static_cast<int16_t>(i + 1); k <= n; ++k)
      if (values[index[k]] < values[index[smallest]]) smallest = k;
    const int16_t t = index[i];
    index[i] = index[smallest];
    index[smallest] = t;
  }
  return n;
}

void* HeapAllocZeroed(int64_t count, size_t size) {
  if (count <= 0 || size == 0) return nullptr;
  // Rejects any count x size that would exceed SIZE_MAX before calloc sees it.
  if (static_cast<uint64_t>(count) > SIZE_MAX / size) return nullptr;
  return std::calloc(static_cast<size_t>(count), size);
}

void* HeapAllocBytes(uint64_t bytes) {
  if (bytes == 0) return nullptr;
  return std::calloc(1, static_cast<size_t>(bytes));
}

void HeapFreeBlock(void* block) { std::free(block); }

void* HeapResize(void* block, uint64_t bytes) {
  if (block == nullptr || bytes == 0) return nullptr;
  // realloc leaves the old block intact when it returns null, so the caller still owns it on
  // failure.
  return std::realloc(block, static_cast<size_t>(bytes));
}
