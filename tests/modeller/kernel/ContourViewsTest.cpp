/*
 * Exercises the contour views and helpers built on ModContour. ModContourLike wraps a contour, or
 * holds only its own current node when none is set, and serves nodes and elements by index.
 * FindContourElementAtEdge, OffsetNodes, IntersectOffsetLines and OffsetPolylineAlongElements
 * derive geometry from a contour's nodes and elements. The later tests cover DefIntObj: its
 * polylines give handles and edges, and its Save, Load and format-version handling must
 * round-trip. The last test checks the empty defaults of DefRectangle and ModObjectDef.
 * ModellerState is global, so the offset test restores its explode buffer before it ends.
 */
#include <gtest/gtest.h>

#include "KernelTestSupport.h"
#include "modeller/kernel/DefIntObj.h"
#include "modeller/kernel/DefEdge.h"
#include "modeller/kernel/ModContourLike.h"
#include "modeller/kernel/ModellerState.h"

namespace {

TEST(ContourViews, EmptySourceAndContourViews) {
  ModContourLike empty;
  EXPECT_EQ(empty.nodes.GetCount(), 0);
  EXPECT_EQ(empty.elements.GetCount(), 0);
  // Without a contour, GetNode falls back to the view's current node, which starts at the default
  // point.
  ExpectNear(empty.nodes.GetNode(0).position, Point3D());

  int foreign = 0;
  // The source pointer and 4 bring no nodes either: the count stays 0, yet GetNode(0) returns
  // whatever was written into current.
  ModContourLike source(&foreign, 4);
  source.nodes.current.position = Point3D(7, 7, 7);
  EXPECT_EQ(source.nodes.GetCount(), 0);
  ExpectNear(source.nodes.GetNode(0).position, Point3D(7, 7, 7));

  ModContour c;
  for (int k = 0; k < 3; ++k) c.AddNode(Point3D(k, 1, 0), 2);
  const std::int32_t tri[] = {1, 2, 3};
  // The element takes 1-based node numbers; a check below reads the third one back as 2.
  c.AddElement(tri, ModContourElemKind::Triangle3);
  // Attaching a contour drops the source pointer, as the next check expects.
  source.SetContour(&c);
  EXPECT_EQ(source.source, nullptr);
  ModContourLike copy(source);
  EXPECT_EQ(copy.contour, &c);
  // Copying keeps the contour pointer but rebinds the views' owner, so the copy's views refer to
  // the copy rather than to source.
  EXPECT_EQ(copy.nodes.owner, &copy);
  ExpectNear(copy.nodes.GetNode(1).position, Point3D(1, 1, 0));
  // The last in-range read was node 1, and GetNode leaves current as that call set it.
  ExpectNear(copy.nodes.GetNode(5).position, Point3D(1, 1, 0));  // out of range: unchanged
  EXPECT_EQ(copy.elements.GetElement(0).GetNodeCount(), 3);
  EXPECT_EQ(copy.elements.GetElement(0).GetNode(2), 2);
  // An element index past the single element reads as an element with no nodes.
  EXPECT_EQ(copy.elements.GetElement(4).GetNodeCount(), 0);
}

TEST(ContourViews, ElementAlongASegment) {
  ModContour c;
  for (const Point3D& p : {Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(1, 1.5, 0)}) c.AddNode(p, 2);
  const std::int32_t tri[] = {1, 2, 3};
  c.AddElement(tri, ModContourElemKind::Triangle3);
  Point3D a, b, third;
  int element = 0;
  // The segment runs from the second node to the third. a and b come back in that order, and third
  // is the element's remaining node, (0, 0, 0).
  ASSERT_TRUE(FindContourElementAtEdge(&c, Point3D(2, 0, 0), Point3D(1, 1.5, 0), a, b, third, &element));
  ExpectNear(a, Point3D(2, 0, 0));
  ExpectNear(b, Point3D(1, 1.5, 0));
  ExpectNear(third, Point3D(0, 0, 0));
  EXPECT_EQ(element, 0);
  // Near the edge but not on it: the fallback accepts it from index 0 only.
  ASSERT_TRUE(FindContourElementAtEdge(&c, Point3D(0, 0.01, 0), Point3D(2, 0.01, 0), a, b, third, nullptr));
  ExpectNear(a, Point3D(0, 0, 0));
  // With element set to 1 on entry, the same near-edge segment is refused, unlike the call above
  // that passes no element pointer.
  element = 1;
  EXPECT_FALSE(FindContourElementAtEdge(&c, Point3D(0, 0.01, 0), Point3D(2, 0.01, 0), a, b, third, &element));
  // A segment three units away from the triangle matches no element.
  EXPECT_FALSE(FindContourElementAtEdge(&c, Point3D(5, 5, 0), Point3D(6, 5, 0), a, b, third, nullptr));
}

TEST(ContourViews, OffsetOfASquare) {
  ModContour square;
  for (const Point3D& p : {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0), Point3D(0, 1, 0)}) {
    square.inputNodes.emplace_back(p);
    // The square is held both as input nodes and as mesh nodes.
    square.AddNode(p, 2);
  }
  // Sink captures the points that OffsetNodes hands to the explode buffer hook in ModellerState.
  struct Sink : ModExplodeBufferHook {
    void StoreCurrent(const std::vector<Point3D>& points) override { stored = points; }
    std::vector<Point3D> stored;
  } sink;
  ModellerState().explodeBuffer = &sink;
  std::vector<Point3D> points;
  std::vector<std::int32_t> indices;
  square.OffsetNodes(0.1, 0.01, points, &indices);
  // sink lives on this stack frame, so the global pointer is cleared before the test ends and
  // later code cannot reach a destroyed object.
  ModellerState().explodeBuffer = nullptr;
  ASSERT_EQ(points.size(), 4u);
  // An inward offset of 0.1 moves each unit-square corner 0.1 along both axes, for example (1, 0)
  // to (0.9, 0.1). indices says which corner each output point belongs to.
  const Point3D want[] = {{0.1, 0.1, 0}, {0.9, 0.1, 0}, {0.9, 0.9, 0}, {0.1, 0.9, 0}};
  for (std::size_t k = 0; k < 4; ++k) {
    ExpectNear(points[k], want[static_cast<std::size_t>(indices[k])], 1e-12);
  }
  EXPECT_EQ(sink.stored.size(), 4u);

  ModContour two;
  two.AddNode(Point3D(0, 0, 0), 2);
  two.AddNode(Point3D(1, 0, 0), 2);
  // points held four entries before this call; it now holds the two plain node positions, and
  // indices holds 0 and 1.
  two.OffsetNodes(0.1, 0.01, points, &indices);  // too few nodes: unchanged
  ASSERT_EQ(points.size(), 2u);
  ExpectNear(points[1], Point3D(1, 0, 0));
  EXPECT_EQ(indices[1], 1);
}

TEST(ContourViews, OffsetLinesAndPolylines) {
  const Point3D a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
  // The horizontal line y = 1 and the vertical line x = 1 cross at (1, 1, 0).
  ExpectNear(IntersectOffsetLines(a, b, c, Segment3D(Point3D(0, 1, 0), Point3D(2, 1, 0)),
                                  Segment3D(Point3D(1, -1, 0), Point3D(1, 5, 0))),
             Point3D(1, 1, 0));
  // Parallel lines, and a crossing far away, give line1's start.
  ExpectNear(IntersectOffsetLines(a, b, c, Segment3D(Point3D(0, 1, 0), Point3D(1, 1, 0)),
                                  Segment3D(Point3D(0, 2, 0), Point3D(1, 2, 0))),
             Point3D(0, 1, 0));
  // These lines are almost parallel: the second rises 0.001 over 100 and meets y = 0 near x =
  // -100000. That is far from line1, so line1's start (0, 0, 0) is returned.
  ExpectNear(IntersectOffsetLines(a, b, c, Segment3D(Point3D(0, 0, 0), Point3D(0.1, 0, 0)),
                                  Segment3D(Point3D(0, 1, 0), Point3D(100, 1.001, 0))),
             Point3D(0, 0, 0));

  ModContour strip;
  for (const Point3D& p : {Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(1, 1, 0)}) strip.AddNode(p, 2);
  const std::int32_t tri[] = {1, 2, 3};
  strip.AddElement(tri, ModContourElemKind::Triangle3);
  std::vector<Segment3D> out;
  // The polyline lies on the triangle's side from the first node to the second, so one offset
  // segment comes back.
  OffsetPolylineAlongElements(&strip, {Point3D(0, 0, 0), Point3D(2, 0, 0)}, 0.25, 0, out);
  ASSERT_EQ(out.size(), 1u);
  ExpectNear(out[0].start, Point3D(0, 0.25, 0));  // towards the element's third node
}

TEST(PolylineSetDefinition, HandlesEdgesAndFormat) {
  DefIntObj d;
  d.polylines = {{Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0)}, {Point3D(5, 5, 0), Point3D(6, 5, 0)}};
  // Handles run through the polylines in turn: 3 points plus 2 give 5, and index 3 is the second
  // polyline's first point.
  EXPECT_EQ(d.GetHandleCount(), 5);
  ExpectNear(*d.GetHandle(3), Point3D(5, 5, 0));
  // Index 5 is one past the last handle and yields the default point.
  ExpectNear(*d.GetHandle(5), Point3D());

  std::vector<DefEdgeNode> nodes{DefEdgeNode(Point3D(9, 9, 9))};
  std::vector<DefEdge> edges(3);
  edges[0].dataset.text = "a";
  edges[1].dataset.text = "b";
  edges[2].dataset.text = "c";
  // Discretize empties nodes and resizes edges to one per polyline, from 3 down to 2. The
  // surviving edges keep their datasets, such as "b".
  d.Discretize(nodes, edges, nullptr);
  EXPECT_TRUE(nodes.empty());
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_EQ(edges[0].points.size(), 3u);
  EXPECT_EQ(edges[1].dataset.text, "b");

  DefIntObj fresh;
  const std::vector<ModItem> items = fresh.Save();
  const std::vector<ModItem> outline = fresh.outline.Save();
  // The definition's own twelve items come before the outline's items.
  ASSERT_EQ(items.size(), 12u + outline.size());
  const ModItemTag tags[] = {ModItemTag::Int,   ModItemTag::Short,  ModItemTag::Short, ModItemTag::Short,
                             ModItemTag::Short, ModItemTag::Short,  ModItemTag::Short, ModItemTag::Double,
                             ModItemTag::Short, ModItemTag::Double, ModItemTag::Double, ModItemTag::Short};
  for (std::size_t k = 0; k < 12; ++k) EXPECT_TRUE(items[k].Is(tags[k])) << k;

  // Save and load rebuild the same edges.
  d.form = 1;
  d.pointB = Point3D(1, 2, 3);
  d.indexListA = {4, 5, 6};
  d.outline.inputNodes.emplace_back(Point3D(1, 1, 1));
  DefIntObj back;
  ExpectSaveLoadSave(d, back);
  std::vector<DefEdge> again;
  // nodes is already empty from the earlier Discretize; only again is filled, with one edge per
  // loaded polyline.
  back.Discretize(nodes, again, nullptr);
  ASSERT_EQ(again.size(), 2u);
  ExpectNear(again[1].points[1], Point3D(6, 5, 0));
  EXPECT_EQ(back.outline.inputNodes.size(), 1u);

  ModFormatVersionScope v9(9);  // no realB, no polylines, no outline
  DefIntObj old;
  std::vector<ModItem> v9Items(items.begin(), items.begin() + 10);
  // Load reads exactly ten items under format 9 and reports that count.
  EXPECT_EQ(old.Load(v9Items, 0), 10);
  EXPECT_EQ(old.realB, 1.0);
  EXPECT_TRUE(old.polylines.empty());
}

TEST(PolylineSetDefinition, LongListsSurviveTheShortLengthItem) {
  DefIntObj d;
  // 40000 entries exceed 32767, the largest std::int16_t, which the test name ties to the list's
  // length item.
  d.indexListA.assign(40000, 7);
  DefIntObj back;
  ExpectSaveLoadSave(d, back);
  EXPECT_EQ(back.indexListA.size(), 40000u);
}

// A form read whole from a tag-8 item whose low 16 bits are 1 selects the
// list layout; its save must not read back as the three-point layout.
TEST(PolylineSetDefinition, WideFormKeepsItsLayout) {
  // A default definition's items: kind, empty indexListA, form 0, empty
  // indexListB, formValue 0, then the rest.
  std::vector<ModItem> items = DefIntObj().Save();
  // form becomes a 32-bit item whose low 16 bits are 1.
  items[2] = ModItem(std::int32_t{0x10001});
  // indexListB now announces one entry.
  items[3] = ModItem(std::int16_t{1});
  items[4] = ModItem(std::int16_t{7});
  // The entry 42 is inserted before formValue 7, which moves one item later.
  items.insert(items.begin() + 4, ModItem(std::int32_t{42}));
  DefIntObj d;
  // Load consumes every item, the inserted one included.
  ASSERT_EQ(d.Load(items, 0), static_cast<std::int32_t>(items.size()));
  EXPECT_EQ(d.form, 0x10001);

  DefIntObj back;
  ExpectSaveLoadSave(d, back);
  // After the round trip, the form stays 0x10001 and the list layout still carries indexListB and
  // formValue.
  EXPECT_EQ(back.form, 0x10001);
  EXPECT_EQ(back.indexListB, std::vector<std::int32_t>{42});
  EXPECT_EQ(back.formValue, 7);
}

TEST(RectangleDefinition, EverythingEmpty) {
  DefRectangle r;
  // An empty rectangle saves no items, reads none, and its Clone gives null.
  EXPECT_TRUE(r.Save().empty());
  EXPECT_EQ(r.Load(ModItemSpan(), 0), 0);
  EXPECT_EQ(r.Clone(0), nullptr);
  EXPECT_EQ(r.GetKind(), DefKind::Rectangle);
  ExpectNear(*r.GetHandle(7), Point3D());
  EXPECT_EQ(r.GetLCS(), &r.lcs);
  // GetOutline and GetLCS return the rectangle's own members.
  ModContour* outline = r.GetOutline(0);
  EXPECT_EQ(outline, &r.outline);
  // The base ModObjectDef also clones to null and reports kind 0.
  ModObjectDef base;
  EXPECT_EQ(base.Clone(0), nullptr);
  EXPECT_EQ(base.GetKind(), 0);
}

}  // namespace
