// Construction, Clear, the mesh link and the point-by-point building of
// contours, holes and edges.
#include <algorithm>
#include <cmath>

#include "model/ModelResult.h"
#include "model/ZarpModel2D.h"

namespace {
// Absolute tolerance of node reuse, in model units (2^-23).
constexpr double kNodeReuseTolerance = 1.1920928955078125e-7;

bool ZeroLength(const ModelNode& a, const ModelNode& b) { return a.x == b.x && a.y == b.y; }
}  // namespace

ZarpModel2D::ZarpModel2D() { Clear(); }

ZarpModel2D::~ZarpModel2D() {
  if (m_linkedMesh) m_linkedMesh->Release();
}

void ZarpModel2D::ResetAllCursors() {
  m_nodeCursor.Reset();
  m_edgeCursor.Reset();
  m_contourCursor.Reset();
  m_holeCursor.Reset();
  m_loadCaseCursor.Reset();
  m_nodeSupportCursor.Reset();
  m_edgeSupportCursor.Reset();
  m_nodeLoadCursor.Reset();
  m_edgeLoadCursor.Reset();
  m_contourLoadCursor.Reset();
  m_nodeMeshSizeCursor.Reset();
  m_materialCursor.Reset();
  m_sectionCursor.Reset();
  m_edgeAssignmentCursor.Reset();
}

HRESULT ZarpModel2D::Clear() {
  m_nextNodeId = m_nextEdgeId = m_nextContourId = m_nextHoleId = m_nextLoadId = 1;
  m_buildState = 0;
  ++m_geometryStamp;
  BoundaryChanged();
  m_nodes.clear();
  m_edges.clear();
  m_contours.clear();
  m_holes.clear();
  m_loadCases.clear();
  m_nodeSupports.clear();
  m_edgeSupports.clear();
  m_nodeLoads.clear();
  m_edgeLoads.clear();
  m_contourLoads.clear();
  m_nodeMeshSizes.clear();
  m_contourMaterials.clear();
  m_contourThicknesses.clear();
  m_materials.clear();
  m_sections.clear();
  m_edgeAssignments.clear();
  ResetAllCursors();
  return S_OK;
}

HRESULT ZarpModel2D::SetLinkedMesh(IZarpMesh2D* mesh) {
  if (mesh) mesh->AddRef();
  IZarpMesh2D* old = m_linkedMesh;
  m_linkedMesh = mesh;
  if (old) old->Release();
  return S_OK;
}

void ZarpModel2D::NotifyMesh() {
  if (m_linkedMesh) m_linkedMesh->UpdateMeshAttributes();
}

namespace {

constexpr double kNodeCell = 9.5367431640625e-7;  // 2^-20

// The cell index of a coordinate, clamped so that any finite value maps to
// a valid integer (coordinates beyond 2^40 share the outermost cells).
int64_t CellOf(double v) {
  const double c = std::floor(v / kNodeCell);
  return static_cast<int64_t>(std::clamp(c, -1099511627776.0 * 1048576.0, 1099511627776.0 * 1048576.0));
}

uint64_t CellKey(int64_t cx, int64_t cy) {
  return static_cast<uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(cy);
}

}  // namespace

// The node with the lowest id within the reuse tolerance of (x, y).
int32_t ZarpModel2D::FindNodeAt(double x, double y) const {
  NodeCache& c = m_nodeCache;
  if (c.stamp != m_geometryStamp) {
    c.stamp = m_geometryStamp;
    c.indexedUpTo = 0;
    c.cells.clear();
  }
  for (auto it = m_nodes.upper_bound(c.indexedUpTo); it != m_nodes.end(); ++it) {
    c.cells[CellKey(CellOf(it->second.x), CellOf(it->second.y))].push_back(it->first);
    c.indexedUpTo = it->first;
  }
  int32_t best = -1;
  const int64_t cx = CellOf(x), cy = CellOf(y);
  for (int64_t i = cx - 1; i <= cx + 1; ++i)
    for (int64_t j = cy - 1; j <= cy + 1; ++j) {
      auto cell = c.cells.find(CellKey(i, j));
      if (cell == c.cells.end()) continue;
      for (int32_t id : cell->second) {
        auto n = m_nodes.find(id);
        if (n != m_nodes.end() && std::fabs(n->second.x - x) < kNodeReuseTolerance &&
            std::fabs(n->second.y - y) < kNodeReuseTolerance && (best == -1 || id < best))
          best = id;
      }
    }
  return best;
}

int32_t ZarpModel2D::FindEdgeBetween(int32_t a, int32_t b) const {
  for (const auto& [id, e] : m_edges)
    if ((e.node1 == a && e.node2 == b) || (e.node1 == b && e.node2 == a)) return id;
  return -1;
}

bool ZarpModel2D::IsFigureUnderConstruction(bool isHole, int32_t id) const {
  return isHole ? (m_buildState == 2 && id == m_nextHoleId)
                : (m_buildState == 1 && id == m_nextContourId);
}

HRESULT ZarpModel2D::BeginContour(VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  if (m_buildState != 0 || !IdsLeft(m_nextContourId)) return Answer(ok, false);
  m_buildState = 1;
  BoundaryChanged();
  ModelContour c;
  c.id = m_nextContourId;
  m_contours[c.id] = c;
  return Answer(ok, true);
}

HRESULT ZarpModel2D::BeginHole(VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  if (m_buildState != 0 || m_contours.empty() || !IdsLeft(m_nextHoleId))
    return Answer(ok, false);
  m_buildState = 2;
  BoundaryChanged();
  ModelContour h;
  h.id = m_nextHoleId;
  m_holes[h.id] = h;
  return Answer(ok, true);
}

HRESULT ZarpModel2D::AddContourPoint(double x, double y, LONG* nodeId) {
  if (AnyNull(nodeId)) return S_FALSE;
  *nodeId = -1;
  if (!AllFinite(x, y) || !IsInsideModel(x, y)) return S_FALSE;
  // The step may need a new node id and, while a figure is open, a new edge id.
  if (!IdsLeft(m_nextNodeId) || (m_buildState != 0 && !IdsLeft(m_nextEdgeId))) return S_FALSE;

  int32_t n = FindNodeAt(x, y);
  const bool created = n == -1;
  if (created) {
    ModelNode node;
    node.x = x;
    node.y = y;
    node.id = m_nextNodeId++;
    n = node.id;
    m_nodes[n] = node;
    ++m_recordsStamp;
  }
  if (m_buildState == 0) {
    *nodeId = n;
    return S_OK;
  }

  const int kind = m_buildState;
  auto& figures = kind == 1 ? m_contours : m_holes;
  auto fit = figures.find(kind == 1 ? m_nextContourId : m_nextHoleId);
  if (fit == figures.end()) {  // the figure was removed under the build
    m_buildState = 0;
    *nodeId = n;
    return S_OK;
  }
  ModelContour& f = fit->second;
  // The previous point again: its node, and no edge of zero length.
  if (!f.nodeIds.empty() && f.nodeIds.back() == n) {
    *nodeId = n;
    return S_OK;
  }
  f.nodeIds.push_back(n);
  m_nodes[n].useCount++;
  if (f.nodeIds.size() == 1) {
    *nodeId = n;
    return S_OK;
  }

  const int32_t p = f.nodeIds[f.nodeIds.size() - 2];
  const int32_t e = created ? -1 : FindEdgeBetween(p, n);  // a new node has no edges yet
  ModelEdge candidate;
  if (e != -1) {
    candidate = m_edges[e];
  } else {
    candidate.node1 = p;
    candidate.node2 = n;
    candidate.id = m_nextEdgeId;
  }

  if (ValidateNewEdge(candidate, kind) || NewEdgePinchConflict(f, &candidate, false)) {
    f.nodeIds.pop_back();
    if (created) {
      m_nodes.erase(n);
      --m_nextNodeId;
      ++m_geometryStamp;  // the id comes back: no index may keep it
    } else {
      m_nodes[n].useCount--;
    }
    return S_FALSE;
  }

  f.edgeIds.push_back(candidate.id);
  if (e != -1) {
    m_edges[e].useCount++;
    BoundaryChanged();  // a free edge may have joined the figure
  } else {
    candidate.useCount = 1;
    m_edges[candidate.id] = candidate;
    ++m_nextEdgeId;
  }
  *nodeId = n;
  return S_OK;
}

namespace {

// Closes the figure with an edge from its last node to its first; answers
// false when the closing edge is refused or the figure has fewer than three
// nodes. A figure whose last node is its first (the host repeated the first
// point) is already closed by the edge into that node: the repeated entry is
// dropped instead of adding an edge of zero length. `pinch(candidate)` tells
// whether the passes of the figure's first and last node conflict once it is
// closed (by the candidate edge, or already when null).
template <class Model, class Validator, class Pinch>
bool CloseFigure(Model& m, ModelContour& f, int kind, Validator refuse, Pinch pinch) {
  if (f.nodeIds.size() < 2 || f.edgeIds.size() + 1 != f.nodeIds.size()) return false;
  if (f.nodeIds.back() == f.nodeIds.front()) {
    f.nodeIds.pop_back();
    m.m_nodes[f.nodeIds.front()].useCount--;
    return f.nodeIds.size() > 2 && !pinch(nullptr);
  }
  if (f.nodeIds.size() < 3) return false;
  const int32_t last = f.nodeIds.back(), first = f.nodeIds.front();
  int32_t e = -1;
  for (const auto& [id, edge] : m.m_edges)
    if ((edge.node1 == last && edge.node2 == first) || (edge.node1 == first && edge.node2 == last)) {
      e = id;
      break;
    }
  ModelEdge candidate;
  if (e != -1) {
    candidate = m.m_edges[e];
  } else {
    if (!IdsLeft(m.m_nextEdgeId)) return false;
    candidate.node1 = last;
    candidate.node2 = first;
    candidate.id = m.m_nextEdgeId;
  }
  if (refuse(candidate, kind) || pinch(&candidate)) return false;
  f.edgeIds.push_back(candidate.id);
  if (e != -1) {
    m.m_edges[e].useCount++;
  } else {
    candidate.useCount = 1;
    m.m_edges[candidate.id] = candidate;
    ++m.m_nextEdgeId;
  }
  return true;
}

}  // namespace

HRESULT ZarpModel2D::EndContour(LONG* id) {
  if (AnyNull(id)) return S_FALSE;
  *id = -1;
  if (m_buildState != 1) return S_FALSE;
  m_buildState = 0;
  const int32_t cid = m_nextContourId;
  auto it = m_contours.find(cid);
  if (it == m_contours.end()) return S_FALSE;
  ModelContour& f = it->second;
  const bool closed =
      CloseFigure(*this, f, 1,
                  [this](const ModelEdge& e, int kind) { return ValidateNewEdge(e, kind); },
                  [this, &f](const ModelEdge* e) { return NewEdgePinchConflict(f, e, true); });
  BoundaryChanged();  // the figure is closed (or goes) and a build ended
  if (!closed) {
    RemoveContourRecord(cid);
    return S_FALSE;
  }
  ++m_nextContourId;
  *id = cid;
  return S_OK;
}

HRESULT ZarpModel2D::EndHole(LONG* id) {
  if (AnyNull(id)) return S_FALSE;
  *id = -1;
  if (m_buildState != 2) return S_FALSE;
  if (m_contours.empty()) {
    *id = 0;
    return S_FALSE;
  }
  m_buildState = 0;
  const int32_t hid = m_nextHoleId;
  auto it = m_holes.find(hid);
  if (it == m_holes.end()) return S_FALSE;
  ModelContour& h = it->second;
  const bool closed =
      CloseFigure(*this, h, 2,
                  [this](const ModelEdge& e, int kind) { return ValidateNewEdge(e, kind); },
                  [this, &h](const ModelEdge* e) { return NewEdgePinchConflict(h, e, true); });
  BoundaryChanged();  // the figure is closed (or goes) and a build ended
  if (!closed) {
    RemoveHoleRecord(hid);
    return S_FALSE;
  }
  DeleteNodesInsideHole(hid);
  ++m_nextHoleId;
  *id = hid;
  return S_OK;
}

HRESULT ZarpModel2D::AddEdge(LONG node1, LONG node2, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  if (!m_nodes.count(node1) || !m_nodes.count(node2) || FindEdgeBetween(node1, node2) != -1 ||
      !IdsLeft(m_nextEdgeId) || ZeroLength(m_nodes.at(node1), m_nodes.at(node2)))
    return Answer(ok, false);
  ModelEdge e;
  e.node1 = node1;
  e.node2 = node2;
  e.id = m_nextEdgeId++;
  m_edges[e.id] = e;
  BoundaryChanged();
  return Answer(ok, true);
}

HRESULT ZarpModel2D::AddEdgeChecked(LONG node1, LONG node2, LONG* edge) {
  if (AnyNull(edge)) return S_FALSE;
  *edge = -1;
  if (!m_nodes.count(node1) || !m_nodes.count(node2)) return S_FALSE;
  const int32_t found = FindEdgeBetween(node1, node2);
  if (found != -1) {
    // Found only: raising its use count would keep the edge from ever being
    // removed, since no contour or hole list would release that use.
    *edge = found;
    return S_OK;
  }
  if (!IdsLeft(m_nextEdgeId) || ZeroLength(m_nodes.at(node1), m_nodes.at(node2))) return S_FALSE;
  ModelEdge e;
  e.node1 = node1;
  e.node2 = node2;
  e.id = m_nextEdgeId;
  m_edges[e.id] = e;
  BoundaryChanged();
  if (!IsModelValid()) {
    m_edges.erase(e.id);
    return S_FALSE;
  }
  ++m_nextEdgeId;
  *edge = e.id;
  return S_OK;
}

HRESULT ZarpModel2D::FindEdge(LONG node1, LONG node2, LONG* edge) {
  if (AnyNull(edge)) return S_FALSE;
  *edge = FindEdgeBetween(node1, node2);
  return S_OK;
}
