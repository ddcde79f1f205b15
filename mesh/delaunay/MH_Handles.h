// Oriented handles on the mesher's triangles and subsegments.
//
// MH_OTri names one directed edge of a triangle: edge o runs from its origin
// vertices[(o+1)%3] to its destination vertices[(o+2)%3]; its apex, the vertex
// opposite, is vertices[o]. Triangles are kept counter-clockwise, so the apex
// lies left of the edge. link[o] (MH_Pools.h) names the same edge seen from
// the adjacent triangle; a subsegment lying on edge o is kept in the
// triangle block's subsegment array.
//
// MH_OSub names one side of a subsegment: side o has origin vertices[o],
// destination vertices[1-o], segment origin vertices[2+o] and segment
// destination vertices[3-o]; triangles[o] is the triangle edge on that side.
//
// Handles are plain values that own nothing and trust their pointer. An edge
// without a neighbour links to the mesher's dummy triangle, never to null; a
// triangle edge without a subsegment answers a null subsegment (Subseg),
// while the links of a subsegment to its neighbours along the segment name
// the mesher's dummy subsegment when there is none. Only triangles of a
// triangle pool with subsegments enabled can carry subsegments. Truth
// values are 16-bit (1 true, 0 false).
#pragma once

#include <cstdint>

#include "mesh/delaunay/MH_Pools.h"

// Next and previous edge of a triangle.
inline constexpr int16_t MH_PlusOne[3] = {1, 2, 0};
inline constexpr int16_t MH_MinusOne[3] = {2, 0, 1};

struct MH_OTri {
  MH_Triangle* tri = nullptr;
  int16_t orient = 0;

  MH_OTri() = default;
  MH_OTri(MH_Triangle* t, int16_t o) : tri(t), orient(o) {}

  void Clear() {
    tri = nullptr;
    orient = 0;
  }
  MH_Triangle* Tri() const { return tri; }
  int16_t Orient() const { return orient; }
  void SetTri(MH_Triangle* t) { tri = t; }
  void SetOrient(int16_t o) { orient = o; }

  // Pool-wide index of a triangle of a triangle pool; 0 for a null handle.
  uint32_t Id() const {
    return tri ? MH_TriangleBlocks::HeaderOf(tri)->index * MH_TriangleBlocks::kPerBlock + MH_TriangleBlocks::SlotOf(tri)
               : 0;
  }
  // Not null, not free, with three vertices and three neighbours.
  int16_t IsLive() const {
    if (!tri || tri->IsFree()) return 0;
    for (int i = 0; i < 3; ++i)
      if (!tri->vertices[i] || !tri->link[i]) return 0;
    return 1;
  }

  MH_Vertex* Org() const { return tri->vertices[MH_PlusOne[orient]]; }
  MH_Vertex* Dest() const { return tri->vertices[MH_MinusOne[orient]]; }
  MH_Vertex* Apex() const { return tri->vertices[orient]; }
  void SetOrg(MH_Vertex* v) const { tri->vertices[MH_PlusOne[orient]] = v; }
  void SetDest(MH_Vertex* v) const { tri->vertices[MH_MinusOne[orient]] = v; }
  void SetApex(MH_Vertex* v) const { tri->vertices[orient] = v; }

  // The same edge in the adjacent triangle.
  MH_OTri Opposite() const { return {tri->Neighbour(orient), tri->NeighbourOrient(orient)}; }
  void Opposite(MH_OTri& out) const { out = Opposite(); }
  void ToOpposite() { *this = Opposite(); }
  // Next / previous edge counter-clockwise in the same triangle.
  MH_OTri Next() const { return {tri, MH_PlusOne[orient]}; }
  void Next(MH_OTri& out) const { out = Next(); }
  void ToNext() { orient = MH_PlusOne[orient]; }
  MH_OTri Prev() const { return {tri, MH_MinusOne[orient]}; }
  void Prev(MH_OTri& out) const { out = Prev(); }
  void ToPrev() { orient = MH_MinusOne[orient]; }
  // Next edge counter-clockwise about the same origin (Prev, Opposite).
  MH_OTri OrgNext() const { return Prev().Opposite(); }
  void OrgNext(MH_OTri& out) const { out = OrgNext(); }
  void ToOrgNext() { *this = OrgNext(); }
  // Next edge clockwise about the same origin (Opposite, Next).
  MH_OTri OrgPrev() const { return Opposite().Next(); }
  void OrgPrev(MH_OTri& out) const { out = OrgPrev(); }
  void ToOrgPrev() { *this = OrgPrev(); }
  // Next edge counter-clockwise about the same destination (Opposite, Prev).
  MH_OTri DestNext() const { return Opposite().Prev(); }
  void DestNext(MH_OTri& out) const { out = DestNext(); }
  void ToDestNext() { *this = DestNext(); }
  // Next edge clockwise about the same destination (Next, Opposite).
  MH_OTri DestPrev() const { return Next().Opposite(); }
  void DestPrev(MH_OTri& out) const { out = DestPrev(); }
  void ToDestPrev() { *this = DestPrev(); }
  MH_OTri FarNext() const { return Opposite().Next().Opposite(); }
  void FarNext(MH_OTri& out) const { out = FarNext(); }
  void ToFarNext() { *this = FarNext(); }
  MH_OTri FarPrev() const { return Opposite().Prev().Opposite(); }
  void FarPrev(MH_OTri& out) const { out = FarPrev(); }
  void ToFarPrev() { *this = FarPrev(); }

  // Neighbour / subsegment of edge i mod 3 (i >= 0), whatever orient is.
  void NeighbourAt(int i, MH_OTri& out) const { out = {tri->Neighbour(i % 3), tri->NeighbourOrient(i % 3)}; }
  inline void SubsegAt(int i, MH_OSub& out) const;

  // Links this edge and other both ways.
  void Bond(const MH_OTri& other) const {
    SetLink(tri, orient, other);
    SetLink(other.tri, other.orient, *this);
  }
  // One-sided: this edge faces outer space.
  void Dissolve(MH_Triangle* dummyTri) const { SetLink(tri, orient, MH_OTri(dummyTri, 0)); }

  // Whether the edge carries a subsegment.
  bool HasSubseg() const { return (tri->link[orient] & MH_Triangle::kSubsegBit) != 0; }
  // The subsegment on this edge, or a null handle.
  inline MH_OSub Subseg() const;
  inline void Subseg(MH_OSub& out) const;
  // Attaches s to this edge both ways.
  inline void BondSubseg(const MH_OSub& s) const;
  // The edge gets no subsegment.
  void DissolveSubseg() const { tri->link[orient] &= ~MH_Triangle::kSubsegBit; }

  void MarkForRemoval() const { tri->link[0] |= MH_Triangle::kFlagBit; }
  void UnmarkForRemoval() const { tri->link[0] &= ~MH_Triangle::kFlagBit; }
  int16_t IsMarkedForRemoval() const { return (tri->link[0] & MH_Triangle::kFlagBit) ? 1 : 0; }

  int16_t Equals(const MH_OTri& o) const { return tri == o.tri && orient == o.orient ? 1 : 0; }
  void Copy(MH_OTri& out) const { out = *this; }

 private:
  // link[o] of t names h; the edge's subsegment and flag bits stay.
  static void SetLink(MH_Triangle* t, int o, const MH_OTri& h) {
    uintptr_t& l = t->link[o];
    l = (l & (MH_Triangle::kSubsegBit | MH_Triangle::kFlagBit)) | reinterpret_cast<uintptr_t>(h.tri) |
        static_cast<uintptr_t>(h.orient);
  }
};

struct MH_OSub {
  MH_SubSeg* sub = nullptr;
  int16_t orient = 0;

  MH_OSub() = default;
  MH_OSub(MH_SubSeg* s, int16_t o) : sub(s), orient(o) {}

  void Clear() {
    sub = nullptr;
    orient = 0;
  }
  MH_SubSeg* Sub() const { return sub; }
  int16_t Orient() const { return orient; }

  int16_t Mark() const { return sub->mark; }
  void SetMark(int16_t m) const { sub->mark = m; }
  MH_Vertex* Org() const { return sub->vertices[orient]; }
  void SetOrg(MH_Vertex* v) const { sub->vertices[orient] = v; }
  MH_Vertex* Dest() const { return sub->vertices[orient == 0 ? 1 : 0]; }
  void SetDest(MH_Vertex* v) const { sub->vertices[orient == 0 ? 1 : 0] = v; }
  MH_Vertex* SegOrg() const { return sub->vertices[2 + orient]; }
  void SetSegOrg(MH_Vertex* v) const { sub->vertices[2 + orient] = v; }
  MH_Vertex* SegDest() const { return sub->vertices[orient == 0 ? 3 : 2]; }
  void SetSegDest(MH_Vertex* v) const { sub->vertices[orient == 0 ? 3 : 2] = v; }

  MH_OSub Reverse() const { return {sub, static_cast<int16_t>(orient == 0 ? 1 : 0)}; }
  void Reverse(MH_OSub& out) const { out = Reverse(); }
  void ToReverse() { orient = orient == 0 ? 1 : 0; }
  MH_OSub Adjacent() const { return {sub->subsegs[orient], sub->subsegOrients[orient]}; }
  void Adjacent(MH_OSub& out) const { out = Adjacent(); }
  void ToAdjacent() { *this = Adjacent(); }
  // The link used by the other side.
  MH_OSub Next() const {
    const int j = orient == 0 ? 1 : 0;
    return {sub->subsegs[j], sub->subsegOrients[j]};
  }
  void Next(MH_OSub& out) const { out = Next(); }
  void ToNext() { *this = Next(); }
  void AdjacentAt(int i, MH_OSub& out) const {
    const int j = i == 0 ? 0 : 1;
    out = {sub->subsegs[j], sub->subsegOrients[j]};
  }
  void TriangleAt(int i, MH_OTri& out) const {
    const int j = i == 0 ? 0 : 1;
    out = {sub->triangles[j], sub->triOrients[j]};
  }
  MH_OTri Triangle() const { return {sub->triangles[orient], sub->triOrients[orient]}; }
  void Triangle(MH_OTri& out) const { out = Triangle(); }

  void Bond(const MH_OSub& other) const {
    sub->subsegs[orient] = other.sub;
    sub->subsegOrients[orient] = other.orient;
    other.sub->subsegs[other.orient] = sub;
    other.sub->subsegOrients[other.orient] = orient;
  }
  void Dissolve(MH_SubSeg* dummySub) const {
    sub->subsegs[orient] = dummySub;
    sub->subsegOrients[orient] = 0;
  }
  void DissolveTriangle(MH_Triangle* dummyTri) const {
    sub->triangles[orient] = dummyTri;
    sub->triOrients[orient] = 0;
  }
  int16_t Equals(const MH_OSub& o) const { return sub == o.sub && orient == o.orient ? 1 : 0; }
  void Copy(MH_OSub& out) const { out = *this; }
};

// ---------------------------------------------------------------------------

inline MH_OSub MH_OTri::Subseg() const {
  if (!HasSubseg()) return {};
  const uintptr_t entry = MH_TriangleBlocks::SubsegEntry(tri, orient);
  return {reinterpret_cast<MH_SubSeg*>(entry & ~uintptr_t(1)), static_cast<int16_t>(entry & 1)};
}
inline void MH_OTri::SubsegAt(int i, MH_OSub& out) const { out = MH_OTri(tri, static_cast<int16_t>(i % 3)).Subseg(); }
inline void MH_OTri::Subseg(MH_OSub& out) const { out = Subseg(); }
inline void MH_OTri::BondSubseg(const MH_OSub& s) const {
  MH_TriangleBlocks::SubsegEntry(tri, orient) = reinterpret_cast<uintptr_t>(s.sub) | uintptr_t(s.orient & 1);
  tri->link[orient] |= MH_Triangle::kSubsegBit;
  s.sub->triangles[s.orient] = tri;
  s.sub->triOrients[s.orient] = orient;
}

inline MH_OTri MH_Vertex::AdjTri() const { return {adjTri, adjOrient}; }
inline void MH_Vertex::SetAdjTri(const MH_OTri& h) {
  adjTri = h.tri;
  adjOrient = static_cast<int8_t>(h.orient);
}
inline void MH_Triangle::SetNeighbour(int i, const MH_OTri& h) {
  uintptr_t& l = link[i % 3];
  l = (l & (kSubsegBit | kFlagBit)) | reinterpret_cast<uintptr_t>(h.tri) | static_cast<uintptr_t>(h.orient);
}
inline void MH_SubSeg::SetAdjacent(int i, const MH_OSub& h) {
  const int j = i == 0 ? 0 : 1;
  subsegs[j] = h.sub;
  subsegOrients[j] = h.orient;
}
inline MH_BadTriang::MH_BadTriang(const MH_OTri& h, double k, MH_Vertex* o, MH_Vertex* d,
                                  MH_Vertex* a) {
  Set(h, k, o, d, a);
}
inline void MH_BadTriang::Set(const MH_OTri& h, double k, MH_Vertex* o, MH_Vertex* d,
                              MH_Vertex* a) {
  tri = h.tri;
  triOrient = h.orient;
  key = k;
  org = o;
  dest = d;
  apex = a;
}
inline MH_OTri MH_BadTriang::Handle() const { return {tri, triOrient}; }
inline MH_BadSubSeg::MH_BadSubSeg(const MH_OSub& h) { Set(h); }
inline void MH_BadSubSeg::Set(const MH_OSub& h) { Set(h, h.Org(), h.Dest()); }
inline void MH_BadSubSeg::Set(const MH_OSub& h, MH_Vertex* o, MH_Vertex* d) {
  sub = h.sub;
  subOrient = h.orient;
  org = o;
  dest = d;
}
inline MH_OSub MH_BadSubSeg::Handle() const { return {sub, subOrient}; }
inline void MH_FlipStack::SetHandle(const MH_OTri& h) {
  tri = h.tri;
  triOrient = h.orient;
}
inline MH_OTri MH_FlipStack::Handle() const { return {tri, triOrient}; }
