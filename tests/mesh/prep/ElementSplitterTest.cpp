#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakePrep.h"
#include "PieceChecks.h"
#include "geometry/GeomTolerance.h"
#include "mesh/prep/ElementSplitter.h"

namespace {

// Every test starts in case mode and leaves the switch there.
class ElementSplitter : public ::testing::Test {
 protected:
  void SetUp() override { SetElementCutMode(0); }
  void TearDown() override { SetElementCutMode(0); }

  // A counter-clockwise triangle as structure nodes 1 to 3.
  std::vector<std::int32_t> Triangle() { return prep.Add({{0, 0, 0}, {4, 0, 0}, {1, 3, 0}}); }

  FakePrep prep;
  NodePieceList pieces;
};

const std::vector<Point2D> kTri = {{0, 0}, {4, 0}, {1, 3}};

TEST_F(ElementSplitter, SingleNodesAndNullNodesLeaveThePiecesAlone) {
  const auto t = Triangle();
  prep.AddLine(prep.userLines, {3, -1, 0}, {3, 2, 0});
  pieces = {{7, 8}};
  EXPECT_EQ(SplitElementAtLines(prep, pieces, t.data(), -1), 1);
  EXPECT_EQ(SplitElementAtLines(prep, pieces, nullptr, 3), 1);
  EXPECT_EQ(pieces, NodePieceList({{7, 8}}));
}

TEST_F(ElementSplitter, WithoutLinesEveryElementIsItsOwnPiece) {
  const auto n = prep.Add({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}, {0, 2, 0}, {0, 1, 0}});
  const struct {
    std::int16_t type;
    NodePiece piece;
  } elements[] = {{3, {n[0], n[2], n[4]}},
                  {4, {n[0], n[2], n[4], n[6]}},
                  {1, {n[0], n[1], n[2], n[3], n[4], n[7]}},
                  {2, {n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]}}};
  for (const auto& e : elements) {
    pieces = {{99}};
    EXPECT_EQ(SplitElementAtLines(prep, pieces, e.piece.data(), e.type), 1);
    EXPECT_EQ(pieces, NodePieceList({e.piece})) << "type " << e.type;
  }
  EXPECT_EQ(prep.nodes.size(), 8u);
}

TEST_F(ElementSplitter, LineOfTheSecondListCutsTheElement) {
  const auto t = Triangle();
  prep.shift = Point3D(10, 20, 0);
  prep.AddLine(prep.userLines, {3, -1, 0}, {3, 2, 0});
  // A line whose box misses the element is passed over.
  prep.AddLine(prep.userLinePieces, {10, 10, 0}, {11, 12, 0});
  ASSERT_EQ(SplitElementAtLines(prep, pieces, t.data(), 3), 1);
  ASSERT_EQ(pieces.size(), 3u);
  ExpectTiling(prep, pieces, kTri, {3, 0}, {3, 1}, "T4");
  // 7 nodes given, two crossings made.
  EXPECT_EQ(prep.nodes.size(), 9u);
  // The structure hears of every piece point, with the line's ends in contour
  // coordinates.
  ASSERT_EQ(prep.structure.notes.size(), 9u);
  for (const FakePrep::Note& n : prep.structure.notes) {
    EXPECT_EQ(n.lineStart.x, -7.0);
    EXPECT_EQ(n.lineStart.y, -21.0);
    EXPECT_EQ(n.lineEnd.y, -18.0);
  }
}

TEST_F(ElementSplitter, TwoCrossingLinesCutTheirPiecesConformingly) {
  const auto t = Triangle();
  prep.AddLine(prep.userLinePieces, {2, -1, 0}, {2, 4, 0});
  prep.AddLine(prep.userLines, {-1, 1, 0}, {5, 1, 0});
  ASSERT_EQ(SplitElementAtLines(prep, pieces, t.data(), 3), 1);
  ExpectTiling(prep, pieces, kTri, {2, 0}, {2, 2}, "vertical line");
  ExpectTiling(prep, pieces, kTri, {1.0 / 3.0, 1}, {3, 1}, "horizontal line");
}

TEST_F(ElementSplitter, QuadraticQuadrilateralIsCutIntoQuadraticPieces) {
  const auto n = prep.Add({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {4, 1.5, 0}, {4, 3, 0}, {2, 3, 0}, {0, 3, 0}, {0, 1.5, 0}});
  prep.AddLine(prep.userLines, {1, -1, 0}, {1, 4, 0});
  ASSERT_EQ(SplitElementAtLines(prep, pieces, n.data(), 2), 1);
  ASSERT_EQ(pieces.size(), 2u);
  for (const NodePiece& p : pieces) EXPECT_EQ(p.size(), 8u);
  ExpectTiling(prep, pieces, {{0, 0}, {4, 0}, {4, 3}, {0, 3}}, {1, 0}, {1, 3}, "Q5 quadratic");
}

TEST_F(ElementSplitter, HoleEdgesCutOnlyForTheCoonsMethod) {
  const auto t = Triangle();
  prep.AddLine(prep.holeBoundarySegments, {3, -1, 0}, {3, 2, 0});
  prep.options.method = QUARN_METHOD_DELAUNAY;
  SplitElementAtLines(prep, pieces, t.data(), 3);
  EXPECT_EQ(pieces.size(), 1u);
  prep.options.method = QUARN_METHOD_COONS;
  SplitElementAtLines(prep, pieces, t.data(), 3);
  EXPECT_EQ(pieces.size(), 3u);
}

TEST_F(ElementSplitter, RefusedCutsMakeNoNodes) {
  // With tolerance 1e-4 nodes merge within 1e-2. The line crosses a-b at X,
  // 5e-3 from a, and c-a at Y far from it: the piece (Y, X, a) would hold a
  // twice, so the cut is refused, and Y is not made either.
  const double tol = GetGeomTolerance();
  SetGeomTolerance(1e-4);
  const auto t = Triangle();
  prep.AddLine(prep.userLines, {-0.0049, -0.03, 0}, {0.797, 2.4, 0});
  const std::size_t before = prep.nodes.size();
  EXPECT_EQ(SplitElementAtLines(prep, pieces, t.data(), 3), 1);
  SetGeomTolerance(tol);
  EXPECT_EQ(pieces, NodePieceList({t}));
  EXPECT_EQ(prep.nodes.size(), before);
}

TEST_F(ElementSplitter, StraightCutStandsOnlyWhenThePolylineCutsToo) {
  const auto t = Triangle();
  prep.AddLine(prep.userLines, {3, -1, 0}, {3, 2, 0});
  // The line's true course bends away from the element.
  prep.userLinePoints = {{{3, -1, 0}, {6, 0.5, 0}, {3, 2, 0}}};
  const std::size_t before = prep.nodes.size();
  SplitElementAtLines(prep, pieces, t.data(), 3);
  EXPECT_EQ(pieces, NodePieceList({t}));
  EXPECT_EQ(prep.nodes.size(), before);
  // A polyline with a piece across the element lets the straight cut stand.
  prep.userLinePoints = {{{3, -1, 0}, {2.5, 0.5, 0}, {3, 2, 0}}};
  SplitElementAtLines(prep, pieces, t.data(), 3);
  EXPECT_EQ(pieces.size(), 3u);
  EXPECT_EQ(prep.nodes.size(), before + 2);
}

TEST_F(ElementSplitter, UnreadableNodesAndInvalidElements) {
  const auto t = Triangle();
  // A line with an unknown end node is skipped.
  prep.userLines.emplace_back(1, 42, 0, -1, 0);
  EXPECT_EQ(SplitElementAtLines(prep, pieces, t.data(), 3), 1);
  EXPECT_EQ(pieces, NodePieceList({t}));
  // An element with an unknown node, or collinear corners, is returned uncut.
  prep.AddLine(prep.userLines, {3, -1, 0}, {3, 2, 0});
  const std::int32_t unknown[3] = {t[0], t[1], 42};
  EXPECT_EQ(SplitElementAtLines(prep, pieces, unknown, 3), 0);
  EXPECT_EQ(pieces, NodePieceList({{t[0], t[1], 42}}));
  const auto flat = prep.Add({{0, 5, 0}, {2, 5, 0}, {4, 5, 0}});
  EXPECT_EQ(SplitElementAtLines(prep, pieces, flat.data(), 3), 0);
  EXPECT_EQ(pieces, NodePieceList({flat}));
}

TEST_F(ElementSplitter, FanModeFansTrianglesAndLeavesQuadrilaterals) {
  EXPECT_EQ(SetElementCutMode(1), 1);
  const auto t = Triangle();
  prep.AddLine(prep.userLines, {3, -1, 0}, {3, 2, 0});
  ASSERT_EQ(SplitElementAtLines(prep, pieces, t.data(), 3), 1);
  // Crossings X (3, 0) and Y (3, 1): outline a, X, b, Y, c fanned from Y.
  ASSERT_EQ(pieces.size(), 3u);
  ExpectTiling(prep, pieces, kTri, {3, 0}, {3, 1}, "fan");
  const std::int32_t y = prep.FindNode({3, 1, 0});
  for (const NodePiece& p : pieces) EXPECT_EQ(p[0], y);

  // A line ending inside: one crossing, two triangles.
  FakePrep inner;
  const auto t2 = inner.Add({{0, 0, 0}, {4, 0, 0}, {1, 3, 0}});
  inner.AddLine(inner.userLines, {2, -1, 0}, {2, 1, 0});
  NodePieceList fan;
  SplitElementAtLines(inner, fan, t2.data(), 3);
  EXPECT_EQ(fan.size(), 2u);

  const auto q = prep.Add({{10, 0, 0}, {14, 0, 0}, {14, 3, 0}, {10, 3, 0}});
  prep.AddLine(prep.userLines, {12, -1, 0}, {12, 4, 0});
  SplitElementAtLines(prep, pieces, q.data(), 4);
  EXPECT_EQ(pieces, NodePieceList({q}));
}

TEST_F(ElementSplitter, FanModeQuadraticTriangle) {
  SetElementCutMode(7);
  const auto n = prep.Add({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {2.5, 1.5, 0}, {1, 3, 0}, {0.5, 1.5, 0}});
  prep.AddLine(prep.userLines, {3, -1, 0}, {3, 2, 0});
  ASSERT_EQ(SplitElementAtLines(prep, pieces, n.data(), 1), 1);
  ASSERT_EQ(pieces.size(), 3u);
  for (const NodePiece& p : pieces) EXPECT_EQ(p.size(), 6u);
  ExpectTiling(prep, pieces, kTri, {3, 0}, {3, 1}, "quadratic fan");
}

TEST_F(ElementSplitter, SimulatorMakesNothing) {
  {
    const AddElemSimulator simulator;
    EXPECT_EQ(AddElementPiece(prep, pieces, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), 1);
  }
  EXPECT_TRUE(pieces.empty());
  EXPECT_TRUE(prep.nodes.empty());
  EXPECT_EQ(AddElementPiece(prep, pieces, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), 1);
  EXPECT_EQ(pieces, NodePieceList({{1, 2, 3}}));
}

TEST(PieceShape, ValidShapes) {
  const struct {
    std::vector<Point3D> points;
    bool valid;
  } cases[] = {
      {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true},
      {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false},                   // collinear
      {{{0, 0, 0}, {1, 0, 0}, {1, 0, 5e-11}}, false},               // two points closer than tol
      {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true},
      {{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 0}}, false},        // 1, 2, 3 collinear
      {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {0, 2, 0}, {0, 1, 0}}, true},
      {{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 3, 0}, {4, 0, 0}, {5, 5, 0}}, false},  // corners 0, 2, 4 collinear
      {{{0, 0, 0}, {1, 0, 0}}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPieceShapeValid(c.points), c.valid) << c.points.size() << " points";
}

}  // namespace
