#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "geometry/GeomTolerance.h"
#include "mesh/pipeline/BorderStructureProvider.h"
#include "mesh/surface/SurfaceMeshTopology.h"
#include "mesh/surface/SurfaceRemesh.h"
#include "mesh/engines/EmiMesher.h"
#include "mesh/engines/ExtStructureInterface.h"
#include "mesh/engines/MeshLog.h"
#include "mesh/engines/MeshPipelineState.h"
#include "modeller/kernel/ModContour.h"
#include "modeller/kernel/ModContourLike.h"
#include "tests/mesh/surface/SurfaceMeshFixtures.h"

using namespace surface_test;

namespace {

// Nodes by position, so that pieces built side by side share their nodes.
class NodeSet {
 public:
  explicit NodeSet(ModContour& c) : c_(c) {}
  std::int32_t At(const Point3D& p) {
    const auto key = std::make_pair(std::lround(p.x * 1e6), std::lround(p.y * 1e6));
    const auto found = index_.find(key);
    if (found != index_.end()) return found->second;
    c_.nodes.emplace_back(p);
    return index_[key] = static_cast<std::int32_t>(c_.nodes.size()) - 1;
  }

 private:
  ModContour& c_;
  std::map<std::pair<long, long>, std::int32_t> index_;
};

// The square [0, 4]^2 with a border node every 0.5, meshed coarsely as a fan
// of 32 triangles about its centre.
void FillCoarseSquare(ModContour& c) {
  NodeSet nodes(c);
  std::vector<std::int32_t> border;
  const Point3D corners[4] = {Point3D(0, 0, 0), Point3D(4, 0, 0), Point3D(4, 4, 0), Point3D(0, 4, 0)};
  for (int s = 0; s < 4; ++s)
    for (int k = 0; k < 8; ++k) border.push_back(nodes.At(corners[s] + (k / 8.0) * (corners[(s + 1) % 4] - corners[s])));
  const std::int32_t centre = nodes.At(Point3D(2, 2, 0));
  for (std::size_t k = 0; k < border.size(); ++k) AddElement(c, {centre, border[k], border[(k + 1) % border.size()]});
}

// The ring between the square [0, 4]^2 (border nodes every 0.5) and the hole
// [1.5, 2.5]^2 (every 0.5), meshed coarsely without interior nodes: each
// side's trapezoid is zipped from its outer and inner chain. The hole's nodes
// come first, so the first boundary loop found is the hole's.
void FillCoarseRing(ModContour& c) {
  NodeSet nodes(c);
  const auto turn = [](const Point3D& p, int s) {  // s quarter turns about (2, 2)
    Point3D q = p - Point3D(2, 2, 0);
    for (int k = 0; k < s; ++k) q = Point3D(-q.y, q.x, 0);
    return q + Point3D(2, 2, 0);
  };
  for (int s = 0; s < 4; ++s)
    for (int k = 0; k < 2; ++k) nodes.At(turn(Point3D(1.5 + 0.5 * k, 1.5, 0), s));
  for (int s = 0; s < 4; ++s) {
    const int m = 8, n = 2;
    int i = 0, j = 0;
    const auto a = [&](int k) { return nodes.At(turn(Point3D(0.5 * k, 0, 0), s)); };
    const auto b = [&](int k) { return nodes.At(turn(Point3D(1.5 + 0.5 * k, 1.5, 0), s)); };
    while (i < m || j < n) {
      if (j == n || (i < m && (i + 1) * n <= (j + 1) * m)) {
        AddElement(c, {a(i), a(i + 1), b(j)});
        ++i;
      } else {
        AddElement(c, {a(i), b(j + 1), b(j)});
        ++j;
      }
    }
  }
}

double MeshArea(const ModContour& c) {
  double s = 0.0;
  for (std::int32_t e = 0; e < static_cast<std::int32_t>(c.elements.size()); ++e) s += ElementArea(c, e);
  return s;
}

// Whether every point is a node of the mesh used by some element.
bool KeepsNodes(const ModContour& c, const std::vector<Point3D>& points) {
  NodeElementIncidence incidence;
  BuildContourNodeElementIncidence(c, incidence);
  for (const Point3D& p : points) {
    bool found = false;
    for (std::size_t n = 0; n < c.nodes.size() && !found; ++n)
      found = c.nodes[n].position.Distance(p) < 1e-9 && !incidence[n].empty();
    if (!found) return false;
  }
  return true;
}

// Restores the pipeline's process state that a run may leave behind.
class RemeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tolerance_ = GetGeomTolerance();
    SetGeomTolerance(1e-10);
  }
  void TearDown() override {
    SetGeomTolerance(tolerance_);
    GetMeshLog()->Clear();
  }

 private:
  double tolerance_ = 0.0;
};

// ---- Boundary edges and loops ------------------------------------------------------

TEST_F(RemeshTest, BoundaryLoopsOfAMeshWithAHole) {
  ModContour c;
  FillCoarseRing(c);
  ASSERT_EQ(CheckSurfaceMesh(c), "");
  BoundaryEdgeList edges;
  ASSERT_TRUE(FindBoundaryEdges(c, edges));
  EXPECT_EQ(edges.size(), 32u + 8u);
  for (const BoundaryEdge& e : edges) EXPECT_LT(e.first, e.second);

  BoundaryEdgeList single = edges;
  NodeLoop loop;
  EXPECT_FALSE(ChainSingleLoop(single, loop));

  std::vector<NodeLoop> loops;
  ASSERT_TRUE(ChainAllLoops(edges, loops));
  ASSERT_EQ(loops.size(), 2u);
  EXPECT_EQ(loops[0].size(), 8u);  // the hole first: its nodes come first
  EXPECT_EQ(loops[1].size(), 32u);
  // Consecutive loop nodes are boundary edges.
  for (const NodeLoop& l : loops)
    for (std::size_t k = 0; k < l.size(); ++k) {
      const std::int32_t p = l[k], q = l[(k + 1) % l.size()];
      EXPECT_TRUE(std::any_of(edges.begin(), edges.end(), [&](const BoundaryEdge& e) {
        return e.first == std::min(p, q) && e.second == std::max(p, q);
      })) << p << "-" << q;
    }

  BorderLoops points;
  ASSERT_TRUE(FindBoundaryLoops(c, points));
  ASSERT_EQ(points.size(), 2u);
  const BorderLoops found = points;
  ASSERT_TRUE(CheckBorderLoops(c, points));
  EXPECT_EQ(points[0].size(), 32u);  // the outer loop moved to the front
  EXPECT_EQ(points[1].size(), 8u);
  EXPECT_TRUE(Same(points[1][0], found[0][0]));
  EXPECT_FALSE(ExtractBoundaryLoop(c));
  EXPECT_EQ(c.GetInputNodeCount(), 0);
}

TEST_F(RemeshTest, ChainingEdgeCases) {
  // An open path 0-1-2-3: the chain stops with the nodes it reached.
  BoundaryEdgeList path{{0, 1}, {1, 2}, {2, 3}};
  NodeLoop loop;
  EXPECT_FALSE(ChainNextLoop(path, loop));
  EXPECT_EQ(loop, (NodeLoop{0, 1, 2, 3}));
  loop.clear();
  EXPECT_FALSE(ChainNextLoop(path, loop));  // nothing free any more
  EXPECT_TRUE(loop.empty());

  // Two triangles of edges sharing node 0, listed apart: each closes on its own.
  BoundaryEdgeList bow{{0, 1}, {0, 3}, {1, 2}, {0, 2}, {3, 4}, {0, 4}};
  std::vector<NodeLoop> loops;
  ASSERT_TRUE(ChainAllLoops(bow, loops));
  ASSERT_EQ(loops.size(), 2u);
  EXPECT_EQ(loops[0], (NodeLoop{0, 1, 2}));
  EXPECT_EQ(loops[1], (NodeLoop{0, 3, 4}));

  BoundaryEdgeList one{{4, 9}};
  EXPECT_FALSE(ChainSingleLoop(one, loop));
  EXPECT_FALSE(ChainAllLoops(one, loops));

  // A mesh holding an element of neither 3 nor 4 nodes has no boundary search.
  ModContour c;
  AddNodes(c, {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0), Point3D(0, 1, 0), Point3D(2, 0, 0),
               Point3D(2, 1, 0)});
  AddElement(c, {0, 1, 2, 3});
  AddElement(c, {1, 4, 5, 2, 9, 9});
  BoundaryEdgeList edges;
  EXPECT_FALSE(FindBoundaryEdges(c, edges));
  BorderLoops points;
  EXPECT_FALSE(FindBoundaryLoops(c, points));
  // Nor has one whose element names a node it does not hold.
  c.elements[1].nodeIndices = {1, 4, 17};
  edges.clear();
  EXPECT_FALSE(FindBoundaryEdges(c, edges));
  EXPECT_FALSE(c.RemeshWithFixedBorders(0.0, nullptr, 0));
}

TEST_F(RemeshTest, ASingleBoundaryLoopBecomesInputNodes) {
  ModContour c;
  FillCoarseSquare(c);
  ASSERT_TRUE(ExtractBoundaryLoop(c));
  ASSERT_EQ(c.GetInputNodeCount(), 32);
  for (std::int32_t i = 0; i < 32; ++i) {
    EXPECT_EQ(c.GetInputNode(i).dataset.divisionCount, 0);
    EXPECT_EQ(c.GetInputNode(i).dataset.divisionMode, 2);
  }
  EXPECT_NEAR(c.GetInputPerimeter(), 16.0, 1e-12);
}

TEST_F(RemeshTest, BorderLoopChecks) {
  ModContour plane;  // default system: the xy plane
  const std::vector<Point3D> outer{Point3D(0, 0, 0), Point3D(4, 0, 0), Point3D(4, 4, 0), Point3D(0, 4, 0)};
  const std::vector<Point3D> inner{Point3D(1, 1, 0), Point3D(2, 1, 0), Point3D(2, 2, 0)};
  const struct {
    const char* name;
    BorderLoops loops;
    bool ok;
  } cases[] = {
      {"no loop", {}, false},
      {"one loop", {outer}, true},
      {"hole inside", {inner, outer}, true},
      {"two-point loop", {outer, {Point3D(1, 1, 0), Point3D(2, 2, 0)}}, false},
      {"out of the plane", {outer, {Point3D(1, 1, 0), Point3D(2, 1, 1e-6), Point3D(2, 2, 0)}}, false},
      {"touching the outer loop", {outer, {Point3D(0, 1, 0), Point3D(2, 1, 0), Point3D(2, 2, 0)}}, false},
      {"outside", {outer, {Point3D(5, 1, 0), Point3D(6, 1, 0), Point3D(6, 2, 0)}}, false},
      {"not a number", {outer, {Point3D(1, 1, 0), Point3D(2, 1, std::nan("")), Point3D(2, 2, 0)}}, false},
  };
  for (const auto& t : cases) {
    BorderLoops loops = t.loops;
    EXPECT_EQ(CheckBorderLoops(plane, loops), t.ok) << t.name;
    if (t.ok && loops.size() > 1) {
      EXPECT_EQ(loops[0].size(), outer.size()) << t.name;
    } else if (!t.ok && !loops.empty()) {
      EXPECT_EQ(loops[0].size(), t.loops[0].size()) << t.name;  // unchanged
    }
  }

  Point3D min, max;
  PointListBox({Point3D(1, -2, 3), Point3D(-1, 5, 0)}, min, max);
  EXPECT_TRUE(Same(min, Point3D(-1, -2, 0)));
  EXPECT_TRUE(Same(max, Point3D(1, 5, 3)));
}

// ---- Re-meshing ---------------------------------------------------------------------

TEST_F(RemeshTest, ACoarseSquareIsRemeshedInsideItsBorder) {
  for (const std::int32_t quad : {0, 1}) {
    SCOPED_TRACE(quad != 0 ? "quadrilaterals" : "triangles");
    ModContour c;
    FillCoarseSquare(c);
    BorderLoops border;
    ASSERT_TRUE(FindBoundaryLoops(c, border));

    BorderLoops loops;
    ASSERT_TRUE(c.RemeshWithFixedBorders(0.0, &loops, quad));
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(c.GetInputNodeCount(), 0);
    EXPECT_EQ(CheckSurfaceMesh(c), "");
    EXPECT_NEAR(MeshArea(c), 16.0, 1e-9);
    EXPECT_TRUE(KeepsNodes(c, border[0]));
    BorderLoops after;
    ASSERT_TRUE(FindBoundaryLoops(c, after));
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].size(), border[0].size());  // no node added on the border

    double meanEdge = 0.0, meanArea = 0.0;
    c.MeanEdgeAndArea(meanEdge, meanArea, nullptr, nullptr);
    EXPECT_LT(meanEdge, 0.8);  // the border spacing is 0.5
    int quads = 0;
    for (const ModContourElem& e : c.elements) quads += e.nodeIndices.size() == 4 ? 1 : 0;
    if (quad != 0) {
      EXPECT_GT(quads, 0);
    } else {
      EXPECT_EQ(quads, 0);
    }
    EXPECT_EQ(GetCurrentStructure(), nullptr);
    EXPECT_EQ(EmiGetTargetSize(), -1.0);
    EXPECT_EQ(EmiIsTargetSizeFixed(), 0);
  }
}

TEST_F(RemeshTest, ARingIsRemeshedAroundItsHole) {
  ModContour c;
  FillCoarseRing(c);
  BorderLoops border;
  ASSERT_TRUE(FindBoundaryLoops(c, border));
  ASSERT_TRUE(c.RemeshWithFixedBorders(0.0, nullptr, 0));
  EXPECT_EQ(CheckSurfaceMesh(c), "");
  EXPECT_NEAR(MeshArea(c), 15.0, 1e-9);
  EXPECT_TRUE(KeepsNodes(c, border[0]));
  EXPECT_TRUE(KeepsNodes(c, border[1]));
  BorderLoops after;
  ASSERT_TRUE(FindBoundaryLoops(c, after));
  EXPECT_EQ(after.size(), 2u);
}

TEST_F(RemeshTest, AMeshThatNeedsNoRemeshingOrCannotHaveItStaysAsItWas) {
  const auto unchanged = [](ModContour& c, const char* name) {
    const std::vector<ModContourNode> nodes = c.nodes;
    const std::vector<ModContourElem> elements = c.elements;
    EXPECT_FALSE(c.RemeshWithFixedBorders(0.0, nullptr, 0)) << name;
    ASSERT_EQ(c.nodes.size(), nodes.size()) << name;
    ASSERT_EQ(c.elements.size(), elements.size()) << name;
    for (std::size_t k = 0; k < nodes.size(); ++k) EXPECT_TRUE(Same(c.nodes[k].position, nodes[k].position)) << name;
    for (std::size_t e = 0; e < elements.size(); ++e)
      EXPECT_EQ(c.elements[e].nodeIndices, elements[e].nodeIndices) << name;
  };
  // A fine regular grid: elements no larger than the border spacing.
  ModContour fine;
  FillGrid(fine, 4, 4, 0.5, 0.5, true, Flat);
  unchanged(fine, "fine grid");
  // The coarse fan with its centre lifted: not planar.
  ModContour lifted;
  FillCoarseSquare(lifted);
  lifted.nodes.back().position.z = 1.0;
  unchanged(lifted, "centre lifted");
  // A closed surface (a tetrahedron) has no border.
  ModContour closed;
  AddNodes(closed, {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(0, 1, 0), Point3D(0, 0, 1)});
  AddElement(closed, {0, 2, 1});
  AddElement(closed, {0, 1, 3});
  AddElement(closed, {1, 2, 3});
  AddElement(closed, {0, 3, 2});
  unchanged(closed, "closed");
  ModContour empty;
  unchanged(empty, "empty");
}

TEST_F(RemeshTest, NeedsRemeshingComparesElementsWithTheBorderSpacing) {
  ModContour c;
  FillCoarseSquare(c);
  EXPECT_FALSE(c.NeedsRemeshing());  // no input nodes
  ASSERT_TRUE(ExtractBoundaryLoop(c));
  EXPECT_TRUE(c.NeedsRemeshing());  // mean edge about 1.8 against 2 x 0.5
  ModContour grid;
  FillGrid(grid, 4, 4, 0.5, 0.5, true, Flat);
  ASSERT_TRUE(ExtractBoundaryLoop(grid));
  EXPECT_FALSE(grid.NeedsRemeshing());
}

TEST_F(RemeshTest, CoonsRemeshingFallsBackToTheDelaunayMethod) {
  // A square gives a Coons patch of 4 x 4 quadrilaterals; a square with a
  // notch has no four Coons sides, and the second run meshes it.
  const struct {
    const char* name;
    std::vector<Point3D> outline;
    double area;
    bool coons;
  } cases[] = {
      {"square", {Point3D(0, 0, 0), Point3D(4, 0, 0), Point3D(4, 4, 0), Point3D(0, 4, 0)}, 16.0, true},
      {"notched", {Point3D(0, 0, 0), Point3D(4, 0, 0), Point3D(4, 4, 0), Point3D(2, 1, 0), Point3D(0, 4, 0)}, 10.0,
       false},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    GetMeshLog()->Clear();
    ExtBorderStructureInterface provider({t.outline});
    ModContour c;
    c.SetInputNodesFromPoints(t.outline);
    c.RefitLCS();
    AddElement(c, {0, 1, 2});  // an old mesh, cleared first
    const std::int32_t saved = MeshPipeline().divisionUsesDefaultSize;
    BorderLoops holes{{Point3D()}};
    ASSERT_TRUE(c.RemeshWithRetry(&provider, 4, 4, &holes));
    EXPECT_TRUE(holes.empty());
    EXPECT_EQ(MeshPipeline().divisionUsesDefaultSize, saved);
    EXPECT_EQ(GetCurrentStructure(), nullptr);
    EXPECT_EQ(CheckSurfaceMesh(c), "");
    EXPECT_NEAR(MeshArea(c), t.area, 1e-9);
    EXPECT_TRUE(KeepsNodes(c, t.outline));
    bool coonsFailed = false;
    for (const MESH_LogItem& item : GetMeshLog()->Items())
      coonsFailed = coonsFailed || std::string(item.text).rfind("Coons error", 0) == 0;
    EXPECT_EQ(coonsFailed, !t.coons);
    if (t.coons) {
      ASSERT_EQ(c.elements.size(), 16u);
      for (const ModContourElem& e : c.elements) EXPECT_EQ(e.nodeIndices.size(), 4u);
    }
  }
}

}  // namespace

namespace {

// Outlines whose Coons patch of one division a side leaves part of the region
// bare (one quadrilateral over four of five corners), or makes an element of
// a node on a straight side: each run of the Coons method alone fails, rolled
// back, and the retry meshes the whole region by the Delaunay method. The
// meshing's coverage check finds the bare region; the engine itself refuses
// the element of no area (two of its corners at one node).
TEST_F(RemeshTest, CoonsPatchThatLeavesTheRegionBareFails) {
  const struct {
    const char* name;
    std::vector<Point3D> outline;
    double area;
    const char* logged;
  } cases[] = {
      {"pentagon", {Point3D(0, 0, 0), Point3D(5, 0, 0), Point3D(6, 3, 0), Point3D(3, 5, 0), Point3D(0, 3, 0)}, 22.5,
       "The elements do not cover the region"},
      {"flat roof", {Point3D(0, 0, 0), Point3D(6, 0, 0), Point3D(6, 3, 0), Point3D(3, 3.5, 0), Point3D(0, 3, 0)}, 19.5,
       "The elements do not cover the region"},
      {"node on a side", {Point3D(0, 0, 0), Point3D(3, 0, 0), Point3D(6, 0, 0), Point3D(6, 3, 0), Point3D(0, 3, 0)}, 18,
       "Coons error"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    {
      GetMeshLog()->Clear();
      ExtBorderStructureInterface provider({t.outline});
      const ExtStructureInterfacScope current(&provider);
      ModContour c;
      c.SetInputNodesFromPoints(t.outline);
      c.RefitLCS();
      QUARNOPT options;
      options.method = QUARN_METHOD_COONS;
      options.elementCode = QUARN_ELEMENT_Q4;
      options.divisionsU = 1;
      options.divisionsV = 1;
      options.methodPreference = 3;
      MeshSizeRecord size;
      EXPECT_EQ(RunMeshingSteps(c, options, size, nullptr), MeshingStepsResult::Failed);
      EXPECT_EQ(MeshArea(c), 0.0) << "the patch is rolled back";
      bool logged = false;
      for (const MESH_LogItem& item : GetMeshLog()->Items())
        logged = logged || std::string(item.text).rfind(t.logged, 0) == 0;
      EXPECT_TRUE(logged);
    }
    ExtBorderStructureInterface provider({t.outline});
    ModContour c;
    c.SetInputNodesFromPoints(t.outline);
    c.RefitLCS();
    ASSERT_TRUE(c.RemeshWithRetry(&provider, 1, 1, nullptr));
    EXPECT_EQ(CheckSurfaceMesh(c), "");
    EXPECT_NEAR(MeshArea(c), t.area, 1e-9);
    EXPECT_TRUE(KeepsNodes(c, t.outline));
  }
}

}  // namespace
