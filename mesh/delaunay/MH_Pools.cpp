#include "mesh/delaunay/MH_Pools.h"

#include <sys/mman.h>

#include <new>

#include "mesh/delaunay/MH_Handles.h"

static_assert(sizeof(MH_Vertex) == 32, "a vertex takes 32 bytes");
static_assert(sizeof(MH_Triangle) == 48, "a triangle takes 48 bytes");
static_assert(alignof(MH_Triangle) == 16 && sizeof(MH_TriangleBlockHeader) % 16 == 0,
              "triangles are 16-byte aligned in their blocks: four tag bits in each link");

MH_Triangle* MH_TriangleBlocks::New() {
  // Twice the block from the system, trimmed to one aligned block: no
  // allocator bookkeeping beside it, and nothing of it kept when freed.
  void* map = mmap(nullptr, 2 * kTriangleBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(map);
  const uintptr_t aligned = (start + kTriangleBlockBytes - 1) & ~(kTriangleBlockBytes - 1);
  if (aligned > start) munmap(map, aligned - start);
  const uintptr_t end = start + 2 * kTriangleBlockBytes;
  if (end > aligned + kTriangleBlockBytes)
    munmap(reinterpret_cast<void*>(aligned + kTriangleBlockBytes), end - aligned - kTriangleBlockBytes);
  void* raw = reinterpret_cast<void*>(aligned);
  auto* header = new (raw) MH_TriangleBlockHeader{nullptr, 0, 0};
  auto* first = reinterpret_cast<MH_Triangle*>(reinterpret_cast<char*>(header) + sizeof(MH_TriangleBlockHeader));
  // Every slot is in the default state (links and vertices null, all bits
  // zero), as walks over the never-used slots of the last block expect: the
  // system's pages come zero-filled. They are faulted in all at once (one
  // call instead of a fault per page; without it they come on first touch).
  madvise(raw, kTriangleBlockBytes, MADV_POPULATE_WRITE);
  return first;
}

void MH_TriangleBlocks::Free(MH_Triangle* first) {
  if (!first) return;
  MH_TriangleBlockHeader* header = HeaderOf(first);
  delete[] header->subsegs;
  munmap(header, kTriangleBlockBytes);
}

bool MH_TriangleBlocks::AddSubsegs(MH_Triangle* first) {
  MH_TriangleBlockHeader* header = HeaderOf(first);
  if (header->subsegs) return true;
  header->subsegs = new (std::nothrow) uintptr_t[3 * size_t(kPerBlock)]();
  return header->subsegs != nullptr;
}

bool MH_TrianglePool::OnNewBlock(MH_Triangle* first) {
  MH_TriangleBlocks::HeaderOf(first)->index = static_cast<uint32_t>(blocks.size());
  return !withSubsegs || MH_TriangleBlocks::AddSubsegs(first);
}

bool MH_TrianglePool::EnableSubsegs() {
  for (MH_Triangle* first : blocks)
    if (!MH_TriangleBlocks::AddSubsegs(first)) return false;
  withSubsegs = true;
  return true;
}

bool MH_TrianglePool::NewTriangle(MH_OTri& handle) {
  handle = MH_OTri(NewTriangle(), 0);
  return handle.tri != nullptr;
}

void MH_TrianglePool::KillTriangle(const MH_OTri& h) { KillTriangle(h.tri); }

bool MH_SubSegPool::NewSubSeg(MH_OSub& handle) {
  handle = MH_OSub(NewSubSeg(), 0);
  return handle.sub != nullptr;
}

void MH_SubSegPool::KillSubSeg(const MH_OSub& h) { KillSubSeg(h.sub); }
