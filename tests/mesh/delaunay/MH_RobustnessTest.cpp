// Seeded random planar straight-line graphs, including lattice points with
// many collinear and cocircular vertices, through the whole sequence: form,
// insert crossing segments (many of them through common points, where
// rounded crossing vertices meet), carve, refine. Every run ends with a
// consistent constrained Delaunay mesh, or, far from the origin and only on
// a bounded share of the seeds, in a precision failure.
#include <gtest/gtest.h>

#include <random>

#include "MesherFixture.h"

using namespace mhtest;

namespace {

struct Scenario {
  const char* name;
  bool lattice;
  int16_t splitSeg;
  // Far from the origin (coordinates near 3e9, features near 1) crossing
  // and split points come within the 1e-12 relative tolerance (3e-3 there)
  // of vertices nearby, below what the mesher can resolve; it may then end
  // the attempt with a precision failure, on at most maxAborts of the 12
  // seeds. A mesh it finishes is consistent and constrained Delaunay.
  double offset = 0.0;
  int maxAborts = 0;
};

class RandomGraphs : public ::testing::TestWithParam<Scenario> {};

TEST_P(RandomGraphs, WholeSequenceStaysConsistent) {
  const Scenario& sc = GetParam();
  int aborts = 0;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(::testing::Message() << sc.name << " seed " << seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 10.0);
    std::uniform_int_distribution<int> grid(0, 10);
    std::vector<P> pts;
    const int n = 60;
    for (int i = 0; i < n; ++i)
      pts.push_back(sc.lattice ? P{grid(rng) * 1.0, grid(rng) * 1.0} : P{u(rng), u(rng)});
    pts.push_back({-1, -1});
    pts.push_back({11, -1});
    pts.push_back({11, 11});
    pts.push_back({-1, 11});
    for (P& p : pts) p = {p.x + sc.offset, p.y - sc.offset};
    MH_Mesher m;
    m.SplitSeg = sc.splitSeg;
    m.debugChecks = true;  // every step checked, every insertion's triangles too
    try {
      const auto vs = Feed(m, pts);
      std::uniform_int_distribution<int> pick(0, n - 1);
      std::vector<std::pair<P, P>> segments;
      for (int s = 0; s < 25; ++s) {
        MH_Vertex* a = vs[pick(rng)];
        MH_Vertex* b = vs[pick(rng)];
        if (a->x == b->x && a->y == b->y) continue;
        m.insertsegment(a, b, 0);
        segments.push_back({{a->x, a->y}, {b->x, b->y}});
      }
      InsertLoop(m, vs, n, 4);
      // Every segment is a chain of subsegments (bent only by rounding at
      // crossing vertices).
      if (sc.offset == 0.0)
        for (const auto& [a, b] : segments)
          EXPECT_NEAR(CoveredLength(m, a, b), std::hypot(b.x - a.x, b.y - a.y), 1e-9);
      MH_MeshReport r = MH_CheckMesh(m);
      ASSERT_TRUE(r.ok) << "after segments: " << r.message;
      MH_MeshReport d = MH_CheckDelaunay(m);
      ASSERT_TRUE(d.ok) << "after segments: " << d.message;
      const MH_HolePoint holes[2] = {{u(rng) + sc.offset, u(rng) - sc.offset, 4},
                                     {u(rng) + sc.offset, u(rng) - sc.offset, 4}};
      m.RemoveUnwantedTriangles(holes, 2);
      r = MH_CheckMesh(m);
      ASSERT_TRUE(r.ok) << "after carving: " << r.message;
      Configure(m, 0.5);
      m.SteinerLeft = 5000;
      const double before = MeshArea(m);
      m.RefineQuality();
      r = MH_CheckMesh(m);
      ASSERT_TRUE(r.ok) << "after refinement: " << r.message;
      d = MH_CheckDelaunay(m);
      ASSERT_TRUE(d.ok) << "after refinement: " << d.message;
      // Split points round to the coordinates' last place (about 5e-7 far
      // from the origin) along some 200 units of segments.
      EXPECT_NEAR(MeshArea(m), before, 1e-9 * (1 + before) + 4e-14 * sc.offset);
    } catch (const MH_Abort& abort) {
      // Never an inconsistency: only what the arithmetic cannot resolve.
      EXPECT_EQ(abort.Reason(), MH_AbortReason::Precision) << abort.what();
      ++aborts;
    }
  }
  EXPECT_LE(aborts, sc.maxAborts);
}

INSTANTIATE_TEST_SUITE_P(Graphs, RandomGraphs,
                         ::testing::Values(Scenario{"scattered_split", false, 1},
                                           Scenario{"scattered_flip", false, 0},
                                           Scenario{"lattice_split", true, 1},
                                           Scenario{"lattice_flip", true, 0},
                                           Scenario{"lattice_split_site", true, 1, 1e6},
                                           Scenario{"lattice_flip_site", true, 0, 1e6},
                                           Scenario{"lattice_split_far", true, 1, 3e9, 4},
                                           Scenario{"lattice_flip_far", true, 0, 3e9, 4}),
                         [](const ::testing::TestParamInfo<Scenario>& i) { return std::string(i.param.name); });

}  // namespace
