/*
 * Improves a surface mesh held in a ModContour in two stages that ImproveSurfaceMesh runs in
 * order. The first replaces the elements around interior low-valence nodes with one element over
 * the node's neighbours. The second runs the quad consolidation engine while the contour's local
 * system is swapped for node 0's tangent plane. Node normals from ComputeNodeNormals feed every
 * node frame, the tangent-plane test and the final element orientation. Node-to-element incidence
 * from the topology helpers, built once per pass, finds each node's elements.
 */
#include "mesh/surface/SurfaceMeshCleanup.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "geometry/GeomTolerance.h"
#include "geometry/LocalFrame3D.h"
#include "mesh/pipeline/StaticCallbacks.h"
#include "mesh/surface/SurfaceMeshTopology.h"
#include "mesh/engines/QuadConsolidator.h"
#include "mesh/engines/StaticInterface.h"
#include "modeller/kernel/ModContour.h"
#include "modeller/kernel/ModLCS.h"
#include "platform/RunLock.h"

double PseudoAngle(double x0, double y0, double x, double y) {
  const double dx = x - x0, dy = y - y0;
  const double e = std::sqrt(dx * dx + dy * dy);
  // The negated test also sends NaN lengths to 0. Worked values: (1,0) gives 2, (0,1) gives 1,
  // (-1,0) gives 0 and (0,-1) gives -1, so a point at the origin ties with one on the negative x
  // axis.
  if (!(e > GetGeomTolerance())) return 0.0;
  return dy / e >= 0.0 ? dx / e + 1.0 : -dx / e - 1.0;
}

bool ModContour::ImproveSurfaceMesh(bool mergeMixed, bool mergeFour, bool consolidate) {
  bool r = false;
  if (mergeMixed || mergeFour) r = MergeAroundLowValenceNodes(mergeMixed, mergeFour);
  if (consolidate) {
    const bool consolidated = OrientAndConsolidate();
    // Computed apart from r so the consolidation still runs when the merge already returned true;
    // r = r || OrientAndConsolidate() would skip it.
    r = r || consolidated;
  }
  return r;
}

bool ModContour::MergeAroundLowValenceNodes(bool mergeMixed, bool mergeFour) {
  std::vector<Point3D> normals;
  ComputeNodeNormals(normals, 0);
  NodeElementIncidence incidence;
  BuildContourNodeElementIncidence(*this, incidence);
  // Marks elements already consumed by a merge in this pass, so no element is freed twice and
  // merges never overlap.
  std::vector<char> touched(elements.size(), 0);
  std::vector<std::int32_t> freed;
  std::vector<std::vector<std::int32_t>> merged;
  std::vector<Point3D> mergedNormals;
  NeighbourCounts counts;

  const auto nodeCount = static_cast<std::int32_t>(nodes.size());
  for (std::int32_t i = 0; i < nodeCount; ++i) {
    const std::vector<std::int32_t>& around = incidence[static_cast<std::size_t>(i)];
    const auto k = static_cast<std::int32_t>(around.size());
    std::int32_t triangles = 0, quads = 0;
    bool free = true;
    for (const std::int32_t e : around) {
      const std::size_t n = elements[static_cast<std::size_t>(e)].nodeIndices.size();
      triangles += n == 3 ? 1 : 0;
      quads += n == 4 ? 1 : 0;
      free = free && touched[static_cast<std::size_t>(e)] == 0;
    }
    const bool candidate = free && ((mergeMixed && k == 2 && triangles == 1 && quads == 1) ||
                                    (mergeMixed && k == 3 && triangles == 3) || (mergeFour && k == 4 && triangles == 4));
    // The cheap valence and type tests come first; IsInteriorNode then requires a closed fan, so
    // boundary nodes are never merged.
    if (!candidate || !IsInteriorNode(*this, i, incidence, counts)) continue;
    LocalFrame3D frame;
    // A zero result means the node has no usable frame, and the node is left unmerged.
    if (GetNodeFrame(i, frame, &normals) == 0) continue;
    std::vector<std::int32_t> neighbours;
    NodeNeighbours(*this, incidence, i, neighbours);
    if (!NeighboursInTangentPlane(frame, neighbours)) continue;
    OrderNodesAroundFrame(frame, neighbours);
    for (const std::int32_t e : around) {
      freed.push_back(e);
      touched[static_cast<std::size_t>(e)] = 1;
    }
    merged.push_back(std::move(neighbours));
    mergedNormals.push_back(normals[static_cast<std::size_t>(i)]);
  }

  // Each merge freed at least two elements, so there are always enough freed slots. The first
  // merged.size() slots receive the new elements in order. For example, merges freeing 3 and then
  // 4 elements give 7 slots: slots 0 and 1 get the two new lists, and slots 2–6 stay empty.
  for (std::size_t m = 0; m < freed.size(); ++m) {
    const std::int32_t e = freed[m];
    elements[static_cast<std::size_t>(e)].nodeIndices.clear();
    if (m >= merged.size()) continue;
    elements[static_cast<std::size_t>(e)].nodeIndices = merged[m];
    OrientElement(e, mergedNormals[m]);
  }
  return true;
}

bool ModContour::NeighboursInTangentPlane(const LocalFrame3D& frame, const std::vector<std::int32_t>& nodeList) {
  const double limit = 100.0 * GetGeomTolerance();
  for (const std::int32_t n : nodeList) {
    if (n < 0 || static_cast<std::size_t>(n) >= nodes.size()) return false;
    // Written as a negated <= so that a NaN coordinate also fails the test.
    if (!(std::fabs(frame.ToLocal(nodes[static_cast<std::size_t>(n)].position).z) <= limit)) return false;
  }
  return true;
}

void ModContour::OrderNodesAroundFrame(const LocalFrame3D& frame, std::vector<std::int32_t>& nodeList) {
  struct Entry {
    std::int32_t node;
    double angle;
  };
  std::vector<Entry> entries;
  entries.reserve(nodeList.size());
  for (const std::int32_t n : nodeList) {
    double angle = 0.0;
    // A node index outside the node list keeps angle 0 and is still kept in the output.
    if (n >= 0 && static_cast<std::size_t>(n) < nodes.size()) {
      const Point3D p = frame.ToLocal(nodes[static_cast<std::size_t>(n)].position);
      angle = PseudoAngle(0.0, 0.0, p.x, p.y);
    }
    entries.push_back({n, angle});
  }
  // Largest pseudo-angle first; a stable sort keeps the earlier one on ties.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.angle > b.angle; });
  for (std::size_t k = 0; k < entries.size(); ++k) nodeList[k] = entries[k].node;
}

void ModContour::OrientElement(std::int32_t element, const Point3D& direction) {
  Point3D n;
  if (!GetElementNormal(element, n)) return;
  const double tol = GetGeomTolerance();
  if (!(n.Length() > tol) || !(direction.Length() > tol)) return;
  // The origin is at zero, so ToLocal of the normal gives its component along direction in z.
  const LocalFrame3D frame(Point3D(), direction);
  if (!(frame.ToLocal(n).z < 0.0)) return;
  ModNodeIndexList& list = elements[static_cast<std::size_t>(element)].nodeIndices;
  // The first node stays in place and the rest are reversed, which flips the winding: (a,b,c,d)
  // becomes (a,d,c,b).
  if (list.size() > 2) std::reverse(list.begin() + 1, list.end());
}

bool ModContour::OrientAndConsolidate() {
  // Held for the whole call, which covers the system swap, the engine run and the reorientation.
  const RunLock run;
  std::vector<Point3D> normals;
  ComputeNodeNormals(normals, 0);

  // While the engine runs, the contour's local coordinates are those of the
  // tangent plane at node 0 (rotation only), so the engine sees the mesh
  // flat when it is nearly planar.
  struct KeptSystem {
    ModContour& contour;
    std::unique_ptr<ModLCS> kept;  // owned until it is put back
    ~KeptSystem() {
      // The original system is put back on every exit, but only when a tangent system was swapped
      // in.
      if (kept != nullptr) contour.lcs = std::move(kept);
    }
  } system{*this, nullptr};
  LocalFrame3D frame;
  // With no nodes or no frame at node 0, the engine reads the contour through its own system.
  if (!nodes.empty() && GetNodeFrame(0, frame, &normals) != 0) {
    auto tangent = std::make_unique<ModLCS>();
    tangent->SetRotation(frame.ToGlobal(Point3D(0, 0, 0)), frame.ToGlobal(Point3D(1, 0, 0)),
                         frame.ToGlobal(Point3D(0, 1, 0)));
    // The current system is saved before it is replaced, so the destructor can restore it.
    system.kept = std::move(lcs);
    lcs = std::move(tangent);
  }

  int code = 0;
  {
    StaticInterface si(this, nullptr, nullptr);
    const CurrentStaticInterfaceScope current(&si);
    InstallStaticBridge();
    QuadConsolidator consolidator;
    consolidator.SetInterface(&si);
    code = consolidator.ConsolidateQuads(-0.3);
  }

  for (std::int32_t e = 0; e < static_cast<std::int32_t>(elements.size()); ++e) {
    const ModNodeIndexList& list = elements[static_cast<std::size_t>(e)].nodeIndices;
    if (list.size() <= 2) continue;
    const std::int32_t first = list.front();
    // The normals were computed before the engine ran, so an element whose first node has no
    // stored normal is skipped.
    if (first < 0 || static_cast<std::size_t>(first) >= normals.size()) continue;
    OrientElement(e, normals[static_cast<std::size_t>(first)]);
  }
  return code == 0;
}
