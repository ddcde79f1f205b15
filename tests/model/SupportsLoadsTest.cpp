// Supports, mesh notification, load cases and loads.
#include <cmath>
#include <functional>

#include "ModelTestSupport.h"

namespace {

// Returns the new id, or -1 when the load is refused, because a refused add leaves the id
// unwritten.
LONG NodeLoad(ZarpModel2D& m, LONG node, const char* lc, double v1 = 1) {
  LONG id = -1;
  VARIANT_BOOL ok;
  m.AddNodeLoad(node, Bstr(lc), v1, 0, 0, 0, 0, 0, &id, &ok);
  return id;
}

// Arguments after the case are global, start and end positions, six start values and six end
// values. Here that is global 0, positions 0.2 to 0.8, start values 1,0,0,0,0,0 and end values
// 2,0,0,0,0,0.
LONG EdgeLoad(ZarpModel2D& m, LONG edge, const char* lc) {
  LONG id = -1;
  VARIANT_BOOL ok;
  m.AddEdgeLoad(edge, Bstr(lc), 0, 0.2, 0.8, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, &id, &ok);
  return id;
}

// Values 1 to 18 in order, so a Get can check each position against its index.
LONG ContourLoad(ZarpModel2D& m, LONG contour, LONG start, const char* lc) {
  LONG id = -1;
  VARIANT_BOOL ok;
  m.AddContourLoad(contour, start, Bstr(lc), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                   17, 18, &id, &ok);
  return id;
}

// Reset comes first because NextLoadCase walks a cursor; the loop ends at the first result other
// than S_OK.
std::vector<std::string> CaseNames(ZarpModel2D& m) {
  std::vector<std::string> names;
  BSTR name;
  VARIANT_BOOL ok;
  m.ResetLoadCases();
  while (m.NextLoadCase(&name, &ok) == S_OK) names.push_back(Take(name));
  return names;
}

// Flags are read back normalised: -1 and 7 return as 1. Iteration runs by node id, not by the
// order of setting, so node 1 comes before node 3.
TEST(ModelSupports, FlagsAreStoredAsOneOrZeroAndIterateByIdOrder) {
  ModelPtr m;
  AddSquare(*m);
  VARIANT_BOOL ok;
  EXPECT_EQ(m->SetNodeSupport(3, 1, -1, 7, 0, 0, 0, &ok), S_OK);
  EXPECT_EQ(m->SetNodeSupport(1, 0, 0, 0, 0, 0, 0, &ok), S_OK);  // all free: still stored
  // The square's nodes are 1 to 4, so node 9 is refused and the count stays 2.
  EXPECT_EQ(m->SetNodeSupport(9, 1, 1, 1, 1, 1, 1, &ok), S_FALSE);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetNodeSupportCount), 2);

  VARIANT_BOOL f[6];
  LONG node;
  m->ResetNodeSupports();
  ASSERT_EQ(m->NextNodeSupport(&node, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &ok), S_OK);
  EXPECT_EQ(node, 1);
  // A get between two nexts does not move the cursor.
  ASSERT_EQ(m->GetNodeSupport(3, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &ok), S_OK);
  // Node 3 was set with 1, -1, 7: all three read back as 1.
  EXPECT_EQ(std::vector<VARIANT_BOOL>(f, f + 6), (std::vector<VARIANT_BOOL>{1, 1, 1, 0, 0, 0}));
  ASSERT_EQ(m->NextNodeSupport(&node, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &ok), S_OK);
  EXPECT_EQ(node, 3);
  // After the last support, Next answers S_FALSE.
  EXPECT_EQ(m->NextNodeSupport(&node, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &ok), S_FALSE);

  VARIANT_BOOL global;
  // Global -1 and the last flag 5 both read back as 1.
  EXPECT_EQ(m->SetEdgeSupport(2, -1, 1, 0, 1, 0, 0, 5, &ok), S_OK);
  ASSERT_EQ(m->GetEdgeSupport(2, &global, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &ok), S_OK);
  EXPECT_EQ(global, 1);
  EXPECT_EQ(std::vector<VARIANT_BOOL>(f, f + 6), (std::vector<VARIANT_BOOL>{1, 0, 1, 0, 0, 1}));
  // Edge 1 never had a support, so both the get and the delete refuse.
  EXPECT_EQ(m->GetEdgeSupport(1, &global, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &ok), S_FALSE);
  EXPECT_EQ(m->DeleteEdgeSupport(1, &ok), S_FALSE);
  EXPECT_EQ(m->DeleteEdgeSupport(2, &ok), S_OK);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetEdgeSupportCount), 0);
}

// Which edits tell the linked mesh, and how often.
TEST(ModelSupports, LinkedMeshIsToldOfExactlyTheListedEdits) {
  ModelPtr m;
  AddSquare(*m);
  RefreshCountingMesh mesh;
  VARIANT_BOOL ok;
  m->SetLinkedMesh(&mesh);
  const LONG nl = NodeLoad(*m, 1, "dead");
  const LONG el = EdgeLoad(*m, 1, "dead");
  const LONG cl = ContourLoad(*m, 1, 0, "dead");
  EdgeLoad(*m, 2, "live");
  EdgeLoad(*m, 2, "live");
  BSTR s;
  struct Step {
    const char* what;
    std::function<void()> run;
    int updates;
  };
  // Node loads never notify. Each successful support edit or edge or contour load edit notifies
  // once, and a failed call notifies nothing. Deleting the two live loads on edge 2 gives 3: one
  // per load plus one for the case, matching the rule in the removal test below.
  const Step steps[] = {
      {"set node support", [&] { m->SetNodeSupport(1, 1, 1, 0, 0, 0, 0, &ok); }, 1},
      {"failed node support", [&] { m->SetNodeSupport(99, 1, 1, 0, 0, 0, 0, &ok); }, 0},
      {"set edge support", [&] { m->SetEdgeSupport(1, 0, 1, 1, 0, 0, 0, 0, &ok); }, 1},
      {"delete node support", [&] { m->DeleteNodeSupport(1, &ok); }, 1},
      {"delete edge support", [&] { m->DeleteEdgeSupport(1, &ok); }, 1},
      {"failed delete", [&] { m->DeleteEdgeSupport(1, &ok); }, 0},
      {"node load edits", [&] {
         NodeLoad(*m, 2, "dead");
         m->ModifyNodeLoad(nl, 1, Bstr("dead"), 2, 0, 0, 0, 0, 0, &ok);
         m->DeleteNodeLoadsOfCase(2, Bstr("dead"), &ok);
         m->DeleteNodeLoad(nl, &ok);
       }, 0},
      {"add edge load", [&] { EdgeLoad(*m, 3, "dead"); }, 1},
      {"modify edge load", [&] {
         m->ModifyEdgeLoad(el, 1, Bstr("dead"), 0, 0, 1, 3, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, &ok);
       }, 1},
      {"delete edge load", [&] { m->DeleteEdgeLoad(el, &ok); }, 1},
      {"add contour load", [&] { ContourLoad(*m, 1, 1, "dead"); }, 1},
      {"modify contour load", [&] {
         m->ModifyContourLoad(cl, 1, 2, Bstr("dead"), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              0, 0, 0, &ok);
       }, 1},
      {"delete contour load", [&] { m->DeleteContourLoad(cl, &ok); }, 1},
      {"delete two edge loads of a case", [&] { m->DeleteEdgeLoadsOfCase(2, Bstr("live"), &ok); }, 3},
      {"delete edge loads, none match", [&] { m->DeleteEdgeLoadsOfCase(2, Bstr("live"), &ok); }, 0},
      {"load case operations", [&] {
         m->AddLoadCase(Bstr("wind"), &ok);
         m->RenameLoadCase(Bstr("wind"), Bstr("snow"), &ok);
         m->DeleteLoadCase(Bstr("snow"), &ok);  // holds no load
         m->ResetLoadCases();
         m->NextLoadCase(&s, &ok);
         SysFreeString(s);
       }, 0},
      // The mesh holds pieces of the case's edge loads: it hears once.
      {"delete a case with edge and contour loads", [&] { m->DeleteLoadCase(Bstr("dead"), &ok); }, 1},
      {"clear", [&] { m->Clear(); }, 0},
  };
  // The count is taken as a difference, so the loads added before the table don't count toward any
  // step.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const int before = mesh.updates;
    step.run();
    EXPECT_EQ(mesh.updates - before, step.updates);
  }
  // Unlinking first; the later edit must still succeed without calling the detached mesh.
  m->SetLinkedMesh(nullptr);
  AddSquare(*m);
  m->SetNodeSupport(1, 1, 1, 0, 0, 0, 0, &ok);  // unlinked: nothing called
  EXPECT_EQ(ok, VARIANT_TRUE);
}

// Removals delete supports and loads through the operations that notify, so
// the mesh hears once per deleted support or load (and once more per case
// whose loads of the record went), each time over records that resolve.
TEST(ModelSupports, RemovalsNotifyOverResolvingRecords) {
  ModelPtr m;
  AddSquare(*m);
  ASSERT_EQ(AddContour(*m, {{1, 1}, {5, 1}, {5, 5}, {1, 5}}), 2);  // nodes 5-8, edges 5-8
  VARIANT_BOOL ok;
  LONG free;
  m->AddContourPoint(8, 8, &free);
  ASSERT_EQ(m->AddEdge(free, 3, &ok), S_OK);  // free edge 9
  ReadingMesh mesh;
  mesh.model = m.p;
  m->SetLinkedMesh(&mesh);
  m->SetNodeSupport(5, 1, 1, 0, 0, 0, 0, &ok);
  m->SetEdgeSupport(5, 0, 1, 1, 0, 0, 0, 0, &ok);
  m->SetEdgeSupport(9, 0, 1, 1, 0, 0, 0, 0, &ok);
  m->SetNodeSupport(free, 1, 0, 0, 0, 0, 0, &ok);
  EdgeLoad(*m, 5, "dead");
  EdgeLoad(*m, 6, "live");
  EdgeLoad(*m, 9, "dead");
  ContourLoad(*m, 2, 0, "dead");
  // The counter is reset, so only the removals below are counted.
  mesh.updates = 0;

  // Node support 5, edge support 5, one edge load in each of two cases (two
  // calls each), the contour load (two calls).
  ASSERT_EQ(m->DeleteContour(2, &ok), S_OK);
  // Edge 9's support and load stay, since edge 9 is not a side of contour 2.
  EXPECT_EQ(mesh.updates, 8);
  // The free node takes its free edge along: edge support, edge load (two
  // calls), then its own support.
  mesh.updates = 0;
  ASSERT_EQ(m->DeleteNode(free, &ok), S_OK);
  // 1 (edge support) + 2 (edge load) + 1 (node support) = 4.
  EXPECT_EQ(mesh.updates, 4);
  // dangling counts notifications that found a record which no longer resolves.
  EXPECT_EQ(mesh.dangling, 0);
  EXPECT_TRUE(m->CheckRecords());
  m->SetLinkedMesh(nullptr);
}

// Each mesh starts with one reference of its own; linking adds one, and unlinking or releasing the
// model takes it away.
TEST(ModelSupports, LinkedMeshIsHeldByCountedReference) {
  RefreshCountingMesh first, second;
  {
    ModelPtr m;
    m->SetLinkedMesh(&first);
    EXPECT_EQ(first.refs, 2u);
    m->Clear();
    EXPECT_EQ(first.refs, 2u);  // the link survives Clear
    m->SetLinkedMesh(&second);
    // Linking a new mesh releases the old one.
    EXPECT_EQ(first.refs, 1u);
    EXPECT_EQ(second.refs, 2u);
    m->SetLinkedMesh(&second);  // relinking the same mesh keeps one reference
    EXPECT_EQ(second.refs, 2u);
  }
  EXPECT_EQ(second.refs, 1u);  // released with the model
}

// Names compare by bytes: "" < "B" < "Dead" < "dead", because capital letters come before small
// ones.
TEST(ModelLoadCases, NamesAreExactAndOrderedByBytes) {
  ModelPtr m;
  VARIANT_BOOL ok;
  EXPECT_EQ(m->AddLoadCase(Bstr(""), &ok), S_OK);
  EXPECT_EQ(m->AddLoadCase(Bstr(""), &ok), S_FALSE);
  EXPECT_EQ(m->AddLoadCase(Bstr("dead"), &ok), S_OK);
  EXPECT_EQ(m->AddLoadCase(Bstr("Dead"), &ok), S_OK);
  EXPECT_EQ(m->AddLoadCase(Bstr("B"), &ok), S_OK);
  // Because null means "", which already exists, the add is refused as a duplicate.
  EXPECT_EQ(m->AddLoadCase(nullptr, &ok), S_FALSE);  // null is the empty name
  EXPECT_EQ(CaseNames(*m), (std::vector<std::string>{"", "B", "Dead", "dead"}));
  // Renaming is refused onto itself, onto an existing name, and from a missing name.
  EXPECT_EQ(m->RenameLoadCase(Bstr("B"), Bstr("B"), &ok), S_FALSE);
  EXPECT_EQ(m->RenameLoadCase(Bstr("B"), Bstr("dead"), &ok), S_FALSE);
  EXPECT_EQ(m->RenameLoadCase(Bstr("Q"), Bstr("R"), &ok), S_FALSE);
  // Renamed, the case takes its place under its new name and moves to the end of the order.
  EXPECT_EQ(m->RenameLoadCase(Bstr(""), Bstr("z"), &ok), S_OK);
  EXPECT_EQ(CaseNames(*m), (std::vector<std::string>{"B", "Dead", "dead", "z"}));
  EXPECT_EQ(m->DeleteLoadCase(Bstr("z"), &ok), S_OK);
  EXPECT_EQ(m->DeleteLoadCase(Bstr("z"), &ok), S_FALSE);
  VARIANT_BOOL exists;
  m->LoadCaseExists(Bstr("Dead"), &exists);
  EXPECT_EQ(exists, VARIANT_TRUE);
  // Lookup is case-sensitive, so "DEAD" is not found.
  m->LoadCaseExists(Bstr("DEAD"), &exists);
  EXPECT_EQ(exists, 0);
}

TEST(ModelLoadCases, RenameAndDeleteCarryTheirLoads) {
  ModelPtr m;
  AddSquare(*m);
  const LONG a1 = NodeLoad(*m, 1, "A");  // creates A implicitly
  const LONG a2 = EdgeLoad(*m, 1, "A");
  const LONG a3 = ContourLoad(*m, 1, 0, "A");
  NodeLoad(*m, 2, "B");
  // The loads' cases exist without AddLoadCase: only A and B are counted.
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetLoadCaseCount), 2);
  VARIANT_BOOL ok;
  ASSERT_EQ(m->RenameLoadCase(Bstr("A"), Bstr("a"), &ok), S_OK);
  EXPECT_EQ(m->m_nodeLoads.at(a1).loadCase, CString("a"));
  EXPECT_EQ(m->m_edgeLoads.at(a2).loadCase, CString("a"));
  EXPECT_EQ(m->m_contourLoads.at(a3).loadCase, CString("a"));
  const LoadCase& lc = m->m_loadCases.at("a");
  EXPECT_EQ(lc.name, CString("a"));
  EXPECT_EQ(lc.nodeLoadIds, (std::vector<int32_t>{a1}));
  EXPECT_EQ(lc.id, -1);

  // Deleting "a" takes its node, edge and contour loads; B's node load is the one left.
  ASSERT_EQ(m->DeleteLoadCase(Bstr("a"), &ok), S_OK);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetNodeLoadCount), 1);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetEdgeLoadCount), 0);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetContourLoadCount), 0);
  // Ids 1 to 4 were handed out, so the next is 5 even though 1 to 3 are gone.
  EXPECT_EQ(NodeLoad(*m, 1, "B"), 5);  // erased ids are not handed out again
}

TEST(ModelLoads, RefusalsChangeNothing) {
  ModelPtr m;
  AddSquare(*m);
  LONG id = -7;
  VARIANT_BOOL ok;
  struct Refusal {
    const char* what;
    std::function<HRESULT()> add;
  };
  const Refusal refusals[] = {
      {"six zeros", [&] { return m->AddNodeLoad(1, Bstr("new"), 0, 0, 0, 0, 0, 0, &id, &ok); }},
      {"missing node", [&] { return m->AddNodeLoad(9, Bstr("new"), 1, 0, 0, 0, 0, 0, &id, &ok); }},
      {"empty case", [&] { return m->AddNodeLoad(1, Bstr(""), 1, 0, 0, 0, 0, 0, &id, &ok); }},
      {"not a number", [&] {
         return m->AddNodeLoad(1, Bstr("new"), std::nan(""), 0, 0, 0, 0, 0, &id, &ok);
       }},
      {"infinite", [&] { return m->AddNodeLoad(1, Bstr("new"), 1, HUGE_VAL, 0, 0, 0, 0, &id, &ok); }},
      {"edge zeros with positions", [&] {
         return m->AddEdgeLoad(1, Bstr("new"), 0, 0.2, 0.8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, &id,
                               &ok);
       }},
      {"edge position not a number", [&] {
         return m->AddEdgeLoad(1, Bstr("new"), 0, std::nan(""), 0.8, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               0, 0, &id, &ok);
       }},
      {"contour start index 4 of 4", [&] {
         return m->AddContourLoad(1, 4, Bstr("new"), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, &id, &ok);
       }},
      {"contour start index -1", [&] {
         return m->AddContourLoad(1, -1, Bstr("new"), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, &id, &ok);
       }},
      {"missing contour", [&] {
         return m->AddContourLoad(2, 0, Bstr("new"), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, &id, &ok);
       }},
  };
  // Each refusal returns S_FALSE with ok 0, creates no case, and takes no load id.
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.add(), S_FALSE);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(id, -7);  // left unwritten
    EXPECT_TRUE(m->m_loadCases.empty());
    EXPECT_EQ(m->m_nextLoadId, 1);
  }
  // A small nonzero value is accepted, and id 1 shows that none of the refusals took an id.
  EXPECT_EQ(NodeLoad(*m, 1, "tiny", 0.001), 1);
}

// One counter serves node, edge and contour loads.
TEST(ModelLoads, IdsAreSharedAcrossKindsAndNeverReused) {
  ModelPtr m;
  AddSquare(*m);
  EXPECT_EQ(NodeLoad(*m, 1, "c"), 1);
  EXPECT_EQ(EdgeLoad(*m, 1, "c"), 2);
  EXPECT_EQ(ContourLoad(*m, 1, 0, "c"), 3);
  VARIANT_BOOL ok;
  m->DeleteEdgeLoad(2, &ok);
  EXPECT_EQ(NodeLoad(*m, 2, "c"), 4);
  // The case lists its node loads in the order they were added; the deleted edge load is gone from
  // its edge list.
  EXPECT_EQ(m->m_loadCases.at("c").nodeLoadIds, (std::vector<int32_t>{1, 4}));
  EXPECT_TRUE(m->m_loadCases.at("c").edgeLoadIds.empty());
}

// The same stored start at every scale and place.
TEST(ModelLoads, ContourStartSearchSkipsCollinearTriples) {
  for (const Place& p : kPlaces) {
    SCOPED_TRACE(testing::Message() << "scale " << p.scale << ", offset " << p.offset);
    ModelPtr m;
    ScaledBuilder b{*m, p.scale, p.offset};
    b.Contour({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}});
    ASSERT_TRUE(b.Accepted());
    // Gives the start the model stored, or -1 when the load was refused.
    auto stored = [&](LONG start) {
      const LONG id = ContourLoad(*m, 1, start, "c");
      return id == -1 ? -1 : m->m_contourLoads.at(id).startIndex;
    };
    EXPECT_EQ(stored(0), 1);  // (0,0) (1,0) (2,0) are collinear
    EXPECT_EQ(stored(4), 4);  // tests 4, 0, 1 first
    // Start 5 is past the last index, 4, so it is refused.
    EXPECT_EQ(stored(5), -1);

    // An open figure of three collinear nodes has no usable triple anywhere.
    ModelPtr line;
    ScaledBuilder l{*line, p.scale, p.offset};
    l.Contour({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    VARIANT_BOOL ok;
    line->BeginContour(&ok);
    for (auto [x, y] : Pts{{1, 1}, {2, 1}, {3, 1}}) l.Point(x, y);
    ASSERT_FALSE(l.refused);
    // Every triple of the three nodes is collinear, so start 0 and start 2 are both refused.
    EXPECT_EQ(ContourLoad(*line, 2, 0, "c"), -1);
    EXPECT_EQ(ContourLoad(*line, 2, 2, "c"), -1);
  }
}

TEST(ModelLoads, ModifyMovesBetweenCasesAndGetReturnsEveryValue) {
  ModelPtr m;
  AddSquare(*m);
  const LONG id = NodeLoad(*m, 1, "A");
  VARIANT_BOOL ok;
  // Node 9 is missing, so the modify is refused and case B is not created.
  EXPECT_EQ(m->ModifyNodeLoad(id, 9, Bstr("B"), 1, 0, 0, 0, 0, 0, &ok), S_FALSE);
  EXPECT_EQ(m->m_loadCases.count("B"), 0u);
  ASSERT_EQ(m->ModifyNodeLoad(id, 2, Bstr("B"), 1, 2, 3, 4, 5, 6, &ok), S_OK);
  EXPECT_TRUE(m->m_loadCases.at("A").nodeLoadIds.empty());  // A stays, empty
  EXPECT_EQ(m->m_loadCases.at("B").nodeLoadIds, (std::vector<int32_t>{id}));

  const LONG cid = ContourLoad(*m, 1, 0, "B");
  LONG contour, start;
  BSTR lc;
  double v[18];
  ASSERT_EQ(m->GetContourLoad(cid, &contour, &start, &lc, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                              &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14],
                              &v[15], &v[16], &v[17], &ok),
            S_OK);
  EXPECT_EQ(Take(lc), "B");
  // Value i is returned in position i, so a swap of any two values would show.
  for (int i = 0; i < 18; ++i) EXPECT_EQ(v[i], i + 1);

  // Get leaves the iteration alone, before a reset and after the end.
  LONG lid, node;
  double w[6];
  ASSERT_EQ(m->GetNodeLoad(id, &node, &lc, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &ok), S_OK);
  Take(lc);
  EXPECT_EQ(node, 2);
  EXPECT_EQ(w[5], 6);
  m->ResetNodeLoads();
  ASSERT_EQ(m->NextNodeLoad(&lid, &node, &lc, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &ok), S_OK);
  Take(lc);
  // Only one node load exists, so the second Next reaches the end.
  EXPECT_EQ(m->NextNodeLoad(&lid, &node, &lc, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &ok),
            S_FALSE);
  // A Get after the end does not reset the cursor; Next still answers S_FALSE.
  EXPECT_EQ(m->GetNodeLoad(id, &node, &lc, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &ok), S_OK);
  Take(lc);
  EXPECT_EQ(m->NextNodeLoad(&lid, &node, &lc, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &ok),
            S_FALSE);
}

TEST(ModelLoads, EdgeLoadRoundTripThroughGetAndNext) {
  ModelPtr m;
  AddSquare(*m);
  LONG id;
  VARIANT_BOOL ok;
  // Global -1 reads back as 1 below, as it does for supports.
  ASSERT_EQ(m->AddEdgeLoad(3, Bstr("w"), -1, 0.25, 0.75, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, &id,
                           &ok),
            S_OK);
  LONG edge, lid;
  BSTR lc;
  VARIANT_BOOL global;
  double start, end, s[6], e[6];
  m->ResetEdgeLoads();
  ASSERT_EQ(m->NextEdgeLoad(&lid, &edge, &lc, &global, &start, &end, &s[0], &s[1], &s[2], &s[3],
                            &s[4], &s[5], &e[0], &e[1], &e[2], &e[3], &e[4], &e[5], &ok),
            S_OK);
  EXPECT_EQ(Take(lc), "w");
  EXPECT_EQ(lid, id);
  EXPECT_EQ(edge, 3);
  EXPECT_EQ(global, 1);
  EXPECT_EQ(start, 0.25);
  EXPECT_EQ(end, 0.75);
  EXPECT_EQ(s[0], 1);
  EXPECT_EQ(e[5], 12);
  // No load has id + 1, so the Get refuses.
  EXPECT_EQ(m->GetEdgeLoad(id + 1, &edge, &lc, &global, &start, &end, &s[0], &s[1], &s[2], &s[3],
                           &s[4], &s[5], &e[0], &e[1], &e[2], &e[3], &e[4], &e[5], &ok),
            S_FALSE);
}

}  // namespace
