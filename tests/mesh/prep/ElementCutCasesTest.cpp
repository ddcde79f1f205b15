/*
 * Tests the routines that cut a triangle or a convex quadrilateral along a segment into triangle
 * and quadrilateral pieces, creating nodes through a FakePrep. A table of hand-computed cases
 * checks the piece counts and the tiling for both directions of each line. Further tests cover
 * quadratic pieces, lines that miss, degenerate elements, logging of invalid pieces, the
 * edge-against-line class codes and the point-inside tests. A seeded random run compares the
 * cutter with an independent clip of the line against the element. The global mesh log is cleared
 * before it is checked, because it persists between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "FakePrep.h"
#include "PieceChecks.h"
#include "mesh/prep/ElementCutCases.h"
#include "mesh/engines/MeshPipelineState.h"
#include "mesh/prep/ElementSplitter.h"

namespace {

// A triangle and a convex quadrilateral, counter-clockwise.
const std::vector<Point2D> kTri = {{0, 0}, {4, 0}, {1, 3}};
const std::vector<Point2D> kQuad = {{0, 0}, {5, 0}, {4, 3}, {0, 4}};

// Each case gives a named element, the line A-B, the number of triangles and quadrilaterals
// expected, and the inside part c0-c1.
struct CutCase {
  std::string name;
  std::vector<Point2D> element;
  Point2D A, B;
  int triangles, quads;
  // The part of the line inside the element (hand-computed).
  Point2D c0, c1;
};

// Every case is also run with A and B swapped, and must give the same counts and tiling.
const CutCase kCases[] = {
    // T1: one end nearer to both a-b and b-c; the other end inside the fan triangle (A, c, a).
    {"T1 one centre", kTri, {2, 0.5}, {1, 1.5}, 5, 0, {2, 0.5}, {1, 1.5}},
    // T1: the end nearer to a-b lies inside the fan triangle (B, a, b) of the other.
    {"T1 two centres", kTri, {2, 0.3}, {2.5, 1}, 5, 0, {2, 0.3}, {2.5, 1}},
    // T1: the end nearer to a-b lies outside (B, a, b); the fan triangle holding it is split.
    {"T1 other fan triangle", kTri, {1, 1}, {2, 1}, 5, 0, {1, 1}, {2, 1}},
    {"T2 on a-b", kTri, {1.5, 1}, {2, -1}, 4, 0, {1.5, 1}, {1.75, 0}},
    {"T2 on b-c", kTri, {2, 1}, {4, 2}, 4, 0, {2, 1}, {8.0 / 3.0, 4.0 / 3.0}},
    {"T3 through b", kTri, {1.5, 1}, {6.5, -1}, 3, 0, {1.5, 1}, {4, 0}},
    {"T4 a-b and b-c", kTri, {3, -1}, {3, 2}, 3, 0, {3, 0}, {3, 1}},
    {"T4 b-c and c-a", kTri, {-1, 2}, {5, 2}, 3, 0, {2.0 / 3.0, 2}, {2, 2}},
    {"T5 within a-b", kTri, {1, 0}, {2, 0}, 3, 0, {1, 0}, {2, 0}},
    {"T6 crossing to c", kTri, {2.5, -1.5}, {0.5, 4.5}, 2, 0, {2, 0}, {1, 3}},
    {"T6 end inside a-b", kTri, {2, 0}, {6, 0}, 2, 0, {2, 0}, {4, 0}},
    {"Q8 parallel to a-b", kQuad, {1, 1}, {3, 1}, 2, 2, {1, 1}, {3, 1}},
    {"Q8 parallel to b-c", kQuad, {2, 1}, {1.5, 2.5}, 2, 2, {2, 1}, {1.5, 2.5}},
    {"Q9", kQuad, {1, 1}, {3, 2}, 6, 0, {1, 1}, {3, 2}},
    {"Q9 near b", kQuad, {3.5, 0.5}, {1, 2}, 6, 0, {3.5, 0.5}, {1, 2}},
    {"Q2", kQuad, {2, 1}, {2, -1}, 5, 0, {2, 1}, {2, 0}},
    {"Q3 through a", kQuad, {2, 1}, {-2, -1}, 4, 0, {2, 1}, {0, 0}},
    {"Q4 corner b", kQuad, {3, -1}, {6, 2}, 4, 0, {4, 0}, {4.75, 0.75}},
    {"Q4 corner d", kQuad, {-1, 2.5}, {1, 4.5}, 4, 0, {0, 3.5}, {0.4, 3.9}},
    {"Q5 a-b and c-d", kQuad, {2, -1}, {2, 5}, 0, 2, {2, 0}, {2, 3.5}},
    {"Q5 b-c and d-a", kQuad, {-1, 1}, {6, 1}, 0, 2, {0, 1}, {14.0 / 3.0, 1}},
    {"Q6 crossing to c", kQuad, {4.5, 3.75}, {1.5, -0.75}, 3, 0, {2, 0}, {4, 3}},
    {"Q6 end inside a-b", kQuad, {2, 0}, {7, 0}, 3, 0, {2, 0}, {5, 0}},
    {"Q10 a-c", kQuad, {0, 0}, {4, 3}, 2, 0, {0, 0}, {4, 3}},
    {"Q10 b-d beyond", kQuad, {6, -0.8}, {-1, 4.8}, 2, 0, {5, 0}, {0, 4}},
};

// Three points select the triangle cutter, and any other count uses the first four points as a
// quadrilateral. The result is the cutter's answer on whether it handled the line.
bool Cut(FakePrep& prep, NodePieceList& pieces, const std::vector<Point2D>& e, const Point2D& A, const Point2D& B,
         bool quadratic = false) {
  const PieceCutTarget target{prep, pieces, quadratic};
  if (e.size() == 3) return CutTriangle(target, e[0], e[1], e[2], A, B);
  return CutQuadrilateral(target, e[0], e[1], e[2], e[3], A, B);
}

TEST(ElementCutCases, EveryCaseTilesTheElementAlongTheLine) {
  GetMeshLog()->Clear();
  for (const CutCase& c : kCases) {
    for (const bool reversed : {false, true}) {
      const std::string name = c.name + (reversed ? " (B-A)" : "");
      FakePrep prep;
      NodePieceList pieces;
      const Point2D A = reversed ? c.B : c.A, B = reversed ? c.A : c.B;
      ASSERT_TRUE(Cut(prep, pieces, c.element, A, B)) << name;
      int triangles = 0, quads = 0;
      // Only linear pieces occur here, so every piece without 3 nodes is counted as a
      // quadrilateral.
      for (const NodePiece& p : pieces) (p.size() == 3 ? triangles : quads) += 1;
      EXPECT_EQ(triangles, c.triangles) << name;
      EXPECT_EQ(quads, c.quads) << name;
      // ExpectTiling checks the pieces against the element and the inside segment c0-c1.
      ExpectTiling(prep, pieces, c.element, c.c0, c.c1, name);
      // A valid cut must log no warnings. The log is cleared once before the loop, so any entry
      // fails every later case too.
      EXPECT_EQ(GetMeshLog()->Count(), 0) << name;
    }
  }
}

TEST(ElementCutCases, QuadraticPiecesGetSharedMidSideNodes) {
  // T4 on a quadratic triangle: three 6-node pieces; mid-side nodes of the
  // shared edges are one node each.
  FakePrep prep;
  NodePieceList pieces;
  ASSERT_TRUE(Cut(prep, pieces, kTri, {3, -1}, {3, 2}, true));
  ASSERT_EQ(pieces.size(), 3u);
  for (const NodePiece& p : pieces) EXPECT_EQ(p.size(), 6u);
  ExpectTiling(prep, pieces, kTri, {3, 0}, {3, 1}, "T4 quadratic");
  // 3 corners, 2 crossings, 3 + 2 boundary mid-sides, 2 inner edges' mid-sides.
  EXPECT_EQ(prep.nodes.size(), 12u);

  FakePrep q;
  pieces.clear();
  // This is the Q5 line x = 2, which splits the quadrilateral into two pieces of 8 nodes each.
  ASSERT_TRUE(Cut(q, pieces, kQuad, {2, -1}, {2, 5}, true));
  ASSERT_EQ(pieces.size(), 2u);
  for (const NodePiece& p : pieces) EXPECT_EQ(p.size(), 8u);
  ExpectTiling(q, pieces, kQuad, {2, 0}, {2, 3.5}, "Q5 quadratic");
}

TEST(ElementCutCases, LinesThatDoNotCutAnswerFalseAndAddNothing) {
  struct Miss {
    std::string name;
    std::vector<Point2D> element;
    Point2D A, B;
  };
  const Miss misses[] = {
      {"triangle corner touched from outside", kTri, {5, 1}, {3, -1}},
      {"triangle missed", kTri, {10, 10}, {11, 12}},
      {"triangle, line ends on an edge from outside", kTri, {2, -1}, {2, 0}},
      {"triangle, A = B", kTri, {1, 1}, {1, 1}},
      {"quadrilateral corner touched from outside", kQuad, {6, 1}, {4, -1}},
      {"quadrilateral missed", kQuad, {10, 10}, {11, 12}},
      {"quadrilateral, A = B", kQuad, {1, 1}, {1, 1}},
  };
  for (const Miss& m : misses) {
    FakePrep prep;
    NodePieceList pieces;
    // A miss must report false and leave both the piece list and the node store empty.
    EXPECT_FALSE(Cut(prep, pieces, m.element, m.A, m.B)) << m.name;
    EXPECT_TRUE(pieces.empty()) << m.name;
    EXPECT_TRUE(prep.nodes.empty()) << m.name;
  }
}

TEST(ElementCutCases, DegenerateElementsAreHandledWithoutPieces) {
  FakePrep prep;
  NodePieceList pieces;
  // Corner c within 1e-6 of the line a-b; coinciding corners.
  EXPECT_TRUE(Cut(prep, pieces, {{0, 0}, {4, 0}, {2, 5e-7}}, {2, -1}, {2, 1}));
  EXPECT_TRUE(Cut(prep, pieces, {{0, 0}, {4, 0}, {4, 0}}, {2, -1}, {2, 1}));
  EXPECT_TRUE(Cut(prep, pieces, {{0, 0}, {4, 0}, {4, 0}, {0, 4}}, {2, -1}, {2, 5}));
  EXPECT_TRUE(pieces.empty());
  EXPECT_TRUE(prep.nodes.empty());
}

TEST(ElementCutCases, InvalidTriangleIsLoggedNotAdded) {
  FakePrep prep;
  // The shift lets the log text show that corners are reported in contour coordinates: (0,0) minus
  // (10,0,0) gives (-10,0,0).
  prep.shift = Point3D(10, 0, 0);
  NodePieceList pieces;
  GetMeshLog()->Clear();
  // The three corners are collinear, so the triangle is rejected and a warning is logged.
  AddTriangle({prep, pieces, false}, {0, 0}, {1, 0}, {2, 0});
  EXPECT_TRUE(pieces.empty());
  ASSERT_EQ(GetMeshLog()->Count(), 1);
  // Corners in contour coordinates.
  EXPECT_STREQ(GetMeshLog()->Items()[0].text.c_str(), "Triangle (-10,0,0) (-9,0,0) (-8,0,0)");
  EXPECT_EQ(GetMeshLog()->Items()[0].level, MESH_LOG_WARNING);
  GetMeshLog()->Clear();
  // The quadrilateral with three collinear corners is likewise left out of the pieces.
  AddQuadrilateral({prep, pieces, false}, {0, 0}, {1, 0}, {2, 0}, {0, 1});
  EXPECT_TRUE(pieces.empty());
}

TEST(ElementCutCases, EdgeClasses) {
  struct Edge {
    Point2D P, Q, A, B;
    int cls;
  };
  // Each row pairs an edge P-Q with a line A-B and the expected code. For example, a line
  // identical to the edge in either direction gets 5, a miss gets 0, and a proper crossing gets 1.
  const Edge edges[] = {
      {{0, 0}, {4, 0}, {0, 0}, {4, 0}, 5},    {{0, 0}, {4, 0}, {4, 0}, {0, 0}, 5},
      {{0, 0}, {4, 0}, {2, -1}, {2, 1}, 1},   {{0, 0}, {4, 0}, {2, 1}, {2, 0}, 3},
      {{0, 0}, {4, 0}, {0, 1}, {0, -1}, 4},   {{0, 0}, {4, 0}, {0, 0}, {-1, 1}, 2},
      {{0, 0}, {4, 0}, {5, 1}, {5, -1}, 0},   {{0, 0}, {4, 0}, {0, 1}, {4, 1}, 0},
      {{1, 0}, {2, 0}, {0, 0}, {4, 0}, 6},    {{0, 0}, {4, 0}, {1, 0}, {2, 0}, 11},
      {{0, 0}, {4, 0}, {2, 0}, {6, 0}, 18},   {{0, 0}, {4, 0}, {-2, 0}, {2, 0}, 17},
      {{0, 0}, {4, 0}, {-1, 0}, {0, 0}, 2},   {{0, 0}, {4, 0}, {0, 0}, {2, 0}, 12},
      {{0, 0}, {4, 0}, {2, 0}, {0, 0}, 13},   {{0, 0}, {4, 0}, {4, 0}, {2, 0}, 14},
      {{0, 0}, {4, 0}, {2, 0}, {4, 0}, 15},   {{0, 0}, {4, 0}, {0, 0}, {6, 0}, 7},
      {{0, 0}, {4, 0}, {6, 0}, {0, 0}, 8},    {{0, 0}, {4, 0}, {-2, 0}, {4, 0}, 10},
      {{0, 0}, {4, 0}, {4, 0}, {-2, 0}, 9},  {{0, 0}, {4, 0}, {6, 0}, {2, 0}, 19},
      {{0, 0}, {4, 0}, {5, 0}, {6, 0}, 0},
  };
  for (const Edge& e : edges) {
    Point2D x;
    EXPECT_EQ(ClassifyEdgeAgainstLine(e.P, e.Q, e.A, e.B, x), e.cls)
        << "(" << e.A.x << "," << e.A.y << ")-(" << e.B.x << "," << e.B.y << ")";
  }
  Point2D x;
  // The line from (1, -1) to (3, 1) meets y = 0 at x = 2, and the crossing point is returned in x.
  ASSERT_EQ(ClassifyEdgeAgainstLine({0, 0}, {4, 0}, {1, -1}, {3, 1}, x), 1);
  EXPECT_NEAR(x.x, 2.0, 1e-12);
  EXPECT_NEAR(x.y, 0.0, 1e-12);
}

TEST(ElementCutCases, PointInsideTests) {
  EXPECT_TRUE(PointInsideTriangle({1, 1}, kTri[0], kTri[1], kTri[2]));
  // Points on an edge or at a corner do not count as inside.
  EXPECT_FALSE(PointInsideTriangle({2, 0}, kTri[0], kTri[1], kTri[2]));       // on an edge
  EXPECT_FALSE(PointInsideTriangle({0, 0}, kTri[0], kTri[1], kTri[2]));       // a corner
  EXPECT_FALSE(PointInsideTriangle({3, 2}, kTri[0], kTri[1], kTri[2]));       // outside
  EXPECT_TRUE(PointInsideQuad({2, 2}, kQuad[0], kQuad[1], kQuad[2], kQuad[3]));
  EXPECT_FALSE(PointInsideQuad({2, 0}, kQuad[0], kQuad[1], kQuad[2], kQuad[3]));
  EXPECT_FALSE(PointInsideQuad({5, 3}, kQuad[0], kQuad[1], kQuad[2], kQuad[3]));
  EXPECT_TRUE(IsQuadValid(kQuad[0], kQuad[1], kQuad[2], kQuad[3]));
  // Three collinear corners make the quadrilateral invalid, just as coinciding corners do for the
  // triangle.
  EXPECT_FALSE(IsQuadValid({0, 0}, {1, 0}, {2, 0}, {0, 1}));
  EXPECT_FALSE(IsTriangleValid({0, 0}, {1, 0}, {0, 0}));
}

}  // namespace

namespace {

// A non-empty VASKERIN_TEST_SEED replaces the fixed seed so a failing run can be repeated. strtoul
// turns non-numeric text into 0.
unsigned Seed(unsigned fixed) {
  const char* text = std::getenv("VASKERIN_TEST_SEED");
  return text && *text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fixed;
}

// The part of the segment A-B inside the convex counter-clockwise polygon;
// false when it has no length there.
bool ClipToConvex(const std::vector<Point2D>& poly, const Point2D& A, const Point2D& B, Point2D& c0, Point2D& c1) {
  // This clips the parameter t of A + t(B - A) edge by edge. With kTri and the line (3,-1)-(3,2),
  // edge a-b gives num = -4 and den = 12, so t0 = 1/3 at (3, 0). Edge b-c gives num = 6 and den =
  // -9, so t1 = 2/3 at (3, 1).
  double t0 = 0.0, t1 = 1.0;
  const Point2D d = B - A;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const Point2D e = poly[(i + 1) % poly.size()] - poly[i];
    const double num = e.Cross(A - poly[i]), den = e.Cross(d);
    // A line parallel to an edge lies wholly outside when A is on the outer side of that edge, and
    // is not limited by the edge otherwise.
    if (std::fabs(den) < 1e-12 * (1.0 + d.Length())) {
      if (num < -1e-12) return false;
      continue;
    }
    const double t = -num / den;
    // A positive den means the line enters across this edge, so the entry parameter can only rise.
    // Otherwise the exit parameter can only fall.
    if (den > 0.0) t0 = std::fmax(t0, t);
    else t1 = std::fmin(t1, t);
  }
  // The bound is on the parameter span, not on the length of the clipped part.
  if (t1 - t0 < 1e-6) return false;
  c0 = A + t0 * d;
  c1 = A + t1 * d;
  return true;
}

TEST(ElementCutCases, RandomCutsTileTheElement) {
  const unsigned seed = Seed(20240611u);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  int cut = 0;
  for (int round = 0; round < 2000; ++round) {
    // A random convex element: corners on a circle at increasing angles.
    const int n = round % 2 == 0 ? 3 : 4;
    std::vector<double> angles;
    for (int i = 0; i < n; ++i) angles.push_back(std::acos(-1.0) * (u(rng) + 1.0));
    std::sort(angles.begin(), angles.end());
    std::vector<Point2D> e;
    // Corners on an ellipse with semi-axes 2 and 1.5, taken at sorted angles in [0, 2π), form a
    // convex counter-clockwise polygon.
    for (double a : angles) e.emplace_back(2.0 * std::cos(a), 1.5 * std::sin(a));
    // Near-flat elements are skipped before any cutting is tried.
    if (std::fabs(DoubleArea(e)) < 0.5) continue;
    // Generic lines, and lines that end at a corner, pass through one, end on
    // an edge or run along one.
    Point2D A{2.5 * u(rng), 2.5 * u(rng)}, B{2.5 * u(rng), 2.5 * u(rng)};
    // round / 2 picks both the corner p with its next corner q and the line shape, so triangles
    // and quadrilaterals each see every shape.
    const std::size_t k = static_cast<std::size_t>(round / 2) % e.size();
    const Point2D& p = e[k];
    const Point2D& q = e[(k + 1) % e.size()];
    switch ((round / 2) % 5) {
      case 1: B = p; break;
      // B lies past p on the ray from A, so the line passes through corner p.
      case 2: B = p + (0.5 + 0.5 * u(rng)) * (p - A); break;
      // B lies on edge p-q at a fraction between 0.1 and 0.9.
      case 3: B = p + (0.5 + 0.4 * u(rng)) * (q - p); break;
      case 4:
        // Both ends lie on the line through p and q at fractions between -0.5 and 1.5, so the
        // segment runs along that edge.
        A = p + (0.5 + u(rng)) * (q - p);
        B = p + (0.5 + u(rng)) * (q - p);
        break;
      default: break;
    }
    FakePrep prep;
    NodePieceList pieces;
    const bool handled = Cut(prep, pieces, e, A, B);
    Point2D c0, c1;
    const bool crosses = ClipToConvex(e, A, B, c0, c1);
    // A line the cutter did not split into pieces may still cross the element. It passes only if
    // its middle lies within 1e-6 of the boundary, as a line running along an edge does.
    if (!handled || pieces.empty()) {
      EXPECT_TRUE(pieces.empty());
      // A line through the element's interior is always cut along.
      if (crosses) {
        const Point2D m = 0.5 * (c0 + c1);
        double clearance = 1e300;
        for (std::size_t i = 0; i < e.size(); ++i)
          clearance = std::fmin(clearance, SegmentDistance(m, e[i], e[(i + 1) % e.size()]));
        EXPECT_LT(clearance, 1e-6) << "round " << round << " not cut";
      }
      continue;
    }
    // When pieces were made, the independent clip must agree that the line crosses the element.
    ASSERT_TRUE(crosses) << "round " << round;
    ++cut;
    ExpectTiling(prep, pieces, e, c0, c1, "round " + std::to_string(round));
    // Stopping at the first failure keeps a broken cutter from flooding the output.
    if (HasFailure()) break;
  }
  // Requiring more than 500 cut rounds out of 2000 makes sure the random run really exercises the
  // cutters.
  EXPECT_GT(cut, 500);
}

}  // namespace
