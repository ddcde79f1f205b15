#include "mesh/delaunay/MH_RegularMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "mesh/delaunay/MH_Config.h"
#include "mesh/delaunay/MH_Driver.h"

namespace {

using Polygon = std::vector<std::pair<double, double>>;

Polygon Rect(double x0, double y0, double x1, double y1, bool clockwise = false) {
  Polygon p{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  if (clockwise) std::reverse(p.begin(), p.end());
  return p;
}

// A circle polygonised into n straight edges, counter-clockwise or clockwise.
Polygon Circle(double cx, double cy, double r, int n, bool clockwise) {
  Polygon p;
  for (int k = 0; k < n; ++k) {
    const double a = 2 * M_PI * k / n * (clockwise ? -1 : 1);
    p.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
  }
  return p;
}

// Summed about (ox, oy), so that coordinates far from the origin cancel.
double SignedArea(const Polygon& p, double ox = 0, double oy = 0) {
  double a = 0;
  for (size_t k = 0; k < p.size(); ++k) {
    const auto& [x0, y0] = p[k];
    const auto& [x1, y1] = p[(k + 1) % p.size()];
    a += (x0 - ox) * (y1 - oy) - (x1 - ox) * (y0 - oy);
  }
  return a / 2;
}

// Feeds the driver as the pipeline does: the outer contour first, then holes.
struct Input {
  std::vector<Polygon> contours;  // [0] outer, then holes
  std::vector<int32_t> inputNodes;

  void Feed(MH_RegularMesh& mesh) {
    for (size_t c = 0; c < contours.size(); ++c) {
      MH_Loop loop;
      if (c > 0) loop.SetHoleFlag(1);
      for (auto [x, y] : contours[c]) {
        MH_Node n(x, y, 0);
        n.kind = MH_KindInput;
        const int32_t index = int32_t(mesh.nodes.Add(n));
        inputNodes.push_back(index);
        loop.AddNode(index);
      }
      mesh.loops.push_back(loop);
    }
  }
  double Area() const {
    double a = 0;
    for (const Polygon& p : contours) a += SignedArea(p, Origin().first, Origin().second);
    return a;
  }
  // The first node of the outer contour, about which areas are summed.
  std::pair<double, double> Origin() const { return contours.empty() ? std::pair(0.0, 0.0) : contours[0][0]; }
};

// Checks the mesh against the region: positive elements whose areas add up to
// the region's area; every edge shared by at most two elements, an edge of one
// element only on the region's boundary (so no node hangs on another
// element's edge); every input node used.
void CheckMesh(const MH_RegularMesh& mesh, const Input& in) {
  const MH_NodeArray& nodes = mesh.nodes;
  std::map<std::pair<int32_t, int32_t>, int> edges;
  std::set<int32_t> used;
  double area = 0;
  MH_Node origin(in.Origin().first, in.Origin().second, 0);
  for (uint32_t e = 0; e < mesh.elements.Count(); ++e) {
    const MH_Element& el = mesh.elements.At(e);
    ASSERT_TRUE(el.count == 3 || el.count == 4);
    double a = 0;
    for (int k = 0; k < el.count; ++k) {
      const int32_t i = el.nodes[k], j = el.nodes[(k + 1) % el.count];
      ASSERT_LT(uint32_t(i), nodes.Count());
      a += MH_Node::Cross(origin, nodes.At(uint32_t(i)), nodes.At(uint32_t(j)));
      ++edges[{std::min(i, j), std::max(i, j)}];
      used.insert(i);
    }
    ASSERT_GT(a, 0.0) << "element " << e << " is not counter-clockwise";
    area += a / 2;
  }
  EXPECT_NEAR(area, in.Area(), 1e-9 * in.Area());

  auto onBoundary = [&](const MH_Node& p, const MH_Node& q) {
    for (const Polygon& poly : in.contours)
      for (size_t k = 0; k < poly.size(); ++k) {
        const MH_Node a(poly[k].first, poly[k].second, 0);
        const MH_Node b(poly[(k + 1) % poly.size()].first, poly[(k + 1) % poly.size()].second, 0);
        const double len = a.Distance(b);
        auto near = [&](const MH_Node& x) {
          const double cross = std::fabs(MH_Node::Cross(a, b, x)) / len;
          MH_Node ax = x;
          ax -= a;
          MH_Node ab = b;
          ab -= a;
          const double t = ax.Dot(ab) / (len * len);
          return cross < 1e-9 * len && t > -1e-9 && t < 1 + 1e-9;
        };
        if (near(p) && near(q)) return true;
      }
    return false;
  };
  for (const auto& [edge, count] : edges) {
    ASSERT_LE(count, 2);
    if (count == 1)
      ASSERT_TRUE(onBoundary(nodes.At(uint32_t(edge.first)), nodes.At(uint32_t(edge.second))))
          << "interior edge of one element: " << nodes.At(uint32_t(edge.first)).x << ","
          << nodes.At(uint32_t(edge.first)).y << " - " << nodes.At(uint32_t(edge.second)).x << ","
          << nodes.At(uint32_t(edge.second)).y;
  }
  for (int32_t n : in.inputNodes) EXPECT_TRUE(used.count(n)) << "input node " << n << " missing";
}

double TriangleArea(const MH_RegularMesh& mesh, const MH_Element& t) {
  return MH_Node::Cross(mesh.nodes.At(uint32_t(t.nodes[0])), mesh.nodes.At(uint32_t(t.nodes[1])),
                        mesh.nodes.At(uint32_t(t.nodes[2]))) / 2;
}

// What a finished quality mesh of a region without small input angles
// promises: every triangle at least 25 degrees and within the area bound.
void CheckQuality(const MH_RegularMesh& mesh, double maxArea) {
  for (uint32_t e = 0; e < mesh.elements.Count(); ++e) {
    const MH_Element& t = mesh.elements.At(e);
    if (t.count != 3) continue;
    const MH_Node* p[3] = {&mesh.nodes.At(uint32_t(t.nodes[0])), &mesh.nodes.At(uint32_t(t.nodes[1])),
                           &mesh.nodes.At(uint32_t(t.nodes[2]))};
    double smallest = 180;
    for (int k = 0; k < 3; ++k) {
      MH_Node u = *p[(k + 1) % 3], v = *p[(k + 2) % 3];
      u -= *p[k];
      v -= *p[k];
      smallest = std::min(smallest, std::atan2(std::fabs(u.Cross(v)), u.Dot(v)) * 180 / M_PI);
    }
    ASSERT_GE(smallest, 25.0 - 1e-9) << "triangle " << e << " at " << p[0]->x << "," << p[0]->y;
    ASSERT_LE(TriangleArea(mesh, t), maxArea * (1 + 1e-12)) << "triangle " << e;
  }
}

TEST(RegularMesh, SquareGetsLatticeQuadsAndABandOfSmallTriangles) {
  MH_RegularMesh mesh;
  mesh.SetElementSize(1.0);
  mesh.SetAreaFactor(0.65);
  mesh.SetBoundaryLayers(0);
  Input in{{Rect(0, 0, 10, 10)}, {}};
  in.Feed(mesh);
  ASSERT_EQ(mesh.GenerateQualityMesh(), MH_MeshResult::Done);
  CheckMesh(mesh, in);
  CheckQuality(mesh, 0.65);
  int quads = 0, triangles = 0;
  for (uint32_t e = 0; e < mesh.elements.Count(); ++e) {
    const MH_Element& el = mesh.elements.At(e);
    if (el.count == 4) {
      ++quads;
      for (int k = 0; k < 4; ++k) {
        const MH_Node& n = mesh.nodes.At(uint32_t(el.nodes[k]));
        EXPECT_TRUE(n.x >= 1 && n.x <= 9 && n.y >= 1 && n.y <= 9);
      }
    } else {
      ++triangles;
      EXPECT_LE(TriangleArea(mesh, el), 0.65 + 1e-12);
    }
  }
  EXPECT_EQ(quads, 64);
  EXPECT_GT(triangles, 0);
}

// Far from the origin (site coordinates) the lattice is the same, and the
// run's own area check does not refuse the mesh.
TEST(RegularMesh, SquareFarFromTheOriginGetsTheSameLattice) {
  MH_RegularMesh mesh;
  mesh.SetElementSize(1.0);
  mesh.SetAreaFactor(0.65);
  mesh.SetBoundaryLayers(0);
  Input in{{Rect(1e6, 2e6, 1e6 + 10, 2e6 + 10)}, {}};
  in.Feed(mesh);
  ASSERT_EQ(mesh.GenerateQualityMesh(), MH_MeshResult::Done);
  int quads = 0;
  for (uint32_t e = 0; e < mesh.elements.Count(); ++e) quads += mesh.elements.At(e).count == 4;
  EXPECT_EQ(quads, 64);
}

// Far from the origin the doubles are too coarse for the mesher's relative
// tolerances, and a region much smaller or larger than about 1 to 1e4 misses
// the driver's constants: a run meshes in a frame of its own. Before, the
// square 1e14 out came back as success with only its lattice (quality mesh)
// or without any element (triangulation), and the small ones were refused.
TEST(RegularMesh, RegionsFarOutTinyOrHugeAreMeshedInTheirOwnFrame) {
  struct Case {
    const char* name;
    double offset, scale;
  };
  const Case cases[] = {{"1e14 from the origin", 1e14, 1.0},
                        {"a ten-thousandth the size", 0.0, 1e-4},
                        {"a thousandth the size, 1e5 out", 1e5, 1e-3},
                        {"1e30 times the size", 0.0, 1e30}};
  for (const Case& c : cases) {
    for (bool quality : {true, false}) {
      SCOPED_TRACE(::testing::Message() << c.name << (quality ? ", quality mesh" : ", triangulation"));
      const double o = c.offset, s = c.scale;
      MH_RegularMesh mesh;
      mesh.SetElementSize(0.5 * s);
      mesh.SetAreaFactor(0.65);
      mesh.SetBoundaryLayers(0);
      Input in{{Rect(o, o - 3 * s, o + 10 * s, o + 7 * s), Rect(o + 3 * s, o, o + 5 * s, o + 3 * s, true)}, {}};
      in.Feed(mesh);
      ASSERT_EQ(quality ? mesh.GenerateQualityMesh() : mesh.TriangulateNodes(), MH_MeshResult::Done);
      CheckMesh(mesh, in);
      if (quality) CheckQuality(mesh, 0.65 * 0.25 * s * s);
      // The input nodes are where they were given, within the rounding
      // quantum (1e-12 of the extent's decade).
      for (size_t k = 0; k < 8; ++k) {
        const auto [x, y] = in.contours[k / 4][k % 4];
        EXPECT_NEAR(mesh.nodes.At(uint32_t(k)).x, x, 1e-11 * s);
        EXPECT_NEAR(mesh.nodes.At(uint32_t(k)).y, y, 1e-11 * s);
      }
    }
  }
}

TEST(RegularMeshConformity, ShapesWithHolesAndArcs) {
  struct Case {
    const char* name;
    Input in;
    double size;
  };
  std::vector<Case> cases = {
      {"square with round and square holes",
       {{Rect(0, 0, 12, 10), Circle(4, 5, 2, 24, true), Rect(8, 3, 10, 7, true)}, {}},
       0.5},
      {"disc", {{Circle(0, 0, 5, 40, false)}, {}}, 0.8},
      {"L shape", {{{{0, 0}, {8, 0}, {8, 3}, {3, 3}, {3, 8}, {0, 8}}}, {}}, 1.0},
      {"slanted quadrilateral", {{{{0, 0}, {9, 1}, {11, 7}, {1, 6}}}, {}}, 0.7},
      // A hole exactly one cell wide: a hole point on its edge carved the band
      // instead of the hole.
      {"hole one cell wide",
       {{{{6.5025831640180538, 3.2512915820090269},
          {13.00516632505099, 3.2512915820090269},
          {13.00516632505099, 19.507749484591368},
          {6.5025831640180538, 19.507749484591368}},
         {{7.315406059147171, 8.9410518479128456},
          {7.315406059147171, 17.069280799204016},
          {8.1282289542762882, 17.069280799204016},
          {8.1282289542762882, 8.9410518479128456}}},
        {}},
       0.81282289512911698},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    MH_RegularMesh mesh;
    mesh.SetElementSize(c.size);
    mesh.SetAreaFactor(0.65);
    mesh.SetBoundaryLayers(0);
    c.in.Feed(mesh);
    ASSERT_EQ(mesh.GenerateQualityMesh(), MH_MeshResult::Done);
    CheckMesh(mesh, c.in);
    CheckQuality(mesh, 0.65 * c.size * c.size);
    int quads = 0;
    for (uint32_t e = 0; e < mesh.elements.Count(); ++e) quads += mesh.elements.At(e).count == 4;
    EXPECT_GT(quads, 0);
  }
}

// The first attempt leaves small angles; the second, with bisection allowed,
// splits a border segment of the lattice region and catches its end nodes; the
// third attempt runs without the cells at those nodes and is refined to the
// bounds (a conservative attempt, without refinement, left slivers).
TEST(RegularMesh, CaughtBorderNodeLeadsToAnAttemptWithoutItsCells) {
  MH_RegularMesh mesh;
  mesh.SetElementSize(0.3835);
  mesh.SetAreaFactor(0.65);
  mesh.SetBoundaryLayers(0);
  Input in{{{{4.215462564529652, 0.46322090190659959},
              {4.4516296680826253, 4.9858303254993537},
              {-0.40467037651503918, 4.657481857565883},
              {-5.1367945110079543, 3.425649665903328},
              {-4.1914569093645708, -0.28824280691401361},
              {-3.4736161093544844, -4.2552668573964763},
              {0.52885460604549417, -4.0017487250599446},
              {4.3199650508457674, -3.6709605485509011}}},
           {}};
  in.Feed(mesh);
  ASSERT_EQ(mesh.GenerateQualityMesh(), MH_MeshResult::Done);
  CheckMesh(mesh, in);
  CheckQuality(mesh, 0.65 * 0.3835 * 0.3835);
  // Lattice nodes become fixed vertices (kind 6) only once caught.
  std::set<int32_t> caught;
  for (uint32_t k = 0; k < mesh.nodes.Count(); ++k)
    if (mesh.nodes.At(k).gridPoint != 0 && mesh.nodes.At(k).kind == MH_KindFixed) caught.insert(int32_t(k));
  EXPECT_FALSE(caught.empty());
  int quads = 0;
  for (uint32_t e = 0; e < mesh.elements.Count(); ++e) {
    const MH_Element& el = mesh.elements.At(e);
    if (el.count != 4) continue;
    ++quads;
    for (int k = 0; k < 4; ++k) EXPECT_FALSE(caught.count(el.nodes[k])) << "quad at a caught node";
  }
  EXPECT_GT(quads, 0);
}

// Band rule at a re-entrant corner: with h = 1 a cell keeps its quadrilateral
// only when its square of half-side 0.96 about the centre meets no edge, so
// each arm of an L three wide keeps its middle row of cells, and one extra
// layer leaves none.
TEST(RegularMesh, LShapeKeepsTheMiddleRowOfEachArm) {
  for (int16_t layers : {0, 1}) {
    SCOPED_TRACE(layers);
    MH_RegularMesh mesh;
    mesh.SetElementSize(1.0);
    mesh.SetAreaFactor(0.65);
    mesh.SetBoundaryLayers(layers);
    Input in{{{{0, 0}, {8, 0}, {8, 3}, {3, 3}, {3, 8}, {0, 8}}}, {}};
    in.Feed(mesh);
    ASSERT_EQ(mesh.GenerateQualityMesh(), MH_MeshResult::Done);
    CheckMesh(mesh, in);
    std::set<std::pair<double, double>> corners;  // lower-left corner of each quadrilateral
    for (uint32_t e = 0; e < mesh.elements.Count(); ++e) {
      const MH_Element& el = mesh.elements.At(e);
      if (el.count == 4) corners.insert({mesh.nodes.At(uint32_t(el.nodes[0])).x, mesh.nodes.At(uint32_t(el.nodes[0])).y});
    }
    std::set<std::pair<double, double>> expected;
    if (layers == 0)
      for (int k = 1; k <= 6; ++k) {
        expected.insert({1.0, double(k)});
        expected.insert({double(k), 1.0});
      }
    EXPECT_EQ(corners, expected);
  }
}

// A contour that visits a node twice encloses a pocket between the visits,
// outside by parity whichever way it is walked and whichever node it is
// drawn from; the mesh leaves it empty.
TEST(RegularMesh, PocketOfASelfTouchingContourStaysEmpty) {
  const Polygon pts{{0, 0}, {10, 0}, {10, 10}, {5, 10}, {6, 7}, {4, 7}, {0, 10}};
  const std::vector<int32_t> orders[] = {{0, 1, 2, 3, 4, 5, 3, 6},   // pocket walked clockwise
                                         {0, 1, 2, 3, 5, 4, 3, 6},   // and counter-clockwise
                                         {3, 4, 5, 3, 6, 0, 1, 2},   // from the pinch node, pocket first
                                         {3, 6, 0, 1, 2, 3, 4, 5}};  // and last
  for (const std::vector<int32_t>& order : orders) {
    MH_RegularMesh mesh;
    mesh.SetElementSize(1.0);
    mesh.SetAreaFactor(0.65);
    mesh.SetBoundaryLayers(0);
    for (auto [x, y] : pts) {
      MH_Node n(x, y, 0);
      n.kind = MH_KindInput;
      mesh.nodes.Add(n);
    }
    MH_Loop loop;
    for (int32_t k : order) loop.AddNode(k);
    mesh.loops.push_back(loop);
    ASSERT_EQ(mesh.GenerateQualityMesh(), MH_MeshResult::Done);
    double area = 0;
    for (uint32_t e = 0; e < mesh.elements.Count(); ++e) {
      const MH_Element& el = mesh.elements.At(e);
      for (int k = 0; k < el.count; ++k)
        area += mesh.nodes.At(uint32_t(el.nodes[k])).Cross(mesh.nodes.At(uint32_t(el.nodes[(k + 1) % el.count]))) / 2;
    }
    EXPECT_NEAR(area, 100.0 - 3.0, 1e-9);
  }
}

TEST(RegularMesh, UserSegmentsAndFreeNodesAreHonoured) {
  MH_RegularMesh mesh;
  mesh.SetElementSize(1.0);
  mesh.SetAreaFactor(0.65);
  mesh.SetBoundaryLayers(0);
  Input in{{Rect(0, 0, 10, 10)}, {}};
  in.Feed(mesh);
  auto addNode = [&](double x, double y) {
    MH_Node n(x, y, 0);
    n.kind = MH_KindInput;
    const int32_t index = int32_t(mesh.nodes.Add(n));
    in.inputNodes.push_back(index);
    return index;
  };
  MH_Loop segment;
  segment.SetSegmentFlag(1);
  const int32_t a = addNode(2.5, 3.2), b = addNode(7.3, 6.1);
  segment.AddNode(a);
  segment.AddNode(b);
  mesh.loops.push_back(segment);
  MH_Loop free;
  free.SetNodeSetFlag(1);
  free.AddNode(addNode(2.2, 7.7));
  free.AddNode(addNode(8.1, 2.4));
  mesh.loops.push_back(free);

  ASSERT_EQ(mesh.GenerateQualityMesh(), MH_MeshResult::Done);
  CheckMesh(mesh, in);
  // The user segment is a chain of element edges: the edges lying on it add
  // up to its length.
  const MH_Node pa = mesh.nodes.At(uint32_t(a)), pb = mesh.nodes.At(uint32_t(b));
  const double len = pa.Distance(pb);
  std::set<std::pair<int32_t, int32_t>> onSegment;
  for (uint32_t e = 0; e < mesh.elements.Count(); ++e) {
    const MH_Element& el = mesh.elements.At(e);
    for (int k = 0; k < el.count; ++k) {
      const int32_t i = el.nodes[k], j = el.nodes[(k + 1) % el.count];
      const MH_Node& p = mesh.nodes.At(uint32_t(i));
      const MH_Node& q = mesh.nodes.At(uint32_t(j));
      if (std::fabs(MH_Node::Cross(pa, pb, p)) < 1e-9 * len && std::fabs(MH_Node::Cross(pa, pb, q)) < 1e-9 * len &&
          std::min(p.Distance(pa), q.Distance(pa)) < len && std::min(p.Distance(pb), q.Distance(pb)) < len)
        onSegment.insert({std::min(i, j), std::max(i, j)});
    }
  }
  double covered = 0;
  for (const auto& [i, j] : onSegment) covered += mesh.nodes.At(uint32_t(i)).Distance(mesh.nodes.At(uint32_t(j)));
  EXPECT_NEAR(covered, len, 1e-9);
}

TEST(RegularMesh, TriangulateNodesCarvesTheHoleAndLaysNoLattice) {
  MH_RegularMesh mesh;
  Input in{{Rect(0, 0, 10, 10), Rect(4, 4, 6, 6, true)}, {}};
  in.Feed(mesh);
  ASSERT_EQ(mesh.TriangulateNodes(), MH_MeshResult::Done);
  CheckMesh(mesh, in);
  EXPECT_EQ(mesh.nodes.Count(), 8u);  // no point added
  for (uint32_t e = 0; e < mesh.elements.Count(); ++e) {
    const MH_Element& t = mesh.elements.At(e);
    ASSERT_EQ(t.count, 3);
    double cx = 0, cy = 0;
    for (int k = 0; k < 3; ++k) {
      cx += mesh.nodes.At(uint32_t(t.nodes[k])).x / 3;
      cy += mesh.nodes.At(uint32_t(t.nodes[k])).y / 3;
    }
    EXPECT_FALSE(cx > 4 && cx < 6 && cy > 4 && cy < 6);
  }
  // Euler: an annulus of 8 boundary vertices and no inner vertex has 8 triangles.
  EXPECT_EQ(mesh.elements.Count(), 8u);
}

// With the driver's defaults (area factor 0.45, one extra layer) this square
// with four round holes made the refinement queue records without end (it
// allocated about 250 MB/s): withdrawn points queued their triangles, and
// recycled vertices made the stale records look valid again.
TEST(RegularMesh, RefinementMemoryStaysBounded) {
  MH_RegularMesh mesh;
  mesh.SetElementSize(0.062);
  Input in{{Rect(0, 0, 10, 10)}, {}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) in.contours.push_back(Circle(2.5 + 5 * i, 2.5 + 5 * j, 1.5, 16, true));
  in.Feed(mesh);
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(mesh.GenerateQualityMesh(), MH_MeshResult::Done);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 20.0);
  CheckMesh(mesh, in);
  CheckQuality(mesh, 0.45 * 0.062 * 0.062);
}

// Straightening flattened a rectangle whose short legs are under 1e-4 of its
// long ones: an input node moved onto another and half the area was lost,
// yet both entries answered success.
TEST(RegularMesh, ThinRectangleKeepsItsArea) {
  {
    MH_RegularMesh mesh;
    Input in{{Rect(0, 0, 10, 0.001)}, {}};
    in.Feed(mesh);
    ASSERT_EQ(mesh.TriangulateNodes(), MH_MeshResult::Done);
    CheckMesh(mesh, in);
    EXPECT_EQ(mesh.elements.Count(), 2u);
  }
  {
    // 1000 x 0.001 with elements of size 1: the point budget (the lattice's
    // point count, here 2,500, and 16 points per input node and segment)
    // cannot reach 25 degrees along the strip. The mesh covers it; the bounds
    // it misses are reported.
    MH_RegularMesh mesh;
    mesh.SetElementSize(1.0);
    mesh.SetAreaFactor(0.65);
    mesh.SetBoundaryLayers(0);
    Input in{{Rect(0, 0, 1000, 0.001)}, {}};
    in.Feed(mesh);
    ASSERT_EQ(mesh.GenerateQualityMesh(), MH_MeshResult::SmallAngles);
    CheckMesh(mesh, in);
  }
}

// The point budget bounds the points of segment crossings too. A coarse
// lattice gives only 2,500, which 60 x 60 crossing user segments (3,600
// crossings) used to spend while going in, aborting the run; the input now
// brings its own share.
TEST(RegularMesh, CrossingsOfManyUserSegmentsFitTheBudget) {
  MH_RegularMesh mesh;
  mesh.SetElementSize(4.0);
  mesh.SetAreaFactor(0.65);
  mesh.SetBoundaryLayers(0);
  Input in{{Rect(0, 0, 100, 100)}, {}};
  in.Feed(mesh);
  for (int k = 1; k <= 60; ++k)
    for (bool vertical : {false, true}) {
      const double c = 100.0 * k / 61;
      MH_Loop segment;
      segment.SetSegmentFlag(1);
      for (double t : {0.5, 99.5}) {
        MH_Node n(vertical ? c : t, vertical ? t : c, 0);
        n.kind = MH_KindInput;
        segment.AddNode(int32_t(mesh.nodes.Add(n)));
      }
      mesh.loops.push_back(segment);
    }
  const MH_MeshResult code = mesh.GenerateQualityMesh();
  ASSERT_TRUE(code == MH_MeshResult::Done || code == MH_MeshResult::SmallAngles)
      << int(code) << (mesh.LastAbort() ? mesh.LastAbort()->what() : "");
  CheckMesh(mesh, in);
  // Every crossing is a node of the mesh (within the rounding quantum).
  std::set<std::pair<long, long>> crossings;
  for (uint32_t k = 0; k < mesh.nodes.Count(); ++k) {
    const MH_Node& n = mesh.nodes.At(k);
    const long i = std::lround(n.x * 61 / 100), j = std::lround(n.y * 61 / 100);
    if (i >= 1 && i <= 60 && j >= 1 && j <= 60 && std::fabs(n.x - 100.0 * i / 61) < 1e-9 &&
        std::fabs(n.y - 100.0 * j / 61) < 1e-9)
      crossings.insert({i, j});
  }
  EXPECT_EQ(crossings.size(), 3600u);
}

TEST(RegularMesh, BadInputIsRefusedWithoutTouchingTheArrays) {
  {
    MH_RegularMesh mesh(nullptr);  // the adaptor could not be created
    mesh.SetElementSize(1.0);
    Input in{{Rect(0, 0, 10, 10)}, {}};
    in.Feed(mesh);
    EXPECT_EQ(mesh.GenerateQualityMesh(), MH_MeshResult::BadInput);
    EXPECT_EQ(mesh.TriangulateNodes(), MH_MeshResult::BadInput);
    EXPECT_EQ(mesh.Adaptor(), nullptr);
  }
  {
    MH_RegularMesh mesh;
    mesh.SetElementSize(1.0);
    Input in{{Rect(0, 0, 10, 10)}, {}};
    in.Feed(mesh);
    mesh.loops[0].AddNode(4000000);  // names no node
    EXPECT_EQ(mesh.GenerateQualityMesh(), MH_MeshResult::BadInput);
    EXPECT_EQ(mesh.TriangulateNodes(), MH_MeshResult::BadInput);
  }
  struct Case {
    const char* name;
    double size;
    double badX;
  };
  const Case cases[] = {{"size below 1e-7", 5e-8, 0.0},
                        {"grid beyond the cell limit", 1e-5, 0.0},
                        {"coordinate not a number", 1.0, std::numeric_limits<double>::quiet_NaN()},
                        {"infinite coordinate", 1.0, std::numeric_limits<double>::infinity()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MH_RegularMesh mesh;
    mesh.SetElementSize(c.size);
    Input in{{Rect(c.badX, 0, 100, 100)}, {}};
    in.Feed(mesh);
    EXPECT_EQ(mesh.GenerateQualityMesh(), MH_MeshResult::BadInput);
    EXPECT_EQ(mesh.nodes.Count(), 4u);
    EXPECT_EQ(mesh.elements.Count(), 0u);
    EXPECT_EQ(mesh.nodes.At(1).x, 100.0);
  }
}

// Inputs without a region to mesh, beyond the exact tests' range, or with a
// hole outside the contour used to come back as success: lattice
// quadrilaterals over the whole grid when no loop was a contour, no element at
// all, or a mesh that ignored the hole.
TEST(RegularMesh, InputWithoutARegionIsRefused) {
  struct Case {
    const char* name;
    std::vector<std::pair<Polygon, int16_t>> loops;  // polygon, loop flags
    double size;
    bool triangulationRefuses;
  };
  const Case cases[] = {
      {"free nodes only", {{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}}, MH_Loop::kNodeSet}}, 1.0, false},
      {"user segment only", {{{{0, 0}, {10, 10}}, MH_Loop::kSegment}}, 1.0, false},
      {"no loop", {}, 1.0, false},
      {"empty contour", {{{}, 0}}, 1.0, false},
      {"collinear contour", {{{{0, 0}, {5, 0}, {10, 0}}, 0}}, 1.0, false},
      {"self-crossing contour of no area", {{{{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 0}}, 1.0, false},
      {"coordinates beyond the exact tests' range", {{Rect(1e76, 0, 2e76, 1e76), 0}}, 1e75, true},
      {"hole outside the contour", {{Rect(0, 0, 10, 10), 0}, {Rect(20, 2, 22, 4, true), MH_Loop::kHole}}, 1.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MH_RegularMesh mesh;
    mesh.SetElementSize(c.size);
    for (const auto& [poly, flags] : c.loops) {
      MH_Loop loop;
      if (flags & MH_Loop::kNodeSet) loop.SetNodeSetFlag(1);
      if (flags & MH_Loop::kSegment) loop.SetSegmentFlag(1);
      if (flags & MH_Loop::kHole) loop.SetHoleFlag(1);
      for (auto [x, y] : poly) {
        MH_Node n(x, y, 0);
        n.kind = MH_KindInput;
        loop.AddNode(int32_t(mesh.nodes.Add(n)));
      }
      mesh.loops.push_back(loop);
    }
    const uint32_t nodeCount = mesh.nodes.Count();
    EXPECT_EQ(mesh.GenerateQualityMesh(), MH_MeshResult::BadInput);
    EXPECT_EQ(mesh.nodes.Count(), nodeCount);
    EXPECT_EQ(mesh.elements.Count(), 0u);
    if (c.triangulationRefuses) EXPECT_EQ(mesh.TriangulateNodes(), MH_MeshResult::BadInput);
  }
}

// A polygon whose edges are shallow arcs, each a polyline of n nodes bulging
// out by sag times its chord (in when sag < 0), counter-clockwise.
Polygon ArcPolygon(const Polygon& corners, double sag, int n) {
  Polygon p;
  for (size_t k = 0; k < corners.size(); ++k) {
    const auto [ax, ay] = corners[k];
    const auto [bx, by] = corners[(k + 1) % corners.size()];
    for (int i = 0; i < n; ++i) {
      const double t = double(i) / n, h = sag * 4 * t * (1 - t);
      p.emplace_back(ax + t * (bx - ax) + h * (by - ay), ay + t * (by - ay) - h * (bx - ax));
    }
  }
  return p;
}

// Arcs bulging in at a sharp corner can cross there (the arc polylines of the
// pipeline's shapes did): the contours cross, and both entries refuse them as
// bad input, where the quality mesh answered a band failure and the
// triangulation meshed whatever the crossings made. Arcs that meet at the
// corner without crossing are meshed, covering the polygon.
TEST(RegularMesh, ArcBoundedShapesMeshOrAreRefusedWhenTheirContoursCross) {
  struct Case {
    const char* name;
    Input in;
    bool cross;
  };
  // The corner at (10, 0) is 16.7 degrees; arcs of sag 0.05 leave it about
  // 11 degrees in from their chords, arcs of sag 0.02 about 4.5.
  const Polygon sharp = {{0, 0}, {10, 0}, {0, 3}};
  std::vector<Case> cases = {
      {"arcs crossing at a sharp corner", {{ArcPolygon(sharp, -0.05, 30)}, {}}, true},
      {"few-node arcs crossing at a sharp corner", {{ArcPolygon(sharp, -0.05, 8)}, {}}, true},
      {"bow tie", {{{{0, 0}, {10, 10}, {10, 0}, {0, 10}, {-1, 5}}}, {}}, true},
      {"arcs meeting at a sharp corner", {{ArcPolygon(sharp, -0.02, 30)}, {}}, false},
      {"quadrilateral of inward arcs",
       {{ArcPolygon({{0, 0}, {10, 0}, {9, 1}, {0, 1.5}}, -0.02, 40)}, {}}, false},
  };
  for (Case& c : cases) {
    for (bool quality : {true, false}) {
      SCOPED_TRACE(::testing::Message() << c.name << (quality ? ", quality mesh" : ", triangulation"));
      MH_RegularMesh mesh;
      mesh.SetElementSize(0.5);
      mesh.SetAreaFactor(0.65);
      mesh.SetBoundaryLayers(0);
      Input in = c.in;
      in.Feed(mesh);
      const MH_MeshResult code = quality ? mesh.GenerateQualityMesh() : mesh.TriangulateNodes();
      if (c.cross) {
        EXPECT_EQ(code, MH_MeshResult::BadInput);
        EXPECT_EQ(mesh.elements.Count(), 0u);
        continue;
      }
      ASSERT_EQ(code, MH_MeshResult::Done);
      CheckMesh(mesh, in);
    }
  }
}

TEST(RegularMesh, FailuresAreNotReportedAsSuccess) {
  {
    // Two nodes enclose nothing: refused before any attempt.
    MH_RegularMesh mesh;
    mesh.SetElementSize(1.0);
    Input in{{{{0, 0}, {10, 10}}}, {}};
    in.Feed(mesh);
    EXPECT_EQ(mesh.GenerateQualityMesh(), MH_MeshResult::BadInput);
  }
  {
    // A hole over the whole contour leaves nothing to mesh: no element is
    // not a mesh of the region.
    MH_RegularMesh mesh;
    mesh.SetElementSize(1.0);
    Input in{{Rect(0, 0, 10, 10), Rect(0, 0, 10, 10, true)}, {}};
    in.Feed(mesh);
    EXPECT_EQ(mesh.GenerateQualityMesh(), MH_MeshResult::BandFailed);
    EXPECT_NE(mesh.LastFailure().failure, MH_Failure::None);
    EXPECT_EQ(mesh.TriangulateNodes(), MH_MeshResult::BandFailed);
  }
  {
    // The triangulation of a contour with a hole outside it: the square's
    // two triangles do not cover the contour less the hole.
    MH_RegularMesh mesh;
    Input in{{Rect(0, 0, 10, 10), Rect(20, 2, 22, 4, true)}, {}};
    in.Feed(mesh);
    EXPECT_EQ(mesh.TriangulateNodes(), MH_MeshResult::BandFailed);
  }
  {
    // A hole across the contour: the contours cross, and no mesh could
    // cover the contour less the hole.
    MH_RegularMesh mesh;
    mesh.SetElementSize(1.0);
    Input in{{Rect(0, 0, 10, 10), {{8, 2}, {8, 4}, {12, 4}, {12, 2}}}, {}};
    in.Feed(mesh);
    EXPECT_EQ(mesh.GenerateQualityMesh(), MH_MeshResult::BadInput);
    // The failure names two edges that do cross: each has its ends on
    // either side of the other's line.
    const MH_FailureReport& f = mesh.LastFailure();
    ASSERT_EQ(f.failure, MH_Failure::ContoursCross);
    for (const int32_t v : f.nodes) ASSERT_TRUE(v >= 0 && uint32_t(v) < mesh.nodes.Count());
    const MH_Node &a = mesh.nodes.At(uint32_t(f.nodes[0])), &b = mesh.nodes.At(uint32_t(f.nodes[1]));
    const MH_Node &c = mesh.nodes.At(uint32_t(f.nodes[2])), &d = mesh.nodes.At(uint32_t(f.nodes[3]));
    EXPECT_LT(MH_Node::Cross(a, b, c) * MH_Node::Cross(a, b, d), 0.0);
    EXPECT_LT(MH_Node::Cross(c, d, a) * MH_Node::Cross(c, d, b), 0.0);
    EXPECT_EQ(mesh.TriangulateNodes(), MH_MeshResult::BadInput);
    EXPECT_EQ(mesh.LastFailure().failure, MH_Failure::ContoursCross);
  }
  {
    // Holes about 1e-6 thin: straightening and refinement points re-fed in
    // the second attempt let the carving of one hole leak into the band,
    // which came back as success with a third of a unit of area missing.
    MH_RegularMesh mesh;
    mesh.SetElementSize(0.73349069568826808);
    mesh.SetAreaFactor(0.65);
    mesh.SetBoundaryLayers(0);
    Input in{{Rect(0, 0, 18.575099845634135, 18.575099845634135),
              {{5.6389962866994976, 4.3543579809133561},
               {5.6384203306129335, 4.3538684628222715},
               {4.2798450719216783, 5.9523378627260293},
               {4.2804210280082424, 5.9528273808171139}},
              {{13.257718533128042, 7.2254745491766093},
               {13.247122022659024, 7.2220763472692555},
               {12.238388832463869, 10.36757861634303},
               {12.248985342932887, 10.370976818250382}},
              {{5.2415054258573734, 12.106880444901},
               {5.2415053856950538, 12.106879155127535},
               {4.2217144290715067, 12.138634476422927},
               {4.2217144692338264, 12.138635766196392}}},
             {}};
    in.Feed(mesh);
    const MH_MeshResult code = mesh.GenerateQualityMesh();
    if (code == MH_MeshResult::Done) {
      double area = 0;
      for (uint32_t e = 0; e < mesh.elements.Count(); ++e) {
        const MH_Element& el = mesh.elements.At(e);
        for (int k = 0; k < el.count; ++k)
          area += mesh.nodes.At(uint32_t(el.nodes[k])).Cross(mesh.nodes.At(uint32_t(el.nodes[(k + 1) % el.count]))) / 2;
      }
      EXPECT_NEAR(area, in.Area(), 1e-6 * in.Area());
    } else {
      EXPECT_EQ(code, MH_MeshResult::BandFailed);
    }
  }
  {
    // A hole without area has no inside point to carve from.
    MH_RegularMesh mesh;
    mesh.SetElementSize(1.0);
    Input in{{Rect(0, 0, 10, 10), {{2, 2}, {3, 3}, {4, 4}}}, {}};
    in.Feed(mesh);
    EXPECT_EQ(mesh.GenerateQualityMesh(), MH_MeshResult::HoleNotFound);
    EXPECT_EQ(mesh.LastFailure().failure, MH_Failure::HoleWithoutInside);
    const MH_Node& named = mesh.nodes.At(uint32_t(mesh.LastFailure().nodes[0]));
    EXPECT_NEAR(named.x, named.y, 1e-9) << "a node of the hole";
    EXPECT_TRUE(named.x > 1.99 && named.x < 4.01) << "a node of the hole";
    MH_RegularMesh tri;
    Input again{{Rect(0, 0, 10, 10), {{2, 2}, {3, 3}, {4, 4}}}, {}};
    again.Feed(tri);
    EXPECT_EQ(tri.TriangulateNodes(), MH_MeshResult::HoleNotFound);
  }
}

// An attempt that ends in the mesher's abort answers 100 and tells why and
// where: here the process settings leave a point budget of one, and three
// user segments crossing at two points need two crossing vertices.
TEST(RegularMesh, AbortIsReportedWithItsReason) {
  struct ClearedAfter {
    ~ClearedAfter() { MH_GlobalConfig.Clear(); }
  } clearedAfter;
  MH_GlobalConfig.Clear();
  MH_GlobalConfig.Enabled = 1;
  MH_GlobalConfig.MinAngle = 25;
  MH_GlobalConfig.ErrAngle = 10;
  MH_GlobalConfig.MinAreaCoef = 1e-7;
  MH_GlobalConfig.SplitSeg = 1;
  MH_GlobalConfig.NoBisect = 1;
  MH_GlobalConfig.FixedArea = 1;
  MH_GlobalConfig.SteinerLeft = 1;
  MH_RegularMesh mesh;
  mesh.SetElementSize(1.0);
  mesh.SetBoundaryLayers(0);
  Input in{{Rect(0, 0, 10, 10)}, {}};
  in.Feed(mesh);
  for (const Polygon& line : {Polygon{{2, 3}, {8, 3}}, Polygon{{3, 2}, {3, 8}}, Polygon{{7, 2}, {7, 8}}}) {
    MH_Loop segment;
    segment.SetSegmentFlag(1);
    for (auto [x, y] : line) segment.AddNode(int32_t(mesh.nodes.Add(MH_Node(x, y, 0))));
    mesh.nodes.At(uint32_t(segment.nodes[0])).kind = MH_KindInput;
    mesh.nodes.At(uint32_t(segment.nodes[1])).kind = MH_KindInput;
    mesh.loops.push_back(segment);
  }
  EXPECT_EQ(mesh.GenerateQualityMesh(), MH_MeshResult::Aborted);
  EXPECT_EQ(mesh.LastFailure().failure, MH_Failure::Aborted);
  ASSERT_NE(mesh.LastAbort(), nullptr);
  EXPECT_EQ(mesh.LastAbort()->Reason(), MH_AbortReason::PointBudgetSpent);
  EXPECT_STREQ(mesh.LastAbort()->Where(), "NewVertex");
  MH_GlobalConfig.Clear();
  // A run that ends normally leaves no abort or failure behind.
  EXPECT_EQ(mesh.TriangulateNodes(), MH_MeshResult::Done);
  EXPECT_EQ(mesh.LastAbort(), nullptr);
  EXPECT_EQ(mesh.LastFailure().failure, MH_Failure::None);
}

// A meshing's state is its own (random indices, serial numbers, settings):
// the same region meshed again, or in four threads at once, gives the same
// mesh. With a process-wide random seed a second run in the same process
// could differ from the first.
TEST(RegularMesh, RunsAreIndependent) {
  auto mesh = [](std::vector<double>* out) {
    MH_RegularMesh m;
    m.SetElementSize(0.7);
    m.SetAreaFactor(0.65);
    m.SetBoundaryLayers(0);
    Input in{{Rect(0, 0, 12, 10), Circle(4, 5, 2, 24, true)}, {}};
    in.Feed(m);
    ASSERT_EQ(m.GenerateQualityMesh(), MH_MeshResult::Done);
    for (uint32_t e = 0; e < m.elements.Count(); ++e)
      for (int k = 0; k < m.elements.At(e).count; ++k) {
        out->push_back(m.nodes.At(uint32_t(m.elements.At(e).nodes[k])).x);
        out->push_back(m.nodes.At(uint32_t(m.elements.At(e).nodes[k])).y);
      }
  };
  std::vector<double> first, second;
  mesh(&first);
  mesh(&second);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  std::vector<std::vector<double>> results(4);
  std::vector<std::thread> threads;
  for (auto& r : results) threads.emplace_back(mesh, &r);
  for (std::thread& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, first);
}

TEST(RegularMesh, SettersIgnoreValuesOutOfRange) {
  MH_RegularMesh mesh;
  const MH_Driver& a = *mesh.Adaptor();
  mesh.SetAreaFactor(0.05);
  EXPECT_EQ(a.areaFactor, 0.45);
  mesh.SetAreaFactor(0.65);
  EXPECT_EQ(a.areaFactor, 0.65);
  mesh.SetBoundaryLayers(-1);
  EXPECT_EQ(a.layers, 1);
  mesh.SetBoundaryLayers(0);
  EXPECT_EQ(a.layers, 0);
  mesh.SetFlags(1);
  EXPECT_EQ(a.flags, 1);
}

}  // namespace
