// Item pools and oriented handles.
#include <gtest/gtest.h>

#include "mesh/delaunay/MH_Handles.h"
#include "mesh/delaunay/MH_Mesher.h"

namespace {

TEST(Pools, BlocksIndexAndLastInFirstOutReuse) {
  MH_VertexPool pool;
  EXPECT_EQ(pool.Count(), 0u);
  EXPECT_EQ(pool.ItemAt(0), nullptr);
  MH_Random random;
  EXPECT_EQ(pool.RandomItem(random), nullptr);
  std::vector<MH_Vertex*> vs;
  for (int i = 0; i < 3001; ++i) vs.push_back(pool.Alloc());
  EXPECT_EQ(pool.ItemAt(0), vs[0]);
  EXPECT_EQ(pool.ItemAt(2999), vs[2999]);
  EXPECT_EQ(pool.ItemAt(3000), vs[3000]);  // slot 0 of the second block
  EXPECT_EQ(pool.VertexAt(17), pool.ItemAt(17));
  EXPECT_EQ(pool.ItemAt(6000), nullptr);

  MH_Vertex* a = vs[10];
  MH_Vertex* b = vs[20];
  a->x = 5;
  pool.Release(a);
  pool.Release(b);
  EXPECT_EQ(a->type, MH_VertexFree);
  EXPECT_TRUE(a->IsFree());
  EXPECT_EQ(pool.Count(), 3001u);
  EXPECT_EQ(pool.LiveCount(), 2999);
  EXPECT_EQ(pool.Alloc(), b);
  MH_Vertex* again = pool.Alloc();
  EXPECT_EQ(again, a);
  EXPECT_EQ(again->x, 0.0);
  EXPECT_EQ(again->type, MH_VertexInput);
  EXPECT_EQ(again->nodeIndex, -1);
  EXPECT_EQ(pool.Count(), 3001u);

  pool.Release(nullptr);
  EXPECT_EQ(pool.LiveCount(), 3001);
}

TEST(Pools, FreeMarkersAndQueueRecords) {
  MH_Triangle dummyT;
  MH_SubSeg dummyS;
  MH_TrianglePool tris;
  tris.SetDummies(&dummyT, &dummyS);
  MH_Triangle* t0 = tris.NewTriangle();
  MH_Triangle* t1 = tris.NewTriangle();
  MH_Triangle* t2 = tris.NewTriangle();
  EXPECT_EQ(t0->id, 0u);
  EXPECT_EQ(t1->id, 1u);
  EXPECT_EQ(t2->id, 2u);
  EXPECT_EQ(t1->neighbours[0], &dummyT);
  EXPECT_EQ(t1->subsegs[2], &dummyS);
  tris.KillTriangle(t0);
  tris.KillTriangle(t1);
  EXPECT_TRUE(t1->IsFree());
  EXPECT_EQ(t1->neighbourOrients[2], -1);
  EXPECT_EQ(t1->neighbours[2], t0);  // the previous free-list head
  EXPECT_FALSE(MH_OTri(t1, 0).IsLive());
  EXPECT_EQ(tris.NewTriangle(), t1);
  EXPECT_EQ(t1->id, 3u);  // a reused triangle gets a new serial number
  MH_TrianglePool other;  // each pool numbers its own triangles
  other.SetDummies(&dummyT, &dummyS);
  EXPECT_EQ(other.NewTriangle()->id, 0u);

  MH_BadTriangPool bad;
  MH_BadTriang* r = bad.Alloc();
  r->key = 3.5;
  bad.Release(r);
  EXPECT_FALSE(r->IsFree());
  EXPECT_EQ(r->key, 3.5);

  MH_FlipStackPool flips;
  flips.ReleaseAll();
  EXPECT_EQ(flips.LiveCount(), 0);
  for (int i = 0; i < 5; ++i) flips.Alloc()->SetKind(MH_FlipEdge, nullptr);
  flips.ReleaseAll();
  EXPECT_EQ(flips.LiveCount(), 0);
  EXPECT_EQ(flips.Count(), 5u);
  EXPECT_EQ(flips.ItemAt(3)->Kind(), MH_FlipFree);
  EXPECT_EQ(flips.Alloc(), flips.ItemAt(4));  // highest index heads the free list
}

// A strategy whose storage is exhausted.
class NoStorage : public d4MH_Item {
 public:
  NoStorage() : d4MH_Item(10) {}
  void FreeBlock(void*) override {}
  MH_StackItem* ItemAt(uint32_t, void*) override { return nullptr; }
  void* NewBlock() override { return nullptr; }
};

TEST(Pools, ExhaustedStorageGivesNullAndLeavesPoolUsable) {
  NoStorage strategy;
  MH_Pool pool(&strategy);
  EXPECT_EQ(pool.Alloc(), nullptr);
  EXPECT_EQ(pool.Alloc(), nullptr);
  EXPECT_EQ(pool.Count(), 0u);
  EXPECT_EQ(pool.LiveCount(), 0);
}

TEST(Pools, RandomIndexStaysInRangeAndRepeatsPerGenerator) {
  MH_Random random;
  for (uint32_t n : {1u, 2u, 3u, 10u, 714024u, 4000000000u})
    for (int i = 0; i < 200; ++i) ASSERT_LT(random.Index(n), n);
  EXPECT_EQ(random.Index(1), 0u);
  // A fresh generator starts the published sequence again, whatever ran before.
  MH_Random fresh;
  EXPECT_EQ(fresh.Index(10), 2u);
  EXPECT_EQ(fresh.Index(10), 4u);
  EXPECT_EQ(fresh.Index(3), 2u);
}

TEST(Handles, WalksAndBonds) {
  MH_Mesher m;
  MH_Triangle a, b;
  a.Init(m.dummyTri, m.dummySub);
  b.Init(m.dummyTri, m.dummySub);
  MH_OTri h(&a, 1);
  EXPECT_TRUE(h.Next().Next().Next().Equals(h));
  EXPECT_TRUE(h.Next().Prev().Equals(h));
  const MH_OTri g(&b, 2);
  h.Bond(g);
  EXPECT_TRUE(h.Opposite().Equals(g));
  EXPECT_TRUE(g.Opposite().Equals(h));
  // Outer space is its own neighbour and not live.
  const MH_OTri out(m.dummyTri, 0);
  EXPECT_TRUE(out.Opposite().Equals(MH_OTri(m.dummyTri, 0)) || out.Opposite().tri == m.dummyTri);
  EXPECT_FALSE(out.IsLive());
  EXPECT_EQ(MH_OTri().Id(), 0u);
  MH_OTri n;
  h.NeighbourAt(4, n);
  EXPECT_TRUE(n.Equals(g));

  // The removal mark survives subsegment bonds, not dissolves on edge 0.
  MH_SubSeg s;
  s.Init(m.dummyTri, m.dummySub);
  MH_OTri e2(&a, 2);
  e2.MarkForRemoval();
  EXPECT_TRUE(MH_OTri(&a, 0).IsMarkedForRemoval());
  MH_OTri e0(&a, 0);
  e0.BondSubseg(MH_OSub(&s, 1));
  EXPECT_TRUE(e0.IsMarkedForRemoval());
  EXPECT_EQ(e0.Subseg().orient, 1);
  EXPECT_EQ(e0.Subseg().Triangle().tri, &a);
  e0.DissolveSubseg(m.dummySub);
  EXPECT_FALSE(e0.IsMarkedForRemoval());

  MH_Vertex v0, v1, v2, v3;
  MH_SubSeg t;
  t.Init(m.dummyTri, m.dummySub);
  t.vertices[0] = &v0;
  t.vertices[1] = &v1;
  t.vertices[2] = &v2;
  t.vertices[3] = &v3;
  const MH_OSub r(&t, 1);
  EXPECT_EQ(r.Org(), &v1);
  EXPECT_EQ(r.Dest(), &v0);
  EXPECT_EQ(r.SegOrg(), &v3);
  EXPECT_EQ(r.SegDest(), &v2);
  EXPECT_TRUE(r.Reverse().Reverse().Equals(r));
  MH_OSub adj;
  r.AdjacentAt(5, adj);
  EXPECT_EQ(adj.sub, m.dummySub);
}

}  // namespace
