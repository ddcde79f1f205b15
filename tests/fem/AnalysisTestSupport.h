// Fixtures of the analysis tests: models built through the model's own
// methods, structured meshes filled by hand (rectangles and a quarter plate
// with a hole), and the links a meshing writes between them (mesh indices,
// edge node lists, supports, edge-load pieces, contour element lists).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fem/coreFemFactory.h"
#include "mesh/MeshData.h"
#include "mesh/ZarpMesh2D.h"
#include "model/ZarpModel2D.h"
#include "platform/Bstr.h"

namespace femtest {

// A BSTR owned for the duration of a call.
struct Bstr {
  BSTR s;
  explicit Bstr(const char* text) : s(AnsiToBstr(text)) {}
  ~Bstr() { SysFreeString(s); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return s; }
};

// A model of this module with one reference, released at scope end.
struct Model {
  ZarpModel2D* p;
  Model() : p(new ZarpModel2D) { p->AddRef(); }
  ~Model() { p->Release(); }
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
  ZarpModel2D* operator->() const { return p; }
  ZarpModel2D& operator*() const { return *p; }
};

using Points = std::vector<std::pair<double, double>>;

// Builds and closes a contour (hole) through the points; its node ids in order.
std::vector<int32_t> AddContour(ZarpModel2D& m, const Points& points, bool hole = false);
// Id of the edge joining two nodes (-1 when none).
int32_t EdgeOf(ZarpModel2D& m, int32_t a, int32_t b);
void AddLoadCase(ZarpModel2D& m, const char* name);
// Support of a model node (six flags ux, uy, uz, rx, ry, rz).
void SupportNode(ZarpModel2D& m, int32_t node, std::vector<bool> flags);
// Support of a model edge in global axes.
void SupportEdge(ZarpModel2D& m, int32_t edge, std::vector<bool> flags);
int32_t AddNodeLoad(ZarpModel2D& m, int32_t node, const char* loadCase, std::vector<double> values);
// Load of a model edge from `start` to `end` (fractions), six start and six end values.
int32_t AddEdgeLoad(ZarpModel2D& m, int32_t edge, const char* loadCase, bool globalAxes, double start, double end,
                    std::vector<double> startValues, std::vector<double> endValues);
// A uniform transverse load q over a contour (its first three nodes).
int32_t AddPressure(ZarpModel2D& m, int32_t contour, const char* loadCase, double q);

// Structured meshes. Elements run counter-clockwise.
// nx x ny cells over [x0, x0 + w] x [y0, y0 + h]; each cell a quadrilateral, or
// two triangles split along the diagonal from its lower left corner.
MeshData RectangleGrid(double x0, double y0, double w, double h, int nx, int ny, bool triangles = false);
// The quarter plate [0, W] x [0, W] without the disk of radius R at the
// origin: nt cells around the quarter circle, nr cells from the circle to the
// square's sides, graded towards the hole by `grading` (ratio of the outer to
// the inner cell width).
MeshData QuarterHoleGrid(double R, double W, int nr, int nt, double grading);
// Turns every node about the origin by `angle` (radians).
void RotateMesh(MeshData& d, double angle);

// Writes what a meshing would link: each model node's mesh index (the mesh
// node at its place), the node list of every straight model edge (mesh nodes
// on it, from its first node), node and edge supports merged onto mesh nodes
// (no corner rule, no skew directions), the edge-load pieces by the mesh's
// rule, and the element lists of contours other than 1 (element centroid in
// the contour, boundary included).
void LinkMesh(ZarpModel2D& model, MeshData& d, double tolerance = 1e-9);

// A mesh object of this module holding `d` (one reference, released at scope
// end); the test fails when the mesh refuses the record.
struct Mesh {
  ZarpMesh2D* p;
  explicit Mesh(MeshData d);
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;
  ZarpMesh2D* operator->() const { return p; }
  IZarpMesh2D* Face() const { return p; }
};

// Index of the mesh node at (x, y), -1 when none lies within 1e-9.
int32_t NodeAt(const MeshData& d, double x, double y);

// Runs the analysis and answers the failure's code (0 on success).
int32_t CalculateCode(coreFemFactory& f, std::string* message = nullptr);

double Displacement(coreFemFactory& f, const char* loadCase, int32_t node, int32_t component);
double Stress(coreFemFactory& f, const char* loadCase, int32_t node, int32_t component);

// Resultant of the reactions of a case about the origin (types 0, 1): Fx, Fy
// and the moment x Fy - y Fx, from every supported node.
struct Resultant {
  double fx = 0.0, fy = 0.0, m = 0.0;
};
Resultant ReactionResultant(coreFemFactory& f, const ZarpMesh2D& mesh, const char* loadCase);
// Resultant of a case's node and edge loads (types 0, 1), worked out from the
// model's records in closed form (edge loads over straight edges).
Resultant LoadResultant(ZarpModel2D& model, const char* loadCase);

}  // namespace femtest
