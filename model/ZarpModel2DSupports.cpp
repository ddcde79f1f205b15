// Node and edge supports; every successful edit notifies the linked mesh.
#include "model/ModelResult.h"
#include "model/ZarpModel2D.h"

namespace {

// Copies the six stored flags to the six outputs in order, each through ToStored.
void WriteFlags(const bool (&flags)[6], VARIANT_BOOL* f1, VARIANT_BOOL* f2, VARIANT_BOOL* f3,
                VARIANT_BOOL* f4, VARIANT_BOOL* f5, VARIANT_BOOL* f6) {
  VARIANT_BOOL* out[6] = {f1, f2, f3, f4, f5, f6};
  for (int k = 0; k < 6; ++k) *out[k] = ToStored(flags[k]);
}

}  // namespace

HRESULT ZarpModel2D::SetNodeSupport(LONG node, VARIANT_BOOL f1, VARIANT_BOOL f2, VARIANT_BOOL f3,
                                    VARIANT_BOOL f4, VARIANT_BOOL f5, VARIANT_BOOL f6,
                                    VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  // Only an existing node can take a support; the failure path neither stores anything nor
  // notifies.
  if (!m_nodes.count(node)) return Answer(ok, false);
  NodeSupport s;
  const VARIANT_BOOL in[6] = {f1, f2, f3, f4, f5, f6};
  // Any nonzero VARIANT_BOOL counts as set, so VARIANT_TRUE (-1) and 1 both become true.
  for (int k = 0; k < 6; ++k) s.flags[k] = in[k] != 0;
  s.node = node;
  // A support already on this node is replaced as a whole, not merged flag by flag.
  m_nodeSupports[node] = s;
  // The linked mesh is notified only after the record is stored, so it reads the new support.
  NotifyMesh();
  return Answer(ok, true);
}

HRESULT ZarpModel2D::SetEdgeSupport(LONG edge, VARIANT_BOOL globalAxes, VARIANT_BOOL f1,
                                    VARIANT_BOOL f2, VARIANT_BOOL f3, VARIANT_BOOL f4,
                                    VARIANT_BOOL f5, VARIANT_BOOL f6, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  if (!m_edges.count(edge)) return Answer(ok, false);
  EdgeSupport s;
  const VARIANT_BOOL in[6] = {f1, f2, f3, f4, f5, f6};
  for (int k = 0; k < 6; ++k) s.flags[k] = in[k] != 0;
  s.edge = edge;
  // globalAxes is normalised the same way as the six flags.
  s.globalAxes = globalAxes != 0;
  m_edgeSupports[edge] = s;
  NotifyMesh();
  return Answer(ok, true);
}

HRESULT ZarpModel2D::GetNodeSupportCount(LONG* n) {
  if (AnyNull(n)) return S_FALSE;
  *n = static_cast<LONG>(m_nodeSupports.size());
  return S_OK;
}

HRESULT ZarpModel2D::GetEdgeSupportCount(LONG* n) {
  if (AnyNull(n)) return S_FALSE;
  *n = static_cast<LONG>(m_edgeSupports.size());
  return S_OK;
}

HRESULT ZarpModel2D::ResetNodeSupports() {
  m_nodeSupportCursor.Reset();
  return S_OK;
}

HRESULT ZarpModel2D::ResetEdgeSupports() {
  m_edgeSupportCursor.Reset();
  return S_OK;
}

HRESULT ZarpModel2D::NextNodeSupport(LONG* node, VARIANT_BOOL* f1, VARIANT_BOOL* f2,
                                     VARIANT_BOOL* f3, VARIANT_BOOL* f4, VARIANT_BOOL* f5,
                                     VARIANT_BOOL* f6, VARIANT_BOOL* ok) {
  // Every output, the eight flags and ids included, must be non-null before the cursor moves. A
  // rejected call therefore skips no entry.
  if (AnyNull(node, f1, f2, f3, f4, f5, f6, ok)) return S_FALSE;
  auto* entry = m_nodeSupportCursor.Next(m_nodeSupports);
  if (!entry) return Answer(ok, false);
  *node = entry->second.node;
  WriteFlags(entry->second.flags, f1, f2, f3, f4, f5, f6);
  return Answer(ok, true);
}

HRESULT ZarpModel2D::NextEdgeSupport(LONG* edge, VARIANT_BOOL* globalAxes, VARIANT_BOOL* f1,
                                     VARIANT_BOOL* f2, VARIANT_BOOL* f3, VARIANT_BOOL* f4,
                                     VARIANT_BOOL* f5, VARIANT_BOOL* f6, VARIANT_BOOL* ok) {
  if (AnyNull(edge, globalAxes, f1, f2, f3, f4, f5, f6, ok)) return S_FALSE;
  auto* entry = m_edgeSupportCursor.Next(m_edgeSupports);
  if (!entry) return Answer(ok, false);
  *edge = entry->second.edge;
  *globalAxes = ToStored(entry->second.globalAxes);
  WriteFlags(entry->second.flags, f1, f2, f3, f4, f5, f6);
  return Answer(ok, true);
}

HRESULT ZarpModel2D::GetNodeSupport(LONG node, VARIANT_BOOL* f1, VARIANT_BOOL* f2,
                                    VARIANT_BOOL* f3, VARIANT_BOOL* f4, VARIANT_BOOL* f5,
                                    VARIANT_BOOL* f6, VARIANT_BOOL* ok) {
  // Unlike NextNodeSupport, there is no node output, because the caller already names the node.
  if (AnyNull(f1, f2, f3, f4, f5, f6, ok)) return S_FALSE;
  auto it = m_nodeSupports.find(node);
  if (it == m_nodeSupports.end()) return Answer(ok, false);
  WriteFlags(it->second.flags, f1, f2, f3, f4, f5, f6);
  return Answer(ok, true);
}

HRESULT ZarpModel2D::GetEdgeSupport(LONG edge, VARIANT_BOOL* globalAxes, VARIANT_BOOL* f1,
                                    VARIANT_BOOL* f2, VARIANT_BOOL* f3, VARIANT_BOOL* f4,
                                    VARIANT_BOOL* f5, VARIANT_BOOL* f6, VARIANT_BOOL* ok) {
  if (AnyNull(globalAxes, f1, f2, f3, f4, f5, f6, ok)) return S_FALSE;
  auto it = m_edgeSupports.find(edge);
  if (it == m_edgeSupports.end()) return Answer(ok, false);
  *globalAxes = ToStored(it->second.globalAxes);
  WriteFlags(it->second.flags, f1, f2, f3, f4, f5, f6);
  return Answer(ok, true);
}

HRESULT ZarpModel2D::DeleteNodeSupport(LONG node, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  // When no support is erased, ok is false and the mesh is not notified.
  if (m_nodeSupports.erase(node) == 0) return Answer(ok, false);
  NotifyMesh();
  return Answer(ok, true);
}

HRESULT ZarpModel2D::DeleteEdgeSupport(LONG edge, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  // Same as for nodes: the mesh hears only of a deletion that happened.
  if (m_edgeSupports.erase(edge) == 0) return Answer(ok, false);
  NotifyMesh();
  return Answer(ok, true);
}
