// The kept piece index misses nothing: after random additions and removals
// of pieces of mixed sizes (tiny, long, not finite), every box query reports
// every held piece whose margin-grown box meets the box, and every row
// reports every held row piece spanning its height; ids stay stable. A query
// near a segment, of this index and of SegmentGrid, finds every piece the
// segment meets, whichever way round the segment is given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <set>

#include "ModelTestSupport.h"
#include "model/PieceIndex.h"
#include "model/SegmentContact.h"
#include "model/SegmentGrid.h"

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

// Tiny pieces (small cells, so queries test exact boxes) around query
// segments of every direction; beside each segment's ends and middle, a piece
// whose end lies 0.2 to 1 touching bands away, in a direction all round. Each
// query, with the segment given either way round, reports every piece the
// segment touches or crosses.
template <class Index>
void ExpectNearQueriesFindContacts(const char* name, std::mt19937& rng, double scale,
                                   double offset, void (*build)(Index&, std::vector<GridSegment>)) {
  SCOPED_TRACE(testing::Message() << name << ", scale " << scale << ", offset " << offset);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  std::vector<GridSegment> pieces, queries;
  for (int q = 0; q < 60; ++q) {
    const double x = uniform(-100, 100), y = uniform(-100, 100);
    const double len = uniform(1, 50), a = uniform(0, 2 * std::numbers::pi);
    const GridSegment s{x, y, x + len * std::cos(a), y + len * std::sin(a), 0};
    queries.push_back(s);
    for (double t : {0.0, 0.5, 1.0}) {
      const double px = s.x1 + t * (s.x2 - s.x1), py = s.y1 + t * (s.y2 - s.y1);
      const double small = uniform(1e-3, 1e-2), band = 1e-6 * small;
      const double d = uniform(0.2, 1) * band, b = uniform(0, 2 * std::numbers::pi);
      const double ex = px + d * std::cos(b), ey = py + d * std::sin(b);
      const double c = uniform(0, 2 * std::numbers::pi);
      pieces.push_back(GridSegment{ex, ey, ex + small * std::cos(c), ey + small * std::sin(c), 1});
    }
  }
  for (int i = 0; i < 3000; ++i) {
    const double x = uniform(-100, 100), y = uniform(-100, 100), a = uniform(0, 2 * std::numbers::pi);
    pieces.push_back(GridSegment{x, y, x + 1e-3 * std::cos(a), y + 1e-3 * std::sin(a), 2});
  }
  auto place = [&](GridSegment s) {
    s.x1 = offset + scale * s.x1, s.y1 = offset + scale * s.y1;
    s.x2 = offset + scale * s.x2, s.y2 = offset + scale * s.y2;
    return s;
  };
  for (GridSegment& p : pieces) p = place(p);
  Index index;
  build(index, pieces);
  int touching = 0;
  for (const GridSegment& raw : queries) {
    const GridSegment s = place(raw);
    for (const GridSegment& q : {s, GridSegment{s.x2, s.y2, s.x1, s.y1, 0}}) {
      std::set<uint32_t> found;
      index.AnyNearSegment(q, [&](uint32_t id) {
        found.insert(id);
        return false;
      });
      for (uint32_t id = 0; id < pieces.size(); ++id) {
        const GridSegment& p = pieces[id];
        if (ContactOfSegments(q.x1, q.y1, q.x2, q.y2, p.x1, p.y1, p.x2, p.y2) == SegmentContact::kApart)
          continue;
        touching += p.owner == 1;
        EXPECT_TRUE(found.count(id)) << "piece " << id << " beside (" << q.x1 << ", " << q.y1
                                     << ") - (" << q.x2 << ", " << q.y2 << ")";
      }
    }
  }
  // Most of the aimed pieces touch (some lie beyond a segment's end).
  EXPECT_GT(touching, 200);
}

TEST(ModelPieceIndex, NearSegmentQueriesFindEveryContactEitherWayRound) {
  const unsigned seed = TestSeed(6363);
  std::printf("seed %u\n", seed);
  std::mt19937 rng(seed);
  for (auto [scale, offset] : {std::pair{1.0, 0.0}, {1e-3, 0.0}, {1e3, 0.0}, {1.0, 1e6}}) {
    ExpectNearQueriesFindContacts<PieceIndex>("piece index", rng, scale, offset,
                                              [](PieceIndex& ix, std::vector<GridSegment> s) {
                                                ix.Build(std::move(s), {});
                                              });
    ExpectNearQueriesFindContacts<SegmentGrid>("segment grid", rng, scale, offset,
                                               [](SegmentGrid& g, std::vector<GridSegment> s) {
                                                 g.Build(std::move(s));
                                               });
  }
}

}  // namespace
