// Circular edges, midpoints, directions and outlines.
#include <cfloat>
#include <cmath>
#include <numbers>
#include <random>

#include "ModelTestSupport.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kAngleTol = 1e-7;

// A model whose free edge 5 joins nodes at a and b (inside a large square,
// about the origin or about a given place).
struct EdgeFixture {
  ModelPtr m;
  EdgeFixture(double ax, double ay, double bx, double by, double ox = 0, double oy = 0) {
    AddContour(*m, {{ox - 100, oy - 100}, {ox + 100, oy - 100}, {ox + 100, oy + 100}, {ox - 100, oy + 100}});
    LONG a, b;
    m->AddContourPoint(ax, ay, &a);
    m->AddContourPoint(bx, by, &b);
    VARIANT_BOOL ok;
    m->AddEdge(a, b, &ok);
  }
  static constexpr LONG kEdge = 5;
};

struct ArcCase {
  const char* what;
  double a[2], b[2], r, p[2];
  double cx, cy, start, end;
  bool flag;
};

TEST(ModelArcs, ComputeArcWorkedCases) {
  const ArcCase cases[] = {
      {"quarter towards (1,1)", {1, 0}, {0, 1}, 1, {1, 1}, 0, 0, 0, kPi / 2, false},
      {"quarter towards (0,0)", {1, 0}, {0, 1}, 1, {0, 0}, 1, 1, kPi, 3 * kPi / 2, true},
      {"half circle, radius raised", {0, 0}, {2, 0}, 1, {1, 1}, 1, -0.0014142133, 0.0014142133,
       3.1401784403, true},
      {"radius just below half the chord", {0, 0}, {2, 0}, 1 - 5e-7, {1, 1}, 1, -0.0014142133,
       0.0014142133, 3.1401784403, true},
      {"radius just above half the chord", {0, 0}, {2, 0}, 1 + 5e-7, {1, 1}, 1, -0.0014142133,
       0.0014142133, 3.1401784403, true},
      {"through angle 0", {std::cos(-kPi / 18), std::sin(-kPi / 18)},
       {std::cos(kPi / 18), std::sin(kPi / 18)}, 1, {2, 0}, 0, 0, 2 * kPi - kPi / 18, kPi / 18,
       false},
  };
  for (const ArcCase& c : cases) {
    SCOPED_TRACE(c.what);
    EdgeFixture f(c.a[0], c.a[1], c.b[0], c.b[1]);
    double cx, cy, s, e;
    VARIANT_BOOL flag, ok;
    ASSERT_EQ(f.m->ComputeArc(f.kEdge, c.r, c.p[0], c.p[1], &cx, &cy, &s, &e, &flag, &ok), S_OK);
    EXPECT_NEAR(cx, c.cx, 1e-6);
    EXPECT_NEAR(cy, c.cy, 1e-9);
    EXPECT_NEAR(s, c.start, kAngleTol);
    EXPECT_NEAR(e, c.end, kAngleTol);
    EXPECT_EQ(flag, c.flag ? VARIANT_TRUE : VARIANT_FALSE);
  }
  // A radius of half the chord places the centre for the radius 1 + 1e-6,
  // to the last bit.
  EdgeFixture f(0, 0, 2, 0);
  double cx, cy, s, e;
  VARIANT_BOOL flag, ok;
  ASSERT_EQ(f.m->ComputeArc(f.kEdge, 1, 1, 1, &cx, &cy, &s, &e, &flag, &ok), S_OK);
  EXPECT_EQ(cx, 1.0);
  EXPECT_EQ(cy, -std::sqrt((1 + 1e-6) * (1 + 1e-6) - 1));
}

// A slot 6r x 2r whose ends are half circles: edges 2 and 4 arcs of radius r
// over the ends' chords, bulging away from the slot.
void AddSlot(ZarpModel2D& m, double r, double x0, double y0) {
  VARIANT_BOOL ok;
  m.BeginContour(&ok);
  LONG n;
  for (const auto& [x, y] : {std::pair{-2.0, -1.0}, {2.0, -1.0}, {2.0, 1.0}, {-2.0, 1.0}})
    m.AddContourPoint(x0 + x * r, y0 + y * r, &n);
  LONG id;
  m.EndContour(&id);
  ASSERT_EQ(id, 1);
  m.SetEdgeArc(2, r, x0 + 4 * r, y0, &ok);
  ASSERT_EQ(ok, VARIANT_TRUE);
  m.SetEdgeArc(4, r, x0 - 4 * r, y0, &ok);
  ASSERT_EQ(ok, VARIANT_TRUE);
}

// A half circle is the same shape at every size and place: its centre lies
// sqrt(2e-6 + 1e-12) r inside its chord, so its end reaches as far beyond
// the chord, over r, as it does at r = 1, and the points of its stored
// angles are its nodes (beside the 1e-6 r by which the nodes lie beyond the
// kept radius, and the rounding of the coordinates).
TEST(ModelArcs, HalfCirclesKeepTheirShapeAtEverySizeAndPlace) {
  const double reachAtOne = 1.0 - std::sqrt((1 + 1e-6) * (1 + 1e-6) - 1);
  for (const double r : {1e-4, 1e-2, 1.0, 1e2, 1e4})
    for (const double place : {0.0, 1e6, -3e7}) {
      SCOPED_TRACE("radius " + std::to_string(r) + " at " + std::to_string(place));
      ModelPtr m;
      ASSERT_NO_FATAL_FAILURE(AddSlot(*m, r, place, -place));
      // Coordinates far out carry their rounding into what is measured.
      const double rounding = 16 * DBL_EPSILON * (std::fabs(place) + 3 * r) / r;
      for (const LONG edge : {2, 4}) {
        double cx, cy, radius, s, e, x, y;
        VARIANT_BOOL flag, ok;
        ASSERT_EQ(m->GetEdgeArc(edge, &cx, &cy, &radius, &s, &e, &flag, &ok), S_OK);
        EXPECT_EQ(radius, r);
        ASSERT_EQ(m->GetEdgeMidpoint(edge, &x, &y, &ok), S_OK);
        const double chordX = place + (edge == 2 ? 2 : -2) * r;
        EXPECT_NEAR(std::fabs(x - chordX) / r, reachAtOne, 1e-12 + rounding) << "edge " << edge;
        EXPECT_NEAR((y + place) / r, 0.0, rounding) << "edge " << edge;
        const ModelEdge& arc = m->m_edges.at(edge);
        for (const auto& [node, angle] : {std::pair{arc.node1, flag ? e : s}, {arc.node2, flag ? s : e}}) {
          const ModelNode& n = m->m_nodes.at(node);
          EXPECT_NEAR(std::hypot(cx + r * std::cos(angle) - n.x, cy + r * std::sin(angle) - n.y) / r, 0.0,
                      1.01e-6 + rounding)
              << "edge " << edge << ", node " << node;
        }
      }
    }
}

// Quarter arcs whose first node lies just off an axis through the centre,
// small and far out: the stored angle of each node is its direction from
// the centre, to the rounding of the coordinates, or to within the 1e-6 by
// which a direction component below 1e-6 is taken as 0 (then it is the
// axis's angle exactly).
TEST(ModelArcs, StoredAnglesMatchTheirNodesNearTheAxes) {
  const struct {
    double cx, cy, r;
  } circles[] = {{0, 0, 1}, {-55669.3, 28221.8, 4.15e-4}, {1e6, -1e6, 1e-3}, {3, 4, 1e-5}};
  // The node 3.5e-7 below the axis, others on both sides of the
  // snap and about each axis.
  const double offsets[] = {-3.5e-7, 3.5e-7, -3e-6, 2e-6, -1e-4};
  for (const auto& c : circles)
    for (const double quarter : {0.0, 1.0, 2.0, 3.0})
      for (const double offset : offsets) {
        const double first = quarter * kPi / 2 + offset, second = first + kPi / 2;
        SCOPED_TRACE("radius " + std::to_string(c.r) + " about (" + std::to_string(c.cx) + ", " +
                     std::to_string(c.cy) + "), first node at " + std::to_string(first));
        EdgeFixture f(c.cx + c.r * std::cos(first), c.cy + c.r * std::sin(first), c.cx + c.r * std::cos(second),
                      c.cy + c.r * std::sin(second), c.cx, c.cy);
        const double mid = first + kPi / 4;
        double cx, cy, s, e;
        VARIANT_BOOL flag, ok;
        ASSERT_EQ(f.m->ComputeArc(f.kEdge, c.r, c.cx + 2 * c.r * std::cos(mid), c.cy + 2 * c.r * std::sin(mid), &cx,
                                  &cy, &s, &e, &flag, &ok),
                  S_OK);
        EXPECT_EQ(flag, VARIANT_FALSE);
        const double rounding = 4 * DBL_EPSILON * (std::max(std::fabs(c.cx), std::fabs(c.cy)) / c.r + 2);
        const double snapped = std::fabs(offset) < 1e-6 ? std::fabs(offset) : 0.0;
        EXPECT_NEAR(std::remainder(s - first, 2 * kPi), 0.0, snapped + rounding);
        EXPECT_NEAR(std::remainder(e - second, 2 * kPi), 0.0, snapped + rounding);
        if (snapped > 0) EXPECT_EQ(s, quarter * kPi / 2);
        EXPECT_TRUE(s >= 0 && s < 2 * kPi && e >= 0 && e < 2 * kPi) << s << " " << e;
      }
}

TEST(ModelArcs, ComputeArcRefusals) {
  EdgeFixture f(0, 0, 2, 0);
  double cx = 7, cy = 7, s = 7, e = 7;
  VARIANT_BOOL flag, ok;
  EXPECT_EQ(f.m->ComputeArc(f.kEdge, 0.9, 1, 1, &cx, &cy, &s, &e, &flag, &ok), S_FALSE);
  EXPECT_EQ(f.m->ComputeArc(f.kEdge, std::nan(""), 1, 1, &cx, &cy, &s, &e, &flag, &ok), S_FALSE);
  EXPECT_EQ(f.m->ComputeArc(f.kEdge, HUGE_VAL, 1, 1, &cx, &cy, &s, &e, &flag, &ok), S_FALSE);
  EXPECT_EQ(f.m->ComputeArc(f.kEdge, 1e200, 1, 1, &cx, &cy, &s, &e, &flag, &ok), S_FALSE);
  EXPECT_EQ(f.m->ComputeArc(99, 2, 1, 1, &cx, &cy, &s, &e, &flag, &ok), S_FALSE);
  // A side point that is not a number names no side.
  EXPECT_EQ(f.m->ComputeArc(f.kEdge, 2, std::nan(""), 1, &cx, &cy, &s, &e, &flag, &ok), S_FALSE);
  EXPECT_EQ(f.m->ComputeArc(f.kEdge, 2, 1, HUGE_VAL, &cx, &cy, &s, &e, &flag, &ok), S_FALSE);
  EXPECT_EQ(cx, 7);  // outputs untouched
  EdgeFixture zero(3, 3, 3, 3);
  EXPECT_EQ(zero.m->ComputeArc(zero.kEdge, 1, 4, 4, &cx, &cy, &s, &e, &flag, &ok), S_FALSE);
  EXPECT_EQ(ok, 0);

  // A chord and radius whose squares overflow: no circle is worked out (the
  // centre would land on the chord, off the circle of that radius).
  ModelPtr huge;
  AddSquare(*huge);
  huge->MoveNode(1, -1e300, -1e300, &ok);
  ASSERT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(huge->ComputeArc(1, 1e300, 0, -1e300, &cx, &cy, &s, &e, &flag, &ok), S_FALSE);
  EXPECT_EQ(huge->SetEdgeArc(1, 1e300, 0, -1e300, &ok), S_FALSE);
  EXPECT_EQ(cx, 7);
  EXPECT_FALSE(huge->m_edges.at(1).isArc);
}

// A node level with the centre has a cosine of exactly +-1 in theory; rounding
// must never turn it into a NaN angle.
TEST(ModelArcs, NodeLevelWithCentreGivesFiniteExactAngles) {
  const unsigned seed = TestSeed(20261216u);
  std::printf("seed %u\n", seed);
  SCOPED_TRACE(seed);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> pos(-50, 50), rad(0.01, 40), turn(0.1, kPi - 0.1);
  for (int i = 0; i < 300; ++i) {
    const double mx = pos(rng), my = pos(rng), r = rad(rng), th = turn(rng);
    const bool left = i % 2 == 0;  // node 1 at angle pi or at angle 0
    const double a0 = left ? kPi : 0.0;
    const double a1 = left ? kPi - th : th;
    EdgeFixture f(mx + r * std::cos(a0), my, mx + r * std::cos(a1), my + r * std::sin(a1));
    // P on the arc's middle, on the side away from the centre.
    const double mid = (a0 + a1) / 2;
    double cx, cy, s, e;
    VARIANT_BOOL flag, ok;
    ASSERT_EQ(f.m->ComputeArc(f.kEdge, r, mx + 2 * r * std::cos(mid), my + 2 * r * std::sin(mid),
                              &cx, &cy, &s, &e, &flag, &ok),
              S_OK);
    ASSERT_TRUE(std::isfinite(s) && std::isfinite(e));
    EXPECT_NEAR(s, std::min(a0, a1), kAngleTol * (1 + 1 / r));
    EXPECT_NEAR(e, std::max(a0, a1), kAngleTol * (1 + 1 / r));
  }
}

TEST(ModelArcs, SetEdgeArcValidatesAndStraightensOnRefusal) {
  ModelPtr m;
  ASSERT_EQ(AddContour(*m, {{0, 0}, {1, 0}, {0, 1}}), 1);
  VARIANT_BOOL ok;
  ASSERT_EQ(m->SetEdgeArc(2, 1, 1, 1, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  LONG n1, n2;
  VARIANT_BOOL isArc;
  m->GetEdge(2, &n1, &n2, &isArc, &ok);
  EXPECT_EQ(isArc, 1);
  EXPECT_EQ(ok, VARIANT_TRUE);

  // Eleven interior points 7.5 degrees apart, in the direction of traversal.
  std::vector<double> xs, ys;
  m->PolygoniseBoundary(ZarpModel2D::kContour, 1, xs, ys);
  ASSERT_EQ(xs.size(), 14u);
  for (int k = 1; k <= 11; ++k) {
    EXPECT_NEAR(xs[1 + k], std::cos(k * kPi / 24), 1e-7);
    EXPECT_NEAR(ys[1 + k], std::sin(k * kPi / 24), 1e-7);
  }

  // An inner contour walking the same arc from node 3 to node 2 gets the
  // interior points in its own direction.
  ASSERT_EQ(AddContour(*m, {{0, 1}, {1, 0}, {0.2, 0.2}}), 2);
  ASSERT_EQ(m->m_contours.at(2).edgeIds[0], 2);
  m->PolygoniseBoundary(ZarpModel2D::kContour, 2, xs, ys);
  ASSERT_EQ(xs.size(), 14u);
  for (int k = 1; k <= 11; ++k) {
    EXPECT_NEAR(xs[k], std::cos((12 - k) * kPi / 24), 1e-7);
    EXPECT_NEAR(ys[k], std::sin((12 - k) * kPi / 24), 1e-7);
  }

  // A refused call changes nothing: the arc of edge 2 stays as it was,
  // field for field, whether the radius is too short or not a number.
  const ModelEdge arc = m->m_edges.at(2);
  for (double radius : {0.5, std::nan(""), HUGE_VAL}) {
    EXPECT_EQ(m->SetEdgeArc(2, radius, 1, 1, &ok), S_FALSE) << radius;
    EXPECT_EQ(ok, 0);
    const ModelEdge& e = m->m_edges.at(2);
    EXPECT_TRUE(e.isArc);
    EXPECT_EQ(e.centreX, arc.centreX);
    EXPECT_EQ(e.centreY, arc.centreY);
    EXPECT_EQ(e.radius, arc.radius);
    EXPECT_EQ(e.startAngle, arc.startAngle);
    EXPECT_EQ(e.endAngle, arc.endAngle);
    EXPECT_EQ(e.arcFlag, arc.arcFlag);
  }

  // An arc that would carry a hole across the outer contour is refused.
  ModelPtr h;
  AddSquare(*h);
  ASSERT_EQ(AddHole(*h, {{1, 0.5}, {3, 0.5}, {3, 3}}), 1);
  const ModelEdge straight = h->m_edges.at(5);
  EXPECT_EQ(h->SetEdgeArc(5, 1, 2, -5, &ok), S_FALSE);  // a half circle down to y = -0.5
  EXPECT_EQ(ok, 0);
  EXPECT_FALSE(h->m_edges.at(5).isArc);
  // ... and leaves none of the rejected circle in the stored record.
  EXPECT_EQ(h->m_edges.at(5).centreX, straight.centreX);
  EXPECT_EQ(h->m_edges.at(5).radius, straight.radius);
  EXPECT_EQ(h->m_edges.at(5).startAngle, straight.startAngle);
  h->Validate(&ok);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(h->SetEdgeArc(99, 1, 0, 0, &ok), S_FALSE);
}

TEST(ModelArcs, MoveNodeStraightensArcsOnlyWhenValid) {
  ModelPtr m;
  AddSquare(*m);
  VARIANT_BOOL ok;
  ASSERT_EQ(m->SetEdgeArc(1, 6, 5, 2, &ok), S_OK);  // bulging inwards
  ASSERT_EQ(ok, VARIANT_TRUE);
  m->MoveNode(2, 20, 0, &ok);  // a valid move straightens the arc
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_FALSE(m->m_edges.at(1).isArc);
  ASSERT_EQ(m->SetEdgeArc(1, 15, 10, 2, &ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
  m->MoveNode(2, 5, 12, &ok);  // makes the outer sides cross
  EXPECT_EQ(ok, 0);
  EXPECT_TRUE(m->m_edges.at(1).isArc);
  double x, y;
  m->GetNode(2, &x, &y, &ok);
  EXPECT_EQ(x, 20);
}

TEST(ModelArcs, MidpointsOfQuarterArc) {
  ModelPtr m;
  ASSERT_EQ(AddContour(*m, {{0, 0}, {1, 0}, {0, 1}}), 1);
  VARIANT_BOOL ok;
  m->SetEdgeArc(2, 1, 1, 1, &ok);
  const double h = std::sqrt(0.5);
  double x, y;
  m->GetEdgeMidpoint(2, &x, &y, &ok);
  EXPECT_NEAR(x, h, 1e-12);
  EXPECT_NEAR(y, h, 1e-12);
  for (auto [t1, t2] : {std::pair{0.0, 1.0}, std::pair{1.0, 0.0}}) {
    m->GetEdgeSubsegmentMidpoint(2, t1, t2, &x, &y, &ok);
    EXPECT_NEAR(x, h, 1e-12);
    EXPECT_NEAR(y, h, 1e-12);
  }
  m->GetEdgeSubsegmentMidpoint(1, 0.2, 0.4, &x, &y, &ok);  // straight edge
  EXPECT_DOUBLE_EQ(x, 0.3);
  // Fractions need not lie in [0, 1] but must be numbers.
  EXPECT_EQ(m->GetEdgeSubsegmentMidpoint(1, 0.2, std::nan(""), &x, &y, &ok), S_FALSE);
  EXPECT_EQ(m->GetEdgeSubsegmentMidpoint(2, -HUGE_VAL, 0.5, &x, &y, &ok), S_FALSE);
  EXPECT_EQ(ok, 0);
  EXPECT_DOUBLE_EQ(x, 0.3);
  double cx, cy, r, s, e;
  VARIANT_BOOL flag;
  EXPECT_EQ(m->GetEdgeArc(1, &cx, &cy, &r, &s, &e, &flag, &ok), S_FALSE);  // straight
  EXPECT_EQ(m->GetEdgeArc(2, &cx, &cy, &r, &s, &e, &flag, &ok), S_OK);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(flag, 0);
}

TEST(ModelArcs, DirectionsAlongStraightAndArcEdges) {
  EdgeFixture f(0, 0, 2, 0);
  double tx, ty, nx, ny;
  VARIANT_BOOL ok;
  for (double t : {0.0, 0.3, 1.0}) {
    ASSERT_EQ(f.m->GetEdgeDirectionAt(f.kEdge, t, &tx, &ty, &nx, &ny, &ok), S_OK);
    EXPECT_EQ(tx, 1);
    EXPECT_EQ(ty, 0);
    EXPECT_EQ(nx, 0);
    EXPECT_EQ(ny, 1);
  }
  EXPECT_EQ(f.m->GetEdgeDirectionAt(f.kEdge, 1.5, &tx, &ty, &nx, &ny, &ok), S_FALSE);
  EXPECT_EQ(f.m->GetEdgeDirectionAt(f.kEdge, -0.1, &tx, &ty, &nx, &ny, &ok), S_FALSE);
  EXPECT_EQ(f.m->GetEdgeDirectionAt(f.kEdge, std::nan(""), &tx, &ty, &nx, &ny, &ok), S_FALSE);

  // The arc from (0,0) over the top to (2,0): the tangent starts upwards and
  // runs along +x at the middle.
  VARIANT_BOOL sok;
  f.m->SetEdgeArc(f.kEdge, 1.5, 1, 1, &sok);
  ASSERT_EQ(sok, VARIANT_TRUE);
  f.m->GetEdgeDirectionAt(f.kEdge, 0.5, &tx, &ty, &nx, &ny, &ok);
  EXPECT_GT(tx, 0.99);
  f.m->GetEdgeDirectionAt(f.kEdge, 0.0, &tx, &ty, &nx, &ny, &ok);
  EXPECT_GT(ty, 0.3);

  // An arc whose polyline has no length has no direction.
  ModelEdge& e = f.m->m_edges.at(f.kEdge);
  f.m->m_nodes.at(e.node2).x = 0;
  e.radius = 0;
  e.centreX = e.centreY = 0;
  EXPECT_EQ(f.m->GetEdgeDirectionAt(f.kEdge, 0.5, &tx, &ty, &nx, &ny, &ok), S_FALSE);
  e.radius = std::nan("");
  EXPECT_EQ(f.m->GetEdgeDirectionAt(f.kEdge, 0.5, &tx, &ty, &nx, &ny, &ok), S_FALSE);
}

std::vector<std::pair<double, double>> OutlinePoints(const VARIANT& v) {
  std::vector<std::pair<double, double>> pts;
  EXPECT_EQ(v.vt, VT_ARRAY | VT_VARIANT);
  LONG lb, ub;
  SafeArrayGetLBound(v.parray, 1, &lb);
  SafeArrayGetUBound(v.parray, 1, &ub);
  EXPECT_EQ(lb, 0);
  for (LONG i = lb; i <= ub; ++i) {
    VARIANT el;
    VariantInit(&el);
    SafeArrayGetElement(v.parray, &i, &el);
    EXPECT_EQ(el.vt, VT_ARRAY | VT_R8);
    double xy[2];
    for (LONG k = 0; k < 2; ++k) SafeArrayGetElement(el.parray, &k, &xy[k]);
    pts.emplace_back(xy[0], xy[1]);
    VariantClear(&el);
  }
  return pts;
}

TEST(ModelArcs, OutlinesRepeatTheFirstPoint) {
  ModelPtr m;
  AddSquare(*m);
  ASSERT_EQ(AddHole(*m, {{2, 2}, {4, 2}, {4, 4}}), 1);
  VARIANT v;
  VariantInit(&v);
  VARIANT_BOOL ok;
  ASSERT_EQ(m->GetContourOutline(1, &v, &ok), S_OK);
  auto pts = OutlinePoints(v);
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_EQ(pts.front(), pts.back());
  EXPECT_EQ(pts[2], (std::pair<double, double>{10, 10}));

  m->SetEdgeArc(1, 6, 5, -2, &ok);  // bulging outwards
  ASSERT_EQ(ok, VARIANT_TRUE);
  ASSERT_EQ(m->GetContourOutline(1, &v, &ok), S_OK);  // the old array is freed
  EXPECT_EQ(OutlinePoints(v).size(), 16u);
  ASSERT_EQ(m->GetHoleOutline(1, &v, &ok), S_OK);
  EXPECT_EQ(OutlinePoints(v).size(), 4u);
  VariantClear(&v);
  EXPECT_EQ(m->GetHoleOutline(2, &v, &ok), S_FALSE);
  EXPECT_EQ(v.vt, VT_EMPTY);
}

}  // namespace

namespace {

// Every arc SetEdgeArc stores comes back from the archive: chords in every
// direction (along the axes, just off them, where the construction takes
// small direction components as 0), radii from just below half the chord
// (raised inside the construction) to a thousand chords, both sides.
TEST(ModelArcs, EveryStoredArcLoadsBack) {
  std::mt19937 rng(TestSeed(38));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int stored = 0;
  for (int k = 0; k < 400; ++k) {
    const double angle = k % 4 == 0 ? (k / 4 % 8) * kPi / 4 : k % 4 == 1 ? (k / 4 % 4) * kPi / 2 + 5e-7 : 2 * kPi * unit(rng);
    const double length = std::pow(10.0, 3 * unit(rng) - 1.5);
    const double ax = 20 * unit(rng) - 10, ay = 20 * unit(rng) - 10;
    const double bx = ax + length * std::cos(angle), by = ay + length * std::sin(angle);
    const double factors[] = {0.5 - 4e-7, 0.5, 0.5 + 1e-9, 0.7, 1, 10, 1000};
    const double r = length * factors[k % 7];
    const double side = k % 2 ? 1 : -1;
    EdgeFixture f(ax, ay, bx, by);
    VARIANT_BOOL ok;
    f.m->SetEdgeArc(EdgeFixture::kEdge, r, (ax + bx) / 2 - side * (by - ay), (ay + by) / 2 + side * (bx - ax), &ok);
    if (!ok) continue;
    ++stored;
    auto out = CArchive::ForStoring();
    ASSERT_EQ(f.m->Serialize(out.get()), S_OK);
    ModelPtr copy;
    auto in = CArchive::ForLoading(out->Buffer());
    ASSERT_EQ(copy->Serialize(in.get()), S_OK) << "chord " << length << " at " << angle << ", radius " << r;
  }
  EXPECT_GT(stored, 300);
}

}  // namespace
