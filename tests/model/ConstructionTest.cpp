// Building contours, holes and edges point by point.
#include <cmath>

#include "ModelTestSupport.h"

namespace {

TEST(ModelConstruction, NewModelIsEmptyAndFirstIdsAreOne) {
  ModelPtr m;
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetNodeCount), 0);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetEdgeCount), 0);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetContourCount), 0);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetHoleCount), 0);
  EXPECT_EQ(AddContour(*m, {{0, 0}, {4, 0}, {0, 3}}), 1);
  EXPECT_EQ(AddHole(*m, {{0.5, 0.5}, {1, 0.5}, {0.5, 1}}), 1);
}

TEST(ModelConstruction, TriangleGivesThreeNodesThreeEdgesAndClosingEdge) {
  ModelPtr m;
  ASSERT_EQ(AddContour(*m, {{0, 0}, {4, 0}, {0, 3}}), 1);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetNodeCount), 3);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetEdgeCount), 3);
  LONG n1, n2;
  VARIANT_BOOL arc, ok;
  EXPECT_EQ(m->GetEdge(3, &n1, &n2, &arc, &ok), S_OK);
  EXPECT_EQ(n1, 3);
  EXPECT_EQ(n2, 1);
  EXPECT_EQ(arc, 0);
  LONG id = 0;
  EXPECT_EQ(m->EndContour(&id), S_FALSE);
  EXPECT_EQ(id, -1);
  // New edges start with the mesh index unset and straight.
  EXPECT_EQ(m->m_edges.at(1).meshIndex, -1);
  EXPECT_FALSE(m->m_edges.at(1).isArc);
  EXPECT_EQ(m->m_edges.at(1).radius, 0.0);
}

TEST(ModelConstruction, FailedCloseOfFirstContourEmptiesTheModel) {
  ModelPtr m;
  EXPECT_EQ(AddContour(*m, {{0, 0}, {4, 0}}), -1);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetNodeCount), 0);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetEdgeCount), 0);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetContourCount), 0);
  EXPECT_EQ(AddContour(*m, {{0, 0}, {4, 0}, {0, 3}}), 1);
  LONG n;
  m->AddContourPoint(1, 1, &n);
  EXPECT_EQ(n, 4);
}

TEST(ModelConstruction, NodeReuseIsStrictlyWithinTwoToMinus23) {
  ModelPtr m;
  AddSquare(*m);
  LONG a, b;
  m->AddContourPoint(1, 1, &a);                    // free node
  m->AddContourPoint(1 + 0x1p-24, 1 - 0x1p-24, &b);  // within: reused
  EXPECT_EQ(a, b);
  m->AddContourPoint(1 + 0x1p-23, 1, &b);  // exactly 2^-23 away: new
  EXPECT_NE(a, b);
}

TEST(ModelConstruction, InnerContourReusesNodesAndEdgesOfOuter) {
  ModelPtr m;
  AddSquare(*m);
  ASSERT_EQ(AddContour(*m, {{0, 0}, {10, 0}, {5, 5}}), 2);
  EXPECT_EQ(m->m_edges.at(1).useCount, 2);
  EXPECT_EQ(m->m_nodes.at(1).useCount, 2);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetNodeCount), 5);
}

TEST(ModelConstruction, RefusedPointIsUndoneCompletely) {
  ModelPtr m;
  AddSquare(*m);
  LONG freeNode;
  m->AddContourPoint(3, 1, &freeNode);  // a free node, reused below
  VARIANT_BOOL ok;
  m->BeginContour(&ok);
  LONG n;
  for (auto [x, y] : Pts{{2, 2}, {4, 2}, {4, 4}}) m->AddContourPoint(x, y, &n);
  const ModelContour before = m->m_contours.at(2);
  const auto nodesBefore = m->m_nodes.size();
  const int32_t nextNode = m->m_nextNodeId, nextEdge = m->m_nextEdgeId;

  // Both sides from (4, 4) would cross the contour's own side (2,2)-(4,2).
  m->AddContourPoint(3, 1, &n);  // reuses the free node
  EXPECT_EQ(n, -1);
  m->AddContourPoint(3, 0.5, &n);  // would create a node
  EXPECT_EQ(n, -1);

  const ModelContour& after = m->m_contours.at(2);
  EXPECT_EQ(after.nodeIds, before.nodeIds);
  EXPECT_EQ(after.edgeIds, before.edgeIds);
  EXPECT_EQ(m->m_nodes.size(), nodesBefore);
  EXPECT_EQ(m->m_nextNodeId, nextNode);
  EXPECT_EQ(m->m_nextEdgeId, nextEdge);
  EXPECT_EQ(m->m_nodes.at(freeNode).useCount, 0);
  m->AddContourPoint(2, 4, &n);
  EXPECT_EQ(n, nextNode);  // the given-back id is handed out again
}

TEST(ModelConstruction, RepeatedPointsMakeNoZeroLengthEdges) {
  ModelPtr m;
  VARIANT_BOOL ok;
  m->BeginContour(&ok);
  LONG n;
  // A point repeated in the middle, and the first point repeated to close.
  for (auto [x, y] : Pts{{0, 0}, {4, 0}, {4, 0}, {0, 4}, {0, 0}}) {
    m->AddContourPoint(x, y, &n);
    ASSERT_NE(n, -1);
  }
  LONG id;
  EXPECT_EQ(m->EndContour(&id), S_OK);
  EXPECT_EQ(id, 1);
  // The triangle 1 2 3, closed by the edge 3-1 the repeated point made.
  const ModelContour& c = m->m_contours.at(1);
  EXPECT_EQ(c.nodeIds, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(c.edgeIds.size(), 3u);
  for (const auto& [eid, e] : m->m_edges) EXPECT_NE(e.node1, e.node2) << eid;
  EXPECT_TRUE(m->CheckRecords());
  m->Validate(&ok);
  EXPECT_EQ(ok, VARIANT_TRUE);

  // Two distinct points and the first again enclose nothing: refused.
  ModelPtr line;
  EXPECT_EQ(AddContour(*line, {{0, 0}, {4, 0}, {0, 0}}), -1);
  EXPECT_TRUE(line->m_nodes.empty());
}

TEST(ModelConstruction, ZeroLengthEdgesAreRefused) {
  ModelPtr m;
  AddSquare(*m);
  VARIANT_BOOL ok = VARIANT_TRUE;
  LONG e = 0;
  EXPECT_EQ(m->AddEdge(1, 1, &ok), S_FALSE);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(m->AddEdgeChecked(2, 2, &e), S_FALSE);
  EXPECT_EQ(e, -1);
  // Two nodes at one point (placed directly, as an archive could hold them).
  m->m_nodes[20] = ModelNode{5, 5, -1, 20, 0};
  m->m_nodes[21] = ModelNode{5, 5, -1, 21, 0};
  EXPECT_EQ(m->AddEdge(20, 21, &ok), S_FALSE);
  EXPECT_EQ(m->AddEdgeChecked(20, 21, &e), S_FALSE);
  EXPECT_EQ(m->m_edges.size(), 4u);
  // Validate refuses such an edge wherever it came from.
  m->m_edges[30] = ModelEdge{20, 21, -1, 30, 0};
  m->Validate(&ok);
  EXPECT_EQ(ok, VARIANT_FALSE);
}

TEST(ModelConstruction, BuildStateMachine) {
  ModelPtr m;
  VARIANT_BOOL ok;
  EXPECT_EQ(m->BeginHole(&ok), S_FALSE);  // no contour yet
  EXPECT_EQ(ok, 0);
  LONG id;
  EXPECT_EQ(m->EndHole(&id), S_FALSE);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(m->BeginContour(&ok), S_OK);
  EXPECT_EQ(m->BeginContour(&ok), S_FALSE);
  EXPECT_EQ(m->BeginHole(&ok), S_FALSE);
  EXPECT_EQ(m->EndContour(&id), S_FALSE);  // nothing to close: removed
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetContourCount), 0);
  LONG n;
  EXPECT_EQ(m->AddContourPoint(0, 0, &n), S_FALSE);  // no contour: outside
  EXPECT_EQ(n, -1);
}

TEST(ModelConstruction, EndHoleWithoutContourAnswersZeroAndStaysOpen) {
  ModelPtr m;
  AddSquare(*m);
  VARIANT_BOOL ok;
  ASSERT_EQ(m->BeginHole(&ok), S_OK);
  // Only an inconsistent state can lose every contour while a hole is open.
  m->m_contours.clear();
  LONG id = -5;
  EXPECT_EQ(m->EndHole(&id), S_FALSE);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(m->m_buildState, 2);
}

TEST(ModelConstruction, ClosingHoleDeletesNodesStrictlyInside) {
  ModelPtr m;
  AddSquare(*m);
  LONG inside, onRing;
  m->AddContourPoint(5, 5, &inside);
  m->AddContourPoint(4, 5, &onRing);
  ASSERT_EQ(AddContour(*m, {{4.5, 4.5}, {5.5, 4.5}, {5, 5.5}}), 2);  // inside the hole to be
  ASSERT_EQ(AddHole(*m, {{4, 4}, {6, 4}, {6, 6}, {4, 6}}), 1);
  EXPECT_EQ(m->m_contours.count(2), 0u);  // its nodes went, and with them the contour
  EXPECT_TRUE(m->CheckRecords());
  VARIANT_BOOL exists;
  m->NodeExists(inside, &exists);
  EXPECT_EQ(exists, 0);
  m->NodeExists(onRing, &exists);
  EXPECT_EQ(exists, VARIANT_TRUE);
}

TEST(ModelConstruction, AddEdgeAndFindEdge) {
  ModelPtr m;
  AddSquare(*m);
  LONG a, b;
  m->AddContourPoint(2, 2, &a);
  m->AddContourPoint(3, 3, &b);
  VARIANT_BOOL ok;
  EXPECT_EQ(m->AddEdge(a, b, &ok), S_OK);
  EXPECT_EQ(m->AddEdge(b, a, &ok), S_FALSE);
  EXPECT_EQ(m->AddEdge(a, 999, &ok), S_FALSE);  // edges always join existing nodes
  LONG e1, e2;
  m->FindEdge(a, b, &e1);
  m->FindEdge(b, a, &e2);
  EXPECT_EQ(e1, 5);
  EXPECT_EQ(e2, 5);
  EXPECT_EQ(m->m_edges.at(5).useCount, 0);
}

TEST(ModelConstruction, AddEdgeCheckedFindsWithoutClaimingAndRefusesCrossing) {
  ModelPtr m;
  AddSquare(*m);
  LONG e;
  EXPECT_EQ(m->AddEdgeChecked(1, 2, &e), S_OK);
  EXPECT_EQ(e, 1);
  EXPECT_EQ(m->m_edges.at(1).useCount, 1);  // still held by contour 1 only

  LONG a, b;
  m->AddContourPoint(2, 2, &a);
  m->AddContourPoint(3, 3, &b);
  ASSERT_EQ(m->AddEdgeChecked(a, b, &e), S_OK);
  LONG again;
  EXPECT_EQ(m->AddEdgeChecked(b, a, &again), S_OK);
  EXPECT_EQ(again, e);
  VARIANT_BOOL ok;
  m->DeleteEdge(e, &ok);  // found twice, still free: removable
  EXPECT_EQ(ok, VARIANT_TRUE);

  // A free edge ending outside the outer contour is refused.
  ModelPtr m2;
  AddSquare(*m2);
  m2->AddContourPoint(5, 5, &a);
  m2->m_nodes[99] = ModelNode{15, 5, -1, 99, 0};
  const int32_t next = m2->m_nextEdgeId;
  EXPECT_EQ(m2->AddEdgeChecked(a, 99, &e), S_FALSE);
  EXPECT_EQ(e, -1);
  EXPECT_EQ(m2->m_nextEdgeId, next);
  EXPECT_EQ(m2->m_edges.size(), 4u);
}

TEST(ModelConstruction, NonFinitePointsAreRefused) {
  ModelPtr m;
  VARIANT_BOOL ok;
  m->BeginContour(&ok);
  LONG n;
  EXPECT_EQ(m->AddContourPoint(std::nan(""), 0, &n), S_FALSE);
  EXPECT_EQ(m->AddContourPoint(0, HUGE_VAL, &n), S_FALSE);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetNodeCount), 0);
}

}  // namespace
