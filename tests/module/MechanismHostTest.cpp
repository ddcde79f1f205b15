// Structures that are not held against every rigid-body motion, analysed
// through libvaskerin.so as a host does: Calculate refuses them with code 100
// and never answers success with displacements out of all bounds or not
// finite; the same structures held answer success, finite and in balance.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "model/ZarpInterfaces.h"
#include "platform/Bstr.h"
#include "tests/module/LoadedModuleTest.h"

namespace {

struct Text {
  BSTR s;
  explicit Text(const char* t) : s(AnsiToBstr(t)) {}
  ~Text() { SysFreeString(s); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  operator BSTR() const { return s; }
};

// The three objects, linked; released (links broken first) at scope end.
class MechanismHostTest : public LeakCheckedModuleTest {
 protected:
  void SetUp() override {
    LeakCheckedModuleTest::SetUp();
    model = Create<IZarpModel2D>(CLSID_ZarpModel2D, IID_IZarpModel2D);
    mesh = Create<IZarpMesh2D>(CLSID_ZarpMesh2D, IID_IZarpMesh2D);
    fem = Create<IZarpFem2D>(CLSID_ZarpFem2D, IID_IZarpFem2D);
    ASSERT_TRUE(model && mesh && fem);
    ASSERT_EQ(mesh->SetModel(model), S_OK);
    ASSERT_EQ(fem->SetModel(model), S_OK);
    ASSERT_EQ(fem->SetMesh(mesh), S_OK);
  }
  void TearDown() override {
    if (fem != nullptr) {
      fem->SetMesh(nullptr);
      fem->SetModel(nullptr);
      fem->Release();
    }
    if (mesh != nullptr) {
      mesh->SetModel(nullptr);
      mesh->Release();
    }
    if (model != nullptr) model->Release();
    LeakCheckedModuleTest::TearDown();
  }

  // A contour through the points; node ids 1, 2, ... and edge i from node i.
  void Contour(const std::vector<std::pair<double, double>>& points) {
    VARIANT_BOOL ok = VARIANT_FALSE;
    LONG id = -1;
    ASSERT_EQ(model->BeginContour(&ok), S_OK);
    for (const auto& [x, y] : points) model->AddContourPoint(x, y, &id);
    ASSERT_EQ(model->EndContour(&id), S_OK);
    ASSERT_EQ(id, 1);
  }
  void Support(LONG node, VARIANT_BOOL ux, VARIANT_BOOL uy, VARIANT_BOOL uz = 0) {
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(model->SetNodeSupport(node, ux, uy, uz, 0, 0, 0, &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
  }
  void NodeLoad(LONG node, double fx, double fy) {
    VARIANT_BOOL ok = VARIANT_FALSE;
    LONG id = -1;
    ASSERT_EQ(model->AddLoadCase(Text("L"), &ok), S_OK);
    ASSERT_EQ(model->AddNodeLoad(node, Text("L"), fx, fy, 0, 0, 0, 0, &id, &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
  }
  bool Mesh(LONG elementType, double size) {
    mesh->put_ElementType(elementType);
    mesh->put_ElementSize(size);
    mesh->put_BoundarySpacing(size);
    VARIANT_BOOL ok = VARIANT_FALSE;
    return mesh->GenerateMesh(&ok) == S_OK && ok == VARIANT_TRUE;
  }
  // 0 on success, else the error code; the flag always matches the result.
  LONG Calculate(LONG analysisType) {
    EXPECT_EQ(fem->put_AnalysisType(analysisType), S_OK);
    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT hr = fem->Calculate(&ok);
    EXPECT_EQ(hr == S_OK, ok == VARIANT_TRUE);
    LONG code = -1;
    fem->GetErrorCode(&code);
    return hr == S_OK ? 0 : code;
  }
  // The largest displacement component of case "L" over the nodes (infinite
  // when one is not finite).
  double LargestDisplacement(LONG first, LONG count) {
    LONG nodes = 0;
    mesh->GetNodeCount(&nodes);
    double largest = 0.0;
    for (LONG k = 0; k < nodes; ++k)
      for (LONG c = first; c < first + count; ++c) {
        double u = 0.0;
        fem->GetDisplacement(Text("L"), k, c, &u);
        largest = std::isfinite(u) ? std::fmax(largest, std::fabs(u)) : INFINITY;
      }
    return largest;
  }

  IZarpModel2D* model = nullptr;
  IZarpMesh2D* mesh = nullptr;
  IZarpFem2D* fem = nullptr;
};

// A wall 10 x 6 held by one pin at (10, 0) (node 2), finely meshed around it,
// pushed along x at (0, 6): free to turn about the pin, in plane strain and
// in plane stress.
TEST_F(MechanismHostTest, WallHeldByOnePinIsRefused) {
  Contour({{0, 0}, {10, 0}, {10, 6}, {0, 6}});
  Support(2, -1, -1);
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(model->SetNodeMeshSize(2, 0.1, &ok), S_OK);
  NodeLoad(4, 1e4, 0);
  ASSERT_TRUE(Mesh(1, 1.0));
  EXPECT_EQ(Calculate(1), 100);
  EXPECT_EQ(Calculate(0), 100);
  EXPECT_EQ(LargestDisplacement(0, 2), 0.0);  // nothing was ever answered
}

// A strip 100 x 0.1 pinned at (100, 0) and held along y at (100, 0.1): both
// supports on one vertical line, so it may turn about the pin. Held along y
// at (0, 0) instead, a simply supported beam, it answers success with finite
// displacements and reactions balancing the load.
TEST_F(MechanismHostTest, StripFreeToTurnAboutItsPinIsRefused) {
  Contour({{0, 0}, {100, 0}, {100, 0.1}, {0, 0.1}});
  Support(2, -1, -1);
  Support(3, 0, -1);
  NodeLoad(4, 0, -1);
  for (const auto& [elementType, size] : {std::pair{0L, 0.05}, std::pair{1L, 0.1}}) {
    SCOPED_TRACE(elementType);
    ASSERT_TRUE(Mesh(elementType, size));
    EXPECT_EQ(Calculate(0), 100);
  }
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(model->DeleteNodeSupport(3, &ok), S_OK);
  Support(1, 0, -1);
  ASSERT_TRUE(Mesh(1, 0.1));
  ASSERT_EQ(Calculate(0), 0);
  const double largest = LargestDisplacement(0, 2);
  EXPECT_TRUE(std::isfinite(largest));
  EXPECT_GT(largest, 0.0);
  double fy = 0.0;
  VARIANT_BOOL found = VARIANT_FALSE;
  LONG node = -1;
  double sum = 0.0;
  ASSERT_EQ(fem->SelectReactionLoadCase(Text("L"), &found), S_OK);
  while (fem->NextReaction(1, &node, &fy, &found) == S_OK && found == VARIANT_TRUE) sum += fy;
  EXPECT_NEAR(sum, 1.0, 1e-6);
}

// A plate 4 x 3 held only in w along its bottom side, with grillage beams on
// its right and top sides, under a uniform pressure: free to turn about the
// bottom side.
TEST_F(MechanismHostTest, PlateHeldAlongOneSideIsRefused) {
  Contour({{0, 0}, {4, 0}, {4, 3}, {0, 3}});
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(model->SetEdgeSupport(1, -1, 0, 0, -1, 0, 0, 0, &ok), S_OK);
  ASSERT_EQ(model->DefineMaterial(Text("steel"), 210e9, 81e9, 0.0, &ok), S_OK);
  ASSERT_EQ(model->DefineSection(Text("IPE"), 1e-4, 1e-6, &ok), S_OK);
  for (LONG edge : {2, 3}) {
    ASSERT_EQ(model->AssignEdgeMaterialSection(edge, Text("steel"), Text("IPE"), &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
  }
  ASSERT_EQ(model->AddLoadCase(Text("L"), &ok), S_OK);
  LONG id = -1;
  ASSERT_EQ(model->AddContourLoad(1, 0, Text("L"), 0, 0, -1e3, 0, 0, 0, 0, 0, -1e3, 0, 0, 0, 0, 0, -1e3, 0, 0, 0,
                                  &id, &ok),
            S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
  for (const LONG elementType : {0L, 1L}) {
    SCOPED_TRACE(elementType);
    ASSERT_TRUE(Mesh(elementType, 0.5));
    EXPECT_EQ(Calculate(2), 100);
    EXPECT_EQ(LargestDisplacement(2, 3), 0.0);
  }
}

// A strip 10 x 0.1 and a 1 x 1 block meeting only at (10, 0), one contour
// through that point twice; the block on a pin at (10, -1) and a roller at
// (11, -1), the strip's free corner (0, 0.1) loaded down, quadrilaterals of
// 0.1. In plane stress the strip turns about (10, 0): refused as a mechanism
// (it was answered with the tip moving 1e12), nothing answered.
TEST_F(MechanismHostTest, StripHingedToABlockIsRefused) {
  Contour({{0, 0}, {10, 0}, {10, -1}, {11, -1}, {11, 0}, {10, 0}, {10, 0.1}, {0, 0.1}});
  LONG node[8];
  VARIANT_BOOL ok = VARIANT_FALSE;
  for (LONG i = 0; i < 8; ++i) ASSERT_EQ(model->GetContourNode(1, i, &node[i], &ok), S_OK);
  Support(node[2], -1, -1);
  Support(node[3], 0, -1);
  NodeLoad(node[7], 0, -1);
  ASSERT_EQ(model->SetDefaultMaterial(Text("m"), 1000, 0.3, 0, &ok), S_OK);
  ASSERT_EQ(model->put_DefaultThickness(1), S_OK);
  for (const LONG elementType : {1L, 0L}) {
    SCOPED_TRACE(elementType);
    ASSERT_TRUE(Mesh(elementType, 0.1));
    EXPECT_EQ(Calculate(0), 100);
    EXPECT_EQ(LargestDisplacement(0, 2), 0.0);
  }
}

// A strip 5.7 x 5.7e-4 (10^4 : 1) clamped along x = 5.7, loaded (-50000,
// 40000) at (0, 0), E 1.3e7, nu 0.18, 0.32 thick, plane strain, triangles at
// 0.775 with a spacing of 0.92: held, but the solution keeps fewer than four
// digits (its reactions missed the load by 2 to 4 %): refused with code 100,
// nothing answered. At 100 : 1 it solves, its reactions balancing the load.
TEST_F(MechanismHostTest, StripTooSlenderForItsDigitsIsRefused) {
  for (const double aspect : {1e4, 100.0}) {
    SCOPED_TRACE(aspect);
    model->Clear();
    Contour({{0, 0}, {5.7, 0}, {5.7, 5.7 / aspect}, {0, 5.7 / aspect}});
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(model->SetEdgeSupport(2, -1, -1, -1, 0, 0, 0, 0, &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    ASSERT_EQ(model->SetDefaultMaterial(Text("m"), 1.3e7, 0.18, 0, &ok), S_OK);
    ASSERT_EQ(model->put_DefaultThickness(0.32), S_OK);
    NodeLoad(1, -50000, 40000);
    mesh->put_ElementType(0);
    mesh->put_ElementSize(0.775);
    mesh->put_BoundarySpacing(0.92);
    ASSERT_EQ(mesh->GenerateMesh(&ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    if (aspect > 1e3) {
      EXPECT_EQ(Calculate(1), 100);
      EXPECT_EQ(LargestDisplacement(0, 2), 0.0);
      continue;
    }
    ASSERT_EQ(Calculate(1), 0);
    for (const LONG component : {0L, 1L}) {
      double sum = 0.0, value = 0.0;
      LONG node = -1;
      VARIANT_BOOL found = VARIANT_FALSE;
      ASSERT_EQ(fem->SelectReactionLoadCase(Text("L"), &found), S_OK);
      while (fem->NextReaction(component, &node, &value, &found) == S_OK && found == VARIANT_TRUE) sum += value;
      EXPECT_NEAR(sum, component == 0 ? 50000 : -40000, 1e-6 * 50000);
    }
  }
}

}  // namespace
