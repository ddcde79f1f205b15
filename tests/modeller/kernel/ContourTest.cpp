/*
 * Tests ModContour. Nodes are added with merge modes through the node finder and kept in local
 * coordinates through the contour's system. Elements take 1-based node numbers in and out but
 * store 0-based indices. Further tests cover corner counts, the copy modes, the exact save layout,
 * old formats, damaged and truncated streams, a foreign object where the system belongs, and the
 * node index list that switches between inline and heap storage.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <typeinfo>

#include "KernelTestSupport.h"
#include "geometry/GeomTolerance.h"
#include "modeller/kernel/ModContour.h"
#include "modeller/kernel/ModellerState.h"

namespace {

// Fills inputNodes directly, not nodes, so the numbers AddNode returns are unaffected.
void AddInputSquare(ModContour& c, double size = 1.0) {
  for (const Point3D& p : {Point3D(0, 0, 0), Point3D(size, 0, 0), Point3D(size, size, 0), Point3D(0, size, 0)})
    c.inputNodes.emplace_back(p);
}

TEST(Contour, NewContour) {
  ModContour c;
  EXPECT_EQ(c.kind, ModKind::Contour);
  // The kind field says Contour, but GetKind returns Mod's base value.
  EXPECT_EQ(c.GetKind(), 0);  // Mod's base value
  EXPECT_EQ(c.GetCornerCount(), 0);
  EXPECT_EQ(c.GetNodeCount(), 0);
  ASSERT_NE(c.lcs, nullptr);
  EXPECT_EQ(c.tolerance, NormalisedTolerance(GetGeomTolerance()));
}

TEST(Contour, AddNodeMergesWithinTheMergeDistance) {
  ModContour c;
  const Point3D p(1, 2, 0);
  // Numbers are 1-based. Mode 1 merges and returns the existing number, modes 0 and -1 always
  // append, and mode 2 here answers the first node entered.
  EXPECT_EQ(c.AddNode(p, 1), 1);
  EXPECT_EQ(c.AddNode(p, 1), 1);
  EXPECT_EQ(c.AddNode(p, 0), 2);  // no merging
  EXPECT_EQ(c.AddNode(p, -1), 3);
  EXPECT_EQ(c.AddNode(p, 2), 1);  // the first one entered
  const double merge = 100 * GetGeomTolerance();
  // Within the merge distance but in another snapping cell: the finder merges.
  EXPECT_EQ(c.AddNode(p + Point3D(0.9 * merge, 0, 0), 1), 1);
  // The offset is 0.6 * sqrt(2), about 0.85 of the merge distance, so it still merges.
  EXPECT_EQ(c.AddNode(p + Point3D(0, -0.6 * merge, 0.6 * merge), 2), 1);
  // Beyond it: a new node.
  EXPECT_EQ(c.AddNode(p + Point3D(3 * merge, 0, 0), 1), 4);
  EXPECT_EQ(c.GetNodeCount(), 4);
  // A NaN point gets 0 and adds nothing.
  EXPECT_EQ(c.AddNode(Point3D(std::nan(""), 0, 0), 1), 0);
  EXPECT_EQ(c.GetNodeCount(), 4);
  // FindNode answers what AddNode would, adding nothing.
  EXPECT_EQ(c.FindNode(p + Point3D(0.9 * merge, 0, 0), 1), 1);
  EXPECT_EQ(c.FindNode(p + Point3D(0, 7 * merge, 0), 1), 0);
  EXPECT_EQ(c.FindNode(p, 0), 0) << "mode 0 never merges";
  EXPECT_EQ(c.FindNode(Point3D(std::nan(""), 0, 0), 2), 0);
  EXPECT_EQ(c.GetNodeCount(), 4);

  // With useNodeIndex set to 0 the linear scan gives the same answers. The offset of 2 * merge is
  // beyond the merge distance, so it makes node 5. The setting is set back to 1 afterwards.
  ModellerState().settings.useNodeIndex = 0;  // the linear scan agrees
  EXPECT_EQ(c.AddNode(p + Point3D(0.9 * merge, 0, 0), 1), 1);
  EXPECT_EQ(c.AddNode(p + Point3D(0, 2 * merge, 0), 1), 5);
  ModellerState().settings.useNodeIndex = 1;
}

TEST(Contour, NodesAreLocalThroughTheSystem) {
  ModContour c;
  c.lcs->translate.vector = Point3D(-10, 0, 0);  // local = global - (10, 0, 0)
  EXPECT_EQ(c.AddNode(Point3D(1, 1, 0), 1), 1);
  ExpectNear(c.nodes[0].position, Point3D(11, 1, 0));
  EXPECT_EQ(c.AddNode(Point3D(11, 1, 0), 2), 1);  // the same node given globally
  Point3D out(7, 7, 7);
  // GetNodeCoords and SetNodeCoords return 0 for a node number that exists and 1 for 0 or one past
  // the end, leaving out unchanged then. The stored position differs from the given point by the
  // system: (1, 1, 0) is stored as (11, 1, 0).
  EXPECT_EQ(c.GetNodeCoords(0, &out), 1);
  EXPECT_EQ(c.GetNodeCoords(2, &out), 1);
  ExpectNear(out, Point3D(7, 7, 7));
  EXPECT_EQ(c.GetNodeCoords(1, &out), 0);
  ExpectNear(out, Point3D(1, 1, 0));
  EXPECT_EQ(c.SetNodeCoords(1, Point3D(2, 2, 0)), 0);
  ExpectNear(c.nodes[0].position, Point3D(12, 2, 0));
  EXPECT_EQ(c.AddNode(Point3D(2, 2, 0), 1), 1);  // the caches followed the move
  EXPECT_EQ(c.AddNode(Point3D(1, 1, 0), 1), 2);
  EXPECT_EQ(c.SetNodeCoords(3, Point3D()), 1);
}

TEST(Contour, ElementsAndTheirNumbers) {
  ModContour c;
  for (int k = 0; k < 4; ++k) c.AddNode(Point3D(k, 0, 0), 1);
  const std::int32_t quad[] = {1, 2, 3, 4};
  // The 1-based numbers are stored 0-based. GetElementNodes returns a buffer whose entry 0 is the
  // count, followed by the 1-based numbers.
  EXPECT_EQ(c.AddElement(quad, ModContourElemKind::Quadrilateral4), 1);
  EXPECT_EQ(c.elements[0].nodeIndices, (std::vector<std::int32_t>{0, 1, 2, 3}));
  const std::int32_t* numbers = c.GetElementNodes(1);
  ASSERT_NE(numbers, nullptr);
  EXPECT_EQ(std::vector<std::int32_t>(numbers + 1, numbers + 5), (std::vector<std::int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(c.GetElementNodeCount(1), 4);
  // Kind 7 is unknown, yet the element still gets number 2, with no nodes. A null node array adds
  // no element and returns 0.
  EXPECT_EQ(c.AddElement(quad, 7), 2);  // an unknown kind gives an empty element
  EXPECT_EQ(c.GetElementNodeCount(2), 0);
  EXPECT_EQ(c.GetElementNodes(3), nullptr);
  EXPECT_EQ(c.GetElementNodeCount(0), 0);
  EXPECT_EQ(c.AddElement(nullptr, ModContourElemKind::Triangle3), 0);
  // Deleting returns 0 the first time and 1 once the number is gone. The deleted node's number 4
  // is reused by the next new node.
  EXPECT_EQ(c.DeleteElement(2), 0);
  EXPECT_EQ(c.DeleteElement(2), 1);
  EXPECT_EQ(c.DeleteNode(4), 0);
  EXPECT_EQ(c.DeleteNode(4), 1);
  EXPECT_EQ(c.AddNode(Point3D(3, 0, 0), 1), 4);  // the deleted node's place is free again
  EXPECT_EQ(c.AddNode(Point3D(2, 0, 0), 1), 3);
}

TEST(Contour, ElementsNamingNoNodeAreRefused) {
  ModContour c;
  for (int k = 0; k < 3; ++k) c.AddNode(Point3D(k, k * k, 0), -1);
  // The bad numbers are INT_MIN, INT_MAX, 4 (past three nodes), 0 and -1, all outside 1..3. Each
  // is refused and no element is stored.
  const std::int32_t bad[][3] = {{1, 2, INT_MIN}, {1, 2, INT_MAX}, {1, 2, 4}, {0, 1, 2}, {-1, 2, 3}};
  for (const auto& nodes : bad) {
    EXPECT_EQ(c.AddElement(nodes, ModContourElemKind::Triangle3), 0) << nodes[0] << " " << nodes[2];
    EXPECT_TRUE(c.elements.empty());
  }
  const std::int32_t good[3] = {3, 1, 2};
  EXPECT_EQ(c.AddElement(good, ModContourElemKind::Triangle3), 1);
  // Only the kind's node count is read: the fourth number is not looked at.
  const std::int32_t line[3] = {1, 3, INT_MIN};
  EXPECT_EQ(c.AddElement(line, ModContourElemKind::Line2), 2);

  // A saved element index damaged to name no node refuses the whole load, a
  // child's as much as the contour's own; the target keeps what it held.
  const std::vector<ModItem> items = c.Save();
  // kind, system, input node count, node count, 3 nodes, element count,
  // the first element's node count, then its indices.
  const std::size_t firstIndex = 1 + c.lcs->Save().size() + 1 + 1 + 3 + 1 + 1;
  ASSERT_EQ(items[firstIndex + 2].IntValue(), 1);
  // Each damaged value is outside the 0-based range 0..2: INT_MAX, 3 (one past the three nodes),
  // -1 and INT_MIN.
  for (const std::int32_t damaged : {INT_MAX, 3, -1, INT_MIN}) {
    std::vector<ModItem> broken = items;
    broken[firstIndex + 2] = ModItem(damaged);
    ModContour target;
    target.AddNode(Point3D(7, 7, 7), -1);
    const std::vector<ModItem> before = target.Save();
    EXPECT_EQ(target.Load(broken, 0), -1) << damaged;
    EXPECT_TRUE(SameItems(target.Save(), before)) << damaged;

    ModContour parent;
    parent.child1 = std::make_unique<ModContour>();
    parent.child1->Load(items, 0);
    std::vector<ModItem> withChild = parent.Save();
    const std::vector<ModItem> own = ModContour().Save();
    // The child's items follow the parent's first child flag.
    const std::size_t childAt = own.size() - 3;
    ASSERT_TRUE(SameItems(std::vector<ModItem>(withChild.begin() + static_cast<std::ptrdiff_t>(childAt) + 1,
                                               withChild.begin() + static_cast<std::ptrdiff_t>(childAt + 1 + items.size())),
                          items));
    // The same element index is damaged inside the child's items. Refusing it fails the parent's
    // whole load, and no child is left attached.
    withChild[childAt + 1 + firstIndex + 2] = ModItem(damaged);
    ModContour other;
    EXPECT_EQ(other.Load(withChild, 0), -1) << damaged;
    EXPECT_EQ(other.child1, nullptr);
  }
  ModContour back;
  ExpectSaveLoadSave(c, back);
  const std::int32_t* numbers = back.GetElementNodes(1);
  ASSERT_NE(numbers, nullptr);
  // After reloading, the buffer reads count 3 and then the 1-based numbers originally given.
  EXPECT_EQ(std::vector<std::int32_t>(numbers, numbers + 4), (std::vector<std::int32_t>{3, 3, 1, 2}));
}

TEST(Contour, CornerCounts) {
  struct Case {
    std::array<std::int32_t, 4> corners;
    std::int16_t want;
  } cases[] = {
      {{2, 0, 1, -1}, 3}, {{0, 1, 1, 2}, 0}, {{0, 5, 1, 2}, 0}, {{0, 1, -1, 2}, 0}, {{0, 1, 2, -7}, 0},
  };
  for (const Case& k : cases) {
    ModContour c;
    for (int i = 0; i < 3; ++i) c.inputNodes.emplace_back(Point3D(i, i * i, 0));
    c.corners = k.corners;
    EXPECT_EQ(c.GetCornerCount(), k.want);
  }
  ModContour four;
  AddInputSquare(four);
  four.corners = {3, 2, 1, 0};
  EXPECT_EQ(four.GetCornerCount(), 4);
}

TEST(Contour, CopyWithFlagTwoKeepsOnlyCounts) {
  ModContour source;
  AddInputSquare(source);
  source.RefitLCS();
  source.AddNode(Point3D(0.5, 0.5, 0), 2);
  source.AddNode(Point3D(0.6, 0.5, 0), 2);
  const std::int32_t line[] = {1, 2};
  source.AddElement(line, ModContourElemKind::Line2);
  source.segments.push_back(std::make_unique<ModSegmentLine>(Point3D()));
  source.corners = {0, 1, 2, 3};
  source.child1 = std::make_unique<ModContour>();

  ModContour target;
  // Mode 2 copies the input nodes and corners but neither nodes, elements, segments nor children.
  // The counts still report the source's 2 nodes and 1 element.
  EXPECT_EQ(source.CopyTo(&target, 2), 1);
  EXPECT_EQ(target.inputNodes.size(), 4u);
  EXPECT_TRUE(target.nodes.empty());
  EXPECT_TRUE(target.elements.empty());
  EXPECT_TRUE(target.segments.empty());
  EXPECT_EQ(target.GetNodeCount(), 2);
  EXPECT_EQ(target.GetElementCount(), 1);
  EXPECT_EQ(target.child1, nullptr);
  EXPECT_EQ(target.GetCornerCount(), 4);

  std::unique_ptr<Mod> clone = source.Clone(0);
  auto* full = dynamic_cast<ModContour*>(clone.get());
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->nodes.size(), 2u);
  EXPECT_EQ(full->segments.size(), 1u);
  EXPECT_NE(full->child1, nullptr);
  // Mode 2 finds node 1 only because the clone rebuilt its finder over the copied nodes.
  EXPECT_EQ(full->AddNode(Point3D(0.5, 0.5, 0), 2), 1);  // caches rebuilt over the copied nodes

  ModTranslate other;
  // CopyTo returns 0 for a target of another class or for the contour itself.
  EXPECT_EQ(source.CopyTo(&other, 0), 0);
  EXPECT_EQ(source.CopyTo(&source, 0), 0);
}

TEST(Contour, PointOnContourAndCollectors) {
  ModContour c;
  AddInputSquare(c);
  // IsPointOnContour checks the input nodes and the added nodes. The perimeter of the unit square
  // is 4.
  EXPECT_TRUE(c.IsPointOnContour(Point3D(1, 1, 0)));  // an input node, before any AddNode
  EXPECT_FALSE(c.IsPointOnContour(Point3D(0.5, 0.5, 0)));
  c.AddNode(Point3D(0.5, 0.5, 0), 2);
  EXPECT_TRUE(c.IsPointOnContour(Point3D(0.5, 0.5, 0)));
  EXPECT_DOUBLE_EQ(c.GetInputPerimeter(), 4.0);

  for (const auto& p : {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0)}) c.AddNode(p, 2);
  const std::int32_t tri[] = {2, 3, 4};
  const std::int32_t line[] = {1, 2};
  c.AddElement(tri, ModContourElemKind::Triangle3);
  c.AddElement(line, ModContourElemKind::Line2);
  std::vector<std::vector<Point3D>> polygons;
  // The line element gives no polygon, so only the triangle is collected. Its three edges plus the
  // line's one make four edges.
  EXPECT_EQ(c.CollectElementPolygons(polygons), 2);
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_EQ(polygons[0].size(), 3u);
  std::vector<Segment3D> edges;
  c.CollectElementEdges(edges);
  EXPECT_EQ(edges.size(), 4u);  // three for the triangle, one for the line
}

TEST(Contour, DuplicatesAndCoincidentNodes) {
  ModContour c;
  for (const auto& p : {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(0, 1, 0)}) c.AddNode(p, 2);
  c.AddNode(Point3D(1, 0, 0), -1);  // a coinciding node 4
  const std::int32_t a[] = {1, 2, 3}, b[] = {3, 1, 2}, d[] = {1, 4, 3};
  c.AddElement(a, ModContourElemKind::Triangle3);
  c.AddElement(b, ModContourElemKind::Triangle3);
  c.AddElement(d, ModContourElemKind::Triangle3);
  // Elements a and b name the same nodes rotated, so one is removed and 2 remain. Merging maps
  // node 4 onto node 2, and d's indices {0,3,2} become {0,1,2}, duplicating a. The next removal
  // leaves 1, while the node list itself keeps all four entries.
  EXPECT_EQ(c.RemoveDuplicateElements(), 2);
  c.MergeCoincidentNodes();
  EXPECT_EQ(c.nodes.size(), 4u);
  EXPECT_EQ(c.elements[1].nodeIndices, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(c.RemoveDuplicateElements(), 1);

  ModContourElem x, y;
  x.nodeIndices = {1, 1, 2};
  y.nodeIndices = {1, 2, 2};
  // {1,1,2} and {1,2,2} use the same node set with different repeats, so they are not the same
  // nodes. Lists of different lengths count as different.
  EXPECT_FALSE(x.SameNodes(y));
  y.nodeIndices = {1, 2};
  EXPECT_TRUE(x.DifferentNodes(y));
}

// An element's node list keeps up to four entries in place and moves to the
// heap beyond: every copy, move and resize across that line keeps the
// entries, and a source moved from is empty and usable.
TEST(Contour, ElementNodeListAcrossItsInlineRoom) {
  ModNodeIndexList grown;
  std::vector<std::int32_t> expected;
  for (std::int32_t k = 0; k < 11; ++k) {
    grown.push_back(10 * k);
    expected.push_back(10 * k);
    EXPECT_EQ(grown, expected) << k;
    const ModNodeIndexList copy(grown);
    EXPECT_EQ(copy, expected) << k;
    // Moving out of a fresh copy checks the move constructor at each size from 1 to 11 entries,
    // across the inline limit of four.
    ModNodeIndexList moved(std::move(ModNodeIndexList(copy)));
    EXPECT_EQ(moved, expected) << k;
  }
  ModNodeIndexList small = {1, 2, 3};
  ModNodeIndexList large = {1, 2, 3, 4, 5, 6, 7, 8};
  small = large;  // inline takes a heap list
  EXPECT_EQ(small, large);
  large = ModNodeIndexList{9, 8};  // heap takes an inline list by move
  EXPECT_EQ(large, (std::vector<std::int32_t>{9, 8}));
  ModNodeIndexList source = {5, 6, 7, 8, 9};
  ModNodeIndexList target = {1};
  target = std::move(source);
  EXPECT_EQ(target, (std::vector<std::int32_t>{5, 6, 7, 8, 9}));
  EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move): a moved-from list is empty
  source.push_back(4);
  EXPECT_EQ(source, (std::vector<std::int32_t>{4}));
  target.resize(2);
  // resize(2) truncates to {5,6}, and resize(6, -1) pads with -1.
  target.resize(6, -1);
  EXPECT_EQ(target, (std::vector<std::int32_t>{5, 6, -1, -1, -1, -1}));
  target.pop_back();
  target.clear();
  EXPECT_TRUE(target.empty());

  // A contour's elements of every kind read back through the interface.
  ModContour c;
  for (int k = 0; k < 8; ++k) c.AddNode(Point3D(k, k * k, 0), -1);
  const std::int32_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Each kind reads only its own node count from the same eight numbers: 3, 8, 4 and 6.
  for (std::int16_t kind : {ModContourElemKind::Triangle3, ModContourElemKind::Quadrilateral8,
                            ModContourElemKind::Quadrilateral4, ModContourElemKind::Triangle6})
    c.AddElement(eight, kind);
  const std::int32_t counts[4] = {3, 8, 4, 6};
  for (std::int32_t e = 1; e <= 4; ++e) {
    ASSERT_EQ(c.GetElementNodeCount(e), counts[e - 1]);
    const std::int32_t* nodes = c.GetElementNodes(e);
    for (std::int32_t k = 1; k <= counts[e - 1]; ++k) EXPECT_EQ(nodes[k], k) << e;
  }
}

TEST(Contour, NodeFinderFollowsTheTolerance) {
  ModContour c;
  for (int k = 0; k < 3; ++k) c.AddNode(Point3D(k, 0, 0), 2);
  ModContourNodeFinder& f = *c.nodeFinder;
  EXPECT_EQ(f.GetNodeCount(), 3);
  EXPECT_TRUE(f.NodeExists(2));
  ExpectNear(f.GetNodePoint(1), Point3D(0, 0, 0));
  const double before = f.GetTolerance();
  // The finder's tolerance follows the global geometry tolerance: 1e-3 gives 0.1, and setting
  // 1e-10 brings back the starting value.
  ASSERT_TRUE(SetGeomTolerance(1e-3));
  EXPECT_EQ(f.GetTolerance(), 0.1);
  ASSERT_TRUE(SetGeomTolerance(1e-10));
  EXPECT_EQ(f.GetTolerance(), before);
  std::unique_ptr<RSimpleStorage> storage(f.CreateStorage());
  ASSERT_NE(dynamic_cast<RVectorStorage*>(storage.get()), nullptr);
  // The storage the finder creates is empty, so First answers -1.
  EXPECT_EQ(storage->First(), -1);
}

TEST(Contour, SaveLoadSaveIsIdentical) {
  ModContour c;
  AddInputSquare(c, 2.0);
  c.inputNodes[1].dataset.divisionCount = 3;
  c.inputNodes[2].dataset.mark = 2;
  c.RefitLCS();
  for (const auto& p : {Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(2, 2, 0)}) c.AddNode(p, 2);
  const std::int32_t tri[] = {1, 2, 3};
  c.AddElement(tri, ModContourElemKind::Triangle3);
  c.corners = {0, 1, 2, 3};
  c.child1 = std::make_unique<ModContour>();
  c.child1->inputNodes.emplace_back(Point3D(5, 5, 5));
  c.child2 = std::make_unique<ModContour>();

  // The items in their order: kind, the system's items, the input nodes
  // with their datasets, the nodes, the elements (count, then 0-based
  // indices), each child behind its flag, the corners behind their count.
  const std::vector<ModItem> items = c.Save();
  std::size_t at = 0;
  const auto next = [&](ModItemTag tag) -> const ModItem& {
    static const ModItem none;
    if (at >= items.size()) {
      ADD_FAILURE() << "the items end at " << at;
      return none;
    }
    EXPECT_TRUE(items[at].Is(tag)) << "item " << at << " has tag " << items[at].tag;
    return items[at++];
  };
  const auto nested = [&](const std::vector<ModItem>& expected, const char* what) {
    for (const ModItem& e : expected) {
      const ModItem& got = next(static_cast<ModItemTag>(e.tag));
      EXPECT_EQ(std::memcmp(got.value, e.value, sizeof e.value), 0) << what << ", item " << at - 1;
    }
  };
  // 13 is the contour's kind value in the item stream.
  EXPECT_EQ(next(ModItemTag::Int).IntValue(), 13) << "the contour's kind";
  nested(c.lcs->Save(), "the system");
  EXPECT_EQ(next(ModItemTag::Int).IntValue(), 4);
  for (const ModContourNode& n : c.inputNodes) {
    EXPECT_EQ(next(ModItemTag::Point).PointValue().Distance(n.position), 0.0);
    nested(n.dataset.Save(), "an input node's dataset");
  }
  EXPECT_EQ(next(ModItemTag::Int).IntValue(), 3);
  for (const ModContourNode& n : c.nodes) EXPECT_EQ(next(ModItemTag::Point).PointValue().Distance(n.position), 0.0);
  EXPECT_EQ(next(ModItemTag::Int).IntValue(), 1);
  // The element is written as node count 3 followed by 0-based indices.
  for (const std::int32_t v : {3, 0, 1, 2}) EXPECT_EQ(next(ModItemTag::Int).IntValue(), v);
  EXPECT_EQ(next(ModItemTag::Short).ShortValue(), 1);
  nested(c.child1->Save(), "the first child");
  EXPECT_EQ(next(ModItemTag::Short).ShortValue(), 1);
  nested(c.child2->Save(), "the second child");
  // The corner count 4 is followed by the corners 0 to 3, all as shorts.
  for (const std::int16_t v : {4, 0, 1, 2, 3}) EXPECT_EQ(next(ModItemTag::Short).ShortValue(), v);
  EXPECT_EQ(at, items.size()) << "nothing after the corners";

  ModContour back;
  ExpectSaveLoadSave(c, back);
  EXPECT_EQ(back.GetCornerCount(), 4);
  ASSERT_NE(back.child1, nullptr);  // the first child is kept
  EXPECT_EQ(back.child1->inputNodes.size(), 1u);
  EXPECT_EQ(back.inputNodes[1].dataset.divisionCount, 3);
}

// Corners 32768 and 32769 exceed the largest 16-bit value, and they must survive a save and load
// unchanged.
TEST(Contour, CornersBeyondSixteenBitsSurviveSaving) {
  ModContour c;
  for (int i = 0; i < 32770; ++i) c.inputNodes.emplace_back(Point3D(i, 0, 0));
  c.corners = {0, 1, 32768, 32769};
  ModContour back;
  ExpectSaveLoadSave(c, back);
  EXPECT_EQ(back.corners, c.corners);
  EXPECT_EQ(back.GetCornerCount(), 4);
}

TEST(Contour, OldFormatsAndDamagedStreams) {
  ModContour c;
  AddInputSquare(c);
  c.corners = {0, 1, 2, 3};
  const std::vector<ModItem> items = c.Save();
  {
    // Format 8: no child flags and no corners; the items after the elements
    // are not read.
    ModFormatVersionScope v8(8);
    ModContour back;
    // Format 8 stops before the last 7 items: two child flags, the corner count and four corners.
    EXPECT_EQ(back.Load(items, 0), static_cast<std::int32_t>(items.size()) - 7);
    EXPECT_EQ(back.corners[0], -1);
    EXPECT_EQ(back.GetCornerCount(), 0);
  }
  // Every strict prefix of the items is refused with -1, and the target gains no input nodes.
  for (std::size_t n = 0; n < items.size(); ++n) {
    ModContour target;
    EXPECT_EQ(target.Load(ModItemSpan(items.data(), static_cast<std::int32_t>(n)), 0), -1) << n;
    EXPECT_TRUE(target.inputNodes.empty());
  }
  std::vector<ModItem> huge = items;
  // Index 8 is the input-node count: 1 kind item plus the 7 system items come before it. 1 << 30
  // entries cannot be held by the items that follow.
  huge[8] = ModItem(std::int32_t{1 << 30});  // an input-node count the items cannot hold
  ModContour target;
  EXPECT_EQ(target.Load(huge, 0), -1);
  EXPECT_TRUE(target.inputNodes.empty());
}

TEST(Contour, ObjectOfAnotherKindWhereTheSystemBelongs) {
  ModContour c;
  AddInputSquare(c);
  c.lcs->translate.vector = Point3D(0, 0, 4);
  const std::vector<ModItem> items = c.Save();
  // The saved system takes 7 items. withSystem splices a replacement between the kind and the
  // rest.
  constexpr std::size_t kSystemItems = 7;
  const auto withSystem = [&](const std::vector<ModItem>& system) {
    std::vector<ModItem> v{items[0]};
    v.insert(v.end(), system.begin(), system.end());
    v.insert(v.end(), items.begin() + 1 + kSystemItems, items.end());
    return v;
  };

  // A translation in its place is read past; the contour takes a default
  // system and reads the rest.
  const std::vector<ModItem> translated = withSystem(ModTranslate(Point3D(1, 2, 3)).Save());
  ModContour back;
  EXPECT_EQ(back.Load(translated, 0), static_cast<std::int32_t>(translated.size()));
  ASSERT_NE(back.lcs, nullptr);
  const auto& system = *back.lcs;
  EXPECT_EQ(typeid(system), typeid(ModLCS));
  EXPECT_TRUE(SameItems(back.lcs->Save(), ModLCS().Save()));
  EXPECT_EQ(back.inputNodes.size(), 4u);

  // Items that no class accepts leave the contour's next field unknown: the
  // contour is refused and keeps its own system.
  std::vector<ModItem> zeroScale = ModLCS().Save();
  // Item 2 of the default system is replaced. The unknown kind 99 and this altered system are both
  // refused, and the target keeps its own translation of (5, 5, 5).
  zeroScale[2] = ModItem(Point3D(0, 1, 1));
  for (const std::vector<ModItem>& system : {std::vector<ModItem>{ModItem(std::int32_t{99})}, zeroScale}) {
    ModContour target;
    target.lcs->translate.vector = Point3D(5, 5, 5);
    EXPECT_EQ(target.Load(withSystem(system), 0), -1);
    ExpectNear(target.lcs->translate.vector, Point3D(5, 5, 5));
    EXPECT_TRUE(target.inputNodes.empty());
  }
}

}  // namespace
