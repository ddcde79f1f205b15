// Counts, getters, existence tests, iteration of the geometry, node mesh
// sizes, the small geometric queries and the digest of the geometry.
#include <cstring>

#include "model/ModelResult.h"
#include "model/ZarpModel2D.h"
#include "model/coreGeometry.h"

namespace {

// Shared by every Get...Count below; the map size is narrowed to LONG.
template <class Map>
HRESULT Count(const Map& m, LONG* n) {
  if (AnyNull(n)) return S_FALSE;
  *n = static_cast<LONG>(m.size());
  return S_OK;
}

// Reports presence through exists and returns S_OK whether or not the id is found.
template <class Map>
HRESULT Exists(const Map& m, LONG id, VARIANT_BOOL* exists) {
  if (AnyNull(exists)) return S_FALSE;
  *exists = ToFlag(m.count(id) != 0);
  return S_OK;
}

// Serves contours and holes alike. It reports the lengths of the figure's node and edge lists,
// which differ for an open figure that has fewer edges than nodes.
HRESULT FigureInfo(const std::map<int32_t, ModelContour>& m, LONG id, LONG* nodeCount,
                   LONG* edgeCount, VARIANT_BOOL* ok) {
  if (AnyNull(nodeCount, edgeCount, ok)) return S_FALSE;
  auto it = m.find(id);
  if (it == m.end()) return Answer(ok, false);
  *nodeCount = static_cast<LONG>(it->second.nodeIds.size());
  *edgeCount = static_cast<LONG>(it->second.edgeIds.size());
  return Answer(ok, true);
}

// edges selects the edge list, else the node list. i is zero-based and checked at both ends: a
// figure of 4 nodes answers false for i = 4 or i = -1.
HRESULT FigureItem(const std::map<int32_t, ModelContour>& m, LONG id, LONG i, bool edges,
                   LONG* out, VARIANT_BOOL* ok) {
  if (AnyNull(out, ok)) return S_FALSE;
  auto it = m.find(id);
  if (it == m.end()) return Answer(ok, false);
  const auto& list = edges ? it->second.edgeIds : it->second.nodeIds;
  if (i < 0 || static_cast<size_t>(i) >= list.size()) return Answer(ok, false);
  *out = list[i];
  return Answer(ok, true);
}

// The common step of every Next... id walk: the cursor yields one map entry per call, and only its
// key is returned.
template <class Map, class Cursor>
HRESULT NextId(Map& m, Cursor& c, LONG* id, VARIANT_BOOL* ok) {
  if (AnyNull(id, ok)) return S_FALSE;
  auto* entry = c.Next(m);
  if (!entry) return Answer(ok, false);
  *id = entry->first;
  return Answer(ok, true);
}

}  // namespace

HRESULT ZarpModel2D::GetContourCount(LONG* n) { return Count(m_contours, n); }
HRESULT ZarpModel2D::GetHoleCount(LONG* n) { return Count(m_holes, n); }
HRESULT ZarpModel2D::GetEdgeCount(LONG* n) { return Count(m_edges, n); }
HRESULT ZarpModel2D::GetNodeCount(LONG* n) { return Count(m_nodes, n); }
HRESULT ZarpModel2D::GetNodeMeshSizeCount(LONG* n) { return Count(m_nodeMeshSizes, n); }

HRESULT ZarpModel2D::GetNode(LONG node, double* x, double* y, VARIANT_BOOL* ok) {
  if (AnyNull(x, y, ok)) return S_FALSE;
  auto it = m_nodes.find(node);
  if (it == m_nodes.end()) return Answer(ok, false);
  *x = it->second.x;
  *y = it->second.y;
  return Answer(ok, true);
}

HRESULT ZarpModel2D::GetEdge(LONG edge, LONG* node1, LONG* node2, VARIANT_BOOL* isArc,
                             VARIANT_BOOL* ok) {
  if (AnyNull(node1, node2, isArc, ok)) return S_FALSE;
  auto it = m_edges.find(edge);
  if (it == m_edges.end()) return Answer(ok, false);
  *node1 = it->second.node1;
  *node2 = it->second.node2;
  *isArc = ToStored(it->second.isArc);
  return Answer(ok, true);
}

HRESULT ZarpModel2D::GetContour(LONG contour, LONG* nodeCount, LONG* edgeCount, VARIANT_BOOL* ok) {
  return FigureInfo(m_contours, contour, nodeCount, edgeCount, ok);
}
HRESULT ZarpModel2D::GetContourNode(LONG contour, LONG i, LONG* node, VARIANT_BOOL* ok) {
  return FigureItem(m_contours, contour, i, false, node, ok);
}
HRESULT ZarpModel2D::GetContourEdge(LONG contour, LONG i, LONG* edge, VARIANT_BOOL* ok) {
  return FigureItem(m_contours, contour, i, true, edge, ok);
}
HRESULT ZarpModel2D::GetHole(LONG hole, LONG* nodeCount, LONG* edgeCount, VARIANT_BOOL* ok) {
  return FigureInfo(m_holes, hole, nodeCount, edgeCount, ok);
}
HRESULT ZarpModel2D::GetHoleNode(LONG hole, LONG i, LONG* node, VARIANT_BOOL* ok) {
  return FigureItem(m_holes, hole, i, false, node, ok);
}
HRESULT ZarpModel2D::GetHoleEdge(LONG hole, LONG i, LONG* edge, VARIANT_BOOL* ok) {
  return FigureItem(m_holes, hole, i, true, edge, ok);
}

HRESULT ZarpModel2D::NodeExists(LONG node, VARIANT_BOOL* exists) {
  return Exists(m_nodes, node, exists);
}
HRESULT ZarpModel2D::EdgeExists(LONG edge, VARIANT_BOOL* exists) {
  return Exists(m_edges, edge, exists);
}
HRESULT ZarpModel2D::ContourExists(LONG contour, VARIANT_BOOL* exists) {
  return Exists(m_contours, contour, exists);
}
HRESULT ZarpModel2D::HoleExists(LONG hole, VARIANT_BOOL* exists) {
  return Exists(m_holes, hole, exists);
}

// Each kind has its own cursor, so walks over nodes, edges, contours and holes can interleave
// without disturbing one another.
HRESULT ZarpModel2D::ResetNodes() {
  m_nodeCursor.Reset();
  return S_OK;
}
HRESULT ZarpModel2D::ResetEdges() {
  m_edgeCursor.Reset();
  return S_OK;
}
HRESULT ZarpModel2D::ResetContours() {
  m_contourCursor.Reset();
  return S_OK;
}
HRESULT ZarpModel2D::ResetHoles() {
  m_holeCursor.Reset();
  return S_OK;
}
HRESULT ZarpModel2D::NextNode(LONG* node, VARIANT_BOOL* ok) {
  return NextId(m_nodes, m_nodeCursor, node, ok);
}
HRESULT ZarpModel2D::NextEdge(LONG* edge, VARIANT_BOOL* ok) {
  return NextId(m_edges, m_edgeCursor, edge, ok);
}
HRESULT ZarpModel2D::NextContour(LONG* contour, VARIANT_BOOL* ok) {
  return NextId(m_contours, m_contourCursor, contour, ok);
}
HRESULT ZarpModel2D::NextHole(LONG* hole, VARIANT_BOOL* ok) {
  return NextId(m_holes, m_holeCursor, hole, ok);
}

HRESULT ZarpModel2D::SetNodeMeshSize(LONG node, double size, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  // The node must exist. Writing !(size > 0) rather than size <= 0 also refuses NaN, so 0, -1 and
  // NaN are all rejected.
  if (!m_nodes.count(node) || !(size > 0) || !AllFinite(size)) return Answer(ok, false);
  // A second call for the same node replaces its size.
  m_nodeMeshSizes[node] = size;
  return Answer(ok, true);
}

HRESULT ZarpModel2D::ResetNodeMeshSizes() {
  m_nodeMeshSizeCursor.Reset();
  return S_OK;
}

HRESULT ZarpModel2D::NextNodeMeshSize(LONG* node, double* size, VARIANT_BOOL* ok) {
  if (AnyNull(node, size, ok)) return S_FALSE;
  auto* entry = m_nodeMeshSizeCursor.Next(m_nodeMeshSizes);
  if (!entry) return Answer(ok, false);
  *node = entry->first;
  *size = entry->second;
  return Answer(ok, true);
}

HRESULT ZarpModel2D::DeleteNodeMeshSize(LONG node, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  // ok reports whether the node had a mesh size to delete.
  return Answer(ok, m_nodeMeshSizes.erase(node) != 0);
}

HRESULT ZarpModel2D::IsPointInContour(LONG contour, double x, double y, VARIANT_BOOL* inside) {
  if (AnyNull(inside)) return S_FALSE;
  // An unknown contour reports false through inside.
  if (!m_contours.count(contour)) return Answer(inside, false);
  std::vector<double> xs, ys;
  // Arcs are broken into their interior points. The closed flag returned is ignored, so an open
  // figure is tested as its polygon as it stands.
  PolygoniseBoundary(kContour, contour, xs, ys);
  *inside = ToFlag(ModelGeometry().PointInPolygon(&x, &y, xs, ys, true));
  return S_OK;
}

HRESULT ZarpModel2D::GetContourNodeIndex(LONG contour, LONG node, LONG* index,
                                         VARIANT_BOOL* found) {
  if (AnyNull(index, found)) return S_FALSE;
  auto it = m_contours.find(contour);
  if (it == m_contours.end()) return Answer(found, false);
  const auto& ids = it->second.nodeIds;
  // A linear search that returns the first position: a node the contour passes twice reports its
  // earlier index.
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == node) {
      *index = static_cast<LONG>(i);
      return Answer(found, true);
    }
  return Answer(found, false);
}

HRESULT ZarpModel2D::IsNodeUnused(LONG node, VARIANT_BOOL* result) {
  if (AnyNull(result)) return S_FALSE;
  auto it = m_nodes.find(node);
  *result = ToFlag(it != m_nodes.end() && it->second.useCount == 0);
  return S_OK;
}

namespace {

// FNV-1a over the bytes of each value in turn.
class Digest {
 public:
  // The raw object bytes are hashed. For doubles, 0.0 and -0.0 therefore give different digests,
  // and so do NaNs with different bit patterns.
  template <class T>
  void Add(const T& value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char b : bytes) {
      hash_ ^= b;
      // 0x100000001B3 is the 64-bit FNV prime that FNV-1a uses.
      hash_ *= 0x100000001B3ull;
    }
  }
  void Add(const std::vector<int32_t>& list) {
    // The length prefix keeps lists apart: [1, 2] followed by [3] hashes differently from [1]
    // followed by [2, 3].
    Add(static_cast<uint64_t>(list.size()));
    for (int32_t v : list) Add(v);
  }
  uint64_t Value() const { return hash_; }

 private:
  // The standard 64-bit FNV offset basis.
  uint64_t hash_ = 0xCBF29CE484222325ull;
};

}  // namespace

uint64_t ZarpModel2D::GeometryFingerprint() const {
  Digest d;
  // Each map is preceded by its size, so entries cannot shift between the node and edge sections
  // without changing the digest.
  d.Add(static_cast<uint64_t>(m_nodes.size()));
  for (const auto& [id, n] : m_nodes) {
    d.Add(id);
    d.Add(n.x);
    d.Add(n.y);
    d.Add(n.meshIndex);
  }
  d.Add(static_cast<uint64_t>(m_edges.size()));
  for (const auto& [id, e] : m_edges) {
    d.Add(id);
    d.Add(e.node1);
    d.Add(e.node2);
    d.Add(e.meshIndex);
    // The bool is widened to one fixed byte so that a single well-defined byte is hashed.
    d.Add(static_cast<uint8_t>(e.isArc));
    // Arc parameters are hashed only for arcs, so leftover values on a straight edge do not change
    // the digest.
    if (!e.isArc) continue;
    d.Add(e.centreX);
    d.Add(e.centreY);
    d.Add(e.radius);
    d.Add(e.startAngle);
    d.Add(e.endAngle);
    d.Add(static_cast<uint8_t>(e.arcFlag));
  }
  // Contours and holes are hashed the same way, each map with its count first. Moving a figure
  // from one map to the other therefore changes the digest.
  for (const auto* figures : {&m_contours, &m_holes}) {
    d.Add(static_cast<uint64_t>(figures->size()));
    for (const auto& [id, f] : *figures) {
      d.Add(id);
      d.Add(f.nodeIds);
      d.Add(f.edgeIds);
    }
  }
  return d.Value();
}
