// A model, a mesh and an analysis object of this module driven the way a host
// drives them: the model is built through IZarpModel2D, meshed by
// IZarpMesh2D::GenerateMesh and analysed through IZarpFem2D; results are read
// back through the interfaces only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/ZarpInterfaces.h"

class ZarpModel2D;

namespace femhost {

// A vertex of a figure and, when the edge leaving it is an arc, a point the
// arc passes through on its way to the next vertex.
struct Vertex {
  double x = 0.0, y = 0.0;
  bool arc = false;
  double px = 0.0, py = 0.0;
};

// The three objects, linked (mesh to model, analysis to both); released at
// scope end. Every helper records a test failure when the module refuses.
class HostedAnalysis {
 public:
  HostedAnalysis();
  ~HostedAnalysis();
  HostedAnalysis(const HostedAnalysis&) = delete;
  HostedAnalysis& operator=(const HostedAnalysis&) = delete;

  // Builds a closed contour (or hole) through the vertices, sets its arcs and
  // answers its id.
  LONG Figure(const std::vector<Vertex>& vertices, bool hole = false);
  // The model id of edge `i` (node `i`) of a contour or hole.
  LONG ContourEdge(LONG contour, LONG i, bool hole = false);
  LONG ContourNode(LONG contour, LONG i, bool hole = false);

  void SetMaterial(double E, double nu, double thickness);
  void AddLoadCase(const char* name);
  // Restraint flags ux, uy, uz, rx, ry, rz (missing ones false).
  void SupportNode(LONG node, std::vector<bool> flags);
  void SupportEdge(LONG edge, bool globalAxes, std::vector<bool> flags);
  void NodeLoad(LONG node, const char* loadCase, std::vector<double> values);
  void EdgeLoad(LONG edge, const char* loadCase, bool globalAxes, double start, double end,
                std::vector<double> startValues, std::vector<double> endValues);
  // A uniform transverse load q over a contour.
  void Pressure(LONG contour, const char* loadCase, double q);
  // A grillage beam (E, G; bending inertia I, torsion constant J) on an edge.
  void Beam(LONG edge, double E, double G, double I, double J);

  // GenerateMesh with the element type (0 triangles, 1 quadrilaterals), the
  // element size and the boundary spacing; true when it succeeded.
  bool Mesh(LONG elementType, double size, double spacing);
  // Calculate with the analysis type; 0 on success, else the error code.
  LONG Calculate(LONG analysisType);

  LONG NodeCount();
  LONG ElementCount();
  std::pair<double, double> Node(LONG node);
  // The mesh node at (x, y) within 1e-9 (-1 when none).
  LONG NodeAt(double x, double y);
  // The mesh node of a model node.
  LONG MeshNode(LONG modelNode);
  // The mesh nodes along a model edge, from its first node.
  std::vector<LONG> EdgeNodes(LONG edge);

  double Displacement(const char* loadCase, LONG node, LONG component);
  double Stress(const char* loadCase, LONG node, LONG component);
  // Expects every query of the case to answer as before any analysis: the
  // value queries S_FALSE and 0.0 at every node and node position (of
  // `nodesOf`, by default the mesh), no supported node, no reaction by index,
  // node or position, no line diagram of any model edge.
  void ExpectNoResults(const char* loadCase, IZarpMesh2D* nodesOf = nullptr);

  // The resultant of a case's reactions about the origin, from every
  // supported node: membranes Fx, Fy and x Fy - y Fx; plates Fz, y Fz - Mry
  // and x Fz - Mrx (Mrx, Mry the reaction moments on the rx and ry dofs; a
  // rigid turn about the x axis moves w by -y and ry by 1, about the y axis w
  // by x and rx by -1, so both sums vanish with the loads' in equilibrium).
  struct Resultant {
    double a = 0.0, b = 0.0, c = 0.0;
  };
  Resultant Reactions(const char* loadCase, LONG analysisType);

  IZarpModel2D* model = nullptr;
  IZarpMesh2D* mesh = nullptr;
  IZarpFem2D* fem = nullptr;
  // The model behind `model`, for expectations worked out from its records.
  ZarpModel2D* modelObject = nullptr;
};

// Four quarter arcs of a circle, counter-clockwise from (cx + r, cy).
std::vector<Vertex> Circle(double cx, double cy, double r);

}  // namespace femhost
