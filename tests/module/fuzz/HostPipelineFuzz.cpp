// Fuzz target: a hostile archive taken all the way through. The input is
// loaded as a model archive (coordinates, arcs and ids as the bytes say: a
// model whose records are consistent loads even when its figures cross, so
// the mesh and the analysis see geometry no edit could make), then meshed,
// analysed, edited after the analysis and analysed again. The last two bytes
// choose the element type, the element size (a fraction of the model's
// extent, so meshes stay small) and the analysis type. Every step must answer
// with a result code; a mesh that is made must index its own nodes, and an
// analysis must refuse a mesh the model has left behind.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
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

template <class T, class I>
I* Create() {
  CComObject<T>* p = nullptr;
  Check(CComObject<T>::CreateInstance(&p) == S_OK);
  p->AddRef();
  return static_cast<I*>(p);
}

// The largest extent of the model's nodes, or 0 when it has none or they
// are not finite.
double Extent(const ZarpModel2D& m) {
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const auto& [id, n] : m.m_nodes) {
    x0 = std::fmin(x0, n.x);
    x1 = std::fmax(x1, n.x);
    y0 = std::fmin(y0, n.y);
    y1 = std::fmax(y1, n.y);
  }
  const double e = std::fmax(x1 - x0, y1 - y0);
  return std::isfinite(e) ? e : 0.0;
}

// Every element names nodes of the mesh.
void CheckMesh(IZarpMesh2D* mesh) {
  LONG nodes = -1, elements = -1;
  Check(mesh->GetNodeCount(&nodes) == S_OK && mesh->GetElementCount(&elements) == S_OK);
  for (LONG e = 0; e < elements; ++e) {
    LONG quad = 0, n[4] = {0, 0, 0, 0};
    Check(mesh->GetElement(e, &quad, &n[0], &n[1], &n[2], &n[3]) == S_OK);
    for (int k = 0; k < (quad ? 4 : 3); ++k) Check(n[k] >= 0 && n[k] < nodes);
  }
}

bool Calculate(IZarpFem2D* fem) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  const HRESULT hr = fem->Calculate(&ok);
  Check(hr == S_OK || hr == S_FALSE);
  Check((hr == S_OK) == (ok == VARIANT_TRUE));
  return hr == S_OK;
}

// Reads what a host reads after an analysis; none of it may fail hard.
void ReadResults(ZarpModel2D* model, IZarpFem2D* fem) {
  for (const auto& [name, lc] : model->m_loadCases) {
    BSTR text = name.AllocSysString();
    double v = 0;
    for (LONG c = 0; c < 5; ++c) {
      fem->GetDisplacement(text, 0, c, &v);
      fem->GetStress(text, 0, c, &v);
      fem->GetDisplacementAt(text, 0.5, 0.5, c, &v);
    }
    VARIANT_BOOL ok;
    LONG node;
    fem->SelectReactionLoadCase(text, &ok);
    for (int k = 0; k < 4; ++k) fem->NextReaction(k, &node, &v, &ok);
    SysFreeString(text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t shape = data[size - 2], analysis = data[size - 1];

  ZarpModel2D* model = new ZarpModel2D;
  model->AddRef();
  auto ar = CArchive::ForLoading(std::vector<uint8_t>(data, data + size));
  HRESULT loaded = S_FALSE;
  try {
    loaded = model->Serialize(ar.get());
  } catch (const CArchiveException&) {
    loaded = E_FAIL;
  }
  if (loaded != S_OK || model->m_contours.empty()) {
    model->Release();
    return 0;
  }

  IZarpMesh2D* mesh = Create<ZarpMesh2D, IZarpMesh2D>();
  IZarpFem2D* fem = Create<ZarpFem2D, IZarpFem2D>();
  Check(mesh->SetModel(model) == S_OK);
  Check(model->SetLinkedMesh(mesh) == S_OK);
  Check(fem->SetModel(model) == S_OK);
  Check(fem->SetMesh(mesh) == S_OK);

  const double extent = Extent(*model);
  const double elementSize = extent > 0 ? extent / (3 + (shape & 0x0F)) : 1.0;
  mesh->put_ElementType(shape & 0x10 ? 1 : 0);
  mesh->put_ElementSize(elementSize);
  mesh->put_BoundarySpacing(elementSize);
  mesh->put_UseNodeMeshSizes(shape & 0x20 ? VARIANT_TRUE : VARIANT_FALSE);
  fem->put_AnalysisType(analysis % 3);
  if (analysis % 3 != 2) {  // beams belong to plate analyses: a host removes them for a plane one
    std::vector<int32_t> assigned;
    for (const auto& [edge, a] : model->m_edgeAssignments) assigned.push_back(edge);
    VARIANT_BOOL removed;
    for (int32_t edge : assigned) model->RemoveEdgeAssignment(edge, &removed);
  }

  VARIANT_BOOL ok = VARIANT_FALSE;
  const HRESULT meshed = mesh->GenerateMesh(&ok);
  Check(meshed == S_OK || meshed == S_FALSE);
  CheckMesh(mesh);
  if (meshed == S_OK) {
    if (Calculate(fem)) ReadResults(model, fem);
    // Support and load edits reach the mesh; a geometry edit leaves it
    // behind, and the analysis must then refuse it.
    LONG id;
    const int32_t node = model->m_nodes.begin()->first;
    const int32_t edge = model->m_edges.empty() ? 0 : model->m_edges.begin()->first;
    model->SetNodeSupport(node, -1, -1, -1, 0, 0, 0, &ok);
    BSTR lc = AnsiToBstr("fuzz");
    model->AddEdgeLoad(edge, lc, -1, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, &id, &ok);
    model->DeleteEdgeSupport(edge, &ok);
    if (Calculate(fem)) ReadResults(model, fem);
    model->DeleteLoadCase(lc, &ok);
    SysFreeString(lc);
    if (analysis & 0x80) {
      model->DeleteNode(node, &ok);  // refused when it would make the model invalid
      if (ok && !model->m_contours.empty()) Check(!Calculate(fem));
    }
    CheckMesh(mesh);
  }

  model->SetLinkedMesh(nullptr);
  fem->Release();
  mesh->Release();
  model->Release();
  return 0;
}
