// The box grid must answer a superset of the stored boxes that meet the
// grown query box, sorted and without repeats: seeded boxes of every size
// (points, segments along a curve, boxes wider than many cells, boxes far
// out and one that is not a number), refiled boxes, and queries near and far.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/BoxGrid2D.h"

namespace {

unsigned Seed(unsigned fixed) {
  const char* text = std::getenv("VASKERIN_TEST_SEED");
  return text != nullptr && *text != 0 ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fixed;
}

struct Box {
  double x0, y0, x1, y1;
  bool Meets(const Box& q, double reach) const {
    return !(std::max(x0, x1) < std::min(q.x0, q.x1) - reach || std::min(x0, x1) > std::max(q.x0, q.x1) + reach ||
             std::max(y0, y1) < std::min(q.y0, q.y1) - reach || std::min(y0, y1) > std::max(q.y0, q.y1) + reach);
  }
};

TEST(BoxGrid2D, CandidatesHoldEveryBoxThatMeetsTheQuery) {
  const unsigned seed = Seed(7);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  auto uniform = [&rng](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  for (const double scale : {1e-6, 1.0, 1e6}) {
    std::vector<Box> boxes;
    // Pieces of a circle of radius 1, points on it, a few long boxes, boxes
    // far out, and one that is not a number.
    for (int k = 0; k < 400; ++k) {
      const double a = 2.0 * std::numbers::pi * k / 400, b = 2.0 * std::numbers::pi * (k + 1) / 400;
      boxes.push_back({std::cos(a), std::sin(a), std::cos(b), std::sin(b)});
      boxes.push_back({std::cos(a), std::sin(a), std::cos(a), std::sin(a)});
    }
    for (int k = 0; k < 10; ++k) boxes.push_back({uniform(-2, 2), uniform(-2, 2), uniform(-2, 2), uniform(-2, 2)});
    boxes.push_back({1e12, -1e12, 1e12 + 1, -1e12});
    boxes.push_back({std::nan(""), 0, 1, 1});
    for (Box& b : boxes) b = {b.x0 * scale + 3 * scale, b.y0 * scale, b.x1 * scale + 3 * scale, b.y1 * scale};
    BoxGrid2D grid(2.0 * std::numbers::pi / 400 * scale, boxes[0].x0, boxes[0].y0);
    for (std::size_t k = 0; k < boxes.size(); ++k)
      grid.Insert(static_cast<std::uint32_t>(k), boxes[k].x0, boxes[k].y0, boxes[k].x1, boxes[k].y1);
    // Box 5 moves: filed again, it is found at either place.
    const Box moved{3.5 * scale, 0.5 * scale, 3.6 * scale, 0.5 * scale};
    grid.Insert(5, moved.x0, moved.y0, moved.x1, moved.y1);
    std::vector<std::uint32_t> out;
    for (int q = 0; q < 300; ++q) {
      const double cx = uniform(-1.5, 1.5), cy = uniform(-1.5, 1.5), w = uniform(0.0, q < 280 ? 0.05 : 3.0);
      const Box query{(cx + 3) * scale, cy * scale, (cx + 3 + w) * scale, (cy + w / 2) * scale};
      const double reach = uniform(0.0, 0.02) * scale;
      grid.QueryBox(query.x0, query.y0, query.x1, query.y1, reach, out);
      ASSERT_TRUE(std::is_sorted(out.begin(), out.end()));
      ASSERT_EQ(std::adjacent_find(out.begin(), out.end()), out.end());
      for (std::size_t k = 0; k < boxes.size(); ++k) {
        const bool meets = boxes[k].Meets(query, reach) || (k == 5 && moved.Meets(query, reach));
        if (meets) EXPECT_TRUE(std::binary_search(out.begin(), out.end(), k)) << "box " << k << ", query " << q;
      }
      EXPECT_TRUE(std::binary_search(out.begin(), out.end(), boxes.size() - 1)) << "the box that is not a number";
      if (q < 280) EXPECT_LT(out.size(), 60u) << "a small query visits the boxes near it";
    }
  }
}

TEST(BoxGrid2D, QueriesBeyondTheGridGetEveryBox) {
  BoxGrid2D grid(1.0, 0.0, 0.0);
  grid.Insert(3, 0, 0, 0.5, 0.5);
  grid.Insert(9, 10, 10, 10.5, 10.5);
  std::vector<std::uint32_t> out;
  grid.QueryBox(0, 0, 0.1, 0.1, 0.0, out);
  EXPECT_EQ(out, (std::vector<std::uint32_t>{3}));
  const std::vector<std::uint32_t> all{3, 9};
  grid.QueryBox(-1000, -1000, 1000, 1000, 0.0, out);
  EXPECT_EQ(out, all) << "a query over more cells than the limit";
  grid.QueryBox(0, 0, 0, 0, std::numeric_limits<double>::infinity(), out);
  EXPECT_EQ(out, all);
  grid.QueryBox(std::nan(""), 0, 0, 0, 0.0, out);
  EXPECT_EQ(out, all);
  BoxGrid2D flat(0.0, 0.0, 0.0);  // no usable cell side
  flat.Insert(4, 0, 0, 1, 1);
  flat.Insert(1, 50, 50, 51, 51);
  flat.QueryBox(0, 0, 0, 0, 0.0, out);
  EXPECT_EQ(out, (std::vector<std::uint32_t>{1, 4}));
}

}  // namespace
