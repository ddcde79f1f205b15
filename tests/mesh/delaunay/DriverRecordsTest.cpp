/*
 * Tests the record types of the mesh driver. The node, element and segment arrays answer an
 * out-of-range At with a spare record that is reset on every such call. An element keeps its
 * indices only when given three or four. A box's quantum scales with the decade of its larger
 * side. A mesh vertex is registered as a node only once. Node arithmetic changes only the
 * coordinates.
 */
#include "mesh/delaunay/MH_DriverRecords.h"

#include <gtest/gtest.h>

#include "mesh/delaunay/MH_Pools.h"

namespace {

TEST(DriverRecords, OutOfRangeAtAnswersAClearedSpare) {
  MH_NodeArray nodes;
  ASSERT_EQ(nodes.Add(MH_Node(1.0, 2.0, 7)), 0u);
  // Index 1 is past the only node, so At answers the spare.
  MH_Node& spare = nodes.At(1);
  EXPECT_EQ(spare.x, 0.0);
  spare.x = 5.0;
  spare.kind = MH_KindInput;
  MH_Node& again = nodes.At(1);
  EXPECT_EQ(again.x, 0.0);               // coordinates cleared again
  EXPECT_EQ(again.kind, MH_KindInput);   // other node fields are not touched
  EXPECT_EQ(nodes.At(0).number, 7);

  MH_ElementArray elements;
  const int32_t tri[3] = {4, 5, 6};
  elements.Add(MH_Element(3, tri));
  // Index 3 is past the single element, so its count reads 0 again on the next call.
  elements.At(3).count = 3;
  EXPECT_EQ(elements.At(3).count, 0);

  MH_SegmentArray segments;
  segments.At(0).nodes[0] = 9;
  EXPECT_EQ(segments.At(0).nodes[0], 0);
}

TEST(DriverRecords, ElementTakesOnlyThreeOrFourIndices) {
  const int32_t idx[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(MH_Element(5, idx).count, 0);
  EXPECT_EQ(MH_Element(3, nullptr).count, 0);
  const MH_Element quad(4, idx);
  EXPECT_EQ(quad.count, 4);
  EXPECT_EQ(quad.nodes[3], 4);
}

TEST(DriverRecords, BoxQuantumFollowsTheLargerExtent) {
  struct Case {
    double width, height, quantum;
  };
  // A larger side in [1, 10) gives 1e-12; 10 gives 1e-11; 250 gives 1e-10. A zero or tiny box
  // gives 1e-34.
  const Case cases[] = {{0.0, 0.0, 1e-34}, {1.0, 0.5, 1e-12}, {9.99, 1.0, 1e-12},
                        {10.0, 3.0, 1e-11}, {2.0, 250.0, 1e-10}, {1e-23, 0.0, 1e-34}};
  for (const Case& c : cases) {
    MH_Box box;
    box.Add(-3.0, 4.0);
    box.Add(-3.0 + c.width, 4.0 + c.height);
    EXPECT_NEAR(box.Quantum() / c.quantum, 1.0, 1e-12) << c.width << " x " << c.height;
  }
  MH_Box a, b;
  a.Add(MH_Box());  // an empty box is ignored
  EXPECT_FALSE(a.IsSet());
  b.Add(1.0, 1.0);
  b.Add(2.0, -1.0);
  a.Add(b);
  a.Add(0.0, 5.0);
  EXPECT_EQ(a.MinX(), 0.0);
  EXPECT_EQ(a.MaxX(), 2.0);
  EXPECT_EQ(a.MinY(), -1.0);
  EXPECT_EQ(a.MaxY(), 5.0);
}

TEST(DriverRecords, MeshVertexIsRegisteredOnce) {
  MH_NodeArray nodes;
  nodes.Add(MH_Node(0.0, 0.0, 1));
  MH_Vertex fresh(3.0, 4.0);
  // The first call appends the vertex at index 1 and stores that index in nodeIndex. Later calls
  // answer the stored index without adding a node.
  const uint32_t first = nodes.AddMeshVertex(&fresh);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(fresh.nodeIndex, 1);
  EXPECT_EQ(nodes.AddMeshVertex(&fresh), 1u);
  EXPECT_EQ(nodes.Count(), 2u);
  EXPECT_EQ(nodes.At(1).kind, MH_KindPlain);
  EXPECT_EQ(nodes.At(1).vertex, &fresh);
  EXPECT_EQ(nodes.At(1).y, 4.0);

  MH_Vertex input(0.0, 0.0);
  input.nodeIndex = 0;  // an input vertex answers its own node
  EXPECT_EQ(nodes.AddMeshVertex(&input), 0u);
  EXPECT_EQ(nodes.Count(), 2u);
}

TEST(DriverRecords, NodeVectorOperationsTouchOnlyCoordinates) {
  MH_Node a(1.0, 2.0, 5);
  a.kind = MH_KindBorder;
  // (1, 2) + (3, 4) = (4, 6), then times 2 gives (8, 12).
  a += MH_Node(3.0, 4.0, 0);
  a *= 2.0;
  EXPECT_EQ(a.x, 8.0);
  EXPECT_EQ(a.y, 12.0);
  EXPECT_EQ(a.number, 5);
  EXPECT_EQ(a.kind, MH_KindBorder);
  EXPECT_EQ(a[1], 12.0);
  EXPECT_EQ(MH_Node(1, 0, 0).Cross(MH_Node(0, 1, 0)), 1.0);
  // The cross product of (2, 0) and (0, 3) about the origin is 6, twice the triangle's area.
  EXPECT_EQ(MH_Node::Cross(MH_Node(0, 0, 0), MH_Node(2, 0, 0), MH_Node(0, 3, 0)), 6.0);
}

}  // namespace
