// Getters, iteration cursors, mesh sizes, the small geometric queries and the
// geometry digest.
#include <cmath>
#include <functional>

#include "ModelTestSupport.h"

namespace {

// A triangle contour yields three nodes and three edges, so edge index 2 is the last valid one and
// index 3 is past the end.
TEST(ModelQueries, FigureGettersCheckIdsAndIndices) {
  ModelPtr m;
  ASSERT_EQ(AddContour(*m, {{0, 0}, {4, 0}, {0, 3}}), 1);
  LONG nodes = -7, edges = -7, item = -7;
  VARIANT_BOOL ok;
  EXPECT_EQ(m->GetContour(1, &nodes, &edges, &ok), S_OK);
  EXPECT_EQ(nodes, 3);
  EXPECT_EQ(edges, 3);
  // Indices count from zero: index 2 picks the third edge of the contour, edge 3.
  EXPECT_EQ(m->GetContourEdge(1, 2, &item, &ok), S_OK);
  EXPECT_EQ(item, 3);
  item = -7;
  EXPECT_EQ(m->GetContourEdge(1, 3, &item, &ok), S_FALSE);
  EXPECT_EQ(m->GetContourNode(1, -1, &item, &ok), S_FALSE);
  // No hole was built, so hole 1 is refused and ok is cleared.
  EXPECT_EQ(m->GetHole(1, &nodes, &edges, &ok), S_FALSE);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(item, -7);  // outputs untouched on failure
}

// An ended cursor stays ended even when nodes are added later; only ResetNodes starts it again.
TEST(ModelQueries, IterationEndsAndStaysEndedUntilReset) {
  ModelPtr m;
  LONG id = -7;
  VARIANT_BOOL ok;
  m->ResetNodes();
  EXPECT_EQ(m->NextNode(&id, &ok), S_FALSE);
  AddSquare(*m);
  EXPECT_EQ(m->NextNode(&id, &ok), S_FALSE);  // ended before the nodes came
  EXPECT_EQ(id, -7);
  m->ResetNodes();
  std::vector<LONG> seen;
  while (m->NextNode(&id, &ok) == S_OK) seen.push_back(id);
  // The square's four nodes come back in id order.
  EXPECT_EQ(seen, (std::vector<LONG>{1, 2, 3, 4}));
  EXPECT_EQ(m->NextNode(&id, &ok), S_FALSE);
  EXPECT_EQ(ok, 0);
}

// Deleting the node the cursor just returned, or the one it would return next, must not break or
// stall the walk.
TEST(ModelQueries, CursorSurvivesDeletionAndRenameUnderIt) {
  ModelPtr m;
  AddSquare(*m);
  LONG a, b, c;
  m->AddContourPoint(1, 1, &a);
  m->AddContourPoint(2, 2, &b);
  m->AddContourPoint(3, 3, &c);
  VARIANT_BOOL ok;
  LONG id;
  m->ResetNodes();
  // The square's nodes 1 to 4 come first, so the fifth call lands on a.
  for (int i = 0; i < 5; ++i) m->NextNode(&id, &ok);
  ASSERT_EQ(id, a);
  m->DeleteNode(a, &ok);  // the node just answered
  m->DeleteNode(b, &ok);  // the node that would come next
  EXPECT_EQ(m->NextNode(&id, &ok), S_OK);
  EXPECT_EQ(id, c);

  // Load cases: the case under the cursor deleted, then renamed.
  for (const char* name : {"A", "B", "C", "D"}) m->AddLoadCase(Bstr(name), &ok);
  BSTR name;
  m->ResetLoadCases();
  // The same rule for load cases: after "A" is returned and deleted, the walk goes on to "B".
  m->NextLoadCase(&name, &ok);
  EXPECT_EQ(Take(name), "A");
  m->DeleteLoadCase(Bstr("A"), &ok);
  m->NextLoadCase(&name, &ok);
  EXPECT_EQ(Take(name), "B");
  // The case just returned is renamed, and the next call returns "C" rather than "Z", so a rename
  // does not return the case again.
  m->RenameLoadCase(Bstr("B"), Bstr("Z"), &ok);
  m->NextLoadCase(&name, &ok);
  EXPECT_EQ(Take(name), "C");

  // Edge assignments: the assignment under the cursor removed.
  m->DefineMaterial(Bstr("steel"), 210, 81, 0, &ok);
  m->DefineSection(Bstr("I"), 1, 2, &ok);
  for (LONG e : {1, 2, 3}) m->AssignEdgeMaterialSection(e, Bstr("steel"), Bstr("I"), &ok);
  BSTR mat, sec;
  m->ResetEdgeAssignments();
  // The first assignment returned is edge 1; Take frees both returned strings so they do not leak.
  m->NextEdgeAssignment(&id, &mat, &sec, &ok);
  Take(mat);
  Take(sec);
  m->RemoveEdgeAssignment(1, &ok);
  ASSERT_EQ(m->NextEdgeAssignment(&id, &mat, &sec, &ok), S_OK);
  EXPECT_EQ(id, 2);
  Take(mat);
  Take(sec);
}

TEST(ModelQueries, NodeMeshSizes) {
  ModelPtr m;
  AddSquare(*m);
  VARIANT_BOOL ok;
  for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
    EXPECT_EQ(m->SetNodeMeshSize(1, bad, &ok), S_FALSE) << bad;
  }
  EXPECT_EQ(m->SetNodeMeshSize(99, 1.0, &ok), S_FALSE);
  EXPECT_EQ(m->SetNodeMeshSize(2, 0.5, &ok), S_OK);
  // A second size for the same node replaces the first, so the count stays 1 and the cursor
  // reports 0.25.
  EXPECT_EQ(m->SetNodeMeshSize(2, 0.25, &ok), S_OK);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetNodeMeshSizeCount), 1);
  LONG node;
  double size;
  m->ResetNodeMeshSizes();
  EXPECT_EQ(m->NextNodeMeshSize(&node, &size, &ok), S_OK);
  EXPECT_EQ(node, 2);
  EXPECT_EQ(size, 0.25);
  EXPECT_EQ(m->DeleteNodeMeshSize(2, &ok), S_OK);
  EXPECT_EQ(m->DeleteNodeMeshSize(2, &ok), S_FALSE);
}

TEST(ModelQueries, PointInContourNodeIndexAndUnusedNodes) {
  ModelPtr m;
  // The closing {0, 0} reuses node 1, so the contour has nodes 1 to 4 and the hole's nodes are 5
  // to 7.
  ASSERT_EQ(AddContour(*m, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), 1);
  ASSERT_EQ(AddHole(*m, {{4, 4}, {6, 4}, {6, 6}}), 1);
  VARIANT_BOOL inside;
  // A point on the boundary counts as inside.
  m->IsPointInContour(1, 10, 5, &inside);  // on a side
  EXPECT_EQ(inside, VARIANT_TRUE);
  m->IsPointInContour(1, 5.5, 4.5, &inside);  // in the hole: holes play no part
  EXPECT_EQ(inside, VARIANT_TRUE);
  m->IsPointInContour(1, 11, 5, &inside);
  EXPECT_EQ(inside, 0);
  EXPECT_EQ(m->IsPointInContour(1, 11, 5, &inside), S_OK);
  // An unknown contour id returns S_FALSE.
  EXPECT_EQ(m->IsPointInContour(2, 5, 5, &inside), S_FALSE);

  // Node 1 stands first and last in the contour's list: the first wins.
  LONG index = -7;
  VARIANT_BOOL found;
  EXPECT_EQ(m->GetContourNodeIndex(1, 1, &index, &found), S_OK);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(m->GetContourNodeIndex(1, 5, &index, &found), S_FALSE);  // a hole node

  LONG freeNode;
  m->AddContourPoint(2, 2, &freeNode);
  VARIANT_BOOL unused;
  m->IsNodeUnused(freeNode, &unused);
  EXPECT_EQ(unused, VARIANT_TRUE);
  m->IsNodeUnused(1, &unused);
  EXPECT_EQ(unused, 0);
  // An unknown node is not an error: the call succeeds and reports the node as used.
  EXPECT_EQ(m->IsNodeUnused(99, &unused), S_OK);
  EXPECT_EQ(unused, 0);
}

// Each call with a null output fails with S_FALSE, and the counts afterwards show the model is
// unchanged.
TEST(ModelQueries, NullOutPointersAreRefusedWithoutChange) {
  ModelPtr m;
  AddSquare(*m);
  EXPECT_EQ(m->GetNodeCount(nullptr), S_FALSE);
  EXPECT_EQ(m->AddContourPoint(1, 1, nullptr), S_FALSE);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetNodeCount), 4);
  double x;
  EXPECT_EQ(m->GetNode(1, &x, nullptr, nullptr), S_FALSE);
  EXPECT_EQ(m->DeleteContour(1, nullptr), S_FALSE);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetContourCount), 1);
  EXPECT_EQ(m->Serialize(nullptr), S_FALSE);
}

// The digest follows exactly the geometry a mesh is made from and the mesh
// numbering written into it: every edit of them changes the digest, refused
// edits and everything else leave it.
TEST(ModelQueries, GeometryFingerprintFollowsTheGeometryOnly) {
  // Each edit pairs a label, whether it should change the digest, and the action applied to a
  // fresh model.
  struct Edit {
    const char* what;
    bool changesGeometry;
    std::function<void(ZarpModel2D&)> apply;
  };
  VARIANT_BOOL ok;
  LONG id;
  const Edit edits[] = {
      {"move a node", true, [&](ZarpModel2D& m) { m.MoveNode(3, 10, 11, &ok); }},
      {"make an edge an arc", true, [&](ZarpModel2D& m) { m.SetEdgeArc(2, 8, 12, 5, &ok); }},
      {"add a free node", true, [&](ZarpModel2D& m) { m.AddContourPoint(1, 1, &id); }},
      {"add a free edge", true, [&](ZarpModel2D& m) { m.AddEdge(1, 3, &ok); }},
      {"delete a hole node", true, [&](ZarpModel2D& m) { m.DeleteNode(5, &ok); }},
      {"delete the hole", true, [&](ZarpModel2D& m) { m.DeleteHole(1, &ok); }},
      {"add an inner contour", true, [&](ZarpModel2D& m) { AddContour(m, {{0, 0}, {10, 0}, {8, 1}}); }},
      {"clear and rebuild the same ids elsewhere", true,
       [&](ZarpModel2D& m) {
         // Clear followed by a rebuild gives the same ids as before, so only the new coordinates
         // can change the digest.
         m.Clear();
         AddContour(m, {{0, 0}, {20, 0}, {20, 10}, {0, 10}});
         AddHole(m, {{2, 2}, {4, 2}, {3, 4}});
       }},
      {"refused move", false, [&](ZarpModel2D& m) { m.MoveNode(5, 50, 50, &ok); }},
      {"refused arc", false, [&](ZarpModel2D& m) { m.SetEdgeArc(2, 1, 12, 5, &ok); }},
      {"refused point", false, [&](ZarpModel2D& m) { m.AddContourPoint(50, 50, &id); }},
      {"supports, loads, sizes, materials", false,
       [&](ZarpModel2D& m) {
         // Supports, loads, mesh sizes and thickness are attributes, not geometry, so the digest
         // must not see them.
         m.SetNodeSupport(1, 1, 1, 0, 0, 0, 0, &ok);
         m.SetEdgeSupport(4, 1, 1, 1, 1, 1, 1, 1, &ok);
         m.AddEdgeLoad(2, Bstr("P"), 1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, &id, &ok);
         m.SetNodeMeshSize(2, 0.5, &ok);
         m.SetContourThickness(1, 0.2, &ok);
       }},
      {"use counts", false, [&](ZarpModel2D& m) { m.AddEdgeChecked(1, 2, &id); }},  // finds edge 1
      // Meshing numbers the nodes and edges: a node made anew has no number.
      {"node mesh index", true, [&](ZarpModel2D& m) { m.m_nodes.at(2).meshIndex = 7; }},
      {"edge mesh index", true, [&](ZarpModel2D& m) { m.m_edges.at(2).meshIndex = 7; }},
  };
  // Every edit starts from its own square with a triangular hole, so edits do not affect one
  // another.
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    ModelPtr m;
    AddSquare(*m);
    ASSERT_EQ(AddHole(*m, {{5, 5}, {7, 5}, {6, 7}}), 1);
    const uint64_t before = m->GeometryFingerprint();
    edit.apply(*m);
    // This checks only whether the digest changed, not its value, against what the edit is
    // expected to do.
    EXPECT_EQ(m->GeometryFingerprint() != before, edit.changesGeometry);
  }
  // Equal geometry built apart gives equal digests.
  ModelPtr a, b;
  AddSquare(*a);
  AddSquare(*b);
  EXPECT_EQ(a->GeometryFingerprint(), b->GeometryFingerprint());
}

}  // namespace
