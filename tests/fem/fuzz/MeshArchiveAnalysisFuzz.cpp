// Fuzz target over a mesh record read back for analysis: any bytes are either
// refused, leaving the mesh as it was, or load into a mesh whose elements are
// all sound (checked here on their own: distinct nodes, counter-clockwise,
// quadrilaterals convex), and the analysis of the bar on that mesh, in plane
// stress and as a plate, either fails or answers finite displacements,
// stresses and reactions.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fem/ZarpFem2D.h"
#include "mesh/ZarpMesh2D.h"
#include "model/ZarpModel2D.h"
#include "platform/Archive.h"
#include "platform/Bstr.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<uint8_t> Store(IZarpSerializable* object) {
  auto ar = CArchive::ForStoring();
  Check(object->Serialize(ar.get()) == S_OK);
  return ar->Buffer();
}

HRESULT Load(IZarpSerializable* object, const std::vector<uint8_t>& bytes) {
  auto ar = CArchive::ForLoading(bytes);
  return object->Serialize(ar.get());
}

// A 4 x 1 bar clamped at x = 0 (every freedom), case "A" pulling and pressing
// its far end along x and across the plate, meshed in quadrilaterals of 0.5;
// the analysis linked to both. Built once.
struct Session {
  ZarpModel2D* model = new ZarpModel2D;
  CComObject<ZarpMesh2D>* mesh = nullptr;
  CComObject<ZarpFem2D>* fem = nullptr;
  std::vector<uint8_t> base;
  Session() {
    model->AddRef();
    VARIANT_BOOL ok = 0;
    LONG id = 0;
    model->BeginContour(&ok);
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {4.0, 0.0}, {4.0, 1.0}, {0.0, 1.0}}) model->AddContourPoint(x, y, &id);
    model->EndContour(&id);
    model->SetEdgeSupport(4, -1, -1, -1, -1, -1, -1, 0, &ok);
    BSTR name = AnsiToBstr("A");
    model->AddEdgeLoad(2, name, -1, 0, 1, 1, 0.5, 0, 0, 0, 0, 1, 0.5, 0, 0, 0, 0, &id, &ok);
    model->AddNodeLoad(3, name, 0.25, -1, -2, 0.5, 0, 0, &id, &ok);
    SysFreeString(name);
    CComObject<ZarpMesh2D>::CreateInstance(&mesh);
    static_cast<IZarpMesh2D*>(mesh)->AddRef();
    mesh->SetModel(model);
    mesh->put_ElementType(1);
    mesh->put_ElementSize(0.5);
    mesh->put_BoundarySpacing(0.5);
    mesh->GenerateMesh(&ok);
    Check(ok == VARIANT_TRUE);
    base = Store(mesh);
    CComObject<ZarpFem2D>::CreateInstance(&fem);
    static_cast<IZarpFem2D*>(fem)->AddRef();
    fem->SetModel(model);
    fem->SetMesh(mesh);
  }
};

// Distinct nodes in range, twice the area about the element's mean positive,
// and, for a quadrilateral, a left turn at every corner.
bool SoundElements(const MeshData& d) {
  const auto nodes = static_cast<int>(d.nodeX.size());
  for (const std::vector<int>& e : d.elements) {
    if (e.size() != 3 && e.size() != 4) return false;
    double mx = 0.0, my = 0.0;
    for (std::size_t k = 0; k < e.size(); ++k) {
      if (e[k] < 0 || e[k] >= nodes) return false;
      for (std::size_t j = 0; j < k; ++j)
        if (e[j] == e[k]) return false;
      mx += d.nodeX[e[k]] / static_cast<double>(e.size());
      my += d.nodeY[e[k]] / static_cast<double>(e.size());
    }
    double twice = 0.0;
    for (std::size_t k = 0; k < e.size(); ++k) {
      const int a = e[k], b = e[(k + 1) % e.size()], c = e[(k + 2) % e.size()];
      twice += (d.nodeX[a] - mx) * (d.nodeY[b] - my) - (d.nodeX[b] - mx) * (d.nodeY[a] - my);
      const double turn = (d.nodeX[b] - d.nodeX[a]) * (d.nodeY[c] - d.nodeY[b]) -
                          (d.nodeY[b] - d.nodeY[a]) * (d.nodeX[c] - d.nodeX[b]);
      if (!(turn > 0.0)) return false;
    }
    if (!(twice > 0.0)) return false;
  }
  return true;
}

// Every answer of a successful analysis is a finite number.
void CheckFiniteResults(IZarpFem2D* fem, LONG nodes) {
  BSTR name = AnsiToBstr("A");
  for (LONG n = 0; n < nodes; ++n)
    for (LONG k = 0; k < 8; ++k) {
      double v = 0.0;
      fem->GetDisplacement(name, n, k, &v);
      Check(std::isfinite(v));
      fem->GetStress(name, n, k, &v);
      Check(std::isfinite(v));
    }
  VARIANT_BOOL ok = 0;
  fem->SelectReactionLoadCase(name, &ok);
  for (LONG k = 0; k < 5; ++k) {
    LONG count = 0;
    fem->GetSupportedNodeCount(&count);
    for (LONG i = 0; i < count; ++i) {
      LONG node = 0;
      double v = 0.0;
      fem->GetReactionByIndex(name, i, k, &node, &v, &ok);
      Check(std::isfinite(v));
    }
  }
  SysFreeString(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Session s;
  Check(Load(s.mesh, s.base) == S_OK);
  if (Load(s.mesh, std::vector<uint8_t>(data, data + size)) != S_OK) {
    Check(Store(s.mesh) == s.base);
    return 0;
  }
  Check(SoundElements(s.mesh->Mesh()));
  for (const LONG type : {0, 2}) {
    s.fem->put_AnalysisType(type);
    VARIANT_BOOL ok = 0;
    if (s.fem->Calculate(&ok) == S_OK) CheckFiniteResults(s.fem, s.mesh->NodeCount());
  }
  return 0;
}
