// What the host tests share: BSTR text, the bar model with its exact answers,
// and the calls that mesh and analyse through the interfaces.
#pragma once

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "model/ZarpInterfaces.h"
#include "platform/Bstr.h"

namespace hosttest {

// A BSTR of 8-bit text, freed at the end of its scope.
struct Text {
  BSTR s;
  explicit Text(const char* t) : s(AnsiToBstr(t)) {}
  explicit Text(std::string_view t) : s(AnsiToBstr(t)) {}
  ~Text() { SysFreeString(s); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  operator BSTR() const { return s; }
};

constexpr double kE = 1.0, kNu = 0.3;  // the model's default material
constexpr LONG kOutOfStep = 8;         // Calculate's code for a mesh that no longer fits

// A bar of length L and height 1 from x = 0, or, placed, of length L s and
// height s from (x0, y0): edge 2 is its end, edge 4 its start. The start
// slides along its line (restrained in x, node 1 also in y); case "pull"
// draws the end with the traction p along x, so the stress is p everywhere
// and, in plane stress, u_x = p (x - x0) / E and u_y = -nu p (y - y0) / E
// exactly.
inline void BuildBar(IZarpModel2D* m, double L, double p, double s = 1.0, double x0 = 0.0, double y0 = 0.0) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  LONG id = -1;
  ASSERT_EQ(m->BeginContour(&ok), S_OK);
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {L, 0.0}, {L, 1.0}, {0.0, 1.0}})
    m->AddContourPoint(x0 + s * x, y0 + s * y, &id);
  ASSERT_EQ(m->EndContour(&id), S_OK);
  ASSERT_EQ(m->SetEdgeSupport(4, -1, -1, 0, 0, 0, 0, 0, &ok), S_OK);
  ASSERT_EQ(m->SetNodeSupport(1, 0, -1, 0, 0, 0, 0, &ok), S_OK);
  ASSERT_EQ(m->AddEdgeLoad(2, Text("pull"), -1, 0, 1, p, 0, 0, 0, 0, 0, p, 0, 0, 0, 0, 0, &id, &ok), S_OK);
}

struct Objects {
  IZarpModel2D* model;
  IZarpMesh2D* mesh;
  IZarpFem2D* fem;
};

// Calculate's outcome: 0 for success, or the error code of a refusal.
inline LONG Calculate(IZarpFem2D* fem) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  const HRESULT hr = fem->Calculate(&ok);
  LONG code = -1;
  fem->GetErrorCode(&code);
  EXPECT_EQ(hr == S_OK, ok == VARIANT_TRUE);
  return hr == S_OK ? 0 : code;
}

inline bool Mesh(IZarpMesh2D* mesh) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  return mesh->GenerateMesh(&ok) == S_OK && ok == VARIANT_TRUE;
}

// The bar of length 4 pulled by 1 (BuildBar) in o's model, the mesh and the
// analysis set to it (and the model linked to its mesh when linkMesh is set),
// meshed with elements of the given type and size 0.5. Call it under
// ASSERT_NO_FATAL_FAILURE.
inline void BuildMeshedBar(const Objects& o, LONG elementType, bool linkMesh) {
  ASSERT_TRUE(o.model && o.mesh && o.fem);
  BuildBar(o.model, 4, 1);
  ASSERT_EQ(o.mesh->SetModel(o.model), S_OK);
  if (linkMesh) ASSERT_EQ(o.model->SetLinkedMesh(o.mesh), S_OK);
  ASSERT_EQ(o.fem->SetModel(o.model), S_OK);
  ASSERT_EQ(o.fem->SetMesh(o.mesh), S_OK);
  o.mesh->put_ElementType(elementType);
  o.mesh->put_ElementSize(0.5);
  o.mesh->put_BoundarySpacing(0.5);
  ASSERT_TRUE(Mesh(o.mesh));
}

// The displacement component at the mesh node nearest to (x, y); 1e300 when
// nothing was written.
inline double Displacement(IZarpFem2D* fem, const char* loadCase, double x, double y, LONG component) {
  double v = 1e300;
  fem->GetDisplacementAt(Text(loadCase), x, y, component, &v);
  return v;
}

}  // namespace hosttest
