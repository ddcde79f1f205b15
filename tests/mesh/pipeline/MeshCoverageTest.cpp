// The element checks behind every meshing's success: small fixtures that are
// a tiling and fixtures that show each fault.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "mesh/pipeline/MeshCoverage.h"

namespace {

struct Fixture {
  std::vector<double> x, y;
  std::vector<std::vector<std::int32_t>> elements;
};

TilingFacts Check(const Fixture& f, bool convex = false) {
  ElementTable t;
  for (const auto& e : f.elements) t.Add(e);
  const ElementEdgeIndex edges(t, f.x.size());
  return CheckElementTiling(f.x, f.y, t, edges, convex, true);
}

// The unit square 0 (0,0), 1 (1,0), 2 (1,1), 3 (0,1) and a centre node 4.
Fixture Square(std::vector<std::vector<std::int32_t>> elements) {
  return {{0, 1, 1, 0, 0.5}, {0, 0, 1, 1, 0.5}, std::move(elements)};
}

TEST(MeshCoverage, TilingGivesAreaAndBoundary) {
  for (const auto& elements : std::vector<std::vector<std::vector<std::int32_t>>>{
           {{0, 1, 2}, {0, 2, 3}}, {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}}, {{0, 1, 2, 3}}}) {
    const TilingFacts f = Check(Square(elements), true);
    EXPECT_EQ(f.fault, TilingFault::None);
    EXPECT_DOUBLE_EQ(f.area, 1.0);
    EXPECT_DOUBLE_EQ(f.boundaryLength, 4.0);
    using Edge = std::pair<std::int32_t, std::int32_t>;
    EXPECT_EQ(f.boundary, (std::vector<Edge>{{0, 1}, {1, 2}, {2, 3}, {3, 0}})) << "the square's sides, counter-clockwise";
  }
}

TEST(MeshCoverage, EachFaultIsFound) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Fixture fixture;
    bool convex;
    TilingFault fault;
  };
  const Case cases[] = {
      {"a two-node element", Square({{0, 1, 2}, {0, 2}}), false, TilingFault::TooFewNodes},
      {"a node outside", Square({{0, 1, 7}}), false, TilingFault::NodeOutOfRange},
      {"a node named twice", Square({{0, 1, 1}}), false, TilingFault::RepeatedNode},
      {"clockwise", Square({{0, 2, 1}}), false, TilingFault::Inverted},
      {"no area", {{0, 1, 2}, {0, 0, 0}, {{0, 1, 2}}}, false, TilingFault::Inverted},
      {"a coordinate not finite", {{0, 1, nan}, {0, 0, 1}, {{0, 1, 2}}}, false, TilingFault::NotCoordinate},
      // Two triangles over one another: both run 0 -> 1.
      {"folded", Square({{0, 1, 2}, {0, 1, 4}}), false, TilingFault::FoldedEdge},
      // A crossed quadrilateral of positive area: sides 1-2 and 3-0 cross.
      {"crossed", {{0, 2, 0, 1}, {0, 0, 2, 3}, {{0, 1, 2, 3}}}, false, TilingFault::Twisted},
      {"arrowhead, convex asked for", {{0, 2, 2, 1.5}, {0, 0, 2, 0.5}, {{0, 1, 2, 3}}}, true, TilingFault::NotConvex},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Check(c.fixture, c.convex).fault, c.fault);
  }
  EXPECT_EQ(Check({{0, 2, 2, 1.5}, {0, 0, 2, 0.5}, {{0, 1, 2, 3}}}, false).fault, TilingFault::None)
      << "an arrowhead is a simple polygon";
}

// A square with a hole where an element should be: the boundary holds the
// hole's edges the other way round, so a caller comparing it with the
// region's boundary finds the gap.
TEST(MeshCoverage, GapShowsInTheBoundary) {
  Fixture f = Square({{0, 1, 4}, {1, 2, 4}, {2, 3, 4}});
  const TilingFacts facts = Check(f);
  EXPECT_EQ(facts.fault, TilingFault::None);
  EXPECT_DOUBLE_EQ(facts.area, 0.75);
  using Edge = std::pair<std::int32_t, std::int32_t>;
  EXPECT_EQ(facts.boundary, (std::vector<Edge>{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}}));
  EXPECT_NEAR(facts.boundaryLength, 3.0 + std::sqrt(2.0), 1e-15);
}

}  // namespace
