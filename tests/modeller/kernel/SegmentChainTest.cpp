/*
 * Exercises the code that turns lists of line and arc segments into nodes and edges, and the
 * polyline and contour definitions built on those lists. The Chain helper runs
 * ModSegmentList::Discretize into fresh vectors, and AddLines fills a definition's segments one
 * line per point. The tests cover open and closed chains, corner fillets, arcs, the item format
 * (including a version 28 stream), point indexing, zero-length removal, copying between polyline
 * and contour, rebuilds and BuildSegmentChain. Some tests set process-wide state, the format
 * version and the geometric tolerance, and check or scope it around the call.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "KernelTestSupport.h"
#include "geometry/GeomTolerance.h"
#include "modeller/kernel/DefContour.h"
#include "modeller/kernel/DefEdge.h"
#include "modeller/kernel/DefPolyLine.h"
#include "modeller/kernel/ModellerState.h"

namespace {

// Lies on the unit circle, since 0.5 + 0.5 = 1, halfway between (1, 0, 0) and (0, 1, 0); the tests
// use it as the through point of quarter arcs.
const Point3D kQuarterMid(std::sqrt(0.5), std::sqrt(0.5), 0);

// Works for any definition with a segments list (DefPolyLine and DefContour here) and appends in
// the order given.
template <class Def>
void AddLines(Def& def, std::initializer_list<Point3D> points) {
  for (const Point3D& p : points) def.segments.push_back(std::make_unique<ModSegmentLine>(p));
}

// Output pair of one Discretize call; the nodes and edges refer to each other by index (startNode,
// endNode).
struct Discretized {
  std::vector<DefEdgeNode> nodes;
  std::vector<DefEdge> edges;
};

// A fresh Discretized per call, so earlier results never leak into the vectors; when resolved is
// given it receives one segment per input corner, with filleted corners turned into arcs as the
// fillet tests show.
Discretized Chain(const ModSegmentList& list, bool closed, ModSegmentList* resolved = nullptr) {
  Discretized d;
  list.Discretize(d.nodes, d.edges, closed, resolved);
  return d;
}

// Three points give, open, three nodes and two edges, edge k running from node k to node k + 1
// with its two end points; closed adds a third edge from node 2 back to node 0.
TEST(SegmentChain, OpenAndClosedChainsOfLines) {
  ModSegmentList list;
  for (const Point3D& p : {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0)})
    list.push_back(std::make_unique<ModSegmentLine>(p));
  ModSegmentList resolved;
  Discretized open = Chain(list, false, &resolved);
  ASSERT_EQ(open.nodes.size(), 3u);
  ASSERT_EQ(open.edges.size(), 2u);
  EXPECT_EQ(open.edges[1].startNode, 1);
  EXPECT_EQ(open.edges[1].endNode, 2);
  EXPECT_EQ(open.edges[0].points.size(), 2u);
  // The resolved list mirrors the input one to one when no corner is filleted.
  ASSERT_EQ(resolved.size(), 3u);
  ExpectNear(resolved[2]->point, Point3D(1, 1, 0));

  // The same list reused with closed set; Discretize only reads it.
  Discretized closed = Chain(list, true);
  ASSERT_EQ(closed.edges.size(), 3u);
  EXPECT_EQ(closed.edges[2].endNode, 0);
  ExpectNear(closed.edges[2].points[1], Point3D(0, 0, 0));

  ModSegmentList one;
  one.push_back(std::make_unique<ModSegmentLine>(Point3D(5, 5, 0)));
  // A single point makes no edge when open, but closed it makes one edge on one node.
  EXPECT_TRUE(Chain(one, false).edges.empty());
  Discretized loop = Chain(one, true);
  ASSERT_EQ(loop.edges.size(), 1u);
  EXPECT_EQ(loop.nodes.size(), 1u);
}

// The corner (1, 0, 0) joins a leg along +x and a leg along +y, so the tangent points sit r back
// along each leg and the centre is (1 - r, r); for r = 0.2 that is (0.8, 0, 0), (1, 0.2, 0) and
// centre (0.8, 0.2).
TEST(SegmentChain, FilletTangentPointsLieAtTheRadius) {
  for (const double r : {0.2, 0.5}) {
    ModSegmentList list;
    for (const Point3D& p : {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0)})
      list.push_back(std::make_unique<ModSegmentLine>(p));
    // The fillet fields live on the segment at the corner point, the middle of the three.
    auto* corner = dynamic_cast<ModSegmentLine*>(list[1]);
    corner->filletFlag = 1;
    corner->filletRadius = r;
    Discretized d = Chain(list, false);
    ASSERT_EQ(d.edges.size(), 2u);
    // Edge 0 ends at the tangent point on the first leg; edge 1 runs along
    // the fillet, from the tangent point on the second leg, to the end.
    ExpectNear(d.edges[0].points.back(), Point3D(1 - r, 0, 0));
    const std::vector<Point3D>& f = d.edges[1].points;
    ExpectNear(f.front(), Point3D(1 - r, 0, 0));
    ExpectNear(f[f.size() - 2], Point3D(1, r, 0));
    ExpectNear(f.back(), Point3D(1, 1, 0));
    // The last point of edge 1 is the leg end (1, 1, 0), not on the circle, so the loop stops one
    // short.
    for (std::size_t k = 0; k + 1 < f.size(); ++k)  // on the circle about (1 - r, r)
      EXPECT_NEAR((f[k] - Point3D(1 - r, r, 0)).Length(), r, 1e-12);
  }
  // A radius whose tangent points fall beyond the legs leaves the corner sharp.
  ModSegmentList list;
  for (const Point3D& p : {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0)})
    list.push_back(std::make_unique<ModSegmentLine>(p));
  dynamic_cast<ModSegmentLine*>(list[1])->filletFlag = 1;
  // Radius 2 would put the tangent points at (-1, 0, 0) and (1, 2, 0), outside legs of length 1,
  // so edge 1 keeps only its two end points.
  dynamic_cast<ModSegmentLine*>(list[1])->filletRadius = 2;
  Discretized sharp = Chain(list, false);
  EXPECT_EQ(sharp.edges[1].points.size(), 2u);

  Point3D centre, in, out, middle;
  // Three collinear points form no corner, so no fillet is computed.
  EXPECT_FALSE(ComputeFillet(Point3D(), Point3D(1, 0, 0), Point3D(2, 0, 0), 0.1, centre, in, out, middle));
}

// In a closed chain the first point is a corner too, between the incoming leg from (0, 2, 0) and
// the outgoing leg to (2, 0, 0); radius 0.5 gives tangent points (0, 0.5, 0) and (0.5, 0, 0).
TEST(SegmentChain, ClosedChainFilletsItsFirstCorner) {
  ModSegmentList list;
  for (const Point3D& p : {Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(2, 2, 0), Point3D(0, 2, 0)})
    list.push_back(std::make_unique<ModSegmentLine>(p));
  auto* first = dynamic_cast<ModSegmentLine*>(list[0]);
  first->filletFlag = 1;
  first->filletRadius = 0.5;
  // Set so the test can see the division carried over to the arc that replaces the corner.
  first->division.fine = 1;
  ModSegmentList resolved;
  Discretized d = Chain(list, true, &resolved);
  ExpectNear(d.edges[3].points.back(), Point3D(0, 0.5, 0));  // the incoming leg is the last piece
  ExpectNear(d.edges[0].points.front(), Point3D(0, 0.5, 0));
  EXPECT_EQ(d.edges[0].curveKind, DefCurveKind::Fillet);
  // The filleted corner becomes an arc in resolved, and the next resolved entry starts at the
  // outgoing tangent point.
  auto* arc = dynamic_cast<ModSegmentArc*>(resolved[0]);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->division.fine, 1);
  ExpectNear(resolved[1]->point, Point3D(0.5, 0, 0));
}

// The arc from (1, 0, 0) through kQuarterMid and the following line end make the first two nodes;
// the through point is added after them as node 2, and the arc is one edge of ten points.
TEST(SegmentChain, ArcPiecesAndTheirNodes) {
  ModSegmentList list;
  list.push_back(std::make_unique<ModSegmentArc>(Point3D(1, 0, 0), kQuarterMid));
  list.push_back(std::make_unique<ModSegmentLine>(Point3D(0, 1, 0)));
  Discretized d = Chain(list, false);
  ASSERT_EQ(d.nodes.size(), 3u);
  ExpectNear(d.nodes[2].point, kQuarterMid);  // the through point after the corners
  ASSERT_EQ(d.edges.size(), 1u);
  EXPECT_EQ(d.edges[0].points.size(), 10u);
}

TEST(SegmentChain, SaveFormat) {
  ModSegmentList list;
  list.push_back(std::make_unique<ModSegmentLine>(Point3D(0, 0, 0)));
  list.push_back(std::make_unique<ModSegmentArc>(Point3D(1, 0, 0), kQuarterMid));
  ModItemStream w;
  w.Begin(0);
  WriteSegmentList(w, list);
  const std::vector<ModItem> items = w.ToArray();
  // One line and one arc give ten items in the tag order below; the reader must consume exactly
  // these, as the position check after reading shows.
  ASSERT_EQ(items.size(), 10u);
  const ModItemTag tags[] = {ModItemTag::Int,   ModItemTag::Point, ModItemTag::Short, ModItemTag::Int,
                             ModItemTag::Point, ModItemTag::Point, ModItemTag::Int,   ModItemTag::Int,
                             ModItemTag::Int,   ModItemTag::Double};
  for (std::size_t k = 0; k < 10; ++k) EXPECT_TRUE(items[k].Is(tags[k])) << k;
  EXPECT_EQ(items[7].IntValue(), 36);

  ModItemStream r(items, 0);
  r.SetPosition(0);
  ModSegmentList back;
  ASSERT_TRUE(ReadSegmentList(r, back));
  EXPECT_EQ(r.GetPosition(), 10);
  ASSERT_EQ(back.size(), 2u);
  ExpectNear(dynamic_cast<ModSegmentArc*>(back[1])->through, kQuarterMid);

  // Before format 29 a division has no fine and step items.
  ModItemStream old;
  old.Begin(0);
  old.WriteCount(1);
  old.WriteCount(2);
  old.WritePoint(Point3D(1, 0, 0));
  old.WritePoint(kQuarterMid);
  old.WriteCount(0);
  old.WriteCount(12);
  // Declared after the writes, so the version applies to the read below.
  ModFormatVersionScope v28(28);
  const std::vector<ModItem> oldItems = old.ToArray();
  ModItemStream r2(oldItems, 0);
  r2.SetPosition(0);
  ModSegmentList oldBack;
  ASSERT_TRUE(ReadSegmentList(r2, oldBack));
  auto* arc = dynamic_cast<ModSegmentArc*>(oldBack[0]);
  EXPECT_EQ(arc->division.count, 12);
  EXPECT_EQ(arc->division.fine, 0);
  EXPECT_EQ(arc->division.step, 1.0);
}

// Three segments give four points: the arc's through point is numbered after all segment end
// points, so index 3 is (1.5, 0.5, 0) and index 4 is out of range.
TEST(SegmentChain, PointsAndArcIndex) {
  ModSegmentList list;
  list.push_back(std::make_unique<ModSegmentLine>(Point3D(0, 0, 0)));
  list.push_back(std::make_unique<ModSegmentArc>(Point3D(1, 0, 0), Point3D(1.5, 0.5, 0)));
  list.push_back(std::make_unique<ModSegmentLine>(Point3D(1, 1, 0)));
  std::vector<std::int32_t> index;
  bool stale = true;
  EXPECT_EQ(list.CountPoints(index, stale), 4);
  ExpectNear(*list.GetPointAt(index, 3), Point3D(1.5, 0.5, 0));
  EXPECT_EQ(list.GetPointAt(index, 4), nullptr);
  EXPECT_TRUE(list.HasFlaggedSegments() == false);
  dynamic_cast<ModSegmentArc*>(list[1])->division.fine = 1;
  EXPECT_TRUE(list.HasFlaggedSegments());
  ModSegmentList lines;
  // Built with new so the fillet flag can be set through this pointer; the list takes ownership
  // through the unique_ptr.
  auto* flagged = new ModSegmentLine(Point3D());
  flagged->filletFlag = 1;
  lines.push_back(std::unique_ptr<ModSegment>(flagged));
  EXPECT_FALSE(lines.HasFlaggedSegments());  // fillet without fine
  ModSegmentList copies;
  lines.push_back(std::make_unique<ModSegment>());
  // Both segments are visited and counted, but only the line is copied.
  EXPECT_EQ(lines.AppendClonesTo(copies), 2);
  EXPECT_EQ(copies.size(), 1u);  // a plain segment has no clone
}

TEST(SegmentChain, ZeroLengthSegmentsGo) {
  ModSegmentList list;
  for (const Point3D& p : {Point3D(0, 0, 0), Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0), Point3D(0, 0, 0)})
    list.push_back(std::make_unique<ModSegmentLine>(p));
  // With the first argument true, both the repeated start point and the last point, which repeats
  // the first, go, so five segments become three ending at (1, 1, 0).
  EXPECT_EQ(list.RemoveZeroLengthSegments(true, -1), 1);
  EXPECT_EQ(list.size(), 3u);
  ExpectNear(list.back()->point, Point3D(1, 1, 0));

  // Read before the call so the test can check the global tolerance is put back afterwards.
  const double before = GetGeomTolerance();
  ModSegmentList coarse;
  for (const Point3D& p : {Point3D(0, 0, 0), Point3D(0.4, 0.4, 0.4), Point3D(1.9, 1.9, 1.9)})
    coarse.push_back(std::make_unique<ModSegmentLine>(p));
  EXPECT_EQ(coarse.RemoveZeroLengthSegments(false, 2.0), 1);  // tolerance 0.01 while it runs
  EXPECT_EQ(coarse.size(), 2u);
  EXPECT_EQ(GetGeomTolerance(), before);
}

// A definition counts and discretises points like its segment list: four points with the arc's
// through point last, and that through point as node 3.
TEST(PolyLineDefinition, PointsNodesAndFormat) {
  DefPolyLine p;
  p.segments.push_back(std::make_unique<ModSegmentLine>(Point3D(0, 0, 0)));
  p.segments.push_back(std::make_unique<ModSegmentArc>(Point3D(1, 0, 0), Point3D(1.5, 0.5, 0)));
  p.segments.push_back(std::make_unique<ModSegmentLine>(Point3D(1, 1, 0)));
  EXPECT_EQ(p.GetPointCount(), 4);
  ExpectNear(*p.GetPoint(3), Point3D(1.5, 0.5, 0));
  ExpectNear(*p.GetFirstPoint(), Point3D(0, 0, 0));
  ExpectNear(*p.GetLastPoint(), Point3D(1, 1, 0));
  std::vector<DefEdgeNode> nodes;
  std::vector<DefEdge> edges;
  p.Discretize(nodes, edges, nullptr);
  ASSERT_EQ(nodes.size(), 4u);
  ExpectNear(nodes[3].point, Point3D(1.5, 0.5, 0));
  EXPECT_EQ(edges.size(), 2u);
  DefPolyLine back;
  ExpectSaveLoadSave(p, back);
  EXPECT_EQ(back.GetPointCount(), 4);

  DefPolyLine single;
  single.segments.push_back(std::make_unique<ModSegmentLine>(Point3D(1, 2, 3)));
  const std::vector<ModItem> items = single.Save();
  // A single line saves as the kind, the count 1, its point and a short value.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].IntValue(), DefKind::PolyLine);
  EXPECT_EQ(items[1].IntValue(), 1);
  EXPECT_TRUE(items[2].Is(ModItemTag::Point));
  EXPECT_TRUE(items[3].Is(ModItemTag::Short));

  DefPolyLine empty;
  // An empty polyline has no first point, yet its handle 0 is a point at the origin rather than
  // null.
  EXPECT_EQ(empty.GetFirstPoint(), nullptr);
  ExpectNear(*empty.GetHandle(0), Point3D());
}

// The last point repeats the first; copying into a contour treats it as the closure.
TEST(PolyLineDefinition, ClosingIntoAContour) {
  DefPolyLine square;
  AddLines(square, {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0), Point3D(0, 1, 0), Point3D(0, 0, 0)});
  DefContour closed;
  square.CopyTo(&closed, 0);
  EXPECT_EQ(closed.segments.size(), 4u);  // the repeated last point dropped
  ModContour* outline = square.GetOutline(0);
  EXPECT_EQ(outline->inputNodes.size(), 4u);
  // GetOutline rebuilds from scratch each time instead of appending to the earlier nodes.
  EXPECT_EQ(square.GetOutline(0)->inputNodes.size(), 4u);  // asked again: the same, not doubled

  // One point cannot form a contour: the target is still set to the contour kind but gets no
  // segments.
  DefPolyLine one;
  AddLines(one, {Point3D(1, 1, 1)});
  DefContour target;
  one.CopyTo(&target, 0);
  EXPECT_EQ(target.kind, DefKind::Contour);
  EXPECT_TRUE(target.segments.empty());
}

// Rebuild keeps four input nodes but appends a closing segment back to (0, 0, 0), giving five
// contour segments.
TEST(ContourDefinition, RebuildDiscretizeAndCopies) {
  DefContour square;
  AddLines(square, {Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(2, 2, 0), Point3D(0, 2, 0)});
  square.Rebuild();
  EXPECT_EQ(square.contour.inputNodes.size(), 4u);
  EXPECT_EQ(square.contour.segments.size(), 5u);
  ExpectNear(square.contour.segments.back()->point, Point3D(0, 0, 0));
  for (const ModContourNode& n : square.contour.inputNodes)
    EXPECT_NEAR(square.contour.TransformPoint(n.position).z, 0.0, 1e-12);
  std::vector<DefEdgeNode> nodes;
  std::vector<DefEdge> edges;
  square.Discretize(nodes, edges, nullptr);
  ASSERT_EQ(edges.size(), 4u);
  ExpectNear(edges[3].points[1], Point3D(0, 0, 0));

  DefContour twoPoints;
  AddLines(twoPoints, {Point3D(0, 0, 0), Point3D(1, 0, 0)});
  nodes.clear();
  edges.clear();
  // Two points give a single edge, and it starts at the second point (1, 0, 0).
  twoPoints.Discretize(nodes, edges, nullptr);
  ASSERT_EQ(edges.size(), 1u);
  ExpectNear(edges[0].points[0], Point3D(1, 0, 0));

  DefContour repeated;
  AddLines(repeated, {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0)});
  // Rebuild drops the repeated (1, 0, 0) from the definition's own segments as well as from the
  // contour.
  repeated.Rebuild();
  EXPECT_EQ(repeated.segments.size(), 3u);
  EXPECT_EQ(repeated.contour.inputNodes.size(), 3u);

  DefPolyLine open;
  // Copying a contour into an open polyline writes the closing point out explicitly.
  square.CopyTo(&open, 0);
  ASSERT_EQ(open.segments.size(), 5u);
  ExpectNear(open.segments.back()->point, Point3D(0, 0, 0));

  // The clone copies the segments but leaves the built contour empty.
  std::unique_ptr<ModObjectDef> clone = square.Clone(1);
  auto* c = dynamic_cast<DefContour*>(clone.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->segments.size(), 4u);
  EXPECT_TRUE(c->contour.inputNodes.empty());

  DefContour back;
  ExpectSaveLoadSave(square, back);
  EXPECT_EQ(back.contour.inputNodes.size(), 4u);

  // Without segments, point count and access fall back to the nodes of contour.child2.
  DefContour childOnly;
  childOnly.contour.child2 = std::make_unique<ModContour>();
  for (int k = 0; k < 6; ++k) childOnly.contour.child2->AddNode(Point3D(k, 0, 0), 2);
  EXPECT_EQ(childOnly.GetPointCount(), 6);
  EXPECT_EQ(childOnly.GetPoint(6), nullptr);
  ExpectNear(*childOnly.GetPoint(5), Point3D(5, 0, 0));
}

// A contour as format 8 stored it: the kind, the segment list and a trailing 0, with no contour
// data; loading must rebuild the contour from the segments.
TEST(ContourDefinition, OldFormatRebuilds) {
  ModItemStream w;
  w.Begin(0);
  w.WriteInt(DefKind::Contour);
  DefContour source;
  AddLines(source, {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(0, 1, 0)});
  WriteSegmentList(w, source.segments);
  w.WriteInt(0);
  const std::vector<ModItem> items = w.ToArray();
  ModFormatVersionScope v8(8);
  DefContour old;
  EXPECT_EQ(old.Load(items, 0), static_cast<std::int32_t>(items.size()));
  EXPECT_EQ(old.contour.inputNodes.size(), 3u);
}

// The closed square comes out as five polyline segments, and the appended closing segment is
// indexed to the last source corner, 3.
TEST(SegmentChainBuilder, StraightAndCurved) {
  DefContour square;
  AddLines(square, {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0), Point3D(0, 1, 0)});
  DefPolyLine target;
  std::vector<std::int32_t> index;
  std::vector<ModSegment*> from;
  square.BuildSegmentChain(&target, index, from, nullptr, 0);
  ASSERT_EQ(target.segments.size(), 5u);
  ExpectNear(target.segments[4]->point, Point3D(0, 0, 0));
  EXPECT_EQ(index, (std::vector<std::int32_t>{0, 1, 2, 3, 3}));

  DefContour mixed;
  AddLines(mixed, {Point3D(0, 0, 0), Point3D(1, 0, 0)});
  mixed.segments.push_back(std::make_unique<ModSegmentArc>(Point3D(1, 1, 0), Point3D(0.5, 1.2, 0)));
  AddLines(mixed, {Point3D(0, 1, 0)});
  DefContour kept;
  index.clear();
  from.clear();
  // Here an arc stays an arc; from points back at each source segment, and the added closing
  // segment has none and takes index 4.
  mixed.BuildSegmentChain(&kept, index, from, nullptr, 1);
  ASSERT_EQ(kept.segments.size(), 5u);
  EXPECT_NE(dynamic_cast<ModSegmentArc*>(kept.segments[2]), nullptr);
  ExpectNear(kept.segments[4]->point, Point3D(0, 0, 0));
  EXPECT_EQ(from[2], mixed.segments[2]);
  EXPECT_EQ(from[4], nullptr);
  EXPECT_EQ(index[4], 4);
}

}  // namespace
