// Item pools and oriented handles.
#include <gtest/gtest.h>

#include "mesh/delaunay/MH_Handles.h"
#include "mesh/delaunay/MH_Mesher.h"

namespace {

// Checks block indexing, out-of-range lookups, last-in-first-out reuse of released vertices, and
// the reset a reused vertex gets.
TEST(Pools, BlocksIndexAndLastInFirstOutReuse) {
  MH_VertexPool pool;
  EXPECT_EQ(pool.Count(), 0u);
  EXPECT_EQ(pool.ItemAt(0), nullptr);
  MH_Random random;
  EXPECT_EQ(pool.RandomItem(random), nullptr);
  // kPerBlock vertices fill one block, so the kBlock + 1 allocations below force a second block.
  constexpr uint32_t kBlock = MH_PlainBlocks<MH_Vertex, 4096>::kPerBlock;
  std::vector<MH_Vertex*> vs;
  for (uint32_t i = 0; i <= kBlock; ++i) vs.push_back(pool.Alloc());
  EXPECT_EQ(pool.ItemAt(0), vs[0]);
  EXPECT_EQ(pool.ItemAt(kBlock - 1), vs[kBlock - 1]);
  EXPECT_EQ(pool.ItemAt(kBlock), vs[kBlock]);  // slot 0 of the second block
  EXPECT_EQ(pool.VertexAt(17), pool.ItemAt(17));
  // Index 2 * kBlock is past every item handed out, so ItemAt gives null instead of touching
  // storage.
  EXPECT_EQ(pool.ItemAt(2 * kBlock), nullptr);

  MH_Vertex* a = vs[10];
  MH_Vertex* b = vs[20];
  a->x = 5;
  // Releasing a and then b leaves b at the head of the free list, so the next two Alloc calls
  // return b and then a.
  pool.Release(a);
  pool.Release(b);
  EXPECT_EQ(a->type, MH_VertexFree);
  EXPECT_TRUE(a->IsFree());
  // Count keeps every slot ever handed out; LiveCount subtracts the two released ones, giving
  // kBlock - 1.
  EXPECT_EQ(pool.Count(), kBlock + 1);
  EXPECT_EQ(pool.LiveCount(), int32_t(kBlock - 1));
  EXPECT_EQ(pool.Alloc(), b);
  MH_Vertex* again = pool.Alloc();
  EXPECT_EQ(again, a);
  // A reused vertex comes back reset, so the x = 5 written before release is gone.
  EXPECT_EQ(again->x, 0.0);
  EXPECT_EQ(again->type, MH_VertexInput);
  EXPECT_EQ(again->nodeIndex, -1);
  EXPECT_EQ(pool.Count(), kBlock + 1);

  // Releasing null changes nothing, so LiveCount stays at all kBlock + 1 items.
  pool.Release(nullptr);
  EXPECT_EQ(pool.LiveCount(), int32_t(kBlock + 1));
}

TEST(Pools, FreeMarkersAndQueueRecords) {
  MH_Triangle dummyT;
  MH_TrianglePool tris;
  tris.SetDummies(&dummyT);
  MH_Triangle* t0 = tris.NewTriangle();
  MH_Triangle* t1 = tris.NewTriangle();
  MH_Triangle* t2 = tris.NewTriangle();
  // Id is the triangle's index in its pool, whatever the orientation.
  EXPECT_EQ(MH_OTri(t0, 0).Id(), 0u);
  EXPECT_EQ(MH_OTri(t2, 1).Id(), 2u);
  // New triangles point at the dummy passed to SetDummies.
  EXPECT_EQ(t1->Neighbour(0), &dummyT);
  EXPECT_FALSE(MH_OTri(t1, 2).HasSubseg());
  EXPECT_EQ(MH_OTri(t1, 2).Subseg().sub, nullptr);
  tris.KillTriangle(t0);
  tris.KillTriangle(t1);
  EXPECT_TRUE(t1->IsFree());
  // Killing t0 and then t1 chains t1 to t0.
  EXPECT_EQ(t1->NextFree(), t0);  // the previous free-list head
  EXPECT_FALSE(MH_OTri(t1, 0).IsLive());
  EXPECT_EQ(tris.NewTriangle(), t1);
  EXPECT_FALSE(t1->IsFree());
  // Triangles sit 16-byte aligned, in blocks aligned to their size, so that
  // links have four tag bits and a triangle finds its block's header.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(t2) % 16, 0u);
  // t0 and t2 share a block, so they share a header; the triangle at index kPerBlock opens a
  // second block with its own header.
  EXPECT_EQ(MH_TriangleBlocks::HeaderOf(t2), MH_TriangleBlocks::HeaderOf(t0));
  while (tris.Count() <= MH_TriangleBlocks::kPerBlock) tris.NewTriangle();
  MH_Triangle* second = tris.ItemAt(MH_TriangleBlocks::kPerBlock);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(MH_OTri(second, 0).Id(), MH_TriangleBlocks::kPerBlock);
  EXPECT_NE(MH_TriangleBlocks::HeaderOf(second), MH_TriangleBlocks::HeaderOf(t0));

  MH_BadTriangPool bad;
  MH_BadTriang* r = bad.Alloc();
  r->key = 3.5;
  // A released bad-triangle record is not marked free and keeps its key.
  bad.Release(r);
  EXPECT_FALSE(r->IsFree());
  EXPECT_EQ(r->key, 3.5);

  MH_FlipStackPool flips;
  // ReleaseAll on an empty pool leaves it empty.
  flips.ReleaseAll();
  EXPECT_EQ(flips.LiveCount(), 0);
  for (int i = 0; i < 5; ++i) flips.Alloc()->SetKind(MH_FlipEdge, nullptr);
  flips.ReleaseAll();
  EXPECT_EQ(flips.LiveCount(), 0);
  // ReleaseAll keeps the five slots, marks each MH_FlipFree and threads them so that index 4 is
  // handed out first.
  EXPECT_EQ(flips.Count(), 5u);
  EXPECT_EQ(flips.ItemAt(3)->Kind(), MH_FlipFree);
  const auto* reused = flips.Alloc();
  EXPECT_EQ(reused, flips.ItemAt(4));  // highest index heads the free list
}

TEST(Pools, ExhaustedStorageGivesNullAndLeavesPoolUsable) {
  MH_VertexPool pool;
  // With no blocks allowed, Alloc returns null and neither count moves.
  pool.SetBlockLimit(0);  // storage that cannot grow
  EXPECT_EQ(pool.Alloc(), nullptr);
  EXPECT_EQ(pool.Alloc(), nullptr);
  EXPECT_EQ(pool.Count(), 0u);
  EXPECT_EQ(pool.LiveCount(), 0);
  pool.SetBlockLimit(1);
  constexpr uint32_t kBlock = MH_PlainBlocks<MH_Vertex, 4096>::kPerBlock;
  for (uint32_t i = 0; i < kBlock; ++i) ASSERT_NE(pool.Alloc(), nullptr);
  // One block holds exactly kBlock vertices; the next Alloc is refused, yet a released slot is
  // still reused.
  EXPECT_EQ(pool.Alloc(), nullptr);  // the second block is refused
  EXPECT_EQ(pool.LiveCount(), int32_t(kBlock));
  pool.Release(pool.ItemAt(7));
  const auto* reused = pool.Alloc();
  EXPECT_EQ(reused, pool.ItemAt(7));  // released items still serve
}

TEST(Pools, RandomIndexStaysInRangeAndRepeatsPerGenerator) {
  MH_Random random;
  // Index(n) stays below n, even for n near 2^32.
  for (uint32_t n : {1u, 2u, 3u, 10u, 714024u, 4000000000u})
    for (int i = 0; i < 200; ++i) ASSERT_LT(random.Index(n), n);
  EXPECT_EQ(random.Index(1), 0u);
  // A fresh generator starts the published sequence again, whatever ran before.
  MH_Random fresh;
  // A fresh MH_Random always yields 2, 4 and then 2 for these three calls.
  EXPECT_EQ(fresh.Index(10), 2u);
  EXPECT_EQ(fresh.Index(10), 4u);
  EXPECT_EQ(fresh.Index(3), 2u);
}

TEST(Handles, WalksAndBonds) {
  MH_Mesher m;
  MH_Triangle& a = *m.trianglePool->NewTriangle();
  MH_Triangle& b = *m.trianglePool->NewTriangle();
  MH_OTri h(&a, 1);
  // Three Next steps return to the starting edge, and Prev undoes Next.
  EXPECT_TRUE(h.Next().Next().Next().Equals(h));
  EXPECT_TRUE(h.Next().Prev().Equals(h));
  const MH_OTri g(&b, 2);
  // Bond links both sides, so each handle's Opposite is the other.
  h.Bond(g);
  EXPECT_TRUE(h.Opposite().Equals(g));
  EXPECT_TRUE(g.Opposite().Equals(h));
  // Outer space is its own neighbour and not live.
  const MH_OTri out(m.dummyTri, 0);
  // The dummy's opposite is accepted as orientation 0 or as any orientation of the dummy.
  EXPECT_TRUE(out.Opposite().Equals(MH_OTri(m.dummyTri, 0)) || out.Opposite().tri == m.dummyTri);
  EXPECT_FALSE(out.IsLive());
  EXPECT_EQ(MH_OTri().Id(), 0u);
  MH_OTri n;
  // NeighbourAt with 4 on h fills n with the same handle that Opposite gives.
  h.NeighbourAt(4, n);
  EXPECT_TRUE(n.Equals(g));

  // The removal mark, neighbour links and subsegments of one triangle live
  // side by side without disturbing one another.
  ASSERT_TRUE(m.trianglePool->EnableSubsegs());
  MH_SubSeg s;
  s.Init(m.dummyTri, m.dummySub);
  MH_OTri e2(&a, 2);
  // The mark is set through edge 2 but read through edge 0, so it belongs to the whole triangle.
  e2.MarkForRemoval();
  EXPECT_TRUE(MH_OTri(&a, 0).IsMarkedForRemoval());
  MH_OTri e0(&a, 0);
  e0.BondSubseg(MH_OSub(&s, 1));
  EXPECT_TRUE(e0.IsMarkedForRemoval());
  EXPECT_TRUE(e0.HasSubseg());
  EXPECT_FALSE(h.HasSubseg());
  EXPECT_EQ(e0.Subseg().sub, &s);
  EXPECT_EQ(e0.Subseg().orient, 1);
  EXPECT_EQ(e0.Subseg().Triangle().tri, &a);
  EXPECT_TRUE(h.Opposite().Equals(g));
  // Dissolving the subsegment keeps the removal mark, and unmarking keeps the bond to g.
  e0.DissolveSubseg();
  EXPECT_TRUE(e0.IsMarkedForRemoval());
  EXPECT_EQ(e0.Subseg().sub, nullptr);
  e0.UnmarkForRemoval();
  EXPECT_FALSE(e0.IsMarkedForRemoval());
  EXPECT_TRUE(h.Opposite().Equals(g));

  MH_Vertex v0, v1, v2, v3;
  MH_SubSeg t;
  t.Init(m.dummyTri, m.dummySub);
  t.vertices[0] = &v0;
  t.vertices[1] = &v1;
  t.vertices[2] = &v2;
  t.vertices[3] = &v3;
  // Orientation 1 swaps each pair: Org is vertices[1], Dest is vertices[0], SegOrg is vertices[3]
  // and SegDest is vertices[2].
  const MH_OSub r(&t, 1);
  EXPECT_EQ(r.Org(), &v1);
  EXPECT_EQ(r.Dest(), &v0);
  EXPECT_EQ(r.SegOrg(), &v3);
  EXPECT_EQ(r.SegDest(), &v2);
  EXPECT_TRUE(r.Reverse().Reverse().Equals(r));
  MH_OSub adj;
  // A freshly initialised subsegment's neighbour is dummySub.
  r.AdjacentAt(5, adj);
  EXPECT_EQ(adj.sub, m.dummySub);
}

}  // namespace
