// The post-processing step's border pass: the new elements of a meshing step
// tested against the preparation's user lines and user line pieces, crossed
// lines collected and split for the next attempt.
#include <gtest/gtest.h>

#include <memory>

#include "mesh/pipeline/MeshMesh.h"
#include "mesh/pipeline/MeshPost.h"
#include "tests/mesh/pipeline/BridgeFixture.h"

namespace {

// A structure with a preparation, a meshing step and a post-processing step
// on it. Mesh() adds, as the step's new elements, a 4 x 4 grid of unit cells
// over [0, 4]^2, each cut into two triangles along its rising diagonal. One
// old element, made before the step, lies apart at (5..6, 5..6).
class Border : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    options_.method = QUARN_METHOD_DELAUNAY;
    prep_ = std::make_unique<MeshPrep>(&structure_, &options_, nullptr, nullptr, nullptr);
    options_.method = QUARN_METHOD_DELAUNAY;
    options_.flags = QUARN_FLAG_GRID_NODES;  // off the mesher facade's road
    options_.skipSync = 0;
    si_.Reset(&structure_, nullptr);
    step_ = std::make_unique<MeshMesh>(prep_.get(), &structure_, &options_, nullptr);
    post_ = std::make_unique<MeshPost>(prep_.get(), step_.get(), &structure_, &options_, nullptr);
  }

  d4MeshPrep& Prep() { return *prep_->impl; }
  // A line between new nodes at its ends, as the preparation makes them.
  UserEleData Line(double ax, double ay, double bx, double by) { return {Node(ax, ay), Node(bx, by), 0, -1, -1}; }
  // A line whose two ends are one node: it takes a place in the list and is
  // never tested.
  UserEleData Point(double x, double y) {
    const std::int32_t n = Node(x, y);
    return {n, n, 0, -1, -1};
  }

  void Mesh() {
    const std::int32_t old[3] = {Node(5, 6), Node(6, 5), Node(6, 6)};
    structure_.AddElement(old, 3);
    step_->impl->nodesBefore = structure_.GetNodeCount();
    step_->impl->elementsBefore = structure_.GetElementCount();
    std::int32_t g[5][5];
    for (int i = 0; i <= 4; ++i)
      for (int j = 0; j <= 4; ++j) g[i][j] = Node(i, j);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        const std::int32_t lower[3] = {g[i][j], g[i + 1][j], g[i + 1][j + 1]};
        const std::int32_t upper[3] = {g[i][j], g[i + 1][j + 1], g[i][j + 1]};
        structure_.AddElement(lower, 3);
        structure_.AddElement(upper, 3);
      }
  }
  std::int32_t Pass(std::int8_t collectAll) { return post_->impl->BorderPass(collectAll); }

  QUARNOPT options_;
  std::unique_ptr<MeshPrep> prep_;
  std::unique_ptr<MeshMesh> step_;
  std::unique_ptr<MeshPost> post_;
};

TEST_F(Border, LinesCrossedOrNotByTheNewElements) {
  // Each line is tested alone, then after two untested ones, so that the
  // search through the elements sorted by their intervals runs too; first as
  // a user line (an end on an edge counts), then as a line piece (it does
  // not).
  const struct {
    const char* name;
    double ax, ay, bx, by;
    bool asLine, asPiece;
  } cases[] = {
      {"across the diagonals, through three nodes", 0, 4, 4, 0, true, true},
      {"along the diagonals, through a node", 0, 0, 2, 2, false, false},
      {"along a grid line, through three nodes", 1, 0, 1, 4, false, false},
      {"across one diagonal in the first cell", 0.2, 0.5, 0.6, 0.5, true, true},
      {"across one diagonal in the last cell", 3.2, 3.5, 3.8, 3.5, true, true},
      {"steep, across one diagonal", 2.45, 2.3, 2.55, 2.9, true, true},
      {"an end inside a grid edge", 2, 2.5, 2.4, 2.5, true, false},
      {"inside one element", 2.2, 2.6, 2.3, 2.8, false, false},
      {"across the old element only", 5, 5, 6, 7, false, false},
  };
  Mesh();
  const std::int32_t elements = structure_.GetElementCount();
  for (const auto& c : cases) {
    for (const bool piece : {false, true}) {
      for (const bool sorted : {false, true}) {
        std::vector<UserEleData>& lines = piece ? Prep().userLinePieces : Prep().userLines;
        Prep().userLines.clear();
        Prep().userLinePieces.clear();
        if (sorted) {
          lines.push_back(Point(9, 9));
          lines.push_back(Point(9, 10));
        }
        lines.push_back(Line(c.ax, c.ay, c.bx, c.by));
        const std::vector<UserEleData> before = lines;
        EXPECT_EQ(Pass(0), (piece ? c.asPiece : c.asLine) ? 1 : 0)
            << c.name << (piece ? ", as a piece" : ", as a line") << (sorted ? ", sorted" : ", one by one");
        EXPECT_EQ(post_->impl->byX.empty(), !sorted) << c.name;
        EXPECT_EQ(structure_.GetElementCount(), elements) << "stopping at the first crossing changes nothing";
        ASSERT_EQ(lines.size(), before.size());
      }
    }
  }
}

TEST_F(Border, ElementIntervalsAndCrossingKinds) {
  Mesh();
  const std::int32_t first = step_->impl->elementsBefore;
  post_->impl->BuildElementIntervals();
  const d4MeshPost& d = *post_->impl;
  ASSERT_EQ(d.intervals.size(), 32u) << "the new elements only";
  EXPECT_EQ(d.widestX, 1.0);
  EXPECT_EQ(d.widestY, 1.0);
  for (std::size_t k = 0; k < 32; ++k) {
    const std::size_t cell = k / 2;  // cells (i, j) in order i, then j
    EXPECT_EQ(d.intervals[k].x0, static_cast<double>(cell / 4));
    EXPECT_EQ(d.intervals[k].x1, static_cast<double>(cell / 4 + 1));
    EXPECT_EQ(d.intervals[k].y0, static_cast<double>(cell % 4));
  }
  for (std::size_t k = 1; k < 32; ++k) {
    EXPECT_LE(d.intervals[static_cast<std::size_t>(d.byX[k - 1])].x0, d.intervals[static_cast<std::size_t>(d.byX[k])].x0);
    EXPECT_LE(d.intervals[static_cast<std::size_t>(d.byY[k - 1])].y0, d.intervals[static_cast<std::size_t>(d.byY[k])].y0);
  }

  // The lower triangle of cell (0, 0): (0, 0), (1, 0), (1, 1).
  const std::int32_t lower = first + 1;
  Point3D at;
  EXPECT_EQ(post_->impl->ElementCrossesSegment(0, lower, {0.8, -1, 0}, {0.8, 2, 0}, &at), 1) << "through two edges";
  EXPECT_NEAR(at.x, 0.8, 1e-15);
  EXPECT_NEAR(at.y, 0.0, 1e-15) << "where the first edge crosses";
  EXPECT_EQ(post_->impl->ElementCrossesSegment(0, lower, {0.5, 0, 0}, {0.5, -1, 0}, nullptr), 3)
      << "an end of the line inside an edge";
  EXPECT_EQ(post_->impl->ElementCrossesSegment(1, lower, {0.5, 0, 0}, {0.5, -1, 0}, nullptr), 0)
      << "not for a line piece";
  EXPECT_EQ(post_->impl->ElementCrossesSegment(0, lower, {-1, -1, 0}, {2, 2, 0}, nullptr), 0)
      << "along an edge, the ends on the line";
  EXPECT_EQ(post_->impl->ElementCrossesSegment(0, lower, {1, 1, 0}, {2, 3, 0}, nullptr), 0) << "meeting a corner";
  EXPECT_EQ(post_->impl->ElementCrossesSegment(0, lower, {0.2, 0.1, 0}, {0.6, 0.3, 0}, nullptr), 0) << "inside";
}

TEST_F(Border, CollectingRollsBackOnceAndSplitsEveryCrossedLine) {
  d4MeshPrep& d = Prep();
  d.userLines = {Line(0, 4, 4, 0), Line(0, 0, 1, 1), Line(0.2, 0.5, 0.6, 0.5)};
  d.userLinePieces = {Line(3.2, 3.5, 3.8, 3.5)};
  const std::vector<UserEleData> pieces = d.userLinePieces;
  Mesh();
  const std::int32_t nodesBefore = step_->impl->nodesBefore;
  EXPECT_EQ(Pass(1), 1);
  EXPECT_EQ(structure_.GetElementCount(), step_->impl->elementsBefore) << "rolled back";
  ASSERT_EQ(structure_.GetNodeCount(), nodesBefore + 2) << "and a middle node for each crossed line";
  const std::int32_t m0 = nodesBefore + 1, m2 = nodesBefore + 2;
  EXPECT_EQ(At(m0).Distance({2, 2, 0}), 0.0);
  EXPECT_EQ(At(m2).Distance({0.4, 0.5, 0}), 0.0);
  EXPECT_EQ(d.innerNodes, (std::vector<std::int32_t>{m0, m2}));

  // Each crossed line ends at its middle; its second half is appended.
  ASSERT_EQ(d.userLines.size(), 5u);
  const auto ends = [&](std::size_t k) { return std::pair{At(d.userLines[k].first), At(d.userLines[k].second)}; };
  const std::pair<Point3D, Point3D> expected[5] = {{{0, 4, 0}, {2, 2, 0}},
                                                   {{0, 0, 0}, {1, 1, 0}},
                                                   {{0.2, 0.5, 0}, {0.4, 0.5, 0}},
                                                   {{2, 2, 0}, {4, 0, 0}},
                                                   {{0.4, 0.5, 0}, {0.6, 0.5, 0}}};
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(ends(k).first.Distance(expected[k].first), 0.0) << "line " << k;
    EXPECT_EQ(ends(k).second.Distance(expected[k].second), 0.0) << "line " << k;
  }
  ASSERT_EQ(d.userLinePieces.size(), 1u) << "the pieces' pass does not run";
  EXPECT_EQ(d.userLinePieces[0].second, pieces[0].second);
}

TEST_F(Border, PiecesAreTestedWhenNoLineIsCrossed) {
  d4MeshPrep& d = Prep();
  d.userLines = {Line(0, 0, 1, 1)};
  d.userLinePieces = {Line(0.2, 0.5, 0.6, 0.5), Line(1, 0, 1, 4)};
  Mesh();
  EXPECT_EQ(Pass(1), 1);
  EXPECT_EQ(structure_.GetElementCount(), step_->impl->elementsBefore);
  ASSERT_EQ(d.userLinePieces.size(), 3u) << "the crossed piece is split";
  EXPECT_EQ(At(d.userLinePieces[0].second).Distance({0.4, 0.5, 0}), 0.0);
  EXPECT_EQ(d.userLines.size(), 1u);
}

TEST_F(Border, RoadsAndMethods) {
  d4MeshPrep& d = Prep();
  d.userLines = {Line(0, 4, 4, 0)};
  Mesh();
  const std::int32_t elements = structure_.GetElementCount();

  options_.method = QUARN_METHOD_ISOPARAMETRIC;
  EXPECT_EQ(Pass(1), 0) << "no border pass for the isoparametric method";
  options_.method = QUARN_METHOD_COONS;
  options_.methodPreference = 0;
  EXPECT_EQ(Pass(1), 0) << "nor for Coons unless it meshes along blocked edges";

  // The mesher facade's Delaunay road runs no border pass.
  options_.method = QUARN_METHOD_DELAUNAY;
  options_.flags = QUARN_FLAG_GRID_NODES | QUARN_FLAG_DELAUNAY_ROAD;
  EXPECT_EQ(post_->Run(), 0);
  EXPECT_EQ(structure_.GetElementCount(), elements);

  // Coons along blocked edges stops at the first crossing, counts a failed
  // attempt and rolls back without splitting the line.
  options_.method = QUARN_METHOD_COONS;
  options_.methodPreference = 3;
  EXPECT_EQ(Pass(1), 1);
  EXPECT_EQ(prep_->GetFailureState(), 500);
  EXPECT_EQ(structure_.GetElementCount(), step_->impl->elementsBefore);
  EXPECT_EQ(d.userLines.size(), 1u);
  EXPECT_TRUE(d.innerNodes.empty());

  // Off the facade's road Run rejects the crossing mesh through the pass.
  prep_->SetFailureState(0);
  Mesh();
  options_.method = QUARN_METHOD_DELAUNAY;
  options_.flags = QUARN_FLAG_GRID_NODES;
  EXPECT_EQ(post_->Run(), 1);
  EXPECT_EQ(structure_.GetElementCount(), step_->impl->elementsBefore);
  EXPECT_EQ(d.userLines.size(), 2u) << "split for the next attempt";
}

}  // namespace
