// Node-list command geometry, the element-array operations, the empty
// callback and the segment lists.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "mesh/engines/ElementArray.h"
#include "mesh/engines/EngineCallbacks.h"
#include "mesh/engines/EngineNodeList.h"
#include "mesh/engines/MeshSmoothing.h"
#include "mesh/engines/SegmentLists.h"

namespace {

constexpr double kPi = std::numbers::pi;

// ArcCommandSweep gives a signed sweep: positive is counter-clockwise, and the flag picks the long
// way, which is the short sweep minus 2π with its sign flipped.
TEST(EngineNodeList, ArcSweepTakesTheShortOrTheLongWayInTheTurnOfTheNodes) {
  const Point2D c{0, 0};
  // Quarter circle counter-clockwise from (1, 0) to (0, 1).
  EXPECT_NEAR(ArcCommandSweep(c, {1, 0}, {0, 1}, false), kPi / 2, 1e-12);
  // The long way round: π/2 − 2π = −3π/2.
  EXPECT_NEAR(ArcCommandSweep(c, {1, 0}, {0, 1}, true), -3 * kPi / 2, 1e-12);
  // Clockwise quarter: the sweep is negated.
  EXPECT_NEAR(ArcCommandSweep(c, {1, 0}, {0, -1}, false), -kPi / 2, 1e-12);
  // The long way round: −π/2 + 2π = 3π/2.
  EXPECT_NEAR(ArcCommandSweep(c, {1, 0}, {0, -1}, true), 3 * kPi / 2, 1e-12);
  // An arc back to its own start is a half circle.
  EXPECT_NEAR(ArcCommandSweep(c, {1, 0}, {1, 0}, false), kPi, 1e-12);
  // TurnAbout turns the second point about the first, so the offset (1, 0) from (1, 1) becomes (0,
  // 1), which gives (1, 2).
  const Point2D p = TurnAbout({1, 1}, {2, 1}, kPi / 2);
  EXPECT_NEAR(p.x, 1, 1e-12);
  EXPECT_NEAR(p.y, 2, 1e-12);
}

// The answer is 1 when something was removed and 0 when nothing was. The count shrinks from 5 to
// 3, and the freed tail slots are zeroed.
TEST(ElementArray, RemovesDuplicatesKeepingFirstOccurrencesInOrder) {
  std::int32_t a[] = {5, 3, 5, 7, 3};
  std::int32_t n = 5;
  EXPECT_EQ(RemoveDuplicateElements(a, &n, sizeof(std::int32_t), CompareIntValues), 1);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(std::vector<std::int32_t>(a, a + 5), (std::vector<std::int32_t>{5, 3, 7, 0, 0}));
  // A second pass over the already unique array finds nothing, so it answers 0.
  EXPECT_EQ(RemoveDuplicateElements(a, &n, sizeof(std::int32_t), CompareIntValues), 0);
}

TEST(ElementArray, EditsMoveTheRestAndZeroTheFreedSlot) {
  std::int32_t a[6] = {1, 2, 3, 4};
  std::int32_t n = 4;
  const std::int32_t key = 3;
  // FindElement answers a 0-based index, here 2 for the key 3.
  EXPECT_EQ(FindElement(a, n, &key, sizeof key, CompareIntValues), 2);
  // Index 4 equals the count, so it is out of range: the call answers −1 and leaves the array
  // alone.
  EXPECT_EQ(RemoveElementAt(a, &n, 4, sizeof key), -1);
  EXPECT_EQ(RemoveElementAt(a, &n, 0, sizeof key), 0);
  // The items after slot 0 move down, and the slot freed at the end is zeroed.
  EXPECT_EQ(std::vector<std::int32_t>(a, a + 4), (std::vector<std::int32_t>{2, 3, 4, 0}));
  const std::int32_t nine = 9;
  InsertElementAt(a, &n, 1, &nine, sizeof nine);
  EXPECT_EQ(std::vector<std::int32_t>(a, a + n), (std::vector<std::int32_t>{2, 9, 3, 4}));
  // The match is taken out, and the count drops from 4 to 3, leaving 2, 3, 4.
  EXPECT_EQ(RemoveMatchingElements(a, &n, &nine, sizeof nine, CompareIntValues), 1);
  EXPECT_EQ(n, 3);
  ShiftElements(a + 1, 2, -1, sizeof nine);  // 3, 4 move down over 2
  // The slot that the shift vacates is zeroed, not left holding a copy of 4.
  EXPECT_EQ(std::vector<std::int32_t>(a, a + 3), (std::vector<std::int32_t>{3, 4, 0}));
  std::int32_t scratch;
  // The scratch buffer must hold one element; it is used for the swaps.
  ReverseElements(a, 3, &scratch, sizeof scratch);
  EXPECT_EQ(std::vector<std::int32_t>(a, a + 3), (std::vector<std::int32_t>{0, 4, 3}));
}

// A cancel callback that answers 1 on every poll.
std::int16_t AlwaysStop() { return 1; }

TEST(MeshSmoothing, RecordsSortByNodeAndAreFoundByHalving) {
  std::vector<SmoothNodeRecord> records(5);
  const std::int32_t nodes[] = {40, 7, 19, 3, 25};
  for (int i = 0; i < 5; ++i) {
    records[i].node = nodes[i];
    // x is tagged as half the node number, so a record found after the sort can be checked as
    // having moved whole.
    records[i].x = nodes[i] * 0.5;
  }
  SortSmoothRecords(records.data(), 5);
  for (int i = 0; i + 1 < 5; ++i) EXPECT_LT(records[i].node, records[i + 1].node);
  for (std::int32_t n : nodes) {
    const std::int32_t at = FindSmoothRecord(records.data(), 5, n);
    ASSERT_GE(at, 0);
    EXPECT_EQ(records[at].x, n * 0.5);  // the record moved whole
  }
  // Node 20 lies between stored numbers, and a count of 0 searches nothing; both answer −1.
  EXPECT_EQ(FindSmoothRecord(records.data(), 5, 20), -1);
  EXPECT_EQ(FindSmoothRecord(records.data(), 0, 3), -1);
}

TEST(EngineCallbacks, EmptySlotsAnswerZeroAndAFilledCancelSlotAnswersItself) {
  // NoCallback and a null slot both count as not cancelled.
  EXPECT_EQ(EngineCancelled(NoCallback), 0);
  EXPECT_EQ(EngineCancelled(nullptr), 0);
  EXPECT_EQ(EngineCancelled(&AlwaysStop), 1);
  EngineAddNodeFn add = NoCallback;
  EXPECT_TRUE(IsEmptyCallback(add));
  // The empty callback, put in an add-node slot, creates nothing and answers 0.
  EXPECT_EQ(add(1, 2, 1), 0);
  EXPECT_EQ(EngineDrawLine(EngineDrawLineFn{NoCallback}, 0, 0, 1, 1), 0);
  EXPECT_EQ(NoMidsideNodeLookup(1, 2, 1), 0);
}

// The segment lists are global state, so the test clears them at its end to keep them out of later
// tests.
TEST(SegmentLists, UserSegmentsMatchEitherOrderAndConstraintsAreSeparate) {
  const std::vector<UserEleData> user = {UserEleData(3, 7, 0, -1, -1)};
  EmiSetUserSegments(user);
  const std::vector<ConstraintSegment> constraints = {{Node3(0, 0, 0), Node3(1, 0, 0)}};
  EmiSetConstraintSegments(constraints, 1);
  // The pair is matched in either order.
  EXPECT_TRUE(IsUserSegment(7, 3));
  EXPECT_TRUE(IsUserSegment(3, 7));
  EXPECT_FALSE(IsUserSegment(3, 4));
  // With a null flag pointer the call only answers the stored list.
  const std::vector<ConstraintSegment>* list = EmiGetConstraintSegments(nullptr);
  ASSERT_EQ(list->size(), 1u);
  // The flag starts at −5 so the check shows that the call overwrote it with the value given to
  // the setter.
  std::int32_t flag = -5;
  EmiGetConstraintSegments(&flag);
  EXPECT_EQ(flag, 1);
  EmiSetUserSegments({});
  EmiSetConstraintSegments({}, 0);
}

}  // namespace
