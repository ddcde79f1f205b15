// Quality refinement: the area and angle bounds after refinement, the
// encroachment rules, segment split positions, the priority queues and the
// vertex budget.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "MesherFixture.h"
#include "mesh/delaunay/MH_Config.h"

using namespace mhtest;

namespace {

constexpr double kPi = 3.14159265358979323846;

int CountType(MH_Mesher& m, int16_t type) {
  int n = 0;
  for (uint32_t i = 0; i < m.vertexPool->Count(); ++i) n += m.vertexPool->ItemAt(i)->type == type;
  return n;
}

// Square [0, 10]^2 with `holes` circular holes of radius 1 polygonised with
// `sides` sides; returns the region's exact area.
double SquareWithCircularHoles(MH_Mesher& m, int holesPerSide, int sides) {
  std::vector<P> pts = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  std::vector<MH_HolePoint> holePoints;
  const double pitch = 10.0 / holesPerSide;
  double area = 100.0;
  for (int i = 0; i < holesPerSide; ++i)
    for (int j = 0; j < holesPerSide; ++j) {
      const double cx = pitch * (i + 0.5), cy = pitch * (j + 0.5), r = 0.3 * pitch;
      for (int k = 0; k < sides; ++k)
        pts.push_back({cx + r * std::cos(2 * kPi * k / sides), cy + r * std::sin(2 * kPi * k / sides)});
      holePoints.push_back({cx, cy, 4});
      area -= 0.5 * sides * r * r * std::sin(2 * kPi / sides);
    }
  const auto vs = Feed(m, pts);
  InsertLoop(m, vs, 0, 4);
  for (size_t h = 0; h < holePoints.size(); ++h) InsertLoop(m, vs, 4 + h * sides, sides);
  m.RemoveUnwantedTriangles(holePoints.data(), static_cast<uint32_t>(holePoints.size()));
  return area;
}

// A triangle below the angle bound is allowed only where the refinement
// deliberately leaves it: its shortest edge joins two segment-splitting
// vertices (the small-input-angle rule).
bool Exempt(const MH_OTri& t) {
  const MH_Vertex* p[3] = {t.Org(), t.Dest(), t.Apex()};
  double best = 1e300;
  int bi = 0;
  for (int i = 0; i < 3; ++i) {
    const MH_Vertex *a = p[(i + 1) % 3], *b = p[(i + 2) % 3];
    const double l = (a->x - b->x) * (a->x - b->x) + (a->y - b->y) * (a->y - b->y);
    if (l < best) best = l, bi = i;
  }
  return p[(bi + 1) % 3]->type == MH_VertexSegmentSplit && p[(bi + 2) % 3]->type == MH_VertexSegmentSplit;
}

struct QualityCase {
  const char* name;
  int holesPerSide;
  int sides;
  double maxArea;
  double minAngle;
};

class QualityMesh : public ::testing::TestWithParam<QualityCase> {};

TEST_P(QualityMesh, BoundsHoldAndRegionIsCovered) {
  const QualityCase& c = GetParam();
  MH_Mesher m;
  const double area = SquareWithCircularHoles(m, c.holesPerSide, c.sides);
  Configure(m, c.maxArea, c.minAngle);
  m.RefineQuality();
  ASSERT_GT(m.SteinerLeft, 0) << "budget ran out";
  const MH_MeshReport r = MH_CheckMesh(m);
  ASSERT_TRUE(r.ok) << r.message;
  const MH_MeshReport d = MH_CheckDelaunay(m);
  EXPECT_TRUE(d.ok) << d.message;
  EXPECT_NEAR(MeshArea(m), area, 1e-9 * area);
  int small = 0;
  ForEachTriangle(m, [&](const MH_OTri& t) {
    const MH_Vertex *a = t.Org(), *b = t.Dest(), *e = t.Apex();
    const double ta = 0.5 * ((b->x - a->x) * (e->y - a->y) - (b->y - a->y) * (e->x - a->x));
    EXPECT_LE(ta, c.maxArea * (1 + 1e-9));
    if (MinAngleDeg(t) < c.minAngle - 1e-6 && !Exempt(t)) ++small;
    EXPECT_FALSE(m.HasErrAngle(t));
  });
  EXPECT_EQ(small, 0);
  EXPECT_GT(CountType(m, MH_VertexRefinement), 0);
}

INSTANTIATE_TEST_SUITE_P(Regions, QualityMesh,
                         ::testing::Values(QualityCase{"plain_square", 0, 0, 2.0, 25.0},
                                           QualityCase{"four_holes", 2, 16, 0.5, 25.0},
                                           QualityCase{"sixteen_holes", 4, 16, 0.2, 28.0},
                                           QualityCase{"angle_mostly", 2, 12, 20.0, 30.0},
                                           // Short boundary edges beside a coarse bound.
                                           QualityCase{"fine_arcs", 2, 400, 5.0, 25.0}),
                         [](const ::testing::TestParamInfo<QualityCase>& i) { return std::string(i.param.name); });

TEST(Refine, SmallInputAngleTerminates) {
  // Two segments meeting at about 5.7 degrees at the origin.
  MH_Mesher m;
  const auto vs = Feed(m, {{0, 0}, {10, 0}, {10, 1}, {-2, 3}});
  InsertLoop(m, vs, 0, 4);
  m.RemoveUnwantedTriangles(nullptr, 0);
  Configure(m, 0.5);
  m.SteinerLeft = 20000;
  m.RefineQuality();
  EXPECT_GT(m.SteinerLeft, 0);
  EXPECT_TRUE(MH_CheckMesh(m).ok);
  EXPECT_NEAR(MeshArea(m), 0.5 * 10 * 1 + 0.5 * (10 * 3 - 1 * -2), 1e-9);
}

TEST(Refine, WithoutFixedAreaOnlyEncroachedSubsegmentsSplit) {
  MH_Mesher m;
  const double area = SquareWithCircularHoles(m, 1, 8);
  Configure(m, 0.01, 25.0, /*fixedArea=*/0);
  m.RefineQuality();
  EXPECT_EQ(CountType(m, MH_VertexRefinement), 0);
  EXPECT_TRUE(MH_CheckMesh(m).ok);
  EXPECT_NEAR(MeshArea(m), area, 1e-9);
}

TEST(Refine, BudgetOfOneStopsAfterOnePoint) {
  MH_Mesher m;
  SquareWithCircularHoles(m, 0, 0);
  Configure(m, 0.1);
  m.SteinerLeft = 1;
  m.RefineQuality();
  EXPECT_EQ(m.SteinerLeft, 0);
  EXPECT_EQ(CountType(m, MH_VertexRefinement) + CountType(m, MH_VertexSegmentSplit), 1);
  EXPECT_TRUE(MH_CheckMesh(m).ok);
}

// One subsegment (0,0)-(2,0) with a single triangle whose apex sees it under
// the given angle.
struct ApexCase {
  double apexAngleDeg;
  int16_t conformDel;
  int16_t noBisect;
  int16_t encroached;
  int queued;
};

TEST(Refine, EncroachmentByLensOrCircle) {
  const ApexCase cases[] = {
      {90.0, 0, 0, 0, 0}, {90.0, 1, 0, 0, 0},   // a right angle never encroaches
      {120.0, 0, 0, 0, 0}, {120.0, 1, 0, 1, 1}, // inside the circle, outside the lens
      {131.0, 0, 0, 1, 1}, {150.0, 0, 0, 1, 1},
      {150.0, 0, 1, 1, 0}, {150.0, 0, 2, 1, 0}, // hull subsegment: not queued
  };
  for (const ApexCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.apexAngleDeg << " deg, ConformDel " << c.conformDel
                                      << ", NoBisect " << c.noBisect);
    MH_Mesher m;
    const double h = 1.0 / std::tan(c.apexAngleDeg * kPi / 360.0);
    const auto vs = Feed(m, {{0, 0}, {2, 0}, {1, h}});
    m.insertsegment(vs[0], vs[1], 0);
    Configure(m, 1.0);
    m.ConformDel = c.conformDel;
    m.NoBisect = c.noBisect;
    ASSERT_EQ(m.subsegPool->Count(), 1u);
    const MH_OSub s(m.subsegPool->ItemAt(0), 0);
    const int16_t enc = m.TestSubsegEncroached(s);
    EXPECT_EQ(enc != 0, c.encroached != 0);
    EXPECT_EQ(m.encroachedPool->LiveCount(), c.queued);
  }
}

TEST(Refine, ShortSubsegmentIsNeverEncroached) {
  MH_Mesher m;
  const auto vs = Feed(m, {{0, 0}, {1e-4, 0}, {5e-5, 1e-6}});
  m.insertsegment(vs[0], vs[1], 0);
  Configure(m, 1.0);  // minArea 1e-7 > squared length 1e-8
  const MH_OSub s(m.subsegPool->ItemAt(0), 0);
  const int forward = m.TestSubsegEncroached(s);
  const int backward = m.TestSubsegEncroached(s.Reverse());
  EXPECT_EQ(forward | backward, 0);
}

TEST(Refine, SegmentMeetingAnotherSplitsAtPowerOfTwo) {
  // Subsegment (0,0)-(10,0) meets segment (0,0)-(3,1); the apex (3,1) sees
  // it under about 153 degrees.
  MH_Mesher m;
  const auto vs = Feed(m, {{0, 0}, {10, 0}, {3, 1}});
  m.insertsegment(vs[0], vs[1], 0);
  m.insertsegment(vs[0], vs[2], 0);
  Configure(m, 100.0, 25.0, 0);
  m.RefineQuality();
  ASSERT_EQ(CountType(m, MH_VertexSegmentSplit), 1);
  for (uint32_t i = 0; i < m.vertexPool->Count(); ++i) {
    const MH_Vertex* v = m.vertexPool->ItemAt(i);
    if (v->type != MH_VertexSegmentSplit) continue;
    EXPECT_EQ(v->x, 4.0);
    EXPECT_EQ(v->y, 0.0);
  }
}

TEST(Refine, QueueNumbersByKey) {
  struct Case {
    double key;
    int queue;
  };
  const Case cases[] = {{1, 2047}, {2, 2046}, {4, 2044}, {8, 2042}, {0.25, 2051},
                        {std::ldexp(1.0, 1000), 48}, {std::ldexp(1.0, -1000), 4047},
                        // outside the range: clamped
                        {std::ldexp(1.0, -1070), 4095}, {0.0, 4095},
                        {std::numeric_limits<double>::infinity(), 0}};
  MH_Mesher m;
  const auto vs = Feed(m, {{0, 0}, {1, 0}, {0, 1}});
  MH_OTri t;
  ForEachTriangle(m, [&](const MH_OTri& x) { t = x; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    MH_BadTriang rec;
    rec.Set(t, c.key, t.Org(), t.Dest(), t.Apex());
    m.PushBadTriangle(&rec);
    EXPECT_EQ(m.topQueue, c.queue);
    EXPECT_EQ(m.PopBadTriangle(), &rec);
    EXPECT_EQ(m.topQueue, -1);
  }
  // Higher queues (shorter edges) come out first; one queue is first in,
  // first out.
  MH_BadTriang a, b, c2;
  a.Set(t, 4.0, t.Org(), t.Dest(), t.Apex());
  b.Set(t, 1.0, t.Org(), t.Dest(), t.Apex());
  c2.Set(t, 4.0, t.Org(), t.Dest(), t.Apex());
  m.PushBadTriangle(&a);
  m.PushBadTriangle(&b);
  m.PushBadTriangle(&c2);
  EXPECT_EQ(m.PopBadTriangle(), &b);
  EXPECT_EQ(m.PopBadTriangle(), &a);
  EXPECT_EQ(m.PopBadTriangle(), &c2);
  EXPECT_EQ(m.PopBadTriangle(), nullptr);
}

TEST(Refine, TriangleQualityTestAgainstAreaAndAngle) {
  struct Case {
    const char* name;
    std::vector<P> tri;
    int16_t fixedArea;
    double maxArea;
    bool queued;
  };
  // A triangle with a 20 degree smallest angle and area 0.171.
  const double h = std::tan(20.0 * kPi / 180.0);
  const Case cases[] = {
      {"large and well shaped", {{0, 0}, {2, 0}, {1, 1.7}}, 1, 1.0, true},
      {"small and well shaped", {{0, 0}, {2, 0}, {1, 1.7}}, 1, 2.0, false},
      {"20 degrees", {{0, 0}, {1, 0}, {1, h}}, 1, 10.0, true},
      {"20 degrees, area below minArea", {{0, 0}, {1, 0}, {1, h}}, 1, 1e7, false},
      {"20 degrees without FixedArea", {{0, 0}, {1, 0}, {1, h}}, 0, 10.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MH_Mesher m;
    Feed(m, c.tri);
    Configure(m, c.maxArea, 25.0, c.fixedArea);
    m.ListBadTriangles();
    EXPECT_EQ(m.badTrianglePool->LiveCount() > 0, c.queued);
  }
}

TEST(Refine, CircumcentreAndOffCentre) {
  MH_Mesher m;
  const auto vs = Feed(m, {{0, 0}, {4, 0}, {0, 3}});
  MH_Vertex c;
  double xi, eta;
  Configure(m, 1.0);
  m.offCentreFactor = 0;
  m.ComputeCircumcentre(vs[0], vs[1], vs[2], &c, xi, eta, 1);
  EXPECT_DOUBLE_EQ(c.x, 2.0);  // the hypotenuse's midpoint
  EXPECT_DOUBLE_EQ(c.y, 1.5);
  // A skinny triangle gets the off-centre on the bisector of its shortest
  // edge, closer than the circumcentre.
  Configure(m, 1.0);
  MH_Vertex o(0, 0), d(1, 0), a(20, 0.5);
  m.ComputeCircumcentre(&o, &d, &a, &c, xi, eta, 1);
  EXPECT_NEAR(c.x, 0.5, 1e-12);
  EXPECT_NEAR(c.y, m.offCentreFactor, 1e-12);
}

}  // namespace

namespace {

// A circumcentre that rounds onto a vertex of its triangle is dropped and
// refinement goes on, whether or not the trace is open.
TEST(Refine, CircumcentreOnAnExistingVertexIsDroppedWithOrWithoutTrace) {
  char dirName[] = "/tmp/mh_refine_XXXXXX";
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
    Feed(m, {{0, 0}, {10, 0}, {0, 1}});
    Configure(m, 1.0);
    m.quantum = 10.0;  // the circumcentre (5, 0.5) rounds onto (10, 0)
    MH_OTri t;
    ForEachTriangle(m, [&](const MH_OTri& x) { t = x; });
    MH_BadTriang* rec = m.badTrianglePool->Alloc();
    rec->Set(t, 1.0, t.Org(), t.Dest(), t.Apex());
    const uint32_t live = static_cast<uint32_t>(m.vertexPool->LiveCount());
    EXPECT_NO_THROW(m.SplitAtCircumcentre(rec));
    EXPECT_EQ(static_cast<uint32_t>(m.vertexPool->LiveCount()), live);
    EXPECT_EQ(MH_CheckMesh(m).triangles, 1u);
  }
  MH_GlobalConfig.Clear();
  std::string cmd = std::string("rm -rf ") + dirName;
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace

namespace {

// NoBisect 1 (the driver's first attempt): boundary segments (a triangle on
// one side only) are never split, so circumcentres that would encroach them
// are withdrawn; NoBisect 0 splits them. Either way the mesh stays
// consistent and covers the region.
TEST(Refine, NoBisectKeepsBoundarySegmentsWhole) {
  for (int16_t noBisect : {0, 1}) {
    SCOPED_TRACE(::testing::Message() << "NoBisect " << noBisect);
    MH_Mesher m;
    const auto vs = Feed(m, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {2, 5}, {8, 5}});
    InsertLoop(m, vs, 0, 4);
    m.insertsegment(vs[4], vs[5], 0);
    m.RemoveUnwantedTriangles(nullptr, 0);
    Configure(m, 0.3);
    m.NoBisect = noBisect;
    m.RefineQuality();
    const MH_MeshReport r = MH_CheckMesh(m);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_NEAR(MeshArea(m), 100.0, 1e-9);
    int boundarySplits = 0;
    for (uint32_t i = 0; i < m.vertexPool->Count(); ++i) {
      const MH_Vertex* v = m.vertexPool->ItemAt(i);
      if (v->type == MH_VertexSegmentSplit && (v->x == 0 || v->x == 10 || v->y == 0 || v->y == 10))
        ++boundarySplits;
    }
    if (noBisect)
      EXPECT_EQ(boundarySplits, 0);
    else
      EXPECT_GT(boundarySplits, 0);
  }
}

}  // namespace

namespace {

// A circumcentre inside the lens of a subsegment is withdrawn (its insertion
// undone); the triangles it made while it stood must not be queued. They
// were, and with recycled vertices and triangles matching the stale records
// the queues grew without end.
TEST(Refine, WithdrawnPointQueuesNothing) {
  for (double height : {0.05, 5.0}) {  // inside the lens of (0,0)-(10,0), and at the centre
    SCOPED_TRACE(height);
    MH_Mesher m;
    const auto vs = Feed(m, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    InsertLoop(m, vs, 0, 4);
    m.RemoveUnwantedTriangles(nullptr, 0);
    Configure(m, 0.5);
    m.NoBisect = 0;
    m.qualityPhase = 1;
    MH_Vertex* v = m.vertexPool->Alloc();
    v->x = 5.0;
    v->y = height;
    v->type = MH_VertexRefinement;
    MH_OTri start(m.dummyTri, 0);
    const MH_InsertResult r = m.insertvertex(v, start, nullptr, 1, 1);
    if (height < 1) {
      EXPECT_EQ(r, MH_InsertResult::EncroachesSubseg);
      EXPECT_EQ(m.badTrianglePool->LiveCount(), 0);
      m.UndoFlips();
      EXPECT_EQ(MH_CheckMesh(m).triangles, 2u);
    } else {
      EXPECT_EQ(r, MH_InsertResult::Inserted);
      EXPECT_GT(m.badTrianglePool->LiveCount(), 0);  // the new triangles are far above 0.5
    }
    EXPECT_TRUE(MH_CheckMesh(m).ok);
  }
}

// The point budget bounds every path that adds a vertex: refinement stops
// at it, and segment insertion that would need more points ends the
// attempt instead of growing.
TEST(Refine, PointBudgetBoundsEveryPath) {
  {
    MH_Mesher m;
    SquareWithCircularHoles(m, 2, 16);
    Configure(m, 0.001);
    const int32_t vertices = m.vertexPool->LiveCount();
    m.SteinerLeft = 300;
    m.RefineQuality();
    EXPECT_EQ(m.SteinerLeft, 0);
    EXPECT_LE(m.vertexPool->LiveCount(), vertices + 300);
    EXPECT_TRUE(MH_CheckMesh(m).ok);
  }
  {
    // A segment past a row of points close to it needs splits.
    MH_Mesher m;
    std::vector<P> pts = {{0, 0}, {10, 0}};
    for (int k = 1; k < 10; ++k) pts.push_back({double(k), 0.01 * (k % 2 ? 1 : -1)});
    const auto vs = Feed(m, pts);
    m.SteinerLeft = 2;
    try {
      m.insertsegment(vs[0], vs[1], 0);
      ADD_FAILURE() << "no abort";
    } catch (const MH_Abort& abort) {
      EXPECT_EQ(abort.Reason(), MH_AbortReason::PointBudgetSpent);
    }
    EXPECT_EQ(m.SteinerLeft, 0);
  }
}

}  // namespace
