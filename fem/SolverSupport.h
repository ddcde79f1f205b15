// Small routines of the skyline solver: chunked memory fill and copy, file
// checks for the paging file, vector helpers, dof names and heap wrappers.
//
// Byte counts are 64-bit throughout so that profiles beyond 2 GiB are sized,
// zeroed and copied correctly.
#pragma once

#include <cstddef>
#include <cstdint>

// Piece size of the chunked fill and copy: 65535 bytes (not 65536).
inline constexpr int64_t kSolverChunkBytes = 0xFFFF;

// Zeroes `bytes` bytes of `buffer` in whole pieces of kSolverChunkBytes, then
// the remainder. Nothing happens for a null buffer or a count <= 0.
void FillZeroInChunks(void* buffer, int64_t bytes);

// Copies `bytes` bytes from `source` to `destination` (not overlapping) in the
// same pieces. Nothing happens for null pointers or a count <= 0.
void CopyInChunks(void* destination, const void* source, int64_t bytes);

// 0 when `path` is null, empty or names no existing file; 2 when the file can be
// read and written; 1 otherwise (for example a read-only file).
int16_t FileAccessMode(const char* path);

// Length of the file in bytes (opened read-only, then closed); -1 when it
// cannot be opened.
int64_t FileLength(const char* path);

// Fills out[0..3] with hour, minute and second of the local time and 0, and
// returns `out`; null when the local time cannot be had or `out` is null.
int16_t* CurrentTimeOfDay(int16_t out[4]);

// Name of dof index 0..5: "UX", "UY", "UZ", "RX", "RY", "RZ"; "" for any other.
const char* DofName(int16_t index);

// Sum of p[i] q[i] for i < n (0.0 for n <= 0).
double DotProduct(const double* p, const double* q, int32_t n);

// Largest |v[i]| for i < n; 0.0 for n <= 0.
double MaxAbs(const double* v, int32_t n);

// Starts from v[0] with its sign, then takes |v[i]| (i >= 1) whenever it is
// larger than the value held. The result is also kept in a module-wide double
// (LastMaxAbsKept). 0.0 for n <= 0.
double MaxAbsKept(const double* v, int32_t n);
double LastMaxAbsKept();

// Number of i < n with |v[i]| > x.
int16_t CountAbove(int16_t n, const double* v, double x);

// `a` holds an n x n matrix column by column; every entry (i, j) with i < j is
// copied to (j, i). Returns n - 1.
int16_t MirrorUpperTriangle(double* a, int16_t n);

// index and values are 1-based (n + 1 entries). Sets index[i] = i, then sorts
// the indices by increasing value with a selection sort: for each i from 1 to
// n, the smallest value among positions i..n (the first one on ties) is swapped
// into position i. Returns n.
int16_t SortIndicesByValue(int16_t* index, int16_t n, const double* values);

// Zeroed block of count x size bytes; null when count <= 0, size is 0, the
// product overflows or the allocation fails. Free with HeapFreeBlock.
void* HeapAllocZeroed(int64_t count, size_t size);
// Zeroed block of `bytes` bytes; null for 0 or on failure.
void* HeapAllocBytes(uint64_t bytes);
// Returns a block from HeapAllocZeroed, HeapAllocBytes or HeapResize; null is
// ignored.
void HeapFreeBlock(void* block);
// Resizes the block in place or moved (new bytes are not zeroed). Null when
// `block` is null, `bytes` is 0 or the allocation fails; the old block then
// stays valid and owned by the caller.
void* HeapResize(void* block, uint64_t bytes);
