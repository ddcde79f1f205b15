// Point location, incremental insertion, the undo of an insertion and vertex
// deletion.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <set>
#include <string>

#include "MesherFixture.h"
#include "mesh/delaunay/MH_Config.h"

using namespace mhtest;

namespace {

// The triangles as sorted vertex triples, for before/after comparisons.
std::multiset<std::array<const MH_Vertex*, 3>> Snapshot(MH_Mesher& m) {
  std::multiset<std::array<const MH_Vertex*, 3>> s;
  ForEachTriangle(m, [&](const MH_OTri& t) {
    std::array<const MH_Vertex*, 3> a = {t.Org(), t.Dest(), t.Apex()};
    std::sort(a.begin(), a.end());
    s.insert(a);
  });
  return s;
}

std::vector<P> Grid() {
  std::vector<P> pts;
  std::mt19937 rng(41);
  std::uniform_real_distribution<double> u(0, 10);
  for (int i = 0; i < 60; ++i) pts.push_back({u(rng), u(rng)});
  pts.push_back({0, 0});
  pts.push_back({10, 0});
  pts.push_back({10, 10});
  pts.push_back({0, 10});
  return pts;
}

TEST(Insertion, InsideAndOnTheBoundary) {
  struct Case {
    const char* name;
    P p;
    int added;      // triangles added
    int hullAdded;  // hull edges added
  };
  const Case cases[] = {{"inside", {3.3, 4.4}, 2, 0}, {"on the hull", {5.0, 0.0}, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MH_Mesher m;
    Feed(m, Grid());
    const MH_MeshReport before = MH_CheckMesh(m);
    const int32_t hull = m.hullEdgeCount;
    MH_Vertex* v = m.vertexPool->Alloc();
    v->x = c.p.x;
    v->y = c.p.y;
    MH_OTri h(m.dummyTri, 0);
    EXPECT_EQ(m.insertvertex(v, h, nullptr, 0, 0), MH_InsertResult::Inserted);
    EXPECT_EQ(h.Org(), v);
    const MH_MeshReport after = MH_CheckMesh(m);
    ASSERT_TRUE(after.ok) << after.message;
    EXPECT_TRUE(MH_CheckDelaunay(m).ok);
    EXPECT_EQ(after.triangles, before.triangles + c.added);
    EXPECT_EQ(m.hullEdgeCount, hull + c.hullAdded);
    // The same point again is a duplicate, found without sampling.
    MH_Vertex* w = m.vertexPool->Alloc();
    w->x = c.p.x;
    w->y = c.p.y * (1 + 1e-14);
    MH_OTri g(m.dummyTri, 0);
    EXPECT_EQ(m.insertvertex(w, g, nullptr, 0, 0), MH_InsertResult::DuplicateVertex);
    EXPECT_EQ(g.Org(), v);
  }
}

TEST(Insertion, PointOnASubsegmentIsQueuedByNoBisect) {
  struct Case {
    int16_t noBisect;
    bool hull;
    int queued;
  };
  const Case cases[] = {{0, false, 1}, {1, false, 1}, {2, false, 0}, {0, true, 1}, {1, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "NoBisect " << c.noBisect << (c.hull ? " hull" : " inner"));
    MH_Mesher m;
    const auto vs = Feed(m, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}});
    m.NoBisect = c.noBisect;
    if (c.hull)
      m.insertsegment(vs[0], vs[1], 0);
    else
      m.insertsegment(vs[0], vs[4], 0);
    const auto before = Snapshot(m);
    MH_Vertex* v = m.vertexPool->Alloc();
    v->x = c.hull ? 4.0 : 2.5;
    v->y = c.hull ? 0.0 : 2.5;
    MH_OTri h(m.dummyTri, 0);
    EXPECT_EQ(m.insertvertex(v, h, nullptr, 1, 0), MH_InsertResult::OnSubsegment);
    EXPECT_EQ(m.encroachedPool->LiveCount(), c.queued);
    EXPECT_EQ(Snapshot(m), before);
  }
}

// (1, 1/3) as doubles lies a rounding error off the segment (0,0)-(3,1): it
// counts as on the subsegment (a flat triangle otherwise), and splitting the
// subsegment there keeps the mesh valid. A point clearly off it is inserted.
TEST(Insertion, PointWithinRoundingOfASubsegmentIsOnIt) {
  MH_Mesher m;
  const auto vs = Feed(m, {{-1, -1}, {4, -1}, {4, 3}, {-1, 3}, {0, 0}, {3, 1}});
  m.insertsegment(vs[4], vs[5], 0);
  MH_Vertex* v = m.vertexPool->Alloc();
  v->x = 1.0;
  v->y = 1.0 / 3.0;
  ASSERT_NE(m.OrientationTest(vs[4], vs[5], v), 0.0);  // not exactly on the line
  const auto before = Snapshot(m);
  MH_OTri h(m.dummyTri, 0);
  ASSERT_EQ(m.insertvertex(v, h, nullptr, 0, 0), MH_InsertResult::OnSubsegment);
  EXPECT_EQ(Snapshot(m), before);
  const MH_OSub s = h.Subseg();
  EXPECT_EQ(m.insertvertex(v, h, &s, 0, 0), MH_InsertResult::Inserted);
  EXPECT_TRUE(MH_CheckMesh(m).ok) << MH_CheckMesh(m).message;

  MH_Vertex* off = m.vertexPool->Alloc();
  off->x = 2.0;
  off->y = 2.0 / 3.0 + 1e-9;
  MH_OTri h2(m.dummyTri, 0);
  EXPECT_EQ(m.insertvertex(off, h2, nullptr, 0, 0), MH_InsertResult::Inserted);
  EXPECT_TRUE(MH_CheckMesh(m).ok) << MH_CheckMesh(m).message;
}

TEST(Insertion, UndoRestoresTheTriangulation) {
  std::mt19937 rng(43);
  std::uniform_real_distribution<double> u(0.01, 9.99);
  MH_Mesher m;
  const auto vs = Feed(m, Grid());
  m.insertsegment(vs[60], vs[61], 0);
  m.qualityPhase = 1;
  for (int i = 0; i < 40; ++i) {
    const auto before = Snapshot(m);
    MH_Vertex* v = m.vertexPool->Alloc();
    v->x = i == 0 ? 5.0 : u(rng);  // the first on the hull subsegment's edge
    v->y = i == 0 ? 1e-9 : u(rng);
    MH_OTri h(m.dummyTri, 0);
    const MH_InsertResult r = m.insertvertex(v, h, nullptr, 0, 0);
    ASSERT_EQ(r, MH_InsertResult::Inserted);
    m.UndoFlips();
    EXPECT_EQ(m.flipTop, nullptr);
    m.vertexPool->Release(v);
    const MH_MeshReport rep = MH_CheckMesh(m);
    ASSERT_TRUE(rep.ok) << rep.message;
    ASSERT_EQ(Snapshot(m), before) << "insertion " << i;
  }
}

TEST(Insertion, DeleteRestoresADelaunayCavity) {
  std::mt19937 rng(47);
  std::uniform_real_distribution<double> u(1, 9);
  MH_Mesher m;
  Feed(m, Grid());
  for (int i = 0; i < 30; ++i) {
    const MH_MeshReport before = MH_CheckMesh(m);
    MH_Vertex* v = m.vertexPool->Alloc();
    v->x = u(rng);
    v->y = u(rng);
    v->type = MH_VertexRefinement;
    MH_OTri h(m.dummyTri, 0);
    ASSERT_EQ(m.insertvertex(v, h, nullptr, 0, 0), MH_InsertResult::Inserted);
    uint32_t degree = 1;
    for (MH_OTri c = h.OrgNext(); !c.Equals(h); c.ToOrgNext()) ++degree;
    m.deletevertex(h);
    const MH_MeshReport after = MH_CheckMesh(m);
    ASSERT_TRUE(after.ok) << after.message << " degree " << degree;
    EXPECT_EQ(after.triangles, before.triangles);
    const MH_MeshReport d = MH_CheckDelaunay(m);
    ASSERT_TRUE(d.ok) << d.message << " degree " << degree;
    EXPECT_TRUE(v->IsFree());
  }
}

// Deleting a hull vertex has no closed cavity: the attempt ends (it used to
// turn in outer space for ever without the trace).
TEST(Insertion, DeletingABoundaryVertexAborts) {
  MH_Mesher m;
  const auto vs = Feed(m, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}});
  MH_OTri h = vs[0]->AdjTri();
  ASSERT_EQ(h.Org(), vs[0]);
  EXPECT_THROW(m.deletevertex(h), MH_Abort);
}

TEST(Insertion, FlipAndUnflipAreInverse) {
  MH_Mesher m;
  Feed(m, {{0, 0}, {4, 0}, {4, 3}, {0, 3.5}});
  MH_OTri diag;
  ForEachTriangle(m, [&](const MH_OTri& t) {
    for (int16_t o = 0; o < 3; ++o)
      if (MH_OTri(t.tri, o).Opposite().tri != m.dummyTri) diag = MH_OTri(t.tri, o);
  });
  const auto before = Snapshot(m);
  MH_OTri h = diag;
  m.flip(h);
  EXPECT_TRUE(MH_CheckMesh(m).ok);
  EXPECT_NE(Snapshot(m), before);
  m.unflip(h);
  EXPECT_TRUE(MH_CheckMesh(m).ok);
  EXPECT_EQ(Snapshot(m), before);
}

TEST(Insertion, LocationOnEdgeAndByDirection) {
  MH_Mesher m;
  const auto vs = Feed(m, {{0, 0}, {4, 0}, {2, 2}, {2, -2}});
  // A point exactly on the interior edge (2,-2)-(2,2) or (0,0)-(4,0).
  MH_Vertex p(2, 0);
  MH_OTri h(m.dummyTri, 0);
  h = h.Opposite();
  const MH_LocateResult r = m.FindTriangleNear(&p, h);
  EXPECT_EQ(r, MH_LocateResult::OnEdge);
  // finddirection reports a point on the line of origin and apex.
  MH_OTri e = vs[0]->AdjTri();
  MH_Vertex far(8, 0);
  const MH_Direction dir = m.finddirection(e, &far);
  EXPECT_NE(dir, MH_Direction::Inside);
}

// A point beyond a hull edge lies outside the triangulation: located from
// that edge (the nearest origin), it is OutsideMesh with the handle still on
// the edge, not a walk through outer space; a walk from outer space or from
// a triangle that is gone finds nothing.
TEST(Insertion, LocationBeyondAHullEdgeIsOutside) {
  MH_Mesher m;
  Feed(m, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 4}});
  // Every hull edge, seen from inside.
  std::vector<MH_OTri> hull;
  const MH_OTri first = MH_OTri(m.dummyTri, 0).Opposite();
  MH_OTri h = first;
  do {
    hull.push_back(h);
    h.ToNext();
    for (MH_OTri next = h.OrgPrev(); next.tri != m.dummyTri; next = h.OrgPrev()) h = next;
  } while (!h.Equals(first) && hull.size() < 10);
  ASSERT_EQ(hull.size(), 4u);
  for (const MH_OTri& edge : hull) {
    const MH_Vertex *o = edge.Org(), *d = edge.Dest();
    // Just beyond the edge, next to its origin, and beyond its middle.
    const double nx = d->y - o->y, ny = o->x - d->x;  // outward, length 10
    for (const double t : {1e-9, 0.01, 0.5}) {
      MH_Vertex p(o->x + t * (d->x - o->x) + 1e-3 * nx, o->y + t * (d->y - o->y) + 1e-3 * ny);
      MH_OTri at = edge;
      EXPECT_EQ(m.FindTriangleNear(&p, at), MH_LocateResult::OutsideMesh) << p.x << ", " << p.y;
      EXPECT_TRUE(at.IsLive());
    }
  }
  MH_Vertex p(5, 5);
  MH_OTri space(m.dummyTri, 0);
  EXPECT_EQ(m.SearchPoint(&p, space, 0), MH_LocateResult::NoLocation);
  MH_OTri gone(m.trianglePool->Alloc(), 0);
  EXPECT_EQ(m.SearchPoint(&p, gone, 0), MH_LocateResult::NoLocation);
}

}  // namespace

namespace {

// A flip across the boundary or a subsegment is refused by ending the
// attempt, the same with the trace open or closed (it used to be refused
// only while the trace was open, and went through otherwise).
TEST(Insertion, FlipAcrossBoundaryOrSubsegmentAbortsWithOrWithoutTrace) {
  char dirName[] = "/tmp/mh_flip_XXXXXX";
  ASSERT_NE(mkdtemp(dirName), nullptr);
  for (bool traced : {false, true}) {
    SCOPED_TRACE(traced ? "trace open" : "trace closed");
    MH_GlobalConfig.Clear();
    if (traced) {
      MH_GlobalConfig.MonitorFile = MH_MonitorTrace;
      MH_GlobalConfig.MonitorDirectory = dirName;
    }
    MH_Mesher m;
    ASSERT_EQ(m.trace.IsOpen(), traced);
    const auto vs = Feed(m, {{0, 0}, {4, 0}, {4, 3}, {0, 3.5}});
    m.insertsegment(vs[0], vs[2], 0);  // the diagonal becomes a subsegment
    MH_OTri hull, diagonal;
    ForEachTriangle(m, [&](const MH_OTri& t) {
      for (int16_t o = 0; o < 3; ++o) {
        const MH_OTri e(t.tri, o);
        (e.Opposite().tri == m.dummyTri ? hull : diagonal) = e;
      }
    });
    const auto before = Snapshot(m);
    for (MH_OTri e : {hull, diagonal}) {
      for (bool inverse : {false, true}) {
        try {
          inverse ? m.unflip(e) : m.flip(e);
          ADD_FAILURE() << "no abort";
        } catch (const MH_Abort& abort) {
          EXPECT_EQ(abort.Reason(), MH_AbortReason::Inconsistent);
        }
        EXPECT_EQ(Snapshot(m), before);
      }
    }
  }
  MH_GlobalConfig.Clear();
  EXPECT_EQ(std::system((std::string("rm -rf ") + dirName).c_str()), 0);
}

// The debug switch: MH_CheckMesh after each step ends an attempt whose
// triangulation is broken; without it the same step goes on.
TEST(Insertion, DebugChecksCatchABrokenTriangulation) {
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "checks on" : "checks off");
    MH_Mesher m;
    m.debugChecks = debug;
    const auto vs = Feed(m, {{0, 0}, {4, 0}, {4, 3}, {0, 3.5}, {2, 1}});
    m.debugChecks = false;
    InsertLoop(m, vs, 0, 4);
    m.debugChecks = debug;
    MH_OTri t = vs[4]->AdjTri();
    t.SetOrg(vs[1]);  // a corrupt corner: a triangle turns clockwise
    try {
      m.RemoveUnwantedTriangles(nullptr, 0);
      EXPECT_FALSE(debug) << "no abort";
    } catch (const MH_Abort& abort) {
      EXPECT_TRUE(debug);
      EXPECT_EQ(abort.Reason(), MH_AbortReason::CheckFailed);
      EXPECT_STREQ(abort.Where(), "RemoveUnwantedTriangles");
    }
  }
  // A sound meshing passes every check.
  MH_Mesher m;
  m.debugChecks = true;
  const auto vs = Feed(m, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {3, 3}, {7, 6}});
  InsertLoop(m, vs, 0, 4);
  m.insertsegment(vs[4], vs[5], 0);
  m.RemoveUnwantedTriangles(nullptr, 0);
  Configure(m, 0.5);
  EXPECT_NO_THROW(m.RefineQuality());
}

}  // namespace
