// Segment insertion (walk, splitting, flipping, crossings) and carving of
// concavities and holes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "MesherFixture.h"

using namespace mhtest;

namespace {

int CountType(MH_Mesher& m, int16_t type) {
  int n = 0;
  for (uint32_t i = 0; i < m.vertexPool->Count(); ++i) n += m.vertexPool->ItemAt(i)->type == type;
  return n;
}

// Outer square 0..10 and inner square 4..6 (a hole), plus scattered points.
std::vector<P> SquareWithHole(std::mt19937& rng, int extra) {
  std::vector<P> pts = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {4, 4}, {4, 6}, {6, 6}, {6, 4}};
  std::uniform_real_distribution<double> u(0.1, 9.9);
  for (int i = 0; i < extra; ++i) pts.push_back({u(rng), u(rng)});
  return pts;
}

class HoleCarving : public ::testing::TestWithParam<int16_t> {};

TEST_P(HoleCarving, SegmentsPresentHoleEmptyAreaExact) {
  const uint32_t seed = 11;
  std::mt19937 rng(seed);
  SCOPED_TRACE(::testing::Message() << "seed " << seed << " SplitSeg " << GetParam());
  MH_Mesher m;
  m.SplitSeg = GetParam();
  const auto pts = SquareWithHole(rng, 200);
  const auto vs = Feed(m, pts);
  InsertLoop(m, vs, 0, 4);
  InsertLoop(m, vs, 4, 4);
  const MH_HolePoint hole{5.0, 5.0, 4};
  m.RemoveUnwantedTriangles(&hole, 1);

  const MH_MeshReport r = MH_CheckMesh(m);
  ASSERT_TRUE(r.ok) << r.message;
  const MH_MeshReport d = MH_CheckDelaunay(m);
  EXPECT_TRUE(d.ok) << d.message;
  EXPECT_NEAR(MeshArea(m), 96.0, 1e-9);
  for (size_t loop : {0u, 4u})
    for (size_t i = 0; i < 4; ++i) {
      const P a = pts[loop + i], b = pts[loop + (i + 1) % 4];
      EXPECT_NEAR(CoveredLength(m, a, b), std::hypot(b.x - a.x, b.y - a.y), 1e-9);
    }
  ForEachTriangle(m, [&](const MH_OTri& t) {
    const double cx = (t.Org()->x + t.Dest()->x + t.Apex()->x) / 3;
    const double cy = (t.Org()->y + t.Dest()->y + t.Apex()->y) / 3;
    EXPECT_FALSE(cx > 4 && cx < 6 && cy > 4 && cy < 6) << "triangle left in the hole";
  });
  // Points inside the hole lost all their triangles.
  for (size_t i = 8; i < pts.size(); ++i) {
    if (pts[i].x > 4 && pts[i].x < 6 && pts[i].y > 4 && pts[i].y < 6) {
      EXPECT_EQ(vs[i]->type, MH_VertexDropped);
    }
  }
  EXPECT_EQ(r.hullEdges, r.subsegments > 0 ? static_cast<uint32_t>(m.hullEdgeCount) : 0u);
  // The inner subsegments keep a triangle on the domain side only, mark 1.
  for (uint32_t i = 0; i < m.subsegPool->Count(); ++i) {
    MH_SubSeg* s = m.subsegPool->ItemAt(i);
    if (s && !s->IsFree()) {
      EXPECT_EQ(s->mark, 1);
      const int live = MH_OSub(s, 0).Triangle().IsLive() + MH_OSub(s, 1).Triangle().IsLive();
      EXPECT_EQ(live, 1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SplitSeg, HoleCarving, ::testing::Values<int16_t>(0, 1));

TEST(Segments, MissingDiagonalBySplittingOrFlipping) {
  for (int16_t splitSeg : {0, 1}) {
    std::mt19937 rng(5);
    SCOPED_TRACE(::testing::Message() << "seed 5 SplitSeg " << splitSeg);
    MH_Mesher m;
    m.SplitSeg = splitSeg;
    std::vector<P> pts = {{0, 0}, {10, 1}, {10, 11}, {0, 10}};
    std::uniform_real_distribution<double> u(0.5, 9.5);
    for (int i = 0; i < 300; ++i) pts.push_back({u(rng), u(rng) + 0.5});
    const auto vs = Feed(m, pts);
    m.insertsegment(vs[0], vs[2], 0);
    ASSERT_TRUE(MH_CheckMesh(m).ok);
    EXPECT_TRUE(MH_CheckDelaunay(m).ok);
    EXPECT_NEAR(CoveredLength(m, pts[0], pts[2]), std::hypot(10.0, 11.0), 1e-9);
    if (splitSeg)
      EXPECT_GT(CountType(m, MH_VertexSegmentSplit), 0);
    else
      EXPECT_EQ(CountType(m, MH_VertexSegmentSplit), 0);
  }
}

TEST(Segments, CrossingSegmentsMeetAtANewVertex) {
  MH_Mesher m;
  m.SplitSeg = 0;
  const auto vs = Feed(m, {{0, 0}, {10, 10}, {0, 10}, {10, 0}, {5, -3}, {5, 13}});
  m.insertsegment(vs[0], vs[1], 7);
  const int32_t budget = m.SteinerLeft;
  m.insertsegment(vs[2], vs[3], 3);
  ASSERT_TRUE(MH_CheckMesh(m).ok);
  EXPECT_EQ(CountType(m, MH_VertexCrossing), 1);
  EXPECT_EQ(m.SteinerLeft, budget - 1);
  for (uint32_t i = 0; i < m.vertexPool->Count(); ++i) {
    const MH_Vertex* v = m.vertexPool->ItemAt(i);
    if (v->type != MH_VertexCrossing) continue;
    EXPECT_EQ(v->x, 5.0);
    EXPECT_EQ(v->y, 5.0);
    EXPECT_EQ(v->mark, 7);  // the crossed subsegment's mark
  }
  EXPECT_NEAR(CoveredLength(m, {0, 0}, {10, 10}), std::hypot(10.0, 10.0), 1e-12);
  EXPECT_NEAR(CoveredLength(m, {0, 10}, {10, 0}), std::hypot(10.0, 10.0), 1e-12);
}

// Three segments through (1/3, 2/3), which no double holds: the first
// crossing vertex is rounded, and the third segment meets it within rounding
// instead of exactly. It must pass through that vertex (one crossing vertex
// in all), whichever order and insertion method.
TEST(Segments, ConcurrentSegmentsShareOneCrossingVertex) {
  const P seg[3][2] = {{{0, 0}, {1, 2}}, {{0, 1}, {1, 0}}, {{-1, 0}, {1, 1}}};
  int order[3] = {0, 1, 2};
  do {
    for (int16_t splitSeg : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << "order " << order[0] << order[1] << order[2]
                                        << " SplitSeg " << splitSeg);
      MH_Mesher m;
      m.SplitSeg = splitSeg;
      std::vector<P> pts = {{-2, -2}, {3, -2}, {3, 4}, {-2, 4}};
      for (const auto& s : seg) pts.insert(pts.end(), {s[0], s[1]});
      // Vertices around the common point, so that the segments meet there
      // after crossing other edges.
      for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j) pts.push_back({i * 0.37 - 0.8, j * 0.41 - 0.6});
      const auto vs = Feed(m, pts);
      try {
        for (int k : order) m.insertsegment(vs[4 + 2 * k], vs[5 + 2 * k], 0);
      } catch (const MH_Abort&) {
        ADD_FAILURE() << "aborted";
        continue;
      }
      ASSERT_TRUE(MH_CheckMesh(m).ok) << MH_CheckMesh(m).message;
      EXPECT_TRUE(MH_CheckDelaunay(m).ok) << MH_CheckDelaunay(m).message;
      EXPECT_EQ(CountType(m, MH_VertexCrossing), 1);
      for (const auto& s : seg)
        EXPECT_NEAR(CoveredLength(m, s[0], s[1]), std::hypot(s[1].x - s[0].x, s[1].y - s[0].y), 1e-12);
    }
  } while (std::next_permutation(order, order + 3));
}

TEST(Segments, ThroughAVertexAndRepeated) {
  MH_Mesher m;
  const auto vs = Feed(m, {{0, 0}, {2, 0}, {4, 0}, {2, 3}, {2, -3}});
  m.insertsegment(vs[0], vs[2], 0);
  EXPECT_EQ(MH_CheckMesh(m).subsegments, 2u);
  EXPECT_EQ(m.vertexPool->Count(), 5u);
  m.insertsegment(vs[0], vs[2], 0);
  m.insertsegment(vs[2], vs[0], 0);
  EXPECT_EQ(MH_CheckMesh(m).subsegments, 2u);
}

// Ends that coincide make no segment; a missing end ends the attempt
// instead of a crash or a walk into nowhere.
TEST(Segments, DegenerateEndsAreIgnoredOrRefused) {
  MH_Mesher m;
  const auto vs = Feed(m, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}, {5, 5 + 1e-14}});
  ASSERT_EQ(vs[5]->type, MH_VertexDropped);
  const uint32_t subsegs = m.subsegPool->LiveCount();
  m.insertsegment(vs[4], vs[4], 0);
  m.insertsegment(vs[4], vs[5], 0);  // its dropped near-duplicate
  EXPECT_EQ(m.subsegPool->LiveCount(), subsegs);
  EXPECT_TRUE(MH_CheckMesh(m).ok);
  EXPECT_THROW(m.insertsegment(nullptr, vs[0], 0), MH_Abort);
  MH_Vertex* notFed = m.vertexPool->Alloc();
  notFed->x = 3;
  notFed->y = 7;
  EXPECT_THROW(m.insertsegment(vs[0], notFed, 0), MH_Abort);
}

TEST(Carving, HolePointsAgainstTheBoundingBox) {
  struct Case {
    const char* name;
    MH_HolePoint hole;
    double area;
  };
  const Case cases[] = {
      {"none", {5, 5, 0}, 100.0},            // not of kind 4: ignored
      {"outside box", {10 + 1e-9, 5, 4}, 100.0},
      {"on box edge", {10, 5, 4}, 0.0},      // on the boundary: the whole inside goes
      {"inside", {5, 5, 4}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MH_Mesher m;
    const auto vs = Feed(m, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {3, 4}, {7, 2}});
    InsertLoop(m, vs, 0, 4);
    m.RemoveUnwantedTriangles(&c.hole, 1);
    EXPECT_TRUE(MH_CheckMesh(m).ok);
    EXPECT_NEAR(MeshArea(m), c.area, 1e-12);
  }
}

// Hole points inside the bounding box but outside the convex hull (as a
// point beside a piece hanging from a contour's corner can be), next to a
// hull vertex or beyond the middle of a hull edge: they carve nothing,
// also when the location starts from the hull edge they lie beyond.
TEST(Carving, HolePointsOutsideTheHullCarveNothing) {
  // An L-shaped domain and two loose vertices: the box reaches beyond the
  // hull below, at the upper right and at the left.
  const std::vector<P> pts = {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}, {-3, -1}, {11, -2}};
  const std::vector<P> hull = ConvexHull(pts);
  ASSERT_EQ(hull.size(), 5u);
  for (size_t k = 0; k < hull.size(); ++k) {
    const P& a = hull[k];
    const P& b = hull[(k + 1) % hull.size()];
    for (const double t : {1e-6, 1e-3, 0.5, 1 - 1e-3, 1 - 1e-6})
      for (const double off : {1e-9, 1e-6, 1e-2}) {
        const MH_HolePoint hole{a.x + t * (b.x - a.x) + off * (b.y - a.y),
                                a.y + t * (b.y - a.y) - off * (b.x - a.x), 4};
        SCOPED_TRACE(::testing::Message() << "hole point " << hole.x << ", " << hole.y);
        MH_Mesher m;
        const auto vs = Feed(m, pts);
        InsertLoop(m, vs, 0, 6);
        // The last located edge, where the location starts when no other
        // origin is nearer: the hull edge from a to b.
        const MH_OTri first = MH_OTri(m.dummyTri, 0).Opposite();
        MH_OTri h = first;
        do {
          if (h.Org()->x == a.x && h.Org()->y == a.y) m.recentTri = h;
          h.ToNext();
          for (MH_OTri next = h.OrgPrev(); next.tri != m.dummyTri; next = h.OrgPrev()) h = next;
        } while (!h.Equals(first));
        ASSERT_EQ(m.recentTri.Dest()->x, b.x);
        m.RemoveUnwantedTriangles(&hole, 1);
        ASSERT_TRUE(MH_CheckMesh(m).ok);
        EXPECT_NEAR(MeshArea(m), 64.0, 1e-12);
      }
  }
}

TEST(Carving, SegmentReachingIntoAHoleLosesItsInnerPart) {
  // A segment from the domain into the hole: its pieces inside are carved
  // away, the piece outside stays without a link to them.
  MH_Mesher m;
  const auto vs = Feed(m, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {4, 4}, {6, 4}, {6, 6}, {4, 6},
                           {2, 5}, {5.5, 5.2}});
  InsertLoop(m, vs, 0, 4);
  InsertLoop(m, vs, 4, 4);
  m.insertsegment(vs[8], vs[9], 0);
  const MH_HolePoint hole{5.0, 4.5, 4};
  m.RemoveUnwantedTriangles(&hole, 1);
  const MH_MeshReport r = MH_CheckMesh(m);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_NEAR(MeshArea(m), 96.0, 1e-12);
  EXPECT_EQ(vs[9]->type, MH_VertexDropped);
}

TEST(Carving, WithoutSegmentsEverythingGoes) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<P> pts;
  for (int i = 0; i < 100; ++i) pts.push_back({u(rng), u(rng)});
  MH_Mesher m;
  Feed(m, pts);
  m.RemoveUnwantedTriangles(nullptr, 0);
  EXPECT_EQ(MH_CheckMesh(m).triangles, 0u);
  EXPECT_EQ(m.hullEdgeCount, 0);
}

TEST(Carving, ConcavityOutsideTheSegmentsIsRemoved) {
  // An L-shaped domain inside the convex hull of its vertices.
  MH_Mesher m;
  const auto vs = Feed(m, {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}, {9, 9}});
  InsertLoop(m, vs, 0, 6);
  m.RemoveUnwantedTriangles(nullptr, 0);
  ASSERT_TRUE(MH_CheckMesh(m).ok);
  EXPECT_NEAR(MeshArea(m), 64.0, 1e-12);
  EXPECT_EQ(vs[6]->type, MH_VertexDropped);
}

}  // namespace
