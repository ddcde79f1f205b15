/*
 * Tests how mesh attributes are derived from a model. BuildMeshAttributes turns model edge and
 * node supports into per-node support flags and skew directions, and cuts edge loads into pieces
 * on element edges. BuildContourElementLists assigns elements to contours. Strip builds a small
 * model and a matching mesh by hand, and each test adds supports or loads before building.
 * AccumulateUnitDirection is checked on its own, and the last test runs UpdateMeshAttributes
 * through a ZarpMesh2D linked to the model.
 */
#include "mesh/MeshAttributes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "MeshTestSupport.h"
#include "model/ZarpModel2D.h"

namespace {

// A 4 x 1 strip of unit quadrilaterals q0..q3 and a triangle t4 = (1, 3, 7):
//
//   5 -- 6 -- 7 -- 8 -- 9
//   | q0 | q1 | q2 | q3 |
//   0 -- 1 -- 2 -- 3 -- 4
//
// Model nodes 1..4 are the strip's corners 0, 4, 9, 5. Model edges (with the
// mesh nodes along them): 1 bottom, 2 right, 3 top, 4 left; 5 (0 1 2),
// 6 (2 7), 7 (7 6 5), 8 (5 0) bound the left half; 9 (2 3 4) and 10 (9 8 7)
// with 2 and 6 the right half.
struct Strip {
  ZarpModel2D model;
  MeshData mesh;

  Strip() {
    for (int i = 0; i < 5; ++i) {
      mesh.nodeX.push_back(i);
      mesh.nodeY.push_back(0);
    }
    for (int i = 0; i < 5; ++i) {
      mesh.nodeX.push_back(i);
      mesh.nodeY.push_back(1);
    }
    // Nodes i and i+5 sit at (i,0) and (i,1), so each quad runs counterclockwise from its
    // lower-left corner and its local edge 0 is the bottom side.
    for (int i = 0; i < 4; ++i) mesh.elements.push_back({i, i + 1, i + 6, i + 5});
    // The triangle overlaps q1 and q2. The free functions accept it, but the last test has to drop
    // it before handing the mesh to the object.
    mesh.elements.push_back({1, 3, 7});
    mesh.elementCount = 5;
    // Model node id maps to mesh node corners[id - 1]; for example, model node 2 is mesh node 4.
    const int corners[4] = {0, 4, 9, 5};
    for (int id = 1; id <= 4; ++id) {
      ModelNode& n = model.m_nodes[id];
      n.id = id;
      n.x = mesh.nodeX[corners[id - 1]];
      n.y = mesh.nodeY[corners[id - 1]];
      n.meshIndex = corners[id - 1];
    }
    Edge(1, {0, 1, 2, 3, 4});
    Edge(2, {4, 9});
    Edge(3, {9, 8, 7, 6, 5});
    Edge(4, {5, 0});
    Edge(5, {0, 1, 2});
    Edge(6, {2, 7});
    Edge(7, {7, 6, 5});
    Edge(8, {5, 0});
    Edge(9, {2, 3, 4});
    Edge(10, {9, 8, 7});
    model.m_contours[1].edgeIds = {1, 2, 3, 4};
    model.m_contours[2].edgeIds = {5, 6, 7, 8};
    model.m_contours[3].edgeIds = {9, 2, 10, 6};
  }

  // Sums the straight segments between consecutive nodes. Edge 1 thus gets length 4, and edge 6
  // (2, 7) gets length 1.
  void Edge(int id, std::vector<int> nodes) {
    double length = 0;
    for (size_t i = 1; i < nodes.size(); ++i)
      length += std::hypot(mesh.nodeX[nodes[i]] - mesh.nodeX[nodes[i - 1]],
                           mesh.nodeY[nodes[i]] - mesh.nodeY[nodes[i - 1]]);
    mesh.edgeNodeLists[id] = {std::move(nodes), length};
    model.m_edges[id].id = id;
  }

  // Sets the listed flag indices on the model's support for edge and stores globalAxes as given.
  void EdgeSupport(int edge, std::vector<int> flags, bool globalAxes = false) {
    ::EdgeSupport& s = model.m_edgeSupports[edge];
    s.edge = edge;
    s.globalAxes = globalAxes;
    for (int f : flags) s.flags[f] = true;
  }

  // start and end are fractions of the edge's length, as the load-piece test works out.
  void EdgeLoad(int id, int edge, double start, double end) {
    ::EdgeLoad& l = model.m_edgeLoads[id];
    l.edge = edge;
    l.start = start;
    l.end = end;
  }
};

// Returns an empty vector for a node with no support, so it compares unequal to any six-flag
// expectation.
std::vector<bool> FlagsOf(const MeshAttributeSet& a, int node) {
  const auto it = a.nodeSupports.find(node);
  if (it == a.nodeSupports.end()) return {};
  return std::vector<bool>(it->second.flags, it->second.flags + 6);
}

TEST(MeshAttributes, RightAngledEdgeSupportsMakeACornerWithoutSkewDirection) {
  Strip s;
  s.EdgeSupport(1, {0});
  s.EdgeSupport(2, {0});
  const MeshAttributeSet a = BuildMeshAttributes(s.model, s.mesh);

  // Node 4 lies on both supported edges, making it a corner. It is expected to carry flags 0, 1, 3
  // and 4, and no skew direction because the edges meet at a right angle.
  EXPECT_EQ(FlagsOf(a, 4), (std::vector<bool>{true, true, false, true, true, false}));
  EXPECT_EQ(a.nodeDirections.count(4), 0u);
  // Nodes 0 to 3 lie only on edge 1, so each gets that edge's direction (1,0) and only its flag 0.
  for (int n = 0; n < 4; ++n) {
    ASSERT_EQ(a.nodeDirections.count(n), 1u) << n;
    EXPECT_DOUBLE_EQ(a.nodeDirections.at(n).first, 1.0);
    EXPECT_DOUBLE_EQ(a.nodeDirections.at(n).second, 0.0);
    EXPECT_EQ(FlagsOf(a, n), (std::vector<bool>{true, false, false, false, false, false})) << n;
  }
  // Node 9 takes edge 2's upward direction. The four bottom nodes, the corner and node 9 make six
  // supports.
  EXPECT_DOUBLE_EQ(a.nodeDirections.at(9).second, 1.0);
  EXPECT_EQ(a.nodeSupports.size(), 6u);
}

TEST(MeshAttributes, CornerTakesTheSecondEdgesDirectionWhenItRestrainsAcross) {
  Strip s;
  s.EdgeSupport(1, {0, 1});
  s.EdgeSupport(2, {0, 1});
  const MeshAttributeSet a = BuildMeshAttributes(s.model, s.mesh);
  // With flag 1 on both edges, the corner keeps a direction, and it is edge 2's (0,1).
  EXPECT_EQ(FlagsOf(a, 4), (std::vector<bool>{true, true, false, true, true, false}));
  ASSERT_EQ(a.nodeDirections.count(4), 1u);
  EXPECT_DOUBLE_EQ(a.nodeDirections.at(4).first, 0.0);
  EXPECT_DOUBLE_EQ(a.nodeDirections.at(4).second, 1.0);
}

TEST(MeshAttributes, GlobalAxesAndNodeSupportsGiveFlagsWithoutDirections) {
  Strip s;
  s.EdgeSupport(4, {1}, /*globalAxes=*/true);
  NodeSupport& n = s.model.m_nodeSupports[2];
  n.node = 2;
  n.flags[2] = true;
  NodeSupport& ghost = s.model.m_nodeSupports[7];  // a model node the mesh does not know
  ghost.flags[0] = true;
  const MeshAttributeSet a = BuildMeshAttributes(s.model, s.mesh);
  // Global-axes supports and node supports give flags only, so no direction is stored at all.
  EXPECT_TRUE(a.nodeDirections.empty());
  // Edge 4 runs from 5 to 0, so both ends get flag 1. Model node 2 is mesh node 4 and gets flag 2,
  // and the ghost adds nothing, leaving three supports.
  EXPECT_EQ(FlagsOf(a, 5), (std::vector<bool>{false, true, false, false, false, false}));
  EXPECT_EQ(FlagsOf(a, 0), (std::vector<bool>{false, true, false, false, false, false}));
  EXPECT_EQ(FlagsOf(a, 4), (std::vector<bool>{false, false, true, false, false, false}));
  EXPECT_EQ(a.nodeSupports.size(), 3u);
}

TEST(MeshAttributes, EdgeLoadIsCutIntoPiecesOnElementEdges) {
  Strip s;
  // Edge 1 is 4 long, so 0.3 to 0.7 covers x = 1.2 to 2.8, a length of 1.6. Piece 1-2 in q1 is
  // loaded from 0.2 to 1.0 of itself, which is 0 to (2 - 1.2) / 1.6 = 0.5 of the load. Piece 2-3
  // in q2 is loaded from 0 to 0.8, which is 0.5 to 1 of the load.
  s.EdgeLoad(11, 1, 0.3, 0.7);
  const MeshAttributeSet a = BuildMeshAttributes(s.model, s.mesh);
  ASSERT_EQ(a.loadRecords.size(), 2u);
  struct Expected { int first, second, element, localEdge; double ps, pe, ls, le; };
  const Expected want[2] = {{1, 2, 1, 0, 0.2, 1.0, 0.0, 0.5}, {2, 3, 2, 0, 0.0, 0.8, 0.5, 1.0}};
  for (int i = 0; i < 2; ++i) {
    const MeshLoadRecord& r = a.loadRecords[i];
    EXPECT_EQ(r.firstNode, want[i].first);
    EXPECT_EQ(r.secondNode, want[i].second);
    EXPECT_EQ(r.element, want[i].element);
    EXPECT_EQ(r.localEdge, want[i].localEdge);
    EXPECT_EQ(r.loadId, 11);
    EXPECT_NEAR(r.pieceStart, want[i].ps, 1e-12);
    EXPECT_NEAR(r.pieceEnd, want[i].pe, 1e-12);
    EXPECT_NEAR(r.loadStart, want[i].ls, 1e-12);
    EXPECT_NEAR(r.loadEnd, want[i].le, 1e-12);
  }
}

TEST(MeshAttributes, PiecesTouchingTheLoadGiveRecordsOfZeroExtent) {
  Strip s;
  s.EdgeLoad(3, 1, 0.5, 0.75);  // pieces 1-2 and 3-4 only touch it
  s.EdgeLoad(4, 3, 0.0, 1.0);   // the top edge runs from node 9 to node 5
  const MeshAttributeSet a = BuildMeshAttributes(s.model, s.mesh);
  // Load 3 spans x = 2 to 3, so pieces 1-2, 2-3 and 3-4 each give a record, the outer two of zero
  // extent. Load 4 gives one record for each unit piece of the top edge.
  ASSERT_EQ(a.loadRecords.size(), 3u + 4u);
  const MeshLoadRecord& before = a.loadRecords[0];
  EXPECT_EQ(before.firstNode, 1);
  // Piece 1-2 meets the load only at its end, so it starts at its own fraction 1.0 and at load
  // fraction 0.
  EXPECT_NEAR(before.pieceStart, 1.0, 1e-12);
  EXPECT_NEAR(before.loadEnd, 0.0, 1e-12);
  const MeshLoadRecord& after = a.loadRecords[2];
  EXPECT_EQ(after.firstNode, 3);
  EXPECT_NEAR(after.pieceEnd, 0.0, 1e-12);
  EXPECT_NEAR(after.loadStart, 1.0, 1e-12);
  // The top edge: element edges walked against their element order.
  const MeshLoadRecord& top = a.loadRecords[3];
  EXPECT_EQ(top.firstNode, 9);
  EXPECT_EQ(top.secondNode, 8);
  EXPECT_EQ(top.element, 3);
  EXPECT_EQ(top.localEdge, 2);
  // Each top piece is a quarter of the 4-long edge, so the first ends at load fraction 0.25.
  EXPECT_NEAR(top.loadEnd, 0.25, 1e-12);
}

TEST(MeshAttributes, LoadsThatDoNotResolveGiveNoRecords) {
  Strip s;
  s.EdgeLoad(1, 42, 0.0, 1.0);  // no such edge list
  s.EdgeLoad(2, 1, std::nan(""), 1.0);
  // Edge 6 now runs 2-7-4 but keeps its old length. 2-7 is the right side of q1 and the left side
  // of q2.
  s.mesh.edgeNodeLists[6].nodes = {2, 7, 4};  // 7-4 is no element's edge
  s.EdgeLoad(3, 6, 0.0, 1.0);
  s.EdgeLoad(4, 1, 0.5, 0.5);  // no stretch of the edge: never divided by its zero span
  s.EdgeLoad(5, 1, 0.7, 0.2);  // running backwards
  const MeshAttributeSet a = BuildMeshAttributes(s.model, s.mesh);
  // Loads 1, 2, 4 and 5 give nothing. Load 3 gives only its 2-7 piece, and the 7-4 piece is
  // dropped.
  ASSERT_EQ(a.loadRecords.size(), 1u);
  EXPECT_EQ(a.loadRecords[0].loadId, 3);
  EXPECT_EQ(a.loadRecords[0].element, 1) << "2-7 belongs to q1 before q2";
}

TEST(MeshAttributes, ContourElementListsHoldElementsWhoseNodeMeanIsInside) {
  Strip s;
  // An element's node mean decides its contour. q0 (0.5,0.5) and q1 (1.5,0.5) fall in the left
  // half, and q2 and q3 in the right. t4's mean (2, 1/3) lies on x = 2 and is listed in both.
  const auto lists = BuildContourElementLists(s.model, s.mesh);
  ASSERT_EQ(lists.size(), 2u) << "contour 1 gets no list";
  EXPECT_EQ(lists.at(2), (std::vector<int>{0, 1, 4})) << "t4's node mean lies on the shared boundary";
  EXPECT_EQ(lists.at(3), (std::vector<int>{2, 3, 4}));

  s.model.m_contours.erase(2);
  s.model.m_contours.erase(3);
  // With only contour 1 left, no list is built, so the result is empty.
  EXPECT_TRUE(BuildContourElementLists(s.model, s.mesh).empty());
}

TEST(MeshAttributes, AccumulatedDirectionsStayUnitAndKeepTheirLineWhenOpposed) {
  std::pair<double, double> d{0.0, 0.0};
  // Each input is made unit length before it is added, and the sum is rescaled. (3,0) gives (1,0),
  // and adding (0,5) gives (1,1) scaled to length one.
  AccumulateUnitDirection(d, 3.0, 0.0);
  EXPECT_EQ(d, std::make_pair(1.0, 0.0));
  AccumulateUnitDirection(d, 0.0, 5.0);
  EXPECT_NEAR(d.first, std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(d.second, std::sqrt(0.5), 1e-15);
  std::pair<double, double> e{1.0, 0.0};
  // A zero vector leaves the direction unchanged, while an exactly opposite one cancels it to
  // (0,0).
  AccumulateUnitDirection(e, 0.0, 0.0);
  EXPECT_EQ(e, std::make_pair(1.0, 0.0));
  AccumulateUnitDirection(e, -2.0, 0.0);
  EXPECT_EQ(e, std::make_pair(0.0, 0.0)) << "pieces meeting head-on leave no direction";
}

TEST(MeshAttributes, UpdateThroughTheObjectFollowsTheLinkedModel) {
  Strip s;
  s.model.AddRef();
  ZarpMesh2D* m = NewMesh();
  MeshData quads = s.mesh;  // without the triangle laid over them, which the object refuses
  quads.elements.pop_back();
  quads.elementCount = 4;
  ASSERT_TRUE(m->ReplaceMesh(quads).ok());
  // Without a linked model, the update returns S_FALSE.
  EXPECT_EQ(m->UpdateMeshAttributes(), S_FALSE) << "no model";
  ASSERT_EQ(m->SetModel(&s.model), S_OK);
  // Support and load are added after SetModel, so the update reads the model as it stands at call
  // time.
  s.EdgeSupport(1, {0});
  s.EdgeLoad(5, 1, 0.0, 1.0);
  EXPECT_EQ(m->UpdateMeshAttributes(), S_OK);
  // Edge 1 carries mesh nodes 0 to 4, giving five supports and five directions. Its full-length
  // load is cut into one piece per quad, making four records.
  EXPECT_EQ(m->NodeSupports().size(), 5u);
  EXPECT_EQ(m->LoadRecords().size(), 4u);
  EXPECT_EQ(m->NodeDirections().size(), 5u);
  // The mesh with the derived attributes must still pass CheckMeshData.
  EXPECT_TRUE(CheckMeshData(m->Mesh()).ok());
  // Unlinks the model before the object is released.
  m->SetModel(nullptr);
  Face(m)->Release();
}

}  // namespace
