#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "fem/coreFemException.h"
#include "fem/coreFemFactory.h"
#include "tests/fem/AnalysisTestSupport.h"

using namespace femtest;

namespace {

// A sound membrane model: a 4 x 2 strip clamped at x = 0 with a node load, an
// edge load, a contour load and an inner contour, meshed 4 x 2, which each
// case then spoils in one way.
struct Fixture {
  Model model;
  std::vector<int32_t> ids;
  MeshData d;
  Fixture() {
    ids = AddContour(*model, {{0, 0}, {4, 0}, {4, 2}, {0, 2}});
    SupportEdge(*model, EdgeOf(*model, ids[3], ids[0]), {true, true, true, true, true});
    AddLoadCase(*model, "A");
    AddNodeLoad(*model, ids[2], "A", {1.0, -1.0, -1.0});
    AddEdgeLoad(*model, EdgeOf(*model, ids[1], ids[2]), "A", true, 0.0, 1.0, {1.0, 0.0}, {1.0, 0.0});
    AddPressure(*model, 1, "A", 1.0);
    d = RectangleGrid(0, 0, 4, 2, 4, 2);
    LinkMesh(*model, d);
  }
  int32_t Edge(int i, int j) { return EdgeOf(*model, ids[static_cast<size_t>(i)], ids[static_cast<size_t>(j)]); }
};

struct Case {
  const char* name;
  int32_t type;
  int32_t code;
  std::function<void(Fixture&)> spoil;        // before the mesh object is made
  std::function<void(coreFemFactory&)> link;  // replaces linking both (null: link both)
  const char* says = nullptr;                 // a part of the failure's message
};

}  // namespace

// Every refusal of Calculate, with its code: no mesh or no element (1), no
// model or no contour (2), no support (3), no load case (4), a beam in a
// plane analysis (5), model and mesh out of step (8), an analysis type
// outside 0..2 (9), a load that is not finite (10), element data or a system
// the solver cannot use (100).
TEST(AnalysisInput, CalculateRefusesWhatItCannotAnalyse) {
  static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"sound", 0, 0, nullptr, nullptr},
      {"sound plate", 2, 0, nullptr, nullptr},
      {"no mesh linked", 0, 1, nullptr, [](coreFemFactory& f) { f.SetMesh(nullptr); }},
      {"no model linked", 0, 2, nullptr, [](coreFemFactory& f) { f.SetModel(nullptr); }},
      {"mesh without elements", 0, 1, [](Fixture& s) { s.d = MeshData{}; }, nullptr},
      {"no contour", 0, 2, [](Fixture& s) { s.model->m_contours.clear(); }, nullptr},
      {"no support", 0, 3, [](Fixture& s) { s.model->m_edgeSupports.clear(); }, nullptr},
      {"no load case", 0, 4,
       [](Fixture& s) {
         VARIANT_BOOL ok = 0;
         s.model->DeleteLoadCase(Bstr("A"), &ok);
       },
       nullptr},
      {"analysis type 3", 3, 9, nullptr, nullptr},
      {"analysis type -1", -1, 9, nullptr, nullptr},
      {"node load on a node without a mesh node", 0, 8,
       [](Fixture& s) { s.model->m_nodes.at(s.ids[2]).meshIndex = -1; }, nullptr},
      {"node load on a node beyond the mesh", 0, 8, [](Fixture& s) { s.model->m_nodes.at(s.ids[2]).meshIndex = 15; },
       nullptr},
      {"edge load added after meshing", 0, 8,
       [](Fixture& s) {
         AddLoadCase(*s.model, "late");
         AddEdgeLoad(*s.model, s.Edge(2, 3), "late", true, 0.0, 1.0, {0.0, 1.0}, {0.0, 1.0});
       },
       nullptr},
      {"load piece of a deleted edge load", 0, 8, [](Fixture& s) { s.model->m_edgeLoads.clear(); }, nullptr},
      {"contour load starting beyond its contour", 0, 8,
       [](Fixture& s) { s.model->m_contourLoads.begin()->second.startIndex = 4; }, nullptr},
      {"contour load on a deleted contour", 0, 8,
       [](Fixture& s) { s.model->m_contourLoads.begin()->second.contour = 7; }, nullptr},
      {"beam assignment on an edge without mesh nodes", 2, 8,
       [](Fixture& s) {
         VARIANT_BOOL ok = 0;
         s.model->DefineMaterial(Bstr("m"), 1.0, 0.4, 0.0, &ok);
         s.model->DefineSection(Bstr("s"), 1.0, 1.0, &ok);
         s.model->AssignEdgeMaterialSection(s.Edge(0, 1), Bstr("m"), Bstr("s"), &ok);
         s.d.edgeNodeLists.erase(s.Edge(0, 1));
       },
       nullptr},
      {"beam assignment naming an undefined section", 2, 8,
       [](Fixture& s) {
         VARIANT_BOOL ok = 0;
         s.model->DefineMaterial(Bstr("m"), 1.0, 0.4, 0.0, &ok);
         s.model->DefineSection(Bstr("s"), 1.0, 1.0, &ok);
         s.model->AssignEdgeMaterialSection(s.Edge(0, 1), Bstr("m"), Bstr("s"), &ok);
         s.model->m_sections.clear();
       },
       nullptr},
      {"model node moved after meshing", 0, 8, [](Fixture& s) { s.model->m_nodes.at(s.ids[2]).x = 4.5; }, nullptr,
       "moved"},
      {"node load on a mesh node no element holds", 0, 8,
       [](Fixture& s) {
         s.d.nodeX.push_back(9.0);
         s.d.nodeY.push_back(9.0);
         ModelNode& node = s.model->m_nodes.at(s.ids[2]);
         node.x = node.y = 9.0;
         node.meshIndex = static_cast<int32_t>(s.d.nodeX.size()) - 1;
       },
       nullptr, "no element holds"},
      {"skew direction of no length", 0, 8,
       [](Fixture& s) {
         s.d.nodeDirections[3] = {0.0, 0.0};
       },
       nullptr},
      {"node load not finite", 0, 10, [](Fixture& s) { s.model->m_nodeLoads.begin()->second.values[1] = nan; },
       nullptr},
      {"edge load not finite", 0, 10, [](Fixture& s) { s.model->m_edgeLoads.begin()->second.endValues[0] = INFINITY; },
       nullptr},
      {"collinear contour load nodes", 2, 10,
       [](Fixture& s) {
         // An inner contour whose first three nodes lie on one line.
         AddContour(*s.model, {{1, 0.5}, {2, 0.5}, {3, 0.5}, {3, 1.5}, {1, 1.5}});
         auto& load = s.model->m_contourLoads.begin()->second;
         load.contour = s.model->m_contours.rbegin()->first;
         load.startIndex = 0;
       },
       nullptr},
      {"Young's modulus 0", 0, 100, [](Fixture& s) { s.model->m_defaultMaterial.E = 0.0; }, nullptr},
      {"thickness not finite", 2, 100, [](Fixture& s) { s.model->m_defaultThickness = nan; }, nullptr},
      {"mechanism: nothing holds uy", 0, 100,
       [](Fixture& s) {
         s.model->m_edgeSupports.clear();
         SupportEdge(*s.model, s.Edge(3, 0), {true, false});
         LinkMesh(*s.model, s.d);
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture s;
    if (c.spoil) c.spoil(s);
    MeshData d = s.d;
    Mesh mesh(d);
    coreFemFactory f;
    f.SetModel(s.model.p);
    f.SetMesh(mesh.p);
    f.SetAnalysisType(c.type);
    if (c.link) c.link(f);
    std::string message;
    EXPECT_EQ(CalculateCode(f, &message), c.code) << message;
    if (c.code != 0) EXPECT_FALSE(message.empty());
    if (c.says != nullptr) EXPECT_NE(message.find(c.says), std::string::npos) << message;
  }
}

// A mesh linked to another model does not describe this one; a mesh linked to
// no model (as loaded from an archive) or to this one is taken.
TEST(AnalysisInput, MeshOfAnotherModelIsRefused) {
  Fixture s;
  Mesh mesh(s.d);
  coreFemFactory f;
  f.SetModel(s.model.p);
  f.SetMesh(mesh.p);
  EXPECT_EQ(CalculateCode(f), 0);
  Model other;
  ASSERT_EQ(mesh->SetModel(other.p), S_OK);
  std::string message;
  EXPECT_EQ(CalculateCode(f, &message), 8);
  EXPECT_NE(message.find("another model"), std::string::npos) << message;
  ASSERT_EQ(mesh->SetModel(s.model.p), S_OK);
  EXPECT_EQ(CalculateCode(f), 0);
  mesh->SetModel(nullptr);
}

// A failure names what it found: the element whose data is unusable, and the
// node and dof of a solver failure.
TEST(AnalysisInput, FailuresCarryTheirPlace) {
  {
    Fixture s;
    s.model->m_contourMaterials[2] = ContourMaterial{};
    Mesh mesh(s.d);
    coreFemFactory f;
    f.SetModel(s.model.p);
    f.SetMesh(mesh.p);
    s.model->m_defaultThickness = -1.0;
    try {
      f.Calculate();
      FAIL() << "no failure";
    } catch (const coreFemException& e) {
      EXPECT_EQ(e.Error(), coreFemError::solverFailed);
      EXPECT_EQ(e.element, 0);
      EXPECT_NE(e.message.find("thickness"), std::string::npos) << e.message;
    }
  }
  {
    Fixture s;
    s.model->m_edgeSupports.clear();
    SupportEdge(*s.model, s.Edge(3, 0), {true, false});
    LinkMesh(*s.model, s.d);
    Mesh mesh(s.d);
    coreFemFactory f;
    f.SetModel(s.model.p);
    f.SetMesh(mesh.p);
    try {
      f.Calculate();
      FAIL() << "no failure";
    } catch (const coreFemException& e) {
      EXPECT_EQ(e.code, 100);
      EXPECT_GT(e.equation, 0);
      EXPECT_GE(e.node, 0);
      EXPECT_EQ(e.dof, 1);  // uy: nothing holds it
    }
  }
}

// Queries answer what does not exist with 0.0 or false and never read past
// the results: an unknown case, a node equal to the node count, a component
// outside the type's table, a query without a linked model or mesh.
TEST(AnalysisInput, QueriesOutsideTheResultsAnswerZero) {
  Fixture s;
  s.model->m_nodeSupports.clear();
  SupportNode(*s.model, s.ids[1], {true});  // a node held along x only
  LinkMesh(*s.model, s.d);
  Mesh mesh(s.d);
  coreFemFactory f;
  f.SetModel(s.model.p);
  f.SetMesh(mesh.p);
  std::string message;
  ASSERT_EQ(CalculateCode(f, &message), 0) << message;
  const int32_t nodes = static_cast<int32_t>(s.d.nodeX.size());
  const int32_t roller = NodeAt(s.d, 4, 0);
  EXPECT_NE(Displacement(f, "A", nodes - 1, 0), 0.0);
  for (auto [name, node, component] : {std::tuple{"B", 3, 0}, std::tuple{"A", nodes, 0}, std::tuple{"A", -1, 0},
                                       std::tuple{"A", 3, 5}, std::tuple{"A", 3, 2}, std::tuple{"A", 3, -1}})
    EXPECT_EQ(Displacement(f, name, node, component), 0.0) << name << " " << node << " " << component;
  EXPECT_EQ(Stress(f, "A", 3, 3), 0.0);
  EXPECT_EQ(Stress(f, "A", nodes, 0), 0.0);

  // A node held along x only: (R_x, 0), and 0 for a component of another type.
  double rx = 0.0, ry = -1.0, rz = -1.0;
  ASSERT_TRUE(f.GetReactionAtNode("A", roller, 0, rx));
  EXPECT_NE(rx, 0.0);
  ASSERT_TRUE(f.GetReactionAtNode("A", roller, 1, ry));
  EXPECT_EQ(ry, 0.0);
  ASSERT_TRUE(f.GetReactionAtNode("A", roller, 2, rz));
  EXPECT_EQ(rz, 0.0);
  EXPECT_FALSE(f.GetReactionAtNode("A", NodeAt(s.d, 2, 1), 0, rx));
  EXPECT_FALSE(f.GetReactionAtNode("B", roller, 0, rx));
  const double once = f.GetReaction(0, roller, 0);
  EXPECT_EQ(f.GetReaction(0, roller, 0), once);
  EXPECT_EQ(f.GetReaction(1, roller, 0), 0.0);

  const int32_t supported = f.GetSupportedNodeCount();
  EXPECT_EQ(supported, static_cast<int32_t>(s.d.nodeSupports.size()));
  int32_t node = -7;
  double v = -7.0;
  EXPECT_FALSE(f.GetReactionByIndex("A", supported, 0, node, v));
  EXPECT_FALSE(f.GetReactionByIndex("A", -1, 0, node, v));
  ASSERT_TRUE(f.SelectReactionLoadCase("A"));
  int32_t walked = 0;
  while (f.NextReaction(0, node, v)) ++walked;
  EXPECT_EQ(walked, supported);
  node = -7;
  v = -7.0;
  EXPECT_FALSE(f.NextReaction(0, node, v));
  EXPECT_EQ(node, -7);
  EXPECT_EQ(v, -7.0);
  EXPECT_FALSE(f.SelectReactionLoadCase("B"));
  EXPECT_FALSE(f.NextReaction(0, node, v));

  // After Clear the displacements of the last run stay; reactions go.
  const double before = Displacement(f, "A", nodes - 1, 0);
  f.Clear();
  EXPECT_EQ(Displacement(f, "A", nodes - 1, 0), before);
  EXPECT_EQ(f.GetSupportedNodeCount(), 0);
  EXPECT_FALSE(f.GetReactionAtNode("A", roller, 0, rx));

  // Without a model or a mesh every query answers 0 or false.
  f.SetMesh(nullptr);
  EXPECT_EQ(Displacement(f, "A", nodes - 1, 0), 0.0);
  f.SetMesh(mesh.p);
  f.SetModel(nullptr);
  EXPECT_EQ(Displacement(f, "A", nodes - 1, 0), 0.0);
  EXPECT_FALSE(f.SelectReactionLoadCase("A"));
}

// A mesh replaced after the analysis (a new meshing without a new analysis)
// leaves no results: no node of the new mesh, in the old one's range or
// beyond it, is answered.
TEST(AnalysisInput, QueriesAfterTheMeshChangedAnswerNothing) {
  Fixture s;
  Mesh mesh(s.d);
  coreFemFactory f;
  f.SetModel(s.model.p);
  f.SetMesh(mesh.p);
  ASSERT_EQ(CalculateCode(f), 0);
  MeshData bigger = RectangleGrid(0, 0, 4, 2, 8, 4);
  ASSERT_TRUE(mesh->ReplaceMesh(bigger).ok());
  const auto nodes = static_cast<int32_t>(bigger.nodeX.size());
  for (const int32_t node : {0, 3, nodes - 1}) {
    double v = 7.0;
    EXPECT_FALSE(f.GetDisplacement("A", node, 1, v));
    EXPECT_EQ(v, 0.0);
    v = 7.0;
    EXPECT_FALSE(f.GetStress("A", node, 2, v));
    EXPECT_EQ(v, 0.0);
  }
  EXPECT_EQ(f.GetSupportedNodeCount(), 0);
  EXPECT_TRUE(f.Displacements().empty());
}
