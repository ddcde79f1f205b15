// The kept piece index misses nothing: after random additions and removals
// of pieces of mixed sizes (tiny, long, not finite), every box query reports
// every held piece whose margin-grown box meets the box, and every row
// reports every held row piece spanning its height; ids stay stable.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <set>

#include "ModelTestSupport.h"
#include "model/PieceIndex.h"

namespace {

TEST(ModelPieceIndex, QueriesFindEveryPieceAfterAddsAndRemovals) {
  const unsigned seed = TestSeed(5959);
  std::printf("seed %u\n", seed);
  std::mt19937 rng(seed);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const double offset = round % 3 == 0 ? 1e6 : 0.0;
    auto piece = [&](int owner) {
      const double x = offset + uniform(-100, 100), y = offset + uniform(-100, 100);
      const int kind = static_cast<int>(rng() % 20);
      const double len = kind == 0 ? 150 : kind == 1 ? 0 : uniform(1e-3, 1);
      const double a = uniform(0, 6.3);
      GridSegment s{x, y, x + len * std::cos(a), y + len * std::sin(a), owner};
      if (kind == 2 && round % 2) s.x2 = std::nan("");
      return s;
    };
    std::vector<GridSegment> first;
    std::vector<bool> rows;
    for (int i = 0; i < 400; ++i) {
      first.push_back(piece(i));
      rows.push_back(i % 3 != 0);
    }
    PieceIndex index;
    index.Build(first, rows);
    std::set<uint32_t> held;
    for (uint32_t i = 0; i < first.size(); ++i) held.insert(i);
    std::vector<bool> isRow = rows;
    for (int step = 0; step < 400; ++step) {
      if (rng() % 2 && !held.empty()) {
        auto it = held.begin();
        std::advance(it, rng() % held.size());
        index.Remove(*it);
        held.erase(it);
      } else {
        const bool row = rng() % 2;
        const uint32_t id = index.Add(piece(1000 + step), row);
        EXPECT_FALSE(held.count(id));
        held.insert(id);
        if (isRow.size() <= id) isRow.resize(id + 1);
        isRow[id] = row;
      }
      if (step % 50 == 49) index.Relayout();
    }
    for (uint32_t id : held) EXPECT_TRUE(index.Holds(id));
    EXPECT_EQ(index.Count(), held.size());
    for (int q = 0; q < 100; ++q) {
      const double x = offset + uniform(-120, 120), y = offset + uniform(-120, 120);
      const double w = q % 2 ? 0 : uniform(0, 5), h = q % 2 ? 0 : uniform(0, 5);
      std::set<uint32_t> found;
      index.AnyNear(x, y, x + w, y + h, [&](uint32_t id) {
        found.insert(id);
        return false;
      });
      std::set<uint32_t> spanning;
      index.Row(y, [&](uint32_t id) { spanning.insert(id); });
      for (uint32_t id : held) {
        const GridSegment& s = index.Segment(id);
        const double m = SegmentGrid::Margin(s);
        const bool meets = std::min(s.x1, s.x2) - m <= x + w && std::max(s.x1, s.x2) + m >= x &&
                           std::min(s.y1, s.y2) - m <= y + h && std::max(s.y1, s.y2) + m >= y;
        if (meets) EXPECT_TRUE(found.count(id)) << "piece " << id;
        const bool spans = std::min(s.y1, s.y2) <= y && y <= std::max(s.y1, s.y2);
        if (isRow[id] && spans) EXPECT_TRUE(spanning.count(id)) << "row piece " << id;
      }
      for (uint32_t id : found) EXPECT_TRUE(held.count(id));
    }
  }
}

}  // namespace
