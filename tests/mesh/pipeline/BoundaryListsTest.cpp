/*
 * Exercises the boundary-list helpers on small literal lists. AddEngineList closes a list and
 * registers it in a WorkingListSet along with its node count. BuildBoundaryArrays copies the set
 * into allocated arrays, which FreeBoundaryArrays releases and sets to null. RemoveRepeatedNodes
 * compacts lists in place.
 */
#include "mesh/pipeline/BoundaryLists.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(BoundaryLists, AddEngineListCountsNodesAndDivisionsAndClosesTheList) {
  struct Case { std::vector<std::int32_t> in, out; std::int32_t count; };
  // A count is nodes plus divisions: {5,-2,3,6} gives 2 + 3 = 5. A pair with count 0, a negative
  // count, or a trailing -2 with no count is dropped.
  const Case cases[] = {
      {{5, -2, 0, 6}, {5, 6, 0}, 2},
      {{5, -2, 3, 6}, {5, -2, 3, 6, 0}, 5},
      {{5, 6, 0}, {5, 6, 0}, 2},
      {{5, -2, -4, 6, 0}, {5, 6, 0}, 2},
      {{5, -3, 6, -9, 0}, {5, -3, 6, -9, 0}, 3},
      {{5, -2}, {5, 0}, 1},
  };
  for (const Case& c : cases) {
    WorkingListSet set;
    std::vector<std::int32_t> list = c.in;
    AddEngineList(set, list);
    EXPECT_EQ(list, c.out);
    ASSERT_EQ(set.counts.size(), 1u);
    EXPECT_EQ(set.counts[0], c.count);
    // The set points at the vector's own storage, so the vector must stay alive and must not be
    // resized while the set is used.
    EXPECT_EQ(set.lists[0], list.data());
  }
}

TEST(BoundaryLists, ArraysCopyTheListsWithRoomForTheirNodes) {
  WorkingListSet set;
  std::vector<std::int32_t> a = {5, -2, 3, 6};
  std::vector<std::int32_t> empty;
  AddEngineList(set, a);
  AddEngineList(set, empty);
  // An empty list is registered as a null pointer with count 0.
  EXPECT_EQ(set.lists[1], nullptr);
  EXPECT_EQ(set.counts[1], 0);

  std::int32_t** lists = nullptr;
  std::int32_t* counts = nullptr;
  ASSERT_EQ(BuildBoundaryArrays(&lists, &counts, set), BoundaryArraysResult::Ok);
  EXPECT_EQ(counts[0], 5);
  EXPECT_EQ(counts[1], 0);
  EXPECT_EQ(std::vector<std::int32_t>(lists[0], lists[0] + 6), (std::vector<std::int32_t>{5, -2, 3, 6, 0, 0}))
      << "max(5 items, 5 nodes) + 1 entries";
  // The null list still gets an array, holding a lone 0.
  EXPECT_EQ(lists[1][0], 0);
  FreeBoundaryArrays(&lists, &counts, 2);
  EXPECT_EQ(lists, nullptr);
  EXPECT_EQ(counts, nullptr);
}

TEST(BoundaryLists, ManyListsKeepTheirOwnIndices) {
  // More lists than a 16-bit index holds.
  WorkingListSet set;
  // 40000 lists pass the 32767 limit of a 16-bit index; list 32768 is checked just past that
  // limit.
  std::vector<std::vector<std::int32_t>> store(40000);
  for (std::size_t i = 0; i < store.size(); ++i) {
    store[i] = {static_cast<std::int32_t>(i + 1), 0};
    AddEngineList(set, store[i]);
  }
  std::int32_t** lists = nullptr;
  std::int32_t* counts = nullptr;
  ASSERT_EQ(BuildBoundaryArrays(&lists, &counts, set), BoundaryArraysResult::Ok);
  EXPECT_EQ(lists[39999][0], 40000);
  EXPECT_EQ(lists[32768][0], 32769);
  FreeBoundaryArrays(&lists, &counts, 40000);
}

TEST(BoundaryLists, RepeatedNodesAndTheReturnToTheFirstAreRemoved) {
  struct Case { std::vector<std::int32_t> in, out; std::int32_t count, left; };
  // {1,2,2,3,1,0} with count 5 keeps 1,2,3: the repeated 2 and the return to 1 are removed, and
  // the count falls to 3. A -2 pair stays, and only the node count drops.
  const Case cases[] = {
      {{1, 2, 2, 3, 1, 0}, {1, 2, 3, 0}, 5, 3},
      {{1, 2, 3, 0}, {1, 2, 3, 0}, 3, 3},
      {{4, 4, 4, 0}, {4, 0}, 3, 1},
      {{1, -2, 3, 1, 0}, {1, -2, 3, 0}, 5, 4},
      {{0}, {0}, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::int32_t> list = c.in;
    std::int32_t* lists[] = {list.data()};
    std::int32_t counts[] = {c.count};
    RemoveRepeatedNodes(1, counts, lists);
    // RemoveRepeatedNodes compacts in place and leaves the old tail, so only the kept prefix is
    // compared.
    list.resize(c.out.size());
    EXPECT_EQ(list, c.out);
    EXPECT_EQ(counts[0], c.left);
  }
}

}  // namespace
