// What the analysis object holds as results, driven as a host drives it:
// nothing after a failed Calculate (not even an earlier run's), results only
// for the mesh they were computed on, and a record that always loads back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "fem/ZarpFem2D.h"
#include "mesh/ZarpMesh2D.h"
#include "platform/Archive.h"
#include "tests/fem/AnalysisTestSupport.h"
#include "tests/fem/HostedAnalysis.h"

using femhost::HostedAnalysis;
using femtest::Bstr;

namespace {

// An analysis object of its own with one reference, released at scope end.
struct Fem {
  CComObject<ZarpFem2D>* p = nullptr;
  Fem() {
    EXPECT_EQ(CComObject<ZarpFem2D>::CreateInstance(&p), S_OK);
    static_cast<IZarpFem2D*>(p)->AddRef();
  }
  ~Fem() { static_cast<IZarpFem2D*>(p)->Release(); }
  IZarpFem2D* operator->() const { return p; }
  operator IZarpFem2D*() const { return p; }
};

std::vector<uint8_t> Store(IZarpFem2D* fem) {
  auto ar = CArchive::ForStoring();
  EXPECT_EQ(fem->Serialize(ar.get()), S_OK);
  return ar->Buffer();
}

HRESULT Load(IZarpFem2D* fem, const std::vector<uint8_t>& bytes) {
  auto ar = CArchive::ForLoading(bytes);
  return fem->Serialize(ar.get());
}

// The record of an object that never analysed, of the analysis type.
std::vector<uint8_t> NoResultsRecord(LONG analysisType) {
  Fem fresh;
  EXPECT_EQ(fresh->put_AnalysisType(analysisType), S_OK);
  return Store(fresh);
}

// The record loads into a new object, which stores the same bytes.
void ExpectRecordLoadsBack(const std::vector<uint8_t>& bytes) {
  Fem other;
  ASSERT_EQ(Load(other, bytes), S_OK);
  EXPECT_EQ(Store(other), bytes);
}

const std::string& FailureText(HostedAnalysis& h) { return static_cast<ZarpFem2D*>(h.fem)->LastFailureMessage(); }

// The plate (0, 0) - (2, 0) - (2, 1) - (0, 1), 1 thick, held along x = 0 in
// ux and uy, case "A" a node load (0, -1) at (2, 0); triangles at 0.5.
// Answers the contour.
LONG Plate(HostedAnalysis& h, double E, double nu) {
  const LONG c = h.Figure({{0, 0}, {2, 0}, {2, 1}, {0, 1}});
  h.SetMaterial(E, nu, 1.0);
  h.SupportEdge(h.ContourEdge(c, 3), true, {true, true});
  h.AddLoadCase("A");
  h.NodeLoad(h.ContourNode(c, 1), "A", {0, -1});
  EXPECT_TRUE(h.Mesh(0, 0.5, 0.5));
  return c;
}

// Case "B" at (2, 1): a load whose solution a double cannot hold.
void HugeLoad(HostedAnalysis& h, LONG c) {
  h.AddLoadCase("B");
  h.NodeLoad(h.ContourNode(c, 2), "B", {1e308, 1e308});
}

struct Failure {
  const char* name;
  LONG analysisType;  // of the run that succeeds
  // Builds the model and mesh, whose run succeeds; answers the contour.
  std::function<LONG(HostedAnalysis&)> build;
  // Spoils the model (not the mesh); answers the analysis type of the run
  // that fails.
  std::function<LONG(HostedAnalysis&, LONG)> spoil;
  const char* says;  // a part of the failure's message
};

}  // namespace

// A Calculate that fails after an earlier one succeeded on the same object
// and mesh leaves no results of either: every query answers as before any
// analysis, the record stored is that of an object that never analysed, and
// it loads into a new object that stores it again unchanged. The failures:
// a displacement, then a reaction, that is not finite (the plate with E =
// 1e-3 and 1000 under a load of 1e308), a mechanism (the plate held along
// x only), a pivot lost in rounding (nearly incompressible in plane strain),
// reactions that do not balance the loads to four digits (a strip 1 x 1e-5
// bent).
TEST(AnalysisResults, FailedCalculateLeavesNoResults) {
  const double incompressible = std::nextafter(0.5, 0.0);
  const Failure failures[] = {
      {"displacement not finite", 0, [](HostedAnalysis& h) { return Plate(h, 1e-3, 0.3); },
       [](HostedAnalysis& h, LONG c) {
         HugeLoad(h, c);
         return 0L;
       },
       "the displacement"},
      {"reaction not finite", 0, [](HostedAnalysis& h) { return Plate(h, 1000.0, 0.3); },
       [](HostedAnalysis& h, LONG c) {
         HugeLoad(h, c);
         return 0L;
       },
       "the reaction"},
      {"mechanism", 1, [](HostedAnalysis& h) { return Plate(h, 1000.0, 0.3); },
       [](HostedAnalysis& h, LONG c) {
         h.SupportEdge(h.ContourEdge(c, 3), true, {true, false});
         EXPECT_EQ(h.mesh->UpdateMeshAttributes(), S_OK);
         return 1L;
       },
       "mechanism"},
      {"pivot lost in rounding", 0, [&](HostedAnalysis& h) { return Plate(h, 1000.0, incompressible); },
       [](HostedAnalysis&, LONG) { return 1L; },  // plane strain, of the same layout
       "pivot"},
      {"reactions out of balance", 0,
       [](HostedAnalysis& h) {
         const LONG c = h.Figure({{0, 0}, {1, 0}, {1, 1e-5}, {0, 1e-5}});
         h.SetMaterial(1000.0, 0.3, 1.0);
         h.SupportEdge(h.ContourEdge(c, 3), true, {true, true});
         h.AddLoadCase("A");  // pulled along its length: well conditioned
         h.NodeLoad(h.ContourNode(c, 1), "A", {1, 0});
         h.NodeLoad(h.ContourNode(c, 2), "A", {1, 0});
         EXPECT_TRUE(h.Mesh(0, 1.0, 1.0));
         return c;
       },
       [](HostedAnalysis& h, LONG c) {
         h.AddLoadCase("B");  // bent: it keeps about two digits
         h.NodeLoad(h.ContourNode(c, 1), "B", {0, 1});
         return 0L;
       },
       "the reactions leave"},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name);
    HostedAnalysis h;
    const LONG c = f.build(h);
    ASSERT_EQ(h.Calculate(f.analysisType), 0) << FailureText(h);
    double u = 0.0;
    ASSERT_EQ(h.fem->GetDisplacementAt(Bstr("A"), 2.0, 0.0, 1, &u), S_OK);
    ASSERT_NE(u, 0.0);

    const LONG failing = f.spoil(h, c);
    ASSERT_EQ(h.Calculate(failing), 100);
    EXPECT_NE(FailureText(h).find(f.says), std::string::npos) << FailureText(h);
    h.ExpectNoResults("A");
    h.ExpectNoResults("B");
    const std::vector<uint8_t> stored = Store(h.fem);
    EXPECT_EQ(stored, NoResultsRecord(failing));
    ExpectRecordLoadsBack(stored);
    // Clear, which keeps the displacements of a run, finds none to keep.
    ASSERT_EQ(h.fem->Clear(), S_OK);
    h.ExpectNoResults("A");
    EXPECT_EQ(Store(h.fem), stored);
  }
}

namespace {

// The cantilever (0, 0) - (4, 0) - (4, 1) - (0, 1), E 1000, nu 0.3, 1 thick,
// held along x = 0, case "A" a node load (0, -1) at (4, 0); quadrilaterals
// at 0.25, analysed in plane stress.
void Cantilever(HostedAnalysis& h) {
  const LONG c = h.Figure({{0, 0}, {4, 0}, {4, 1}, {0, 1}});
  h.SetMaterial(1000.0, 0.3, 1.0);
  h.SupportEdge(h.ContourEdge(c, 3), true, {true, true});
  h.AddLoadCase("A");
  h.NodeLoad(h.ContourNode(c, 1), "A", {0, -1});
  ASSERT_TRUE(h.Mesh(1, 0.25, 0.25));
  ASSERT_EQ(h.Calculate(0), 0);
}

// A second mesh of the model, quadrilaterals at element size 1; one
// reference, released (and unlinked from the model) at scope end.
struct CoarseMesh {
  CComObject<ZarpMesh2D>* p = nullptr;
  explicit CoarseMesh(IZarpModel2D* model) {
    EXPECT_EQ(CComObject<ZarpMesh2D>::CreateInstance(&p), S_OK);
    static_cast<IZarpMesh2D*>(p)->AddRef();
    EXPECT_EQ(p->SetModel(model), S_OK);
    p->put_ElementType(1);
    p->put_ElementSize(1.0);
    p->put_BoundarySpacing(1.0);
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(p->GenerateMesh(&ok), S_OK);
  }
  ~CoarseMesh() {
    p->SetModel(nullptr);
    static_cast<IZarpMesh2D*>(p)->Release();
  }
  operator IZarpMesh2D*() const { return p; }
};

}  // namespace

// Results belong to the mesh they were computed on: linking a second mesh of
// the same model leaves none, nor does linking the first one back; a
// Calculate then answers for the mesh linked.
TEST(AnalysisResults, LinkingAnotherMeshLeavesNoResults) {
  HostedAnalysis h;
  Cantilever(h);
  const LONG tip = h.NodeAt(4, 0);
  const double fine = h.Displacement("A", tip, 1);
  ASSERT_LT(fine, 0.0);
  CoarseMesh coarse(h.model);
  LONG nodes = 0;
  coarse.p->GetNodeCount(&nodes);
  ASSERT_GT(nodes, 9);
  ASSERT_EQ(h.fem->SetMesh(coarse), S_OK);
  h.ExpectNoResults("A", coarse);
  EXPECT_EQ(Store(h.fem), NoResultsRecord(0));
  ASSERT_EQ(h.fem->SetMesh(h.mesh), S_OK);
  h.ExpectNoResults("A");
  EXPECT_EQ(Store(h.fem), NoResultsRecord(0));

  ASSERT_EQ(h.fem->SetMesh(coarse), S_OK);
  ASSERT_EQ(h.Calculate(0), 0);
  double coarseTip = 0.0;
  ASSERT_EQ(h.fem->GetDisplacementAt(Bstr("A"), 4.0, 0.0, 1, &coarseTip), S_OK);
  // Fewer elements are stiffer: the coarse tip moves less, the same way.
  EXPECT_LT(coarseTip, 0.0);
  EXPECT_GT(coarseTip, fine);
  ExpectRecordLoadsBack(Store(h.fem));
  ASSERT_EQ(h.fem->SetMesh(h.mesh), S_OK);  // before the coarse mesh goes
}

// The linked mesh made again in any way (meshed alike or at another size, a
// meshing that fails, Clear, its own record loaded) leaves the analysis
// without results until the next Calculate. Clear before that keeps the
// displacements and stresses (their mesh is linked as it was); Clear after
// it finds none to keep.
TEST(AnalysisResults, MeshMadeAgainLeavesNoResults) {
  struct Remeshing {
    const char* name;
    std::function<void(IZarpMesh2D*)> apply;
    bool meshed;  // the mesh has elements after it
  };
  auto generate = [](IZarpMesh2D* mesh, double size) {
    mesh->put_ElementSize(size);
    VARIANT_BOOL ok = VARIANT_FALSE;
    mesh->GenerateMesh(&ok);
    return ok == VARIANT_TRUE;
  };
  const Remeshing remeshings[] = {
      {"meshed alike", [&](IZarpMesh2D* m) { EXPECT_TRUE(generate(m, 0.25)); }, true},
      {"meshed at size 1", [&](IZarpMesh2D* m) { EXPECT_TRUE(generate(m, 1.0)); }, true},
      {"meshing failed", [&](IZarpMesh2D* m) { EXPECT_FALSE(generate(m, NAN)); }, false},
      {"cleared", [](IZarpMesh2D* m) { EXPECT_EQ(m->Clear(), S_OK); }, false},
      {"its own record loaded",
       [](IZarpMesh2D* m) {
         auto out = CArchive::ForStoring();
         ASSERT_EQ(m->Serialize(out.get()), S_OK);
         auto in = CArchive::ForLoading(out->Buffer());
         EXPECT_EQ(m->Serialize(in.get()), S_OK);
       },
       true},
  };
  for (const Remeshing& r : remeshings) {
    SCOPED_TRACE(r.name);
    HostedAnalysis h;
    Cantilever(h);
    const LONG tip = h.NodeAt(4, 0);
    const double u = h.Displacement("A", tip, 1), s = h.Stress("A", 0, 0);
    ASSERT_EQ(h.fem->Clear(), S_OK);
    EXPECT_EQ(h.Displacement("A", tip, 1), u);
    EXPECT_EQ(h.Stress("A", 0, 0), s);

    r.apply(h.mesh);
    h.ExpectNoResults("A");
    double v = -7.0;
    EXPECT_EQ(h.fem->GetDisplacement(Bstr("A"), tip, 1, &v), S_FALSE);
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(Store(h.fem), NoResultsRecord(0));
    ASSERT_EQ(h.fem->Clear(), S_OK);
    EXPECT_EQ(h.fem->GetDisplacement(Bstr("A"), tip, 1, &v), S_FALSE);
    if (!r.meshed) continue;
    ASSERT_EQ(h.Calculate(0), 0);
    ASSERT_EQ(h.fem->GetDisplacementAt(Bstr("A"), 4.0, 0.0, 1, &v), S_OK);
    EXPECT_LT(v, 0.0);
  }
}

// A record names no mesh: loaded, its results are taken by the first mesh
// they are read with when they hold its node count (linked before or after
// the load), and dropped otherwise; a mesh made again after that drops them.
TEST(AnalysisResults, LoadedResultsAreTakenByAMeshTheyFit) {
  HostedAnalysis h;
  Cantilever(h);
  const LONG tip = h.NodeAt(4, 0);
  const double u = h.Displacement("A", tip, 1);
  const std::vector<uint8_t> bytes = Store(h.fem);

  for (const bool linkFirst : {false, true}) {
    SCOPED_TRACE(linkFirst ? "linked, then loaded" : "loaded, then linked");
    Fem g;
    if (linkFirst) ASSERT_EQ(g->SetMesh(h.mesh), S_OK);
    ASSERT_EQ(Load(g, bytes), S_OK);
    ASSERT_EQ(g->SetModel(h.model), S_OK);
    ASSERT_EQ(g->SetMesh(h.mesh), S_OK);
    double v = 0.0;
    EXPECT_EQ(g->GetDisplacement(Bstr("A"), tip, 1, &v), S_OK);
    EXPECT_EQ(v, u);
    EXPECT_EQ(Store(g), bytes);
    ASSERT_EQ(g->SetMesh(nullptr), S_OK);
  }

  CoarseMesh coarse(h.model);  // meshing the model again leaves h's mesh as it is
  Fem k;
  ASSERT_EQ(Load(k, bytes), S_OK);
  ASSERT_EQ(k->SetModel(h.model), S_OK);
  ASSERT_EQ(k->SetMesh(coarse), S_OK);
  double v = -7.0;
  EXPECT_EQ(k->GetDisplacement(Bstr("A"), 0, 1, &v), S_FALSE);
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(Store(k), NoResultsRecord(0));
  ASSERT_EQ(k->SetMesh(h.mesh), S_OK);  // dropped, not waiting for another mesh
  EXPECT_EQ(k->GetDisplacement(Bstr("A"), tip, 1, &v), S_FALSE);
  ASSERT_EQ(k->SetMesh(nullptr), S_OK);
}
