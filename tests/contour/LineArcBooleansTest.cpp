#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <gtest/gtest.h>

#include "ContourTestSupport.h"
#include "ContourTreeSupport.h"
#include "contour/ContourPointLocator.h"
#include "contour/LAS_Solver.h"

namespace {
constexpr double pi = std::numbers::pi;
using Tree = std::unique_ptr<ProComplexContour>;

Tree Apply(std::int32_t code, const Tree& a, const Tree& b, double tol = 1e-9) {
  LAS_Solver s(tol);
  ProContourFactory f;
  return Tree(s.BooleanContours(a.get(), b.get(), code, &f));
}

// Every outline and hole closed (the last edge repeats the first start, each
// edge ends where the next starts), solids counter-clockwise, holes clockwise.
void ExpectWellFormed(ProComplexContour* r) {
  ASSERT_NE(r, nullptr);
  for (std::int32_t i = 0; i < r->GetChildCount(); ++i) {
    ProSolidContour* s = r->GetChild(static_cast<std::uint32_t>(i));
    EXPECT_EQ(s->Orientation(), -1);
    EXPECT_GE(s->size(), 3u);
    for (std::int32_t h = 0; h < s->GetChildCount(); ++h) {
      ProClosedContour* hole = s->GetChild(static_cast<std::uint32_t>(h));
      EXPECT_EQ(hole->Orientation(), 1);
    }
    const LAEdge& last = s->back();
    EXPECT_EQ(last.type, 0);
    EXPECT_NEAR((last.start - s->front().start).Length(), 0.0, 1e-12);
  }
}

TEST(LineArcBooleans, SquaresDisjointSameAndNested) {
  const Tree a(Region({RectPath(0, 0, 1, 1)})), far(Region({RectPath(3, 0, 4, 1)}));
  Tree u = Apply(LAS_Solver::kUnion, a, far);
  ExpectWellFormed(u.get());
  EXPECT_EQ(u->GetChildCount(), 2);
  EXPECT_NEAR(RegionArea(u.get()), 2.0, 1e-12);
  EXPECT_EQ(Apply(LAS_Solver::kIntersection, a, far)->GetChildCount(), 0);

  const Tree again(Region({RectPath(0, 0, 1, 1)}));
  Tree same = Apply(LAS_Solver::kUnion, a, again);
  EXPECT_EQ(same->GetChildCount(), 1);
  EXPECT_NEAR(RegionArea(same.get()), 1.0, 1e-12);
  EXPECT_EQ(Apply(LAS_Solver::kDifference, a, again)->GetChildCount(), 0);

  const Tree big(Region({RectPath(0, 0, 4, 4)})), small(Region({RectPath(1, 1, 2, 2)}));
  Tree d = Apply(LAS_Solver::kDifference, big, small);
  ExpectWellFormed(d.get());
  ASSERT_EQ(d->GetChildCount(), 1);
  EXPECT_EQ(d->GetChild(0)->GetChildCount(), 1);
  EXPECT_NEAR(RegionArea(d.get()), 15.0, 1e-12);
}

TEST(LineArcBooleans, OverlappingCornersAndSharedSide) {
  const Tree a(Region({RectPath(0, 0, 2, 2)})), b(Region({RectPath(1, 1, 3, 3)}));
  Tree u = Apply(LAS_Solver::kUnion, a, b), i = Apply(LAS_Solver::kIntersection, a, b);
  Tree d = Apply(LAS_Solver::kDifference, a, b);
  ExpectWellFormed(u.get());
  ExpectWellFormed(i.get());
  ExpectWellFormed(d.get());
  ASSERT_EQ(u->GetChildCount(), 1);
  EXPECT_NEAR(RegionArea(u.get()), 7.0, 1e-12);
  EXPECT_EQ(u->GetChild(0)->size(), 9u);  // 8 corners and the closing edge
  EXPECT_NEAR(RegionArea(i.get()), 1.0, 1e-12);
  EXPECT_NEAR(RegionArea(d.get()), 3.0, 1e-12);
  // Two squares sharing a side merge into the rectangle; the side is gone.
  const Tree left(Region({RectPath(0, 0, 1, 1)})), right(Region({RectPath(1, 0, 2, 1)}));
  Tree r = Apply(LAS_Solver::kUnion, left, right);
  ASSERT_EQ(r->GetChildCount(), 1);
  EXPECT_NEAR(RegionArea(r.get()), 2.0, 1e-12);
  for (const LAEdge& e : *r->GetChild(0)) EXPECT_FALSE(e.start.x == 1.0 && e.start.y == 0.5);
  EXPECT_NEAR(ContourArea(*r->GetChild(0)), 2.0, 1e-12);
}

TEST(LineArcBooleans, CirclesLensAndArea) {
  const double r = 1.0, dist = 1.2;
  const Tree a(Region({CirclePath({0, 0}, r)})), b(Region({CirclePath({dist, 0}, r)}));
  const double lens = 2 * r * r * std::acos(dist / (2 * r)) - dist / 2 * std::sqrt(4 * r * r - dist * dist);
  Tree i = Apply(LAS_Solver::kIntersection, a, b);
  ExpectWellFormed(i.get());
  EXPECT_NEAR(RegionArea(i.get()), lens, 1e-9);
  Tree u = Apply(LAS_Solver::kUnion, a, b);
  EXPECT_NEAR(RegionArea(u.get()), 2 * pi - lens, 1e-9);
  const Tree none(new ProComplexContour);
  Tree single = Apply(LAS_Solver::kUnion, a, none);
  EXPECT_NEAR(RegionArea(single.get()), pi, 1e-12);
  // A round hole: a square minus a circle inside it.
  const Tree sq(Region({RectPath(-2, -2, 2, 2)}));
  Tree holed = Apply(LAS_Solver::kDifference, sq, a);
  ExpectWellFormed(holed.get());
  ASSERT_EQ(holed->GetChildCount(), 1);
  EXPECT_EQ(holed->GetChild(0)->GetChildCount(), 1);
  EXPECT_NEAR(RegionArea(holed.get()), 16 - pi, 1e-9);
}

TEST(LineArcBooleans, CirclePassingJustOutsideACorner) {
  // The circle crosses the square's top and bottom sides just right of the
  // left corners and passes just outside them, so its arcs outside the square
  // run within 0.0003 of the corner nodes, on the far side of the chords to
  // the arcs' middles. The face between those arcs and the left side is a
  // bounded face of its own and must be kept by the union.
  const double r = std::sqrt(5.01);
  const Tree square(Region({RectPath(0, -2, 4, 2)})), circle(Region({CirclePath({-1, 0}, r)}));
  Tree u = Apply(LAS_Solver::kUnion, square, circle), i = Apply(LAS_Solver::kIntersection, square, circle);
  Tree d = Apply(LAS_Solver::kDifference, circle, square);
  ExpectWellFormed(u.get());
  ExpectWellFormed(d.get());
  ASSERT_EQ(u->GetChildCount(), 1);
  ASSERT_EQ(d->GetChildCount(), 1);
  const double circleArea = pi * r * r;
  EXPECT_NEAR(RegionArea(u.get()) + RegionArea(i.get()), 16.0 + circleArea, 1e-9);
  EXPECT_NEAR(RegionArea(d.get()), circleArea - RegionArea(i.get()), 1e-9);
  EXPECT_GT(RegionArea(d.get()), 10.0);
}

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false>;
using BMulti = bg::model::multi_polygon<BPolygon>;

BPolygon Polygonised(const LAContour& c);

// ExpectWellFormed, and every outline and hole without self-crossings, every
// hole inside its outline.
void ExpectValidRegion(ProComplexContour* r, const std::string& where) {
  ExpectWellFormed(r);
  for (std::int32_t i = 0; i < r->GetChildCount(); ++i) {
    ProSolidContour* s = r->GetChild(static_cast<std::uint32_t>(i));
    BPolygon outline = Polygonised(*s);
    bg::unique(outline);
    EXPECT_FALSE(bg::intersects(outline)) << "self-crossing outline " << where;
    const ContourPointLocator inside(*s);
    for (std::int32_t h = 0; h < s->GetChildCount(); ++h) {
      ProClosedContour* hole = s->GetChild(static_cast<std::uint32_t>(h));
      BPolygon ring = Polygonised(*hole);
      bg::unique(ring);
      EXPECT_FALSE(bg::intersects(ring)) << "self-crossing hole " << where;
      for (const LAEdge& e : *hole) EXPECT_NE(inside.Side(e.start), RingSide::Outside) << "hole outside " << where;
    }
  }
}

// A rectangle with corners rounded by arcs of radius rho, counter-clockwise,
// with the closing edge.
LAContour RoundedRect(double x0, double y0, double x1, double y1, double rho) {
  return {LAEdge({x0 + rho, y0}),
          LAEdge::Arc({x1 - rho, y0}, {x1 - rho, y0 + rho}, pi / 2),
          LAEdge({x1, y0 + rho}),
          LAEdge::Arc({x1, y1 - rho}, {x1 - rho, y1 - rho}, pi / 2),
          LAEdge({x1 - rho, y1}),
          LAEdge::Arc({x0 + rho, y1}, {x0 + rho, y1 - rho}, pi / 2),
          LAEdge({x0, y1 - rho}),
          LAEdge::Arc({x0, y0 + rho}, {x0 + rho, y0 + rho}, pi / 2),
          LAEdge({x0 + rho, y0})};
}

TEST(LineArcBooleans, DiscAndRectangleFarFromTheOrigin) {
  // A disc of radius 1 as two half circles against the rectangle from its
  // centre 3 to the right and 0.5 up and down, with tolerance 4.5e-9: the
  // disc's part in the strip is the integral of 2 sqrt(1 - y^2) over
  // [-0.5, 0.5] halved (x >= 0), 0.956611...; the same at (10^6, -10^6).
  const double inStrip = 0.5 * std::sqrt(0.75) + std::asin(0.5);
  for (const Point2D c : {Point2D(0, 0), Point2D(1e6, -1e6), Point2D(-3e7, 5e6)}) {
    const Tree disc(Region({CirclePath(c, 1.0)})), box(Region({RectPath(c.x, c.y - 0.5, c.x + 3, c.y + 0.5)}));
    const std::string where = std::to_string(c.x) + ", " + std::to_string(c.y);
    Tree u = Apply(LAS_Solver::kUnion, disc, box, 4.5e-9), i = Apply(LAS_Solver::kIntersection, disc, box, 4.5e-9);
    Tree d = Apply(LAS_Solver::kDifference, disc, box, 4.5e-9), e = Apply(LAS_Solver::kDifference, box, disc, 4.5e-9);
    for (const Tree* t : {&u, &i, &d, &e}) {
      ExpectValidRegion(t->get(), where);
      EXPECT_EQ((*t)->GetChildCount(), 1) << where;
    }
    const double slack = 1e-9 + 1e-15 * std::fabs(c.x);
    EXPECT_NEAR(RegionArea(u.get()), pi + 3.0 - inStrip, slack) << where;
    EXPECT_NEAR(RegionArea(i.get()), inStrip, slack) << where;
    EXPECT_NEAR(RegionArea(d.get()), pi - inStrip, slack) << where;
    EXPECT_NEAR(RegionArea(e.get()), 3.0 - inStrip, slack) << where;
  }
}

TEST(LineArcBooleans, IslandInAHoleCountsForTheOperand) {
  // An operand as the solver's results have it: a ring (disc of radius 2 with
  // a hole of radius 1) and an island square in the hole, a solid of its own
  // after the ring. A square inside the hole meets the island only; a disc
  // across all of them keeps the area identities.
  const LAContour outer = CirclePath({0, 0}, 2), hole = CirclePath({0, 0}, 1), island = RectPath(-0.3, -0.3, 0.3, 0.3);
  auto* ring = new ProSolidContour;
  ring->SetEdges(&outer);
  auto* h = new ProEmptyContour;
  h->SetEdges(&hole);
  ring->AddChild(h);
  auto* isle = new ProSolidContour;
  isle->SetEdges(&island);
  const Tree a(new ProComplexContour);
  a->AddChild(ring);
  a->AddChild(isle);
  const double areaA = 3 * pi + 0.36;
  const Tree inHole(Region({RectPath(-0.5, -0.5, 0.5, 0.5)}));
  EXPECT_NEAR(RegionArea(Apply(LAS_Solver::kIntersection, a, inHole).get()), 0.36, 1e-12);
  EXPECT_NEAR(RegionArea(Apply(LAS_Solver::kUnion, a, inHole).get()), areaA - 0.36 + 1.0, 1e-12);
  const Tree across(Region({CirclePath({1.0, 0.5}, 1.2)}));
  Tree u = Apply(LAS_Solver::kUnion, a, across), i = Apply(LAS_Solver::kIntersection, a, across);
  Tree d = Apply(LAS_Solver::kDifference, a, across);
  ExpectValidRegion(u.get(), "union");
  ExpectValidRegion(d.get(), "difference");
  EXPECT_NEAR(RegionArea(u.get()) + RegionArea(i.get()), areaA + pi * 1.44, 1e-9);
  EXPECT_NEAR(RegionArea(d.get()), areaA - RegionArea(i.get()), 1e-9);
}

TEST(LineArcBooleans, ClosedFormAreasAtOriginFarAndScaled) {
  // Discs, an annulus, a lens and a rounded rectangle, moved and scaled with
  // the tolerance: the closed-form areas scaled, valid regions, the pieces.
  const double r = 1.0, dist = 1.2, rho = 0.25;
  const double lens = 2 * r * r * std::acos(dist / (2 * r)) - dist / 2 * std::sqrt(4 * r * r - dist * dist);
  const double rounded = 3.0 * 2.0 - (4.0 - pi) * rho * rho;
  struct Frame { double offset, scale; };
  for (const Frame f : {Frame{0, 1}, Frame{1e6, 1}, Frame{0, 1e-6}, Frame{0, 1e6}, Frame{-1e6, 1e3}}) {
    const auto at = [&f](double x, double y) { return Point2D(f.offset + f.scale * x, f.offset + f.scale * y); };
    const auto map = [&](LAContour c) {
      for (LAEdge& e : c) {
        e.start = at(e.start.x, e.start.y);
        if (e.IsArc()) e.centre = at(e.centre.x, e.centre.y);
      }
      return c;
    };
    const double tol = 1e-9 * f.scale, s2 = f.scale * f.scale;
    const std::string where = std::to_string(f.offset) + " x" + std::to_string(f.scale);
    const Tree a(Region({map(CirclePath({0, 0}, r))})), b(Region({map(CirclePath({dist, 0}, r))}));
    const Tree small(Region({map(CirclePath({0, 0}, 0.4))})), high(Region({map(CirclePath({1.2, 0.3}, r))}));
    const Tree roundRect(Region({map(RoundedRect(-1.5, -1, 1.5, 1, rho))}));
    struct Case { const char* name; const Tree& x; const Tree& y; std::int32_t code; double area; int solids, holes; };
    const Case cases[] = {
        {"lens", a, b, LAS_Solver::kIntersection, lens, 1, 0},
        {"two discs", a, b, LAS_Solver::kUnion, 2 * pi * r * r - lens, 1, 0},
        {"crescent", a, b, LAS_Solver::kDifference, pi * r * r - lens, 1, 0},
        {"annulus", a, small, LAS_Solver::kDifference, pi * (r * r - 0.16), 1, 1},
        {"rounded rectangle", roundRect, small, LAS_Solver::kUnion, rounded, 1, 0},
        {"rounded rectangle with a hole", roundRect, small, LAS_Solver::kDifference, rounded - pi * 0.16, 1, 1},
        {"rounded rectangle and disc", roundRect, high, LAS_Solver::kIntersection, 0.0, 1, 0},
    };
    for (const Case& c : cases) {
      Tree t = Apply(c.code, c.x, c.y, tol);
      ExpectValidRegion(t.get(), std::string(c.name) + " " + where);
      ASSERT_EQ(t->GetChildCount(), c.solids) << c.name << " " << where;
      EXPECT_EQ(t->GetChild(0)->GetChildCount(), c.holes) << c.name << " " << where;
      if (c.area > 0.0) EXPECT_NEAR(RegionArea(t.get()) / s2, c.area, 1e-9) << c.name << " " << where;
    }
    // The rounded rectangle against a disc crossing two of its sides: their
    // areas and the identity.
    Tree u = Apply(LAS_Solver::kUnion, roundRect, high, tol), i = Apply(LAS_Solver::kIntersection, roundRect, high, tol);
    EXPECT_NEAR((RegionArea(u.get()) + RegionArea(i.get())) / s2, rounded + pi * r * r, 1e-9) << where;
  }
}

// The point a fraction of the way along edge i of a closed contour (its
// last edge repeats the first point).
Point2D AlongEdge(const LAContour& c, std::size_t i, double fraction) {
  const LAEdge& e = c[i];
  if (e.IsArc()) return e.centre + Rotation2D(e.sweep * fraction).Apply(e.start - e.centre);
  return e.start + (c[(i + 1) % c.size()].start - e.start) * fraction;
}

// Where the ring passes p more than once, every pass comes in and goes out
// on one side of the line through p across t: the ring touches itself there
// and does not cross itself.
void ExpectPassesTurnBack(const LAContour& ring, const Point2D& p, const Point2D& t, double near,
                          const std::string& where) {
  const std::size_t n = ring.size() - 1;  // without the closing repetition
  std::vector<std::size_t> passes;
  for (std::size_t i = 0; i < n; ++i)
    if (ring[i].start.Distance(p) <= near) passes.push_back(i);
  if (passes.size() < 2) return;
  for (const std::size_t i : passes) {
    const double in = (AlongEdge(ring, (i + n - 1) % n, 0.75) - p).Dot(t);
    const double out = (AlongEdge(ring, i, 0.25) - p).Dot(t);
    EXPECT_GT(in * out, 0.0) << "the ring crosses itself at the touching point " << where;
  }
}

TEST(LineArcBooleans, DiscTouchingARectangleSide) {
  // A disc of radius 1 (two half circles) and a rectangle whose side lies on
  // a tangent of it, the rectangle outside the disc or holding it, the side
  // exactly on the tangent or half the tolerance off it either way, in many
  // directions, at the origin, far from it and scaled: the touch is one point
  // (no sliver pieces), the closed-form areas, the pieces, valid regions, and
  // where a ring passes the touching point twice it turns back there.
  struct Frame { double offset, scale; };
  for (const Frame f : {Frame{0, 1}, Frame{1e6, 1}, Frame{0, 1e-6}, Frame{0, 1e6}}) {
    const auto at = [&f](const Point2D& p) { return Point2D(f.offset + f.scale * p.x, f.offset + f.scale * p.y); };
    const double tol = 1e-9 * f.scale, s2 = f.scale * f.scale;
    for (int k = 0; k < 12; ++k)
      for (const bool inside : {false, true})
        for (const double gap : {0.0, 0.5e-9, -0.5e-9}) {
          const double th = 0.05 + k * pi / 6;
          const Point2D n(std::cos(th), std::sin(th)), t(-n.y, n.x);
          // In every other direction the disc's half circles meet at the
          // touching point, so the side's touching point falls on that node.
          LAContour disc;
          const Point2D s0 = k % 2 == 0 ? n : Point2D(1, 0);
          disc.push_back(LAEdge::Arc(at(s0), at({0, 0}), pi));
          disc.push_back(LAEdge::Arc(at(-s0), at({0, 0}), pi));
          disc.emplace_back(at(s0));
          const Tree d(Region({disc}));
          // Side on the line x.n = 1 + gap, 3 long; 2 deep away from the
          // disc, or 3.5 deep across it.
          const double d0 = 1.0 + gap, d1 = inside ? -2.5 : 3.0;
          std::vector<Point2D> q = {n * d0 - t * 1.5, n * d1 - t * 1.5, n * d1 + t * 1.5, n * d0 + t * 1.5};
          if (inside) std::swap(q[1], q[3]);  // counter-clockwise
          for (Point2D& p : q) p = at(p);
          const Tree r(Region({LinePath(q)}));
          const double rect = 3.0 * std::fabs(d1 - d0);
          const std::string where = "offset " + std::to_string(f.offset) + " scale " + std::to_string(f.scale) +
                                    " direction " + std::to_string(k) + (inside ? " inside" : " outside") +
                                    " gap " + std::to_string(gap);
          struct Case { std::int32_t code; bool discFirst; double area; int solids; };
          const Case cases[] = {
              {LAS_Solver::kUnion, true, inside ? rect : rect + pi, inside ? 1 : 2},
              {LAS_Solver::kIntersection, true, inside ? pi : 0.0, inside ? 1 : 0},
              {LAS_Solver::kDifference, true, inside ? 0.0 : pi, inside ? 0 : 1},
              {LAS_Solver::kDifference, false, inside ? rect - pi : rect, 1},
          };
          for (const Case& c : cases) {
            const Tree out = c.discFirst ? Apply(c.code, d, r, tol) : Apply(c.code, r, d, tol);
            const std::string what = where + " operation " + std::to_string(c.code) + (c.discFirst ? "" : " reversed");
            // The full check (polygonised rings) in a few directions only.
            if (k % 6 == 0) ExpectValidRegion(out.get(), what);
            else ExpectWellFormed(out.get());
            ASSERT_EQ(out->GetChildCount(), c.solids) << what;
            // The touching point lies on the side, up to the gap off the
            // circle, and the disc's boundary runs through it.
            EXPECT_NEAR(RegionArea(out.get()) / s2, c.area, 4 * std::fabs(gap) + 1e-12 + 1e-15 * f.offset) << what;
            for (std::int32_t i = 0; i < out->GetChildCount(); ++i) {
              ProSolidContour* solid = out->GetChild(static_cast<std::uint32_t>(i));
              std::vector<const LAContour*> rings = {solid};
              for (std::int32_t h = 0; h < solid->GetChildCount(); ++h)
                rings.push_back(solid->GetChild(static_cast<std::uint32_t>(h)));
              for (const LAContour* ring : rings) {
                for (std::size_t e = 0; e + 1 < ring->size(); ++e)
                  EXPECT_GT((*ring)[e].start.Distance((*ring)[e + 1].start), 0.01 * f.scale) << "a sliver " << what;
                ExpectPassesTurnBack(*ring, at(n), t, 10 * tol, what);
              }
            }
          }
        }
  }
}

TEST(LineArcBooleans, OverlappingSquaresAtAnyScaleAndPosition) {
  // Unit squares overlapping by a quarter, sized k and moved to (o, o), with
  // tolerances from 1e-12 k to 1e-6 k, through every operation: the areas
  // scaled by k^2, one solid each; a segment across a square clipped to its
  // chord; the two diagonals of a square split into four at their crossing.
  struct Frame { double offset, scale; };
  for (const Frame f : {Frame{0, 1}, Frame{0, 1e-6}, Frame{0, 1e6}, Frame{1e6, 1}, Frame{3e9, 1e3}, Frame{3e9, 1},
                        Frame{-3e9, 1e2}}) {
    const auto at = [&f](double x, double y) { return Point2D(f.offset + f.scale * x, f.offset + f.scale * y); };
    const auto square = [&at](double x, double y) {
      return LinePath({at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1)});
    };
    const double s2 = f.scale * f.scale, slack = 1e-12 + 1e-15 * std::fabs(f.offset) / f.scale;
    for (const double relative : {1e-12, 1e-9, 1e-6}) {
      const double tol = relative * f.scale;
      std::ostringstream where;
      where << "offset " << f.offset << " scale " << f.scale << " tolerance " << tol;
      const Tree a(Region({square(0, 0)})), b(Region({square(0.5, 0.5)}));
      const Tree both(Region({square(0, 0), square(0.5, 0.5)}));
      ProContourFactory factory;
      LAS_Solver normalizer(tol), uniter(tol);  // a solver serves one operation
      struct Case { const char* name; Tree tree; double area; };
      const Case cases[] = {
          {"union", Apply(LAS_Solver::kUnion, a, b, tol), 1.75},
          {"intersection", Apply(LAS_Solver::kIntersection, a, b, tol), 0.25},
          {"difference", Apply(LAS_Solver::kDifference, a, b, tol), 0.75},
          {"normalized", Tree(normalizer.NormalizeContours(both.get(), &factory)), 1.75},
          {"unite all", Tree(uniter.UniteAll({a.get(), b.get()}, &factory)), 1.75},
      };
      for (const Case& c : cases) {
        ExpectWellFormed(c.tree.get());
        EXPECT_EQ(c.tree->GetChildCount(), 1) << c.name << " " << where.str();
        EXPECT_NEAR(RegionArea(c.tree.get()) / s2, c.area, slack) << c.name << " " << where.str();
      }
      LAS_Solver clipper(tol);
      std::vector<ImplicitSegment2D> pieces;
      clipper.ClipSegmentToTree(a.get(), ImplicitSegment2D(at(-0.5, 0.25), at(1.5, 0.75)), pieces);
      ASSERT_EQ(pieces.size(), 1u) << where.str();
      EXPECT_NEAR(pieces[0].Start().Distance(at(0, 0.375)) / f.scale, 0.0, slack) << where.str();
      EXPECT_NEAR(pieces[0].End().Distance(at(1, 0.625)) / f.scale, 0.0, slack) << where.str();
      LAS_Solver raw(tol);
      raw.AddLine(at(0, 0), at(1, 1));
      raw.AddLine(at(0, 1), at(1, 0));
      EXPECT_EQ(raw.SplitAtIntersections(), 4) << where.str();
    }
  }
}

// A counter-clockwise circle about c through the given polar angles (each
// an arc from one to the next), with the closing edge.
LAContour CircleThrough(const Point2D& c, double r, std::vector<double> angles) {
  std::sort(angles.begin(), angles.end());
  const auto at = [&](double a) { return Point2D(c.x + r * std::cos(a), c.y + r * std::sin(a)); };
  LAContour k;
  for (std::size_t i = 0; i < angles.size(); ++i) {
    const double next = i + 1 < angles.size() ? angles[i + 1] : angles[0] + 2 * pi;
    k.push_back(LAEdge::Arc(at(angles[i]), c, next - angles[i]));
  }
  k.emplace_back(at(angles[0]));
  return k;
}

TEST(LineArcBooleans, OneBoundarySplitAtOtherNodes) {
  // The same boundary given twice, split at other nodes: the circle as half
  // circles split at (r, 0) and (-r, 0), and split at (0, r) and (0, -r); the
  // unit square, and the square with its bottom side split at its middle.
  // Either minus the other is empty; the union and the intersection are the
  // region itself (one solid, no hole), about the origin, far from it, tiny
  // and large.
  struct Frame { double offset, scale; };
  for (const Frame f : {Frame{0, 1}, Frame{1e6, 1}, Frame{0, 0x1p-20}, Frame{0, 1e-6}, Frame{0, 1e6},
                        Frame{1e6, 1e3}}) {
    const auto at = [&f](double x, double y) { return Point2D(f.offset + f.scale * x, f.offset + f.scale * y); };
    const double r = f.scale, tol = 1e-9 * f.scale, s2 = f.scale * f.scale;
    const Point2D c = at(0, 0);
    // The split points exactly on the axes through the centre.
    LAContour across, upright;
    across.push_back(LAEdge::Arc(at(1, 0), c, pi));
    across.push_back(LAEdge::Arc(at(-1, 0), c, pi));
    across.emplace_back(at(1, 0));
    upright.push_back(LAEdge::Arc(at(0, 1), c, pi));
    upright.push_back(LAEdge::Arc(at(0, -1), c, pi));
    upright.emplace_back(at(0, 1));
    const Tree discA(Region({across})), discB(Region({upright}));
    const Tree square(Region({LinePath({at(0, 0), at(1, 0), at(1, 1), at(0, 1)})}));
    const Tree split(Region({LinePath({at(0, 0), at(0.5, 0), at(1, 0), at(1, 1), at(0, 1)})}));
    struct Pair { const char* name; const Tree& x; const Tree& y; double area; };
    const Pair pairs[] = {{"circle", discA, discB, pi * r * r / s2}, {"square", square, split, 1.0}};
    for (const Pair& p : pairs)
      for (const bool swapped : {false, true}) {
        const Tree& x = swapped ? p.y : p.x;
        const Tree& y = swapped ? p.x : p.y;
        const std::string where = std::string(p.name) + (swapped ? " swapped" : "") + " offset " +
                                  std::to_string(f.offset) + " scale " + std::to_string(f.scale);
        EXPECT_EQ(Apply(LAS_Solver::kDifference, x, y, tol)->GetChildCount(), 0) << where;
        for (const std::int32_t code : {LAS_Solver::kUnion, LAS_Solver::kIntersection}) {
          Tree t = Apply(code, x, y, tol);
          ExpectValidRegion(t.get(), where);
          ASSERT_EQ(t->GetChildCount(), 1) << where << " operation " << code;
          EXPECT_EQ(t->GetChild(0)->GetChildCount(), 0) << where << " operation " << code;
          EXPECT_NEAR(RegionArea(t.get()) / s2, p.area, 1e-12) << where << " operation " << code;
        }
      }
  }
}

TEST(LineArcBooleans, SharedArcsSplitAtSeededNodes) {
  // A disc split at 2 to 5 seeded angles against the same disc split at
  // others, against the upper half disc whose arc is split at 0 to 2 others,
  // and against a square with that circle as a hole split at (+-r, 0): each
  // area as the shapes give it (a difference of equal regions has no solid),
  // at the origin, far from it and scaled.
  const unsigned seed = TestSeed(5101);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> turn(0.0, 2 * pi), upper(0.1, pi - 0.1);
  for (int trial = 0; trial < 16; ++trial) {
    std::vector<double> sa, sb, sh;
    for (int k = 0; k < 2 + trial % 4; ++k) sa.push_back(turn(rng));
    for (int k = 0; k < 2 + trial % 3; ++k) sb.push_back(turn(rng));
    for (int k = 0; k < trial % 3; ++k) sh.push_back(upper(rng));
    std::sort(sh.begin(), sh.end());
    struct Frame { double offset, scale; };
    for (const Frame f : {Frame{0, 1}, Frame{1e6, 1}, Frame{0, 1e-6}, Frame{0, 1e6}}) {
      const auto at = [&f](double x, double y) { return Point2D(f.offset + f.scale * x, f.offset + f.scale * y); };
      const Point2D c = at(0, 0);
      const double r = f.scale, tol = 1e-9 * f.scale, s2 = f.scale * f.scale;
      LAContour half;
      double from = 0.0;
      for (const double a : sh) {
        half.push_back(LAEdge::Arc(at(std::cos(from), std::sin(from)), c, a - from));
        from = a;
      }
      half.push_back(LAEdge::Arc(at(std::cos(from), std::sin(from)), c, pi - from));
      half.emplace_back(at(-1, 0));
      half.emplace_back(at(1, 0));
      // The hole runs clockwise: the half circles from (r, 0) down and back.
      LAContour hole;
      hole.push_back(LAEdge::Arc(at(1, 0), c, -pi));
      hole.push_back(LAEdge::Arc(at(-1, 0), c, -pi));
      hole.emplace_back(at(1, 0));
      const LAContour outline = LinePath({at(-2, -2), at(2, -2), at(2, 2), at(-2, 2)});
      auto* holed = new ProSolidContour;
      holed->SetEdges(&outline);
      auto* empty = new ProEmptyContour;
      empty->SetEdges(&hole);
      holed->AddChild(empty);
      const Tree a(Region({CircleThrough(c, r, sa)})), b(Region({CircleThrough(c, r, sb)})), h(Region({half}));
      const Tree ring(new ProComplexContour);
      ring->AddChild(holed);
      struct Case { const char* name; const Tree& x; const Tree& y; std::int32_t code; double area; int solids, holes; };
      const Case cases[] = {
          {"disc minus disc", a, b, LAS_Solver::kDifference, 0.0, 0, 0},
          {"disc and disc", a, b, LAS_Solver::kUnion, pi, 1, 0},
          {"disc in disc", a, b, LAS_Solver::kIntersection, pi, 1, 0},
          {"disc minus half", a, h, LAS_Solver::kDifference, pi / 2, 1, 0},
          {"half minus disc", h, a, LAS_Solver::kDifference, 0.0, 0, 0},
          {"disc and half", a, h, LAS_Solver::kUnion, pi, 1, 0},
          {"half in disc", h, a, LAS_Solver::kIntersection, pi / 2, 1, 0},
          {"ring and disc", ring, b, LAS_Solver::kUnion, 16.0, 1, 0},
          {"disc minus ring", b, ring, LAS_Solver::kDifference, pi, 1, 0},
          {"ring minus disc", ring, b, LAS_Solver::kDifference, 16.0 - pi, 1, 1},
      };
      for (const Case& k : cases) {
        const std::string where = std::string(k.name) + " seed " + std::to_string(seed) + " trial " +
                                  std::to_string(trial) + " offset " + std::to_string(f.offset) + " scale " +
                                  std::to_string(f.scale);
        Tree t = Apply(k.code, k.x, k.y, tol);
        ExpectWellFormed(t.get());
        ASSERT_EQ(t->GetChildCount(), k.solids) << where;
        if (k.solids > 0) EXPECT_EQ(t->GetChild(0)->GetChildCount(), k.holes) << where;
        EXPECT_NEAR(RegionArea(t.get()) / s2, k.area, 1e-9 + 1e-15 * f.offset / f.scale) << where;
      }
    }
  }
}

BPolygon Polygonised(const LAContour& c) {
  // Arcs in 1024 pieces each: a circle's area within about 2e-6 of pi r^2.
  BPolygon out;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const LAEdge& e = c[i];
    if (!e.IsArc()) {
      bg::append(out.outer(), BPoint(e.start.x, e.start.y));
      continue;
    }
    const int k = 1024;
    for (int j = 0; j < k; ++j) {
      const Point2D p = e.centre + Rotation2D(e.sweep * j / k).Apply(e.start - e.centre);
      bg::append(out.outer(), BPoint(p.x, p.y));
    }
  }
  bg::correct(out);
  return out;
}

TEST(LineArcBooleans, RandomCirclesAndRectanglesAgainstPolygonisedOracle) {
  const unsigned seed = TestSeed(2024);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0), size(0.4, 1.5);
  const auto shape = [&]() {
    const Point2D c{u(rng), u(rng)};
    if (rng() % 2 == 0) return CirclePath(c, size(rng));
    const double w = size(rng), h = size(rng);
    return RectPath(c.x - w, c.y - h, c.x + w, c.y + h);
  };
  for (int trial = 0; trial < 40; ++trial) {
    const LAContour sa = shape(), sb = shape();
    const Tree a(Region({sa})), b(Region({sb}));
    Tree un = Apply(LAS_Solver::kUnion, a, b), in = Apply(LAS_Solver::kIntersection, a, b);
    Tree di = Apply(LAS_Solver::kDifference, a, b);
    ExpectWellFormed(un.get());
    ExpectWellFormed(in.get());
    ExpectWellFormed(di.get());
    for (ProComplexContour* r : {un.get(), in.get(), di.get()})
      for (std::int32_t k = 0; k < r->GetChildCount(); ++k) {
        BPolygon outline = Polygonised(*r->GetChild(static_cast<std::uint32_t>(k)));
        bg::unique(outline);
        EXPECT_FALSE(bg::intersects(outline)) << "self-crossing outline, seed " << seed << " trial " << trial;
      }
    const double areaA = ContourArea(sa), areaB = ContourArea(sb);
    const double au = RegionArea(un.get()), ai = RegionArea(in.get()), ad = RegionArea(di.get());
    EXPECT_NEAR(au + ai, areaA + areaB, 1e-8) << "seed " << seed << " trial " << trial;
    EXPECT_NEAR(ad, areaA - ai, 1e-8) << "seed " << seed << " trial " << trial;
    BMulti ou, oi;
    bg::union_(Polygonised(sa), Polygonised(sb), ou);
    bg::intersection(Polygonised(sa), Polygonised(sb), oi);
    EXPECT_NEAR(au, bg::area(ou), 1e-5 * (areaA + areaB)) << "seed " << seed << " trial " << trial;
    EXPECT_NEAR(ai, bg::area(oi), 1e-5 * (areaA + areaB)) << "seed " << seed << " trial " << trial;
  }
}

TEST(LineArcBooleans, RandomSetsOfShapesAgainstPolygonisedOracle) {
  // Operands of several solids (with holes where the shapes enclose one):
  // each the union of a few random circles and rectangles.
  const unsigned seed = TestSeed(4711);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.5, 1.5), size(0.3, 1.0);
  const auto shape = [&]() {
    const Point2D c{u(rng), u(rng)};
    if (rng() % 2 == 0) return CirclePath(c, size(rng));
    const double w = size(rng), h = size(rng);
    return RectPath(c.x - w, c.y - h, c.x + w, c.y + h);
  };
  const auto unite = [](const std::vector<LAContour>& shapes, BMulti& oracle) {
    std::vector<ProComplexContour*> parts;
    for (const LAContour& c : shapes) parts.push_back(Region({c}));
    ProContourFactory f;
    Tree all(LAS_Solver(1e-9).UniteAll(parts, &f));
    for (ProComplexContour* p : parts) delete p;
    for (const LAContour& c : shapes) {
      BMulti next;
      bg::union_(oracle, Polygonised(c), next);
      oracle = next;
    }
    return all;
  };
  for (int trial = 0; trial < 20; ++trial) {
    BMulti oa, ob, ou, oi;
    const Tree a = unite({shape(), shape(), shape()}, oa), b = unite({shape(), shape()}, ob);
    const double areaA = RegionArea(a.get()), areaB = RegionArea(b.get()), tol = 1e-5 * (areaA + areaB);
    ASSERT_NEAR(areaA, bg::area(oa), tol) << "seed " << seed << " trial " << trial;
    ASSERT_NEAR(areaB, bg::area(ob), tol) << "seed " << seed << " trial " << trial;
    Tree un = Apply(LAS_Solver::kUnion, a, b), in = Apply(LAS_Solver::kIntersection, a, b);
    Tree di = Apply(LAS_Solver::kDifference, a, b);
    ExpectWellFormed(un.get());
    ExpectWellFormed(in.get());
    ExpectWellFormed(di.get());
    bg::union_(oa, ob, ou);
    bg::intersection(oa, ob, oi);
    const double au = RegionArea(un.get()), ai = RegionArea(in.get());
    EXPECT_NEAR(au, bg::area(ou), tol) << "seed " << seed << " trial " << trial;
    EXPECT_NEAR(ai, bg::area(oi), tol) << "seed " << seed << " trial " << trial;
    EXPECT_NEAR(au + ai, areaA + areaB, 1e-8) << "seed " << seed << " trial " << trial;
    EXPECT_NEAR(RegionArea(di.get()), areaA - ai, 1e-8) << "seed " << seed << " trial " << trial;
  }
}

}  // namespace
