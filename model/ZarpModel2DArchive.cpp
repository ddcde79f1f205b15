// The model's archive record (format version 2) and the load that replaces the
// model only when the whole archive was read and is consistent.
#include <algorithm>
#include <functional>
#include <set>

#include "model/ArchiveEncoding.h"
#include "model/ModelResult.h"
#include "model/ZarpModel2D.h"

namespace {

constexpr int32_t kFormatVersion = 2;

// Members 2 to 20 of the record, read into scratch space before they replace
// the model's.
struct ModelImage {
  std::map<int32_t, ModelNode> nodes;
  std::map<int32_t, ModelEdge> edges;
  std::map<int32_t, ModelContour> contours;
  std::map<int32_t, ModelContour> holes;
  std::map<CString, LoadCase> loadCases;
  std::map<int32_t, NodeSupport> nodeSupports;
  std::map<int32_t, EdgeSupport> edgeSupports;
  std::map<int32_t, NodeLoad> nodeLoads;
  std::map<int32_t, EdgeLoad> edgeLoads;
  std::map<int32_t, ContourLoad> contourLoads;
  ContourMaterial defaultMaterial;
  double defaultThickness = 1.0;
  std::map<int32_t, double> nodeMeshSizes;
  std::map<int32_t, ContourMaterial> contourMaterials;
  std::map<int32_t, double> contourThicknesses;
  int32_t counters[5] = {1, 1, 1, 1, 1};
  std::map<CString, MaterialDef> materials;
  std::map<CString, SectionDef> sections;
  std::map<int32_t, EdgeAssignment> edgeAssignments;
};

// ---- flags and id lists, through the shared encoding ---------------------------

void PutByteFlag(CArchive& ar, bool b) { ar << ArchiveByteFlag(&b); }
bool GetByteFlag(CArchive& ar) {
  bool b = false;
  ar >> ArchiveByteFlag(&b);
  return b;
}
void PutIntFlag(CArchive& ar, bool b) { ar << ArchiveBool(&b); }
bool GetIntFlag(CArchive& ar) {
  bool b = false;
  ar >> ArchiveBool(&b);
  return b;
}

void Put(CArchive& ar, const std::vector<int32_t>& v) { ar << v; }
void Get(CArchive& ar, std::vector<int32_t>& v) { ar >> v; }

// ---- records, in their stream order ------------------------------------------------

void Put(CArchive& ar, const ModelNode& n) { ar << n.x << n.y << n.meshIndex << n.id << n.useCount; }
void Get(CArchive& ar, ModelNode& n) { ar >> n.x >> n.y >> n.meshIndex >> n.id >> n.useCount; }

void Put(CArchive& ar, const ModelEdge& e) {
  ar << e.node1 << e.node2 << e.meshIndex << e.id << e.useCount;
  PutIntFlag(ar, e.isArc);
  ar << e.centreX << e.centreY << e.radius << e.startAngle << e.endAngle;
  PutIntFlag(ar, e.arcFlag);
}
void Get(CArchive& ar, ModelEdge& e) {
  ar >> e.node1 >> e.node2 >> e.meshIndex >> e.id >> e.useCount;
  e.isArc = GetIntFlag(ar);
  ar >> e.centreX >> e.centreY >> e.radius >> e.startAngle >> e.endAngle;
  e.arcFlag = GetIntFlag(ar);
}

void Put(CArchive& ar, const ModelContour& c) {
  Put(ar, c.nodeIds);
  Put(ar, c.edgeIds);
  ar << c.id;
}
void Get(CArchive& ar, ModelContour& c) {
  Get(ar, c.nodeIds);
  Get(ar, c.edgeIds);
  ar >> c.id;
}

void Put(CArchive& ar, const LoadCase& lc) {
  ar << lc.name << lc.id;
  Put(ar, lc.nodeLoadIds);
  Put(ar, lc.edgeLoadIds);
  Put(ar, lc.contourLoadIds);
}
void Get(CArchive& ar, LoadCase& lc) {
  ar >> lc.name >> lc.id;
  Get(ar, lc.nodeLoadIds);
  Get(ar, lc.edgeLoadIds);
  Get(ar, lc.contourLoadIds);
}

void Put(CArchive& ar, const NodeSupport& s) {
  for (bool f : s.flags) PutByteFlag(ar, f);
  ar << s.node;
}
void Get(CArchive& ar, NodeSupport& s) {
  for (bool& f : s.flags) f = GetByteFlag(ar);
  ar >> s.node;
}

void Put(CArchive& ar, const EdgeSupport& s) {
  for (bool f : s.flags) PutByteFlag(ar, f);
  ar << s.edge;
  PutByteFlag(ar, s.globalAxes);
}
void Get(CArchive& ar, EdgeSupport& s) {
  for (bool& f : s.flags) f = GetByteFlag(ar);
  ar >> s.edge;
  s.globalAxes = GetByteFlag(ar);
}

void Put(CArchive& ar, const NodeLoad& l) {
  for (double v : l.values) ar << v;
  ar << l.loadCase << l.node;
}
void Get(CArchive& ar, NodeLoad& l) {
  for (double& v : l.values) ar >> v;
  ar >> l.loadCase >> l.node;
}

void Put(CArchive& ar, const EdgeLoad& l) {
  for (double v : l.startValues) ar << v;
  for (double v : l.endValues) ar << v;
  ar << l.start << l.end << l.edge << l.loadCase;
  PutByteFlag(ar, l.globalAxes);
}
void Get(CArchive& ar, EdgeLoad& l) {
  for (double& v : l.startValues) ar >> v;
  for (double& v : l.endValues) ar >> v;
  ar >> l.start >> l.end >> l.edge >> l.loadCase;
  l.globalAxes = GetByteFlag(ar);
}

void Put(CArchive& ar, const ContourLoad& l) {
  for (double v : l.values) ar << v;
  ar << l.contour << l.loadCase << l.startIndex;
}
void Get(CArchive& ar, ContourLoad& l) {
  for (double& v : l.values) ar >> v;
  ar >> l.contour >> l.loadCase >> l.startIndex;
}

// Stream order of a material: name, nu, third value, E.
void Put(CArchive& ar, const ContourMaterial& m) { ar << m.name << m.nu << m.third << m.E; }
void Get(CArchive& ar, ContourMaterial& m) { ar >> m.name >> m.nu >> m.third >> m.E; }

void Put(CArchive& ar, const MaterialDef& m) { ar << m.E << m.G << m.third; }
void Get(CArchive& ar, MaterialDef& m) { ar >> m.E >> m.G >> m.third; }

// Stream order of a section: second value, then first.
void Put(CArchive& ar, const SectionDef& s) { ar << s.second << s.first; }
void Get(CArchive& ar, SectionDef& s) { ar >> s.second >> s.first; }

void Put(CArchive& ar, const EdgeAssignment& a) { ar << a.material << a.section; }
void Get(CArchive& ar, EdgeAssignment& a) { ar >> a.material >> a.section; }


// ---- maps: count, then key and value per entry in key order -------------------------

void PutKey(CArchive& ar, int32_t k) { ar << k; }
void PutKey(CArchive& ar, const CString& k) { ar << k; }
void GetKey(CArchive& ar, int32_t& k) { ar >> k; }
void GetKey(CArchive& ar, CString& k) { ar >> k; }

template <class K, class V>
void Put(CArchive& ar, const std::map<K, V>& m) {
  ar << static_cast<int32_t>(m.size());
  for (const auto& [k, v] : m) {
    PutKey(ar, k);
    Put(ar, v);
  }
}

// Emptied first; a count of 0 or less reads nothing more; a key read twice
// keeps the later value.
template <class K, class V>
void Get(CArchive& ar, std::map<K, V>& m) {
  m.clear();
  int32_t n;
  ar >> n;
  K key{};
  V value{};
  for (int32_t i = 0; i < n; ++i) {
    GetKey(ar, key);
    Get(ar, value);
    m[key] = value;
  }
}

// ---- consistency of a loaded image ------------------------------------------------

template <class Map>
int32_t LargestKey(const Map& m) {
  return m.empty() ? 0 : m.rbegin()->first;
}

bool FigureConsistent(const ModelImage& img, int32_t key, const ModelContour& f) {
  if (f.id != key) return false;
  const size_t n = f.nodeIds.size(), m = f.edgeIds.size();
  if (!(m == n || m + 1 == n)) return false;
  // Edge i joins node i and node i+1 (the last edge of a closed figure joins
  // the last node to the first), in either direction.
  for (size_t i = 0; i < m; ++i) {
    auto e = img.edges.find(f.edgeIds[i]);
    if (e == img.edges.end()) return false;
    const int32_t a = f.nodeIds[i], b = f.nodeIds[i + 1 == n ? 0 : i + 1];
    if (!((e->second.node1 == a && e->second.node2 == b) ||
          (e->second.node1 == b && e->second.node2 == a)))
      return false;
  }
  for (int32_t id : f.nodeIds)
    if (!img.nodes.count(id)) return false;
  return true;
}

bool IsOpen(const ModelContour& f) {
  return f.edgeIds.size() + 1 == f.nodeIds.size() || (f.nodeIds.empty() && f.edgeIds.empty());
}

// Every reference resolves, every figure's edges join its consecutive nodes,
// every load is listed once by the case it names, and every counter
// lies above the largest id of its map. The one exception is a model stored
// while a figure was being built: that open figure sits under the contour (or
// hole) counter's own id, and `resumeState` (1 contour, 2 hole, else 0) says
// that its build goes on after the load.
bool IsConsistent(const ModelImage& img, int32_t* resumeState) {
  *resumeState = 0;
  for (const auto& [k, n] : img.nodes)
    if (n.id != k) return false;
  for (const auto& [k, e] : img.edges)
    if (e.id != k || !img.nodes.count(e.node1) || !img.nodes.count(e.node2)) return false;

  for (const auto& [k, c] : img.contours)
    if (!FigureConsistent(img, k, c)) return false;
  for (const auto& [k, h] : img.holes)
    if (!FigureConsistent(img, k, h)) return false;

  for (const auto& [k, s] : img.nodeSupports)
    if (s.node != k || !img.nodes.count(k)) return false;
  for (const auto& [k, s] : img.edgeSupports)
    if (s.edge != k || !img.edges.count(k)) return false;
  for (const auto& [k, size] : img.nodeMeshSizes)
    if (!img.nodes.count(k)) return false;

  auto caseOf = [&](const CString& name) -> const LoadCase* {
    auto it = img.loadCases.find(name);
    return it == img.loadCases.end() ? nullptr : &it->second;
  };
  auto listed = [](const std::vector<int32_t>& list, int32_t id) {
    return std::count(list.begin(), list.end(), id) == 1;
  };
  for (const auto& [id, l] : img.nodeLoads) {
    const LoadCase* lc = caseOf(l.loadCase);
    if (!img.nodes.count(l.node) || !lc || !listed(lc->nodeLoadIds, id)) return false;
  }
  for (const auto& [id, l] : img.edgeLoads) {
    const LoadCase* lc = caseOf(l.loadCase);
    if (!img.edges.count(l.edge) || !lc || !listed(lc->edgeLoadIds, id)) return false;
  }
  for (const auto& [id, l] : img.contourLoads) {
    const LoadCase* lc = caseOf(l.loadCase);
    auto c = img.contours.find(l.contour);
    if (c == img.contours.end() || !lc || !listed(lc->contourLoadIds, id) || l.startIndex < 0 ||
        static_cast<size_t>(l.startIndex) >= c->second.nodeIds.size())
      return false;
  }
  // Each case lists only loads of its own name, so with the checks above
  // every load is listed exactly once.
  for (const auto& [name, lc] : img.loadCases) {
    if (!(lc.name == name)) return false;
    for (int32_t id : lc.nodeLoadIds)
      if (auto l = img.nodeLoads.find(id); l == img.nodeLoads.end() || !(l->second.loadCase == name))
        return false;
    for (int32_t id : lc.edgeLoadIds)
      if (auto l = img.edgeLoads.find(id); l == img.edgeLoads.end() || !(l->second.loadCase == name))
        return false;
    for (int32_t id : lc.contourLoadIds)
      if (auto l = img.contourLoads.find(id);
          l == img.contourLoads.end() || !(l->second.loadCase == name))
        return false;
  }

  const int32_t largestLoad = std::max({LargestKey(img.nodeLoads), LargestKey(img.edgeLoads),
                                        LargestKey(img.contourLoads)});
  const int32_t largest[5] = {LargestKey(img.nodes), LargestKey(img.edges),
                              LargestKey(img.contours), LargestKey(img.holes), largestLoad};
  for (int i = 0; i < 5; ++i) {
    if (img.counters[i] < 1) return false;
    if (img.counters[i] > largest[i]) continue;
    const bool figure = i == 2 || i == 3;
    const auto& figures = i == 2 ? img.contours : img.holes;
    if (!figure || *resumeState != 0 || img.counters[i] != largest[i] ||
        !IsOpen(figures.at(largest[i])) || (i == 3 && img.contours.empty()))
      return false;
    *resumeState = i == 2 ? 1 : 2;
  }
  return true;
}

// Use counts are the number of figure lists holding the record. Stored counts
// are not trusted: a count above the lists (such as an edge claimed by a
// lookup) would keep a record alive after its nodes are gone, one below them
// would let a record go while a figure still holds it.
void RecountUses(ModelImage& img) {
  for (auto& [id, n] : img.nodes) n.useCount = 0;
  for (auto& [id, e] : img.edges) e.useCount = 0;
  for (const auto* figures : {&img.contours, &img.holes})
    for (const auto& [id, f] : *figures) {
      for (int32_t n : f.nodeIds) img.nodes.at(n).useCount++;
      for (int32_t e : f.edgeIds) img.edges.at(e).useCount++;
    }
}

}  // namespace

HRESULT ZarpModel2D::Serialize(CArchive* archive) {
  if (!archive) return S_FALSE;
  CArchive& ar = *archive;
  if (ar.IsStoring()) {
    ar << kFormatVersion;
    Put(ar, m_nodes);
    Put(ar, m_edges);
    Put(ar, m_contours);
    Put(ar, m_holes);
    Put(ar, m_loadCases);
    Put(ar, m_nodeSupports);
    Put(ar, m_edgeSupports);
    Put(ar, m_nodeLoads);
    Put(ar, m_edgeLoads);
    Put(ar, m_contourLoads);
    Put(ar, m_defaultMaterial);
    ar << m_defaultThickness;
    ar << m_nodeMeshSizes;
    Put(ar, m_contourMaterials);
    ar << m_contourThicknesses;
    ar << m_nextNodeId << m_nextEdgeId << m_nextContourId << m_nextHoleId << m_nextLoadId;
    Put(ar, m_materials);
    Put(ar, m_sections);
    Put(ar, m_edgeAssignments);
    return S_OK;
  }

  // Everything is read into scratch space first: an archive exception leaves
  // this method with the model untouched.
  ModelImage img;
  int32_t version;
  ar >> version;
  Get(ar, img.nodes);
  Get(ar, img.edges);
  Get(ar, img.contours);
  Get(ar, img.holes);
  Get(ar, img.loadCases);
  Get(ar, img.nodeSupports);
  Get(ar, img.edgeSupports);
  Get(ar, img.nodeLoads);
  Get(ar, img.edgeLoads);
  Get(ar, img.contourLoads);
  Get(ar, img.defaultMaterial);
  ar >> img.defaultThickness;
  ar >> img.nodeMeshSizes;
  Get(ar, img.contourMaterials);
  ar >> img.contourThicknesses;
  for (int32_t& c : img.counters) ar >> c;
  const bool withLibrary = version >= 2;
  if (withLibrary) {
    Get(ar, img.materials);
    Get(ar, img.sections);
    Get(ar, img.edgeAssignments);
  }
  int32_t resumeState = 0;
  if (!IsConsistent(img, &resumeState)) return S_FALSE;
  RecountUses(img);

  m_nodes.swap(img.nodes);
  m_edges.swap(img.edges);
  m_contours.swap(img.contours);
  m_holes.swap(img.holes);
  m_loadCases.swap(img.loadCases);
  m_nodeSupports.swap(img.nodeSupports);
  m_edgeSupports.swap(img.edgeSupports);
  m_nodeLoads.swap(img.nodeLoads);
  m_edgeLoads.swap(img.edgeLoads);
  m_contourLoads.swap(img.contourLoads);
  m_defaultMaterial = img.defaultMaterial;
  m_defaultThickness = img.defaultThickness;
  m_nodeMeshSizes.swap(img.nodeMeshSizes);
  m_contourMaterials.swap(img.contourMaterials);
  m_contourThicknesses.swap(img.contourThicknesses);
  m_nextNodeId = img.counters[0];
  m_nextEdgeId = img.counters[1];
  m_nextContourId = img.counters[2];
  m_nextHoleId = img.counters[3];
  m_nextLoadId = img.counters[4];
  if (withLibrary) {
    m_materials.swap(img.materials);
    m_sections.swap(img.sections);
    m_edgeAssignments.swap(img.edgeAssignments);
  }
  m_buildState = resumeState;
  ResetAllCursors();
  return S_OK;
}
