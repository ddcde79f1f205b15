/*
 * Builds one mesher per attempt and moves data between it and the driver's records. CreateMesher
 * derives the attempt's settings from the previous outcome and builds the mesher. InsertVertices
 * feeds and triangulates the fed node kinds, and InsertSegments adds the constraints between them.
 * ExtractResult reads triangles and refinement vertices back and names the outcome. Nodes and
 * vertices point at each other through node.vertex and vertex->nodeIndex, which later steps rely
 * on. While the monitor file is open, the input is also written to it, each section's count before
 * its records.
 */
#include "mesh/delaunay/MH_Driver.h"

#include <climits>
#include <cmath>
#include <new>
#include <vector>

#include "mesh/delaunay/MH_Config.h"
#include "mesh/delaunay/MH_Mesher.h"
#include "mesh/delaunay/MH_RegularMesh.h"

namespace {

// Kinds 1, 2 and 6 go to the mesher; the monitor count and the feeding loop use this same test, so
// the count matches the records that follow it.
bool IsFed(const MH_Node& n) {
  return n.kind == MH_KindInput || n.kind == MH_KindBorder || n.kind == MH_KindFixed;
}

}  // namespace

// The settings are copied once here; every later write to the monitor tests the handle for null
// first.
MH_Driver::MH_Driver() : settings(MH_ConfigSnapshot()) {
  if (settings.MonitorFlags() & MH_MonitorInputFile) monitor = MH_OpenMonitorFile(settings, "MH_MON", ".POL");
}

MH_Driver::~MH_Driver() {
  mesher.reset();
  if (monitor) std::fclose(monitor);
}

void MH_Driver::DeleteMesher() { mesher.reset(); }

void MH_Driver::CreateMesher(MH_AttemptKind previous, uint32_t budget, uint32_t inputShare) {
  // After a caught border node the next attempt keeps the last attempt's
  // freedom to split contour segments.
  const int16_t lastNoBisect = mesher ? mesher->NoBisect : 1;
  // NoBisect must be read before this reset destroys the old mesher. If the allocation below
  // fails, the adaptor has no mesher, and later calls answer NotFed or NoMesher.
  mesher.reset();
  try {
    mesher = std::make_unique<MH_Mesher>(settings);
  } catch (const std::bad_alloc&) {
    return;
  }
  MH_Mesher& m = *mesher;
  // Example: budget 10,000 with inputShare 400 gives 2,900 points; budget 20,000 with inputShare
  // 400 gives 20,400. The sum is taken in 64 bits so it cannot wrap before the cap.
  if (budget < 15000) budget = 2500;
  const uint64_t total = uint64_t(budget) + inputShare;
  const int32_t steiner = total > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(total);
  const bool conservative = flags & 1;
  // ApplyConfig is called only for a first, non-conservative attempt, because || stops at the
  // first true operand; when it fails, the fixed defaults below apply instead.
  if (conservative || previous != MH_AttemptKind::First || !m.ApplyConfig()) {
    m.SplitSeg = conservative ? 0 : 1;
    // TriangulationOnly falls to the last branch and gets NoBisect 1, as a first attempt does.
    if (conservative)
      m.NoBisect = 1;
    else if (previous == MH_AttemptKind::AfterSmallAngles)
      m.NoBisect = 0;
    else if (previous == MH_AttemptKind::AfterSplitBorder)
      m.NoBisect = lastNoBisect;
    else
      m.NoBisect = 1;
    m.FixedArea = conservative ? 0 : 1;
    m.SteinerLeft = steiner;
    // The area bound is size squared times areaFactor: size 2 with areaFactor 0.45 gives a largest
    // triangle area of 1.8.
    m.Configure(25.0, size * size * areaFactor);
  } else {
    // A budget taken from the configuration is kept; only a zero one is replaced by the derived
    // budget.
    if (m.SteinerLeft == 0) m.SteinerLeft = steiner;
    m.Configure(m.MinAngle, size * size * areaFactor, m.ErrAngle, m.MinAreaCoef);
  }
  m.quantum = quantum;
  m.debugChecks = settings.DebugChecks != 0;
}

MH_Feed MH_Driver::InsertVertices(MH_NodeArray& nodes) {
  // Without a mesher nothing is fed and no monitor record is written.
  if (!mesher) return MH_Feed::NotFed;
  MH_Mesher& m = *mesher;
  const uint32_t n = nodes.Count();
  if (monitor) {
    long fed = 0;
    for (uint32_t k = 0; k < n; ++k) fed += IsFed(nodes.At(k)) ? 1 : 0;
    std::fprintf(monitor, "%ld 2 1 0 \n", fed);
  }
  MH_Box box;
  long counted = 0;
  for (uint32_t k = 0; k < n; ++k) {
    MH_Node& node = nodes.At(k);
    if (!IsFed(node)) continue;
    // A node left out would leave its segments out too: no storage ends the run.
    MH_Vertex* v = m.vertexPool ? m.vertexPool->Alloc() : nullptr;
    if (!v) throw MH_Abort(MH_AbortReason::StorageExhausted, "InsertVertices", node.x, node.y);
    v->x = node.x;
    v->y = node.y;
    v->mark = 1;
    // AddMeshVertex treats a non-negative node index as already registered, so a fed vertex is
    // never appended again as a new node.
    v->nodeIndex = int32_t(k);
    node.vertex = v;
    ++counted;
    if (monitor) std::fprintf(monitor, "%ld  %.12e  %.12e \n", counted, node.x, node.y);
    box.Add(node);
  }
  // Two or fewer fed nodes cannot form a triangle; their vertices stay allocated and linked, but
  // nothing is triangulated.
  if (counted <= 2) return MH_Feed::NotFed;
  m.SetBoundingBox(box.MinX(), box.MaxX(), box.MinY(), box.MaxY());
  m.TriangulateVertices();
  m.BuildVertexMap();
  // The triangulation arranged the vertices within the pool: each node is
  // linked again to its vertex, found by the vertex's node index.
  if (m.vertexPool)
    for (uint32_t i = 0; i < m.vertexPool->Count(); ++i) {
      MH_Vertex* v = m.vertexPool->ItemAt(i);
      // Free pool slots and vertices without a node index inside the array are passed over.
      if (v && !v->IsFree() && v->nodeIndex >= 0 && uint32_t(v->nodeIndex) < n) nodes.At(uint32_t(v->nodeIndex)).vertex = v;
    }
  return MH_Feed::Fed;
}

MH_Feed MH_Driver::InsertSegments(MH_SegmentArray& segments, MH_RegularMesh& driver) {
  if (!mesher) return MH_Feed::NotFed;
  // The header counts every segment, skipped ones included, and each record is written before the
  // checks, with 1-based segment and node numbers.
  if (monitor) std::fprintf(monitor, "%ld 1 \n", long(segments.Count()));
  for (uint32_t s = 0; s < segments.Count(); ++s) {
    const MH_Segment seg = segments.At(s);
    if (monitor)
      std::fprintf(monitor, "%ld  %ld  %ld \n", long(s) + 1, long(seg.nodes[0]) + 1, long(seg.nodes[1]) + 1);
    // Ends outside the node array, ends whose node was not fed (no vertex) and ends at the same
    // point are skipped silently; the result stays Fed.
    if (seg.nodes[0] < 0 || seg.nodes[1] < 0 || uint32_t(seg.nodes[0]) >= driver.nodes.Count() ||
        uint32_t(seg.nodes[1]) >= driver.nodes.Count())
      continue;
    MH_Vertex* a = driver.nodes.At(uint32_t(seg.nodes[0])).vertex;
    MH_Vertex* b = driver.nodes.At(uint32_t(seg.nodes[1])).vertex;
    if (!a || !b || (a->x == b->x && a->y == b->y)) continue;
    mesher->insertsegment(a, b, 0);
  }
  return MH_Feed::Fed;
}

void MH_Driver::WriteHoles(const MH_NodeArray& holes) {
  if (mesher && monitor) {
    long count = 0;
    for (uint32_t k = 0; k < holes.Count(); ++k) count += holes.At(k).kind == MH_KindHolePoint ? 1 : 0;
    std::fprintf(monitor, "%ld  \n", count);
    long number = 0;
    for (uint32_t k = 0; k < holes.Count(); ++k) {
      const MH_Node& h = holes.At(k);
      if (h.kind == MH_KindHolePoint) std::fprintf(monitor, "%ld  %g  %g \n", ++number, h.x, h.y);
    }
  }
}

MH_Extraction MH_Driver::ExtractResult(MH_ElementArray& elements, MH_NodeArray& nodes) {
  if (!mesher) return MH_Extraction::NoMesher;
  MH_Mesher& m = *mesher;

  // A border node that ends a subsegment of a split segment is caught: the
  // quadrilaterals at it no longer meet the band edge to edge.
  uint32_t splits = 0;
  if (m.subsegPool) {
    for (uint32_t k = 0; k < m.subsegPool->Count(); ++k) {
      MH_SubSeg* s = m.subsegPool->ItemAt(k);
      if (!s || s->IsFree()) continue;
      // A subsegment counts as split when either subsegs link is set to a real subsegment rather
      // than null or dummySub.
      const bool split = (s->subsegs[0] && s->subsegs[0] != m.dummySub) ||
                         (s->subsegs[1] && s->subsegs[1] != m.dummySub);
      if (!split) continue;
      for (MH_Vertex* v : {s->vertices[0], s->vertices[1]}) {
        if (!v || v->nodeIndex < 0 || uint32_t(v->nodeIndex) >= nodes.Count()) continue;
        MH_Node& node = nodes.At(uint32_t(v->nodeIndex));
        // Changing the kind also keeps a node that ends two split subsegments from being counted
        // twice.
        if (node.kind == MH_KindBorder) {
          node.kind = MH_KindSplitBorder;
          ++splits;
        }
      }
    }
  }
  const bool acceptImperfect = settings.MonitorFlags() & MH_MonitorAcceptImperfect;
  // With this monitor bit the caught nodes keep kind 5, but triangles are still read out and the
  // answer is Good.
  if (acceptImperfect) splits = 0;

  uint32_t smallAngles = 0;
  if (m.trianglePool && splits == 0) {
    // Room for every triangle and new vertex at once: growing by doubling
    // would hold up to three times the arrays for a moment.
    elements.Reserve(elements.Count() + m.trianglePool->LiveCount());
    if (m.vertexPool) nodes.Reserve(nodes.Count() + m.vertexPool->LiveCount());
  }
  if (m.trianglePool) {
    for (uint32_t k = 0; k < m.trianglePool->Count(); ++k) {
      MH_Triangle* t = m.trianglePool->ItemAt(k);
      // Free slots and triangles with a missing corner are skipped, as are those marked for
      // removal below; only the rest are tested for quality.
      if (!t || t->IsFree() || !t->vertices[0] || !t->vertices[1] || !t->vertices[2]) continue;
      const MH_OTri h(t, 0);
      if (h.IsMarkedForRemoval()) continue;
      if (m.IsBadTriangle(h)) ++smallAngles;
      // On a caught border only refinement vertices are registered as kind-0 nodes, and no element
      // is produced.
      if (splits > 0) {
        for (MH_Vertex* v : {h.Org(), h.Dest(), h.Apex()})
          if (v->type == MH_VertexRefinement) nodes.AddMeshVertex(v);
        continue;
      }
      int32_t tri[3];
      bool ok = true;
      const MH_Vertex* corners[3] = {h.Org(), h.Dest(), h.Apex()};
      for (int c = 0; c < 3 && ok; ++c) {
        // A fed vertex answers its own node index and a new one is appended; when the array cannot
        // grow the triangle is dropped, but corners registered before the failure stay in the node
        // array.
        const uint32_t index = nodes.AddMeshVertex(const_cast<MH_Vertex*>(corners[c]));
        ok = index != MH_NoIndex;
        tri[c] = int32_t(index);
      }
      if (ok) elements.Add(MH_Element(3, tri));
    }
  }
  // A caught border node outranks remaining small angles.
  if (splits > 0) return MH_Extraction::SplitBorder;
  if (smallAngles > 0 && !acceptImperfect) return MH_Extraction::SmallAngles;
  return MH_Extraction::Good;
}
