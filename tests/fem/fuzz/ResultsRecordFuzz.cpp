// Fuzz target over the analysis results record: any bytes either load into
// results that store back and reload to the same bytes, or fail without
// changing the results already held; every query over what loaded stays
// within the results and answers finite numbers, and what is held after the
// queries stores into a record that loads back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fem/coreFemFactory.h"
#include "mesh/ZarpMesh2D.h"
#include "model/ZarpModel2D.h"
#include "platform/Archive.h"
#include "platform/Bstr.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<uint8_t> Store(const coreFemFactory& f) {
  auto ar = CArchive::ForStoring();
  f.Store(*ar);
  return ar->Buffer();
}

bool Load(coreFemFactory& f, const std::vector<uint8_t>& bytes) {
  auto ar = CArchive::ForLoading(bytes);
  return f.Load(*ar);
}

// A model with cases "A" (number 0) and "B" (number 1) and a mesh of six
// nodes, built once; the queries read both.
struct Links {
  ZarpModel2D* model = new ZarpModel2D;
  CComObject<ZarpMesh2D>* mesh = nullptr;
  Links() {
    model->AddRef();
    VARIANT_BOOL ok;
    for (const char* name : {"A", "B"}) {
      BSTR s = AnsiToBstr(name);
      model->AddLoadCase(s, &ok);
      SysFreeString(s);
    }
    int32_t number = 0;
    for (auto& [name, c] : model->m_loadCases) c.id = number++;
    CComObject<ZarpMesh2D>::CreateInstance(&mesh);
    static_cast<IZarpMesh2D*>(mesh)->AddRef();
    MeshData d;
    d.nodeX = {0, 1, 2, 0, 1, 2};
    d.nodeY = {0, 0, 0, 1, 1, 1};
    d.elements = {{0, 1, 4, 3}, {1, 2, 5, 4}};
    d.elementCount = 2;
    mesh->ReplaceMesh(d);
  }
};

// A held state the input is loaded over: a failed load must leave it as is.
const std::vector<uint8_t>& Base() {
  static const std::vector<uint8_t> bytes = [] {
    auto ar = CArchive::ForStoring();
    const int32_t head[] = {3, 0, 2, 3, 0, 1, 12};
    for (int32_t v : head) *ar << v;
    for (int i = 0; i < 12; ++i) *ar << 0.25 * i;
    *ar << int32_t{1} << int32_t{18};
    for (int i = 0; i < 18; ++i) *ar << -0.5 * i;
    *ar << int32_t{1} << int32_t{1} << int32_t{0} << int32_t{2} << 1.0 << 2.0;
    *ar << int32_t{1} << int32_t{0} << int32_t{0};
    return ar->Buffer();
  }();
  return bytes;
}

void Exercise(coreFemFactory& f) {
  const int32_t nodes = f.GetNodeCount();
  for (const char* name : {"A", "B", "C"}) {
    const CString c(name);
    for (int32_t node = -1; node <= nodes; ++node)
      for (int32_t k = -1; k <= 8; ++k) {
        double v = 0.0;
        int32_t n = 0;
        f.GetDisplacement(c, node, k, v);
        Check(std::isfinite(v));
        f.GetStress(c, node, k, v);
        Check(std::isfinite(v));
        f.GetReactionAtNode(c, node, k, v);
        Check(std::isfinite(v));
        f.GetReactionByIndex(c, node, k, n, v);
        Check(std::isfinite(v));
        Check(std::isfinite(f.GetReaction(node, node, k)));
      }
    if (f.SelectReactionLoadCase(c)) {
      int32_t n = 0;
      double v = 0.0;
      for (int guard = 0; guard < 100000 && f.NextReaction(0, n, v); ++guard) Check(std::isfinite(v));
    }
    for (int32_t edge = -1; edge < 4; ++edge)
      for (int32_t code : {3, 4, 8, 70000}) {
        std::vector<double> s, v;
        if (f.GetLineDiagram(c, edge, code, s, v)) {
          Check(s.size() == v.size());
          for (size_t i = 0; i < s.size(); ++i) Check(std::isfinite(s[i]) && std::isfinite(v[i]));
        }
      }
  }
  f.GetSupportedNodeCount();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Links links;
  coreFemFactory f;
  f.SetModel(links.model);
  f.SetMesh(links.mesh);
  Check(Load(f, Base()));
  const std::vector<uint8_t> before = Store(f);
  const std::vector<uint8_t> input(data, data + size);
  if (!Load(f, input)) {
    Check(Store(f) == before);
  } else {
    const std::vector<uint8_t> stored = Store(f);
    coreFemFactory g;
    Check(Load(g, stored));
    Check(Store(g) == stored);
  }
  Exercise(f);
  // The queries keep or drop what loaded (results that do not fit the mesh
  // go); what is held then still stores into a record that loads back.
  const std::vector<uint8_t> after = Store(f);
  coreFemFactory h;
  Check(Load(h, after));
  Check(Store(h) == after);
  return 0;
}
