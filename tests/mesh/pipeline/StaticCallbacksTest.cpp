/*
 * Tests the static callbacks through which meshing engines add, find, read, move and delete nodes
 * and elements in the contour that the fixture's StaticInterface makes reachable. The shared state
 * lives in MeshPipeline(): a node-coordinate cache, an optional frame between global and stored
 * coordinates, a set of removed nodes and a normaliser for snapped coordinates. The fixture clears
 * that state around each test. Node and element numbers are 1-based. Add calls return 0 on
 * failure, and get, set and delete calls return 0 on success. The last test follows an element add
 * through a meshing step that cuts it along a user line.
 */
#include "mesh/pipeline/StaticCallbacks.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/Affine3D.h"
#include "geometry/GeomTolerance.h"
#include "mesh/pipeline/MeshMesh.h"
#include "mesh/pipeline/MeshPrep.h"
#include "mesh/engines/EngineCallbacks.h"
#include "mesh/engines/MeshPipelineState.h"
#include "mesh/engines/StaticInterface.h"
#include "modeller/kernel/ModContour.h"

namespace {

// A callback structure installed for the test's lifetime.
class Bridge : public ::testing::Test {
 protected:
  // Emptying the cache first lets the size checks below count only what the test itself caused.
  void SetUp() override { MeshPipeline().nodeCache.clear(); }
  // Resetting the frame matters because a test points it at a local Affine3D that no longer exists
  // once the test returns.
  void TearDown() override {
    MeshPipeline().nodeCache.clear();
    MeshPipeline().callbackFrame = nullptr;
    MeshPipeline().removedNodes.clear();
  }
  // c must stay declared before si, because members are built in order and si is given &c.
  ModContour c;
  StaticInterface si{&c, nullptr, nullptr};
};

TEST_F(Bridge, NodesAreAddedMergedAndReadBack) {
  // Offsets of half this distance from an existing node are expected to merge into that node.
  const double merge = 100 * GetGeomTolerance();
  EXPECT_EQ(StaticAddNode(1, 2, 0, 1), 1);
  EXPECT_EQ(StaticAddNode(4, 2, 0, 1), 2);
  // The x offset is below the merge distance, so the existing node 1 comes back and no third node
  // is made.
  EXPECT_EQ(StaticAddNode(1 + 0.5 * merge, 2, 0, 1), 1) << "merged";
  EXPECT_EQ(StaticFindNode(4, 2 + 0.5 * merge, 0, 1), 2);
  // No node lies near (9, 9), so the find answers 0 rather than a node number.
  EXPECT_EQ(StaticFindNode(9, 9, 0, 1), 0);
  EXPECT_EQ(c.nodes.size(), 2u) << "finding adds nothing";

  // z starts at 7 so the check below shows that GetNode really writes z.
  double x = 0, y = 0, z = 7;
  ASSERT_EQ(StaticGetNode(2, &x, &y, &z), 0);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 2);
  EXPECT_EQ(z, 0);
  // Reading node 2 sizes the cache to 2 + 16 = 18 entries.
  EXPECT_EQ(MeshPipeline().nodeCache.size(), 2u + 16u) << "the cache grows to n + 16";

  EXPECT_EQ(StaticSetNode(2, 5, 5, 0), 0);
  ASSERT_EQ(StaticGetNode(2, &x, &y, &z), 0);
  // A stale cache entry would still give x = 4 here.
  EXPECT_EQ(x, 5) << "a moved node is read again";
}

TEST_F(Bridge, NodeNumbersOutsideTheStructureAreRefused) {
  StaticAddNode(1, 1, 0, 1);
  // The list covers zero, a negative number, one past the single node, and very large numbers.
  const std::int32_t bad[] = {0, -1, 2, 0x7FFFFFFF, 0xFFFFFFF};
  for (std::int32_t n : bad) {
    double x = 3, y = 3, z = 3;
    EXPECT_NE(StaticGetNode(n, &x, &y, &z), 0) << n;
    // A refused read must leave the output untouched.
    EXPECT_EQ(x, 3) << n;
    EXPECT_NE(StaticGetNodeNormalized(n, &x, &y), 0) << n;
    EXPECT_EQ(StaticSetNode(n, 0, 0, 0), 1) << n;
  }
  // A cache grown to n + 16 for any of the large numbers would break this bound.
  EXPECT_LT(MeshPipeline().nodeCache.size(), 100u) << "no cache growth for refused numbers";
}

TEST_F(Bridge, FramedNodesComeBackWhereTheyWereGiven) {
  // A frame turned by 90 degrees about z and moved to (10, 0, 0).
  Affine3D frame;
  Matrix3D::SetRotationZ(1.0, 0.0, frame.m);
  frame.t = Point3D(10, 0, 0);
  MeshPipeline().callbackFrame = &frame;
  const std::int32_t n = StaticAddNode(3, 4, 0, 1);
  double x = 0, y = 0, z = 0;
  ASSERT_EQ(StaticGetNode(n, &x, &y, &z), 0);
  EXPECT_NEAR(x, 3, 1e-12);
  EXPECT_NEAR(y, 4, 1e-12);
  Point3D stored;
  c.GetNodeCoords(n, &stored);
  const Point3D inFrame = frame.InverseTransformPoint(Point3D(3, 4, 0));
  EXPECT_NEAR(stored.x, inFrame.x, 1e-12) << "the structure holds the frame coordinates";
  EXPECT_NEAR(stored.y, inFrame.y, 1e-12);
  // A rigid frame keeps lengths. Undoing the translation turns (3, 4) into (-7, 4), so the stored
  // point lies hypot(7, 4) from the origin.
  EXPECT_NEAR(std::hypot(stored.x, stored.y), std::hypot(7, 4), 1e-12);
}

TEST_F(Bridge, ElementsAreAddedAndReadBack) {
  // The loop places nodes 1 to 4 at (0,0), (1,0), (0,1) and (1,1).
  for (int i = 0; i < 4; ++i) StaticAddNode(i % 2, i / 2, 0, 1);
  std::int32_t tri[] = {1, 2, 4};
  std::int32_t single[] = {3};
  EXPECT_EQ(StaticAddElement(tri, 3), 1);
  // A count of -1 is still accepted for the single-node element.
  EXPECT_EQ(StaticAddElement(single, -1), 2);
  EXPECT_EQ(StaticGetElementNodeCount(1), 3);
  const std::int32_t* nodes = StaticGetElementNodes(1);
  ASSERT_NE(nodes, nullptr);
  // Node numbers in the returned array start at index 1, so nodes[1] to nodes[3] hold 1, 2 and 4.
  EXPECT_EQ(nodes[1], 1);
  EXPECT_EQ(nodes[3], 4);
  EXPECT_EQ(StaticGetElementNodes(3), nullptr);
  EXPECT_EQ(StaticGetElementNodeCount(0), 0);
  EXPECT_EQ(StaticDeleteElement(2), 0);
  // The second delete finds no element 2 and reports 1.
  EXPECT_EQ(StaticDeleteElement(2), 1);
}

TEST_F(Bridge, NormalisedCallbacksMapThroughTheNormaliser) {
  StaticInterfaceNodeNormalizer& n = MeshPipeline().normalizer;
  n.Clear();
  n.NormalizeSegments({{{2e-6, 0}, {-2e-6, 10}}});  // snapped to x = 0
  const std::int32_t node = StaticAddNode(0, 5, 0, 1);
  double x = 1, y = 1;
  ASSERT_EQ(StaticGetNodeNormalized(node, &x, &y), 0);
  EXPECT_NEAR(x, 0, 1e-12);
  // On the unsnapped segment from (2e-6, 0) to (-2e-6, 10), y = 2.5 is a quarter of the way along,
  // which gives x = 2e-6 - 0.25 * 4e-6 = 1e-6.
  const std::int32_t back = StaticAddNodeDenormalized(0, 2.5, 1);  // on the snapped segment
  Point3D p;
  c.GetNodeCoords(back, &p);
  EXPECT_NEAR(p.x, 1e-6, 1e-12) << "mapped back onto the unsnapped segment";
  EXPECT_EQ(StaticSetNodeDenormalized(back, 0, 7.5), 0);
  c.GetNodeCoords(back, &p);
  // At y = 7.5, three quarters along, x = 2e-6 - 0.75 * 4e-6 = -1e-6.
  EXPECT_NEAR(p.x, -1e-6, 1e-12);
  // The fixture does not clear the normaliser, so the test clears it itself.
  n.Clear();
}

TEST_F(Bridge, TheEnginesReachTheStructureThroughTheirBridge) {
  InstallStaticBridge();
  const EngineBridge& b = EngineGetBridge();
  ASSERT_NE(b.addNode, nullptr);
  EXPECT_EQ(b.addNode(1, 1, 0, 1), 1);
  EXPECT_EQ(b.addNodeDenormalized(2, 2, 1), 2);
  EXPECT_EQ(b.addNode(5, 5, 0, 1), 3);
  EXPECT_EQ(b.nodeCount(), 3);
  std::int32_t tri[] = {1, 2, 3};
  EXPECT_EQ(b.addElement(tri, 3), 1);
  EXPECT_EQ(b.elementCount(), 1);
  // Node 2 is still used by element 1, so removal is refused with 1.
  EXPECT_EQ(b.removeNode(2), 1) << "a referenced node stays";
  EXPECT_EQ(b.clearElementNodes(1), 0);
  EXPECT_EQ(b.elementNodeCount(1), 0);
  // Once element 1 holds no nodes, the removal succeeds and is recorded in removedNodes.
  EXPECT_EQ(b.removeNode(2), 0);
  EXPECT_EQ(MeshPipeline().removedNodes.count(2), 1u);
  EXPECT_EQ(b.nodeCount(), 3) << "node numbers stay";
  Point3D p(1, 2, 3);
  EXPECT_FALSE(b.frameToGlobal(&p)) << "no frame";
  // Restoring an empty bridge keeps later tests from reaching the static callbacks through the
  // engine table.
  EngineSetBridge(EngineBridge());
}

TEST(BridgeOutsideARun, EveryCallbackFails) {
  // This test has no fixture, so it clears the callback structure itself to model a call outside a
  // run.
  MeshPipeline().callbackStructure = nullptr;
  double x = 1, y = 1, z = 1;
  std::int32_t tri[] = {1, 2, 3};
  EXPECT_EQ(StaticAddNode(0, 0, 0, 1), 0);
  EXPECT_EQ(StaticGetNode(1, &x, &y, &z), 1);
  EXPECT_EQ(StaticSetNode(1, 0, 0, 0), 1);
  EXPECT_EQ(StaticAddElement(tri, 3), 0);
  EXPECT_EQ(StaticGetElementNodes(1), nullptr);
  EXPECT_EQ(StaticDeleteNode(1), 1);
}

TEST(ElementTurn, SignsAndReversal) {
  const double tol = 1e-3;
  EXPECT_EQ(TurnSign({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, tol), 1);
  EXPECT_EQ(TurnSign({0, 0, 0}, {1, 0, 0}, {1, -1, 0}, tol), -1);
  // The cross product of (1, 0) and (2, 1e-7) is 1e-7, below tol squared (1e-6), so the turn
  // counts as straight.
  EXPECT_EQ(TurnSign({0, 0, 0}, {1, 0, 0}, {2, 1e-7, 0}, tol), 0) << "below tol squared";
  std::vector<std::int32_t> l = {1, 2, 3, 4};
  // The first entry stays and the rest are reversed: {1,2,3,4} becomes {1,4,3,2}.
  ReverseAfterFirst(l);
  EXPECT_EQ(l, (std::vector<std::int32_t>{1, 4, 3, 2}));
  std::vector<std::int32_t> one = {7};
  ReverseAfterFirst(one);
  EXPECT_EQ(one, std::vector<std::int32_t>{7});
}

// The splitting path: a meshing step whose preparation has a user line cuts
// every element the line crosses, and turns pieces to the element's sense.
TEST_F(Bridge, ElementsCrossedByAUserLineAreCutIntoPiecesOfTheirOwnSense) {
  MeshPrep prep(&c, nullptr, nullptr, nullptr, nullptr);
  MeshMesh step(&prep, &c, nullptr, nullptr);
  // Giving the interface a meshing step is what lets StaticAddElement see the preparation's user
  // lines.
  StaticInterface run(&c, &step, nullptr);
  const std::int32_t a = StaticAddNode(0, 0, 0, 1);
  const std::int32_t b = StaticAddNode(4, 0, 0, 1);
  const std::int32_t d = StaticAddNode(0, 4, 0, 1);
  // A user line from the middle of a-b to the middle of a-d.
  const std::int32_t p = StaticAddNode(2, -1, 0, 1);
  // Together with p, this node sets the line x + y = 1, which crosses a-b at (1, 0) and a-d at (0,
  // 1).
  const std::int32_t q = StaticAddNode(-1, 2, 0, 1);
  prep.impl->userLines.push_back(UserEleData(p, q, 0, -1, -1));

  std::int32_t tri[] = {a, b, d};  // counter-clockwise
  const std::size_t before = c.elements.size();
  EXPECT_GT(StaticAddElement(tri, 3), 0);
  ASSERT_GT(c.elements.size(), before + 1) << "the element was cut";
  for (std::size_t e = before; e < c.elements.size(); ++e) {
    std::vector<std::int32_t> nodes;
    // nodeIndices are 0-based, so 1 is added to get the node numbers ElementOrientation takes.
    for (std::int32_t i : c.elements[e].nodeIndices) nodes.push_back(i + 1);
    // A result of -1 is the sign that a clockwise turn gets from TurnSign, which is the opposite
    // of the counter-clockwise input.
    EXPECT_NE(ElementOrientation(nodes, GetGeomTolerance()), -1) << "piece " << e;
  }

  // With the cutting switched off the element is added whole.
  prep.UserElementsFlag(0);
  const std::size_t whole = c.elements.size();
  // An element added whole takes the next number, the old element count plus one.
  EXPECT_EQ(StaticAddElement(tri, 3), static_cast<std::int32_t>(whole + 1));
}

}  // namespace
