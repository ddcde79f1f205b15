#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "ContourTreeSupport.h"
#include "contour/LAS_Solver.h"

namespace {
constexpr double pi = std::numbers::pi;
using Tree = std::unique_ptr<ProComplexContour>;

TEST(LineArcSolver, NodesAndDuplicateElements) {
  LAS_Solver s(1e-6);
  EXPECT_EQ(s.AddNode({0, 0}), 0);
  EXPECT_EQ(s.AddNode({5e-7, 0}), 0);
  EXPECT_EQ(s.AddLine({0, 0}, {1e-7, 0}), -1);
  const std::int32_t line = s.AddLine({0, 0}, {1, 0});
  EXPECT_EQ(s.AddLine({0, 0}, {1, 0}), line);
  EXPECT_EQ(s.AddLine({1, 0}, {0, 0}), line);
  const std::int32_t arc = s.AddArc({1, 0}, {0, 1}, {0, 0}, pi / 2);
  EXPECT_EQ(s.AddArc({0, 1}, {1, 0}, {0, 0}, -pi / 2), arc);
  EXPECT_NE(s.AddArc({0, 1}, {1, 0}, {0, 0}, 3 * pi / 2), arc);  // the other way round
  ASSERT_NE(s.ArcAt(arc), nullptr);
  EXPECT_EQ(s.LineAt(arc), nullptr);
  EXPECT_EQ(s.ElementAt(-1), nullptr);
  EXPECT_EQ(s.NodeAt(static_cast<std::int32_t>(s.nodes.size())), nullptr);
  EXPECT_EQ(s.IndexOfElement(s.ElementAt(line)), line);

  LAS_Solver full(1e-6);  // a full circle becomes two half circles
  full.AddArc({1, 0}, {1, 0}, {0, 0}, 2 * pi);
  ASSERT_EQ(full.elements.size(), 2u);
  EXPECT_NEAR(full.ArcAt(0)->sweep, pi, 1e-15);
  EXPECT_NEAR(full.ArcAt(0)->EndPoint().x, -1.0, 1e-12);
}

TEST(LineArcSolver, SplitAtIntersectionsAndIsolatedNodes) {
  LAS_Solver s(1e-9);
  s.AddLine({0, 0}, {2, 2});
  s.AddLine({0, 2}, {2, 0});
  s.AddArc({5, 0}, {7, 0}, {6, 0}, pi);  // apart from both
  EXPECT_EQ(s.SplitAtIntersections(), 5);  // two crossing lines in four pieces, the arc whole
  const auto arcs = std::count_if(s.elements.begin(), s.elements.end(), [](const LAS_Element* e) { return e->kind == 1; });
  EXPECT_EQ(arcs, 1);
  // Nodes nothing uses: a lone node before the others is removed and the
  // elements' indices, arc centres included, follow.
  LAS_Solver t(1e-9);
  t.AddNode({9, 9});
  t.AddArc({1, 0}, {0, 1}, {0, 0}, pi / 2);
  t.AddNode({8, 8});
  t.RemoveIsolatedNodes();
  ASSERT_EQ(t.nodes.size(), 3u);
  const LAS_Arc* arc = t.ArcAt(0);
  EXPECT_EQ(arc->StartPoint().x, 1.0);
  EXPECT_EQ(arc->EndPoint().y, 1.0);
  EXPECT_EQ(arc->CentrePoint().x, 0.0);
  EXPECT_EQ(arc->CentrePoint().y, 0.0);
  for (std::size_t i = 0; i < t.nodes.size(); ++i) EXPECT_EQ(t.nodes[i]->Index(), static_cast<std::int32_t>(i));
}

TEST(LineArcSolver, ElementsLeavingOrder) {
  LAS_Solver s(1e-9);
  const std::int32_t n = s.AddNode({0, 0});
  const Point2D dirs[] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
  const double expected[] = {0, pi / 2, pi, 3 * pi / 2};
  for (int i = 0; i < 4; ++i) {
    const std::int32_t e = s.AddLine({0, 0}, dirs[i]);
    EXPECT_NEAR(s.NodeAt(n)->ElementAzimuth(s.ElementAt(e)), expected[i], 1e-15);
  }
  // Leaving east from (0, 0): counter-clockwise arcs of radius 1 and 2, the
  // line, then clockwise arcs of radius 2 and 1.
  LAS_Solver t(1e-9);
  const std::int32_t line = t.AddLine({0, 0}, {1, 0});
  const std::int32_t ccw1 = t.AddArc({0, 0}, {1, 1}, {0, 1}, pi / 2);
  const std::int32_t ccw2 = t.AddArc({0, 0}, {2, 2}, {0, 2}, pi / 2);
  const std::int32_t cw1 = t.AddArc({0, 0}, {1, -1}, {0, -1}, -pi / 2);
  const std::int32_t cw2 = t.AddArc({0, 0}, {2, -2}, {0, -2}, -pi / 2);
  const std::vector<LAS_Element*> order = {t.ElementAt(ccw1), t.ElementAt(ccw2), t.ElementAt(line), t.ElementAt(cw2),
                                           t.ElementAt(cw1)};
  EXPECT_EQ(t.NodeAt(0)->incident, order);
  // The leaving point of the quarter arc (1, 0) -> (0, 1) seen from (1, 0).
  LAS_Solver u(1e-9);
  const std::int32_t q = u.AddArc({1, 0}, {0, 1}, {0, 0}, pi / 2);
  const Point2D lp = u.NodeAt(u.ArcAt(q)->start)->LeavingPointOf(u.ElementAt(q));
  EXPECT_NEAR(lp.x, 1.0, 1e-12);
  EXPECT_NEAR(lp.y, std::tan(pi / 6), 1e-12);
}

TEST(LineArcSolver, LineAndArcTouchingAtANodeLeaveInCurvatureOrder) {
  // A disc and a rectangle whose side touches it, outside it or holding it,
  // in many directions: at the touching node the side's pieces and the
  // disc's arcs leave in pairs in one direction, their azimuths equal up to
  // rounding. In each pair an arc turning counter-clockwise comes just before
  // the line in leaving order, one turning clockwise just after it, and a
  // walk turning from one onto the other turns by 0 or 2 pi, as that order
  // says (never by a rounding error).
  for (int k = 0; k < 72; ++k) {
    const double th = 0.013 + k * pi / 36;
    const Point2D n(std::cos(th), std::sin(th)), t(-n.y, n.x);
    for (const bool inside : {false, true}) {
      const double far = inside ? -2.0 : 2.0;
      std::vector<Point2D> q = {n - t * 1.5, n * far - t * 1.5, n * far + t * 1.5, n + t * 1.5};
      if (inside) std::swap(q[1], q[3]);
      const Tree disc(Region({CirclePath({0, 0}, 1)})), rect(Region({LinePath(q)}));
      LAS_Solver s(1e-9);
      s.AddTreeEdges(disc.get());
      s.AddTreeEdges(rect.get());
      s.SplitAtIntersections();
      const auto touch = std::find_if(s.nodes.begin(), s.nodes.end(),
                                      [&n](const LasNode* m) { return m->point.Distance(n) < 1e-12; });
      ASSERT_NE(touch, s.nodes.end()) << k;
      const LasNode& node = **touch;
      ASSERT_EQ(node.incident.size(), 4u) << k;  // one touching point, no pieces between two
      const auto m = static_cast<std::int32_t>(node.incident.size());
      int pairs = 0;
      for (const LAS_Element* line : node.incident)
        for (const LAS_Element* arc : node.incident) {
          if (line->kind != 0 || arc->kind != 1 || !node.LeaveTogether(line, arc)) continue;
          ++pairs;
          Point2D centre;
          double radius = 0.0;
          std::int32_t sense = 0;
          arc->CurvatureAt(centre, node.FarEnd(arc), radius, sense);
          const std::int32_t il = node.IncidentIndex(line), ia = node.IncidentIndex(arc);
          EXPECT_EQ(sense == 1 ? (ia + 1) % m : (il + 1) % m, sense == 1 ? il : ia) << k << (inside ? " inside" : "");
          const double turn = node.TurnAngle(line, arc);
          EXPECT_EQ(turn, 0.0) << k;
        }
      EXPECT_EQ(pairs, 2) << k;
    }
  }
}

TEST(LineArcSolver, TurningAnglesKeepClockwiseFaces) {
  LAS_Solver s(1e-9);
  const LAContour sq = RectPath(0, 0, 1, 1);
  s.AddContourEdges(&sq, 1);
  s.SortNodes();
  s.WalkFaces();
  ASSERT_EQ(s.loops.size(), 1u);
  LasWalk w(&s, nullptr);
  w.elements = s.loops[0]->elements;
  w.nodes = s.loops[0]->nodes;
  double p = 0, q = 0;
  EXPECT_TRUE(w.TurningAngles(p, q));
  EXPECT_NEAR(p, 2 * pi, 1e-12);
  EXPECT_NEAR(q, 6 * pi, 1e-12);
  std::reverse(w.elements.begin(), w.elements.end());  // the same square counter-clockwise
  std::reverse(w.nodes.begin() + 1, w.nodes.end());
  EXPECT_FALSE(w.TurningAngles(p, q));
  EXPECT_NEAR(p, 6 * pi, 1e-12);
  // A half circle over its diameter gives one loop, kept.
  LAS_Solver h(1e-9);
  h.AddLine({-1, 0}, {1, 0});
  h.AddArc({1, 0}, {-1, 0}, {0, 0}, pi);
  h.SortNodes();
  h.WalkFaces();
  ASSERT_EQ(h.loops.size(), 1u);
  const std::unique_ptr<LAContour> c(h.loops[0]->ToContour());
  EXPECT_NEAR(ContourArea(*c), pi / 2, 1e-12);
}

TEST(LineArcSolver, UniteAllStepsOnFreshSolvers) {
  ProContourFactory f;
  LAS_Solver s(1e-9);
  EXPECT_EQ(s.UniteAll({}, &f), nullptr);
  const Tree a(Region({RectPath(0, 0, 2, 1)})), b(Region({RectPath(1, 0, 3, 1)})), c(Region({RectPath(2.5, 0.5, 4, 2)}));
  EXPECT_EQ(s.UniteAll({a.get()}, &f), a.get());
  const Tree all(s.UniteAll({a.get(), b.get(), c.get()}, &f));
  ASSERT_EQ(all->GetChildCount(), 1);
  EXPECT_NEAR(RegionArea(all.get()), 3.0 + 1.5 * 1.5 - 0.5 * 0.5, 1e-12);
  EXPECT_TRUE(s.elements.empty());  // nothing left on the caller's solver
}

TEST(LineArcSolver, NormalizeResolvesSelfOverlap) {
  const Tree overlapping(Region({RectPath(0, 0, 2, 2), RectPath(1, 1, 3, 3)}));
  LAS_Solver s(1e-9);
  ProContourFactory f;
  const Tree n(s.NormalizeContours(overlapping.get(), &f));
  ASSERT_EQ(n->GetChildCount(), 1);
  EXPECT_NEAR(RegionArea(n.get()), 7.0, 1e-12);
}

TEST(LineArcSolver, ClipSegmentKeepsItsOwnEnds) {
  const Tree sq(Region({RectPath(0, 0, 4, 4)}));
  struct Case { Point2D a, b; std::vector<double> xs; };  // expected piece ends along x
  const Case cases[] = {
      {{1, 2}, {3, 2}, {1, 3}},    // wholly inside
      {{2, 2}, {6, 2}, {2, 4}},    // from inside to beyond
      {{-1, 2}, {5, 2}, {0, 4}},   // across
      {{5, 2}, {7, 2}, {}},        // outside
  };
  for (const Case& c : cases) {
    LAS_Solver s(1e-9);
    std::vector<ImplicitSegment2D> out;
    s.ClipSegmentToTree(sq.get(), ImplicitSegment2D(c.a, c.b), out);
    if (c.xs.empty()) {
      EXPECT_TRUE(out.empty());
      continue;
    }
    ASSERT_EQ(out.size(), 1u) << c.a.x;
    EXPECT_NEAR(std::min(out[0].Start().x, out[0].End().x), c.xs[0], 1e-12);
    EXPECT_NEAR(std::max(out[0].Start().x, out[0].End().x), c.xs[1], 1e-12);
  }
}

TEST(LineArcSolver, NestingKeptAndHoles) {
  // Kept O, not-kept H inside it, kept I inside H: O with the hole H, and I.
  LAS_Solver s(1e-9);
  const LAContour o = RectPath(0, 0, 10, 10), h = RectPath(2, 2, 8, 8), i = RectPath(4, 4, 6, 6);
  for (const LAContour* c : {&o, &h, &i}) s.AddContourEdges(c, 1);
  s.SortNodes();
  s.WalkFaces();
  ASSERT_EQ(s.loops.size(), 3u);
  for (LasLoop* l : s.loops) {
    const std::unique_ptr<LAContour> c(l->ToContour());
    const double a = ContourArea(*c);
    l->keep = std::fabs(a - 36.0) < 1e-9 ? 0 : 1;
  }
  ProContourFactory f;
  const Tree r(s.BuildResult(&f));
  ASSERT_EQ(r->GetChildCount(), 2);
  EXPECT_NEAR(RegionArea(r.get()), 100 - 36 + 4, 1e-12);
  // Contours that cross cannot be nested.
  LAS_Solver t(1e-9);
  ContourNest nest(&t);
  LAContour a = RectPath(0, 0, 2, 2), b = RectPath(1, 1, 3, 3);
  EXPECT_EQ(nest.InsertAll({&a, &b}), 0);
}

}  // namespace

namespace {

TEST(LineArcSolver, HostileOperandsGiveResultsNotCrashes) {
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  const std::vector<LAContour> bad = {
      LinePath({{0, 0}, {nan, 1}, {1, 1}}),
      LinePath({{0, 0}, {inf, 0}, {1, 1}}),
      LinePath({{0, 0}, {0, 0}, {0, 0}}),
      LAContour{LAEdge({1, 1})},
      LAContour{LAEdge::Arc({1, 0}, {0, 0}, nan), LAEdge({-1, 0})},
      LAContour{LAEdge::Arc({1, 0}, {1, 0}, 1.0), LAEdge({2, 0})},  // zero radius
      LAContour{},
  };
  const Tree good(Region({RectPath(0, 0, 2, 2)}));
  ProContourFactory f;
  for (const LAContour& c : bad) {
    const Tree t(Region({c}));
    for (std::int32_t code : {LAS_Solver::kUnion, LAS_Solver::kDifference, LAS_Solver::kIntersection}) {
      LAS_Solver s(1e-9);
      const Tree r(s.BooleanContours(good.get(), t.get(), code, &f));
      EXPECT_NE(r, nullptr);
    }
    LAS_Solver s(1e-9);
    std::vector<ImplicitSegment2D> out;
    s.ClipSegmentToTree(t.get(), ImplicitSegment2D({-1, 1}, {3, 1}), out);
  }
  LAS_Solver s(1e-9);
  EXPECT_EQ(s.BooleanContours(good.get(), nullptr, LAS_Solver::kUnion, nullptr), nullptr);
  // A tolerance above pi takes every sweep for a full turn: an arc is halved
  // once, not the halves again without end.
  LAS_Solver coarse(10.0);
  EXPECT_EQ(coarse.AddArc({100, 0}, {100, 0}, {0, 0}, 2 * pi), 1);
  EXPECT_EQ(coarse.elements.size(), 2u);
  LAS_Solver huge(1e300);
  EXPECT_EQ(huge.AddArc({1, 0}, {-1, 0}, {0, 0}, 1e300), -1);  // every point one node
}

}  // namespace
