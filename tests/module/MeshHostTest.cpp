// Meshing through libvaskerin.so as a host does: class factories and the
// IZarpModel2D and IZarpMesh2D interfaces only.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "model/ZarpInterfaces.h"
#include "tests/module/LoadedModuleTest.h"

namespace {

using MeshHostTest = LeakCheckedModuleTest;

// A 10 x 6 plate with a round hole of radius 1.5 at (5, 3), each quarter of
// the hole an arc.
void BuildPlate(IZarpModel2D* m) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  LONG id = -1;
  m->BeginContour(&ok);
  for (const auto& p : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 6.0}, {0.0, 6.0}}) m->AddContourPoint(p.first, p.second, &id);
  LONG contour = -1;
  m->EndContour(&contour);
  // The outer boundary must be the model's first contour, id 1; the hole only has to get a
  // positive id.
  ASSERT_EQ(contour, 1);
  m->BeginHole(&ok);
  for (const auto& p : {std::pair{6.5, 3.0}, {5.0, 4.5}, {3.5, 3.0}, {5.0, 1.5}}) m->AddContourPoint(p.first, p.second, &id);
  LONG hole = -1;
  m->EndHole(&hole);
  ASSERT_GE(hole, 1);
  for (LONG i = 0; i < 4; ++i) {
    LONG edge = -1;
    m->GetHoleEdge(hole, i, &edge, &ok);
    double mx = 0, my = 0;
    m->GetEdgeMidpoint(edge, &mx, &my, &ok);
    // The chord midpoint's offset from the centre (5, 3) is doubled. For example, the first edge
    // (6.5, 3) to (5, 4.5) has midpoint (5.75, 3.75), which gives the point (6.5, 4.5) on that
    // chord's outer side; ok is checked only for this call.
    m->SetEdgeArc(edge, 1.5, 5.0 + 2 * (mx - 5.0), 3.0 + 2 * (my - 3.0), &ok);
    ASSERT_EQ(ok, VARIANT_TRUE);
  }
}

TEST_F(MeshHostTest, PlateWithAHoleIsMeshedAndReadBack) {
  IZarpModel2D* model = Create<IZarpModel2D>(CLSID_ZarpModel2D, IID_IZarpModel2D);
  IZarpMesh2D* mesh = Create<IZarpMesh2D>(CLSID_ZarpMesh2D, IID_IZarpMesh2D);
  ASSERT_TRUE(model && mesh);
  BuildPlate(model);
  ASSERT_EQ(mesh->SetModel(model), S_OK);

  // Both element types are generated in turn on the same mesh and model, and each pass reads the
  // result back from scratch.
  for (const LONG type : {0, 1}) {
    SCOPED_TRACE(type == 0 ? "triangles" : "quadrilaterals");
    mesh->put_ElementType(type);
    mesh->put_ElementSize(0.3);
    mesh->put_BoundarySpacing(0.3);
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(mesh->GenerateMesh(&ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);

    LONG nodes = 0, elements = 0;
    mesh->GetNodeCount(&nodes);
    mesh->GetElementCount(&elements);
    ASSERT_GT(elements, 100);
    std::vector<double> x(static_cast<std::size_t>(nodes)), y(static_cast<std::size_t>(nodes));
    // Nodes are copied out first so that element corners can be looked up by index when summing
    // areas.
    for (LONG i = 0; i < nodes; ++i) ASSERT_EQ(mesh->GetNode(i, &x[i], &y[i]), S_OK);
    double area = 0.0;
    LONG quads = 0;
    for (LONG e = 0; e < elements; ++e) {
      LONG isQuad = 0, n[4] = {0, 0, 0, 0};
      ASSERT_EQ(mesh->GetElement(e, &isQuad, &n[0], &n[1], &n[2], &n[3]), S_OK);
      // GetElement always fills four indices; a triangle's fourth is ignored.
      const int count = isQuad != 0 ? 4 : 3;
      quads += isQuad;
      double twice = 0.0;
      for (int k = 0; k < count; ++k) {
        const LONG a = n[k], b = n[(k + 1) % count];
        ASSERT_TRUE(a >= 0 && a < nodes && b >= 0 && b < nodes);
        // This is the shoelace sum, twice the signed area. A positive value means the corners run
        // counter-clockwise.
        twice += x[a] * y[b] - x[b] * y[a];
      }
      EXPECT_GT(twice, 0.0) << "element " << e;
      area += twice / 2.0;
    }
    // The hole as split lies inside the circle and covers nearly all of it.
    const double disc = std::numbers::pi * 1.5 * 1.5;
    // The plate is 10 x 6 = 60 and the disc is about 7.07. A hole split into chords inside the
    // circle removes less than the disc, so the area exceeds 60 - disc, but at least 99% of it.
    EXPECT_GT(area, 60.0 - disc);
    EXPECT_LT(area, 60.0 - 0.99 * disc);
    if (type == 0) EXPECT_EQ(quads, 0);
    if (type == 1) EXPECT_GT(quads, elements / 2);

    // Every edge of the model has its node list, from its first node on.
    LONG lists = 0;
    mesh->GetEdgeNodeListCount(&lists);
    // Eight lists are expected: the four outer edges and the four hole arcs.
    EXPECT_EQ(lists, 8);
    mesh->ResetEdgeNodeLists();
    LONG edge = -1;
    // ResetEdgeNodeLists must come first; NextEdgeNodeList then yields one edge id per call until
    // ok comes back false.
    for (ok = VARIANT_FALSE, mesh->NextEdgeNodeList(&edge, &ok); ok == VARIANT_TRUE;
         mesh->NextEdgeNodeList(&edge, &ok)) {
      LONG count = 0, first = -1, node1 = -1, node2 = -1, meshNode = -1;
      mesh->GetEdgeNodeCount(edge, &count);
      EXPECT_GE(count, 2);
      mesh->GetEdgeNode(edge, 0, &first);
      VARIANT_BOOL arc = VARIANT_FALSE, found = VARIANT_FALSE;
      // The edge's first model node, mapped to its mesh node, must head that edge's list.
      model->GetEdge(edge, &node1, &node2, &arc, &found);
      mesh->GetMeshNodeOfModelNode(node1, &meshNode);
      EXPECT_EQ(first, meshNode) << "edge " << edge;
    }
  }

  // A size the mesher refuses leaves no mesh behind.
  mesh->put_ElementSize(0.0);
  // ok starts true so that the refusal has to write false into it.
  VARIANT_BOOL ok = VARIANT_TRUE;
  EXPECT_EQ(mesh->GenerateMesh(&ok), S_FALSE);
  EXPECT_EQ(ok, VARIANT_FALSE);
  LONG nodes = -1, elements = -1, lists = -1;
  mesh->GetNodeCount(&nodes);
  mesh->GetElementCount(&elements);
  mesh->GetEdgeNodeListCount(&lists);
  // All three counts must be zero: the refused run also discarded the quadrilateral mesh from the
  // loop.
  EXPECT_EQ(nodes, 0);
  EXPECT_EQ(elements, 0);
  EXPECT_EQ(lists, 0);

  // Unlinking first drops the mesh's reference on the model before both are released.
  mesh->SetModel(nullptr);
  mesh->Release();
  model->Release();
}

}  // namespace
