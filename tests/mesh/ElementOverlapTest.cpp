#include "mesh/ElementOverlap.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct Polygons {
  std::vector<double> x, y;
  std::vector<std::vector<int>> elements;
  void Add(const std::vector<std::pair<double, double>>& corners) {
    std::vector<int> e;
    for (const auto& [px, py] : corners) {
      e.push_back(static_cast<int>(x.size()));
      x.push_back(px);
      y.push_back(py);
    }
    elements.push_back(e);
  }
};

// Pairs of counter-clockwise elements (corners as given, each element with
// nodes of its own, so only geometry decides), at the origin, far from it and
// at scales 1e-6 to 1e6: touching is not overlapping, any depth beyond
// rounding is.
TEST(ElementOverlap, PairsAtEveryScaleAndPosition) {
  using Corners = std::initializer_list<std::pair<double, double>>;
  struct Case {
    const char* name;
    Corners a, b;
    OverlapVerdict verdict;
  };
  const Case cases[] = {
      {"sharing an edge", {{0, 0}, {1, 0}, {0, 1}}, {{1, 0}, {1, 1}, {0, 1}}, OverlapVerdict::Disjoint},
      {"touching at a corner", {{0, 0}, {1, 0}, {0, 1}}, {{1, 0}, {2, 0}, {2, 1}}, OverlapVerdict::Disjoint},
      {"corner on the other's edge", {{0, 0}, {2, 0}, {0, 2}}, {{1, 1}, {3, 1}, {3, 3}}, OverlapVerdict::Disjoint},
      {"apart", {{0, 0}, {1, 0}, {0, 1}}, {{5, 5}, {6, 5}, {6, 6}, {5, 6}}, OverlapVerdict::Disjoint},
      {"one inside the other", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {2, 1}, {1, 2}}, OverlapVerdict::Overlap},
      {"crossing edges", {{0, 0}, {2, 0}, {0, 2}}, {{1, -1}, {2, 1}, {0, 1}}, OverlapVerdict::Overlap},
      {"the same square twice", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
       OverlapVerdict::Overlap},
      {"overlapping by a thousandth", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0.999, 0}, {2, 0}, {2, 1}, {0.999, 1}},
       OverlapVerdict::Overlap},
  };
  const double places[][3] = {{1, 0, 0}, {1e-6, 0, 0}, {1e6, 0, 0}, {1, 1e6, -1e6}, {1e3, 1e9, 1e9}};
  for (const Case& c : cases)
    for (const auto& [s, x0, y0] : places) {
      SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(s) + " from " + std::to_string(x0));
      Polygons p;
      std::vector<std::pair<double, double>> a, b;
      for (const auto& [x, y] : c.a) a.emplace_back(x0 + s * x, y0 + s * y);
      for (const auto& [x, y] : c.b) b.emplace_back(x0 + s * x, y0 + s * y);
      p.Add(a);
      p.Add(b);
      const OverlapResult r = FindElementOverlap(p.x, p.y, p.elements);
      EXPECT_EQ(r.verdict, c.verdict);
      if (c.verdict == OverlapVerdict::Overlap) EXPECT_TRUE(r.first == 0 && r.second == 1);
    }
}

// A grid of squares is disjoint; a square laid over it anywhere is found with
// the element it covers.
TEST(ElementOverlap, FindsTheElementLaidOverAGrid) {
  Polygons grid;
  for (int j = 0; j < 30; ++j)
    for (int i = 0; i < 30; ++i) grid.Add({{i, j}, {i + 1, j}, {i + 1, j + 1.0}, {i, j + 1.0}});
  EXPECT_EQ(FindElementOverlap(grid.x, grid.y, grid.elements).verdict, OverlapVerdict::Disjoint);
  for (const auto& [i, j] : {std::pair{0, 0}, {17, 4}, {29, 29}}) {
    Polygons p = grid;
    p.Add({{i + 0.25, j + 0.25}, {i + 0.75, j + 0.25}, {i + 0.5, j + 0.75}});
    const OverlapResult r = FindElementOverlap(p.x, p.y, p.elements);
    EXPECT_EQ(r.verdict, OverlapVerdict::Overlap);
    EXPECT_EQ(r.first, j * 30 + i);
    EXPECT_EQ(r.second, 900);
  }
}

// Two thousand needles a millionth wide stacked side by side are disjoint,
// but crowd one cell beyond the work bound: no meshing gives that, and the
// test says it cannot decide.
TEST(ElementOverlap, CrowdedNeedlesAreUndecided) {
  Polygons p;
  for (int k = 0; k < 2000; ++k) {
    const double y = 2e-6 * k;
    p.Add({{0, y}, {1, y}, {1, y + 1e-6}, {0, y + 1e-6}});
  }
  EXPECT_EQ(FindElementOverlap(p.x, p.y, p.elements).verdict, OverlapVerdict::Undecided);
}

}  // namespace
