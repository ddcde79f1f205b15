/*
 * Tests how MH_Driver builds and drives a mesher. CreateMesher sets split, bisection, area and
 * point-budget settings from the previous attempt's outcome, the flags and the budget, and derives
 * area and angle limits. InsertVertices and InsertSegments feed only some node kinds and skip
 * unusable segments. ExtractResult either reports caught border nodes or, when the global monitor
 * setting accepts imperfect results, returns every triangle. The last test checks that the monitor
 * input file written during TriangulateNodes appears only when both the monitor bit and a monitor
 * directory are set.
 */
#include "mesh/delaunay/MH_Driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "mesh/delaunay/MH_Config.h"
#include "mesh/delaunay/MH_Mesher.h"
#include "mesh/delaunay/MH_RegularMesh.h"

namespace {

TEST(MesherAdaptor, SettingsFollowThePreviousOutcome) {
  // Each row is one attempt: its inputs (previous outcome, flags, budget, input share) and the
  // mesher settings expected back; inputShare defaults to 0.
  struct Case {
    MH_AttemptKind previous;
    int16_t flags;
    uint32_t budget;
    int16_t splitSeg, noBisect, fixedArea;
    int32_t steiner;
    uint32_t inputShare = 0;
  };
  // Budgets are traced through the rows: 10000 gives 2500, while 15000 and 20000 are kept. A share
  // of 640 is then added, giving 2500 + 640 = 3140 or 20640. A share of UINT32_MAX is expected to
  // yield INT32_MAX, so the sum is held at the int32 limit.
  const Case cases[] = {
      {MH_AttemptKind::First, 0, 10000, 1, 1, 1, 2500},  // small budgets become 2,500
      {MH_AttemptKind::First, 0, 15000, 1, 1, 1, 15000},
      {MH_AttemptKind::AfterSplitBorder, 0, 20000, 1, 1, 1, 20000},  // refined again
      {MH_AttemptKind::AfterSmallAngles, 0, 20000, 1, 0, 1, 20000},  // bisection allowed
      {MH_AttemptKind::TriangulationOnly, 0, 10000, 1, 1, 1, 2500},
      {MH_AttemptKind::First, 1, 20000, 0, 1, 0, 20000},  // conservative mode
      {MH_AttemptKind::AfterSmallAngles, 1, 20000, 0, 1, 0, 20000},
      // The input's share comes on top, also of a small budget.
      {MH_AttemptKind::First, 0, 10000, 1, 1, 1, 2500 + 640, 640},
      {MH_AttemptKind::AfterSmallAngles, 0, 20000, 1, 0, 1, 20640, 640},
      {MH_AttemptKind::First, 0, 20000, 1, 1, 1, INT32_MAX, UINT32_MAX},
  };
  for (const Case& c : cases) {
    MH_Driver adaptor;
    adaptor.flags = c.flags;
    adaptor.CreateMesher(c.previous, c.budget, c.inputShare);
    const MH_Mesher* m = adaptor.Mesher();
    ASSERT_NE(m, nullptr);
    // Labels any failure below with the row's previous outcome and flags.
    SCOPED_TRACE(testing::Message() << "previous " << int(c.previous) << " flags " << c.flags);

    EXPECT_EQ(m->SplitSeg, c.splitSeg);
    EXPECT_EQ(m->NoBisect, c.noBisect);
    EXPECT_EQ(m->FixedArea, c.fixedArea);
    EXPECT_EQ(m->SteinerLeft, c.steiner);
    EXPECT_EQ(m->MinAngle, 25.0);
    EXPECT_EQ(m->ErrAngle, 10.0);
    // A caught border node keeps the bisection freedom of the attempt before.
    if (c.previous == MH_AttemptKind::AfterSmallAngles && c.flags == 0) {
      // The same adaptor builds a second mesher right after the AfterSmallAngles one, so this
      // checks what carries over between attempts.
      adaptor.CreateMesher(MH_AttemptKind::AfterSplitBorder, c.budget);
      EXPECT_EQ(adaptor.Mesher()->NoBisect, 0);
    }
  }
}

// The area bound is areaFactor * size², here 0.45 * 2 * 2 = 1.8. The lower bound is 1e-7 of that,
// 1.8e-7. The angle limits are squared cosines: cos²25° ≈ 0.82139 and cos²10° ≈ 0.96985.
TEST(MesherAdaptor, DerivedLimits) {
  MH_Driver adaptor;
  adaptor.size = 2.0;
  adaptor.areaFactor = 0.45;
  adaptor.quantum = 1e-11;
  adaptor.CreateMesher(MH_AttemptKind::First, 20000);
  const MH_Mesher& m = *adaptor.Mesher();
  EXPECT_DOUBLE_EQ(m.maxArea, 1.8);
  EXPECT_DOUBLE_EQ(m.minArea, 1.8e-7);
  const double c = std::cos(25.0 * M_PI / 180.0);
  EXPECT_NEAR(m.minAngleCos2, c * c, 1e-15);
  EXPECT_NEAR(m.minAngleCos2, 0.82139, 1e-5);
  EXPECT_NEAR(m.errAngleCos2, 0.96985, 1e-5);
  EXPECT_NEAR(m.offCentreFactor, 2.1426, 1e-4);
  EXPECT_EQ(m.quantum, 1e-11);
}

// Nodes of `mesh` at the given points, all of one kind.
void AddNodes(MH_RegularMesh& mesh, const std::vector<std::pair<double, double>>& pts, int16_t kind) {
  for (auto [x, y] : pts) {
    MH_Node n(x, y, 0);
    n.kind = kind;
    mesh.nodes.Add(n);
  }
}

// No CreateMesher call precedes the steps, so each reports that nothing was fed or that there is
// no mesher, and no node gets a vertex link.
TEST(MesherAdaptor, WithoutAMesherEveryStepAnswersOne) {
  MH_RegularMesh mesh;
  AddNodes(mesh, {{0, 0}, {1, 0}, {0, 1}}, MH_KindInput);
  MH_Driver adaptor;
  EXPECT_EQ(adaptor.InsertVertices(mesh.nodes), MH_Feed::NotFed);
  EXPECT_EQ(adaptor.InsertSegments(mesh.segments, mesh), MH_Feed::NotFed);
  EXPECT_EQ(adaptor.ExtractResult(mesh.elements, mesh.nodes), MH_Extraction::NoMesher);
  EXPECT_EQ(mesh.nodes.At(0).vertex, nullptr);
}

// Input, fixed and border nodes are fed; lattice and plain nodes are not.
TEST(MesherAdaptor, FeedsOnlyNodesMeantForTheMesher) {
  MH_RegularMesh mesh;
  AddNodes(mesh, {{0, 0}, {1, 0}}, MH_KindInput);
  AddNodes(mesh, {{0.5, 0.5}}, MH_KindLattice);
  AddNodes(mesh, {{0.2, 0.9}}, MH_KindPlain);
  MH_Driver adaptor;
  adaptor.CreateMesher(MH_AttemptKind::TriangulationOnly, 10000);
  // At this point only the two input nodes qualify, so feeding fails.
  EXPECT_EQ(adaptor.InsertVertices(mesh.nodes), MH_Feed::NotFed);  // two fed nodes are too few

  AddNodes(mesh, {{0, 1}}, MH_KindFixed);
  AddNodes(mesh, {{1, 1}}, MH_KindBorder);
  // A fresh mesher is created before feeding the now five qualifying nodes again.
  adaptor.CreateMesher(MH_AttemptKind::TriangulationOnly, 10000);
  ASSERT_EQ(adaptor.InsertVertices(mesh.nodes), MH_Feed::Fed);
  // Each fed node must link to a vertex that points back to the node's index and carries its x
  // coordinate; every other node keeps a null link.
  for (uint32_t k = 0; k < mesh.nodes.Count(); ++k) {
    const MH_Node& n = mesh.nodes.At(k);
    const bool fed = n.kind == MH_KindInput || n.kind == MH_KindFixed || n.kind == MH_KindBorder;
    ASSERT_EQ(n.vertex != nullptr, fed) << k;
    if (fed) {
      EXPECT_EQ(n.vertex->nodeIndex, int32_t(k));
      EXPECT_EQ(n.vertex->x, n.x);
    }
  }
}

TEST(MesherAdaptor, SegmentsWithUnfedOrCoincidentEndsAreSkipped) {
  MH_RegularMesh mesh;
  AddNodes(mesh, {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {4, 4}}, MH_KindInput);  // node 4 repeats node 2
  AddNodes(mesh, {{2, 2}}, MH_KindLattice);
  MH_Driver adaptor;
  adaptor.CreateMesher(MH_AttemptKind::TriangulationOnly, 10000);
  ASSERT_EQ(adaptor.InsertVertices(mesh.nodes), MH_Feed::Fed);
  mesh.segments.Add(MH_Segment(2, 4));  // coincident ends
  mesh.segments.Add(MH_Segment(0, 5));  // a lattice node is never fed
  mesh.segments.Add(MH_Segment(0, 99)); // no such node
  // All three segments are skipped, yet the call still reports Fed and no subsegment becomes live.
  EXPECT_EQ(adaptor.InsertSegments(mesh.segments, mesh), MH_Feed::Fed);
  EXPECT_EQ(adaptor.Mesher()->subsegPool->LiveCount(), 0);
  mesh.segments.Add(MH_Segment(0, 1));
  EXPECT_EQ(adaptor.InsertSegments(mesh.segments, mesh), MH_Feed::Fed);
  EXPECT_GT(adaptor.Mesher()->subsegPool->LiveCount(), 0);
}

// A segment between two border nodes that is a Delaunay edge when inserted
// and then encroached upon by the node just above its middle: refinement
// splits it, and its ends are caught.
struct SplitFixture {
  // The bar runs from (0,0) to (2,0). The node at (1, 0.3) lies just above its middle, and (1,
  // -10) closes the region below.
  MH_RegularMesh mesh;
  MH_Driver adaptor;
  SplitFixture() {
    AddNodes(mesh, {{0, 0}, {2, 0}}, MH_KindBorder);
    AddNodes(mesh, {{1, 0.3}, {1, -10}}, MH_KindInput);
    // With size 100 the area bound no longer drives refinement, so only the encroachment splits
    // the bar.
    adaptor.size = 100.0;  // no area bound worth the name
    adaptor.CreateMesher(MH_AttemptKind::First, 10000);
    EXPECT_EQ(adaptor.InsertVertices(mesh.nodes), MH_Feed::Fed);
    // The bar and the region's boundary around it.
    for (auto [a, b] : {std::pair{0, 1}, {0, 3}, {3, 1}, {1, 2}, {2, 0}}) mesh.segments.Add(MH_Segment(a, b));
    // Segments go in after the vertices, then triangles outside the segments are removed, then
    // quality refinement runs.
    adaptor.InsertSegments(mesh.segments, mesh);
    adaptor.Mesher()->RemoveUnwantedTriangles(nullptr, 0);
    adaptor.Mesher()->RefineQuality();
  }
};

TEST(MesherAdaptor, ACaughtBorderNodeFailsTheExtraction) {
  SplitFixture f;
  // The split catches both bar ends, so the extraction fails and produces no elements.
  EXPECT_EQ(f.adaptor.ExtractResult(f.mesh.elements, f.mesh.nodes), MH_Extraction::SplitBorder);
  EXPECT_EQ(f.mesh.elements.Count(), 0u);
  EXPECT_EQ(f.mesh.nodes.At(0).kind, MH_KindSplitBorder);
  EXPECT_EQ(f.mesh.nodes.At(1).kind, MH_KindSplitBorder);
  EXPECT_EQ(f.mesh.nodes.At(2).kind, MH_KindInput);
  // Refinement points are still registered, as plain nodes linked to their vertex.
  for (uint32_t k = 4; k < f.mesh.nodes.Count(); ++k) {
    // Every node past the four inputs came from refinement.
    EXPECT_EQ(f.mesh.nodes.At(k).kind, MH_KindPlain);
    EXPECT_NE(f.mesh.nodes.At(k).vertex, nullptr);
  }
}

TEST(MesherAdaptor, AcceptingImperfectResultsExtractsEveryTriangle) {
  // The monitor setting is global, so it is saved and set before the fixture runs.
  const int16_t saved = MH_GlobalConfig.MonitorFile;
  MH_GlobalConfig.MonitorFile = MH_MonitorAcceptImperfect;
  SplitFixture f;
  const MH_Extraction code = f.adaptor.ExtractResult(f.mesh.elements, f.mesh.nodes);
  // It is restored before any assertion, so a failing check cannot leave it set for later tests.
  MH_GlobalConfig.MonitorFile = saved;
  EXPECT_EQ(code, MH_Extraction::Good);
  ASSERT_GT(f.mesh.elements.Count(), 0u);
  double area = 0;
  for (uint32_t e = 0; e < f.mesh.elements.Count(); ++e) {
    const MH_Element& t = f.mesh.elements.At(e);
    ASSERT_EQ(t.count, 3);
    area += MH_Node::Cross(f.mesh.nodes.At(uint32_t(t.nodes[0])), f.mesh.nodes.At(uint32_t(t.nodes[1])),
                           f.mesh.nodes.At(uint32_t(t.nodes[2]))) / 2;
  }
  // The four inputs form a quadrilateral with diagonals 2 and 10.3, so its area is 2 * 10.3 / 2 =
  // 10.3.
  EXPECT_NEAR(area, 10.3, 1e-9);  // the quadrilateral of diagonals 2 and 10.3
}

// The input file is written only with the monitor bit and a monitor directory,
// under a new unique name in that directory.
TEST(MesherAdaptor, InputFileOnlyInTheMonitorDirectory) {
  namespace fs = std::filesystem;
  // The whole global configuration is copied and restored after the last run.
  const MH_Config saved = MH_GlobalConfig;
  char tmpl[] = "/tmp/mh_monitor_XXXXXX";
  // mkdtemp replaces the XXXXXX with a unique suffix and creates the directory.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir(tmpl);
  // Each run triangulates a 4 by 3 rectangle given as one loop of four input nodes.
  auto run = [] {
    MH_RegularMesh mesh;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {4.0, 0.0}, {4.0, 3.0}, {0.0, 3.0}}) {
      MH_Node n(x, y, 0);
      n.kind = MH_KindInput;
      mesh.nodes.Add(n);
    }
    MH_Loop loop;
    for (int32_t k = 0; k < 4; ++k) loop.AddNode(k);
    mesh.loops.push_back(loop);
    EXPECT_EQ(mesh.TriangulateNodes(), MH_MeshResult::Done);
  };

  MH_GlobalConfig.MonitorFile = MH_MonitorInputFile;  // no directory: no file
  run();
  MH_GlobalConfig.MonitorDirectory = dir.string();
  MH_GlobalConfig.MonitorFile = 0;  // no bit: no file
  run();
  // Neither the first run (no directory) nor the second (no bit) wrote a file.
  EXPECT_TRUE(fs::is_empty(dir));

  MH_GlobalConfig.MonitorFile = MH_MonitorInputFile;
  run();
  MH_GlobalConfig = saved;
  std::vector<fs::path> files(fs::directory_iterator(dir), fs::directory_iterator{});
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  EXPECT_EQ(name.rfind("MH_MON", 0), 0u);
  EXPECT_EQ(files[0].extension(), ".POL");
  std::ifstream in(files[0]);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The expected 11 lines are one header, four node lines, a segment header, four segment lines
  // and a hole count.
  ASSERT_EQ(lines.size(), 1u + 4u + 1u + 4u + 1u);
  EXPECT_EQ(lines[0], "4 2 1 0 ");
  // The second node, (4, 0), is written with its 1-based index 2.
  EXPECT_EQ(lines[2], "2  4.000000000000e+00  0.000000000000e+00 ");
  EXPECT_EQ(lines[5], "4 1 ");
  EXPECT_EQ(lines[9], "4  4  1 ");  // the closing segment, node indices + 1
  EXPECT_EQ(lines[10], "0  ");      // no hole
  // The temporary directory is removed only when the assertions above have passed.
  fs::remove_all(dir);
}

}  // namespace
