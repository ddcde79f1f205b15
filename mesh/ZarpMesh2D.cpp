/*
 * Every COM method takes the process-wide run lock, rejects null out pointers with E_POINTER
 * before writing anything, and then reads or writes the single MeshData record mesh_. The calls
 * that replace or empty the nodes and elements are ReplaceMesh, Clear and a successful archive
 * load. Each of them advances revision_, drops meshedGeometry_ and rewinds both list cursors, so
 * that readers and the Next… walks start again. The model link keeps the one reference that
 * QueryInterface adds, and that reference is released on relink and in the destructor. Serialize
 * and UpdateMeshAttributes run their work through ComBoundary so no C++ exception leaves them.
 */
#include "mesh/ZarpMesh2D.h"

#include <cmath>
#include <utility>

#include "mesh/MeshArchiveRecord.h"
#include "mesh/MeshAttributes.h"
#include "mesh/engines/MeshPipelineState.h"
#include "model/ComBoundary.h"
#include "model/ZarpModel2D.h"
#include "platform/RunLock.h"

namespace {

// Converts to the COM boolean convention, -1 for true and 0 for false; get_UseNodeMeshSizes
// deliberately does not use it.
VARIANT_BOOL Flag(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace

ZarpMesh2D::~ZarpMesh2D() {
  // Drops the reference that SetModel kept from QueryInterface.
  if (model_ != nullptr) model_->Release();
}

// Puts both map walks back at their first entry, so a walk never continues through maps whose
// contents have just been replaced.
void ZarpMesh2D::RewindCursors() {
  contourListCursor_.Reset();
  edgeListCursor_.Reset();
}

MeshDataError ZarpMesh2D::ReplaceMesh(MeshData mesh) {
  const RunLock run;
  // The check runs before any member changes, so a refused record leaves the mesh, revision and
  // cursors exactly as they were.
  const MeshDataError check = CheckMeshData(mesh);
  if (!check.ok()) return check;
  mesh_ = std::move(mesh);
  // The revision advances only after the new record is in place, so a reader that sees the new
  // revision also sees the new nodes.
  ++revision_;
  meshedGeometry_.reset();
  RewindCursors();
  return {};
}

HRESULT ZarpMesh2D::Serialize(CArchive* archive) {
  const RunLock run;
  if (archive == nullptr) return E_POINTER;
  // The lambda's result becomes the method's result; S_FALSE is the answer ComBoundary is given
  // for the case where the lambda does not complete.
  return ComBoundary(S_FALSE, [&] {
    if (archive->IsStoring()) {
      StoreMeshRecord(*archive, mesh_);
      return S_OK;
    }
    // The revision, geometry digest and cursors are touched only after a load succeeds, so a
    // refused archive leaves them as they were.
    if (!LoadMeshRecord(*archive, mesh_).ok()) return S_FALSE;
    ++revision_;
    meshedGeometry_.reset();
    RewindCursors();
    return S_OK;
  });
}

HRESULT ZarpMesh2D::SetModel(IZarpModel2D* model) {
  const RunLock run;
  ZarpModel2D* own = nullptr;
  if (model != nullptr) {
    void* found = nullptr;
    // A failed query and a null result are both refused before model_ is touched, so the existing
    // link survives.
    if (FAILED(model->QueryInterface(IID_ZarpModel2DObject, &found)) || found == nullptr) return S_FALSE;
    own = static_cast<ZarpModel2D*>(found);  // the reference QueryInterface added is kept
  }
  // The new reference is stored before the old one is released. Relinking the same model therefore
  // adds one reference and drops one, and its count never reaches zero in between.
  ZarpModel2D* old = model_;
  model_ = own;
  if (old != nullptr) old->Release();
  return S_OK;
}

HRESULT ZarpMesh2D::Clear() {
  const RunLock run;
  // elementCount is stored apart from the elements vector, so it is reset on its own.
  mesh_.elementCount = 0;
  mesh_.elements.clear();
  mesh_.nodeX.clear();
  mesh_.nodeY.clear();
  ++revision_;
  meshedGeometry_.reset();
  RewindCursors();
  return S_OK;
}

HRESULT ZarpMesh2D::GetNodeCount(LONG* n) {
  const RunLock run;
  if (n == nullptr) return E_POINTER;
  *n = mesh_.NodeCount();
  return S_OK;
}

HRESULT ZarpMesh2D::GetElementCount(LONG* n) {
  const RunLock run;
  if (n == nullptr) return E_POINTER;
  *n = mesh_.elementCount;
  return S_OK;
}

HRESULT ZarpMesh2D::GetNode(LONG index, double* x, double* y) {
  const RunLock run;
  if (x == nullptr || y == nullptr) return E_POINTER;
  // The bound is the node count, and nothing is written for an index out of range.
  if (index < 0 || index >= mesh_.NodeCount()) return S_FALSE;
  *x = mesh_.nodeX[static_cast<std::size_t>(index)];
  *y = mesh_.nodeY[static_cast<std::size_t>(index)];
  return S_OK;
}

HRESULT ZarpMesh2D::GetElement(LONG index, LONG* isQuad, LONG* n1, LONG* n2, LONG* n3, LONG* n4) {
  const RunLock run;
  if (isQuad == nullptr || n1 == nullptr || n2 == nullptr || n3 == nullptr || n4 == nullptr) return E_POINTER;
  // The bound is the vector's size, not elementCount, so indexing elements stays within the
  // vector.
  if (index < 0 || static_cast<std::size_t>(index) >= mesh_.elements.size()) return S_FALSE;
  const std::vector<int>& e = mesh_.elements[static_cast<std::size_t>(index)];
  if (e.size() < 3) return S_FALSE;  // not reachable through a consistent mesh
  // Any size other than 3 counts as a quadrilateral, and only the first four nodes are read. For
  // example, {4,7,9,2} gives isQuad 1 and n4 = 2.
  const bool quad = e.size() != 3;
  *isQuad = quad ? 1 : 0;
  *n1 = e[0];
  *n2 = e[1];
  *n3 = e[2];
  if (quad) *n4 = e[3];
  return S_OK;
}

HRESULT ZarpMesh2D::get_UseNodeMeshSizes(VARIANT_BOOL* on) {
  const RunLock run;
  if (on == nullptr) return E_POINTER;
  *on = mesh_.useNodeMeshSizes ? 1 : 0;
  return S_OK;
}

HRESULT ZarpMesh2D::put_UseNodeMeshSizes(VARIANT_BOOL on) {
  const RunLock run;
  // Any non-zero value is stored as true, so VARIANT_TRUE (-1) and 1 both turn sizes on.
  mesh_.useNodeMeshSizes = on != 0;
  return S_OK;
}

HRESULT ZarpMesh2D::UpdateMeshAttributes() {
  const RunLock run;
  // The attributes need both elements and a model. For example, right after Clear elementCount is
  // 0, so the call answers S_FALSE.
  if (mesh_.elementCount == 0 || model_ == nullptr) return S_FALSE;
  return ComBoundary(S_FALSE, [&] {
    // The set is built into a local first, and the three maps are moved in only after it
    // completes. If building throws, mesh_ keeps its earlier attributes.
    MeshAttributeSet a = BuildMeshAttributes(*model_, mesh_);
    mesh_.nodeSupports = std::move(a.nodeSupports);
    mesh_.nodeDirections = std::move(a.nodeDirections);
    mesh_.loadRecords = std::move(a.loadRecords);
    return S_OK;
  });
}

HRESULT ZarpMesh2D::GetContourElementListCount(LONG* n) {
  const RunLock run;
  if (n == nullptr) return E_POINTER;
  *n = static_cast<LONG>(mesh_.contourElementLists.size());
  return S_OK;
}

HRESULT ZarpMesh2D::GetContourElementCount(LONG contour, LONG* n) {
  const RunLock run;
  if (n == nullptr) return E_POINTER;
  *n = 0;
  // *n was zeroed first, so an id without a list still reads 0.
  const auto it = mesh_.contourElementLists.find(contour);
  if (it == mesh_.contourElementLists.end()) return S_FALSE;
  *n = static_cast<LONG>(it->second.size());
  return S_OK;
}

HRESULT ZarpMesh2D::GetContourElement(LONG contour, LONG position, LONG* element) {
  const RunLock run;
  if (element == nullptr) return E_POINTER;
  *element = 0;
  const auto it = mesh_.contourElementLists.find(contour);
  // The position is tested for a negative value before the cast, so -1 does not become a huge
  // unsigned index.
  if (it == mesh_.contourElementLists.end() || position < 0 ||
      static_cast<std::size_t>(position) >= it->second.size())
    return S_FALSE;
  *element = it->second[static_cast<std::size_t>(position)];
  return S_OK;
}

HRESULT ZarpMesh2D::GetEdgeNodeListCount(LONG* n) {
  const RunLock run;
  if (n == nullptr) return E_POINTER;
  *n = static_cast<LONG>(mesh_.edgeNodeLists.size());
  return S_OK;
}

HRESULT ZarpMesh2D::GetEdgeNodeCount(LONG edge, LONG* n) {
  const RunLock run;
  if (n == nullptr) return E_POINTER;
  *n = 0;
  // Keys are the model's edge ids, not positions; the caller gets ids from NextEdgeNodeList.
  const auto it = mesh_.edgeNodeLists.find(edge);
  if (it == mesh_.edgeNodeLists.end()) return S_FALSE;
  *n = static_cast<LONG>(it->second.nodes.size());
  return S_OK;
}

HRESULT ZarpMesh2D::GetEdgeNode(LONG edge, LONG position, LONG* node) {
  const RunLock run;
  if (node == nullptr) return E_POINTER;
  *node = 0;
  const auto it = mesh_.edgeNodeLists.find(edge);
  if (it == mesh_.edgeNodeLists.end() || position < 0 ||
      static_cast<std::size_t>(position) >= it->second.nodes.size())
    return S_FALSE;
  *node = it->second.nodes[static_cast<std::size_t>(position)];
  return S_OK;
}

HRESULT ZarpMesh2D::get_BoundarySpacing(double* spacing) {
  const RunLock run;
  if (spacing == nullptr) return E_POINTER;
  *spacing = mesh_.boundarySpacing;
  return S_OK;
}

HRESULT ZarpMesh2D::put_BoundarySpacing(double spacing) {
  const RunLock run;
  // Only the magnitude is kept. For example, -0.5 is stored as 0.5.
  mesh_.boundarySpacing = std::fabs(spacing);
  return S_OK;
}

HRESULT ZarpMesh2D::ResetContourElementLists() {
  const RunLock run;
  // Only the contour walk restarts; the edge walk keeps its place.
  contourListCursor_.Reset();
  return S_OK;
}

HRESULT ZarpMesh2D::ResetEdgeNodeLists() {
  const RunLock run;
  edgeListCursor_.Reset();
  return S_OK;
}

HRESULT ZarpMesh2D::NextContourElementList(LONG* contour, VARIANT_BOOL* ok) {
  const RunLock run;
  if (contour == nullptr || ok == nullptr) return E_POINTER;
  // Next hands back a pointer to the next map entry, or null once the walk has passed the last
  // one.
  const auto* entry = contourListCursor_.Next(mesh_.contourElementLists);
  *ok = Flag(entry != nullptr);
  if (entry == nullptr) return S_FALSE;
  *contour = entry->first;
  return S_OK;
}

HRESULT ZarpMesh2D::NextEdgeNodeList(LONG* edge, VARIANT_BOOL* ok) {
  const RunLock run;
  if (edge == nullptr || ok == nullptr) return E_POINTER;
  const auto* entry = edgeListCursor_.Next(mesh_.edgeNodeLists);
  *ok = Flag(entry != nullptr);
  if (entry == nullptr) return S_FALSE;
  *edge = entry->first;
  return S_OK;
}

HRESULT ZarpMesh2D::get_ElementType(LONG* type) {
  const RunLock run;
  if (type == nullptr) return E_POINTER;
  *type = mesh_.elementType;
  return S_OK;
}

HRESULT ZarpMesh2D::put_ElementType(LONG type) {
  const RunLock run;
  // The value is stored unchecked.
  mesh_.elementType = type;
  return S_OK;
}

HRESULT ZarpMesh2D::get_ElementSize(double* size) {
  const RunLock run;
  if (size == nullptr) return E_POINTER;
  *size = mesh_.elementSize;
  return S_OK;
}

HRESULT ZarpMesh2D::put_ElementSize(double size) {
  const RunLock run;
  // The value is stored unchecked; a meshing run is the only place it is validated.
  mesh_.elementSize = size;
  return S_OK;
}

HRESULT ZarpMesh2D::GetNodeSupport(LONG node, VARIANT_BOOL* f1, VARIANT_BOOL* f2, VARIANT_BOOL* f3,
                                   VARIANT_BOOL* f4, VARIANT_BOOL* f5, VARIANT_BOOL* f6, VARIANT_BOOL* found) {
  const RunLock run;
  if (!f1 || !f2 || !f3 || !f4 || !f5 || !f6 || !found) return E_POINTER;
  // Supports are keyed by mesh node index.
  const auto it = mesh_.nodeSupports.find(node);
  if (it == mesh_.nodeSupports.end()) {
    *found = VARIANT_FALSE;
    return S_OK;
  }
  // Gathering the six pointers into an array lets one loop write flags[0]..flags[5] in order.
  VARIANT_BOOL* out[6] = {f1, f2, f3, f4, f5, f6};
  for (int k = 0; k < 6; ++k) *out[k] = Flag(it->second.flags[k]);
  *found = VARIANT_TRUE;
  return S_OK;
}

HRESULT ZarpMesh2D::GetMeshNodeOfModelNode(LONG modelNode, LONG* meshNode) {
  const RunLock run;
  if (meshNode == nullptr) return E_POINTER;
  *meshNode = -1;
  if (model_ == nullptr) return S_OK;
  const auto it = model_->m_nodes.find(modelNode);
  // The value is the index the last meshing wrote into the model node, which may itself be -1.
  if (it != model_->m_nodes.end()) *meshNode = it->second.meshIndex;
  return S_OK;
}
