// Item pools of the Delaunay refinement mesher.
//
// Every vertex, triangle and subsegment of the mesher's triangulation, and the
// records of its work queues, live in block pools. A pool carves items of one
// class from large blocks of default-constructed items, slot by slot, and
// takes released items back on a last-in first-out free list. Items never
// move: raw pointers to them stay valid until the pool is cleared or
// destroyed, and every item ever carved is reachable by a pool-wide index
// (block order, then slot order).
//
// The items are plain records without virtual functions, kept small because
// a mesh of 10^6 points holds 2 10^6 triangles: a vertex takes 32 bytes, a
// triangle 48 (three tagged neighbour links and three vertices). A
// triangle's subsegments are kept beside it, in an array of its block that
// exists only once the mesher has inserted a segment, and a triangle edge
// without a subsegment costs nothing there. Triangle blocks are aligned to
// their size, so a triangle finds its block's header by masking its address.
//
// A pool and its items belong to one mesher and are used by one thread at a
// time; pools share no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

class MH_Triangle;
class MH_SubSeg;
class MH_Vertex;
struct MH_OTri;
struct MH_OSub;

// Pseudo-random indices of one meshing: a linear congruential generator
// whose seed is 1 when it is made,
//   seed = (seed * 1366 + 150889) mod 714025;  index = seed / (714025 / n + 1),
// so a meshing repeats exactly whatever ran before it in the process. The
// mesher owns one (point location samples, the pivots of the vertex sort).
class MH_Random {
 public:
  // An index in 0 .. n-1 (n >= 1).
  uint32_t Index(uint32_t n) {
    seed_ = (seed_ * 1366u + 150889u) % 714025u;
    return seed_ / (714025u / n + 1u);
  }

 private:
  uint32_t seed_ = 1;
};

// ---------------------------------------------------------------------------
// Items. Each class has Reset() (back to its constructed state), IsFree()
// (it carries its class's free marker; always false for the two queue-record
// classes), NextFree() (the free-list link) and Release(link) (becomes a
// free-list member whose successor is link).

// Vertex types (MH_Vertex::type).
enum : int8_t {
  MH_VertexInput = 0,        // fed by the creator
  MH_VertexCrossing = 1,     // made at the crossing of two segments
  MH_VertexSegmentSplit = 2, // splits a segment
  MH_VertexRefinement = 3,   // made by quality refinement
  MH_VertexFree = 4,         // on the free list
  MH_VertexDropped = 5,      // duplicate, or left without triangles by carving
};

// A vertex of the triangulation (32 bytes).
class MH_Vertex {
 public:
  double x = 0.0;
  double y = 0.0;
  // A triangle edge whose origin is this vertex (the vertex map, with
  // adjOrient); while the vertex is free, the free-list link.
  MH_Triangle* adjTri = nullptr;
  int32_t nodeIndex = -1;  // driver node that produced the vertex, -1 for none
  int16_t mark = 0;        // boundary marker, 0 for none
  int8_t type = MH_VertexInput;
  int8_t adjOrient = 0;

  MH_Vertex() = default;
  MH_Vertex(double px, double py) : x(px), y(py) {}
  explicit MH_Vertex(const double (&xy)[2]) : x(xy[0]), y(xy[1]) {}

  void Reset() { *this = MH_Vertex(); }
  bool IsFree() const { return type == MH_VertexFree; }
  MH_Vertex* NextFree() const { return IsFree() ? reinterpret_cast<MH_Vertex*>(adjTri) : nullptr; }
  void Release(MH_Vertex* link) {
    Reset();
    type = MH_VertexFree;
    adjTri = reinterpret_cast<MH_Triangle*>(link);
  }

  // Coordinate by index: x for 0, y for any other index.
  double Coord(int i) const { return i == 0 ? x : y; }
  void SetCoord(int i, double value) { (i == 0 ? x : y) = value; }
  // The vertex map entry as a whole handle (defined in MH_Handles.h).
  inline MH_OTri AdjTri() const;
  inline void SetAdjTri(const MH_OTri& h);
};

// A triangle (48 bytes). vertices[i] is the apex of edge i; edge o runs from
// vertices[(o+1)%3] to vertices[(o+2)%3] (see MH_Handles.h).
//
// link[i] is the triangle across edge i with the low four bits used as tags
// (triangles are 16-byte aligned): bits 0-1 the orientation of the shared
// edge in that triangle, bit 2 set when edge i carries a subsegment (kept in
// the block's subsegment array), bit 3 of link[0] the removal mark of
// carving and bit 3 of link[2] the free marker (the free-list link is then
// link[2]'s pointer).
class alignas(16) MH_Triangle {
 public:
  static constexpr uintptr_t kOrientBits = 3;
  static constexpr uintptr_t kSubsegBit = 4;
  static constexpr uintptr_t kFlagBit = 8;
  static constexpr uintptr_t kTagBits = 15;

  uintptr_t link[3] = {0, 0, 0};
  MH_Vertex* vertices[3] = {nullptr, nullptr, nullptr};

  MH_Triangle() = default;
  MH_Triangle(MH_Vertex* a, MH_Vertex* b, MH_Vertex* c) : vertices{a, b, c} {}

  void Reset() { *this = MH_Triangle(); }
  bool IsFree() const { return (link[2] & kFlagBit) != 0; }
  MH_Triangle* NextFree() const { return IsFree() ? Neighbour(2) : nullptr; }
  void Release(MH_Triangle* link2) {
    Reset();
    link[2] = reinterpret_cast<uintptr_t>(link2) | kFlagBit;
  }

  // Reset, then every neighbour is dummyTri (orientation 0) and no edge
  // carries a subsegment.
  void Init(MH_Triangle* dummyTri) {
    Reset();
    for (uintptr_t& l : link) l = reinterpret_cast<uintptr_t>(dummyTri);
  }
  MH_Triangle* Neighbour(int i) const { return reinterpret_cast<MH_Triangle*>(link[i] & ~kTagBits); }
  int16_t NeighbourOrient(int i) const { return static_cast<int16_t>(link[i] & kOrientBits); }
  // One-sided link of edge i (mod 3) to the handle h; the edge's other tags stay.
  inline void SetNeighbour(int i, const MH_OTri& h);
};

// A subsegment: a piece of an input segment that is an edge of the
// triangulation. vertices[0..1] are its ends, vertices[2..3] the ends of the
// input segment it belongs to.
class MH_SubSeg {
 public:
  MH_SubSeg* subsegs[2] = {nullptr, nullptr};
  MH_Triangle* triangles[2] = {nullptr, nullptr};
  int16_t subsegOrients[2] = {0, 0};
  int16_t triOrients[2] = {0, 0};
  int16_t mark = 0;  // not touched by Reset
  MH_Vertex* vertices[4] = {nullptr, nullptr, nullptr, nullptr};

  MH_SubSeg() = default;
  MH_SubSeg(MH_Vertex* a, MH_Vertex* b, MH_Vertex* sa, MH_Vertex* sb) : vertices{a, b, sa, sb} {}

  void Reset() {
    const int16_t keep = mark;
    *this = MH_SubSeg();
    mark = keep;
  }
  bool IsFree() const { return triOrients[1] == -1; }
  MH_SubSeg* NextFree() const { return IsFree() ? reinterpret_cast<MH_SubSeg*>(triangles[1]) : nullptr; }
  void Release(MH_SubSeg* link) {
    Reset();
    triOrients[1] = -1;
    triangles[1] = reinterpret_cast<MH_Triangle*>(link);
  }

  // Reset, then subsegs[0..1] = dummySub and triangles[0..1] = dummyTri.
  void Init(MH_Triangle* dummyTri, MH_SubSeg* dummySub) {
    Reset();
    subsegs[0] = subsegs[1] = dummySub;
    triangles[0] = triangles[1] = dummyTri;
  }
  // Link 0 for i == 0, link 1 for any other i.
  inline void SetAdjacent(int i, const MH_OSub& h);
};

// A queued bad-quality triangle (refinement queues). Its vertices at queuing
// time let the mesher recognise a triangle that has changed since.
class MH_BadTriang {
 public:
  MH_Triangle* tri = nullptr;
  MH_Vertex* org = nullptr;
  MH_Vertex* dest = nullptr;
  MH_Vertex* apex = nullptr;
  double key = 0.0;  // squared length of the shortest edge
  MH_BadTriang* next = nullptr;  // queue link and free-list link
  int16_t triOrient = 0;

  MH_BadTriang() = default;
  inline MH_BadTriang(const MH_OTri& h, double k, MH_Vertex* o, MH_Vertex* d, MH_Vertex* a);

  void Reset() { *this = MH_BadTriang(); }
  bool IsFree() const { return false; }
  MH_BadTriang* NextFree() const { return next; }
  void Release(MH_BadTriang* link) { next = link; }

  // Fills everything but next.
  inline void Set(const MH_OTri& h, double k, MH_Vertex* o, MH_Vertex* d, MH_Vertex* a);
  inline MH_OTri Handle() const;
  double Key() const { return key; }
  MH_Vertex* Org() const { return org; }
  MH_Vertex* Dest() const { return dest; }
  MH_Vertex* Apex() const { return apex; }
};

// A subsegment queued as encroached.
class MH_BadSubSeg {
 public:
  MH_SubSeg* sub = nullptr;
  MH_Vertex* org = nullptr;
  MH_Vertex* dest = nullptr;  // free-list link while free
  int16_t subOrient = 0;      // -1: free marker

  MH_BadSubSeg() = default;
  inline explicit MH_BadSubSeg(const MH_OSub& h);

  void Reset() { *this = MH_BadSubSeg(); }
  bool IsFree() const { return subOrient == -1; }
  MH_BadSubSeg* NextFree() const { return IsFree() ? reinterpret_cast<MH_BadSubSeg*>(dest) : nullptr; }
  void Release(MH_BadSubSeg* link) {
    Reset();
    subOrient = -1;
    dest = reinterpret_cast<MH_Vertex*>(link);
  }

  // Handle, and its current origin and destination.
  inline void Set(const MH_OSub& h);
  inline void Set(const MH_OSub& h, MH_Vertex* o, MH_Vertex* d);
  inline MH_OSub Handle() const;
  MH_Vertex* Org() const { return org; }
  MH_Vertex* Dest() const { return dest; }
};

// A record of the carving work list (a triangle marked for removal).
class MH_VirTriang {
 public:
  MH_Triangle* tri = nullptr;
  MH_VirTriang* next = nullptr;  // free-list link only

  void Reset() { *this = MH_VirTriang(); }
  bool IsFree() const { return false; }
  MH_VirTriang* NextFree() const { return next; }
  void Release(MH_VirTriang* link) { next = link; }

  MH_Triangle* Tri() const { return tri; }
  void SetTri(MH_Triangle* t) { tri = t; }
};

// Flip-stack record kinds.
enum : int16_t {
  MH_FlipNone = 0,
  MH_FlipFree = 1,
  MH_FlipInsertInTriangle = 2,
  MH_FlipInsertOnEdge = 3,
  MH_FlipEdge = 4,
};

// A record of the flip stack that undoes the most recent vertex insertion.
class MH_FlipStack {
 public:
  MH_Triangle* tri = nullptr;
  MH_FlipStack* prev = nullptr;  // older record (kinds 2-4) or free link (kind 1)
  int16_t triOrient = 0;
  int16_t kind = MH_FlipNone;

  void Reset() { *this = MH_FlipStack(); }
  bool IsFree() const { return kind == MH_FlipFree; }
  MH_FlipStack* NextFree() const { return IsFree() ? prev : nullptr; }
  void Release(MH_FlipStack* link) {
    Reset();
    kind = MH_FlipFree;
    prev = link;
  }

  // prev = older for kinds 2, 3 and 4, else null.
  void SetKind(int16_t k, MH_FlipStack* older) {
    kind = k;
    prev = HasOlder() ? older : nullptr;
  }
  MH_FlipStack* Prev() const { return HasOlder() ? prev : nullptr; }
  int16_t Kind() const { return kind; }
  inline void SetHandle(const MH_OTri& h);
  inline MH_OTri Handle() const;

 private:
  bool HasOlder() const {
    return kind == MH_FlipInsertInTriangle || kind == MH_FlipInsertOnEdge || kind == MH_FlipEdge;
  }
};

// ---------------------------------------------------------------------------
// Blocks

// Plain blocks: an array of PerBlock default-constructed items from the heap.
template <class Item, uint32_t PerBlock>
struct MH_PlainBlocks {
  static constexpr uint32_t kPerBlock = PerBlock;
  // Slot 0 of a new block, or null when the storage cannot be had.
  static Item* New() { return new (std::nothrow) Item[PerBlock]; }
  static void Free(Item* first) { delete[] first; }
};

// Triangle blocks: kTriangleBlockBytes aligned to their size, a header, then
// the triangles. The header names the block's subsegment array: three
// tagged subsegment pointers (bit 0: the orientation) per triangle, made
// only once the pool is asked for subsegments.
inline constexpr size_t kTriangleBlockBytes = size_t(1) << 18;

struct MH_TriangleBlockHeader {
  uintptr_t* subsegs;  // owned: 3 entries per triangle, or null
  uint32_t index;      // the block's position in its pool
  uint32_t spare;
};

struct MH_TriangleBlocks {
  static constexpr uint32_t kPerBlock =
      uint32_t((kTriangleBlockBytes - sizeof(MH_TriangleBlockHeader)) / sizeof(MH_Triangle));
  static MH_TriangleBlockHeader* HeaderOf(const MH_Triangle* t) {
    return reinterpret_cast<MH_TriangleBlockHeader*>(reinterpret_cast<uintptr_t>(t) & ~(kTriangleBlockBytes - 1));
  }
  // Slot of t within its block.
  static uint32_t SlotOf(const MH_Triangle* t) {
    const uintptr_t first = reinterpret_cast<uintptr_t>(HeaderOf(t)) + sizeof(MH_TriangleBlockHeader);
    return uint32_t((reinterpret_cast<uintptr_t>(t) - first) / sizeof(MH_Triangle));
  }
  // The subsegment entry of edge o of t (its block must have the array).
  static uintptr_t& SubsegEntry(const MH_Triangle* t, int o) { return HeaderOf(t)->subsegs[3 * SlotOf(t) + o]; }
  static MH_Triangle* New();
  static void Free(MH_Triangle* first);
  // Gives the block of first its subsegment array (all entries 0); false
  // when the storage cannot be had.
  static bool AddSubsegs(MH_Triangle* first);
};

// ---------------------------------------------------------------------------
// The generic pool

// Invariant: liveCount + freeCount is the number of items ever carved; every
// block but the last holds only carved items, so pool-wide index k names slot
// k mod kPerBlock of block k div kPerBlock.
template <class Item, class Blocks>
class MH_Pool {
 public:
  MH_Pool() = default;
  virtual ~MH_Pool() { Clear(); }
  MH_Pool(const MH_Pool&) = delete;
  MH_Pool& operator=(const MH_Pool&) = delete;

  // An item in its Reset state: the head of the free list, else the next
  // slot of the current block, else slot 0 of a new block. Null when a new
  // block is needed and cannot be had (storage exhausted, or the block
  // limit reached); the pool is then unchanged.
  Item* Alloc() {
    if (freeList) {
      Item* h = freeList;
      freeList = h->NextFree();
      h->Reset();
      ++liveCount;
      --freeCount;
      return h;
    }
    if (current && lastSlot + 1 < Blocks::kPerBlock) {
      ++lastSlot;
      ++liveCount;
      return current + lastSlot;
    }
    return AllocInNewBlock();
  }
  // Returns a live item of this pool (trusted). Null, or a pool with no live
  // item: ignored.
  void Release(Item* item) {
    if (!item || liveCount == 0) return;
    item->Release(freeList);
    freeList = item;
    --liveCount;
    ++freeCount;
  }
  // The item at a pool-wide index, live, free or never handed out; null past
  // the last block.
  Item* ItemAt(uint32_t index) const {
    const uint32_t b = index / Blocks::kPerBlock;
    if (b >= blocks.size()) return nullptr;
    return blocks[b] + index % Blocks::kPerBlock;
  }
  // An item at a pseudo-random index below LiveCount() (it may be free);
  // null when nothing is live.
  Item* RandomItem(MH_Random& random) const {
    if (liveCount <= 0) return nullptr;
    return ItemAt(random.Index(static_cast<uint32_t>(liveCount)));
  }
  uint32_t Count() const { return static_cast<uint32_t>(liveCount + freeCount); }
  int32_t LiveCount() const { return liveCount; }
  // Frees every block; pointers to the pool's items become invalid.
  void Clear() {
    for (Item* b : blocks) Blocks::Free(b);
    blocks.clear();
    current = nullptr;
    freeList = nullptr;
    liveCount = freeCount = 0;
    lastSlot = 0;
  }
  // The most blocks the pool may hold (default: no limit): storage that
  // cannot grow, as the tests of exhausted storage need.
  void SetBlockLimit(uint32_t limit) { blockLimit = limit; }

  // Calls f on every slot of every block in index order, including the
  // never-used constructed slots of the last block (the same items as
  // ItemAt(0), ItemAt(1), ... until it returns null).
  template <class F>
  void ForEachSlot(F f) const {
    for (Item* block : blocks)
      for (uint32_t i = 0; i < Blocks::kPerBlock; ++i) f(block[i]);
  }

 protected:
  Item* AllocInNewBlock() {
    current = nullptr;
    lastSlot = 0;
    if (blocks.size() >= blockLimit) return nullptr;
    Item* block = Blocks::New();
    if (!block) return nullptr;
    if (!OnNewBlock(block)) {
      Blocks::Free(block);
      return nullptr;
    }
    try {
      blocks.push_back(block);
    } catch (...) {
      Blocks::Free(block);
      return nullptr;
    }
    current = block;
    ++liveCount;
    return block;
  }
  // A hook for the triangle pool (subsegment arrays); false refuses the block.
  virtual bool OnNewBlock(Item*) { return true; }

  std::vector<Item*> blocks;  // slot 0 of each block, in creation order
  Item* freeList = nullptr;
  Item* current = nullptr;  // the block carved from, or null
  uint32_t lastSlot = 0;
  int32_t liveCount = 0;
  int32_t freeCount = 0;
  uint32_t blockLimit = UINT32_MAX;
};

// 4096 vertices a block: a pool index splits into block and slot by a shift.
class MH_VertexPool : public MH_Pool<MH_Vertex, MH_PlainBlocks<MH_Vertex, 4096>> {
 public:
  // ItemAt(number - firstNumber); null below firstNumber.
  MH_Vertex* VertexAt(uint32_t number) const {
    return number >= firstNumber ? ItemAt(number - firstNumber) : nullptr;
  }
  uint32_t FirstNumber() const { return firstNumber; }
  void SetFirstNumber(uint32_t n) { firstNumber = n; }

 private:
  uint32_t firstNumber = 0;
};

class MH_TrianglePool : public MH_Pool<MH_Triangle, MH_TriangleBlocks> {
 public:
  ~MH_TrianglePool() { Clear(); }
  void SetDummies(MH_Triangle* tri) { dummyTri = tri; }
  // A triangle initialised with the dummy triangle as every neighbour and no
  // subsegment; null when storage is exhausted.
  MH_Triangle* NewTriangle() {
    MH_Triangle* t = Alloc();
    if (t) t->Init(dummyTri);
    return t;
  }
  // handle = (new triangle, 0); false when none could be had.
  bool NewTriangle(MH_OTri& handle);
  // Reset, then release.
  void KillTriangle(MH_Triangle* t) {
    if (!t) return;
    t->Reset();
    Release(t);
  }
  void KillTriangle(const MH_OTri& h);
  // From now on every block has its subsegment array (given to the existing
  // blocks now, to new ones when they are made); false when the storage
  // cannot be had (then nothing changed for the blocks still without one).
  bool EnableSubsegs();
  bool SubsegsEnabled() const { return withSubsegs; }
  // Pool-wide index of a triangle of this pool (for the trace).
  uint32_t IndexOf(const MH_Triangle* t) const {
    return MH_TriangleBlocks::HeaderOf(t)->index * MH_TriangleBlocks::kPerBlock + MH_TriangleBlocks::SlotOf(t);
  }

 private:
  bool OnNewBlock(MH_Triangle* first) override;

  MH_Triangle* dummyTri = nullptr;
  bool withSubsegs = false;
};

class MH_SubSegPool : public MH_Pool<MH_SubSeg, MH_PlainBlocks<MH_SubSeg, 2000>> {
 public:
  void SetDummies(MH_Triangle* tri, MH_SubSeg* sub) {
    dummyTri = tri;
    dummySub = sub;
  }
  // A subsegment initialised with the dummies, or null.
  MH_SubSeg* NewSubSeg() {
    MH_SubSeg* s = Alloc();
    if (s) s->Init(dummyTri, dummySub);
    return s;
  }
  // handle = (new subsegment, 0); false when none could be had.
  bool NewSubSeg(MH_OSub& handle);
  void KillSubSeg(MH_SubSeg* s) {
    if (!s) return;
    s->Reset();
    Release(s);
  }
  void KillSubSeg(const MH_OSub& h);

 private:
  MH_Triangle* dummyTri = nullptr;
  MH_SubSeg* dummySub = nullptr;
};

using MH_BadTriangPool = MH_Pool<MH_BadTriang, MH_PlainBlocks<MH_BadTriang, 800>>;
using MH_BadSubSegPool = MH_Pool<MH_BadSubSeg, MH_PlainBlocks<MH_BadSubSeg, 800>>;
using MH_VirTriangPool = MH_Pool<MH_VirTriang, MH_PlainBlocks<MH_VirTriang, 800>>;

class MH_FlipStackPool : public MH_Pool<MH_FlipStack, MH_PlainBlocks<MH_FlipStack, 800>> {
 public:
  // Releases every live record (walking indices 0 .. Count()-1, stopping as
  // soon as none is live) and keeps the blocks.
  void ReleaseAll() {
    const uint32_t n = Count();
    for (uint32_t i = 0; i < n && liveCount > 0; ++i) {
      MH_FlipStack* item = ItemAt(i);
      if (item && !item->IsFree()) Release(item);
    }
  }
};
