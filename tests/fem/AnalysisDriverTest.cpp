#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "fem/coreFemException.h"
#include "fem/coreFemFactory.h"
#include "tests/fem/AnalysisTestSupport.h"

using namespace femtest;

namespace {

// A membrane strip L x h, contour 1 through (0,0), (L,0), (L,h), (0,h) (or the
// reverse order when `clockwise`), clamped along x = 0, E 1000, nu 0.3,
// meshed nx x ny.
struct Strip {
  Model model;
  std::vector<int32_t> nodes;  // model nodes at (0,0), (L,0), (L,h), (0,h)
  MeshData data;
  double L, h;

  Strip(double length, double height, int nx, int ny, bool triangles = false, bool clockwise = false)
      : L(length), h(height) {
    if (clockwise) {
      const auto ids = AddContour(*model, {{0, 0}, {0, h}, {L, h}, {L, 0}});
      nodes = {ids[0], ids[3], ids[2], ids[1]};
    } else {
      nodes = AddContour(*model, {{0, 0}, {L, 0}, {L, h}, {0, h}});
    }
    model->m_defaultMaterial.E = 1000.0;
    model->m_defaultMaterial.nu = 0.3;
    SupportEdge(*model, Edge(3, 0), {true, true});
    data = RectangleGrid(0, 0, L, h, nx, ny, triangles);
  }
  // The model edge between corners i and j (0 (0,0), 1 (L,0), 2 (L,h), 3 (0,h)).
  int32_t Edge(int i, int j) { return EdgeOf(*model, nodes[static_cast<size_t>(i)], nodes[static_cast<size_t>(j)]); }
  // A load on the edge from corner i to corner j given as if the edge ran
  // from i to j: an edge running the other way gets the same load mirrored
  // (positions and ends swapped, components along and across it negated).
  void LoadEdge(int i, int j, const char* loadCase, bool globalAxes, double start, double end, std::vector<double> sv,
                std::vector<double> ev) {
    const int32_t edge = Edge(i, j);
    if (model->m_edges.at(edge).node1 == nodes[static_cast<size_t>(i)]) {
      AddEdgeLoad(*model, edge, loadCase, globalAxes, start, end, sv, ev);
      return;
    }
    if (!globalAxes)
      for (auto* v : {&sv, &ev})
        for (double& x : *v) x = -x;
    AddEdgeLoad(*model, edge, loadCase, globalAxes, 1.0 - end, 1.0 - start, ev, sv);
  }
  int32_t Corner(int i) { return nodes[static_cast<size_t>(i)]; }
};

// Links the strip's mesh, runs the analysis and keeps the objects together.
struct Analysis {
  std::unique_ptr<Mesh> mesh;
  coreFemFactory f;
  int32_t code = -1;
  std::string message;
  Analysis(Strip& s, int32_t type = 0) {
    LinkMesh(*s.model, s.data);
    mesh = std::make_unique<Mesh>(s.data);
    f.SetModel(s.model.p);
    f.SetMesh(mesh->p);
    f.SetAnalysisType(type);
    code = CalculateCode(f, &message);
  }
};

double Relative(double a, double b, double scale) { return std::fabs(a - b) / scale; }

}  // namespace

// A cantilever under a shear force P spread over its end: the tip deflection
// of Timoshenko's beam, P L^3 / (3 E I) + P L / (kappa G A), kappa = 5/6.
TEST(AnalysisDriver, MembraneCantileverFollowsBeamTheory) {
  Strip s(10.0, 1.0, 80, 8);
  const double P = 1.0;
  AddLoadCase(*s.model, "tip");
  AddEdgeLoad(*s.model, s.Edge(1, 2), "tip", true, 0.0, 1.0, {0, -P / s.h}, {0, -P / s.h});
  Analysis run(s);
  ASSERT_EQ(run.code, 0) << run.message;
  const double E = 1000.0, nu = 0.3, I = s.h * s.h * s.h / 12.0, G = E / (2 * (1 + nu));
  const double expected = P * std::pow(s.L, 3) / (3 * E * I) + P * s.L / (5.0 / 6.0 * G * s.h);
  const int32_t tip = NodeAt(s.data, s.L, s.h / 2);
  EXPECT_NEAR(-Displacement(run.f, "tip", tip, 1), expected, 0.02 * expected);
  // Mid-span: the downward tip force hogs the beam, so the top fibre is in
  // tension, sigma_x = P (L - x) (h / 2) / I, the bottom one in compression;
  // the shear stress on the section carries -P (a face of normal +x is
  // pushed down), -3 P / (2 h) at the neutral axis. The elements' shear is
  // constant across each of the eight layers, so the nodes on the axis see
  // about the mean of the parabola over the two layers beside it (2 % less)
  // and the tolerance is 5 %.
  const double x = s.L / 2, sigma = P * (s.L - x) * (s.h / 2) / I;
  EXPECT_NEAR(Stress(run.f, "tip", NodeAt(s.data, x, s.h), 0), sigma, 0.02 * sigma);
  EXPECT_NEAR(Stress(run.f, "tip", NodeAt(s.data, x, 0.0), 0), -sigma, 0.02 * sigma);
  EXPECT_NEAR(Stress(run.f, "tip", NodeAt(s.data, x, s.h / 2), 2), -1.5 * P / s.h, 0.05 * 1.5 * P / s.h);
  EXPECT_NEAR(Stress(run.f, "tip", NodeAt(s.data, x, s.h / 2), 1), 0.0, 0.01 * sigma);
  // The clamped edge carries the load: the reactions sum to P upwards.
  const Resultant r = ReactionResultant(run.f, *run.mesh->p, "tip");
  EXPECT_NEAR(r.fy, P, 1e-9 * P);
  EXPECT_NEAR(r.fx, 0.0, 1e-9 * P);
}

// Reactions balance the loads (forces and moment about the origin) to 1e-9,
// whatever the loads: node loads, partial linear edge loads in global axes and
// along and across an edge, on a contour drawn either way round (so element
// edges run with or against the model edges), with or without a skew support.
// A partial linear load lands where it was put: the clockwise model, whose
// element edges run against every model edge, moves exactly as the
// counter-clockwise one under the same loads (given on its reversed edges).
TEST(AnalysisDriver, ReactionsBalanceTheLoads) {
  struct Case {
    const char* name;
    bool triangles;
    bool skew;  // the right end held by a skew roller at 30 degrees
  };
  const Case cases[] = {{"quadrilaterals", false, false}, {"triangles", true, false}, {"skew roller", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double reference[2] = {0.0, 0.0};
    for (bool clockwise : {false, true}) {
      SCOPED_TRACE(clockwise ? "clockwise" : "counter-clockwise");
      Strip s(4.0, 2.0, 8, 4, c.triangles, clockwise);
      AddLoadCase(*s.model, "mixed");
      AddNodeLoad(*s.model, s.Corner(2), "mixed", {0.7, -1.3});
      s.LoadEdge(1, 2, "mixed", true, 0.2, 0.7, {0.5, -1.0}, {2.0, 0.25});
      s.LoadEdge(2, 3, "mixed", false, 0.1, 0.85, {1.5, -2.0}, {-0.5, 3.0});
      s.LoadEdge(0, 1, "mixed", false, 0.3, 1.0, {0.0, 1.0}, {1.0, 0.0});
      if (c.skew) {
        SupportNode(*s.model, s.Corner(1), {true});
        LinkMesh(*s.model, s.data);
        s.data.nodeDirections[NodeAt(s.data, s.L, 0.0)] = {std::cos(0.5236), std::sin(0.5236)};
      }
      Analysis run(s);
      ASSERT_EQ(run.code, 0) << run.message;
      const Resultant load = LoadResultant(*s.model, "mixed");
      const Resultant reaction = ReactionResultant(run.f, *run.mesh->p, "mixed");
      const double scale = std::fabs(load.fx) + std::fabs(load.fy) + std::fabs(load.m) / s.L;
      EXPECT_LT(Relative(reaction.fx, -load.fx, scale), 1e-9);
      EXPECT_LT(Relative(reaction.fy, -load.fy, scale), 1e-9);
      EXPECT_LT(Relative(reaction.m, -load.m, scale * s.L), 1e-9);
      const int32_t corner = NodeAt(s.data, s.L, s.h);
      if (!clockwise) {
        reference[0] = Displacement(run.f, "mixed", corner, 0);
        reference[1] = Displacement(run.f, "mixed", corner, 1);
      } else {
        EXPECT_NEAR(Displacement(run.f, "mixed", corner, 0), reference[0], 1e-10 * std::fabs(reference[1]));
        EXPECT_NEAR(Displacement(run.f, "mixed", corner, 1), reference[1], 1e-10 * std::fabs(reference[1]));
      }
    }
  }
}

// Along and across an edge: on the end x = L, which runs along +y, a load p
// along the edge pushes along +y and a load r across it along -x (the edge's
// direction turned counter-clockwise): (p, r) becomes (-r, p).
TEST(AnalysisDriver, EdgeLoadAlongAndAcrossTurnsWithTheEdge) {
  struct Case {
    double p, r;
  };
  for (const Case& c : {Case{1.0, 0.0}, Case{0.0, 1.0}, Case{2.0, -3.0}}) {
    SCOPED_TRACE(testing::Message() << "p " << c.p << " r " << c.r);
    Strip s(4.0, 2.0, 4, 2);
    AddLoadCase(*s.model, "end");
    AddEdgeLoad(*s.model, s.Edge(1, 2), "end", false, 0.0, 1.0, {c.p, c.r}, {c.p, c.r});
    Analysis run(s);
    ASSERT_EQ(run.code, 0) << run.message;
    const Resultant reaction = ReactionResultant(run.f, *run.mesh->p, "end");
    EXPECT_NEAR(reaction.fx, c.r * s.h, 1e-12);
    EXPECT_NEAR(reaction.fy, -c.p * s.h, 1e-12);
  }
}

// A skew support at 0 degrees is a global support; plane strain with nu = 0
// is plane stress.
TEST(AnalysisDriver, EquivalentFormulationsGiveEqualResults) {
  auto solve = [](bool skewAtZero, int32_t type, double nu) {
    Strip s(4.0, 2.0, 6, 3);
    s.model->m_defaultMaterial.nu = nu;
    AddLoadCase(*s.model, "A");
    AddEdgeLoad(*s.model, s.Edge(1, 2), "A", true, 0.0, 1.0, {1.0, -2.0}, {0.5, -1.0});
    SupportNode(*s.model, s.Corner(1), {false, true});
    LinkMesh(*s.model, s.data);
    if (skewAtZero)
      for (const auto& [node, flags] : s.data.nodeSupports) s.data.nodeDirections[node] = {1.0, 0.0};
    Analysis run(s, type);
    EXPECT_EQ(run.code, 0) << run.message;
    std::vector<double> values;
    for (int32_t k = 0; k < static_cast<int32_t>(s.data.nodeX.size()); ++k)
      for (int32_t i = 0; i < 3; ++i) {
        if (i < 2) values.push_back(Displacement(run.f, "A", k, i));
        values.push_back(Stress(run.f, "A", k, i));
      }
    for (int32_t index = 0; index < run.f.GetSupportedNodeCount(); ++index)
      for (int32_t i = 0; i < 2; ++i) {
        int32_t node = -1;
        double v = 0.0;
        EXPECT_TRUE(run.f.GetReactionByIndex("A", index, i, node, v));
        values.push_back(v);
      }
    return values;
  };
  auto expectEqual = [](const std::vector<double>& a, const std::vector<double>& b) {
    ASSERT_EQ(a.size(), b.size());
    double scale = 0.0;
    for (double v : b) scale = std::fmax(scale, std::fabs(v));
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-12 * scale) << i;
  };
  const std::vector<double> global = solve(false, 0, 0.3);
  expectEqual(solve(true, 0, 0.3), global);
  expectEqual(solve(false, 1, 0.0), solve(false, 0, 0.0));
}

// A model turned by 30 degrees with its loads turned along (node loads
// turned, loads along and across edges unchanged) moves and reacts turned.
TEST(AnalysisDriver, RotatedModelGivesRotatedResults) {
  const double angle = std::numbers::pi / 6;
  const double c = std::cos(angle), s = std::sin(angle);
  auto solve = [&](double turn, std::vector<double>& u, std::vector<double>& reactions) {
    const double L = 4.0, h = 2.0;
    const double ct = std::cos(turn), st = std::sin(turn);
    auto at = [&](double x, double y) { return std::make_pair(ct * x - st * y, st * x + ct * y); };
    Model model;
    const auto ids = AddContour(*model, {at(0, 0), at(L, 0), at(L, h), at(0, h)});
    SupportEdge(*model, EdgeOf(*model, ids[3], ids[0]), {true, true});
    AddLoadCase(*model, "A");
    AddNodeLoad(*model, ids[2], "A", {ct * 1.0 - st * 2.0, st * 1.0 + ct * 2.0});
    AddEdgeLoad(*model, EdgeOf(*model, ids[1], ids[2]), "A", false, 0.1, 0.9, {1.0, -0.5}, {0.0, 2.0});
    MeshData d = RectangleGrid(0, 0, L, h, 6, 3);
    RotateMesh(d, turn);
    LinkMesh(*model, d, 1e-9);
    Mesh mesh(d);
    coreFemFactory f;
    f.SetModel(model.p);
    f.SetMesh(mesh.p);
    ASSERT_EQ(CalculateCode(f), 0);
    u = f.Displacements()[0];
    reactions.clear();
    for (int32_t index = 0; index < f.GetSupportedNodeCount(); ++index) {
      int32_t node = -1;
      double rx = 0.0, ry = 0.0;
      f.GetReactionByIndex("A", index, 0, node, rx);
      f.GetReactionByIndex("A", index, 1, node, ry);
      reactions.push_back(rx);
      reactions.push_back(ry);
    }
  };
  std::vector<double> u0, r0, u1, r1;
  solve(0.0, u0, r0);
  solve(angle, u1, r1);
  ASSERT_EQ(u0.size(), u1.size());
  ASSERT_EQ(r0.size(), r1.size());
  double scale = 0.0;
  for (double v : u0) scale = std::fmax(scale, std::fabs(v));
  for (size_t k = 0; k < u0.size(); k += 2) {
    EXPECT_NEAR(u1[k], c * u0[k] - s * u0[k + 1], 1e-9 * scale);
    EXPECT_NEAR(u1[k + 1], s * u0[k] + c * u0[k + 1], 1e-9 * scale);
  }
  for (size_t k = 0; k < r0.size(); k += 2) {
    EXPECT_NEAR(r1[k], c * r0[k] - s * r0[k + 1], 1e-9);
    EXPECT_NEAR(r1[k + 1], s * r0[k] + c * r0[k + 1], 1e-9);
  }
}

// A strip clamped at both ends under a load symmetric about its middle
// deflects symmetrically: uy mirrored, ux mirrored with its sign changed.
TEST(AnalysisDriver, SymmetricModelGivesSymmetricResults) {
  Strip s(6.0, 1.0, 12, 2);
  SupportEdge(*s.model, s.Edge(1, 2), {true, true});
  AddLoadCase(*s.model, "A");
  AddEdgeLoad(*s.model, s.Edge(2, 3), "A", true, 0.0, 0.5, {0.0, -1.0}, {0.0, -3.0});
  AddEdgeLoad(*s.model, s.Edge(2, 3), "A", true, 0.5, 1.0, {0.0, -3.0}, {0.0, -1.0});
  Analysis run(s);
  ASSERT_EQ(run.code, 0) << run.message;
  double scale = 0.0;
  for (double v : run.f.Displacements()[0]) scale = std::fmax(scale, std::fabs(v));
  ASSERT_GT(scale, 0.0);
  for (int32_t k = 0; k < static_cast<int32_t>(s.data.nodeX.size()); ++k) {
    const int32_t m = NodeAt(s.data, s.L - s.data.nodeX[static_cast<size_t>(k)], s.data.nodeY[static_cast<size_t>(k)]);
    ASSERT_GE(m, 0);
    const double ux = Displacement(run.f, "A", k, 0), uy = Displacement(run.f, "A", k, 1);
    const double sy = Stress(run.f, "A", k, 1);
    EXPECT_NEAR(Displacement(run.f, "A", m, 0), -ux, 1e-10 * scale);
    EXPECT_NEAR(Displacement(run.f, "A", m, 1), uy, 1e-10 * scale);
    EXPECT_NEAR(Stress(run.f, "A", m, 1), sy, 1e-9 * 100);
  }
}

// Of two load cases created B first, A gets number 0 (its results are list
// 0) and B number 1; the numbers are written into the model.
TEST(AnalysisDriver, LoadCasesAreNumberedByName) {
  Strip s(4.0, 2.0, 4, 2);
  AddLoadCase(*s.model, "B");
  AddLoadCase(*s.model, "A");
  AddNodeLoad(*s.model, s.Corner(2), "A", {0.0, -1.0});
  AddNodeLoad(*s.model, s.Corner(2), "B", {0.0, -2.0});
  Analysis run(s);
  ASSERT_EQ(run.code, 0) << run.message;
  EXPECT_EQ(s.model->m_loadCases.at("A").id, 0);
  EXPECT_EQ(s.model->m_loadCases.at("B").id, 1);
  const int32_t corner = NodeAt(s.data, s.L, s.h);
  const double a = Displacement(run.f, "A", corner, 1);
  EXPECT_EQ(run.f.Displacements()[0][2 * corner + 1], a);
  EXPECT_NEAR(Displacement(run.f, "B", corner, 1), 2.0 * a, 1e-12);
  // Results stay keyed by the names they were computed under.
  VARIANT_BOOL ok = 0;
  s.model->RenameLoadCase(Bstr("A"), Bstr("C"), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Displacement(run.f, "C", corner, 1), 0.0);
  EXPECT_LT(Displacement(run.f, "A", corner, 1), 0.0);
}

// Nodal stresses are the mean of the elements' values at the node; a mesh
// node in no element keeps 0.0. Uniform tension gives sigma_x = p at every
// node of the strip whatever the mesh; under bending every triangle has a
// stress of its own, worked out here from its nodes' displacements (the
// constant-strain triangle in plane stress), and each node carries the mean
// of its triangles'.
TEST(AnalysisDriver, NodalStressesAreElementAverages) {
  Strip s(4.0, 2.0, 4, 2, true);
  SupportNode(*s.model, s.Corner(0), {true, true});
  s.model->m_edgeSupports.clear();
  SupportEdge(*s.model, s.Edge(3, 0), {true, false});
  AddLoadCase(*s.model, "pull");
  AddEdgeLoad(*s.model, s.Edge(1, 2), "pull", true, 0.0, 1.0, {5.0, 0.0}, {5.0, 0.0});
  AddLoadCase(*s.model, "bend");
  AddEdgeLoad(*s.model, s.Edge(1, 2), "bend", true, 0.0, 1.0, {5.0, -3.0}, {-5.0, -3.0});
  const auto moved = static_cast<size_t>(NodeAt(s.data, 2.0, 1.0));  // triangles of unequal areas
  s.data.nodeX[moved] = 2.3;
  s.data.nodeY[moved] = 0.8;
  s.data.nodeX.push_back(9.0);  // a node in no element
  s.data.nodeY.push_back(9.0);
  Analysis run(s);
  ASSERT_EQ(run.code, 0) << run.message;
  const auto nodes = static_cast<int32_t>(s.data.nodeX.size());
  for (int32_t k = 0; k + 1 < nodes; ++k) {
    EXPECT_NEAR(Stress(run.f, "pull", k, 0), 5.0, 1e-10);
    EXPECT_NEAR(Stress(run.f, "pull", k, 1), 0.0, 1e-10);
    EXPECT_NEAR(Stress(run.f, "pull", k, 2), 0.0, 1e-10);
  }
  const double E = 1000.0, nu = 0.3, c = E / (1.0 - nu * nu);
  std::vector<std::array<double, 3>> sum(static_cast<size_t>(nodes), {0.0, 0.0, 0.0});
  std::vector<int> count(static_cast<size_t>(nodes), 0);
  double largest = 0.0;
  for (const std::vector<int>& e : s.data.elements) {
    ASSERT_EQ(e.size(), 3u);
    double twiceArea = 0.0, ex = 0.0, ey = 0.0, gxy = 0.0;
    for (int i = 0; i < 3; ++i) {
      const auto a = static_cast<size_t>(e[static_cast<size_t>(i)]), b = static_cast<size_t>(e[(i + 1) % 3]),
                 d = static_cast<size_t>(e[(i + 2) % 3]);
      const double bi = s.data.nodeY[b] - s.data.nodeY[d], ci = s.data.nodeX[d] - s.data.nodeX[b];
      const double u = Displacement(run.f, "bend", static_cast<int32_t>(a), 0);
      const double v = Displacement(run.f, "bend", static_cast<int32_t>(a), 1);
      twiceArea += s.data.nodeX[a] * s.data.nodeY[b] - s.data.nodeX[b] * s.data.nodeY[a];
      ex += bi * u;
      ey += ci * v;
      gxy += ci * u + bi * v;
    }
    const std::array<double, 3> sigma{c * (ex + nu * ey) / twiceArea, c * (nu * ex + ey) / twiceArea,
                                      c * (1.0 - nu) / 2.0 * gxy / twiceArea};
    for (const int k : e) {
      for (size_t i = 0; i < 3; ++i) sum[static_cast<size_t>(k)][i] += sigma[i];
      ++count[static_cast<size_t>(k)];
    }
    for (const double x : sigma) largest = std::max(largest, std::fabs(x));
  }
  ASSERT_GT(largest, 1.0);
  for (int32_t k = 0; k + 1 < nodes; ++k) {
    const auto n = static_cast<size_t>(k);
    for (int32_t i = 0; i < 3; ++i)
      EXPECT_NEAR(Stress(run.f, "bend", k, i), sum[n][static_cast<size_t>(i)] / count[n], 1e-9 * largest)
          << "node " << k << ", component " << i;
  }
  EXPECT_EQ(Stress(run.f, "pull", nodes - 1, 0), 0.0);
  EXPECT_EQ(Displacement(run.f, "pull", nodes - 1, 0), 0.0);
  // sigma_x = E eps_x: the end moves p L / E.
  EXPECT_NEAR(Displacement(run.f, "pull", NodeAt(s.data, s.L, s.h), 0), 5.0 * s.L / 1000.0, 1e-12);
}

// A plate with a small round hole under uniaxial tension: the stress at the
// side of the hole approaches three times the applied stress (Kirsch; with
// d / W = 0.1 the gross-section factor is about 3.03).
TEST(AnalysisDriver, PlateWithAHoleConcentratesStressNearThree) {
  const double R = 1.0, W = 10.0, sigma = 1.0;
  Model model;
  const auto ids = AddContour(*model, {{R, 0}, {W, 0}, {W, W}, {0, W}, {0, R}});
  model->m_defaultMaterial.E = 1000.0;
  SupportEdge(*model, EdgeOf(*model, ids[3], ids[4]), {true, false});  // x = 0: symmetry
  SupportEdge(*model, EdgeOf(*model, ids[0], ids[1]), {false, true});  // y = 0: symmetry
  AddLoadCase(*model, "tension");
  AddEdgeLoad(*model, EdgeOf(*model, ids[1], ids[2]), "tension", true, 0.0, 1.0, {sigma, 0.0}, {sigma, 0.0});
  const int nr = 24, nt = 32;
  MeshData d = QuarterHoleGrid(R, W, nr, nt, 12.0);
  LinkMesh(*model, d);
  // The model's edge from (0, R) to (R, 0) stands for the quarter circle: its
  // node list runs along the mesh's inner ring, as a meshing of the arc gives.
  std::vector<int>& ring = d.edgeNodeLists[EdgeOf(*model, ids[4], ids[0])].nodes;
  ring.clear();
  for (int k = nt; k >= 0; --k) ring.push_back(k * (nr + 1));
  Mesh mesh(d);
  coreFemFactory f;
  f.SetModel(model.p);
  f.SetMesh(mesh.p);
  std::string message;
  ASSERT_EQ(CalculateCode(f, &message), 0) << message;
  const int32_t side = NodeAt(d, 0.0, R);
  ASSERT_GE(side, 0);
  const double peak = Stress(f, "tension", side, 0);
  EXPECT_GT(peak, 2.8 * sigma);
  EXPECT_LT(peak, 3.3 * sigma);
  // Far from the hole the plate carries the applied stress.
  EXPECT_NEAR(Stress(f, "tension", NodeAt(d, W, W), 0), sigma, 0.05 * sigma);
  // The side of the hole on the load's axis is nearly unstressed along x
  // (Kirsch: -sigma there, for sigma_y; sigma_x 0).
  EXPECT_NEAR(Stress(f, "tension", NodeAt(d, R, 0.0), 0), 0.0, 0.25 * sigma);
}
