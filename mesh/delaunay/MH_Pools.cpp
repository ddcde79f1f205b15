#include "mesh/delaunay/MH_Pools.h"

#include "mesh/delaunay/MH_Handles.h"

// --- items ------------------------------------------------------------------

void MH_Vertex::Reset() {
  x = y = 0.0;
  type = MH_VertexInput;
  mark = 0;
  adjTri = nullptr;
  adjOrient = 0;
  nodeIndex = -1;
}

MH_StackItem* MH_Vertex::NextFree() const {
  return IsFree() ? reinterpret_cast<MH_StackItem*>(adjTri) : nullptr;
}

MH_StackItem* MH_Vertex::Release(MH_StackItem* link) {
  Reset();
  type = MH_VertexFree;
  adjTri = reinterpret_cast<MH_Triangle*>(link);
  return link;
}

void MH_Triangle::Reset() {
  for (int i = 0; i < 3; ++i) {
    neighbours[i] = nullptr;
    subsegs[i] = nullptr;
    neighbourOrients[i] = 0;
    subsegOrients[i] = 0;
    vertices[i] = nullptr;
  }
}

MH_StackItem* MH_Triangle::NextFree() const {
  return IsFree() ? reinterpret_cast<MH_StackItem*>(neighbours[2]) : nullptr;
}

MH_StackItem* MH_Triangle::Release(MH_StackItem* link) {
  Reset();
  neighbourOrients[2] = -1;
  neighbours[2] = reinterpret_cast<MH_Triangle*>(link);
  return link;
}

void MH_Triangle::Init(MH_Triangle* dummyTri, MH_SubSeg* dummySub) {
  Reset();
  for (int i = 0; i < 3; ++i) {
    neighbours[i] = dummyTri;
    subsegs[i] = dummySub;
  }
}

void MH_SubSeg::Reset() {
  for (int i = 0; i < 2; ++i) {
    subsegs[i] = nullptr;
    triangles[i] = nullptr;
    subsegOrients[i] = 0;
    triOrients[i] = 0;
  }
  for (auto& v : vertices) v = nullptr;
}

MH_StackItem* MH_SubSeg::NextFree() const {
  return IsFree() ? reinterpret_cast<MH_StackItem*>(triangles[1]) : nullptr;
}

MH_StackItem* MH_SubSeg::Release(MH_StackItem* link) {
  Reset();
  triOrients[1] = -1;
  triangles[1] = reinterpret_cast<MH_Triangle*>(link);
  return link;
}

void MH_SubSeg::Init(MH_Triangle* dummyTri, MH_SubSeg* dummySub) {
  Reset();
  subsegs[0] = subsegs[1] = dummySub;
  triangles[0] = triangles[1] = dummyTri;
}

void MH_BadTriang::Reset() {
  tri = nullptr;
  org = dest = apex = nullptr;
  triOrient = 0;
  key = 0.0;
  next = nullptr;
}

MH_StackItem* MH_BadTriang::Release(MH_StackItem* link) {
  next = static_cast<MH_BadTriang*>(link);
  return link;
}

void MH_BadSubSeg::Reset() {
  sub = nullptr;
  org = dest = nullptr;
  subOrient = 0;
}

MH_StackItem* MH_BadSubSeg::NextFree() const {
  return IsFree() ? reinterpret_cast<MH_StackItem*>(dest) : nullptr;
}

MH_StackItem* MH_BadSubSeg::Release(MH_StackItem* link) {
  Reset();
  subOrient = -1;
  dest = reinterpret_cast<MH_Vertex*>(link);
  return link;
}

MH_StackItem* MH_VirTriang::Release(MH_StackItem* link) {
  next = static_cast<MH_VirTriang*>(link);
  return link;
}

void MH_FlipStack::Reset() {
  tri = nullptr;
  triOrient = 0;
  kind = MH_FlipNone;
  prev = nullptr;
}

MH_StackItem* MH_FlipStack::NextFree() const { return IsFree() ? prev : nullptr; }

MH_StackItem* MH_FlipStack::Release(MH_StackItem* link) {
  Reset();
  kind = MH_FlipFree;
  prev = static_cast<MH_FlipStack*>(link);
  return link;
}

void MH_FlipStack::SetKind(int16_t k, MH_FlipStack* older) {
  kind = k;
  prev = (k == MH_FlipInsertInTriangle || k == MH_FlipInsertOnEdge || k == MH_FlipEdge) ? older
                                                                                         : nullptr;
}

MH_FlipStack* MH_FlipStack::Prev() const {
  return (kind == MH_FlipInsertInTriangle || kind == MH_FlipInsertOnEdge || kind == MH_FlipEdge)
             ? prev
             : nullptr;
}

// --- generic pool -------------------------------------------------------------

MH_Pool::MH_Pool(d4MH_Item* s) : strategy(s) {}

MH_Pool::~MH_Pool() { Clear(); }

MH_StackItem* MH_Pool::Alloc() {
  if (freeList) {
    MH_StackItem* h = freeList;
    freeList = h->NextFree();
    h->Reset();
    ++liveCount;
    --freeCount;
    return h;
  }
  if (currentBlock) {
    ++lastSlot;
    if (MH_StackItem* item = strategy->ItemAt(lastSlot, currentBlock)) {
      ++liveCount;
      return item;
    }
  }
  currentBlock = strategy->NewBlock();
  lastSlot = 0;
  if (!currentBlock) return nullptr;
  blocks.push_back(currentBlock);
  ++liveCount;
  return strategy->ItemAt(0, currentBlock);
}

void MH_Pool::Release(MH_StackItem* item) {
  if (!item || liveCount == 0) return;
  item->Release(freeList);
  freeList = item;
  --liveCount;
  ++freeCount;
}

MH_StackItem* MH_Pool::ItemAt(uint32_t index) const {
  const uint32_t n = strategy->ItemsPerBlock();
  if (n == 0) return nullptr;
  const uint32_t b = index / n;
  if (b >= blocks.size()) return nullptr;
  return strategy->ItemAt(index % n, blocks[b]);
}

MH_StackItem* MH_Pool::RandomItem(MH_Random& random) const {
  if (liveCount <= 0) return nullptr;
  return ItemAt(random.Index(static_cast<uint32_t>(liveCount)));
}

void MH_Pool::Clear() {
  for (void*& block : blocks) {
    if (block) strategy->FreeBlock(block);
    block = nullptr;
  }
  blocks.clear();
  currentBlock = nullptr;
  freeList = nullptr;
  liveCount = freeCount = 0;
  lastSlot = 0;
}

// --- typed pools --------------------------------------------------------------

MH_TrianglePool::MH_TrianglePool() : MH_Pool(&items) {}

MH_Triangle* MH_TrianglePool::NewTriangle() {
  MH_Triangle* t = CarveNext<MH_Triangle>();
  if (!t) return nullptr;
  t->Init(dummyTri, dummySub);
  t->id = nextId++;
  return t;
}

bool MH_TrianglePool::NewTriangle(MH_OTri& handle) {
  handle = MH_OTri(NewTriangle(), 0);
  return handle.tri != nullptr;
}

void MH_TrianglePool::KillTriangle(MH_Triangle* t) {
  if (!t) return;
  t->Reset();
  Release(t);
}

void MH_TrianglePool::KillTriangle(const MH_OTri& h) { KillTriangle(h.tri); }

MH_SubSeg* MH_SubSegPool::NewSubSeg() {
  MH_SubSeg* s = CarveNext<MH_SubSeg>();
  if (!s) return nullptr;
  s->Init(dummyTri, dummySub);
  return s;
}

bool MH_SubSegPool::NewSubSeg(MH_OSub& handle) {
  handle = MH_OSub(NewSubSeg(), 0);
  return handle.sub != nullptr;
}

void MH_SubSegPool::KillSubSeg(MH_SubSeg* s) {
  if (!s) return;
  s->Reset();
  Release(s);
}

void MH_SubSegPool::KillSubSeg(const MH_OSub& h) { KillSubSeg(h.sub); }

void MH_FlipStackPool::ReleaseAll() {
  const uint32_t n = Count();
  for (uint32_t i = 0; i < n && liveCount > 0; ++i) {
    MH_FlipStack* item = ItemAt(i);
    if (item && !item->IsFree()) Release(item);
  }
}
