// Topology validation of contours, holes and free edges.
#include "ModelTestSupport.h"

namespace {

// Outer contour shaped as an L: the square 10 x 10 without its upper right
// quarter (reentrant corner at (5, 5)).
void AddL(ZarpModel2D& m) {
  ASSERT_EQ(AddContour(m, {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}}), 1);
}

struct FigureCase {
  const char* what;
  bool hole;  // else an inner contour
  Pts points;
  bool accepted;
};

TEST(ModelValidation, FiguresAgainstTheOuterContour) {
  const FigureCase cases[] = {
      {"hole strictly inside", true, {{1, 1}, {3, 1}, {3, 3}}, true},
      {"hole crossing the outer contour", true, {{7, 4}, {4, 7}, {2, 2}}, false},
      {"hole with a vertex on an outer side", true, {{5, 0}, {6, 2}, {4, 2}}, false},
      {"hole sharing an outer vertex", true, {{0, 0}, {3, 1}, {1, 3}}, false},
      {"hole point outside", true, {{1, 1}, {8, 8}, {1, 3}}, false},
      {"inner contour with a vertex on an outer side", false, {{5, 0}, {6, 2}, {4, 2}}, true},
      {"inner contour crossing the outer contour", false, {{7, 4}, {4, 7}, {2, 2}}, false},
      {"inner contour overlapping an outer side", false, {{2, 0}, {8, 0}, {5, 3}}, true},
  };
  for (const FigureCase& c : cases) {
    SCOPED_TRACE(c.what);
    ModelPtr m;
    AddL(*m);
    const LONG id = c.hole ? AddHole(*m, c.points) : AddContour(*m, c.points);
    EXPECT_EQ(id != -1, c.accepted);
    // A refused figure leaves nothing behind.
    if (!c.accepted) {
      EXPECT_EQ(Count(*m, &ZarpModel2D::GetNodeCount), 6);
      EXPECT_EQ(Count(*m, &ZarpModel2D::GetEdgeCount), 6);
      EXPECT_EQ(Count(*m, &ZarpModel2D::GetHoleCount), 0);
      EXPECT_EQ(Count(*m, &ZarpModel2D::GetContourCount), 1);
    }
    VARIANT_BOOL ok;
    m->Validate(&ok);
    EXPECT_EQ(ok, VARIANT_TRUE);
  }
}

TEST(ModelValidation, FiguresAgainstEachOther) {
  ModelPtr m;
  AddSquare(*m);
  ASSERT_EQ(AddContour(*m, {{1, 1}, {5, 1}, {5, 5}, {1, 5}}), 2);
  // Inner contours are not tested against each other.
  EXPECT_EQ(AddContour(*m, {{3, 3}, {7, 3}, {7, 7}, {3, 7}}), 3);
  ASSERT_EQ(AddHole(*m, {{6, 8}, {9, 8}, {9, 9}}), 1);
  // Holes may touch inner contours but not cross them.
  EXPECT_EQ(AddHole(*m, {{0.5, 2}, {2, 3}, {0.5, 3}}), -1);  // crosses contour 2
  EXPECT_EQ(AddHole(*m, {{5, 1}, {6, 0.5}, {6, 1.5}}), 2);     // touches contour 2
  // Holes may neither cross nor touch each other.
  EXPECT_EQ(AddHole(*m, {{8, 7}, {8.5, 9.5}, {7.5, 9.5}}), -1);  // crosses hole 1
  EXPECT_EQ(AddHole(*m, {{9, 9}, {9.5, 9.5}, {9, 9.5}}), -1);    // shares a vertex
  EXPECT_EQ(AddHole(*m, {{7.5, 8}, {8, 7}, {8.5, 7}}), -1);      // vertex on a side
  EXPECT_EQ(Count(*m, &ZarpModel2D::GetHoleCount), 2);
}

TEST(ModelValidation, SelfCrossingSideRefusedAtThatPoint) {
  ModelPtr m;
  VARIANT_BOOL ok;
  m->BeginContour(&ok);
  LONG n;
  for (auto [x, y] : Pts{{0, 0}, {4, 0}, {4, 4}}) m->AddContourPoint(x, y, &n);
  m->AddContourPoint(2, -2, &n);  // side (4,4)-(2,-2) crosses (0,0)-(4,0)
  EXPECT_EQ(n, -1);
  m->AddContourPoint(0, 4, &n);
  EXPECT_NE(n, -1);
  LONG id;
  EXPECT_EQ(m->EndContour(&id), S_OK);
}

TEST(ModelValidation, MoveNodeRestoresOnInvalidResult) {
  ModelPtr m;
  AddSquare(*m);
  ASSERT_EQ(AddHole(*m, {{4, 4}, {6, 4}, {6, 6}}), 1);
  VARIANT_BOOL ok;
  EXPECT_EQ(m->MoveNode(5, 12, 4, &ok), S_OK);  // hole node outside the contour
  EXPECT_EQ(ok, 0);
  double x, y;
  m->GetNode(5, &x, &y, &ok);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 4);
  // Outer node moved so that two outer sides cross: refused by the self-test.
  m->MoveNode(3, 5, -5, &ok);
  EXPECT_EQ(ok, 0);
  m->MoveNode(3, 11, 11, &ok);
  EXPECT_EQ(ok, VARIANT_TRUE);
  m->GetNode(3, &x, &y, &ok);
  EXPECT_EQ(x, 11);
  LONG missing;
  m->AddContourPoint(1, 1, &missing);
  EXPECT_EQ(m->MoveNode(99, 1, 1, &ok), S_OK);
  EXPECT_EQ(ok, 0);
}

TEST(ModelValidation, FreeEdgesMustStayClearOfHoles) {
  ModelPtr m;
  AddSquare(*m);
  ASSERT_EQ(AddHole(*m, {{4, 4}, {6, 4}, {6, 6}, {4, 6}}), 1);
  LONG a, b, e;
  m->AddContourPoint(2, 5, &a);
  m->AddContourPoint(8, 5, &b);
  EXPECT_EQ(m->AddEdgeChecked(a, b, &e), S_FALSE);  // through the hole
  m->AddContourPoint(2, 2, &b);
  EXPECT_EQ(m->AddEdgeChecked(a, b, &e), S_OK);
  // A hole may touch a free edge but not cross it.
  EXPECT_EQ(AddHole(*m, {{1, 3}, {3, 3}, {3, 4}}), -1);
  EXPECT_EQ(AddHole(*m, {{2, 3}, {3, 3}, {3, 4}}), 2);
}

// A figure still being built has one edge fewer than nodes: everything that
// walks it must treat it as an open polyline.
TEST(ModelValidation, OpenFigureIsWalkedAsPolyline) {
  ModelPtr m;
  AddSquare(*m);
  VARIANT_BOOL ok;
  m->BeginContour(&ok);
  LONG n;
  for (auto [x, y] : Pts{{2, 2}, {8, 2}, {8, 8}}) m->AddContourPoint(x, y, &n);
  const ModelContour& open = m->m_contours.at(2);
  ASSERT_EQ(open.edgeIds.size() + 1, open.nodeIds.size());

  std::vector<double> xs, ys;
  EXPECT_FALSE(m->PolygoniseBoundary(ZarpModel2D::kContour, 2, xs, ys));
  EXPECT_EQ(xs, (std::vector<double>{2, 8, 8}));
  m->Validate(&ok);
  EXPECT_EQ(ok, VARIANT_TRUE);
  m->IsPointInContour(2, 7, 4, &ok);
  EXPECT_EQ(ok, VARIANT_TRUE);
  LONG found;
  m->FindContourAt(7, 4, &found, &ok);
  EXPECT_EQ(found, 2);
  VARIANT outline;
  VariantInit(&outline);
  EXPECT_EQ(m->GetContourOutline(2, &outline, &ok), S_OK);
  LONG ub;
  SafeArrayGetUBound(outline.parray, 1, &ub);
  EXPECT_EQ(ub, 2);  // three points, not closed
  VariantClear(&outline);

  // Removing its middle node joins the neighbours; removing an end drops
  // the end edge; the build continues.
  EXPECT_EQ(m->DeleteNode(6, &ok), S_OK);
  EXPECT_EQ(open.nodeIds, (std::vector<int32_t>{5, 7}));
  ASSERT_EQ(open.edgeIds.size(), 1u);
  EXPECT_EQ(m->m_edges.at(open.edgeIds[0]).node1, 5);
  m->DeleteNode(7, &ok);
  EXPECT_EQ(open.nodeIds, (std::vector<int32_t>{5}));
  EXPECT_TRUE(open.edgeIds.empty());
  m->AddContourPoint(8, 2, &n);
  m->AddContourPoint(5, 8, &n);
  LONG id;
  EXPECT_EQ(m->EndContour(&id), S_OK);
  EXPECT_EQ(id, 2);
  m->Validate(&ok);
  EXPECT_EQ(ok, VARIANT_TRUE);
}

TEST(ModelValidation, DeletingTheFigureUnderConstructionEndsTheBuild) {
  ModelPtr m;
  AddSquare(*m);
  VARIANT_BOOL ok;
  m->BeginHole(&ok);
  LONG n;
  m->AddContourPoint(2, 2, &n);
  m->AddContourPoint(3, 2, &n);
  EXPECT_EQ(m->DeleteHole(1, &ok), S_OK);
  EXPECT_EQ(m->m_buildState, 0);
  EXPECT_EQ(m->BeginHole(&ok), S_OK);
  EXPECT_EQ(AddHole(*m, {}), -1);  // BeginHole fails while one is open
  for (auto [x, y] : Pts{{2, 2}, {3, 2}, {3, 3}}) m->AddContourPoint(x, y, &n);
  LONG id;
  EXPECT_EQ(m->EndHole(&id), S_OK);
  EXPECT_EQ(id, 1);
}

// The plate 2 x 1.2 about the origin; its top edge is edge 3, from (1, 0.6)
// to (-1, 0.6).
void Plate(ScaledBuilder& b) { b.Contour({{-1, -0.6}, {1, -0.6}, {1, 0.6}, {-1, 0.6}}); }
// A thin band under the top edge.
void Band(ScaledBuilder& b) { b.Hole({{-0.8, 0.3}, {0.8, 0.3}, {0.8, 0.32}, {-0.8, 0.32}}); }

struct ScaledCase {
  const char* what;
  void (*build)(ScaledBuilder&);
  bool valid;
};

// Every model gets the verdict it gets at scale 1 about the origin at every
// scale and place: the valid ones pass every call and Validate, the invalid
// ones are refused by some call or by Validate.
TEST(ModelValidation, SameVerdictAtEveryScaleAndPlace) {
  const ScaledCase cases[] = {
      {"plate with a hole", [](ScaledBuilder& b) {
         Plate(b);
         b.Hole({{-0.5, -0.3}, {0.5, -0.3}, {0.5, 0.3}, {-0.5, 0.3}});
       }, true},
      {"inner contour along the bottom side around a hole, a second hole", [](ScaledBuilder& b) {
         Plate(b);
         b.Contour({{-0.9, -0.6}, {-0.1, -0.6}, {-0.1, 0.4}, {-0.9, 0.4}});
         b.Hole({{-0.7, -0.3}, {-0.3, -0.3}, {-0.3, 0.2}});
         b.Hole({{0.2, -0.2}, {0.6, -0.2}, {0.4, 0.3}});
       }, true},
      {"hole touching an inner contour; a free edge touching the hole", [](ScaledBuilder& b) {
         Plate(b);
         b.Contour({{0, -0.4}, {0.8, -0.4}, {0.8, 0.4}, {0, 0.4}});
         b.Hole({{0, 0}, {-0.4, -0.2}, {-0.4, 0.2}});
         b.FreeEdge(-0.8, 0.5, -0.4, 0.2);
       }, true},
      {"top edge bulging out, a hole in the bulge", [](ScaledBuilder& b) {
         Plate(b);
         b.Arc(3, 1.25, 0, 1);
         b.Hole({{-0.1, 0.7}, {0.1, 0.7}, {0, 0.9}});
       }, true},
      {"band under a top edge bulging out", [](ScaledBuilder& b) {
         Plate(b);
         Band(b);
         b.Arc(3, 1.25, 0, 1);
       }, true},
      {"hole crossing the plate's side", [](ScaledBuilder& b) {
         Plate(b);
         b.Hole({{0.8, -0.2}, {1.2, -0.2}, {1.2, 0.2}, {0.8, 0.2}});
       }, false},
      {"hole beside the plate", [](ScaledBuilder& b) {
         Plate(b);
         b.Hole({{2, 2}, {3, 2}, {3, 3}, {2, 3}});
       }, false},
      {"hole far outside", [](ScaledBuilder& b) {
         Plate(b);
         b.Hole({{200, 200}, {300, 200}, {300, 300}});
       }, false},
      {"holes crossing as a plus sign", [](ScaledBuilder& b) {
         Plate(b);
         b.Hole({{-0.5, -0.1}, {0.5, -0.1}, {0.5, 0.1}, {-0.5, 0.1}});
         b.Hole({{-0.1, -0.4}, {0.1, -0.4}, {0.1, 0.4}, {-0.1, 0.4}});
       }, false},
      {"hole in a hole", [](ScaledBuilder& b) {
         Plate(b);
         b.Hole({{-0.5, -0.4}, {0.5, -0.4}, {0.5, 0.4}, {-0.5, 0.4}});
         b.Hole({{-0.1, -0.1}, {0.1, -0.1}, {0, 0.1}});
       }, false},
      {"hole vertex on another hole's side", [](ScaledBuilder& b) {
         Plate(b);
         b.Hole({{-0.5, -0.3}, {0, -0.3}, {0, 0.3}, {-0.5, 0.3}});
         b.Hole({{0, 0}, {0.4, -0.2}, {0.4, 0.2}});
       }, false},
      {"hole vertex on the plate's side", [](ScaledBuilder& b) {
         Plate(b);
         b.Hole({{0, -0.6}, {0.2, -0.3}, {-0.2, -0.3}});
       }, false},
      {"plate crossing itself", [](ScaledBuilder& b) {
         b.Contour({{-1, -0.6}, {1, 0.6}, {1, -0.6}, {-1, 0.6}});
       }, false},
      {"hole crossing itself", [](ScaledBuilder& b) {
         Plate(b);
         b.Hole({{-0.5, -0.3}, {0.5, 0.3}, {0.5, -0.3}, {-0.5, 0.3}});
       }, false},
      {"top edge dipping across the band", [](ScaledBuilder& b) {
         Plate(b);
         Band(b);
         b.Arc(3, 1.25, 0, 0);
       }, false},
      {"band across the dipping top edge", [](ScaledBuilder& b) {
         Plate(b);
         b.Arc(3, 1.25, 0, 0);
         Band(b);
       }, false},
      {"free edge crossing a hole", [](ScaledBuilder& b) {
         Plate(b);
         b.Hole({{-0.2, -0.2}, {0.2, -0.2}, {0.2, 0.2}, {-0.2, 0.2}});
         b.FreeEdge(-0.5, 0, 0.5, 0);
       }, false},
      {"inner contour crossing a hole", [](ScaledBuilder& b) {
         Plate(b);
         b.Hole({{-0.2, -0.2}, {0.2, -0.2}, {0.2, 0.2}, {-0.2, 0.2}});
         b.Contour({{0, -0.4}, {0.6, -0.4}, {0.6, 0.4}, {0, 0.4}});
       }, false},
      {"inner contour crossing the plate's side", [](ScaledBuilder& b) {
         Plate(b);
         b.Contour({{0.8, -0.2}, {1.2, 0}, {0.8, 0.2}});
       }, false},
  };
  for (const ScaledCase& c : cases) {
    for (const Place& p : kPlaces) {
      SCOPED_TRACE(testing::Message() << c.what << ", scale " << p.scale << ", offset " << p.offset);
      ModelPtr m;
      ScaledBuilder b{*m, p.scale, p.offset};
      c.build(b);
      EXPECT_EQ(b.Accepted(), c.valid);
    }
  }
}

}  // namespace
