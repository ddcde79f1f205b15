// The three steps of a meshing run driven directly: the Coons and
// isoparametric branches of the meshing step, the post-processing checks and
// the mesher facade's own operations.
#include <gtest/gtest.h>

#include <numeric>

#include "mesh/pipeline/ExtMesher2d.h"
#include "mesh/pipeline/MeshMesh.h"
#include "mesh/pipeline/MeshPost.h"
#include "tests/mesh/pipeline/BridgeFixture.h"

namespace {

using List = std::vector<std::int32_t>;

// A facade holding a square of side 4 as its outer ring, and the run's
// options.
class Steps : public ::testing::Test {
 protected:
  // The geometric tolerance is global, so its value is saved here and put back in TearDown.
  void SetUp() override {
    tolerance_ = GetGeomTolerance();
    SetGeomTolerance(1e-10);
    GetMeshLog()->Clear();
    std::vector<int> ring;
    for (const auto& p : {std::pair{0.0, 0.0}, {4.0, 0.0}, {4.0, 4.0}, {0.0, 4.0}})
      ring.push_back(mesher_.AddPoint(p.first, p.second));
    mesher_.AddNodes(ring);
    // Making the facade's provider current lets the global lookups used by the meshing steps find
    // this square.
    SetCurrentStructure(&mesher_.Provider());
    options_.targetSize = 1.0;
    size_.mode = QUARN_EMI_USER;
  }
  void TearDown() override { SetGeomTolerance(tolerance_); }

  // Options under which the automatic choice keeps four-sided Coons
  // quadrilaterals (variant 3).
  void AskForCoons() {
    options_.method = QUARN_METHOD_COONS;
    options_.methodPreference = 4;
    options_.coonsVariant = 3;
    options_.coonsPreference = 4;
    options_.elementCode = QUARN_ELEMENT_Q4;
    options_.typePreference = 4;
  }
  ModContour& Outer() { return mesher_.Provider().outer; }
  // The shoelace area is signed, so counter-clockwise elements add and clockwise ones subtract;
  // elements with fewer than three nodes, such as emptied ones, add nothing.
  double ElementArea() {
    double area = 0.0;
    ModContour& c = Outer();
    for (const ModContourElem& e : c.elements) {
      const auto& n = e.nodeIndices;
      if (n.size() < 3) continue;
      double twice = 0.0;
      for (std::size_t k = 0; k < n.size(); ++k) {
        const Point3D a = c.nodes[static_cast<std::size_t>(n[k])].position;
        const Point3D b = c.nodes[static_cast<std::size_t>(n[(k + 1) % n.size()])].position;
        twice += a.x * b.y - b.x * a.y;
      }
      area += twice / 2.0;
    }
    return area;
  }
  std::int32_t CountOfSize(std::size_t n) {
    return static_cast<std::int32_t>(std::count_if(Outer().elements.begin(), Outer().elements.end(),
                                                   [n](const ModContourElem& e) { return e.nodeIndices.size() == n; }));
  }

  ExtMesher2d mesher_;
  QUARNOPT options_;
  MeshSizeRecord size_;
  double tolerance_ = 0.0;
};

TEST_F(Steps, CoonsSquareOfQuadrilaterals) {
  AskForCoons();
  MeshPrep prep(&Outer(), &options_, &size_, nullptr, nullptr);
  // Prepare may change the options, so the two asserts below check that the Coons choice and
  // variant 3 survived it.
  prep.Prepare(0);
  ASSERT_EQ(options_.method, QUARN_METHOD_COONS);
  ASSERT_EQ(options_.coonsVariant, 3);
  MeshMesh mesh(&prep, &Outer(), &options_, &size_);
  ASSERT_EQ(mesh.Generate(1), 1);
  // With side 4 and a target size of 1, each side has four divisions, giving 4 x 4 = 16
  // quadrilaterals.
  EXPECT_EQ(CountOfSize(4), 16) << "four divisions a side: a 4 x 4 grid";
  EXPECT_NEAR(ElementArea(), 16.0, 1e-12);
  MeshPost post(&prep, &mesh, &Outer(), &options_, &size_);
  EXPECT_EQ(post.Run(), 0);

  // After a failed Coons attempt of the run the method is refused at once.
  prep.SetFailureState(1);
  // The state set to 1 reads back as 500, and Generate then refuses Coons without adding any
  // element.
  EXPECT_EQ(prep.GetFailureState(), 500);
  const std::int32_t elements = Outer().GetElementCount();
  EXPECT_EQ(mesh.Generate(1), 0);
  EXPECT_EQ(Outer().GetElementCount(), elements);
}

TEST_F(Steps, CoonsVariantFourMakesTriangles) {
  AskForCoons();
  options_.coonsVariant = 4;
  options_.elementCode = QUARN_ELEMENT_T3;
  MeshPrep prep(&Outer(), &options_, &size_, nullptr, nullptr);
  prep.Prepare(0);
  // These options are set again after Prepare, so Generate runs Coons variant 4 with a
  // quadrilateral code; its 16 cells come out as 2 x 16 = 32 triangles.
  options_.method = QUARN_METHOD_COONS;
  options_.coonsVariant = 4;
  options_.elementCode = QUARN_ELEMENT_Q4;
  MeshMesh mesh(&prep, &Outer(), &options_, &size_);
  ASSERT_EQ(mesh.Generate(1), 1);
  EXPECT_EQ(CountOfSize(3), 32) << "variant 4 turns quadrilateral codes into triangles";
  EXPECT_NEAR(ElementArea(), 16.0, 1e-12);
}

TEST(Isoparametric, SquareOfEightBoundaryNodes) {
  // Corners and side midpoints: the serendipity nodes of the engine.
  ExtMesher2d mesher;
  std::vector<int> ring;
  for (const auto& p : {std::pair{0.0, 0.0}, {2.0, 0.0}, {4.0, 0.0}, {4.0, 2.0}, {4.0, 4.0}, {2.0, 4.0}, {0.0, 4.0},
                        {0.0, 2.0}})
    ring.push_back(mesher.AddPoint(p.first, p.second));
  mesher.AddNodes(ring);
  SetCurrentStructure(&mesher.Provider());
  ModContour& outer = mesher.Provider().outer;
  QUARNOPT options;
  // A target size of 100 is far above the side of 4, so the size puts no division markers on the
  // sides.
  options.targetSize = 100.0;  // no division markers from the size
  MeshPrep prep(&outer, &options, nullptr, nullptr, nullptr);
  prep.Prepare(0);
  options.method = QUARN_METHOD_ISOPARAMETRIC;
  options.elementCode = QUARN_ELEMENT_Q4;
  options.divisionsU = 4;
  options.divisionsV = 4;
  MeshMesh mesh(&prep, &outer, &options, nullptr);
  ASSERT_EQ(mesh.Generate(1), 1);
  double area = 0.0;
  int quads = 0;
  for (const ModContourElem& e : outer.elements) {
    if (e.nodeIndices.size() != 4) continue;
    ++quads;
    double twice = 0.0;
    for (std::size_t k = 0; k < 4; ++k) {
      const Point3D a = outer.nodes[static_cast<std::size_t>(e.nodeIndices[k])].position;
      const Point3D b = outer.nodes[static_cast<std::size_t>(e.nodeIndices[(k + 1) % 4])].position;
      twice += a.x * b.y - b.x * a.y;
    }
    // The absolute value makes the total independent of element orientation, unlike ElementArea in
    // the fixture.
    area += std::fabs(twice) / 2.0;
  }
  EXPECT_EQ(quads, 9) << "four corners a side: 3 x 3 cells";
  EXPECT_NEAR(area, 16.0, 1e-12);
}

TEST_F(Steps, UnknownMethodRunsNoEngineAndRestoresMaxSize) {
  options_.method = QUARN_METHOD_DELAUNAY;
  options_.flags = QUARN_FLAG_GRID_NODES | QUARN_FLAG_DELAUNAY_ROAD;
  // maxSize is set before the run so that the check after Generate shows the run put it back to
  // 50.
  options_.maxSize = 50.0;
  MeshPrep prep(&Outer(), &options_, &size_, nullptr, nullptr);
  prep.Prepare(0);
  MeshMesh mesh(&prep, &Outer(), &options_, &size_);
  ASSERT_EQ(mesh.Generate(1), 1);
  EXPECT_EQ(options_.maxSize, 50.0) << "the options' maxSize is restored";
  const std::int32_t elements = Outer().GetElementCount();
  // Method 7 matches no engine, yet Generate still reports success and adds no element.
  options_.method = 7;
  EXPECT_EQ(mesh.Generate(1), 1);
  EXPECT_EQ(Outer().GetElementCount(), elements);
}

// ---- Post-processing ---------------------------------------------------------------

TEST_F(Steps, FarNodesEmptyTheirElements) {
  options_.method = QUARN_METHOD_DELAUNAY;
  options_.flags = QUARN_FLAG_GRID_NODES | QUARN_FLAG_DELAUNAY_ROAD;
  MeshPrep prep(&Outer(), &options_, &size_, nullptr, nullptr);
  prep.Prepare(0);
  MeshMesh mesh(&prep, &Outer(), &options_, &size_);
  ASSERT_EQ(mesh.Generate(1), 1);
  MeshPost post(&prep, &mesh, &Outer(), &options_, &size_);
  ASSERT_EQ(post.Run(), 0) << "the facade's road: far elements and retries only";

  // The node at x = 1000 is far outside the 4 x 4 square, so the element through it counts as a
  // far element.
  const std::int32_t far = Outer().AddNode(Point3D(1000, 0, 0), -1);  // beyond 10 box diagonals
  const std::int32_t nodes[3] = {1, 2, far};
  Outer().AddElement(nodes, 3);
  const std::int32_t count = Outer().GetElementCount();
  // Run reports failure by emptying that element to zero nodes in place, leaving the element count
  // unchanged.
  EXPECT_EQ(post.Run(), 1);
  EXPECT_EQ(Outer().GetElementCount(), count) << "emptied, not removed, no roll-back";
  EXPECT_EQ(Outer().GetElementNodeCount(count), 0);

  // In quick mode Run returns 0 without further checks.
  prep.QuickModeFlag(1);
  EXPECT_EQ(post.Run(), 0) << "quick mode accepts at once";
}

TEST(Retry, FailedDelaunayAttemptIsRolledBackAndRetriedOnce) {
  // A bow tie: its closing edges cross the first, and the driver fails.
  ExtMesher2d mesher;
  std::vector<int> ring;
  // Listed in this order the ring's edges 4,0 to 0,4 and 4,4 to 0,0 cross, so the ring is a bow
  // tie.
  for (const auto& p : {std::pair{0.0, 0.0}, {4.0, 0.0}, {0.0, 4.0}, {4.0, 4.0}})
    ring.push_back(mesher.AddPoint(p.first, p.second));
  mesher.AddNodes(ring);
  SetCurrentStructure(&mesher.Provider());
  ModContour& outer = mesher.Provider().outer;
  QUARNOPT options;
  options.method = QUARN_METHOD_DELAUNAY;
  options.flags = QUARN_FLAG_GRID_NODES | QUARN_FLAG_DELAUNAY_ROAD;
  options.targetSize = 1.0;
  MeshPrep prep(&outer, &options, nullptr, nullptr, nullptr);
  prep.Prepare(0);
  options.method = QUARN_METHOD_DELAUNAY;
  MeshMesh mesh(&prep, &outer, &options, nullptr);
  MeshPost post(&prep, &mesh, &outer, &options, nullptr);
  GetMeshLog()->Clear();
  // The failed Delaunay run sets the retry flag, and the log ends with the error line followed by
  // the driver's reason.
  EXPECT_EQ(mesh.Generate(1), 0);
  EXPECT_EQ(prep.GetDelaunayRetryFlag(), 1) << "the first failure asks for a retry";
  ASSERT_GE(GetMeshLog()->Count(), 2);
  EXPECT_EQ(std::string(GetMeshLog()->Next(GetMeshLog()->Count() - 2)->text.c_str()).rfind("Delaunay error #", 0), 0u);
  // The driver's reason follows (the two diagonals are divided at their
  // common midpoint, so they meet at a node and enclose no area).
  EXPECT_STREQ(GetMeshLog()->Next(GetMeshLog()->Count() - 1)->text.c_str(),
               "Delaunay: no outer contour encloses an area");
  const std::int32_t nodes = outer.GetNodeCount();
  // Run rolls the structure back to the node count recorded before the attempt and reports
  // failure.
  EXPECT_EQ(post.Run(), 1);
  EXPECT_EQ(outer.GetNodeCount(), mesh.impl->nodesBefore) << "rolled back";
  EXPECT_LE(outer.GetNodeCount(), nodes);
  // A second attempt clears the retry flag, so a further failure is not retried.
  EXPECT_EQ(mesh.Generate(1), 0);
  EXPECT_EQ(prep.GetDelaunayRetryFlag(), 0) << "the retry is spent whatever its outcome";
}

TEST_F(Steps, CrossingCoonsElementsRollBack) {
  AskForCoons();
  MeshPrep prep(&Outer(), &options_, &size_, nullptr, nullptr);
  prep.Prepare(0);
  MeshMesh mesh(&prep, &Outer(), &options_, &size_);
  ASSERT_EQ(mesh.Generate(1), 1);
  MeshPost post(&prep, &mesh, &Outer(), &options_, &size_);
  ASSERT_EQ(post.Run(), 0);

  // Two quadrilaterals sharing node a whose edges cross.
  ModContour& c = Outer();
  // q1 is the square from 10 to 12, and q2 is a diamond around the same area that starts at a, so
  // their edges cross.
  const std::int32_t a = c.AddNode(Point3D(10, 10, 0), -1), b = c.AddNode(Point3D(12, 10, 0), -1),
                     d = c.AddNode(Point3D(12, 12, 0), -1), e = c.AddNode(Point3D(10, 12, 0), -1),
                     f = c.AddNode(Point3D(11, 9, 0), -1), g = c.AddNode(Point3D(13, 11, 0), -1),
                     h = c.AddNode(Point3D(11, 13, 0), -1);
  const std::int32_t q1[4] = {a, b, d, e}, q2[4] = {a, f, g, h};
  c.AddElement(q1, 4);
  c.AddElement(q2, 4);
  // Run finds the crossing, sets the failure state and rolls both counts back to those before the
  // Coons run.
  EXPECT_EQ(post.Run(), 1);
  EXPECT_EQ(prep.GetFailureState(), 500);
  EXPECT_EQ(c.GetElementCount(), mesh.impl->elementsBefore) << "rolled back";
  EXPECT_EQ(c.GetNodeCount(), mesh.impl->nodesBefore);
}

TEST(SegmentsCross3D, ProperCrossingsInOnePlane) {
  Point3D at;
  // A proper crossing returns 1 and writes the crossing point to at when at is not null.
  EXPECT_EQ(SegmentsCross3D({0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, &at), 1);
  EXPECT_NEAR(at.x, 1.0, 1e-12);
  EXPECT_NEAR(at.y, 1.0, 1e-12);
  EXPECT_EQ(SegmentsCross3D({0, 0, 1}, {2, 2, 1}, {0, 2, 1}, {2, 0, 1}, nullptr), 1) << "any plane";
  // Segments that only touch at an end do not cross, and at is reset to zero rather than keeping
  // the earlier (1, 1).
  EXPECT_EQ(SegmentsCross3D({0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 2, 0}, &at), 0) << "meeting at an end";
  EXPECT_EQ(at.x, 0.0);
  // One end raised to z = 1 puts the four points out of one plane, so there is no crossing.
  EXPECT_EQ(SegmentsCross3D({0, 0, 0}, {2, 2, 0}, {0, 2, 1}, {2, 0, 0}, nullptr), 0) << "not in one plane";
  // A zero-length first segment spans no plane with the second, so the result is 0.
  EXPECT_EQ(SegmentsCross3D({0, 0, 0}, {0, 0, 0}, {0, 2, 0}, {2, 0, 0}, nullptr), 0) << "no plane";
}

// ---- Mesher facade ------------------------------------------------------------------

TEST(Facade, PointsSegmentsAndRings) {
  ExtMesher2d m;
  EXPECT_EQ(m.AddPoint(0, 0), 0);
  EXPECT_EQ(m.AddPoint(1, 0), 1);
  // A point within the merge distance of point 1 returns index 1 instead of creating a new point.
  EXPECT_EQ(m.AddPoint(1, 1e-12), 1) << "within the merge distance";
  EXPECT_EQ(m.AddPoint(0, 1), 2);
  // A NaN coordinate is refused with -1 and uses up no index.
  EXPECT_EQ(m.AddPoint(std::nan(""), 0), -1);
  // AddSegment returns the segment's index, and the reversed pair 1, 2 finds the same segment 0.
  EXPECT_EQ(m.AddSegment(2, 1), 0);
  EXPECT_EQ(m.AddSegment(1, 2), 0) << "the same segment either way round";
  EXPECT_EQ(m.AddSegment(0, 1), 1);
  EXPECT_EQ(m.Provider().outer.GetElementCount(), 2);
  // Indices 7 and -1 name no point and are skipped, so three input nodes remain.
  m.AddNodes({0, 7, 1, -1, 2});
  EXPECT_EQ(m.Provider().outer.inputNodes.size(), 3u) << "indices outside the points are skipped";
  // An empty contour adds no inner contour.
  m.AddContour({});
  EXPECT_TRUE(m.Provider().innerContours.empty());
  m.AddContour({1, 9});
  ASSERT_EQ(m.Provider().innerContours.size(), 1u);
  EXPECT_EQ(m.Provider().innerContours[0]->inputNodes[1].position.Length(), 0.0) << "the origin";
  m.SetPointMeshSize(1, 0.25);
  // Point 5 does not exist, so only the size on point 1 is recorded, and it is then reported as
  // refinement node 2.
  m.SetPointMeshSize(5, 0.25);
  EXPECT_EQ(m.Provider().GetRefinementPointCount(), 1);
  EXPECT_EQ(m.Provider().IsRefinementNode(2), 1);
}

TEST(Facade, SegmentsFindTheirMeshNodesInOrder) {
  d4ExtMesher2d p;
  // Nodes 0 and 1 end a segment; 2, 3, 4 lie on it out of order; 5 lies off
  // it by far more than the tolerance; 6 lies just beyond its end.
  const std::vector<double> x{0, 8, 6, 2, 4, 4, 8.5};
  const std::vector<double> y{0, 4, 3, 1, 2, 2.01, 4.25};
  p.segments = {{0, 1}, {1, 0}};
  std::vector<std::vector<int>> lists;
  p.MatchSegmentsToMeshNodes(x, y, lists);
  ASSERT_EQ(lists.size(), 2u);
  // Nodes on the segment come back ordered by distance from its first point: (0,0), (2,1), (4,2),
  // (6,3), (8,4).
  EXPECT_EQ(lists[0], (std::vector<int>{0, 3, 4, 2, 1}));
  EXPECT_EQ(lists[1], (std::vector<int>{1, 2, 4, 3, 0})) << "from the segment's first point";

  // Collinear nodes (no extent across the line) and models far from unit
  // size are matched alike.
  for (const double scale : {1e-6, 1.0, 1e6}) {
    std::vector<double> cx, cy;
    for (int i = 0; i <= 20; ++i) {
      cx.push_back(scale * (20 - i));
      cy.push_back(0.0);
    }
    d4ExtMesher2d q;
    // The segment runs from node 20 at x = 0 to node 0 at x = 20 * scale, so the expected list is
    // 20, 19, ..., 0.
    q.segments = {{20, 0}};
    std::vector<std::vector<int>> found;
    q.MatchSegmentsToMeshNodes(cx, cy, found);
    ASSERT_EQ(found.size(), 1u);
    std::vector<int> expected(21);
    std::iota(expected.rbegin(), expected.rend(), 0);
    EXPECT_EQ(found[0], expected) << "scale " << scale;
  }
}

TEST(Facade, SegmentsAtASharpCornerKeepTheirOwnNodes) {
  // Two boundary segments leave node 0 at 5e-5 radians to each other: 0-1
  // along x with nodes 2 and 3 on it, 0-4 with node 5 on it near the corner,
  // within the tolerance (a millionth of the extent) of the first segment's
  // line there. Triangles 0-2-5 and 2-3-5 and the quadrilateral 3-1-4-5
  // fill the sliver.
  d4ExtMesher2d p;
  const std::vector<double> x{0, 4, 0.01, 0.02, 4, 0.015};
  const std::vector<double> y{0, 0, 0, 0, 2e-4, 0.015 * 5e-5};
  p.segments = {{0, 1}, {0, 4}};
  const std::vector<std::vector<int>> elements{{0, 2, 5}, {2, 3, 5}, {3, 1, 4, 5}};
  std::vector<std::vector<int>> loose, chained;
  // Without elements only the distance from the line counts, so node 5 near the corner joins the
  // first segment.
  p.MatchSegmentsToMeshNodes(x, y, loose);
  ASSERT_EQ(loose.size(), 2u);
  EXPECT_EQ(loose[0], (std::vector<int>{0, 2, 5, 3, 1})) << "by the tolerance alone node 5 counts";
  // Given elements, a node joins a segment only along element edges: 0-2, 2-3 and 3-1 chain the
  // first segment, and 0-5 and 5-4 chain the second.
  p.MatchSegmentsToMeshNodes(x, y, chained, &elements);
  ASSERT_EQ(chained.size(), 2u);
  EXPECT_EQ(chained[0], (std::vector<int>{0, 2, 3, 1})) << "along element edges it does not";
  EXPECT_EQ(chained[1], (std::vector<int>{0, 5, 4}));
}

}  // namespace
