#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "geometry/GeomTolerance.h"
#include "mesh/surface/SurfaceMeshTopology.h"
#include "mesh/surface/SurfaceUnfold.h"
#include "modeller/kernel/ModContour.h"
#include "tests/mesh/surface/SurfaceMeshFixtures.h"

using namespace surface_test;

namespace {

using Patches = std::vector<std::unique_ptr<ModContour>>;

// Every element edge of the source has the same length in the patch.
void ExpectSameEdgeLengths(const ModContour& source, const ModContour& patch, double tol) {
  ASSERT_EQ(patch.nodes.size(), source.nodes.size());
  for (const ModContourElem& e : patch.elements) {
    const auto& n = e.nodeIndices;
    for (std::size_t k = 0; k < n.size(); ++k) {
      const auto a = static_cast<std::size_t>(n[k]), b = static_cast<std::size_t>(n[(k + 1) % n.size()]);
      EXPECT_NEAR(patch.nodes[a].position.Distance(patch.nodes[b].position),
                  source.nodes[a].position.Distance(source.nodes[b].position), tol)
          << "edge " << a << "-" << b;
    }
  }
}

TEST(SurfaceUnfold, CurvedDistanceIsTheArcOverTheChord) {
  const ToleranceScope tolerance(1e-10);
  const Point3D z(0, 0, 1);
  EXPECT_NEAR(CurvedDistance(Point3D(0, 0, 0), z, Point3D(3, 4, 0), z), 5.0, 1e-15);
  // Two points of a circle of radius 2 about the z axis, 60 degrees apart,
  // with radial normals: the arc 2 pi / 3.
  const double r = 2.0, a = std::numbers::pi / 3.0;
  const Point3D m(1, 0, 0), k(std::cos(a), std::sin(a), 0);
  EXPECT_NEAR(CurvedDistance(r * m, m, r * k, k), r * a, 1e-12);
  EXPECT_NEAR(CurvedDistance(r * k, k, r * m, m), r * a, 1e-12);
  // Opposite normals span no frame: the chord.
  EXPECT_NEAR(CurvedDistance(Point3D(0, 0, 0), z, Point3D(1, 0, 0), -1.0 * z), 1.0, 1e-15);

  const LocalFrame3D frame(Point3D(1, 1, 1), Point3D(2, 1, 1), Point3D(1, 2, 1));
  EXPECT_NEAR(AngleInFrame(Point3D(5, 5, 5), Point3D(0, 1, 0), frame), std::numbers::pi / 2.0, 1e-15);
  EXPECT_NEAR(AngleInFrame(Point3D(5, 5, 5), Point3D(-1, -1, 7), frame), -0.75 * std::numbers::pi, 1e-15);
}

TEST(SurfaceUnfold, CurvedDistanceIsTheSameEverywhere) {
  // Normals 1e-9 apart measure the chord; two points 60 degrees apart on a
  // circle of radius 2 s with radial normals measure the arc, wherever they
  // lie, at every scale and whatever the global tolerance.
  const Point3D m(0, 0, 1), k = Point3D(0, 1e-9, 1).Normalized();
  const double a = std::numbers::pi / 3.0;
  const Point3D n1(1, 0, 0), n2(std::cos(a), std::sin(a), 0);
  for (const double tolerance : {1e-10, 1e-3})
    for (const double s : {1e-6, 1.0, 1e6})
      for (const double far : {0.0, 1e3, 1e6, 1e9, 1e12}) {
        if (far > 1e6 * s) continue;  // the points would keep too few digits of their own
        SCOPED_TRACE(::testing::Message() << "tolerance " << tolerance << ", scale " << s << " at " << far);
        const ToleranceScope scope(tolerance * s);
        const Point3D p(far, far, far);
        // Far out the points themselves keep digits to about 1e-16 far / s.
        const double tol = 1e-12 + 1e-15 * far / s;
        EXPECT_NEAR(CurvedDistance(p, m, p + Point3D(s, 0, 0), k), s, tol * s);
        EXPECT_NEAR(CurvedDistance(p + 2 * s * n1, n1, p + 2 * s * n2, n2), 2 * s * a, tol * s);
      }
}

// Fills c with an open cone of half-angle 30 degrees about the z axis, apex at o, its
// generators from s to 4 s from the apex: 12 x 3 quadrilaterals over a full
// turn, cut along the generator at angle 0 (nodes (0, j) and (12, j) apart
// at the same place), or closed there (the last column's elements use the
// first column's nodes). Node (i, j) sits at index 13 j + i.
void FillCone(ModContour& c, const Point3D& o, double s, bool closed) {
  constexpr int round = 12, along = 3;
  const double sine = 0.5, cosine = std::sqrt(3.0) / 2.0;
  FillGrid(c, round, along, 2.0 * std::numbers::pi / round, 1.0, false, [&](double angle, double g) {
    const double r = (1.0 + g) * s;
    return o + Point3D(r * sine * std::cos(angle), r * sine * std::sin(angle), r * cosine);
  });
  if (closed)
    for (ModContourElem& e : c.elements)
      for (std::int32_t& n : e.nodeIndices)
        if (n % (round + 1) == round) n -= round;
}

TEST(SurfaceUnfold, AConeUnfoldsIntoTheSamePatchEverywhere) {
  // Developed, the cone is a half annulus (its sector angle is 2 pi sin 30
  // degrees = pi) of radii s and 4 s: generator pieces s long, ring pieces
  // the chords 2 r sin(pi / 24) of radius r. The estimate from the normals
  // lays it within 2 % of the generators, 4 % of the chords and 1 % of the
  // angle; and the same
  // patch, scaled, comes out at every scale and place.
  constexpr int round = 12, along = 3;
  const auto node = [&](const ModContour& p, int i, int j) {
    return p.nodes[static_cast<std::size_t>(j * (round + 1) + i)].position;
  };
  struct Case {
    double s;
    Point3D o;
  } cases[] = {{1.0, Point3D()},          {1e-6, Point3D()},           {1e6, Point3D()},
               {1.0, Point3D(1e6, 1e6, 1e6)}, {1e3, Point3D(1e9, 1e9, 1e9)}, {1e6, Point3D(-1e9, 1e9, 1e12)}};
  std::vector<Point3D> unit;
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "scale " << k.s << " at " << k.o.x << ", " << k.o.z);
    const ToleranceScope tolerance(1e-10 * 8.0 * k.s);
    const double s = k.s;
    ModContour c;
    FillCone(c, k.o, s, false);
    Patches patches;
    ASSERT_TRUE(c.UnfoldIntoPatches(patches, false));
    ASSERT_EQ(patches.size(), 1u);
    const ModContour& p = *patches[0];
    ASSERT_EQ(p.elements.size(), c.elements.size());
    for (std::size_t e = 0; e < p.elements.size(); ++e) EXPECT_GT(SignedAreaXY(p, e), 0.0) << e;
    for (const ModContourNode& n : p.nodes) EXPECT_NEAR(n.position.z, 0.0, 1e-12 * s);
    for (int j = 0; j <= along; ++j)
      for (int i = 0; i <= round; ++i) {
        if (j < along) EXPECT_NEAR(node(p, i, j).Distance(node(p, i, j + 1)), s, 0.02 * s) << i << " " << j;
        const double chord = 2.0 * (1.0 + j) * s * std::sin(std::numbers::pi / 24.0);
        if (i < round) EXPECT_NEAR(node(p, i, j).Distance(node(p, i + 1, j)), chord, 0.04 * chord) << i << " " << j;
      }
    const Point3D first = node(p, 0, along) - node(p, 0, 0), last = node(p, round, along) - node(p, round, 0);
    EXPECT_NEAR(first.AngleTo(last), std::numbers::pi, 0.01 * std::numbers::pi);

    if (unit.empty())
      for (const ModContourNode& n : p.nodes) unit.push_back(n.position);
    // Far out the cone itself keeps digits to about 1e-16 |o| / s.
    const double tol = 1e-9 + 1e-14 * k.o.Length() / s;
    for (std::size_t n = 0; n < unit.size(); ++n) EXPECT_NEAR(p.nodes[n].position.Distance(s * unit[n]), 0.0, tol * s) << n;
  }
}

TEST(SurfaceUnfold, AClosedConeTurnsElementsOverAndIsRefused) {
  // Closed round, the cone cannot lie flat in one piece: the nodes of the
  // cut receive places on both sides of the half annulus and the elements
  // there turn over in the patch. That is no development.
  for (const Point3D& o : {Point3D(), Point3D(1e6, 1e6, 1e6)}) {
    const ToleranceScope tolerance(1e-9);
    ModContour c;
    FillCone(c, o, 1.0, true);
    Patches patches;
    EXPECT_FALSE(c.UnfoldIntoPatches(patches, true)) << o.x;
    EXPECT_TRUE(patches.empty());
  }
}

TEST(SurfaceUnfold, AFlatMeshUnfoldsIntoItselfUpToARigidMotion) {
  const ToleranceScope tolerance(1e-10);
  const LocalFrame3D plane(Point3D(1, -2, 3), Point3D(2, -1, 2) / 3.0);
  for (const bool triangles : {true, false}) {
    SCOPED_TRACE(triangles ? "triangles" : "quadrilaterals");
    ModContour c;
    FillGrid(c, 5, 3, 0.7, 0.4, triangles, [&](double u, double v) {
      return plane.ToGlobal(Point3D(u + 0.1 * v * v, v + 0.05 * u * u, 0));  // a distorted grid
    });
    Patches patches;
    ASSERT_TRUE(c.UnfoldIntoPatches(patches, false));
    ASSERT_EQ(patches.size(), 1u);
    const ModContour& p = *patches[0];
    ASSERT_EQ(p.elements.size(), c.elements.size());
    for (const ModContourNode& n : p.nodes) EXPECT_NEAR(n.position.z, 0.0, 1e-12);
    ExpectSameEdgeLengths(c, p, 1e-9);
    // Distances between nodes of different elements too: a rigid motion.
    const std::size_t far = p.nodes.size() - 1;
    EXPECT_NEAR(p.nodes[0].position.Distance(p.nodes[far].position),
                c.nodes[0].position.Distance(c.nodes[far].position), 1e-9);
    // The patch keeps the sense of the source (anticlockwise seen from +z).
    for (std::size_t e = 0; e < p.elements.size(); ++e) EXPECT_GT(SignedAreaXY(p, e), 0.0) << e;
  }

  // An element listed the other way round is no fold: against the others it
  // keeps its own sense (the patch may come out mirrored as a whole).
  ModContour c;
  FillGrid(c, 3, 3, 1.0, 1.0, false, Flat);
  std::reverse(c.elements[2].nodeIndices.begin(), c.elements[2].nodeIndices.end());
  Patches patches;
  ASSERT_TRUE(c.UnfoldIntoPatches(patches, false));
  // The patch's elements come in the order the walk reached them.
  const ModContour& p = *patches[0];
  ASSERT_EQ(p.elements.size(), c.elements.size());
  const auto source = [&](std::size_t e) {
    for (std::size_t k = 0; k < c.elements.size(); ++k)
      if (c.elements[k].nodeIndices == p.elements[e].nodeIndices) return k;
    return c.elements.size();
  };
  ASSERT_LT(source(0), c.elements.size());
  const bool mirrored = (SignedAreaXY(p, 0) > 0.0) != (SignedAreaXY(c, source(0)) > 0.0);
  for (std::size_t e = 0; e < p.elements.size(); ++e) {
    ASSERT_LT(source(e), c.elements.size());
    EXPECT_EQ((SignedAreaXY(p, e) > 0.0) != mirrored, SignedAreaXY(c, source(e)) > 0.0) << e;
  }
  ExpectSameEdgeLengths(c, p, 1e-9);
}

TEST(SurfaceUnfold, ACylinderStripUnrollsToItsDevelopedLength) {
  // Half a cylinder of radius 3 s about the y axis, 12 elements round and 2
  // high (height s each): the developed strip is 3 pi s long and 2 s high, at
  // every scale s.
  const ToleranceScope tolerance(1e-10);
  constexpr int round = 12, high = 2;
  const double step = std::numbers::pi / round;
  for (const double s : {1.0, 100.0})
    for (const bool triangles : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (triangles ? "triangles" : "quadrilaterals") << " at scale " << s);
      const double r = 3.0 * s;
      ModContour c;
      FillGrid(c, round, high, step, s, triangles,
               [&](double a, double y) { return Point3D(r * std::cos(a), y, r * std::sin(a)); });
      // Outward normals: the elements run anticlockwise seen from outside.
      for (ModContourElem& e : c.elements) std::reverse(e.nodeIndices.begin() + 1, e.nodeIndices.end());
      Patches patches;
      ASSERT_TRUE(c.UnfoldIntoPatches(patches, false));
      ASSERT_EQ(patches.size(), 1u);
      const ModContour& p = *patches[0];
      // Lengths along a ring or along the axis are the surface's own; those
      // of diagonals are estimated from the normals (too long by up to
      // a / (2 sin(a / 2)) - 1 = 0.3 % for a = 15 degrees), which bends the
      // strip a little: its length comes out within 0.1 %, its height within 1 %.
      const auto node = [&](int i, int j) { return p.nodes[static_cast<std::size_t>(j * (round + 1) + i)].position; };
      for (int j = 0; j <= high; ++j)
        EXPECT_NEAR(node(0, j).Distance(node(round, j)), r * std::numbers::pi, 1e-3 * r * std::numbers::pi) << j;
      for (int i = 0; i <= round; ++i) EXPECT_NEAR(node(i, 0).Distance(node(i, high)), 2.0 * s, 0.02 * s) << i;
      for (int i = 0; i < round; ++i) EXPECT_NEAR(node(i, 1).Distance(node(i + 1, 1)), r * step, 0.003 * r * step) << i;
      for (const ModContourNode& n : p.nodes) EXPECT_NEAR(n.position.z, 0.0, 1e-12 * s);
    }
}

TEST(SurfaceUnfold, SeparatePiecesNeedSeveralPatches) {
  const ToleranceScope tolerance(1e-10);
  ModContour c;
  FillGrid(c, 2, 1, 1.0, 1.0, true, Flat);  // nodes 0..5, elements 0..3
  const auto first = static_cast<std::int32_t>(c.nodes.size());
  for (const Point3D& p : {Point3D(10, 0, 0), Point3D(11, 0, 0), Point3D(10, 1, 0)}) c.nodes.emplace_back(p);
  AddElement(c, {first, first + 1, first + 2});
  // Line elements on a border edge and on an inner edge: never seeds, taken
  // along when reached, and they neither branch the surface nor count as
  // elements of it.
  AddElement(c, {0, 1});
  AddElement(c, {1, 4});

  Patches patches;
  EXPECT_FALSE(c.UnfoldIntoPatches(patches, false));
  EXPECT_TRUE(patches.empty());

  ASSERT_TRUE(c.UnfoldIntoPatches(patches, true));
  ASSERT_EQ(patches.size(), 2u);
  // The first patch is the piece nearest the mesh centre: the grid, with the
  // line element it reached; the lone triangle's nodes sit at the origin.
  const ModContour& grid = *patches[0];
  EXPECT_EQ(grid.elements.size(), 6u);
  ASSERT_EQ(grid.nodes.size(), c.nodes.size());
  for (std::int32_t n = first; n < first + 3; ++n)
    EXPECT_TRUE(Same(grid.nodes[static_cast<std::size_t>(n)].position, Point3D())) << n;
  ExpectSameEdgeLengths(c, grid, 1e-9);
  const ModContour& lone = *patches[1];
  ASSERT_EQ(lone.elements.size(), 1u);
  EXPECT_EQ(lone.elements[0].nodeIndices, c.elements[4].nodeIndices);
  for (std::int32_t n = 0; n < first; ++n) EXPECT_TRUE(Same(lone.nodes[static_cast<std::size_t>(n)].position, Point3D()));
  ExpectSameEdgeLengths(c, lone, 1e-9);
}

TEST(SurfaceUnfold, ABranchingSurfaceFails) {
  // Three triangles on the edge 0-1: a fin.
  ModContour c;
  AddNodes(c, {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(0.5, 1, 0), Point3D(0.5, -1, 0), Point3D(0.5, 0, 1)});
  AddElement(c, {0, 1, 2});
  AddElement(c, {1, 0, 3});
  AddElement(c, {0, 1, 4});
  Patches patches;
  EXPECT_FALSE(c.UnfoldIntoPatches(patches, true));
  EXPECT_TRUE(patches.empty());
}

TEST(SurfaceUnfold, MeshesWithoutASeedOrWithBadElements) {
  Patches patches;
  ModContour empty;
  EXPECT_FALSE(empty.UnfoldIntoPatches(patches, true));
  ModContour lines;
  AddNodes(lines, {Point3D(0, 0, 0), Point3D(1, 0, 0)});
  AddElement(lines, {0, 1});
  EXPECT_FALSE(lines.UnfoldIntoPatches(patches, true));
  ModContour collinear;  // a seed without a frame
  AddNodes(collinear, {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(2, 0, 0)});
  AddElement(collinear, {0, 1, 2});
  EXPECT_FALSE(collinear.UnfoldIntoPatches(patches, true));
  ModContour dangling;  // an element naming no node
  AddNodes(dangling, {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(0, 1, 0)});
  AddElement(dangling, {0, 1, 7});
  EXPECT_FALSE(dangling.UnfoldIntoPatches(patches, true));
  EXPECT_TRUE(patches.empty());
}

TEST(SurfaceUnfold, TheSeedIsTheElementNearestTheCentre) {
  ModContour c;
  FillGrid(c, 3, 3, 1.0, 1.0, false, Flat);
  std::vector<std::int32_t> queue;
  std::vector<std::int32_t> visited(c.elements.size(), 0);
  std::int32_t count = static_cast<std::int32_t>(c.elements.size());
  ASSERT_TRUE(c.PickSeedElement(count, queue, visited, MeshCornerSumMean(c)));
  EXPECT_EQ(queue, (std::vector<std::int32_t>{4}));
  EXPECT_EQ(count, 9);
  visited[4] = 1;
  count = 4;  // only the first four elements are looked at
  ASSERT_TRUE(c.PickSeedElement(count, queue, visited, MeshCornerSumMean(c)));
  EXPECT_EQ(queue.back(), 1);  // the first of the nearest
  EXPECT_EQ(count, 4);
  std::fill(visited.begin(), visited.end(), 1);
  count = 9;
  EXPECT_FALSE(c.PickSeedElement(count, queue, visited, Point3D()));
  EXPECT_EQ(count, 0);
}

}  // namespace
