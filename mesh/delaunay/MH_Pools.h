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
// Layers:
//  - items: the abstract base MH_StackItem and the seven item classes;
//  - block strategies: d4MH_Item and one concrete strategy per item class
//    (items per block, block creation, indexing and freeing);
//  - MH_Pool, the generic pool working only through a strategy and the four
//    item operations of MH_StackItem;
//  - seven typed pools, each embedding its strategy.
//
// A pool and its items belong to one mesher and are used by one thread at a
// time; pools share no state.
#pragma once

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
// Items

// Abstract base of all pool items. No data, no virtual destructor: items are
// never destroyed one by one, a block of them is freed whole.
class MH_StackItem {
 public:
  // Returns the item's data to its constructed state.
  virtual void Reset() = 0;
  // The free-list link (null for a live item of a class with a free marker).
  virtual MH_StackItem* NextFree() const = 0;
  // 1 when the item carries its class's free marker (always 0 for the two
  // queue-record classes MH_BadTriang and MH_VirTriang).
  virtual int16_t IsFree() const = 0;
  // Makes the item a free-list member whose successor is link; returns link.
  virtual MH_StackItem* Release(MH_StackItem* link) = 0;

 protected:
  MH_StackItem() = default;
  MH_StackItem(const MH_StackItem&) = default;
  MH_StackItem& operator=(const MH_StackItem&) = default;
  ~MH_StackItem() = default;
};

// Vertex types (MH_Vertex::type).
enum : int16_t {
  MH_VertexInput = 0,        // fed by the creator
  MH_VertexCrossing = 1,     // made at the crossing of two segments
  MH_VertexSegmentSplit = 2, // splits a segment
  MH_VertexRefinement = 3,   // made by quality refinement
  MH_VertexFree = 4,         // on the free list
  MH_VertexDropped = 5,      // duplicate, or left without triangles by carving
};

// A vertex of the triangulation.
class MH_Vertex final : public MH_StackItem {
 public:
  double x = 0.0;
  double y = 0.0;
  int16_t type = MH_VertexInput;
  int16_t mark = 0;  // boundary marker, 0 for none
  // A triangle edge whose origin is this vertex (the vertex map); while the
  // vertex is free, adjTri holds the free-list link.
  MH_Triangle* adjTri = nullptr;
  int16_t adjOrient = 0;
  int32_t nodeIndex = -1;  // driver node that produced the vertex, -1 for none

  MH_Vertex() = default;
  MH_Vertex(double px, double py) : x(px), y(py) {}
  explicit MH_Vertex(const double (&xy)[2]) : x(xy[0]), y(xy[1]) {}

  void Reset() override;
  MH_StackItem* NextFree() const override;
  int16_t IsFree() const override { return type == MH_VertexFree ? 1 : 0; }
  MH_StackItem* Release(MH_StackItem* link) override;

  // Coordinate by index: x for 0, y for any other index.
  double Coord(int i) const { return i == 0 ? x : y; }
  void SetCoord(int i, double value) { (i == 0 ? x : y) = value; }
  // The vertex map entry as a whole handle (defined in MH_Handles.h).
  inline MH_OTri AdjTri() const;
  inline void SetAdjTri(const MH_OTri& h);
};

// A triangle. vertices[i] is the apex of edge i; edge o runs from
// vertices[(o+1)%3] to vertices[(o+2)%3] (see MH_Handles.h).
class MH_Triangle final : public MH_StackItem {
 public:
  MH_Triangle* neighbours[3];
  MH_SubSeg* subsegs[3];
  int16_t neighbourOrients[3];
  // Bit 0: subsegment orientation; value 16 in word 0: removal mark.
  int16_t subsegOrients[3];
  MH_Vertex* vertices[3];
  uint32_t id = 0;  // serial number within its pool

  MH_Triangle() { Reset(); }
  MH_Triangle(MH_Vertex* a, MH_Vertex* b, MH_Vertex* c) {
    Reset();
    vertices[0] = a;
    vertices[1] = b;
    vertices[2] = c;
  }

  void Reset() override;
  MH_StackItem* NextFree() const override;
  int16_t IsFree() const override { return neighbourOrients[2] == -1 ? 1 : 0; }
  MH_StackItem* Release(MH_StackItem* link) override;

  // Reset, then every neighbour is dummyTri and every subsegment dummySub.
  void Init(MH_Triangle* dummyTri, MH_SubSeg* dummySub);
  // One-sided link of edge i (mod 3) to the handle h.
  inline void SetNeighbour(int i, const MH_OTri& h);
};

// A subsegment: a piece of an input segment that is an edge of the
// triangulation. vertices[0..1] are its ends, vertices[2..3] the ends of the
// input segment it belongs to.
class MH_SubSeg final : public MH_StackItem {
 public:
  MH_SubSeg* subsegs[2];
  MH_Triangle* triangles[2];
  int16_t subsegOrients[2];
  int16_t triOrients[2];
  int16_t mark = 0;  // not touched by Reset
  MH_Vertex* vertices[4];

  MH_SubSeg() { Reset(); }
  MH_SubSeg(MH_Vertex* a, MH_Vertex* b, MH_Vertex* sa, MH_Vertex* sb) {
    Reset();
    vertices[0] = a;
    vertices[1] = b;
    vertices[2] = sa;
    vertices[3] = sb;
  }

  void Reset() override;
  MH_StackItem* NextFree() const override;
  int16_t IsFree() const override { return triOrients[1] == -1 ? 1 : 0; }
  MH_StackItem* Release(MH_StackItem* link) override;

  void Init(MH_Triangle* dummyTri, MH_SubSeg* dummySub);
  // Link 0 for i == 0, link 1 for any other i.
  inline void SetAdjacent(int i, const MH_OSub& h);
};

// A queued bad-quality triangle (refinement queues). Its vertices at queuing
// time let the mesher recognise a triangle that has changed since.
class MH_BadTriang final : public MH_StackItem {
 public:
  MH_Triangle* tri = nullptr;
  MH_Vertex* org = nullptr;
  MH_Vertex* dest = nullptr;
  MH_Vertex* apex = nullptr;
  int16_t triOrient = 0;
  double key = 0.0;  // squared length of the shortest edge
  MH_BadTriang* next = nullptr;  // queue link and free-list link

  MH_BadTriang() = default;
  inline MH_BadTriang(const MH_OTri& h, double k, MH_Vertex* o, MH_Vertex* d, MH_Vertex* a);

  void Reset() override;
  MH_StackItem* NextFree() const override { return next; }
  int16_t IsFree() const override { return 0; }
  MH_StackItem* Release(MH_StackItem* link) override;

  // Fills everything but next.
  inline void Set(const MH_OTri& h, double k, MH_Vertex* o, MH_Vertex* d, MH_Vertex* a);
  inline MH_OTri Handle() const;
  double Key() const { return key; }
  MH_Vertex* Org() const { return org; }
  MH_Vertex* Dest() const { return dest; }
  MH_Vertex* Apex() const { return apex; }
};

// A subsegment queued as encroached.
class MH_BadSubSeg final : public MH_StackItem {
 public:
  MH_SubSeg* sub = nullptr;
  MH_Vertex* org = nullptr;
  MH_Vertex* dest = nullptr;  // free-list link while free
  int16_t subOrient = 0;      // -1: free marker

  MH_BadSubSeg() = default;
  inline explicit MH_BadSubSeg(const MH_OSub& h);

  void Reset() override;
  MH_StackItem* NextFree() const override;
  int16_t IsFree() const override { return subOrient == -1 ? 1 : 0; }
  MH_StackItem* Release(MH_StackItem* link) override;

  // Handle, and its current origin and destination.
  inline void Set(const MH_OSub& h);
  inline void Set(const MH_OSub& h, MH_Vertex* o, MH_Vertex* d);
  inline MH_OSub Handle() const;
  MH_Vertex* Org() const { return org; }
  MH_Vertex* Dest() const { return dest; }
};

// A record of the carving work list (a triangle marked for removal).
class MH_VirTriang final : public MH_StackItem {
 public:
  MH_Triangle* tri = nullptr;
  MH_VirTriang* next = nullptr;  // free-list link only

  void Reset() override {
    tri = nullptr;
    next = nullptr;
  }
  MH_StackItem* NextFree() const override { return next; }
  int16_t IsFree() const override { return 0; }
  MH_StackItem* Release(MH_StackItem* link) override;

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
class MH_FlipStack final : public MH_StackItem {
 public:
  MH_Triangle* tri = nullptr;
  int16_t triOrient = 0;
  int16_t kind = MH_FlipNone;
  MH_FlipStack* prev = nullptr;  // older record (kinds 2-4) or free link (kind 1)

  void Reset() override;
  MH_StackItem* NextFree() const override;
  int16_t IsFree() const override { return kind == MH_FlipFree ? 1 : 0; }
  MH_StackItem* Release(MH_StackItem* link) override;

  // prev = older for kinds 2, 3 and 4, else null.
  void SetKind(int16_t k, MH_FlipStack* older);
  MH_FlipStack* Prev() const;
  int16_t Kind() const { return kind; }
  inline void SetHandle(const MH_OTri& h);
  inline MH_OTri Handle() const;
};

// ---------------------------------------------------------------------------
// Block strategies

// Creates, indexes and frees blocks of one item class.
class d4MH_Item {
 public:
  explicit d4MH_Item(uint32_t perBlock) : itemsPerBlock(perBlock) {}
  // Frees a block made by NewBlock (items are not destroyed individually).
  virtual void FreeBlock(void* block) = 0;
  // Item index of block, or null when index >= itemsPerBlock.
  virtual MH_StackItem* ItemAt(uint32_t index, void* block) = 0;
  // A new block of itemsPerBlock default-constructed items; null when the
  // storage cannot be obtained.
  virtual void* NewBlock() = 0;

  uint32_t ItemsPerBlock() const { return itemsPerBlock; }
  void SetItemsPerBlock(uint32_t n) { itemsPerBlock = n; }

 protected:
  ~d4MH_Item() = default;
  uint32_t itemsPerBlock;
};

// One strategy per item class; Item is the class, PerBlock its block size.
template <class Item, uint32_t PerBlock>
class d4MH_BlockItem : public d4MH_Item {
 public:
  d4MH_BlockItem() : d4MH_Item(PerBlock) {}
  virtual ~d4MH_BlockItem() = default;
  void FreeBlock(void* block) override;
  MH_StackItem* ItemAt(uint32_t index, void* block) override {
    return index < itemsPerBlock ? static_cast<Item*>(block) + index : nullptr;
  }
  void* NewBlock() override;
};

using d4MH_VxItem = d4MH_BlockItem<MH_Vertex, 3000>;
using d4MH_TrgItem = d4MH_BlockItem<MH_Triangle, 5000>;
using d4MH_SsgItem = d4MH_BlockItem<MH_SubSeg, 2000>;
using d4MH_BadTrgItem = d4MH_BlockItem<MH_BadTriang, 800>;
using d4MH_BadSsgItem = d4MH_BlockItem<MH_BadSubSeg, 800>;
using d4MH_VirTrgItem = d4MH_BlockItem<MH_VirTriang, 800>;
using d4MH_FlpStkItem = d4MH_BlockItem<MH_FlipStack, 800>;

// ---------------------------------------------------------------------------
// The generic pool

// Invariant: liveCount + freeCount is the number of items ever carved; every
// block but the last holds only carved items, so pool-wide index k names slot
// k mod itemsPerBlock of block k div itemsPerBlock.
class MH_Pool {
 public:
  // strategy: not owned (the typed pool embeds it); must outlive the pool's
  // blocks, so every typed pool clears itself in its own destructor.
  explicit MH_Pool(d4MH_Item* strategy);
  ~MH_Pool();
  MH_Pool(const MH_Pool&) = delete;
  MH_Pool& operator=(const MH_Pool&) = delete;

  // An item in its Reset state: the head of the free list, else the next
  // slot of the current block, else slot 0 of a new block. Null when a new
  // block is needed and cannot be had; the pool is then unchanged.
  MH_StackItem* Alloc();
  // Returns a live item of this pool (trusted). Null, or a pool with no live
  // item: ignored.
  void Release(MH_StackItem* item);
  // The item at a pool-wide index, live, free or never handed out; null past
  // the last block.
  MH_StackItem* ItemAt(uint32_t index) const;
  // An item at a pseudo-random index below LiveCount() (it may be free);
  // null when nothing is live.
  MH_StackItem* RandomItem(MH_Random& random) const;
  uint32_t Count() const { return static_cast<uint32_t>(liveCount + freeCount); }
  int32_t LiveCount() const { return liveCount; }
  // Frees every block; pointers to the pool's items become invalid.
  void Clear();

  // Calls f on every slot of every block in index order, including the
  // never-used constructed slots of the last block (the same items as
  // ItemAt(0), ItemAt(1), ... until it returns null). Item must be the
  // pool's item class.
  template <class Item, class F>
  void ForEachSlot(F f) const {
    const uint32_t n = strategy->ItemsPerBlock();
    for (void* block : blocks) {
      Item* items = static_cast<Item*>(block);
      for (uint32_t i = 0; i < n; ++i) f(items[i]);
    }
  }

 protected:
  // Alloc() for a pool whose blocks are arrays of Item: the common case (no
  // free item, room in the current block) without the strategy's virtual
  // calls; the same item as Alloc() would return.
  template <class Item>
  Item* CarveNext() {
    if (!freeList && currentBlock && lastSlot + 1 < strategy->ItemsPerBlock()) {
      ++lastSlot;
      ++liveCount;
      return static_cast<Item*>(currentBlock) + lastSlot;
    }
    return static_cast<Item*>(Alloc());
  }

  std::vector<void*> blocks;
  MH_StackItem* freeList = nullptr;
  d4MH_Item* strategy;
  void* currentBlock = nullptr;
  uint32_t lastSlot = 0;
  int32_t liveCount = 0;
  int32_t freeCount = 0;
};

class MH_VertexPool : public MH_Pool {
 public:
  MH_VertexPool() : MH_Pool(&items) {}
  ~MH_VertexPool() { Clear(); }
  MH_Vertex* Alloc() { return CarveNext<MH_Vertex>(); }
  MH_Vertex* ItemAt(uint32_t i) const { return static_cast<MH_Vertex*>(MH_Pool::ItemAt(i)); }
  // ItemAt(number - firstNumber); null below firstNumber.
  MH_Vertex* VertexAt(uint32_t number) const {
    return number >= firstNumber ? ItemAt(number - firstNumber) : nullptr;
  }
  uint32_t FirstNumber() const { return firstNumber; }
  void SetFirstNumber(uint32_t n) { firstNumber = n; }

 private:
  d4MH_VxItem items;
  uint32_t firstNumber = 0;
};

class MH_TrianglePool : public MH_Pool {
 public:
  MH_TrianglePool();
  ~MH_TrianglePool() { Clear(); }
  MH_Triangle* ItemAt(uint32_t i) const { return static_cast<MH_Triangle*>(MH_Pool::ItemAt(i)); }
  MH_Triangle* RandomItem(MH_Random& random) const {
    return static_cast<MH_Triangle*>(MH_Pool::RandomItem(random));
  }
  void SetDummies(MH_Triangle* tri, MH_SubSeg* sub) {
    dummyTri = tri;
    dummySub = sub;
  }
  // A triangle initialised with the dummies and stamped with the pool's next
  // serial number (0 for the pool's first); null (counter untouched) when
  // storage is exhausted.
  MH_Triangle* NewTriangle();
  // handle = (new triangle, 0); false when none could be had.
  bool NewTriangle(MH_OTri& handle);
  // Reset, then release.
  void KillTriangle(MH_Triangle* t);
  void KillTriangle(const MH_OTri& h);

 private:
  d4MH_TrgItem items;
  MH_Triangle* dummyTri = nullptr;
  MH_SubSeg* dummySub = nullptr;
  uint32_t nextId = 0;
};

class MH_SubSegPool : public MH_Pool {
 public:
  MH_SubSegPool() : MH_Pool(&items) {}
  ~MH_SubSegPool() { Clear(); }
  MH_SubSeg* ItemAt(uint32_t i) const { return static_cast<MH_SubSeg*>(MH_Pool::ItemAt(i)); }
  void SetDummies(MH_Triangle* tri, MH_SubSeg* sub) {
    dummyTri = tri;
    dummySub = sub;
  }
  // A subsegment initialised with the dummies, or null.
  MH_SubSeg* NewSubSeg();
  // handle = (new subsegment, 0); false when none could be had.
  bool NewSubSeg(MH_OSub& handle);
  void KillSubSeg(MH_SubSeg* s);
  void KillSubSeg(const MH_OSub& h);

 private:
  d4MH_SsgItem items;
  MH_Triangle* dummyTri = nullptr;
  MH_SubSeg* dummySub = nullptr;
};

class MH_BadTriangPool : public MH_Pool {
 public:
  MH_BadTriangPool() : MH_Pool(&items) {}
  ~MH_BadTriangPool() { Clear(); }
  MH_BadTriang* Alloc() { return static_cast<MH_BadTriang*>(MH_Pool::Alloc()); }
  MH_BadTriang* ItemAt(uint32_t i) const { return static_cast<MH_BadTriang*>(MH_Pool::ItemAt(i)); }

 private:
  d4MH_BadTrgItem items;
};

class MH_BadSubSegPool : public MH_Pool {
 public:
  MH_BadSubSegPool() : MH_Pool(&items) {}
  ~MH_BadSubSegPool() { Clear(); }
  MH_BadSubSeg* Alloc() { return static_cast<MH_BadSubSeg*>(MH_Pool::Alloc()); }
  MH_BadSubSeg* ItemAt(uint32_t i) const { return static_cast<MH_BadSubSeg*>(MH_Pool::ItemAt(i)); }

 private:
  d4MH_BadSsgItem items;
};

class MH_VirTriangPool : public MH_Pool {
 public:
  MH_VirTriangPool() : MH_Pool(&items) {}
  ~MH_VirTriangPool() { Clear(); }
  MH_VirTriang* Alloc() { return static_cast<MH_VirTriang*>(MH_Pool::Alloc()); }
  MH_VirTriang* ItemAt(uint32_t i) const { return static_cast<MH_VirTriang*>(MH_Pool::ItemAt(i)); }

 private:
  d4MH_VirTrgItem items;
};

class MH_FlipStackPool : public MH_Pool {
 public:
  MH_FlipStackPool() : MH_Pool(&items) {}
  ~MH_FlipStackPool() { Clear(); }
  MH_FlipStack* Alloc() { return static_cast<MH_FlipStack*>(MH_Pool::Alloc()); }
  MH_FlipStack* ItemAt(uint32_t i) const { return static_cast<MH_FlipStack*>(MH_Pool::ItemAt(i)); }
  // Releases every live record (walking indices 0 .. Count()-1, stopping as
  // soon as none is live) and keeps the blocks.
  void ReleaseAll();

 private:
  d4MH_FlpStkItem items;
};

// ---------------------------------------------------------------------------

template <class Item, uint32_t PerBlock>
void d4MH_BlockItem<Item, PerBlock>::FreeBlock(void* block) {
  delete[] static_cast<Item*>(block);
}

template <class Item, uint32_t PerBlock>
void* d4MH_BlockItem<Item, PerBlock>::NewBlock() {
  return new (std::nothrow) Item[itemsPerBlock];
}
