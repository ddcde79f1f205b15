#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "fem/coreFemFactory.h"
#include "tests/fem/AnalysisTestSupport.h"

using namespace femtest;

namespace {

// Plate analysis of a hand-meshed model: links, runs and keeps the objects.
struct PlateRun {
  std::unique_ptr<Mesh> mesh;
  coreFemFactory f;
  int32_t code = -1;
  std::string message;
  PlateRun(ZarpModel2D& model, MeshData& d, int32_t type = 2) {
    LinkMesh(model, d);
    mesh = std::make_unique<Mesh>(d);
    f.SetModel(&model);
    f.SetMesh(mesh->p);
    f.SetAnalysisType(type);
    code = CalculateCode(f, &message);
  }
  // Sum of the transverse reactions of a case.
  double ReactionFz(const char* loadCase) {
    double sum = 0.0;
    EXPECT_TRUE(f.SelectReactionLoadCase(loadCase));
    int32_t node = -1;
    double v = 0.0;
    while (f.NextReaction(2, node, v)) sum += v;
    return sum;
  }
};

void DefineBeam(ZarpModel2D& m, int32_t edge, double E, double G, double I, double J) {
  VARIANT_BOOL ok = 0;
  m.DefineMaterial(Bstr("steel"), E, G, 0.0, &ok);
  EXPECT_TRUE(ok);
  m.DefineSection(Bstr("beam"), I, J, &ok);
  EXPECT_TRUE(ok);
  m.AssignEdgeMaterialSection(edge, Bstr("steel"), Bstr("beam"), &ok);
  EXPECT_TRUE(ok);
}

}  // namespace

// Square plates under uniform pressure q, against the known centre
// deflections and moments of data/SquarePlates.txt (simply supported: w held
// on the edges; clamped: w and both rotations held); the supports carry q a^2.
// The triangles' diagonals all run one way, so their M_xy at the centre is
// not exactly 0.
TEST(PlateAnalysis, SquarePlatesFollowPlateTheory) {
  struct Case {
    std::string edges, elements;
    double coefficient = 0.0, moment = 0.0, tolerance = 0.0;
  };
  std::vector<Case> cases;
  std::ifstream in(std::string(TEST_DATA_DIR) + "/SquarePlates.txt");
  ASSERT_TRUE(in.good());
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Case c;
    fields >> c.edges >> c.elements >> c.coefficient >> c.moment >> c.tolerance;
    ASSERT_TRUE(fields) << line;
    cases.push_back(c);
  }
  ASSERT_EQ(cases.size(), 4u);
  const double a = 10.0, t = 0.05, E = 1.0e4, nu = 0.3, q = 1.0;
  const double D = E * t * t * t / (12.0 * (1.0 - nu * nu));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edges + ", " + c.elements);
    const bool clamped = c.edges == "clamped";
    Model model;
    const auto ids = AddContour(*model, {{0, 0}, {a, 0}, {a, a}, {0, a}});
    model->m_defaultMaterial.E = E;
    model->m_defaultMaterial.nu = nu;
    model->m_defaultThickness = t;
    for (int k = 0; k < 4; ++k)
      SupportEdge(*model, EdgeOf(*model, ids[static_cast<size_t>(k)], ids[static_cast<size_t>((k + 1) % 4)]),
                  {false, false, true, clamped, clamped});
    AddLoadCase(*model, "q");
    AddPressure(*model, 1, "q", q);
    MeshData d = RectangleGrid(0, 0, a, a, 16, 16, c.elements == "triangles");
    PlateRun run(*model, d);
    ASSERT_EQ(run.code, 0) << run.message;
    const double expected = c.coefficient * q * a * a * a * a / D;
    const int32_t centre = NodeAt(d, a / 2, a / 2);
    EXPECT_NEAR(Displacement(run.f, "q", centre, 2), expected, c.tolerance * expected);
    const double moment = c.moment * q * a * a;
    EXPECT_NEAR(Stress(run.f, "q", centre, 3), moment, c.tolerance * moment);  // M_x
    EXPECT_NEAR(Stress(run.f, "q", centre, 4), moment, c.tolerance * moment);  // M_y
    EXPECT_NEAR(Stress(run.f, "q", centre, 5), 0.0, c.tolerance * moment);    // M_xy, by symmetry
    EXPECT_NEAR(run.ReactionFz("q"), -q * a * a, 1e-9 * q * a * a);
  }
}

// A contour load on contour 1 loads every plate element; on an inner contour
// only the elements of that contour's list.
TEST(PlateAnalysis, ContourLoadsLoadTheirContoursElements) {
  Model model;
  const auto ids = AddContour(*model, {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  AddContour(*model, {{1, 1}, {3, 1}, {3, 3}, {1, 3}});
  for (int k = 0; k < 4; ++k)
    SupportEdge(*model, EdgeOf(*model, ids[static_cast<size_t>(k)], ids[static_cast<size_t>((k + 1) % 4)]),
                {false, false, true});
  AddLoadCase(*model, "all");
  AddLoadCase(*model, "inner");
  AddPressure(*model, 1, "all", 2.0);
  AddPressure(*model, 2, "inner", 3.0);
  MeshData d = RectangleGrid(0, 0, 4, 4, 8, 8, true);
  PlateRun run(*model, d);
  ASSERT_EQ(run.code, 0) << run.message;
  EXPECT_EQ(d.contourElementLists.at(2).size(), 32u);
  EXPECT_NEAR(run.ReactionFz("all"), -2.0 * 16.0, 1e-9);
  EXPECT_NEAR(run.ReactionFz("inner"), -3.0 * 4.0, 1e-9);
}

// A grillage beam along the edge of a plate far softer than itself is a
// cantilever: tip deflection P L^3 / (3 E I); its line diagrams carry the
// shear force P along the whole beam, the moment P L (1 - s) falling to zero
// at the tip, and no torque.
TEST(PlateAnalysis, GrillageCantileverFollowsBeamTheory) {
  const double L = 10.0, b = 1.0, P = 2.0, E = 1000.0, I = 1.5;
  Model model;
  const auto ids = AddContour(*model, {{0, 0}, {L, 0}, {L, b}, {0, b}});
  model->m_defaultThickness = 0.05;  // E 1: D about 1e-5, against E I = 1500
  const int32_t beamEdge = EdgeOf(*model, ids[0], ids[1]);
  SupportEdge(*model, EdgeOf(*model, ids[3], ids[0]), {false, false, true, true, true});
  DefineBeam(*model, beamEdge, E, 400.0, I, 2.0);
  AddLoadCase(*model, "tip");
  AddNodeLoad(*model, ids[1], "tip", {0, 0, -P});
  AddLoadCase(*model, "twist");
  AddNodeLoad(*model, ids[1], "twist", {0, 0, 0, 0, 3.0});
  MeshData d = RectangleGrid(0, 0, L, b, 10, 2);
  PlateRun run(*model, d);
  ASSERT_EQ(run.code, 0) << run.message;
  EXPECT_EQ(run.f.GetElementCount(), 20 + 10);
  EXPECT_EQ(run.f.FirstBeam(), 20);
  const double expected = P * L * L * L / (3.0 * E * I);
  EXPECT_NEAR(-Displacement(run.f, "tip", NodeAt(d, L, 0), 2), expected, 1e-4 * expected);

  // The values are what the part nearer the held end exerts on the part
  // beyond: +P against the downward tip force, and the moment about +y (the
  // bending rotation of a beam along +x is rx), which must cancel the tip
  // force's moment (L - x) P about +y: -P (L - x), hogging.
  std::vector<double> s, shear, moment, torque;
  ASSERT_TRUE(run.f.GetLineDiagram("tip", beamEdge, coreFemFactory::kDiagramForce, s, shear));
  ASSERT_TRUE(run.f.GetLineDiagram("tip", beamEdge, coreFemFactory::kDiagramMoment, s, moment));
  ASSERT_TRUE(run.f.GetLineDiagram("tip", beamEdge, coreFemFactory::kDiagramTorque, s, torque));
  ASSERT_EQ(s.size(), 20u);
  for (size_t i = 0; i < s.size(); ++i) {
    EXPECT_NEAR(s[i], static_cast<double>((i + 1) / 2) / 10.0, 1e-12) << i;
    EXPECT_NEAR(shear[i], P, 1e-3 * P) << i;
    EXPECT_NEAR(moment[i], -P * L * (1.0 - s[i]), 1e-3 * P * L) << i;
    EXPECT_NEAR(torque[i], 0.0, 1e-3 * P * L) << i;
  }
  // A moment T on the tip's ry (T about -x, so along the beam's twist) is
  // carried whole as torque: the tip twists T L / (G J), and the held part
  // exerts -T on the twist.
  const double T = 3.0, GJ = 400.0 * 2.0;
  EXPECT_NEAR(Displacement(run.f, "twist", NodeAt(d, L, 0), 4), T * L / GJ, 1e-3 * T * L / GJ);
  ASSERT_TRUE(run.f.GetLineDiagram("twist", beamEdge, coreFemFactory::kDiagramTorque, s, torque));
  ASSERT_TRUE(run.f.GetLineDiagram("twist", beamEdge, coreFemFactory::kDiagramMoment, s, moment));
  for (size_t i = 0; i < s.size(); ++i) {
    EXPECT_NEAR(torque[i], -T, 1e-3 * T) << i;
    EXPECT_NEAR(moment[i], 0.0, 1e-3 * T) << i;
  }
}

// Line-diagram positions run along the edge's mesh nodes: a three-node edge
// gives 0, s_m, s_m, 1 per code; when its nodes do not lie on the chord (an
// arc), s_m is the length along them over their whole length.
TEST(PlateAnalysis, LineDiagramPositionsRunAlongTheEdgeNodes) {
  for (bool bent : {false, true}) {
    SCOPED_TRACE(bent ? "nodes off the chord" : "straight");
    Model model;
    const auto ids = AddContour(*model, {{0, 0}, {3, 0}, {3, 2}, {0, 2}});
    const int32_t edge = EdgeOf(*model, ids[0], ids[1]);
    SupportEdge(*model, EdgeOf(*model, ids[3], ids[0]), {false, false, true, true, true});
    DefineBeam(*model, edge, 100.0, 40.0, 1.0, 1.0);
    AddLoadCase(*model, "A");
    AddNodeLoad(*model, ids[2], "A", {0, 0, -1});
    // Straight: a 2 x 2 grid with columns at x = 0, 1, 3, so the edge's nodes
    // are (0,0), (1,0), (3,0). Bent: four triangles about (1, 1), with the
    // edge's nodes (0,0), (1,1), (3,0) along element edges.
    MeshData d;
    if (bent) {
      d.nodeX = {0, 3, 3, 0, 1};
      d.nodeY = {0, 0, 2, 2, 1};
      d.elements = {{0, 1, 4}, {4, 1, 2}, {4, 2, 3}, {0, 4, 3}};
      d.elementCount = 4;
    } else {
      d = RectangleGrid(0, 0, 2, 2, 2, 2);
      for (double& x : d.nodeX)
        if (x == 2.0) x = 3.0;
    }
    LinkMesh(*model, d);
    d.edgeNodeLists[edge].nodes = {NodeAt(d, 0, 0), bent ? NodeAt(d, 1, 1) : NodeAt(d, 1, 0), NodeAt(d, 3, 0)};
    Mesh mesh(d);
    coreFemFactory f;
    f.SetModel(model.p);
    f.SetMesh(mesh.p);
    f.SetAnalysisType(2);
    std::string message;
    ASSERT_EQ(CalculateCode(f, &message), 0) << message;
    const double first = bent ? std::sqrt(2.0) : 1.0;
    const double sm = first / (first + std::sqrt(bent ? 5.0 : 4.0));
    for (int32_t code : {8, 4, 3}) {
      std::vector<double> s, v;
      ASSERT_TRUE(f.GetLineDiagram("A", edge, code, s, v));
      ASSERT_EQ(s.size(), 4u);
      EXPECT_EQ(s[0], 0.0);
      EXPECT_NEAR(s[1], sm, 1e-15);
      EXPECT_NEAR(s[2], sm, 1e-15);
      EXPECT_EQ(s[3], 1.0);
    }
    std::vector<double> s = {7.0}, v = {7.0};
    EXPECT_FALSE(f.GetLineDiagram("A", edge, 5, s, v));
    EXPECT_FALSE(f.GetLineDiagram("A", edge + 100, 8, s, v));
    EXPECT_FALSE(f.GetLineDiagram("none", edge, 8, s, v));
    EXPECT_EQ(s, std::vector<double>{7.0});
  }
}

// Beams exist only in plate analysis: the same model fails with code 5 as a
// plane analysis, after its surface elements were built.
TEST(PlateAnalysis, BeamAssignmentInAPlaneAnalysisFails) {
  Model model;
  const auto ids = AddContour(*model, {{0, 0}, {3, 0}, {3, 2}, {0, 2}});
  SupportEdge(*model, EdgeOf(*model, ids[3], ids[0]), {true, true, true, true, true});
  DefineBeam(*model, EdgeOf(*model, ids[0], ids[1]), 100.0, 40.0, 1.0, 1.0);
  AddLoadCase(*model, "A");
  AddNodeLoad(*model, ids[2], "A", {0, -1, -1});
  MeshData d = RectangleGrid(0, 0, 3, 2, 3, 2);
  for (int32_t type : {0, 1}) {
    PlateRun run(*model, d, type);
    EXPECT_EQ(run.code, 5) << run.message;
    EXPECT_EQ(run.f.GetElementCount(), 6);  // the surface elements were built
  }
  PlateRun plate(*model, d, 2);
  EXPECT_EQ(plate.code, 0) << plate.message;
  EXPECT_EQ(plate.f.GetElementCount(), 6 + 3);
}

// A plate strip held along x = 0 and pulled up along its free end x = L by a
// line force p bends as a beam (nu = 0, so without anticlastic curvature):
// the shear force Q_x = p and the moment M_x = -p (L - x) throughout (a
// moment that puts the top, +z, in tension is positive), no M_y, M_xy or
// Q_y; the tip rises p L^3 / (3 D) + p L / (5/6 G t). The held edge carries
// -p b and, on rx (the moment about +y), p b L. Components by number:
// 3 M_x, 4 M_y, 5 M_xy, 6 Q_x, 7 Q_y. The linear triangles' shear forces
// converge slowly (on this mesh Q_x is 9 % low and the diagonals' direction
// gives a Q_y of 0.2 p, a quarter of that at four times the density), so
// only their moments are held to the answer.
TEST(PlateAnalysis, PlateStripBendsAsABeam) {
  const double L = 4.0, b = 1.0, t = 0.1, E = 1.0e4, p = 2.0;
  const double D = E * t * t * t / 12.0, G = E / 2.0;
  for (bool triangles : {false, true}) {
    SCOPED_TRACE(triangles ? "triangles" : "quadrilaterals");
    Model model;
    const auto ids = AddContour(*model, {{0, 0}, {L, 0}, {L, b}, {0, b}});
    model->m_defaultMaterial.E = E;
    model->m_defaultMaterial.nu = 0.0;
    model->m_defaultThickness = t;
    SupportEdge(*model, EdgeOf(*model, ids[3], ids[0]), {false, false, true, true, true});
    AddLoadCase(*model, "up");
    AddEdgeLoad(*model, EdgeOf(*model, ids[1], ids[2]), "up", true, 0.0, 1.0, {0, 0, p}, {0, 0, p});
    MeshData d = RectangleGrid(0, 0, L, b, 16, 4, triangles);
    PlateRun run(*model, d);
    ASSERT_EQ(run.code, 0) << run.message;
    const double tip = p * L * L * L / (3.0 * D) + p * L / (5.0 / 6.0 * G * t);
    EXPECT_NEAR(Displacement(run.f, "up", NodeAt(d, L, b / 2), 2), tip, 0.01 * tip);
    for (double x : {L / 4, L / 2, 3 * L / 4}) {
      SCOPED_TRACE(x);
      const int32_t node = NodeAt(d, x, b / 2);
      EXPECT_NEAR(Stress(run.f, "up", node, 3), -p * (L - x), 0.02 * p * L);
      EXPECT_NEAR(Stress(run.f, "up", node, 4), 0.0, 0.02 * p * L);
      EXPECT_NEAR(Stress(run.f, "up", node, 5), 0.0, 0.02 * p * L);
      if (triangles) continue;
      EXPECT_NEAR(Stress(run.f, "up", node, 6), p, 0.05 * p);
      EXPECT_NEAR(Stress(run.f, "up", node, 7), 0.0, 0.05 * p);
    }
    double fz = 0.0, mry = 0.0;
    ASSERT_TRUE(run.f.SelectReactionLoadCase("up"));
    int32_t node = -1;
    double v = 0.0;
    while (run.f.NextReaction(2, node, v)) {
      fz += v;
      mry += run.f.GetReaction(0, node, 3);
    }
    EXPECT_NEAR(fz, -p * b, 1e-9 * p * b);
    EXPECT_NEAR(mry, p * b * L, 1e-9 * p * b * L);
  }
}
