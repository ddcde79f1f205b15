#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "ContourTreeSupport.h"
#include "contour/HalfPlaneCuts.h"

namespace {
constexpr double pi = std::numbers::pi;
using Tree = std::unique_ptr<ProComplexContour>;

ProSolidContour* Solid(const Tree& t) { return t->GetChild(0); }

Tree Cut(const Tree& t, double c, bool vertical) {
  LAS_Solver s(1e-9);
  ProContourFactory f;
  return Tree(vertical ? CutContourAtVertical(s, Solid(t), c, &f) : CutContourAtHorizontal(s, Solid(t), c, &f));
}

TEST(HalfPlaneCuts, SquareAboveAndRight) {
  const Tree sq(Region({RectPath(0, 0, 2, 2)}));
  for (bool vertical : {false, true}) {
    Tree r = Cut(sq, 1.0, vertical);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->GetChildCount(), 1);
    EXPECT_NEAR(RegionArea(r.get()), 2.0, 1e-12);
    const BoundingBox2D box = Solid(r)->BoundingBox();
    EXPECT_NEAR(vertical ? box.min.x : box.min.y, 1.0, 1e-12);
    EXPECT_EQ(Solid(r)->Orientation(), -1);
  }
  EXPECT_NEAR(RegionArea(Cut(sq, -1.0, false).get()), 4.0, 1e-12);  // wholly above
  EXPECT_EQ(Cut(sq, 3.0, false)->GetChildCount(), 0);               // wholly below
  EXPECT_NEAR(RegionArea(Cut(sq, 0.0, false).get()), 4.0, 1e-12);   // its bottom on the line
  EXPECT_EQ(Cut(sq, std::numeric_limits<double>::quiet_NaN(), false), nullptr);
}

TEST(HalfPlaneCuts, ArcsAndHoles) {
  // A circle cut through its centre: the upper half.
  const Tree circle(Region({CirclePath({0, 0}, 1)}));
  Tree half = Cut(circle, 0.0, false);
  ASSERT_EQ(half->GetChildCount(), 1);
  EXPECT_NEAR(RegionArea(half.get()), pi / 2, 1e-12);
  // Cut above the centre: the circular segment.
  Tree cap = Cut(circle, 0.5, false);
  EXPECT_NEAR(RegionArea(cap.get()), std::acos(0.5) - 0.5 * std::sqrt(0.75), 1e-12);
  // A square with a hole cut above the hole: one solid without holes; cut
  // below it: the hole stays.
  Tree holed(Region({RectPath(0, 0, 6, 6)}));
  auto* h = new ProEmptyContour;
  const LAContour hole = RectPath(2, 2, 4, 4);
  h->SetEdges(&hole);
  Solid(holed)->AddChild(h);
  Tree top = Cut(holed, 5.0, false);
  ASSERT_EQ(top->GetChildCount(), 1);
  EXPECT_NEAR(RegionArea(top.get()), 6.0, 1e-12);
  Tree most = Cut(holed, 1.0, false);
  ASSERT_NE(most, nullptr);
  ASSERT_EQ(most->GetChildCount(), 1);
  EXPECT_EQ(Solid(most)->GetChildCount(), 1);
  EXPECT_NEAR(RegionArea(most.get()), 30.0 - 4.0, 1e-12);
  // Through the hole: a U shape.
  Tree through = Cut(holed, 3.0, false);
  ASSERT_EQ(through->GetChildCount(), 1);
  EXPECT_NEAR(RegionArea(through.get()), 18.0 - 2.0, 1e-12);
}

TEST(HalfPlaneCuts, ClosedFormAreasAtOriginFarAndScaled) {
  // A square, a disc and a square with a square hole, moved to (o, o) and
  // sized k with the tolerance, cut at y = c and at x = c (the shapes are
  // symmetric, so both cuts keep the same area): the closed-form areas
  // scaled by k^2, the pieces, and the kept part starting at the line. The
  // cut just inside the square's side is closer to it than 1e-8 at size 1e-6.
  const double diskPart = std::acos(-0.3) + 0.3 * std::sqrt(1.0 - 0.09);  // y >= -0.3 of the unit disc
  struct Frame { double offset, scale; };
  for (const Frame f : {Frame{0, 1}, Frame{1e6, 1}, Frame{3e9, 1}, Frame{0, 1e-6}, Frame{0, 1e6}, Frame{-3e9, 1e3}}) {
    const auto at = [&f](double x, double y) { return Point2D(f.offset + f.scale * x, f.offset + f.scale * y); };
    const auto map = [&at](LAContour c) {
      for (LAEdge& e : c) {
        e.start = at(e.start.x, e.start.y);
        if (e.IsArc()) e.centre = at(e.centre.x, e.centre.y);
      }
      return c;
    };
    const Tree square(Region({map(RectPath(0, 0, 2, 2))})), disc(Region({map(CirclePath({0, 0}, 1))}));
    const Tree holed(Region({map(RectPath(0, 0, 6, 6))}));
    auto* hole = new ProEmptyContour;
    const LAContour holeEdges = map(RectPath(2, 2, 4, 4));
    hole->SetEdges(&holeEdges);
    Solid(holed)->AddChild(hole);
    const double s2 = f.scale * f.scale, slack = 1e-10 + 4e-15 * std::fabs(f.offset) / f.scale;
    struct Case { const char* name; const Tree& tree; double c, area; int holes; };
    const Case cases[] = {
        {"square", square, 0.5, 3.0, 0},
        {"square cut just inside its side", square, 0.004, 2.0 * 1.996, 0},
        {"disc", disc, -0.3, diskPart, 0},
        {"holed square through its hole", holed, 3.0, 16.0, 0},
        {"holed square below its hole", holed, 1.0, 26.0, 1},
    };
    for (const Case& k : cases)
      for (const bool vertical : {false, true}) {
        std::ostringstream where;
        where << k.name << (vertical ? " at x = c" : " at y = c") << ", offset " << f.offset << " scale " << f.scale;
        LAS_Solver solver(1e-9 * f.scale);
        ProContourFactory factory;
        const double c = f.offset + f.scale * k.c;
        const Tree r(vertical ? CutContourAtVertical(solver, Solid(k.tree), c, &factory)
                              : CutContourAtHorizontal(solver, Solid(k.tree), c, &factory));
        ASSERT_NE(r, nullptr) << where.str();
        ASSERT_EQ(r->GetChildCount(), 1) << where.str();
        EXPECT_EQ(Solid(r)->GetChildCount(), k.holes) << where.str();
        EXPECT_EQ(Solid(r)->Orientation(), -1) << where.str();
        EXPECT_NEAR(RegionArea(r.get()) / s2, k.area, slack) << where.str();
        const BoundingBox2D box = Solid(r)->BoundingBox();
        EXPECT_NEAR(((vertical ? box.min.x : box.min.y) - c) / f.scale, 0.0, slack) << where.str();
      }
  }
}

TEST(HalfPlaneCuts, TraceFacesAndChains) {
  LAS_Solver s(1e-9);
  ProContourFactory f;
  LAContour sq = RectPath(0, 0, 1, 1);
  LAContour tail = {LAEdge({1, 1}), LAEdge({3, 3})};  // an open chain from a corner
  std::vector<LAS_ProClosedContour*> closed;
  std::vector<LAContour*> chains;
  AddContourList(s, {&tail}, 0);
  TraceFacesAndChains(s, {&sq}, &f, closed, chains);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_NEAR(ContourArea(*closed[0]), 1.0, 1e-12);
  ASSERT_EQ(chains.size(), 1u);
  EXPECT_EQ(chains[0]->size(), 2u);
  for (auto* c : closed) delete c;
  for (auto* c : chains) delete c;
  // Crossing contours cannot be nested strictly.
  LAContour a = RectPath(0, 0, 2, 2), b = RectPath(1, 1, 3, 3), d = RectPath(5, 5, 6, 6);
  EXPECT_EQ(NestContours(s, {&a, &b, &d}, &f, 1), nullptr);
  const Tree loose(NestContours(s, {&a, &d}, &f, 1));
  EXPECT_EQ(loose->GetChildCount(), 2);
}

}  // namespace
