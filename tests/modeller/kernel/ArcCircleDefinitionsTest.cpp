/*
 * Tests the arc, circle and edge definitions. An arc or circle is discretized into a single edge
 * under an ArcDivision, and the tests check the piece count each division mode gives and what the
 * division is capped or reset to at extreme steps. They also cover copying into chains and
 * contours, and saving and loading across format versions. Edge wraps Discretize so each test
 * reads the one edge produced and, when asked, its nodes. The edge tests cover point walking,
 * length, drawing into a view, and the blocker that drops the dataset text on copy.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "KernelTestSupport.h"
#include "geometry/GeomTolerance.h"
#include "modeller/kernel/DefArc.h"
#include "modeller/kernel/DefCircle.h"
#include "modeller/kernel/DefContour.h"
#include "modeller/kernel/DefEdge.h"
#include "modeller/kernel/DefPolyLine.h"
#include "modeller/kernel/ModellerState.h"

namespace {

constexpr double kPi = std::numbers::pi;
// The 45-degree point of the unit circle, the through point of the quarter arc from (1, 0, 0) to
// (0, 1, 0) used below.
const Point3D kQuarterMid(std::sqrt(0.5), std::sqrt(0.5), 0);

// Fills an ArcDivision field by field. As the cases below show, mode 1 counts pieces per turn,
// mode 2 by step length and mode 0 as a plain count, and fine doubles the per-turn count.
ArcDivision Division(short mode, short count, short fine, double step) {
  ArcDivision d;
  d.mode = mode;
  d.count = count;
  d.fine = fine;
  d.step = step;
  return d;
}

// Discretizes and returns the one edge.
DefEdge Edge(ModObjectDef& def, ArcDivision division, std::vector<DefEdgeNode>* nodesOut = nullptr) {
  std::vector<DefEdgeNode> nodes;
  std::vector<DefEdge> edges;
  def.Discretize(nodes, edges, &division);
  EXPECT_EQ(edges.size(), 1u);
  if (nodesOut) *nodesOut = nodes;
  return edges.empty() ? DefEdge() : edges[0];
}

// Each case's piece count follows from the sweep. Mode 1 with 36 per turn over a quarter gives 36
// / 4 = 9. Mode 2 with step 0.1 gives floor(1.5708 / 0.1 + 0.5) = floor(16.208) = 16. Fine doubles
// the 36 to 72, and 72 / 4 = 18.
TEST(ArcDefinition, PiecesByDivisionMode) {
  // The quarter arc of the unit circle: sweep pi/2, radius 1.
  struct Case {
    ArcDivision division;
    std::size_t pieces;
  } cases[] = {
      {Division(1, 36, 0, 1.0), 9},   // 36 per turn: 9 pieces of 10 degrees
      {Division(2, 36, 0, 0.1), 16},  // floor((pi/2) / 0.1 + 0.5)
      {Division(1, 36, 1, 1.0), 18},  // fine: 72 per turn
      {Division(0, 2, 0, 1.0), 3},    // a count below 3 is raised to 3
      {Division(0, 5, 0, 1.0), 5},
      {Division(7, 36, 0, 1.0), 9},   // an unknown mode acts as mode 1
      {Division(1, 0, 0, 1.0), 3},    // no count per turn: at most a third of the sweep
      {Division(1, -4, 0, 1.0), 3},
  };
  for (const Case& c : cases) {
    DefArc arc(Point3D(1, 0, 0), Point3D(0, 1, 0), kQuarterMid);
    std::vector<DefEdgeNode> nodes;
    const DefEdge e = Edge(arc, c.division, &nodes);
    // A division into n pieces gives n + 1 points, because both ends are included.
    ASSERT_EQ(e.points.size(), c.pieces + 1) << c.division.mode << " " << c.division.count;
    EXPECT_EQ(e.startNode, 0);
    EXPECT_EQ(e.endNode, 1);
    ASSERT_EQ(nodes.size(), 2u);
    ExpectNear(e.points.front(), Point3D(1, 0, 0));
    // Exact equality rather than a tolerance shows that the last point is the given end, not one
    // computed by rotating.
    EXPECT_EQ(e.points.back().x, 0.0);  // the end point itself
    EXPECT_EQ(e.points.back().y, 1.0);
    for (const Point3D& p : e.points) EXPECT_NEAR(p.Length(), 1.0, 1e-12);
    // Equal pieces except the last, which is at most half a piece longer.
    const double piece = (e.points[1] - e.points[0]).Length();
    // The bound k + 2 < size stops before the last piece, which may differ from the others by up
    // to half a piece.
    for (std::size_t k = 1; k + 2 < e.points.size(); ++k)
      EXPECT_NEAR((e.points[k + 1] - e.points[k]).Length(), piece, 1e-12);
  }
}

TEST(ArcDefinition, FineArcNotesTheExactCurve) {
  DefArc arc(Point3D(1, 0, 0), Point3D(0, 1, 0), kQuarterMid);
  const DefEdge e = Edge(arc, Division(1, 36, 1, 1.0));
  EXPECT_EQ(e.curveKind, DefCurveKind::Arc);
  ExpectNear(e.curvePoint, kQuarterMid);
}

// The point count must stay within the cap and still exceed 1000. A division that collapsed to the
// default 9 pieces would pass the upper bound alone, so the lower bound is checked too.
TEST(ArcDefinition, DivisionCountsAreCapped) {
  // A step just above the tolerance would ask for ~1e13 pieces of a radius
  // 1000 arc; the division is capped instead of exhausting memory.
  DefArc arc(Point3D(1000, 0, 0), Point3D(0, 1000, 0), 1000 * kQuarterMid);
  const DefEdge e = Edge(arc, Division(2, 36, 0, 2 * GetGeomTolerance()));
  EXPECT_LE(e.points.size(), static_cast<std::size_t>(kMaxArcPieces) + 2);
  EXPECT_GT(e.points.size(), 1000u);

  ArcDivision tiny = Division(2, 36, 0, 1e-12);  // below the tolerance: reset to the defaults
  DefArc small(Point3D(1, 0, 0), Point3D(0, 1, 0), kQuarterMid);
  std::vector<DefEdgeNode> nodes;
  std::vector<DefEdge> edges;
  // Discretize writes the reset division back through the pointer, so tiny itself is checked
  // afterwards. The defaults 1/36/1.0 give 9 pieces on the quarter arc, which is 10 points.
  small.Discretize(nodes, edges, &tiny);
  EXPECT_EQ(tiny.mode, 1);
  EXPECT_EQ(tiny.count, 36);
  EXPECT_EQ(tiny.step, 1.0);
  EXPECT_EQ(edges[0].points.size(), 10u);
}

// A through point lying between the ends makes a straight edge: the default division gives 18
// pieces of 1/9 over length 2. A through point outside the ends gives no edge points at all.
TEST(ArcDefinition, CollinearPoints) {
  DefArc straight(Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(1, 0, 0));
  const DefEdge e = Edge(straight, ArcDivision());
  ASSERT_EQ(e.points.size(), 19u);  // 18 points 1/9 apart, then the end
  ExpectNear(e.points[1], Point3D(1.0 / 9, 0, 0));
  ExpectNear(e.points.back(), Point3D(2, 0, 0));
  DefArc outside(Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(3, 0, 0));
  EXPECT_TRUE(Edge(outside, ArcDivision()).points.empty());
}

TEST(ArcDefinition, AccessorsSegmentsAndCopies) {
  // A half turn from (1, 0, 0) over (0, 1, 0) to (-1, 0, 0). Point indices are 0-based over three
  // points, so index 3 is out of range, and handle 7 answers the through point.
  DefArc arc(Point3D(1, 0, 0), Point3D(-1, 0, 0), Point3D(0, 1, 0));
  EXPECT_EQ(arc.GetPointCount(), 3);
  ExpectNear(*arc.GetPoint(2), Point3D(0, 1, 0));
  EXPECT_EQ(arc.GetPoint(3), nullptr);
  ExpectNear(*arc.GetHandle(7), Point3D(0, 1, 0));
  std::vector<Segment3D> segments;
  arc.CollectSegments(segments);
  ASSERT_EQ(segments.size(), 36u);
  ExpectNear(segments.back().end, Point3D(-1, 0, 0));
  std::vector<Point3D> points;
  arc.CollectPoints(points);
  // The last collected point is the centre, which is the origin for this arc.
  ExpectNear(points.back(), Point3D());
  // The system is fitted to the centre and the ends.
  ModLCS* l = arc.GetLCS();
  ExpectNear(l->TransformPoint(Point3D(0, 1, 0)), Point3D(0, 1, 0));

  // Copying into a polyline gives two segments, the first an arc segment. Copying into a contour
  // gives it the contour kind. A circle is not a type the arc copies into, so it keeps its default
  // p1.
  DefPolyLine chain;
  arc.CopyTo(&chain, 0);
  ASSERT_EQ(chain.segments.size(), 2u);
  EXPECT_NE(dynamic_cast<ModSegmentArc*>(chain.segments[0]), nullptr);
  EXPECT_EQ(chain.GetPointCount(), 3);
  DefContour closed;
  arc.CopyTo(&closed, 0);
  EXPECT_EQ(closed.kind, DefKind::Contour);
  EXPECT_EQ(closed.segments.size(), 2u);
  DefCircle other;
  arc.CopyTo(&other, 0);  // not a type it copies into
  ExpectNear(other.p1, Point3D());

  DefArc back;
  ExpectSaveLoadSave(arc, back);
  EXPECT_EQ(arc.Save().size(), 4u);
  ExpectNear(back.through, Point3D(0, 1, 0));
}

// The full circle with the default division gives 36 pieces, so 37 points whose last closes on the
// first. Both edge ends name node 0. The circle also fills its own contour with 36 input nodes and
// 37 segments, the last returning to p1.
TEST(CircleDefinition, PointsCloseOnThemselves) {
  DefCircle circle(Point3D(1, 0, 0), Point3D(0, 1, 0), Point3D(-1, 0, 0));
  std::vector<DefEdgeNode> nodes;
  const DefEdge e = Edge(circle, ArcDivision(), &nodes);
  ASSERT_EQ(e.points.size(), 37u);
  ExpectNear(e.points.back(), e.points.front(), 1e-12);
  EXPECT_EQ(e.startNode, 0);
  EXPECT_EQ(e.endNode, 0);
  EXPECT_EQ(nodes.size(), 3u);
  for (const Point3D& p : e.points) EXPECT_NEAR(p.Length(), 1.0, 1e-12);
  EXPECT_EQ(circle.contour.inputNodes.size(), 36u);
  EXPECT_EQ(circle.contour.segments.size(), 37u);
  ExpectNear(circle.contour.segments.back()->point, Point3D(1, 0, 0));

  // Fine doubles the count to 72 pieces. The edge is marked as an exact circle, and the contour
  // then holds three segments, the first an arc segment carrying fine.
  DefCircle fine(Point3D(1, 0, 0), Point3D(0, 1, 0), Point3D(-1, 0, 0));
  const DefEdge f = Edge(fine, Division(1, 36, 1, 1.0));
  EXPECT_EQ(f.points.size(), 73u);
  EXPECT_EQ(f.curveKind, DefCurveKind::Circle);
  EXPECT_EQ(fine.contour.inputNodes.size(), 72u);
  ASSERT_EQ(fine.contour.segments.size(), 3u);
  auto* half = dynamic_cast<ModSegmentArc*>(fine.contour.segments[0]);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->division.fine, 1);
  // The circle runs from p1 through p3 to p2, clockwise seen from +z: a
  // quarter turn on from p1 lies at (0, -1, 0).
  ExpectNear(half->through, Point3D(0, -1, 0));

  DefCircle stepped(Point3D(2, 0, 0), Point3D(0, 2, 0), Point3D(-2, 0, 0));
  // A radius of 2 gives a circumference of 4 pi, so a step of 4 pi asks for one piece. That is
  // raised to the minimum of three pieces, which is four points.
  EXPECT_EQ(Edge(stepped, Division(2, 36, 0, 4 * kPi)).points.size(), 4u);  // at least three pieces

  // Collinear points define no circle, so neither the edge nor the contour gets anything.
  DefCircle collinear(Point3D(), Point3D(1, 0, 0), Point3D(2, 0, 0));
  EXPECT_TRUE(Edge(collinear, ArcDivision()).points.empty());
  EXPECT_TRUE(collinear.contour.inputNodes.empty());
}

TEST(CircleDefinition, SaveLoadCopyAndOldFormats) {
  DefCircle circle(Point3D(1, 0, 0), Point3D(0, 1, 0), Point3D(-1, 0, 0));
  Edge(circle, ArcDivision());
  DefCircle back;
  ExpectSaveLoadSave(circle, back);
  EXPECT_EQ(back.contour.inputNodes.size(), 36u);

  // Copying with mode 0 twice still leaves 36 input nodes: each copy replaces the contour rather
  // than appending to it.
  std::unique_ptr<ModObjectDef> clone = circle.Clone(1);
  auto* c = dynamic_cast<DefCircle*>(clone.get());
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->contour.inputNodes.empty());  // copy mode 1 leaves the contour
  circle.CopyTo(c, 0);
  circle.CopyTo(c, 0);  // replaces, never duplicates
  EXPECT_EQ(c->contour.inputNodes.size(), 36u);

  // A hand-built format 8 stream holds 1 kind, 3 points and 1 int, which is 5 items, and Load
  // reports all 5 consumed. The old format stores no contour, so the circle is marked stale, and
  // its centre handle is the origin for these three points.
  ModItemStream w;  // format 8: kind, points and one unused int
  w.Begin(0);
  w.WriteInt(DefKind::Circle);
  for (const Point3D& p : {Point3D(1, 0, 0), Point3D(0, 1, 0), Point3D(-1, 0, 0)}) w.WritePoint(p);
  w.WriteInt(0);
  ModFormatVersionScope v8(8);
  DefCircle old;
  EXPECT_EQ(old.Load(w.ToArray(), 0), 5);
  EXPECT_TRUE(old.contourStale);
  ExpectNear(*old.GetHandle(3), Point3D());  // the centre
}

TEST(EdgeDefinition, PointsSaveFormatAndDrawing) {
  DefEdge e;
  const Point3D a(0, 0, 0), b(3, 4, 0), c(3, 8, 0);
  e.points = {a, b, c};
  // With three points NextPoint yields only the first and the last. A single point is yielded
  // twice, as start and end, and then the walk stops.
  PointCursor cursor;
  ExpectNear(*e.NextPoint(cursor), a);
  ExpectNear(*e.NextPoint(cursor), c);
  EXPECT_EQ(e.NextPoint(cursor), nullptr);
  std::vector<Segment3D> segments;
  e.CollectSegments(segments);
  EXPECT_EQ(segments.size(), 2u);
  // The length is 5 + 4 = 9 for the legs (0,0,0)-(3,4,0) and (3,4,0)-(3,8,0). The total length
  // skips the null entry.
  EXPECT_DOUBLE_EQ(e.GetLength(), 9.0);
  DefEdge single;
  single.points = {a};
  PointCursor c2;
  EXPECT_NE(single.NextPoint(c2), nullptr);
  EXPECT_NE(single.NextPoint(c2), nullptr);
  EXPECT_EQ(single.NextPoint(c2), nullptr);
  EXPECT_EQ(single.GetLength(), 0.0);
  EXPECT_DOUBLE_EQ(GetTotalEdgeLength({&e, &single, nullptr}), 9.0);

  // Recorder implements both interfaces. Drawing through ZoomOnly, which is not a view, records
  // nothing, while Recorder gets one line per leg, each with style 2.
  struct Recorder : RZoom3, RView {
    void Project(const Point3D&, std::int32_t px[2]) override { px[0] = px[1] = 0; }
    void DrawLine(const Point3D& p, const Point3D& q, std::int16_t style) override {
      lines.push_back({p, q});
      styles.push_back(style);
    }
    std::vector<std::pair<Point3D, Point3D>> lines;
    std::vector<std::int16_t> styles;
  } view;
  struct ZoomOnly : RZoom3 {
    void Project(const Point3D&, std::int32_t px[2]) override { px[0] = px[1] = 0; }
  } zoom;
  e.Draw(&zoom, nullptr, nullptr);  // no view to draw into
  e.Draw(&view, nullptr, nullptr);
  ASSERT_EQ(view.lines.size(), 2u);
  ExpectNear(view.lines[1].second, c);
  EXPECT_EQ(view.styles, (std::vector<std::int16_t>{2, 2}));

  DefEdge saved;
  saved.points = {a, b};
  saved.startNode = 0;
  saved.endNode = 1;
  saved.curveKind = DefCurveKind::Arc;
  saved.curvePoint = Point3D(1, 1, 1);
  // The saved edge takes 8 items, with item 6 a short. Loading them at format 29 consumes only 6,
  // leaving the curve kind and curve point at their defaults.
  const std::vector<ModItem> items = saved.Save();
  ASSERT_EQ(items.size(), 8u);
  EXPECT_TRUE(items[6].Is(ModItemTag::Short));
  DefEdge back;
  ExpectSaveLoadSave(saved, back);
  ModFormatVersionScope v29(29);
  DefEdge old;
  EXPECT_EQ(old.Load(items, 0), 6);
  EXPECT_EQ(old.curveKind, 0);
  ExpectNear(old.curvePoint, Point3D());
}

TEST(EdgeDefinition, CopyKeepsTheTextUnlessBlocked) {
  DefEdge e;
  e.dataset.text = "abc";
  e.points = {Point3D(1, 2, 3)};
  DefEdge copy(e);
  EXPECT_EQ(copy.dataset.text, "abc");
  {
    // While the blocker scope is active, a copied edge drops the dataset text but keeps its
    // points.
    LinearSupportCopyingBlockerScope block(true);
    DefEdge blocked(e);
    EXPECT_EQ(blocked.dataset.text, "");
    EXPECT_EQ(blocked.points.size(), 1u);
  }
  DefEdgeNode node(Point3D(4, 5, 6));
  DefEdgeNode nodeBack;
  ExpectSaveLoadSave(node, nodeBack);
  const std::vector<ModItem> wrong{ModItem(1.0)};
  // A node's Load given an item of another tag consumes nothing and returns 0.
  EXPECT_EQ(nodeBack.Load(wrong, 0), 0);
}

}  // namespace
