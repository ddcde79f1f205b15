// Forming the Delaunay triangulation: topology, orientation, the Delaunay
// property, triangle count 2n - h - 2 and the hull's area, on seeded random
// point sets and on the small degenerate cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "MesherFixture.h"

using namespace mhtest;

namespace {

std::vector<P> Uniform(std::mt19937& rng, int n) {
  std::uniform_real_distribution<double> u(-100.0, 100.0);
  std::vector<P> pts;
  for (int i = 0; i < n; ++i) pts.push_back({u(rng), u(rng)});
  return pts;
}

std::vector<P> Clustered(std::mt19937& rng, int n) {
  std::uniform_real_distribution<double> centre(0.0, 1000.0);
  std::normal_distribution<double> spread(0.0, 0.01);
  std::vector<P> pts;
  for (int c = 0; c < 5; ++c) {
    const double cx = centre(rng), cy = centre(rng);
    for (int i = 0; i < n / 5; ++i) pts.push_back({cx + spread(rng), cy + spread(rng)});
  }
  return pts;
}

// A lattice far from the origin: every cell is cocircular, many points are
// collinear on the hull.
std::vector<P> Lattice(std::mt19937& rng, int side) {
  std::vector<P> pts;
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j) pts.push_back({1e6 + 0.5 * i, -3e5 + 0.5 * j});
  std::shuffle(pts.begin(), pts.end(), rng);
  return pts;
}

// Bands of coordinates that differ by less than the 1e-12 relative
// tolerance (nearly equal, yet distinct): half the points share a band of x,
// half a band of y. The tolerant order cannot separate such points, the
// merges need them separated.
std::vector<P> NearBands(std::mt19937& rng, int n) {
  std::uniform_real_distribution<double> u(1000.0, 1001.0);
  std::uniform_int_distribution<int> band(0, 20);
  std::vector<P> pts;
  for (int i = 0; i < n; ++i) {
    const double nearly = 1000.0 + band(rng) * 1e-10;
    pts.push_back(i % 2 ? P{nearly, u(rng)} : P{u(rng), nearly});
  }
  return pts;
}

struct SetCase {
  const char* name;
  std::vector<P> (*make)(std::mt19937&, int);
  int n;
  int16_t dwyer;
};

class TriangulateSets : public ::testing::TestWithParam<SetCase> {};

TEST_P(TriangulateSets, DelaunayWithKnownCountAndArea) {
  const SetCase& c = GetParam();
  for (uint32_t seed : {1u, 2u, 3u}) {
    std::mt19937 rng(seed);
    const std::vector<P> pts = c.make(rng, c.n);
    if (pts.size() > 10000 && seed > 1) break;  // one seed for the large sets
    SCOPED_TRACE(::testing::Message() << c.name << " seed " << seed);
    MH_Mesher m;
    m.Dwyer = c.dwyer;
    int16_t hull = 0;
    Feed(m, pts, &hull);
    const MH_MeshReport mesh = MH_CheckMesh(m);
    ASSERT_TRUE(mesh.ok) << mesh.message;
    const MH_MeshReport del = MH_CheckDelaunay(m);
    ASSERT_TRUE(del.ok) << del.message;
    size_t boundary = 0;
    const std::vector<P> ch = ConvexHull(pts, &boundary);
    size_t distinct = pts.size() - static_cast<size_t>(m.droppedCount);
    EXPECT_EQ(mesh.triangles, 2 * distinct - boundary - 2);
    EXPECT_EQ(static_cast<size_t>(hull), boundary);
    EXPECT_EQ(mesh.hullEdges, boundary);
    EXPECT_NEAR(MeshArea(m), PolygonArea(ch), 1e-9 * PolygonArea(ch));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, TriangulateSets,
    ::testing::Values(SetCase{"uniform", Uniform, 2000, 1}, SetCase{"uniform_nodwyer", Uniform, 2000, 0},
                      SetCase{"clustered", Clustered, 2000, 1}, SetCase{"lattice", Lattice, 30, 1},
                      SetCase{"lattice_nodwyer", Lattice, 30, 0},
                      SetCase{"near_bands", NearBands, 400, 1}, SetCase{"near_bands_nodwyer", NearBands, 400, 0},
                      // Large enough for the radix sort and the radix median.
                      SetCase{"uniform_large", Uniform, 70000, 1}, SetCase{"lattice_large", Lattice, 260, 1}),
    [](const ::testing::TestParamInfo<SetCase>& i) { return std::string(i.param.name); });

int LiveTriangles(MH_Mesher& m) {
  int n = 0;
  ForEachTriangle(m, [&](const MH_OTri&) { ++n; });
  return n;
}

TEST(Triangulate, SmallAndDegenerateInputs) {
  struct Case {
    const char* name;
    std::vector<P> pts;
    int triangles;
    int hull;
  };
  const Case cases[] = {
      {"two vertices", {{0, 0}, {1, 0}}, 0, 2},
      {"three collinear", {{0, 0}, {2, 2}, {1, 1}}, 0, 4},
      {"three clockwise", {{0, 0}, {0, 1}, {1, 0}}, 1, 3},
      {"four convex", {{0, 0}, {2, 0}, {2, 1}, {0, 1.5}}, 2, 4},
      {"all coincide", {{3, 3}, {3, 3}, {3, 3}}, 0, 0},
      {"one distinct after near duplicates", {{1, 1}, {1 + 1e-14, 1}, {1, 1 - 1e-14}}, 0, 0},
      {"not a number", {{0, 0}, {1, 0}, {NAN, 1}, {0, 1}}, 0, 0},
      {"infinite", {{0, 0}, {1, 0}, {1, INFINITY}, {0, 1}}, 0, 0},
      {"beyond the overflow range", {{0, 0}, {1e200, 0}, {0, 1e200}, {1, 1}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MH_Mesher m;
    int16_t hull = -1;
    Feed(m, c.pts, &hull);
    EXPECT_EQ(hull, c.hull);
    EXPECT_EQ(LiveTriangles(m), c.triangles);
    const MH_MeshReport r = MH_CheckMesh(m);
    EXPECT_TRUE(r.ok) << r.message;
    // Later steps must not fail on a triangulation without triangles.
    m.insertsegment(m.vertexPool->ItemAt(0), m.vertexPool->ItemAt(1), 0);
    m.RemoveUnwantedTriangles(nullptr, 0);
    Configure(m, 1.0);
    m.RefineQuality();
    EXPECT_TRUE(MH_CheckMesh(m).ok);
  }
}

// Every vertex of a convex set is on the hull: 33000 hull edges do not fit
// the 16-bit result, which saturates, while the count keeps the full number.
TEST(Triangulate, LongHullCountIsNotWrapped) {
  MH_Mesher m;
  std::vector<P> pts;
  for (int i = 0; i < 33000; ++i) pts.push_back({double(i), double(i) * double(i)});
  int16_t hull = 0;
  Feed(m, pts, &hull);
  EXPECT_EQ(hull, INT16_MAX);
  EXPECT_EQ(m.hullEdgeCount, 33000);
  EXPECT_EQ(LiveTriangles(m), 2 * 33000 - 33000 - 2);
}

TEST(Triangulate, ClockwiseTripleBecomesCounterClockwiseTriangle) {
  MH_Mesher m;
  const auto vs = Feed(m, {{0, 0}, {0, 1}, {1, 0}});
  std::vector<MH_OTri> tris;
  ForEachTriangle(m, [&](const MH_OTri& t) { tris.push_back(t); });
  ASSERT_EQ(tris.size(), 1u);
  EXPECT_GT(m.OrientationTest(tris[0].Org(), tris[0].Dest(), tris[0].Apex()), 0.0);
}

TEST(Triangulate, NearDuplicateIsDroppedAndCounted) {
  MH_Mesher m;
  const auto vs = Feed(m, {{0, 0}, {10, 0}, {0, 10}, {10, 10}, {10 + 1e-12, 10 - 1e-12}});
  EXPECT_EQ(m.droppedCount, 1);
  int dropped = 0;
  for (MH_Vertex* v : vs) dropped += v->type == MH_VertexDropped;
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(LiveTriangles(m), 2);
  EXPECT_TRUE(MH_CheckDelaunay(m).ok);
}

TEST(Triangulate, VertexMapNamesAnEdgeFromEachVertex) {
  std::mt19937 rng(7);
  MH_Mesher m;
  const auto vs = Feed(m, Uniform(rng, 300));
  for (MH_Vertex* v : vs) {
    if (v->type == MH_VertexDropped) continue;
    const MH_OTri h = v->AdjTri();
    ASSERT_TRUE(h.IsLive());
    EXPECT_EQ(h.Org(), v);
  }
}

}  // namespace
