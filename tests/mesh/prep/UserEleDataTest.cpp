#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/UserEleData.h"

namespace {

// The user-line records are values: a copy or an assignment carries every
// field, so an arc stays an arc when its list is copied, grows or gets
// records inserted before it.
TEST(UserEleData, CopiesAndAssignmentsCarryEveryField) {
  UserEleDataN2 arc(Node2(0, 0), Node2(2, 0), 5, 1, 3);
  arc.throughPoint = Node2(1, 1);
  arc.isArc = true;
  const auto expectArc = [](const UserEleDataN2& r, const char* how) {
    EXPECT_TRUE(r.isArc) << how;
    EXPECT_EQ(r.throughPoint.x, 1.0) << how;
    EXPECT_EQ(r.throughPoint.y, 1.0) << how;
    EXPECT_EQ(r.second.x, 2.0) << how;
    EXPECT_EQ(r.source, 5) << how;
    EXPECT_EQ(r.item, 1) << how;
    EXPECT_EQ(r.index, 3) << how;
  };
  std::vector<UserEleDataN2> list{arc};
  for (int k = 0; k < 20; ++k) list.insert(list.begin(), UserEleDataN2(Node2(k, 5), Node2(k, 6), 0, -1, -1));
  const std::vector<UserEleDataN2> copy = list;
  expectArc(copy.back(), "moved along by insertions, then copied");
  EXPECT_FALSE(copy.front().isArc);
  EXPECT_EQ(copy.front().first.x, 19.0);

  // Assignment overwrites every field, the arc flag either way.
  UserEleDataN2 target = copy.front();
  target = arc;
  expectArc(target, "a line assigned an arc");
  target = copy.front();
  EXPECT_FALSE(target.isArc);
  EXPECT_EQ(target.source, 0);
  EXPECT_EQ(target.index, -1);

  const UserEleDataN3 n3(Node3(0, 0, 0), Node3(1, 2, 3), Node3(4, 5, 6), true, -13, 0, 2);
  UserEleDataN3 n3copy;
  n3copy = n3;
  EXPECT_EQ(n3copy.second.z, 3.0);
  EXPECT_EQ(n3copy.throughPoint.z, 6.0);
  EXPECT_TRUE(n3copy.isArc);
  EXPECT_EQ(n3copy.source, -13);
  EXPECT_EQ(n3copy.index, 2);

  const std::vector<UserEleData> lines(3, UserEleData(4, 9, -13, 2, 7));
  EXPECT_EQ(lines[2].first, 4);
  EXPECT_EQ(lines[2].second, 9);
  EXPECT_EQ(lines[2].item, 2);

  // A list of bases may own records: each is destroyed as what it is.
  std::vector<std::unique_ptr<UserEleDataBas>> owned;
  owned.push_back(std::make_unique<UserEleDataN3>(n3));
  owned.push_back(std::make_unique<UserEleDataN2>(arc));
  EXPECT_EQ(owned[0]->source, -13);
  EXPECT_EQ(owned[1]->index, 3);
}

}  // namespace
