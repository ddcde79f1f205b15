/*
 * Drives the boundary checks and the text dump against a five-node contour that the fixture builds
 * on an emptied node cache and log. Each test reads back what the checks wrote to the mesh log.
 * CheckDuplicatedPoints and CheckIdenticalPoints report warnings whose text is compared exactly.
 * DumpMeshText is judged by the files it leaves in a temporary directory.
 */
#include "mesh/pipeline/BoundaryChecks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "geometry/GeomTolerance.h"
#include "mesh/pipeline/StaticCallbacks.h"
#include "mesh/engines/MeshPipelineState.h"
#include "mesh/engines/StaticInterface.h"
#include "modeller/kernel/ModContour.h"

namespace {

class Checks : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cache and log are cleared before the nodes are added, so each test starts from an empty
    // cache and sees only its own messages.
    MeshPipeline().nodeCache.clear();
    GetMeshLog()->Clear();
    // Nodes 1..4 a unit square, 5 a copy of node 1 added without merging.
    for (const Point3D& p : {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0), Point3D(0, 1, 0)})
      c.AddNode(p, 1);
    c.AddNode(Point3D(0, 0, 0), 0);
  }
  void TearDown() override {
    GetMeshLog()->Clear();
    MeshPipeline().nodeCache.clear();
  }
  // Copies the log's item texts in log order, so tests can compare both the exact messages and how
  // many there are.
  std::vector<std::string> Messages() const {
    std::vector<std::string> m;
    for (const MESH_LogItem& i : GetMeshLog()->Items()) m.push_back(i.text.str());
    return m;
  }
  ModContour c;
  // Declared after c, so the interface is constructed on a contour that already exists.
  StaticInterface si{&c, nullptr, nullptr};
};

TEST_F(Checks, NodesUsedTwiceAndNodesTooCloseAreReported) {
  // Contour lists 0 and 1 share node 2; node 3 is in the fixed-node list
  // (index count - 3) too and is not reported for it; the user-point list
  // holds node 5, a copy of node 1.
  std::int32_t outer[] = {1, -2, 3, 2, 3, 0};
  // Node 2 at (1,0,0) is in both the outer list and this one, which gives the single "Duplicated
  // point" message.
  std::int32_t hole[] = {2, 4, 0};
  std::int32_t user[] = {5, 0};
  std::int32_t fixed[] = {3, 0};
  std::int32_t graded[] = {0};
  std::int32_t grid[] = {0};
  std::int32_t* lists[] = {outer, hole, user, fixed, graded, grid};
  // The outer count 6 is its nodes 1, 2 and 3 plus the 3 divisions of its -2 pair; the empty lists
  // count 0.
  const std::int32_t counts[] = {6, 2, 1, 1, 0, 0};
  CheckDuplicatedPoints(6, counts, lists);
  const std::vector<std::string> m = Messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0], "Duplicated point (1,0,0)");
  EXPECT_EQ(m[1], "Distance (0,0,0)-(0,0,0) = 0") << "node 1 and its copy, node 5";
  // Both findings are logged as warnings, not errors.
  for (const MESH_LogItem& i : GetMeshLog()->Items()) EXPECT_EQ(i.level, MESH_LOG_WARNING);
}

TEST_F(Checks, ThresholdIsFixedByTheFirstCheckOfTheProcess) {
  std::int32_t a[] = {1, 2, 0};
  std::int32_t* lists[] = {a};
  const std::int32_t counts[] = {2};
  CheckDuplicatedPoints(1, counts, lists);
  // The first call stores the threshold in the pipeline state; the second call, with a tolerance
  // 1000 times larger, must leave it unchanged.
  const double fixed = MeshPipeline().checkThreshold;
  EXPECT_GT(fixed, 0.0);
  const double before = GetGeomTolerance();
  SetGeomTolerance(before * 1000);
  CheckDuplicatedPoints(1, counts, lists);
  EXPECT_EQ(MeshPipeline().checkThreshold, fixed);
  // Restores the global tolerance so later tests see the value they started with.
  SetGeomTolerance(before);
}

TEST_F(Checks, ShortestPieceOfALoopIsReportedOnce) {
  // Node 6 lies 0.0005 from node 4, so the piece 6-4 is the loop's shortest; it is reported once,
  // at node 4's position.
  c.AddNode(Point3D(0.0005, 1, 0), 0);  // node 6, close to node 4 along the loop
  std::int32_t loop[] = {1, 2, 3, 6, 4, 0};
  CheckIdenticalPoints(loop);
  const std::vector<std::string> m = Messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0], "Identical points in contour (0,1,0)");
  GetMeshLog()->Clear();
  std::int32_t square[] = {1, 2, 3, 4, 0};
  CheckIdenticalPoints(square);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Checks, DumpIsWrittenOnlyIntoADumpDirectoryUnderAUniqueName) {
  std::int32_t tri[] = {1, 2, 3};
  c.AddElement(tri, 3);
  EXPECT_FALSE(DumpMeshText(&c, true)) << "no dump directory: nothing written";

  // A fresh directory is made so the file count below sees only this test's dumps.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vk_mesh_dump_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  MeshPipeline().dumpDirectory = dir.string();
  ASSERT_TRUE(DumpMeshText(&c, true));
  ASSERT_TRUE(DumpMeshText(&c, false));
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path());
  ASSERT_EQ(files.size(), 2u) << "each dump is a new file";
  std::ifstream in(files[0]);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // Nodes are written with six decimals, and the figure's node numbers are each followed by a
  // space.
  EXPECT_NE(text.find("* NODES\n1 0.000000 0.000000 0.000000\n"), std::string::npos);
  EXPECT_NE(text.find("* FIGURE\n1 2 3 \n"), std::string::npos);
  // Clearing the directory makes later dumps in the process write nothing, as the first call above
  // showed.
  MeshPipeline().dumpDirectory.clear();
  std::filesystem::remove_all(dir);
}

}  // namespace
