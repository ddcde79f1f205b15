/*
 * Drives the model, mesh and solver objects as a host would. The constructor creates all three,
 * takes one reference to each and links mesh and solver to the model and the solver to the mesh;
 * the destructor undoes those links before releasing. The other methods build contours, supports,
 * materials and loads on the model, mesh it, calculate and read results back, and each failed call
 * is recorded with EXPECT checks rather than stopping the test. Reactions folds the supported
 * nodes' reactions into one resultant about the origin, and ExpectNoResults checks that every
 * result query reports nothing for a load case.
 */
#include "tests/fem/HostedAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "fem/ZarpFem2D.h"
#include "mesh/ZarpMesh2D.h"
#include "model/ZarpModel2D.h"
#include "platform/Bstr.h"
#include "platform/Variant.h"

namespace femhost {
namespace {

// A BSTR owned for the duration of a call.
struct Text {
  BSTR s;
  // The string comes from AnsiToBstr and is freed with SysFreeString when the call's statement
  // ends; copying is deleted so it is never freed twice.
  explicit Text(const char* text) : s(AnsiToBstr(text)) {}
  ~Text() { SysFreeString(s); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  operator BSTR() const { return s; }
};

// Positions past the end of the list count as false, so a short list such as {true, true} leaves
// every later dof free.
VARIANT_BOOL Flag(const std::vector<bool>& f, size_t i) { return i < f.size() && f[i] ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace

// CComObject::CreateInstance hands back an object with no references, hence the explicit AddRef on
// mesh and solver.
HostedAnalysis::HostedAnalysis() {
  modelObject = new ZarpModel2D;
  modelObject->AddRef();
  model = modelObject;
  CComObject<ZarpMesh2D>* m = nullptr;
  EXPECT_EQ(CComObject<ZarpMesh2D>::CreateInstance(&m), S_OK);
  m->AddRef();
  mesh = m;
  CComObject<ZarpFem2D>* f = nullptr;
  EXPECT_EQ(CComObject<ZarpFem2D>::CreateInstance(&f), S_OK);
  f->AddRef();
  fem = f;
  // The mesh is linked to the model before the solver is given the mesh.
  EXPECT_EQ(mesh->SetModel(model), S_OK);
  EXPECT_EQ(fem->SetModel(model), S_OK);
  EXPECT_EQ(fem->SetMesh(mesh), S_OK);
}

// Undoes the constructor's links, solver first, then drops the three references taken there;
// modelObject is the same object as model, so it gets no second Release.
HostedAnalysis::~HostedAnalysis() {
  fem->SetMesh(nullptr);
  fem->SetModel(nullptr);
  fem->Release();
  mesh->SetModel(nullptr);
  mesh->Release();
  model->Release();
}

// Points go in as the contour's or hole's nodes in order; edge i runs from vertex i to vertex i +
// 1, the last one back to vertex 0. Arcs are set in a second pass, after the contour is closed and
// its edges exist.
LONG HostedAnalysis::Figure(const std::vector<Vertex>& vertices, bool hole) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  hole ? model->BeginHole(&ok) : model->BeginContour(&ok);
  EXPECT_EQ(ok, VARIANT_TRUE);
  for (const Vertex& v : vertices) {
    LONG node = -1;
    model->AddContourPoint(v.x, v.y, &node);
  }
  LONG id = -1;
  hole ? model->EndHole(&id) : model->EndContour(&id);
  EXPECT_GE(id, 1);
  for (size_t i = 0; i < vertices.size(); ++i) {
    if (!vertices[i].arc) continue;
    const Vertex& a = vertices[i];
    const Vertex& b = vertices[(i + 1) % vertices.size()];
    // The circle through both ends and the point on the arc.
    const double d = 2.0 * (a.x * (b.y - a.py) + b.x * (a.py - a.y) + a.px * (a.y - b.y));
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, p2 = a.px * a.px + a.py * a.py;
    const double ux = (a2 * (b.y - a.py) + b2 * (a.py - a.y) + p2 * (a.y - b.y)) / d;
    const double uy = (a2 * (a.px - b.x) + b2 * (a.x - a.px) + p2 * (b.x - a.x)) / d;
    model->SetEdgeArc(ContourEdge(id, static_cast<LONG>(i), hole), std::hypot(a.x - ux, a.y - uy), a.px, a.py, &ok);
    EXPECT_EQ(ok, VARIANT_TRUE) << "arc " << i;
  }
  return id;
}

// i is the edge's position in the contour; if the lookup writes nothing, the -1 start value is
// returned.
LONG HostedAnalysis::ContourEdge(LONG contour, LONG i, bool hole) {
  LONG edge = -1;
  VARIANT_BOOL ok = VARIANT_FALSE;
  hole ? model->GetHoleEdge(contour, i, &edge, &ok) : model->GetContourEdge(contour, i, &edge, &ok);
  EXPECT_EQ(ok, VARIANT_TRUE);
  return edge;
}

LONG HostedAnalysis::ContourNode(LONG contour, LONG i, bool hole) {
  LONG node = -1;
  VARIANT_BOOL ok = VARIANT_FALSE;
  hole ? model->GetHoleNode(contour, i, &node, &ok) : model->GetContourNode(contour, i, &node, &ok);
  EXPECT_EQ(ok, VARIANT_TRUE);
  return node;
}

// Sets the default material with 0.0 as its third constant, and the default thickness.
void HostedAnalysis::SetMaterial(double E, double nu, double thickness) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  model->SetDefaultMaterial(Text("material"), E, nu, 0.0, &ok);
  EXPECT_EQ(ok, VARIANT_TRUE);
  model->put_DefaultThickness(thickness);
}

void HostedAnalysis::AddLoadCase(const char* name) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  model->AddLoadCase(Text(name), &ok);
  EXPECT_EQ(ok, VARIANT_TRUE);
}

void HostedAnalysis::SupportNode(LONG node, std::vector<bool> f) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  model->SetNodeSupport(node, Flag(f, 0), Flag(f, 1), Flag(f, 2), Flag(f, 3), Flag(f, 4), Flag(f, 5), &ok);
  EXPECT_EQ(ok, VARIANT_TRUE);
}

void HostedAnalysis::SupportEdge(LONG edge, bool globalAxes, std::vector<bool> f) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  model->SetEdgeSupport(edge, globalAxes ? VARIANT_TRUE : VARIANT_FALSE, Flag(f, 0), Flag(f, 1), Flag(f, 2),
                        Flag(f, 3), Flag(f, 4), Flag(f, 5), &ok);
  EXPECT_EQ(ok, VARIANT_TRUE);
}

// Padded with zeros to the six components the call takes, so callers give only the leading ones;
// the new load's id is not kept.
void HostedAnalysis::NodeLoad(LONG node, const char* loadCase, std::vector<double> v) {
  v.resize(6, 0.0);
  LONG id = -1;
  VARIANT_BOOL ok = VARIANT_FALSE;
  model->AddNodeLoad(node, Text(loadCase), v[0], v[1], v[2], v[3], v[4], v[5], &id, &ok);
  EXPECT_EQ(ok, VARIANT_TRUE);
}

// start and end are fractions along the edge, and s and e the values there, each padded to six
// components.
void HostedAnalysis::EdgeLoad(LONG edge, const char* loadCase, bool globalAxes, double start, double end,
                              std::vector<double> s, std::vector<double> e) {
  s.resize(6, 0.0);
  e.resize(6, 0.0);
  LONG id = -1;
  VARIANT_BOOL ok = VARIANT_FALSE;
  model->AddEdgeLoad(edge, Text(loadCase), globalAxes ? VARIANT_TRUE : VARIANT_FALSE, start, end, s[0], s[1], s[2],
                     s[3], s[4], s[5], e[0], e[1], e[2], e[3], e[4], e[5], &id, &ok);
  EXPECT_EQ(ok, VARIANT_TRUE);
}

void HostedAnalysis::Pressure(LONG contour, const char* loadCase, double q) {
  LONG id = -1;
  VARIANT_BOOL ok = VARIANT_FALSE;
  // A uniform load: the same q in the third component of each of the three six-value groups the
  // call takes.
  model->AddContourLoad(contour, 0, Text(loadCase), 0, 0, q, 0, 0, 0, 0, 0, q, 0, 0, 0, 0, 0, q, 0, 0, 0, &id, &ok);
  EXPECT_EQ(ok, VARIANT_TRUE);
}

// Defines a material and a section under fixed names, then assigns both to the edge.
void HostedAnalysis::Beam(LONG edge, double E, double G, double I, double J) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  model->DefineMaterial(Text("beam material"), E, G, 0.0, &ok);
  EXPECT_EQ(ok, VARIANT_TRUE);
  model->DefineSection(Text("beam section"), I, J, &ok);
  EXPECT_EQ(ok, VARIANT_TRUE);
  model->AssignEdgeMaterialSection(edge, Text("beam material"), Text("beam section"), &ok);
  EXPECT_EQ(ok, VARIANT_TRUE);
}

// Type, size and boundary spacing must be set before GenerateMesh; true only when the call returns
// S_OK and reports success.
bool HostedAnalysis::Mesh(LONG elementType, double size, double spacing) {
  EXPECT_EQ(mesh->put_ElementType(elementType), S_OK);
  EXPECT_EQ(mesh->put_ElementSize(size), S_OK);
  EXPECT_EQ(mesh->put_BoundarySpacing(spacing), S_OK);
  VARIANT_BOOL ok = VARIANT_FALSE;
  return mesh->GenerateMesh(&ok) == S_OK && ok == VARIANT_TRUE;
}

// Returns 0 on success; otherwise the solver's error code, read in either case, and a failed run
// is expected to return S_FALSE rather than an error HRESULT.
LONG HostedAnalysis::Calculate(LONG analysisType) {
  EXPECT_EQ(fem->put_AnalysisType(analysisType), S_OK);
  VARIANT_BOOL ok = VARIANT_FALSE;
  const HRESULT hr = fem->Calculate(&ok);
  LONG code = -1;
  EXPECT_EQ(fem->GetErrorCode(&code), S_OK);
  if (hr == S_OK && ok == VARIANT_TRUE) return 0;
  EXPECT_EQ(hr, S_FALSE);
  return code;
}

LONG HostedAnalysis::NodeCount() {
  LONG n = 0;
  EXPECT_EQ(mesh->GetNodeCount(&n), S_OK);
  return n;
}

LONG HostedAnalysis::ElementCount() {
  LONG n = 0;
  EXPECT_EQ(mesh->GetElementCount(&n), S_OK);
  return n;
}

std::pair<double, double> HostedAnalysis::Node(LONG node) {
  double x = NAN, y = NAN;
  EXPECT_EQ(mesh->GetNode(node, &x, &y), S_OK) << "node " << node;
  return {x, y};
}

// Linear search over every mesh node; returns the first within 1e-9 of (x, y), or -1 when none is.
LONG HostedAnalysis::NodeAt(double x, double y) {
  const LONG n = NodeCount();
  for (LONG i = 0; i < n; ++i) {
    const auto [nx, ny] = Node(i);
    if (std::hypot(nx - x, ny - y) <= 1e-9) return i;
  }
  return -1;
}

LONG HostedAnalysis::MeshNode(LONG modelNode) {
  LONG node = -1;
  EXPECT_EQ(mesh->GetMeshNodeOfModelNode(modelNode, &node), S_OK);
  return node;
}

std::vector<LONG> HostedAnalysis::EdgeNodes(LONG edge) {
  LONG n = 0;
  EXPECT_EQ(mesh->GetEdgeNodeCount(edge, &n), S_OK);
  // Filled with -1, so a node the mesh does not report stays -1.
  std::vector<LONG> nodes(static_cast<size_t>(n), -1);
  for (LONG i = 0; i < n; ++i) EXPECT_EQ(mesh->GetEdgeNode(edge, i, &nodes[static_cast<size_t>(i)]), S_OK);
  return nodes;
}

double HostedAnalysis::Displacement(const char* loadCase, LONG node, LONG component) {
  // NaN start value, so a value the solver never writes cannot pass as a result.
  double v = NAN;
  EXPECT_EQ(fem->GetDisplacement(Text(loadCase), node, component, &v), S_OK);
  return v;
}

double HostedAnalysis::Stress(const char* loadCase, LONG node, LONG component) {
  double v = NAN;
  EXPECT_EQ(fem->GetStress(Text(loadCase), node, component, &v), S_OK);
  return v;
}

// Checks against nodesOf's nodes, the own mesh when null. The -7 start values show whether a query
// wrote anything: displacement and stress queries must return S_FALSE and write 0, reaction
// queries must return S_OK and report failure.
void HostedAnalysis::ExpectNoResults(const char* loadCase, IZarpMesh2D* nodesOf) {
  if (nodesOf == nullptr) nodesOf = mesh;
  SCOPED_TRACE(std::string("no results of case ") + loadCase);
  const Text name(loadCase);
  LONG count = -1;
  EXPECT_EQ(fem->GetSupportedNodeCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  VARIANT_BOOL ok = VARIANT_TRUE;
  EXPECT_EQ(fem->SelectReactionLoadCase(name, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  LONG node = -7;
  double value = -7.0;
  ok = VARIANT_TRUE;
  EXPECT_EQ(fem->GetReactionByIndex(name, 0, 0, &node, &value, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  LONG nodes = 0;
  EXPECT_EQ(nodesOf->GetNodeCount(&nodes), S_OK);
  for (LONG k = 0; k < nodes; ++k) {
    double x = NAN, y = NAN;
    EXPECT_EQ(nodesOf->GetNode(k, &x, &y), S_OK);
    for (LONG c = 0; c < 8; ++c) {
      double v = -7.0;
      EXPECT_EQ(fem->GetDisplacement(name, k, c, &v), S_FALSE) << k << " " << c;
      EXPECT_EQ(v, 0.0) << k << " " << c;
      v = -7.0;
      EXPECT_EQ(fem->GetStress(name, k, c, &v), S_FALSE) << k << " " << c;
      EXPECT_EQ(v, 0.0) << k << " " << c;
      ok = VARIANT_TRUE;
      EXPECT_EQ(fem->GetReactionAtNode(name, k, c, &value, &ok), S_OK);
      EXPECT_EQ(ok, VARIANT_FALSE) << k << " " << c;
    }
    // By position, one component each (the nearest-node search is the cost).
    const LONG c = k % 5;
    double v = -7.0;
    EXPECT_EQ(fem->GetDisplacementAt(name, x, y, c, &v), S_FALSE) << k;
    EXPECT_EQ(v, 0.0) << k;
    v = -7.0;
    EXPECT_EQ(fem->GetStressAt(name, x, y, c, &v), S_FALSE) << k;
    EXPECT_EQ(v, 0.0) << k;
    ok = VARIANT_TRUE;
    EXPECT_EQ(fem->GetReactionAt(name, x, y, c, &node, &value, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE) << k;
  }
  // node holds the last GetReactionAt answer, and value must still be -7 after every reaction
  // query.
  if (nodes > 0) EXPECT_EQ(node, -1);  // GetReactionAt's answer
  EXPECT_EQ(value, -7.0);  // no reaction query wrote a value
  // Every model edge, with codes 3, 4 and 8, must give no line diagram and leave positions empty.
  for (const auto& [edge, record] : modelObject->m_edges)
    for (LONG code : {3, 4, 8}) {
      VARIANT positions, values;
      VariantInit(&positions);
      VariantInit(&values);
      ok = VARIANT_TRUE;
      EXPECT_EQ(fem->GetLineDiagram(name, edge, code, &positions, &values, &ok), S_FALSE) << edge << " " << code;
      EXPECT_EQ(ok, VARIANT_FALSE);
      EXPECT_EQ(positions.vt, VT_EMPTY);
    }
}

HostedAnalysis::Resultant HostedAnalysis::Reactions(const char* loadCase, LONG analysisType) {
  Resultant r;
  LONG count = 0;
  EXPECT_EQ(fem->GetSupportedNodeCount(&count), S_OK);
  EXPECT_GT(count, 0);
  const Text name(loadCase);
  // Plates (type 2) read components 2, 3 and 4, other types 0 and 1.
  const LONG first = analysisType == 2 ? 2 : 0;
  for (LONG i = 0; i < count; ++i) {
    double v[3] = {0.0, 0.0, 0.0};
    double x = 0.0, y = 0.0;
    for (LONG k = 0; k < (analysisType == 2 ? 3 : 2); ++k) {
      VARIANT_BOOL ok = VARIANT_FALSE;
      EXPECT_EQ(fem->GetReactionByIndexXY(name, i, first + k, &x, &y, &v[k], &ok), S_OK);
      EXPECT_EQ(ok, VARIANT_TRUE) << "supported node " << i;
    }
    // Plate: Fz, then y Fz minus the moment on component 4, then x Fz minus the moment on
    // component 3. Otherwise Fx, Fy and the moment x Fy - y Fx; for example Fy = 2 at (3, 0) adds
    // 6 to c.
    if (analysisType == 2) {
      r.a += v[0];
      r.b += y * v[0] - v[2];
      r.c += x * v[0] - v[1];
    } else {
      r.a += v[0];
      r.b += v[1];
      r.c += x * v[1] - y * v[0];
    }
  }
  return r;
}

// Four vertices at 0, 90, 180 and 270 degrees, each marked as an arc through the point 45 degrees
// further on, so Figure makes each quarter an arc; radius 1 about the origin gives (1, 0) with arc
// point (0.707, 0.707).
std::vector<Vertex> Circle(double cx, double cy, double r) {
  std::vector<Vertex> points;
  for (int k = 0; k < 4; ++k) {
    const double a = k * std::numbers::pi / 2.0, m = a + std::numbers::pi / 4.0;
    points.push_back({cx + r * std::cos(a), cy + r * std::sin(a), true, cx + r * std::cos(m), cy + r * std::sin(m)});
  }
  return points;
}

}  // namespace femhost
