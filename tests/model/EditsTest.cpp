// Deletions with their cascades, and the lookups by position.
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>

#include "ModelTestSupport.h"
#include "platform/Archive.h"

namespace {

void AddNodeLoad(ZarpModel2D& m, LONG node, const char* lc) {
  LONG id;
  VARIANT_BOOL ok;
  m.AddNodeLoad(node, Bstr(lc), 1, 0, 0, 0, 0, 0, &id, &ok);
  ASSERT_EQ(ok, VARIANT_TRUE);
}

void AddEdgeLoad(ZarpModel2D& m, LONG edge, const char* lc) {
  LONG id;
  VARIANT_BOOL ok;
  m.AddEdgeLoad(edge, Bstr(lc), 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, &id, &ok);
  ASSERT_EQ(ok, VARIANT_TRUE);
}

LONG AddContourLoad(ZarpModel2D& m, LONG contour, LONG start, const char* lc) {
  LONG id = -1;
  VARIANT_BOOL ok;
  m.AddContourLoad(contour, start, Bstr(lc), 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0,
                   &id, &ok);
  return id;
}

TEST(ModelEdits, DeletingContourOneClearsEverythingButKeepsTheLink) {
  ModelPtr m;
  RefreshCountingMesh mesh;
  m->SetLinkedMesh(&mesh);
  AddSquare(*m);
  VARIANT_BOOL ok;
  m->AddLoadCase(Bstr("dead"), &ok);
  m->DefineMaterial(Bstr("steel"), 210, 81, 0, &ok);
  m->DefineSection(Bstr("I"), 1, 2, &ok);
  m->put_DefaultThickness(0.2);
  EXPECT_EQ(m->DeleteContour(1, &ok), S_OK);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetNodeCount), 0);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetLoadCaseCount), 0);
  EXPECT_TRUE(m->m_materials.empty());
  EXPECT_TRUE(m->m_sections.empty());
  EXPECT_EQ(m->m_defaultThickness, 0.2);
  EXPECT_EQ(mesh.updates, 0);
  EXPECT_EQ(m->m_linkedMesh, &mesh);
  EXPECT_EQ(AddContour(*m, {{0, 0}, {1, 0}, {0, 1}}), 1);
  EXPECT_EQ(m->m_nodes.begin()->first, 1);
  EXPECT_EQ(m->DeleteContour(7, &ok), S_FALSE);
  m->SetLinkedMesh(nullptr);
}

TEST(ModelEdits, DeletingInnerContourKeepsSharedRecordsAndDropsTheRest) {
  ModelPtr m;
  AddSquare(*m);
  ASSERT_EQ(AddContour(*m, {{0, 0}, {10, 0}, {5, 5}}), 2);  // shares nodes 1, 2 and edge 1
  VARIANT_BOOL ok;
  m->SetNodeSupport(5, 1, 1, 0, 0, 0, 0, &ok);
  m->SetNodeSupport(1, 1, 1, 0, 0, 0, 0, &ok);
  m->SetNodeMeshSize(5, 0.5, &ok);
  AddNodeLoad(*m, 5, "dead");
  AddNodeLoad(*m, 1, "dead");
  m->SetEdgeSupport(5, 1, 1, 1, 0, 0, 0, 0, &ok);
  AddEdgeLoad(*m, 6, "live");
  AddEdgeLoad(*m, 1, "live");
  ASSERT_NE(AddContourLoad(*m, 2, 0, "dead"), -1);
  m->SetContourThickness(2, 0.3, &ok);

  RefreshCountingMesh mesh;
  m->SetLinkedMesh(&mesh);
  ASSERT_EQ(m->DeleteContour(2, &ok), S_OK);
  m->SetLinkedMesh(nullptr);

  EXPECT_EQ(Count(*m, &ZarpModel2D::GetNodeCount), 4);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetEdgeCount), 4);
  EXPECT_EQ(m->m_edges.at(1).useCount, 1);
  EXPECT_EQ(m->m_nodes.at(1).useCount, 1);
  EXPECT_EQ(m->m_nodeSupports.size(), 1u);
  EXPECT_TRUE(m->m_edgeSupports.empty());
  EXPECT_TRUE(m->m_nodeMeshSizes.empty());
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetNodeLoadCount), 1);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetEdgeLoadCount), 1);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetContourLoadCount), 0);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetLoadCaseCount), 2);  // cases stay
  EXPECT_EQ(m->m_contourThicknesses.count(2), 1u);         // and so do contour values
  // Notified by the node-support and edge-support deletes, the edge-load
  // delete (and once more for its case walk) and the contour-load delete (and
  // once more).
  EXPECT_EQ(mesh.updates, 6);
}

TEST(ModelEdits, DeleteNodeRelinksOrRemovesFigures) {
  ModelPtr m;
  AddSquare(*m);
  ASSERT_EQ(AddContour(*m, {{2, 2}, {6, 2}, {6, 6}, {2, 6}}), 2);  // nodes 5..8, edges 5..8
  VARIANT_BOOL ok;
  ASSERT_EQ(m->DeleteNode(6, &ok), S_OK);
  const ModelContour& c = m->m_contours.at(2);
  EXPECT_EQ(c.nodeIds, (std::vector<int32_t>{5, 7, 8}));
  ASSERT_EQ(c.edgeIds.size(), 3u);
  const ModelEdge& joined = m->m_edges.at(c.edgeIds[0]);
  EXPECT_EQ(joined.node1, 5);
  EXPECT_EQ(joined.node2, 7);
  EXPECT_FALSE(joined.isArc);
  EXPECT_EQ(m->m_edges.count(5), 0u);
  EXPECT_EQ(m->m_edges.count(6), 0u);
  EXPECT_EQ(m->m_nodes.count(6), 0u);
  // Now three nodes: deleting one removes the contour.
  ASSERT_EQ(m->DeleteNode(7, &ok), S_OK);
  EXPECT_EQ(m->m_contours.count(2), 0u);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetNodeCount), 4);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetEdgeCount), 4);
  EXPECT_EQ(m->DeleteNode(42, &ok), S_FALSE);

  ModelPtr t;
  ASSERT_EQ(AddContour(*t, {{0, 0}, {4, 0}, {0, 3}}), 1);
  t->DeleteNode(2, &ok);
  EXPECT_EQ(Count(*t, &ZarpModel2D::GetNodeCount), 0);
  EXPECT_EQ(t->m_nextNodeId, 1);
}

// A figure that goes out to a node and back along the same edge has a spike:
// deleting its tip takes the tip, the second visit of its neighbour and the
// edge, and joins no node to itself, wherever the spike sits in the lists.
// Building refuses a figure that runs back at a node it passes twice, so the
// spikes are placed in the records directly, as an archive may hold them.
TEST(ModelEdits, DeleteNodeCutsASpikeWithoutAnEdgeToItself) {
  struct Case {
    const char* what;
    Pts inner;      // an inner contour in the 10 x 10 square (contour 1)
    bool close;     // closed, or left under construction
    LONG tip;       // node deleted
    std::vector<int32_t> nodesAfter;  // of contour 2; empty: the contour went
  };
  const Case cases[] = {
      {"in the middle", {{2, 2}, {8, 2}, {8, 8}, {5, 5}, {8, 8}, {2, 8}}, true, 8, {5, 6, 7, 9}},
      {"first in the lists", {{5, 5}, {8, 8}, {2, 8}, {2, 2}, {8, 2}, {8, 8}}, true, 5, {7, 8, 9, 6}},
      {"last in the lists", {{8, 8}, {2, 8}, {2, 2}, {8, 2}, {8, 8}, {5, 5}}, true, 9, {6, 7, 8, 5}},
      {"leaving two nodes", {{2, 2}, {4, 2}, {2, 2}, {2, 4}}, true, 6, {}},
      {"under construction", {{2, 2}, {4, 2}, {2, 2}}, false, 6, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelPtr m;
    AddSquare(*m);
    VARIANT_BOOL ok;
    // Contour 2 through the points: a node per new point, an edge per new
    // pair of consecutive nodes.
    auto nodeAt = [&](double x, double y) {
      for (auto& [id, n] : m->m_nodes)
        if (n.x == x && n.y == y) return id;
      const int32_t id = m->m_nextNodeId++;
      m->m_nodes[id] = ModelNode{x, y, -1, id, 0};
      return id;
    };
    auto edgeBetween = [&](int32_t a, int32_t b) {
      for (auto& [id, e] : m->m_edges)
        if ((e.node1 == a && e.node2 == b) || (e.node1 == b && e.node2 == a)) return id;
      const int32_t id = m->m_nextEdgeId++;
      m->m_edges[id] = ModelEdge{a, b, -1, id, 0};
      return id;
    };
    ModelContour f;
    f.id = 2;
    for (auto [x, y] : c.inner) f.nodeIds.push_back(nodeAt(x, y));
    for (size_t i = 0; i + (c.close ? 0 : 1) < f.nodeIds.size(); ++i)
      f.edgeIds.push_back(edgeBetween(f.nodeIds[i], f.nodeIds[(i + 1) % f.nodeIds.size()]));
    for (int32_t n : f.nodeIds) ++m->m_nodes.at(n).useCount;
    for (int32_t e : f.edgeIds) ++m->m_edges.at(e).useCount;
    m->m_contours[2] = f;
    if (c.close) {
      m->m_nextContourId = 3;
      // Running back along itself at the node passed twice.
      m->Validate(&ok);
      EXPECT_EQ(ok, VARIANT_FALSE);
    } else {
      m->m_buildState = 1;
    }
    ASSERT_TRUE(m->CheckRecords());
    ASSERT_EQ(m->DeleteNode(c.tip, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(m->m_nodes.count(c.tip), 0u);
    if (c.nodesAfter.empty()) {
      EXPECT_EQ(m->m_contours.count(2), 0u);
    } else {
      ASSERT_EQ(m->m_contours.count(2), 1u);
      EXPECT_EQ(m->m_contours.at(2).nodeIds, c.nodesAfter);
    }
    for (const auto& [k, e] : m->m_edges) EXPECT_NE(e.node1, e.node2) << "edge " << k;
    EXPECT_TRUE(m->CheckRecords());
    if (c.close) {
      m->Validate(&ok);
      EXPECT_EQ(ok, VARIANT_TRUE);
    }
    // The model stores an archive that loads.
    auto out = CArchive::ForStoring();
    ASSERT_EQ(m->Serialize(out.get()), S_OK);
    ModelPtr copy;
    auto in = CArchive::ForLoading(out->Buffer());
    EXPECT_EQ(copy->Serialize(in.get()), S_OK);
  }
}

TEST(ModelEdits, DeleteNodeHeldByThreeContours) {
  ModelPtr m;
  AddSquare(*m);
  ASSERT_EQ(AddContour(*m, {{0, 0}, {3, 1}, {1, 3}}), 2);
  // Beyond the chord that replaces contour 1's corner (x + y = 10) once the
  // corner is gone, so the model stays valid.
  ASSERT_EQ(AddContour(*m, {{0, 0}, {6, 5}, {8, 8}, {5, 6}}), 3);
  ASSERT_EQ(m->m_nodes.at(1).useCount, 3);
  VARIANT_BOOL ok;
  ASSERT_EQ(m->DeleteNode(1, &ok), S_OK);
  EXPECT_EQ(m->m_nodes.count(1), 0u);
  EXPECT_EQ(m->m_contours.at(1).nodeIds, (std::vector<int32_t>{2, 3, 4}));
  EXPECT_EQ(m->m_contours.count(2), 0u);
  EXPECT_EQ(m->m_contours.at(3).nodeIds.size(), 3u);
}

TEST(ModelEdits, DeleteFreeNodeAndEdgeWithTheirRecords) {
  ModelPtr m;
  AddSquare(*m);
  LONG a, b;
  m->AddContourPoint(2, 2, &a);
  m->AddContourPoint(3, 3, &b);
  VARIANT_BOOL ok;
  m->AddEdge(a, b, &ok);
  m->SetNodeSupport(a, 1, 0, 0, 0, 0, 0, &ok);
  m->SetNodeMeshSize(a, 1, &ok);
  AddNodeLoad(*m, a, "x");
  AddNodeLoad(*m, a, "y");
  m->SetEdgeSupport(5, 0, 1, 0, 0, 0, 0, 0, &ok);
  AddEdgeLoad(*m, 5, "x");

  EXPECT_EQ(m->DeleteEdge(1, &ok), S_OK);  // a contour edge
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(m->DeleteEdge(5, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_TRUE(m->m_edgeSupports.empty());
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetEdgeLoadCount), 0);
  EXPECT_EQ(m->m_nodes.count(a), 1u);  // the edge's nodes stay

  m->AddEdge(a, b, &ok);  // a free edge again: it goes with its node
  m->SetEdgeSupport(6, 0, 1, 0, 0, 0, 0, 0, &ok);
  EXPECT_EQ(m->DeleteNode(a, &ok), S_OK);
  EXPECT_EQ(m->m_edges.count(6), 0u);
  EXPECT_TRUE(m->m_edgeSupports.empty());
  EXPECT_TRUE(m->m_nodeSupports.empty());
  EXPECT_TRUE(m->m_nodeMeshSizes.empty());
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetNodeLoadCount), 0);
  for (const auto& [name, lc] : m->m_loadCases) EXPECT_TRUE(lc.nodeLoadIds.empty());
}

TEST(ModelEdits, ContourLoadBeyondShortenedContourIsDeleted) {
  ModelPtr m;
  AddSquare(*m);
  ASSERT_EQ(AddContour(*m, {{2, 2}, {6, 2}, {6, 6}, {4, 7}, {2, 6}}), 2);  // nodes 5..9
  const LONG low = AddContourLoad(*m, 2, 1, "dead");
  const LONG last = AddContourLoad(*m, 2, 4, "dead");
  ASSERT_NE(low, -1);
  ASSERT_NE(last, -1);
  VARIANT_BOOL ok;
  m->DeleteNode(6, &ok);  // four nodes left: index 4 names none
  EXPECT_EQ(m->m_contourLoads.count(last), 0u);
  ASSERT_EQ(m->m_contourLoads.count(low), 1u);
  EXPECT_EQ(m->m_loadCases.at("dead").contourLoadIds, (std::vector<int32_t>{low}));
}

TEST(ModelEdits, FindFiguresAt) {
  ModelPtr m;
  AddSquare(*m);
  ASSERT_EQ(AddContour(*m, {{0, 0}, {5, 0}, {5, 5}, {0, 5}}), 2);
  ASSERT_EQ(AddHole(*m, {{6, 6}, {8, 6}, {8, 8}}), 1);
  LONG id;
  VARIANT_BOOL found;
  m->FindContourAt(2, 0, &id, &found);  // on the shared boundary: the inner one
  EXPECT_EQ(id, 2);
  m->FindContourAt(9, 2, &id, &found);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(m->FindContourAt(11, 2, &id, &found), S_FALSE);
  EXPECT_EQ(id, -1);
  m->FindHoleAt(7.5, 6.5, &id, &found);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(m->FindHoleAt(2, 2, &id, &found), S_FALSE);
  VARIANT_BOOL inside;
  m->IsPointInModel(7.5, 6.5, &inside);
  EXPECT_EQ(inside, 0);
  m->IsPointInModel(6, 6, &inside);  // on the hole's ring: in the model
  EXPECT_EQ(inside, VARIANT_TRUE);
}

// The point queries give the answers they give at scale 1 about the origin
// at every scale and place: the plate 2 x 1.2 with an inner contour (2) and
// a hole (1).
TEST(ModelEdits, PointQueriesAtEveryScaleAndPlace) {
  struct Query {
    const char* what;
    double x, y;
    bool inModel;
    LONG contour, hole;  // -1: none
  };
  const Query queries[] = {
      {"material", -0.8, 0, true, 1, -1},
      {"far outside", 50, 50, false, -1, -1},
      {"1 % of the size below the plate", 0, -0.62, false, -1, -1},
      {"just above the plate", 0.95, 0.605, false, -1, -1},
      {"on the plate's side", 0, -0.6, true, 1, -1},
      {"hole centre", -0.1, 0, false, 1, 1},
      {"in the hole near its side", -0.1, 0.295, false, 1, 1},
      {"on the hole's side", -0.1, 0.3, true, 1, 1},
      {"just above the hole", -0.1, 0.305, true, 1, -1},
      {"in the inner contour", 0.75, 0, true, 2, -1},
      {"on the inner contour's side", 0.6, 0.2, true, 2, -1},
  };
  for (const Place& p : kPlaces) {
    SCOPED_TRACE(testing::Message() << "scale " << p.scale << ", offset " << p.offset);
    ModelPtr m;
    ScaledBuilder b{*m, p.scale, p.offset};
    b.Contour({{-1, -0.6}, {1, -0.6}, {1, 0.6}, {-1, 0.6}});
    b.Contour({{0.6, -0.5}, {0.9, -0.5}, {0.9, 0.5}, {0.6, 0.5}});
    b.Hole({{-0.5, -0.3}, {0.3, -0.3}, {0.3, 0.3}, {-0.5, 0.3}});
    ASSERT_TRUE(b.Accepted());
    for (const Query& q : queries) {
      SCOPED_TRACE(q.what);
      const double x = b.X(q.x), y = b.X(q.y);
      VARIANT_BOOL inside, found;
      m->IsPointInModel(x, y, &inside);
      EXPECT_EQ(inside != 0, q.inModel);
      LONG id;
      m->FindContourAt(x, y, &id, &found);
      EXPECT_EQ(id, q.contour);
      m->FindHoleAt(x, y, &id, &found);
      EXPECT_EQ(id, q.hole);
      m->IsPointInContour(1, x, y, &inside);
      EXPECT_EQ(inside != 0, q.contour != -1);
    }
  }
}

std::vector<uint8_t> Stored(ZarpModel2D& m) {
  auto ar = CArchive::ForStoring();
  m.Serialize(ar.get());
  return ar->Buffer();
}

// Edits that would make outlines cross are refused and change nothing, at
// every scale and place; the same edits to a place where nothing crosses
// are taken.
TEST(ModelEdits, EditsThatMakeFiguresCrossAreRefused) {
  struct EditCase {
    const char* what;
    void (*build)(ScaledBuilder&);
    void (*crossing)(ScaledBuilder&);
    void (*clear)(ScaledBuilder&);
  };
  const EditCase cases[] = {
      {"top edge bent down across a band",
       [](ScaledBuilder& b) {
         b.Contour({{-1, -0.6}, {1, -0.6}, {1, 0.6}, {-1, 0.6}});
         b.Hole({{-0.8, 0.3}, {0.8, 0.3}, {0.8, 0.32}, {-0.8, 0.32}});
       },
       [](ScaledBuilder& b) { b.Arc(3, 1.25, 0, 0); },  // dips to y = 0.1
       [](ScaledBuilder& b) { b.Arc(3, 1.25, 0, 1); }},
      {"node of the plate's top edge moved across a band",
       [](ScaledBuilder& b) {
         b.Contour({{-1, -0.6}, {1, -0.6}, {1, 0.6}, {0, 0.6}, {-1, 0.6}});
         b.Hole({{-0.8, 0.3}, {0.8, 0.3}, {0.8, 0.32}, {-0.8, 0.32}});
       },
       [](ScaledBuilder& b) { b.Move(4, 0, 0.1); },
       [](ScaledBuilder& b) { b.Move(4, 0, 0.4); }},
      {"apex of a triangle hole moved across another hole",
       [](ScaledBuilder& b) {
         b.Contour({{-1, -0.6}, {1, -0.6}, {1, 0.6}, {-1, 0.6}});
         b.Hole({{-0.5, -0.1}, {0.5, -0.1}, {0.5, 0.1}, {-0.5, 0.1}});
         b.Hole({{-0.1, 0.2}, {0.1, 0.2}, {0, 0.5}});
       },
       [](ScaledBuilder& b) { b.Move(11, 0, -0.4); },
       [](ScaledBuilder& b) { b.Move(11, 0, 0.55); }},
      {"arc of the plate straightened past a hole in its bulge",
       [](ScaledBuilder& b) {
         b.Contour({{-1, -0.6}, {1, -0.6}, {1, 0.6}, {-1, 0.6}});
         b.Arc(3, 1.25, 0, 1);
         b.Hole({{-0.1, 0.7}, {0.1, 0.7}, {0, 0.9}});
       },
       [](ScaledBuilder& b) {
         VARIANT_BOOL ok = 0;
         b.m.SetEdgeStraight(3, &ok);
         b.refused |= ok == 0;
       },
       [](ScaledBuilder& b) { b.Arc(3, 1.5, 0, 1); }},
      // Deleting a node joins its neighbours by a straight edge.
      {"corner of the plate deleted, its chord across a hole",
       [](ScaledBuilder& b) {
         b.Contour({{-1, -0.6}, {0, -0.6}, {1, -0.6}, {1, 0.6}, {-1, 0.6}});
         b.Hole({{-0.2, -0.2}, {0.2, -0.2}, {0.2, 0.2}, {-0.2, 0.2}});
       },
       [](ScaledBuilder& b) { b.Delete(4); },  // chord from (1, -0.6) to (-1, 0.6)
       [](ScaledBuilder& b) { b.Delete(2); }},
      {"inner node of a notched hole deleted, its chord across the hole in the notch",
       [](ScaledBuilder& b) {
         b.Contour({{-1, -0.6}, {1, -0.6}, {1, 0.6}, {-1, 0.6}});
         b.Hole({{-0.5, -0.4}, {0.5, -0.4}, {0.5, 0.4}, {0, 0}, {-0.5, 0.4}});
         b.Hole({{-0.05, 0.3}, {0.05, 0.3}, {0, 0.5}});
       },
       [](ScaledBuilder& b) { b.Delete(8); },  // chord at y = 0.4
       [](ScaledBuilder& b) { b.Delete(10); }},  // the triangle goes whole
      {"inner node of a notched inner contour deleted, its chord across a hole",
       [](ScaledBuilder& b) {
         b.Contour({{-1, -0.6}, {1, -0.6}, {1, 0.6}, {-1, 0.6}});
         b.Contour({{-0.8, -0.5}, {0.8, -0.5}, {0.8, 0.4}, {0, 0}, {-0.8, 0.4}});
         b.Hole({{-0.05, 0.3}, {0.05, 0.3}, {0, 0.5}});
       },
       [](ScaledBuilder& b) { b.Delete(8); },
       [](ScaledBuilder& b) { b.Delete(5); }},
      {"node between two arcs of the plate deleted, leaving a hole in a bulge outside",
       [](ScaledBuilder& b) {
         b.Contour({{-1, -0.6}, {1, -0.6}, {1, 0.6}, {0, 0.6}, {-1, 0.6}});
         b.Arc(3, 1.25, 0.5, 1);  // up to y = 0.704
         b.Arc(4, 1.25, -0.5, 1);
         b.Hole({{0.45, 0.62}, {0.55, 0.62}, {0.5, 0.68}});
       },
       [](ScaledBuilder& b) { b.Delete(4); },  // both arcs give way to one straight edge
       [](ScaledBuilder& b) { b.Delete(2); }},
  };
  for (const EditCase& c : cases) {
    for (const Place& p : kPlaces) {
      SCOPED_TRACE(testing::Message() << c.what << ", scale " << p.scale << ", offset " << p.offset);
      ModelPtr m;
      ScaledBuilder b{*m, p.scale, p.offset};
      c.build(b);
      ASSERT_TRUE(b.Accepted());
      const std::vector<uint8_t> before = Stored(*m);
      c.crossing(b);
      EXPECT_TRUE(b.refused);
      EXPECT_EQ(Stored(*m), before);
      EXPECT_TRUE(std::exchange(b.refused, false));
      EXPECT_TRUE(b.Accepted());
      c.clear(b);
      EXPECT_TRUE(b.Accepted());
    }
  }
}

// A refused deletion runs none of the removals: the node keeps its support
// and loads, no linked mesh is told, and the cursors stay where they were.
TEST(ModelEdits, RefusedDeletionTellsNoMeshAndMovesNoCursor) {
  ModelPtr m;
  ScaledBuilder b{*m, 1, 0};
  b.Contour({{-1, -0.6}, {0, -0.6}, {1, -0.6}, {1, 0.6}, {-1, 0.6}});
  b.Hole({{-0.2, -0.2}, {0.2, -0.2}, {0.2, 0.2}, {-0.2, 0.2}});
  ASSERT_TRUE(b.Accepted());
  RefreshCountingMesh mesh;
  m->SetLinkedMesh(&mesh);
  VARIANT_BOOL ok;
  m->SetNodeSupport(4, 1, 1, 0, 0, 0, 0, &ok);
  m->SetEdgeSupport(3, 1, 1, 1, 0, 0, 0, 0, &ok);
  AddNodeLoad(*m, 4, "dead");
  AddEdgeLoad(*m, 4, "dead");
  m->SetNodeMeshSize(4, 0.1, &ok);
  LONG id;
  m->ResetNodes();
  for (int i = 0; i < 3; ++i) m->NextNode(&id, &ok);
  const int told = mesh.updates;
  const std::vector<uint8_t> before = Stored(*m);

  EXPECT_EQ(m->DeleteNode(4, &ok), S_FALSE);  // its chord would cross the hole
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(Stored(*m), before);
  EXPECT_EQ(mesh.updates, told);
  EXPECT_EQ(m->NextNode(&id, &ok), S_OK);
  EXPECT_EQ(id, 4);
  m->SetLinkedMesh(nullptr);
}

// In a model that is invalid already (a host may be deleting its way out of
// it) a deletion is refused only for what its own new edge crosses.
TEST(ModelEdits, DeletionInAnInvalidModelIsHeldToItsNewEdgeOnly) {
  for (const Place& p : kPlaces) {
    SCOPED_TRACE(testing::Message() << "scale " << p.scale << ", offset " << p.offset);
    ModelPtr m;
    ScaledBuilder b{*m, p.scale, p.offset};
    b.Contour({{-1, -0.6}, {0, -0.6}, {1, -0.6}, {1, 0.6}, {-1, 0.6}});
    b.Hole({{-0.2, -0.2}, {0.2, -0.2}, {0.2, 0.2}, {-0.2, 0.2}});
    ASSERT_TRUE(b.Accepted());
    const LONG a = b.Point(-0.5, 0), c = b.Point(0.5, 0);  // nodes 10 and 11
    VARIANT_BOOL ok;
    m->AddEdge(a, c, &ok);  // not validated: it crosses the hole
    ASSERT_EQ(ok, VARIANT_TRUE);
    m->Validate(&ok);
    ASSERT_EQ(ok, VARIANT_FALSE);

    const std::vector<uint8_t> before = Stored(*m);
    EXPECT_EQ(m->DeleteNode(4, &ok), S_FALSE);  // a new edge across the hole
    EXPECT_EQ(Stored(*m), before);
    EXPECT_EQ(m->DeleteNode(2, &ok), S_OK);  // along the bottom edge
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(m->DeleteNode(a, &ok), S_OK);  // takes the crossing free edge along
    EXPECT_EQ(ok, VARIANT_TRUE);
    m->Validate(&ok);
    EXPECT_EQ(ok, VARIANT_TRUE);
  }
}

TEST(ModelEdits, NearestEdgeMeasuresToMidpointsAndNearestNodeKeepsLowerId) {
  ModelPtr m;
  LONG edge, node;
  VARIANT_BOOL found;
  EXPECT_EQ(m->FindNearestEdge(0, 0, &edge, &found), S_FALSE);
  EXPECT_EQ(edge, -1);
  EXPECT_EQ(m->FindNearestNode(0, 0, &node, &found), S_FALSE);
  EXPECT_EQ(node, -1);
  AddSquare(*m);
  m->FindNearestEdge(0, 3.5, &edge, &found);  // on edge 4, nearest its midpoint
  EXPECT_EQ(edge, 4);
  m->FindNearestNode(5, 5, &node, &found);  // all four at equal distance
  EXPECT_EQ(node, 1);
  LONG a, b;
  m->AddContourPoint(0.5, 9, &a);
  m->AddContourPoint(9.5, 9, &b);
  VARIANT_BOOL ok;
  m->AddEdge(a, b, &ok);  // edge 5, midpoint (5, 9)
  // (0.6, 9) lies on edge 5, 4.4 from its midpoint, but 4.04 from the
  // midpoint (0, 5) of edge 4.
  m->FindNearestEdge(0.6, 9, &edge, &found);
  EXPECT_EQ(edge, 4);
  m->FindNearestEdge(1, 9, &edge, &found);  // 4 from (5, 9), 4.12 from (0, 5)
  EXPECT_EQ(edge, 5);
}

// Brute force over random free nodes and edges: the nearest edge midpoint and
// the nearest node, ties to the lower id.
TEST(ModelEdits, NearestLookupsMatchBruteForce) {
  const unsigned seed = TestSeed(4242u);
  std::printf("seed %u\n", seed);
  SCOPED_TRACE(seed);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 10.0);
  int arcs = 0;
  for (int model = 0; model < 20; ++model) {
    ModelPtr m;
    AddSquare(*m);
    std::vector<LONG> nodes;
    for (int i = 0; i < 15; ++i) {
      LONG n;
      const double x = u(rng), y = u(rng);
      m->AddContourPoint(x, y, &n);
      nodes.push_back(n);
    }
    VARIANT_BOOL ok;
    for (int i = 0; i + 1 < 15; i += 2) m->AddEdge(nodes[i], nodes[i + 1], &ok);
    // Some edges become arcs (kept only where they stay inside the square).
    for (auto& [id, e] : m->m_edges) {
      if (id <= 4 || u(rng) < 5) continue;
      const ModelNode& a = m->m_nodes.at(e.node1);
      const ModelNode& b = m->m_nodes.at(e.node2);
      const double chord = std::hypot(b.x - a.x, b.y - a.y);
      const double radius = chord * (0.6 + u(rng) / 10), x = u(rng), y = u(rng);
      m->SetEdgeArc(id, radius, x, y, &ok);
      arcs += e.isArc;
    }
    for (int q = 0; q < 20; ++q) {
      const double x = u(rng) * 1.4 - 2, y = u(rng) * 1.4 - 2;
      LONG bestNode = -1, bestEdge = -1;
      double dn = std::numeric_limits<double>::infinity(), de = dn;
      for (const auto& [id, n] : m->m_nodes) {
        const double d = std::hypot(n.x - x, n.y - y);
        if (d < dn) dn = d, bestNode = id;
      }
      for (const auto& [id, e] : m->m_edges) {
        const ModelNode& a = m->m_nodes.at(e.node1);
        const ModelNode& b = m->m_nodes.at(e.node2);
        double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
        if (e.isArc) {
          // The middle of the shorter arc lies at the mean of its end angles
          // (taken across angle 0 when the arc passes it).
          const double end = e.endAngle < e.startAngle ? e.endAngle + 2 * std::numbers::pi
                                                       : e.endAngle;
          const double mid = (e.startAngle + end) / 2;
          mx = e.centreX + e.radius * std::cos(mid);
          my = e.centreY + e.radius * std::sin(mid);
        }
        const double d = std::hypot(mx - x, my - y);
        if (d < de) de = d, bestEdge = id;
      }
      LONG node, edge;
      VARIANT_BOOL found;
      m->FindNearestNode(x, y, &node, &found);
      m->FindNearestEdge(x, y, &edge, &found);
      EXPECT_EQ(node, bestNode);
      EXPECT_EQ(edge, bestEdge);
    }
  }
  EXPECT_GT(arcs, 10);
}

}  // namespace
