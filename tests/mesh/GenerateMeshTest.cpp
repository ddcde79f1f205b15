// Meshing whole models through the mesh object: coverage, conformity,
// numbering, edge node lists, contour element lists, load pieces and the
// failures that leave everything cleared.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "geometry/GeomTolerance.h"
#include "mesh/engines/MeshPipelineState.h"
#include "platform/Bstr.h"
#include "tests/mesh/MeshingFixture.h"
#include "tests/mesh/SoundMesh.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The area of the polygon inscribed in the circle through the mesh nodes that
// lie on it: the hole of a plate as the mesh splits it.
double InscribedArea(const MeshData& m, double cx, double cy, double r) {
  std::vector<double> angles;
  for (int i = 0; i < m.NodeCount(); ++i)
    if (std::fabs(std::hypot(m.nodeX[i] - cx, m.nodeY[i] - cy) - r) < 1e-9 * r)
      angles.push_back(std::atan2(m.nodeY[i] - cy, m.nodeX[i] - cx));
  std::sort(angles.begin(), angles.end());
  double area = 0.0;
  for (std::size_t k = 0; k < angles.size(); ++k) {
    const double next = k + 1 < angles.size() ? angles[k + 1] : angles[0] + 2.0 * kPi;
    area += 0.5 * r * r * std::sin(next - angles[k]);
  }
  return area;
}

int CountOfSize(const MeshData& m, std::size_t n) {
  return static_cast<int>(std::count_if(m.elements.begin(), m.elements.end(), [n](const auto& e) { return e.size() == n; }));
}

// ---- Regions of both element types ------------------------------------------------

struct RegionCase {
  const char* name;
  std::function<void(MeshedModel&)> build;
  double size;
  int holes;
  // The region's area from the mesh's own boundary nodes where arcs are split.
  std::function<double(const MeshData&)> area;
};

const RegionCase kRegions[] = {
    {"square", [](MeshedModel& s) { s.Figure(Rectangle(0, 0, 10, 10), false); }, 1.0, 0,
     [](const MeshData&) { return 100.0; }},
    {"L shape",
     [](MeshedModel& s) { s.Figure({{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}, false); }, 0.7, 0,
     [](const MeshData&) { return 100.0 - 36.0; }},
    {"plate with a round hole",
     [](MeshedModel& s) {
       s.Figure(Rectangle(0, 0, 10, 6), false);
       s.Figure(Circle(5, 3, 1.5), true);
     },
     0.4, 1, [](const MeshData& m) { return 60.0 - InscribedArea(m, 5, 3, 1.5); }},
    {"wall with an opening and an inner contour",
     [](MeshedModel& s) {
       s.Figure(Rectangle(0, 0, 12, 6), false);
       s.Figure(Rectangle(1, 1, 3, 4.5), true);
       s.Figure(Rectangle(6, 1, 10, 5), false);
     },
     0.5, 1, [](const MeshData&) { return 72.0 - 7.0; }},
};

TEST(GenerateMesh, RegionsConformForBothElementTypes) {
  for (const RegionCase& c : kRegions)
    for (const LONG type : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + (type == 0 ? ", triangles" : ", quadrilaterals"));
      MeshedModel s;
      c.build(s);
      ASSERT_TRUE(s.Mesh(type, c.size)) << MeshLogText();
      const MeshData& m = s.mesh->Mesh();
      ExpectConformingMesh(m, c.area(m), c.holes);
      if (type == 0) {
        EXPECT_EQ(CountOfSize(m, 3), m.elementCount) << "element type 0 gives triangles only";
      } else {
        EXPECT_GT(CountOfSize(m, 4), m.elementCount / 2) << "element type 1 gives mostly quadrilaterals";
      }
      // Numbering: mesh node i is the i-th model node by id.
      int i = 0;
      for (const auto& [id, node] : s.model->m_nodes) {
        EXPECT_EQ(node.meshIndex, i);
        EXPECT_EQ(m.nodeX[static_cast<std::size_t>(i)], node.x);
        EXPECT_EQ(m.nodeY[static_cast<std::size_t>(i)], node.y);
        LONG meshNode = -2;
        Face(s.mesh)->GetMeshNodeOfModelNode(id, &meshNode);
        EXPECT_EQ(meshNode, i);
        ++i;
      }
    }
}

// An arc whose chord is its diameter (to within 1e-6 of the radius) has its
// centre placed by the model for 1 + 1e-6 times half the chord, which it
// does not keep, so its ends lie 1e-6 r off the kept circle: a disc of a
// half circle and two quarters meshes at any radius, over the disc's area
// less the chords' segments.
TEST(GenerateMesh, DiscWithAHalfCircleArcMeshes) {
  for (const double r : {0.1, 1.0, 100.0})
    for (const LONG type : {0, 1}) {
      SCOPED_TRACE("radius " + std::to_string(r) + ", type " + std::to_string(type));
      MeshedModel s;
      std::vector<FigurePoint> disc;
      for (const double a : {0.0, kPi, 1.5 * kPi}) {
        const double m = a + (a == 0.0 ? 0.5 * kPi : 0.25 * kPi);
        disc.push_back({r * std::cos(a), r * std::sin(a), true, r * std::cos(m), r * std::sin(m)});
      }
      ASSERT_GT(s.Figure(disc, false), 0);
      ASSERT_TRUE(s.Mesh(type, 0.1 * r)) << MeshLogText();
      const MeshData& m = s.mesh->Mesh();
      EXPECT_EQ(sound_mesh::MeshProblem(*s.model, m, type), "");
      double area = 0.0;
      for (const auto& e : m.elements)
        for (std::size_t k = 0; k < e.size(); ++k) {
          const auto p = static_cast<std::size_t>(e[k]), q = static_cast<std::size_t>(e[(k + 1) % e.size()]);
          area += 0.5 * (m.nodeX[p] * m.nodeY[q] - m.nodeX[q] * m.nodeY[p]);
        }
      EXPECT_NEAR(area, kPi * r * r, 0.01 * kPi * r * r);
      EXPECT_LT(area, kPi * r * r * (1.0 + 1e-5));
    }
}

// Half circles keep their shape at every size and place: a plate 14r x 8r
// with two slots 6r x 2r, one across and one upright, whose ends are half
// circles of radius r, meshes over the plate's area less the slots'.
// A half circle's centre lies h = sqrt(2e-6 + 1e-12) r inside its chord, so
// each bounds a segment of the circle of radius r whose chord lies h from
// the centre, r^2 acos(h/r) - h sqrt(r^2 - h^2); the mesh takes the polygon
// of the arc's points, short of the segment by the pieces' own segments,
// r^2 (phi - sin phi) / 2 for a piece of angle phi.
TEST(GenerateMesh, HalfCircleHolesMeshOverTheirAreaAtEverySizeAndPlace) {
  const double h = std::sqrt(2e-6 + 1e-12);
  const double segment = std::acos(h) - h * std::sqrt(1.0 - h * h);  // over r^2
  for (const double r : {1e-4, 1.0, 1e4})
    for (const double place : {0.0, 1e6}) {
      SCOPED_TRACE("radius " + std::to_string(r) + " at " + std::to_string(place));
      MeshedModel s;
      const auto at = [&](double x, double y) { return FigurePoint{place + x * r, place + y * r}; };
      ASSERT_GT(s.Figure({at(-7, -4), at(7, -4), at(7, 4), at(-7, 4)}, false), 0);
      const LONG across = s.Figure({at(-5.5, -1), at(-1.5, -1), at(-1.5, 1), at(-5.5, 1)}, true);
      const LONG upright = s.Figure({at(2.5, -2), at(4.5, -2), at(4.5, 2), at(2.5, 2)}, true);
      ASSERT_GT(across, 0);
      ASSERT_GT(upright, 0);
      // Each arc with its bulge point beyond its chord.
      const struct {
        LONG hole, index;
        double px, py;
      } arcs[] = {{across, 1, 0, 0}, {across, 3, -6.8, 0}, {upright, 0, 3.5, -3.8}, {upright, 2, 3.5, 3.8}};
      std::vector<LONG> edges;
      for (const auto& a : arcs) {
        LONG edge = -1;
        VARIANT_BOOL ok = VARIANT_FALSE;
        s.model->GetHoleEdge(a.hole, a.index, &edge, &ok);
        ASSERT_EQ(ok, VARIANT_TRUE);
        s.model->SetEdgeArc(edge, r, place + a.px * r, place + a.py * r, &ok);
        ASSERT_EQ(ok, VARIANT_TRUE) << "arc " << edge;
        edges.push_back(edge);
      }
      ASSERT_TRUE(s.Mesh(0, 0.25 * r)) << MeshLogText();
      const MeshData& m = s.mesh->Mesh();
      EXPECT_EQ(sound_mesh::MeshProblem(*s.model, m, 0), "");
      double expected = (112.0 - 16.0 - 4.0 * segment) * r * r;
      for (const LONG edge : edges) {
        const ModelEdge& e = s.model->m_edges.at(edge);
        const std::vector<int>& nodes = m.edgeNodeLists.at(edge).nodes;
        ASSERT_GE(nodes.size(), 4u) << "arc " << edge;
        for (std::size_t k = 0; k + 1 < nodes.size(); ++k) {
          const auto p = static_cast<std::size_t>(nodes[k]), q = static_cast<std::size_t>(nodes[k + 1]);
          const double ux = m.nodeX[p] - e.centreX, uy = m.nodeY[p] - e.centreY;
          const double vx = m.nodeX[q] - e.centreX, vy = m.nodeY[q] - e.centreY;
          const double phi = std::fabs(std::atan2(ux * vy - uy * vx, ux * vx + uy * vy));
          expected += 0.5 * r * r * (phi - std::sin(phi));
        }
      }
      double area = 0.0;  // about the plate's middle
      for (const auto& element : m.elements)
        for (std::size_t k = 0; k < element.size(); ++k) {
          const auto p = static_cast<std::size_t>(element[k]);
          const auto q = static_cast<std::size_t>(element[(k + 1) % element.size()]);
          area += 0.5 * ((m.nodeX[p] - place) * (m.nodeY[q] - place) - (m.nodeX[q] - place) * (m.nodeY[p] - place));
        }
      // Beside rounding: the coordinates far out carry theirs over the
      // boundary's length, about 50 r.
      EXPECT_NEAR(area, expected, 1e-8 * expected + 200 * DBL_EPSILON * place * r);
    }
}

// A nearly straight arc meshes like its chord: a 6 x 6 square whose right
// edge bows out or in by 9 / (2 r) takes the straight square's node count
// at any radius, its arc in chord-long steps of the split length. The arc
// bowed out has its stored angles on both sides of angle 0, as has the
// fourth quarter of a round hole, which is split as the other three are.
// The 6 x 6 square with its corner at (offset, offset), sized by scale, whose
// right edge (edge 2) is an arc of radius r scale bowed out (towards x = 12
// scale) or in (towards x = 0). Call it under ASSERT_NO_FATAL_FAILURE.
void BowedSquare(MeshedModel& s, double r, bool out, double scale = 1.0, double offset = 0.0) {
  s.Figure(Rectangle(offset, offset, offset + 6 * scale, offset + 6 * scale), false);
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(s.model->SetEdgeArc(2, r * scale, offset + (out ? 12 : 0) * scale, offset + 3 * scale, &ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
}

TEST(GenerateMesh, NearlyStraightArcMeshesLikeItsChord) {
  for (const LONG type : {0, 1}) {
    MeshedModel straight;
    straight.Figure(Rectangle(0, 0, 6, 6), false);
    ASSERT_TRUE(straight.Mesh(type, 0.5, 0.5)) << MeshLogText();
    const int nodes = straight.mesh->Mesh().NodeCount();
    for (const double r : {3000.0, 3e4, 3e6})
      for (const bool out : {true, false}) {
        SCOPED_TRACE("type " + std::to_string(type) + ", radius " + std::to_string(r) +
                     (out ? ", bowed out" : ", bowed in"));
        MeshedModel s;
        ASSERT_NO_FATAL_FAILURE(BowedSquare(s, r, out));
        ASSERT_TRUE(s.Mesh(type, 0.5, 0.5)) << MeshLogText();
        const MeshData& m = s.mesh->Mesh();
        EXPECT_EQ(sound_mesh::MeshProblem(*s.model, m, type), "");
        EXPECT_NEAR(m.NodeCount(), nodes, 0.05 * nodes);
        EXPECT_EQ(m.edgeNodeLists.at(2).nodes.size(), 13u) << "12 steps of 0.5 along the arc";
      }
  }
  MeshedModel s;
  s.Figure(Rectangle(0, 0, 10, 6), false);
  s.Figure(Circle(5, 3, 1.5), true);
  ASSERT_TRUE(s.Mesh(0, 0.4, 0.1)) << MeshLogText();
  for (const auto& [id, edge] : s.model->m_edges)
    if (edge.isArc) EXPECT_EQ(s.mesh->Mesh().edgeNodeLists.at(id).nodes.size(), 25u) << "quarter arc " << id;
  // The same square bowed out, far from the origin and at other scales.
  for (const auto& [scale, offset] : {std::pair{1e-6, 0.0}, {1e6, 0.0}, {1.0, 1e6}}) {
    SCOPED_TRACE("scale " + std::to_string(scale) + ", offset " + std::to_string(offset));
    MeshedModel placed;
    ASSERT_NO_FATAL_FAILURE(BowedSquare(placed, 3000, true, scale, offset));
    ASSERT_TRUE(placed.Mesh(0, 0.5 * scale, 0.5 * scale)) << MeshLogText();
    EXPECT_EQ(sound_mesh::MeshProblem(*placed.model, placed.mesh->Mesh(), 0), "");
    EXPECT_EQ(placed.mesh->Mesh().edgeNodeLists.at(2).nodes.size(), 13u);
  }
}

// A split length that would cut an arc into pieces shorter than 1e-4 of the
// model's extent is refused before any arc point is made, with everything
// cleared and the reason logged; a model without arcs does not use the
// boundary spacing and keeps meshing. Just above the bound the arcs are
// split at it and mesh soundly.
TEST(GenerateMesh, ArcSplitBelowTheModelsBoundIsRefused) {
  // A round hole of radius r, or a square one without arcs for r = 0.
  const auto plateWithHole = [](MeshedModel& s, double r) {
    s.Figure(Rectangle(0, 0, 10, 6), false);
    s.Figure(r > 0.0 ? Circle(5, 3, r) : Rectangle(4, 2, 6, 4), true);
  };
  const struct {
    const char* name;
    double holeRadius, size, spacing;
    const char* message;  // empty: meshes
  } cases[] = {
      {"least positive spacing", 1.5, 0.5, std::numeric_limits<double>::denorm_min(),
       "Arc edge 5 would be split into pieces of 4.94066e-324 (the smaller of the boundary spacing 4.94066e-324 and "
       "the element size 0.5), below 0.001, the least for a model of extent 10"},
      {"spacing 2.2e-308", 1.5, 0.5, 2.2e-308, "Arc edge 5 would be split into pieces of 2.2e-308"},
      {"spacing 5.96e-8", 1.5, 0.5, 5.96e-8, "Arc edge 5 would be split into pieces of 5.96e-08"},
      {"element size below the bound", 1.5, 9e-4, 1.0,
       "Arc edge 5 would be split into pieces of 0.0009 (the smaller of the boundary spacing 1 and the element size "
       "0.0009), below 0.001"},
      {"spacing just below the bound", 0.05, 0.5, 9.9e-4, "Arc edge 5 would be split into pieces of 0.00099"},
      {"spacing just above the bound", 0.05, 0.5, 1.01e-3, ""},
      {"tiny spacing without arcs", 0.0, 0.5, 1e-300, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeshedModel s;
    plateWithHole(s, c.holeRadius);
    ASSERT_TRUE(s.Mesh(0, 0.5)) << MeshLogText();
    Face(s.mesh)->put_ElementSize(c.size);
    Face(s.mesh)->put_BoundarySpacing(c.spacing);
    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT hr = Face(s.mesh)->GenerateMesh(&ok);
    const MeshData& m = s.mesh->Mesh();
    if (*c.message == 0) {
      ASSERT_EQ(hr, S_OK) << MeshLogText();
      EXPECT_EQ(sound_mesh::MeshProblem(*s.model, m, 0), "");
      if (c.holeRadius > 0.0) EXPECT_EQ(m.edgeNodeLists.at(5).nodes.size(), 79u) << "steps of 1.01e-3";
      continue;
    }
    EXPECT_EQ(hr, S_FALSE);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(MeshLogText().rfind(c.message, 0), 0u) << MeshLogText();
    EXPECT_EQ(sound_mesh::FailureProblem(*s.model, m), "");
  }
  // A square with a nearly straight arc edge: its bound is 1e-4 of its side
  // 6, wherever it lies and at any scale.
  for (const auto& [scale, offset] : {std::pair{1.0, 0.0}, {1e-6, 0.0}, {1e6, 0.0}, {1.0, 1e6}}) {
    SCOPED_TRACE("scale " + std::to_string(scale) + ", offset " + std::to_string(offset));
    MeshedModel s;
    ASSERT_NO_FATAL_FAILURE(BowedSquare(s, 3000, true, scale, offset));
    EXPECT_FALSE(s.Mesh(0, 0.5 * scale, 5.9e-4 * scale));
    EXPECT_EQ(MeshLogText().rfind("Arc edge 2 would be split into pieces of", 0), 0u) << MeshLogText();
  }
}

// Every outer and hole edge's node list runs from its first node to its
// second, its pieces are exactly the mesh's boundary edges on it, and the
// straight ones sum to the edge's length.
TEST(GenerateMesh, EdgeNodeListsFollowTheBoundary) {
  for (const LONG type : {0, 1}) {
    MeshedModel s;
    kRegions[2].build(s);
    ASSERT_TRUE(s.Mesh(type, 0.4)) << MeshLogText();
    const MeshData& m = s.mesh->Mesh();
    const MeshTopology t(m);
    std::set<std::pair<int, int>> pieces;
    for (const auto& [id, edge] : s.model->m_edges) {
      const auto list = m.edgeNodeLists.find(id);
      ASSERT_NE(list, m.edgeNodeLists.end()) << "edge " << id;
      const std::vector<int>& n = list->second.nodes;
      ASSERT_GE(n.size(), 2u);
      EXPECT_EQ(n.front(), s.model->m_nodes.at(edge.node1).meshIndex);
      EXPECT_EQ(n.back(), s.model->m_nodes.at(edge.node2).meshIndex);
      double length = 0.0;
      for (std::size_t k = 0; k + 1 < n.size(); ++k) {
        length += std::hypot(m.nodeX[n[k + 1]] - m.nodeX[n[k]], m.nodeY[n[k + 1]] - m.nodeY[n[k]]);
        pieces.insert({std::min(n[k], n[k + 1]), std::max(n[k], n[k + 1])});
      }
      EXPECT_NEAR(list->second.length, length, 1e-12 * length);
      if (!edge.isArc) {
        const ModelNode& a = s.model->m_nodes.at(edge.node1);
        const ModelNode& b = s.model->m_nodes.at(edge.node2);
        EXPECT_NEAR(length, std::hypot(b.x - a.x, b.y - a.y), 1e-12) << "edge " << id;
      }
    }
    const auto boundary = t.BoundaryEdges();
    const std::set<std::pair<int, int>> boundarySet(boundary.begin(), boundary.end());
    EXPECT_EQ(boundarySet, pieces)
        << "the boundary edges are the pieces of the edge node lists";
  }
}

// The inner contour's edges become element edges inside the region, and its
// contour element list holds the elements whose centroid lies in it.
TEST(GenerateMesh, InnerContourListsTheElementsInsideIt) {
  MeshedModel s;
  kRegions[3].build(s);
  ASSERT_TRUE(s.Mesh(0, 0.5)) << MeshLogText();
  const MeshData& m = s.mesh->Mesh();
  const MeshTopology t(m);
  for (const int32_t edge : s.model->m_contours.at(2).edgeIds) {
    const std::vector<int>& n = m.edgeNodeLists.at(edge).nodes;
    ASSERT_GE(n.size(), 2u) << "edge " << edge;
    EXPECT_GE(n.size(), 5u) << "edge " << edge << " is divided by the element size";
    for (std::size_t k = 0; k + 1 < n.size(); ++k) {
      const auto found = t.edges.find({std::min(n[k], n[k + 1]), std::max(n[k], n[k + 1])});
      ASSERT_NE(found, t.edges.end()) << "edge " << edge << " piece " << k << " is not an element edge";
      EXPECT_EQ(found->second, 2) << "an interior edge lies between two elements";
    }
  }
  ASSERT_EQ(m.contourElementLists.size(), 1u);
  const std::vector<int>& inside = m.contourElementLists.at(2);
  EXPECT_FALSE(inside.empty());
  for (std::size_t e = 0; e < m.elements.size(); ++e) {
    double cx = 0.0, cy = 0.0;
    for (const int v : m.elements[e]) {
      cx += m.nodeX[v] / m.elements[e].size();
      cy += m.nodeY[v] / m.elements[e].size();
    }
    const bool listed = std::find(inside.begin(), inside.end(), static_cast<int>(e)) != inside.end();
    const bool within = cx > 6.0 && cx < 10.0 && cy > 1.0 && cy < 5.0;
    const bool clear = cx < 6.0 - 1e-9 || cx > 10.0 + 1e-9 || cy < 1.0 - 1e-9 || cy > 5.0 + 1e-9;
    if (within) EXPECT_TRUE(listed) << "element " << e;
    if (clear) EXPECT_FALSE(listed) << "element " << e;
  }
}

// The load-splitting example: an edge load from 0.3 to 0.7 on an edge of four
// equal pieces lies on the second and third piece.
TEST(GenerateMesh, EdgeLoadIsCutIntoPieces) {
  MeshedModel s;
  s.Figure(Rectangle(0, 0, 4, 4), false);
  VARIANT_BOOL ok = VARIANT_FALSE;
  BSTR name = AnsiToBstr("Live");
  s.model->AddLoadCase(name, &ok);
  LONG edge = -1, load = -1;
  s.model->GetContourEdge(1, 0, &edge, &ok);
  s.model->AddEdgeLoad(edge, name, VARIANT_TRUE, 0.3, 0.7, 0, -1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, &load, &ok);
  SysFreeString(name);
  ASSERT_EQ(ok, VARIANT_TRUE);
  ASSERT_TRUE(s.Mesh(0, 1.0)) << MeshLogText();
  const MeshData& m = s.mesh->Mesh();
  ASSERT_EQ(m.edgeNodeLists.at(edge).nodes.size(), 5u) << "four equal pieces";
  ASSERT_EQ(m.loadRecords.size(), 2u);
  const MeshLoadRecord& a = m.loadRecords[0];
  const MeshLoadRecord& b = m.loadRecords[1];
  const std::vector<int>& n = m.edgeNodeLists.at(edge).nodes;
  EXPECT_EQ(a.firstNode, n[1]);
  EXPECT_EQ(a.secondNode, n[2]);
  EXPECT_NEAR(a.pieceStart, 0.2, 1e-12);
  EXPECT_NEAR(a.pieceEnd, 1.0, 1e-12);
  EXPECT_NEAR(a.loadStart, 0.0, 1e-12);
  EXPECT_NEAR(a.loadEnd, 0.5, 1e-12);
  EXPECT_EQ(b.firstNode, n[2]);
  EXPECT_EQ(b.secondNode, n[3]);
  EXPECT_NEAR(b.pieceStart, 0.0, 1e-12);
  EXPECT_NEAR(b.pieceEnd, 0.8, 1e-12);
  EXPECT_NEAR(b.loadStart, 0.5, 1e-12);
  EXPECT_NEAR(b.loadEnd, 1.0, 1e-12);
  for (const MeshLoadRecord& r : m.loadRecords) {
    const std::vector<int>& e = m.elements[static_cast<std::size_t>(r.element)];
    const auto k = static_cast<std::size_t>(r.localEdge);
    const int p = e[k], q = e[(k + 1) % e.size()];
    EXPECT_TRUE((p == r.firstNode && q == r.secondNode) || (p == r.secondNode && q == r.firstNode))
        << "the record names the element edge of its piece";
  }
}

TEST(GenerateMesh, InteriorModelPointIsAMeshNode) {
  MeshedModel s;
  s.Figure(Rectangle(0, 0, 10, 10), false);
  LONG point = -1;
  ASSERT_EQ(s.model->AddContourPoint(5.3, 4.7, &point), S_OK);
  ASSERT_TRUE(s.Mesh(0, 1.0)) << MeshLogText();
  const MeshData& m = s.mesh->Mesh();
  ExpectConformingMesh(m, 100.0, 0);
  const int index = s.model->m_nodes.at(point).meshIndex;
  EXPECT_EQ(m.nodeX[index], 5.3);
  EXPECT_EQ(m.nodeY[index], 4.7);
  EXPECT_EQ(MeshTopology(m).usedNodes.count(index), 1u) << "elements meet at the model point";
}

// A node mesh size refines the mesh about its node (the graded node pre-pass
// on the Delaunay road); switched off, the size is not used.
TEST(GenerateMesh, NodeMeshSizesRefineAroundTheirNode) {
  auto meanAreaAtOrigin = [](const MeshData& m) {
    double sum = 0.0;
    int n = 0;
    for (const auto& e : m.elements)
      if (std::find(e.begin(), e.end(), 0) != e.end()) {
        sum += SignedArea(m, e);
        ++n;
      }
    return n > 0 ? sum / n : 0.0;
  };
  double plain = 0.0, refined = 0.0, switchedOff = 0.0;
  for (const int mode : {0, 1, 2}) {
    MeshedModel s;
    s.Figure(Rectangle(0, 0, 10, 10), false);
    VARIANT_BOOL ok = VARIANT_FALSE;
    if (mode != 0) s.model->SetNodeMeshSize(1, 0.2, &ok);
    if (mode == 2) Face(s.mesh)->put_UseNodeMeshSizes(VARIANT_FALSE);
    ASSERT_TRUE(s.Mesh(0, 1.0)) << MeshLogText();
    ExpectConformingMesh(s.mesh->Mesh(), 100.0, 0);
    (mode == 0 ? plain : mode == 1 ? refined : switchedOff) = meanAreaAtOrigin(s.mesh->Mesh());
  }
  EXPECT_LT(refined, 0.25 * plain);
  EXPECT_EQ(switchedOff, plain);
}

// The geometric tolerance never comes out 0: a model scale of 0 or one that
// is not finite takes the tolerance from the model's extent. Sizes of nodes
// the model does not hold are passed over without adding anything.
TEST(GenerateMesh, ToleranceAndSizesFromTheModel) {
  for (const double scale : {0.0, std::numeric_limits<double>::quiet_NaN(), -1.0, 0.01}) {
    MeshedModel s;
    s.Figure(Rectangle(0, 0, 10, 10), false);
    s.model->put_ModelScale(scale);
    s.model->m_modelScale = scale;  // also the values the setter may refuse
    s.model->m_nodeMeshSizes[999] = 0.5;
    ASSERT_TRUE(s.Mesh(0, 1.0)) << "scale " << scale << "\n" << MeshLogText();
    EXPECT_GT(GetGeomTolerance(), 0.0);
    ExpectConformingMesh(s.mesh->Mesh(), 100.0, 0);
    EXPECT_EQ(s.model->m_nodes.count(999), 0u);
    EXPECT_EQ(s.model->m_nodeMeshSizes.size(), 1u);
  }
}

// A model far from the origin, or tiny, or huge, meshes as the same model
// near the origin does: the mesher works about the model's centre and at a
// size its own constants suit, so only rounding tells the meshes apart.
TEST(GenerateMesh, FarFromTheOriginAndAtAnyScaleTheMeshIsTheSame) {
  struct Placement {
    double scale, dx, dy;
  };
  auto meshOf = [](const Placement& p, LONG type, MeshData& out) {
    MeshedModel s;
    auto place = [&p](std::vector<FigurePoint> f) {
      for (FigurePoint& q : f) {
        q.x = q.x * p.scale + p.dx;
        q.y = q.y * p.scale + p.dy;
        q.px = q.px * p.scale + p.dx;
        q.py = q.py * p.scale + p.dy;
      }
      return f;
    };
    s.Figure(place(Rectangle(0, 0, 10, 6)), false);
    s.Figure(place(Rectangle(1, 1, 2.5, 2)), true);
    LONG point = -1;
    s.model->AddContourPoint(7 * p.scale + p.dx, 4 * p.scale + p.dy, &point);
    const bool ok = s.Mesh(type, 0.4 * p.scale);
    out = s.mesh->Mesh();
    return ok;
  };
  for (const LONG type : {0, 1}) {
    MeshData near;
    ASSERT_TRUE(meshOf({1.0, 0.0, 0.0}, type, near)) << MeshLogText();
    ExpectConformingMesh(near, 60.0 - 1.5, 1);
    for (const Placement p : {Placement{1.0, 1e8, -3e7}, Placement{std::ldexp(1.0, -20), 0.0, 0.0},
                              Placement{std::ldexp(1.0, -20), 250.0, 0.0}, Placement{std::ldexp(1.0, 30), 0.0, 0.0}}) {
      SCOPED_TRACE("scale " + std::to_string(p.scale) + ", offset " + std::to_string(p.dx));
      MeshData far;
      ASSERT_TRUE(meshOf(p, type, far)) << MeshLogText();
      ASSERT_EQ(far.elements, near.elements);
      ASSERT_EQ(far.NodeCount(), near.NodeCount());
      const double place = 1e-15 * std::max(std::fabs(p.dx), std::fabs(p.dy)) + 1e-12 * p.scale;
      for (int i = 0; i < near.NodeCount(); ++i) {
        EXPECT_NEAR(far.nodeX[i], near.nodeX[i] * p.scale + p.dx, place) << "node " << i;
        EXPECT_NEAR(far.nodeY[i], near.nodeY[i] * p.scale + p.dy, place) << "node " << i;
      }
    }
  }
}

// ---- Failures --------------------------------------------------------------------------

struct BadModel {
  const char* name;
  std::function<void(MeshedModel&)> spoil;
  const char* message = nullptr;  // the start of the log's error, when it is fixed
};

const BadModel kBadModels[] = {
    {"element size 0", [](MeshedModel& s) { Face(s.mesh)->put_ElementSize(0.0); }},
    {"element size below 0", [](MeshedModel& s) { Face(s.mesh)->put_ElementSize(-1.0); }},
    {"element size not a number",
     [](MeshedModel& s) { Face(s.mesh)->put_ElementSize(std::numeric_limits<double>::quiet_NaN()); }},
    {"element size infinite",
     [](MeshedModel& s) { Face(s.mesh)->put_ElementSize(std::numeric_limits<double>::infinity()); }},
    {"boundary spacing 0", [](MeshedModel& s) { Face(s.mesh)->put_BoundarySpacing(0.0); }},
    {"boundary spacing not a number",
     [](MeshedModel& s) { Face(s.mesh)->put_BoundarySpacing(std::numeric_limits<double>::quiet_NaN()); }},
    {"far too many elements", [](MeshedModel& s) { Face(s.mesh)->put_ElementSize(1e-5); }},
    {"element size beyond the numbers of a tiny model",
     [](MeshedModel& s) {
       for (auto& [id, node] : s.model->m_nodes) {
         node.x *= 1e-6;
         node.y *= 1e-6;
       }
       Face(s.mesh)->put_ElementSize(1e307);
     }},
    {"node coordinate not finite",
     [](MeshedModel& s) { s.model->m_nodes.begin()->second.x = std::numeric_limits<double>::quiet_NaN(); }},
    {"two model nodes within the merge distance",
     [](MeshedModel& s) {
       s.model->put_ModelScale(1.0);  // tolerance 1: nodes merge within 100
     }},
    {"edge naming a missing node", [](MeshedModel& s) { s.model->m_edges.begin()->second.node1 = 999; }},
    {"contour naming a missing edge", [](MeshedModel& s) { s.model->m_contours.at(1).edgeIds[0] = 999; }},
    {"collinear contour",
     [](MeshedModel& s) {
       for (auto& [id, node] : s.model->m_nodes) {
         node.x = id;
         node.y = 2.0 * id;
       }
     }},
    {"crossing contour",
     [](MeshedModel& s) {
       ModelNode& last = std::next(s.model->m_nodes.begin(), 3)->second;
       last.x = 3.0;  // (0, 10) to (3, -5): the closing edges cross the first
       last.y = -5.0;
     },
     "The boundary as split for the mesh crosses itself: the outer contour from (0, 0) to (10, 0) crosses the "
     "outer contour from (10, 10) to (3, -5)"},
    {"contour repeating an edge",
     [](MeshedModel& s) {
       ModelContour& c = s.model->m_contours.at(1);
       c.edgeIds[2] = c.edgeIds[0];
     }},
    {"contour with fewer nodes than edges", [](MeshedModel& s) { s.model->m_contours.at(1).nodeIds.resize(1); }},
    {"contour without nodes", [](MeshedModel& s) { s.model->m_contours.at(1).nodeIds.clear(); }},
    {"hole walking the outer contour's edges",
     [](MeshedModel& s) {
       ModelContour& h = s.model->m_holes.begin()->second;
       h = s.model->m_contours.at(1);
     }},
    {"arc of radius 0",
     [](MeshedModel& s) {
       ModelEdge& e = s.model->m_edges.begin()->second;
       e.isArc = true;
       e.radius = 0.0;
     },
     "Arc edge 1 cannot be split: its ends lie 0 and 10 off its circle of radius 0"},
    {"arc of radius not a number",
     [](MeshedModel& s) {
       ModelEdge& e = s.model->m_edges.begin()->second;
       e.isArc = true;
       e.radius = std::numeric_limits<double>::quiet_NaN();
     },
     "Arc edge 1 cannot be split: its radius nan"},
    {"interior arc edge whose ends are off its circle",
     [](MeshedModel& s) {
       LONG a = -1, b = -1, edge = -1;
       s.model->AddContourPoint(6, 6, &a);
       s.model->AddContourPoint(8, 6, &b);
       s.model->AddEdgeChecked(a, b, &edge);
       ModelEdge& e = s.model->m_edges.at(edge);
       e.isArc = true;
       e.radius = 0.5;  // the chord is 2 long
       e.centreX = 7.0;
       e.centreY = 6.0;
     },
     "Arc edge 9 cannot be split: its ends lie 0.5 and 0.5 off its circle of radius 0.5"},
};

TEST(GenerateMesh, BadModelsFailWithEverythingCleared) {
  for (const BadModel& bad : kBadModels) {
    SCOPED_TRACE(bad.name);
    MeshedModel s;
    s.Figure(Rectangle(0, 0, 10, 10), false);
    s.Figure(Rectangle(2, 2, 4, 4), true);
    VARIANT_BOOL ok = VARIANT_FALSE;
    LONG edge = -1, load = -1;
    BSTR name = AnsiToBstr("Dead");
    s.model->AddLoadCase(name, &ok);
    s.model->GetContourEdge(1, 0, &edge, &ok);
    s.model->SetEdgeSupport(edge, VARIANT_FALSE, 1, 1, 0, 0, 0, 0, &ok);
    s.model->AddEdgeLoad(edge, name, VARIANT_TRUE, 0, 1, 0, -1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, &load, &ok);
    SysFreeString(name);
    ASSERT_TRUE(s.Mesh(0, 1.0)) << MeshLogText();
    ASSERT_FALSE(s.mesh->LoadRecords().empty());

    bad.spoil(s);
    ok = VARIANT_TRUE;
    EXPECT_EQ(Face(s.mesh)->GenerateMesh(&ok), S_FALSE);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_FALSE(MeshLogText().empty()) << "the log says why";
    if (bad.message != nullptr) EXPECT_EQ(MeshLogText().rfind(bad.message, 0), 0u) << MeshLogText();
    const MeshData& m = s.mesh->Mesh();
    EXPECT_EQ(m.elementCount, 0);
    EXPECT_TRUE(m.elements.empty());
    EXPECT_TRUE(m.nodeX.empty());
    EXPECT_TRUE(m.nodeY.empty());
    EXPECT_TRUE(m.edgeNodeLists.empty());
    EXPECT_TRUE(m.contourElementLists.empty());
    EXPECT_TRUE(m.nodeSupports.empty());
    EXPECT_TRUE(m.nodeDirections.empty());
    EXPECT_TRUE(m.loadRecords.empty());
    for (const auto& [id, node] : s.model->m_nodes) EXPECT_EQ(node.meshIndex, -1) << "model node " << id;
  }
}

TEST(GenerateMesh, WithoutModelOrContoursNothingChanges) {
  ZarpMesh2D* mesh = NewMesh();
  VARIANT_BOOL ok = VARIANT_TRUE;
  EXPECT_EQ(Face(mesh)->GenerateMesh(nullptr), E_POINTER);
  EXPECT_EQ(Face(mesh)->GenerateMesh(&ok), S_FALSE);
  EXPECT_EQ(ok, VARIANT_FALSE);
  ASSERT_TRUE(mesh->ReplaceMesh(HandMesh()).ok());
  ZarpModel2D* model = new ZarpModel2D;
  model->AddRef();
  Face(mesh)->SetModel(model);
  EXPECT_EQ(Face(mesh)->GenerateMesh(&ok), S_FALSE);
  EXPECT_EQ(mesh->Mesh(), HandMesh()) << "a model without contours changes nothing";
  Face(mesh)->SetModel(nullptr);
  model->Release();
  Face(mesh)->Release();
}

}  // namespace
