// The model's archive record (format version 2) and the load that replaces the
// model only when the whole archive was read and is consistent.
#include <algorithm>
#include <functional>
#include <set>

#include "model/ArchiveEncoding.h"
#include "model/ModelImage.h"
#include "model/ModelResult.h"
#include "model/ZarpModel2D.h"

namespace {

// Written first by a store; a load refuses any larger number, and reads the materials, sections
// and edge assignments only when the number is 2 or more.
constexpr int32_t kFormatVersion = 2;

// ---- flags and id lists, through the shared encoding ---------------------------

void PutByteFlag(CArchive& ar, bool b) { ar << ArchiveByteFlag(&b); }
// Byte flags and int flags differ only in the shared encoding that wraps the bool, so the Put and
// Get of each field must use the same kind, or every value after it is read from the wrong place.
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
// Each Get reads its fields in exactly the order the matching Put writes them; changing one
// without the other misreads this record and every one after it in the stream.
void Get(CArchive& ar, ModelNode& n) { ar >> n.x >> n.y >> n.meshIndex >> n.id >> n.useCount; }

// The arc fields are written even for a straight edge, so every edge record has the same layout
// whatever isArc holds.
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

// The number of flags comes from the array in the record type, not from the stream, so a store and
// a load of the same build agree on it.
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

// Stream order: all start values, then all end values, then start, end, edge and load case, then
// the axes flag.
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

// Unlike a contour material, a library material is stored as E, G, third.
void Put(CArchive& ar, const MaterialDef& m) { ar << m.E << m.G << m.third; }
void Get(CArchive& ar, MaterialDef& m) { ar >> m.E >> m.G >> m.third; }

// Stream order of a section: second value, then first.
void Put(CArchive& ar, const SectionDef& s) { ar << s.second << s.first; }
// Read back in the same reversed order, so second and first each land in their own field.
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
  // The count is stored as a 32-bit value, and the entries follow in the map's key order.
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
  // Without this, reading into a map that already holds entries would keep entries the archive
  // does not name.
  m.clear();
  int32_t n;
  ar >> n;
  // The key and value are reused across entries, so any field that a record's Get does not read
  // keeps what the previous entry left in it.
  K key{};
  V value{};
  for (int32_t i = 0; i < n; ++i) {
    GetKey(ar, key);
    Get(ar, value);
    m[key] = value;
  }
}

}  // namespace

HRESULT ZarpModel2D::Serialize(CArchive* archive) {
  // A null archive is reported as S_FALSE and changes nothing.
  if (!archive) return S_FALSE;
  CArchive& ar = *archive;
  if (ar.IsStoring()) {
    // The store order below must match the load order exactly; the five counters go out as node,
    // edge, contour, hole, load.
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
  // A later format may mean other records: refused, not read as this one.
  if (version > kFormatVersion) return S_FALSE;
  // A version 1 archive ends after the five counters, so the three library maps are not read from
  // it.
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
  // The counters come back in the order they were stored: node, edge, contour, hole, load.
  for (int32_t& c : img.counters) ar >> c;
  // For any version below 2, the model's current materials, sections and edge assignments stay in
  // place, because the swap below is guarded by the same test.
  const bool withLibrary = version >= 2;
  if (withLibrary) {
    Get(ar, img.materials);
    Get(ar, img.sections);
    Get(ar, img.edgeAssignments);
  }
  int32_t resumeState = 0;
  // Besides accepting or refusing the image, the check yields the build state to resume; on
  // refusal nothing of the model has changed yet.
  if (!IsConsistentImage(img, &resumeState)) return S_FALSE;
  // Use counts are worked out again from the image rather than taken from the stored values.
  RecountUses(img);

  // From here on the image is only moved in by swaps and copies, and the counters are unpacked by
  // index 0 to 4 in the order they were read.
  m_nodes.swap(img.nodes);
  ++m_geometryStamp;
  BoundaryChanged();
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
  // The build state comes from the consistency check, not from the stream; the cursors are reset
  // after every record has been replaced.
  m_buildState = resumeState;
  ResetAllCursors();
  return S_OK;
}
