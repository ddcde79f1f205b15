// Fuzz target over the mesh object's archive record: any bytes either load
// into a consistent mesh whose stored bytes load and store again unchanged,
// or are refused without changing the object.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "mesh/MeshArchiveRecord.h"
#include "mesh/ZarpMesh2D.h"
#include "platform/Archive.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

ZarpMesh2D* NewMesh() {
  CComObject<ZarpMesh2D>* p = nullptr;
  Check(CComObject<ZarpMesh2D>::CreateInstance(&p) == S_OK);
  p->AddRef();
  return p;
}

std::vector<uint8_t> Store(ZarpMesh2D* m) {
  auto ar = CArchive::ForStoring();
  Check(m->Serialize(ar.get()) == S_OK);
  return ar->Buffer();
}

HRESULT Load(ZarpMesh2D* m, std::vector<uint8_t> bytes) {
  auto ar = CArchive::ForLoading(std::move(bytes));
  return m->Serialize(ar.get());
}

// A small mesh the input is loaded over: a failed load must leave it as is.
MeshData Base() {
  MeshData d;
  d.nodeX = {0, 1, 0};
  d.nodeY = {0, 0, 1};
  d.elements = {{0, 1, 2}};
  d.elementCount = 1;
  d.edgeNodeLists[1] = {{0, 1}, 1.0};
  d.nodeSupports[2] = {};
  return d;
}

// Walks what a host and the analysis read after a load; none of it may crash.
void Exercise(ZarpMesh2D* m) {
  const MeshData& d = m->Mesh();
  LONG n, a, b, c, e;
  double x, y;
  for (LONG i = -1; i <= d.elementCount; ++i) m->GetElement(i, &n, &a, &b, &c, &e);
  for (LONG i = -1; i <= d.NodeCount(); ++i) m->GetNode(i, &x, &y);
  VARIANT_BOOL ok, f[6];
  LONG id;
  while (m->NextEdgeNodeList(&id, &ok) == S_OK) {
    m->GetEdgeNodeCount(id, &n);
    for (LONG i = -1; i <= n; ++i) m->GetEdgeNode(id, i, &a);
  }
  while (m->NextContourElementList(&id, &ok) == S_OK) {
    m->GetContourElementCount(id, &n);
    for (LONG i = -1; i <= n; ++i) m->GetContourElement(id, i, &a);
  }
  for (const auto& entry : d.nodeSupports) m->GetNodeSupport(entry.first, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &ok);
  m->FindNearestNode(0.5, 0.5);
  // Indices are followed only while the mesh has elements, as the analysis does.
  if (d.elementCount > 0) {
    for (const MeshLoadRecord& r : d.loadRecords) Check(d.elements[r.element].size() > static_cast<size_t>(r.localEdge));
    for (const auto& [edge, list] : d.edgeNodeLists)
      for (int node : list.nodes) Check(node < d.NodeCount());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZarpMesh2D* m = NewMesh();
  Check(m->ReplaceMesh(Base()).ok());
  const std::vector<uint8_t> before = Store(m);

  const std::vector<uint8_t> input(data, data + size);
  if (Load(m, input) == S_OK) {
    Check(CheckMeshData(m->Mesh()).ok());
    Exercise(m);
    const std::vector<uint8_t> stored = Store(m);
    ZarpMesh2D* again = NewMesh();
    Check(Load(again, stored) == S_OK);
    Check(Store(again) == stored);
    static_cast<IZarpMesh2D*>(again)->Release();
  } else {
    Check(Store(m) == before);
  }
  static_cast<IZarpMesh2D*>(m)->Release();
  return 0;
}
