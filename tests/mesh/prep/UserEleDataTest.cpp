#include <vector>

#include <gtest/gtest.h>

#include "geometry/UserEleData.h"

namespace {
TEST(UserEleData, DefaultsAndCopies) {
  const UserEleData d;
  EXPECT_EQ(d.first, 0);
  EXPECT_EQ(d.second, 0);
  EXPECT_EQ(d.source, 0);
  EXPECT_EQ(d.item, -1);
  EXPECT_EQ(d.index, -1);
  // An arc stays an arc when a list is copied or grows.
  std::vector<UserEleDataN2> list;
  UserEleDataN2 arc(Node2(0, 0), Node2(2, 0), 5, 1, 3);
  arc.throughPoint = Node2(1, 1);
  arc.isArc = true;
  list.push_back(arc);
  list.insert(list.begin(), UserEleDataN2(Node2(5, 5), Node2(6, 6), 0, -1, -1));
  const std::vector<UserEleDataN2> copy = list;
  EXPECT_TRUE(copy[1].isArc);
  EXPECT_EQ(copy[1].throughPoint.y, 1.0);
  EXPECT_EQ(copy[1].source, 5);
  EXPECT_FALSE(copy[0].isArc);
  const UserEleDataN3 n3(Node3(0, 0, 0), Node3(1, 2, 3), Node3(4, 5, 6), true, -13, 0, 2);
  EXPECT_EQ(n3.second.z, 3.0);
  EXPECT_TRUE(n3.isArc);
  EXPECT_EQ(n3.source, -13);
  // Through the base: the virtual destructor lets lists of bases own records.
  const UserEleDataBas* base = &copy[1];
  EXPECT_EQ(base->index, 3);
}
}  // namespace
