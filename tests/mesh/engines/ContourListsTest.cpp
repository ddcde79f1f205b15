// Node-list expansion into the contour tables, contour preparation and the
// boundary list edits.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EngineListFixture.h"
#include "EngineTestStore.h"
#include "mesh/engines/BoundaryListEdits.h"
#include "mesh/engines/ContourTables.h"
#include "mesh/engines/EngineState.h"

namespace {

// These adapters forward to the engine bridge so they can be passed as plain function pointers.
// AddNode takes denormalized coordinates; GetNode reads normalized ones.
std::int32_t AddNode(double x, double y, std::int16_t f) { return EngineGetBridge().addNodeDenormalized(x, y, f); }
std::int16_t GetNode(std::int32_t n, double* x, double* y) { return EngineGetBridge().getNodeNormalized(n, x, y); }
// Installed as the contour cancel callback, returning 1 makes the expansion stop with code -2.
std::int16_t AlwaysStop() { return 1; }

// Holds the status code of the open and fill calls, and on success the first count records of
// contour table 0. Row stays empty whenever code is not 0.
struct Expanded {
  std::int16_t code;
  std::vector<EngineNodeRecord> row;
};

// Puts the items only in list 0 of a five-list set. Fill runs only if OpenContourTables returned
// 0, and the row is copied only if fill also returned 0, so the first failing code is the one
// reported.
Expanded ExpandContour(const std::vector<std::int32_t>& items, std::int32_t count, std::int16_t type = 3) {
  TestListSet set({items, {}, {}, {}, {}}, {count, 0, 0, 0, 0});
  ContourTables t;
  Expanded e{t.OpenContourTables(5, set.counts(), type), {}};
  if (e.code == 0) e.code = t.FillContourTables(5, set.counts(), set.lists(), type, &AddNode, &GetNode);
  if (e.code == 0) e.row.assign(t.GetContourTable()[0].begin(), t.GetContourTable()[0].begin() + count);
  return e;
}

TEST(ContourTables, DivisionCommandsStopAtTheCount) {
  EngineTestStore s;
  const std::int32_t a = s.Add(0, 0), b = s.Add(4, 0), c = s.Add(4, 4);
  // 10, 20, -2, 3 with count 5: the three nodes on the closing segment from
  // b back to a, and a is not produced again.
  Expanded five = ExpandContour({a, b, -2, 3, 0}, 5);
  ASSERT_EQ(five.code, 0);
  EXPECT_EQ(five.row[0].node, a);
  EXPECT_EQ(five.row[1].node, b);
  // With a at x = 0 and b at x = 4, three evenly spaced nodes walking from b back to a fall at x =
  // 3, 2, 1. Their sequence numbers carry on from a and b as 3, 4, 5.
  const double xs[] = {3, 2, 1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(s.Node(five.row[2 + i].node).x, xs[i]);
    EXPECT_EQ(five.row[2 + i].sequence, 3 + i);
  }
  // A sixth slot leaves room for the contour to close on a again.
  Expanded six = ExpandContour({a, b, -2, 3, 0}, 6);
  ASSERT_EQ(six.code, 0);
  EXPECT_EQ(six.row[5].node, a);

  struct Bad {
    std::vector<std::int32_t> items;
    std::int32_t count;
    std::int16_t code;
  } bad[] = {{{a, -2, 0, b, 0}, 3, 7}, {{a, -1, 0, 2, b, 0}, 4, 16}, {{a, -3, 1, b, 0}, 3, 13}, {{a, b, 999, 0}, 3, 9}};
  for (const Bad& x : bad) EXPECT_EQ(ExpandContour(x.items, x.count).code, x.code);
  (void)c;
}

TEST(ContourTables, ArcsAndCirclesTurnAboutTheirCentre) {
  EngineTestStore s;
  const std::int32_t centre = s.Add(0, 0), p = s.Add(1, 0), q = s.Add(0, 1);
  // Quarter arc p -> q the short way with one node: at 45 degrees.
  Expanded arc = ExpandContour({p, -1, centre, 1, q, 0}, 3);
  ASSERT_EQ(arc.code, 0);
  EXPECT_NEAR(s.Node(arc.row[1].node).x, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(s.Node(arc.row[1].node).y, std::sqrt(0.5), 1e-12);
  // A full circle of 4 nodes through p, counter-clockwise in list 0.
  Expanded circle = ExpandContour({-6, centre, 3, p, 0}, 4);
  ASSERT_EQ(circle.code, 0);
  // The first circle node is p turned a quarter turn about the centre, (0, 1), and the fourth
  // entry comes back to p.
  EXPECT_NEAR(s.Node(circle.row[0].node).y, 1.0, 1e-12);
  EXPECT_EQ(circle.row[3].node, p);
}

TEST(ContourTables, CountsAreCheckedByElementType) {
  struct Case {
    std::int32_t count;
    std::int16_t type;
    std::int16_t code;
  } cases[] = {{8, 1, 0}, {7, 1, 12}, {4, 1, 12}, {2, 3, 11}, {3, 3, 0}, {4, 2, 18}};
  for (const Case& c : cases) {
    std::vector<std::int32_t> counts = {c.count, 0, 0, 0, 0};
    ContourTables t;
    EXPECT_EQ(t.OpenContourTables(5, counts.data(), c.type), c.code) << c.count << " " << c.type;
  }
  std::vector<std::int32_t> four = {3, 0, 0, 0};
  ContourTables t;
  // Only four lists instead of five gives 10, whatever the counts.
  EXPECT_EQ(t.OpenContourTables(4, four.data(), 3), 10);

  EngineTestStore s;
  std::vector<std::int32_t> items;
  // These are eight nodes on the unit circle at steps of about pi/4.
  for (int i = 0; i < 8; ++i) items.push_back(s.Add(std::cos(i * 0.785398), std::sin(i * 0.785398)));
  TestListSet set({items, {}, {}, {}, {}});
  ASSERT_EQ(t.OpenContourTables(5, set.counts(), 1), 0);
  ASSERT_EQ(t.FillContourTables(5, set.counts(), set.lists(), 1, &AddNode, &GetNode), 0);
  // For type 1 the corner table keeps every second node, so entry 3 is items[6] with sequence 4,
  // while the full table keeps all eight.
  EXPECT_EQ(t.GetContourTable()[0][3].node, items[6]);   // corners only
  EXPECT_EQ(t.GetContourTable()[0][3].sequence, 4);
  EXPECT_EQ(t.GetContourFullTable()[0][7].node, items[7]);
}

TEST(ContourTables, TheCancelSlotStopsTheExpansion) {
  EngineTestStore s;
  const std::int32_t a = s.Add(0, 0), b = s.Add(1, 0), c = s.Add(0, 1);
  EmiSetContourCancel(&AlwaysStop);
  EXPECT_EQ(ExpandContour({a, b, c, 0}, 3).code, -2);
  // The cancel slot is global state, so it is reset here. Otherwise every later expansion would
  // stop.
  EmiSetContourCancel(NoCallback);
  EXPECT_EQ(ExpandContour({a, b, c, 0}, 3).code, 0);
}

TEST(BoundaryListEdits, DivisionPairsAreDropped) {
  TestListSet set({{1, 2, -2, 3, 4, 0}, {}, {}, {}, {}}, {6, 0, 0, 0, 0});
  // The -2 item and its value 3 are removed together, leaving 1, 2, 4 with a 0 terminator at index
  // 3.
  EXPECT_EQ(DropSegmentCommands(5, set.counts(), set.lists()), 0);
  EXPECT_EQ(set.List(0), (std::vector<std::int32_t>{1, 2, 4}));
  EXPECT_EQ(set.lists()[0][3], 0);
}

TEST(BoundaryListEdits, LongEdgesSplitAndMidsideNodesAlternate) {
  EngineTestStore s;
  // Splitting and midside insertion create and read nodes through these callbacks. They are reset
  // at the end so other tests see none.
  EmiSetBoundaryCallbacks(&AddNode, &GetNode, nullptr);
  const std::int32_t a = s.Add(0, 0), b = s.Add(2.9, 0), c = s.Add(2.9, 1.99);
  TestListSet set({{a, b, c}, {}, {}, {}, {}});
  ASSERT_EQ(SplitLongBoundaryEdges(5, set.counts(), set.lists(), 1.0), 0);
  // a-b (2.9): one node at the middle; b-c (1.99): none; c-a (3.5): two.
  const std::vector<std::int32_t> split = set.List(0);
  ASSERT_EQ(split.size(), 6u);
  EXPECT_DOUBLE_EQ(s.Node(split[1]).x, 1.45);
  EXPECT_EQ(split[2], b);
  EXPECT_EQ(split[3], c);
  // The two nodes on c-a split it into thirds from c at (2.9, 1.99), so the first lies at x = 2.9
  // * 2 / 3.
  EXPECT_NEAR(s.Node(split[4]).x, 2.9 * 2 / 3, 1e-12);

  TestListSet tri({{a, b, c}, {}, {}, {}, {}});
  // One node goes in the middle of each edge, so the corners move to even positions.
  ASSERT_EQ(InsertMidsideNodes(5, tri.counts(), tri.lists()), 0);
  const std::vector<std::int32_t> full = tri.List(0);
  ASSERT_EQ(full.size(), 6u);
  EXPECT_EQ(full[0], a);
  EXPECT_EQ(full[2], b);
  EXPECT_EQ(full[4], c);
  EXPECT_DOUBLE_EQ(s.Node(full[5]).x, 1.45);  // between c and a
  EXPECT_DOUBLE_EQ(s.Node(full[5]).y, 0.995);
  EmiSetBoundaryCallbacks(NoCallback, NoCallback, nullptr);
}

TEST(BoundaryListEdits, NodeListsLoseTheirContourNodes) {
  TestListSet set({{1, 2, 3, 4}, {5, 2}, {6}, {3, 4}, {7}});
  // Nodes found in list 0 are removed from the other lists. List 3, holding only 3 and 4, ends up
  // empty, with a null pointer and count 0.
  ASSERT_EQ(DropContourNodes(5, set.counts(), set.lists()), 0);
  EXPECT_EQ(set.List(1), (std::vector<std::int32_t>{5}));
  EXPECT_EQ(set.List(2), (std::vector<std::int32_t>{6}));
  EXPECT_EQ(set.lists()[3], nullptr);
  EXPECT_EQ(set.counts()[3], 0);
  // Searched over the first four lists, node 7, held only in list 4, gives -1, while node 6 gives
  // 0.
  EXPECT_EQ(ListHasNode(set.counts(), set.lists(), 4, 7), -1);
  EXPECT_EQ(ListHasNode(set.counts(), set.lists(), 4, 6), 0);
}

}  // namespace
