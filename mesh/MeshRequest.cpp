// The meshing request of the mesh object: the linked model's nodes, rings and
// edges into the mesher facade, its result into the mesh record, the edge
// node lists, the contour element lists and the mesh attributes.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "geometry/GeomTolerance.h"
#include "mesh/ExtMesher2d.h"
#include "mesh/MeshAttributes.h"
#include "mesh/StageTimer.h"
#include "mesh/ZarpMesh2D.h"
#include "mesh/engines/ContourMeasures.h"
#include "mesh/engines/MeshLog.h"
#include "mesh/engines/MeshPipelineState.h"
#include "model/ComBoundary.h"
#include "model/ZarpModel2D.h"
#include "platform/RunLock.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Most steps an arc is split into, whatever its length against the split
// length.
constexpr double kMaxArcSteps = 100000.0;
// Relative agreement of the element areas with the region's area.
constexpr double kAreaTolerance = 1e-9;

void LogError(const char* format, double a = 0.0, double b = 0.0, double c = 0.0) {
  MESH_Log::AddFormatted(MESH_LOG_ERROR, format, a, b, c);
}

// Area enclosed by a ring of mesher points, about the ring's first point.
double RingArea(const std::vector<int>& ring, const ModContour& points) {
  if (ring.size() < 3) return 0.0;
  const Point3D o = points.nodes[static_cast<std::size_t>(ring[0])].position;
  double twice = 0.0;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const Point3D p = points.nodes[static_cast<std::size_t>(ring[k])].position - o;
    const Point3D q = points.nodes[static_cast<std::size_t>(ring[(k + 1) % ring.size()])].position - o;
    twice += p.x * q.y - q.x * p.y;
  }
  return std::fabs(twice) / 2.0;
}

double ElementArea(const std::vector<int>& e, const std::vector<double>& x, const std::vector<double>& y) {
  const double ox = x[static_cast<std::size_t>(e[0])], oy = y[static_cast<std::size_t>(e[0])];
  double twice = 0.0;
  for (std::size_t k = 0; k < e.size(); ++k) {
    const auto a = static_cast<std::size_t>(e[k]);
    const auto b = static_cast<std::size_t>(e[(k + 1) % e.size()]);
    twice += (x[a] - ox) * (y[b] - oy) - (x[b] - ox) * (y[a] - oy);
  }
  return std::fabs(twice) / 2.0;
}

// True when the walk of the contour runs against the edge: some position
// holds the edge's second node and the next (cyclically) its first.
bool IsEdgeReversedInContour(const ModelEdge& edge, const std::vector<int32_t>& nodeIds) {
  for (std::size_t i = 0; i < nodeIds.size(); ++i)
    if (nodeIds[i] == edge.node2 && nodeIds[(i + 1) % nodeIds.size()] == edge.node1) return true;
  return false;
}

}  // namespace

HRESULT ZarpMesh2D::GenerateMesh(VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  *ok = VARIANT_FALSE;
  return ComBoundary(S_FALSE, [&] {
    const RunLock run;
    GetMeshLog()->Clear();
    if (model_ == nullptr || model_->m_contours.empty()) return S_FALSE;
    if (!RunMeshing()) {
      FailMeshing();
      return S_FALSE;
    }
    meshedGeometry_ = model_->GeometryFingerprint();
    *ok = VARIANT_TRUE;
    return S_OK;
  });
}

void ZarpMesh2D::FailMeshing() {
  mesh_.elementCount = 0;
  mesh_.elements.clear();
  mesh_.nodeX.clear();
  mesh_.nodeY.clear();
  mesh_.edgeNodeLists.clear();
  mesh_.contourElementLists.clear();
  mesh_.nodeSupports.clear();
  mesh_.nodeDirections.clear();
  mesh_.loadRecords.clear();
  meshedGeometry_.reset();
  RewindCursors();
  if (model_ != nullptr)
    for (auto& [id, node] : model_->m_nodes) node.meshIndex = -1;
}

bool ZarpMesh2D::SplitArc(int edgeId, const ModelEdge& edge, ExtMesher2d& mesher) {
  const auto a = model_->m_nodes.find(edge.node1);
  const auto b = model_->m_nodes.find(edge.node2);
  if (a == model_->m_nodes.end() || b == model_->m_nodes.end()) return false;
  const double s = std::min(mesh_.boundarySpacing, mesh_.elementSize);
  const double r = edge.radius;
  double a1 = edge.startAngle, a2 = edge.endAngle;
  if (!std::isfinite(r) || !std::isfinite(a1) || !std::isfinite(a2) || !std::isfinite(edge.centreX) ||
      !std::isfinite(edge.centreY))
    return false;
  const double n = std::min(std::max(3.0, std::fabs(a2 - a1) * std::fabs(r) / s), kMaxArcSteps);
  const double d = a2 - a1;
  if (d > 0.0 && d > kTwoPi - d)
    a1 += kTwoPi;
  else if (d < 0.0 && -d > kTwoPi + d)
    a2 += kTwoPi;
  const double px = edge.centreX + r * std::cos(a1), py = edge.centreY + r * std::sin(a1);
  const ModelNode& A = a->second;
  const ModelNode& B = b->second;
  if (std::fabs(A.x - px) + std::fabs(A.y - py) > std::fabs(B.x - px) + std::fabs(B.y - py)) std::swap(a1, a2);
  std::vector<int>& points = arcPointsByEdge_[edgeId];
  points.clear();
  points.push_back(A.meshIndex);
  const double v = (a2 - a1) / n;
  if (v != 0.0)
    for (double k = 1.0;; k += 1.0) {
      const double t = a1 + k * v;
      if (v > 0.0 ? !(t < a2 - v / 2.0) : !(t > a2 - v / 2.0)) break;
      points.push_back(mesher.AddPoint(edge.centreX + r * std::cos(t), edge.centreY + r * std::sin(t)));
    }
  points.push_back(B.meshIndex);
  return true;
}

bool ZarpMesh2D::SplitContourSegments(const ModelContour& contour, ExtMesher2d& mesher, std::vector<int>& ring) {
  ring.clear();
  for (const int32_t edgeId : contour.edgeIds) {
    const auto e = model_->m_edges.find(edgeId);
    if (e == model_->m_edges.end()) {
      LogError("Contour %g names the missing edge %g", contour.id, edgeId);
      return false;
    }
    const ModelEdge& edge = e->second;
    const bool reversed = IsEdgeReversedInContour(edge, contour.nodeIds);
    const auto entry = model_->m_nodes.find(reversed ? edge.node2 : edge.node1);
    if (entry == model_->m_nodes.end()) {
      LogError("Edge %g names a missing node", edgeId);
      return false;
    }
    ring.push_back(entry->second.meshIndex);
    if (!edge.isArc) continue;
    if (arcPointsByEdge_.find(edgeId) == arcPointsByEdge_.end() && !SplitArc(edgeId, edge, mesher)) {
      LogError("Arc edge %g cannot be split", edgeId);
      return false;
    }
    const std::vector<int>& points = arcPointsByEdge_.at(edgeId);
    if (!reversed)
      ring.insert(ring.end(), points.begin() + 1, points.end() - 1);
    else
      ring.insert(ring.end(), points.rbegin() + 1, points.rend() - 1);
  }
  return true;
}

bool ZarpMesh2D::RunMeshing() {
  ZarpModel2D& model = *model_;
  MeshStageTimes& times = MeshPipeline().stageTimes;
  times = MeshStageTimes();
  std::optional<StageTimer> requestTimer(std::in_place, times.request);
  mesh_.elementCount = 0;
  mesh_.elements.clear();
  mesh_.nodeX.clear();
  mesh_.nodeY.clear();
  segmentNodeLists_.clear();
  mesh_.segments.clear();
  arcPointsByEdge_.clear();
  segmentsByEdge_.clear();
  mesh_.edgeNodeLists.clear();
  RewindCursors();

  const double size = mesh_.elementSize;
  const double spacing = mesh_.boundarySpacing;
  if (!std::isfinite(size) || !(size > 0.0)) {
    LogError("Element size %g is not a positive length", size);
    return false;
  }
  if (!std::isfinite(spacing) || !(spacing > 0.0)) {
    LogError("Boundary spacing %g is not a positive length", spacing);
    return false;
  }

  // The tolerance: from a positive model scale, otherwise from the model's
  // extent (an unset scale does not leave the tolerance of an earlier
  // meshing in force).
  const double scale = model.m_modelScale;
  if (!std::isfinite(scale) || !(scale > 0.0)) {
    double lo[2] = {0.0, 0.0}, hi[2] = {0.0, 0.0};
    bool first = true;
    for (const auto& [id, node] : model.m_nodes) {
      if (!std::isfinite(node.x) || !std::isfinite(node.y)) continue;
      if (first) {
        lo[0] = hi[0] = node.x;
        lo[1] = hi[1] = node.y;
        first = false;
      }
      lo[0] = std::min(lo[0], node.x);
      hi[0] = std::max(hi[0], node.x);
      lo[1] = std::min(lo[1], node.y);
      hi[1] = std::max(hi[1], node.y);
    }
    const double extent = std::max(hi[0] - lo[0], hi[1] - lo[1]);
    SetGeomTolerance(extent > 0.0 && std::isfinite(extent) ? extent * 1e-10 : 1e-10);
  } else {
    SetGeomTolerance(scale);
  }

  ExtMesher2d mesher;

  // Mesh indices: the positions of nodes and edges in id order.
  int position = 0;
  for (auto& [id, node] : model.m_nodes) node.meshIndex = position++;
  position = 0;
  for (auto& [id, edge] : model.m_edges) edge.meshIndex = position++;
  int expected = 0;
  for (const auto& [id, node] : model.m_nodes) {
    if (!std::isfinite(node.x) || !std::isfinite(node.y)) {
      LogError("Model node %g has a coordinate that is not finite", id);
      return false;
    }
    const int point = mesher.AddPoint(node.x, node.y);
    if (point != expected) {
      LogError("Model node %g at (%g, %g) lies on an earlier node within the merge distance", id, node.x, node.y);
      return false;
    }
    ++expected;
  }

  // Rings of the outer contour and the holes.
  std::vector<int> outerRing;
  const auto outer = model.m_contours.find(1);
  if (outer != model.m_contours.end()) {
    if (!SplitContourSegments(outer->second, mesher, outerRing)) return false;
    mesher.AddNodes(outerRing);
  }
  std::vector<std::vector<int>> holeRings;
  for (const auto& [id, hole] : model.m_holes) {
    std::vector<int> ring;
    if (!SplitContourSegments(hole, mesher, ring)) return false;
    mesher.AddContour(ring);
    holeRings.push_back(std::move(ring));
  }

  // Segments of every edge.
  for (const auto& [id, edge] : model.m_edges) {
    if (edge.isArc && arcPointsByEdge_.find(id) == arcPointsByEdge_.end() && !SplitArc(id, edge, mesher)) continue;
    const auto arc = arcPointsByEdge_.find(id);
    if (arc != arcPointsByEdge_.end()) {
      const std::vector<int>& p = arc->second;
      for (std::size_t k = 0; k + 1 < p.size(); ++k) segmentsByEdge_[id].push_back(mesher.AddSegment(p[k], p[k + 1]));
      continue;
    }
    const auto a = model.m_nodes.find(edge.node1);
    const auto b = model.m_nodes.find(edge.node2);
    if (a == model.m_nodes.end() || b == model.m_nodes.end()) continue;
    segmentsByEdge_[id].push_back(mesher.AddSegment(a->second.meshIndex, b->second.meshIndex));
  }

  // Node mesh sizes of the nodes the model holds.
  if (mesh_.useNodeMeshSizes)
    for (const auto& [id, s] : model.m_nodeMeshSizes) {
      const auto node = model.m_nodes.find(id);
      if (node == model.m_nodes.end() || !std::isfinite(s) || !(s > 0.0)) continue;
      mesher.SetPointMeshSize(node->second.meshIndex, s);
    }

  // The region: the outer ring less the holes, arcs as split.
  const ModContour& points = mesher.Provider().outer;
  double region = RingArea(outerRing, points);
  for (const std::vector<int>& ring : holeRings) region -= RingArea(ring, points);
  if (!(region > 0.0)) {
    LogError("The region has no area (outer contour %g, holes %g)", RingArea(outerRing, points),
             static_cast<double>(holeRings.size()));
    return false;
  }
  if (!CheckElementEstimate(region, size)) return false;

  requestTimer.reset();
  std::vector<std::pair<int, int>> segments;
  const int failed = mesher.Mesh(mesh_.elementType != 0 ? 1 : 0, size, &mesh_.elementCount, mesh_.elements,
                                 mesh_.nodeX, mesh_.nodeY, segmentNodeLists_, &segments);
  mesh_.segments = segments;
  if (failed != 0) return false;
  const StageTimer attributesTimer(times.attributes);

  // A mesh of the region, or a failure.
  if (mesh_.elements.empty()) {
    LogError("The meshing gave no elements");
    return false;
  }
  const auto nodeCount = static_cast<int>(mesh_.nodeX.size());
  double covered = 0.0;
  for (std::size_t e = 0; e < mesh_.elements.size(); ++e) {
    const std::vector<int>& element = mesh_.elements[e];
    for (const int v : element)
      if (v < 0 || v >= nodeCount) {
        LogError("Element %g names node %g of %g", static_cast<double>(e), v, nodeCount);
        return false;
      }
    covered += ElementArea(element, mesh_.nodeX, mesh_.nodeY);
  }
  if (!(std::fabs(covered - region) <= kAreaTolerance * region)) {
    LogError("The elements cover %.17g of the region's area %.17g", covered, region);
    return false;
  }

  // Edge node lists, each from the edge's first node to its second.
  for (const auto& [id, indices] : segmentsByEdge_) {
    MeshEdgeNodeList& list = mesh_.edgeNodeLists[id];
    list.nodes.clear();
    list.length = 0.0;
    for (const int s : indices) {
      if (s < 0 || static_cast<std::size_t>(s) >= segmentNodeLists_.size()) continue;
      std::vector<int> piece = segmentNodeLists_[static_cast<std::size_t>(s)];
      if (piece.empty()) continue;
      // A segment added earlier the other way round runs against the edge.
      const auto edge = model.m_edges.find(id);
      int from = -1;
      if (!list.nodes.empty()) {
        from = list.nodes.back();
      } else if (edge != model.m_edges.end()) {
        const auto first = model.m_nodes.find(edge->second.node1);
        if (first != model.m_nodes.end()) from = first->second.meshIndex;
      }
      if (piece.front() != from && piece.back() == from) std::reverse(piece.begin(), piece.end());
      for (const int v : piece)
        if (list.nodes.empty() || list.nodes.back() != v) list.nodes.push_back(v);
    }
    if (list.nodes.size() < 2) {
      list.nodes.clear();
      continue;
    }
    for (std::size_t k = 0; k + 1 < list.nodes.size(); ++k) {
      const auto a = static_cast<std::size_t>(list.nodes[k]);
      const auto b = static_cast<std::size_t>(list.nodes[k + 1]);
      list.length += std::hypot(mesh_.nodeX[b] - mesh_.nodeX[a], mesh_.nodeY[b] - mesh_.nodeY[a]);
    }
  }
  RewindCursors();

  mesh_.contourElementLists = BuildContourElementLists(model, mesh_);
  MeshAttributeSet attributes = BuildMeshAttributes(model, mesh_);
  mesh_.nodeSupports = std::move(attributes.nodeSupports);
  mesh_.nodeDirections = std::move(attributes.nodeDirections);
  mesh_.loadRecords = std::move(attributes.loadRecords);
  return true;
}
