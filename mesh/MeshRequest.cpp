// The meshing request of the mesh object: the linked model's nodes, rings and
// edges into the mesher facade, its result into the mesh record, the edge
// node lists, the contour element lists and the mesh attributes.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <cmath>
#include <optional>

#include "geometry/GeomTolerance.h"
#include "mesh/ArcSplitting.h"
#include "mesh/RingCrossing.h"
#include "mesh/pipeline/ExtMesher2d.h"
#include "mesh/pipeline/MeshCoverage.h"
#include "mesh/MeshAttributes.h"
#include "mesh/pipeline/StageTimer.h"
#include "mesh/ZarpMesh2D.h"
#include "mesh/engines/ContourMeasures.h"
#include "mesh/engines/MeshLog.h"
#include "mesh/engines/MeshPipelineState.h"
#include "mesh/engines/SegmentDistance.h"
#include "model/ArcCentre.h"
#include "model/ComBoundary.h"
#include "model/ZarpModel2D.h"
#include "platform/RunLock.h"

namespace {

// Shortest piece, as a fraction of the model's extent, that the split length
// may cut an arc into: well above the preparation's tolerances (a hundred-
// millionth of the perimeter, its merge distance a hundred times that), and
// at most about 2 x 10^4 pieces an arc (the shorter way round, an arc is at
// most pi / 2 times its chord).
constexpr double kLeastArcPiece = 1e-4;
// Relative agreement of the element areas with the region's area, beside
// the rounding of boundary nodes far from the origin (units in the last
// place of the largest coordinate, times the boundary's length).
constexpr double kAreaTolerance = 1e-9;
constexpr double kPlaceTolerance = 1e-15;
// Extents of a model that the mesher takes as they are; others are brought
// to about kFrameExtent.
constexpr double kLeastExtent = 1.0;
constexpr double kMostExtent = 1e4;
constexpr double kFrameExtent = 100.0;

void LogError(const char* format, double a = 0.0, double b = 0.0, double c = 0.0) {
  MESH_Log::AddFormatted(MESH_LOG_ERROR, format, a, b, c);
}

// Area enclosed by a ring of mesher points, about the ring's first point.
// Length of a ring and the largest magnitude of its coordinates.
double RingLength(const std::vector<int>& ring, const ModContour& points, double* largest) {
  double length = 0.0;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const Point3D p = points.nodes[static_cast<std::size_t>(ring[k])].position;
    const Point3D q = points.nodes[static_cast<std::size_t>(ring[(k + 1) % ring.size()])].position;
    length += std::hypot(q.x - p.x, q.y - p.y);
    *largest = std::max({*largest, std::fabs(p.x), std::fabs(p.y)});
  }
  return length;
}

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

// True when the walk of the contour runs against the edge: some position
// holds the edge's second node and the next (cyclically) its first.
bool IsEdgeReversedInContour(const ModelEdge& edge, const std::vector<int32_t>& nodeIds) {
  for (std::size_t i = 0; i < nodeIds.size(); ++i)
    if (nodeIds[i] == edge.node2 && nodeIds[(i + 1) % nodeIds.size()] == edge.node1) return true;
  return false;
}

// Logs where the rings (the outer contour's, then the holes' in id order;
// point indices into the points of `points`, in the mesher's frame: model
// coordinates less origin, times scale) cross, and answers true; false when
// they do not.
bool LogRingCrossing(const std::vector<std::vector<int>>& rings, const ModContour& points, const ZarpModel2D& model,
                     Point2D origin, double scale) {
  std::vector<Point2D> at;
  at.reserve(points.nodes.size());
  for (const ModContourNode& n : points.nodes) at.emplace_back(n.position.x, n.position.y);
  const std::optional<RingCrossing> c = FindRingCrossing(rings, at);
  if (!c) return false;
  auto piece = [&](std::size_t ring, std::size_t k) {
    const std::vector<int>& r = rings[ring];
    const Point2D& p = at[static_cast<std::size_t>(r[k])];
    const Point2D& q = at[static_cast<std::size_t>(r[(k + 1) % r.size()])];
    char text[96];
    std::snprintf(text, sizeof text, "(%.10g, %.10g) to (%.10g, %.10g)", p.x / scale + origin.x,
                  p.y / scale + origin.y, q.x / scale + origin.x, q.y / scale + origin.y);
    return std::string(text);
  };
  auto name = [&](std::size_t ring) {
    if (ring == 0) return std::string("the outer contour");
    auto hole = model.m_holes.begin();
    std::advance(hole, static_cast<std::ptrdiff_t>(ring - 1));
    return "hole " + std::to_string(hole->first);
  };
  MESH_Log::AddFormatted(MESH_LOG_ERROR, "The boundary as split for the mesh crosses itself: %s from %s crosses %s from %s",
                         name(c->ring).c_str(), piece(c->ring, c->piece).c_str(), name(c->otherRing).c_str(),
                         piece(c->otherRing, c->otherPiece).c_str());
  return true;
}

// The position in an edge's node list of the first node that is not on the
// edge within tol (the list's size when all are): a straight edge's segment;
// an arc's circle, or the chord between the list's nearest nodes on the circle
// before and after it (the mesher may divide the pieces an arc is split
// into). Distances about the edge's first node, which keep their digits far
// from the origin.
std::size_t FirstNodeOffEdge(const MeshData& m, const std::vector<int>& nodes, const ModelNode& a,
                             const ModelNode& b, const ModelEdge& edge, double tol) {
  const auto x = [&](int v) { return m.nodeX[static_cast<std::size_t>(v)] - a.x; };
  const auto y = [&](int v) { return m.nodeY[static_cast<std::size_t>(v)] - a.y; };
  const auto onCircle = [&](int v) {
    return std::fabs(std::hypot(x(v) - (edge.centreX - a.x), y(v) - (edge.centreY - a.y)) - std::fabs(edge.radius)) <=
           tol;
  };
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const int v = nodes[k];
    if (v < 0 || static_cast<std::size_t>(v) >= m.nodeX.size()) return k;
    double px = 0.0, py = 0.0, qx = b.x - a.x, qy = b.y - a.y;
    if (edge.isArc) {
      if (onCircle(v)) continue;
      std::size_t p = k, q = k;
      while (p > 0 && !onCircle(nodes[p])) --p;
      while (q + 1 < nodes.size() && !onCircle(nodes[q])) ++q;
      px = x(nodes[p]), py = y(nodes[p]), qx = x(nodes[q]), qy = y(nodes[q]);
    }
    if (!(DistanceToSegment(Point3D(px, py, 0.0), Point3D(qx, qy, 0.0), Point3D(x(v), y(v), 0.0)) <= tol)) return k;
  }
  return nodes.size();
}

}  // namespace

HRESULT ZarpMesh2D::GenerateMesh(VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  *ok = VARIANT_FALSE;
  return ComBoundary(S_FALSE, [&] {
    const RunLock run;
    GetMeshLog()->Clear();
    if (model_ == nullptr || model_->m_contours.empty()) return S_FALSE;
    ++revision_;  // the nodes and elements are rebuilt from here on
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
  if (a == model_->m_nodes.end() || b == model_->m_nodes.end()) {
    LogError("Arc edge %g cannot be split: it names a missing node", edgeId);
    return false;
  }
  const double s = std::min(mesh_.boundarySpacing, mesh_.elementSize);
  const double r = edge.radius;
  if (!std::isfinite(r) || !std::isfinite(edge.startAngle) || !std::isfinite(edge.endAngle) ||
      !std::isfinite(edge.centreX) || !std::isfinite(edge.centreY)) {
    LogError("Arc edge %g cannot be split: its radius %g, centre or angles are not numbers", edgeId, r);
    return false;
  }
  const ModelNode& first = a->second;
  const ModelNode& second = b->second;
  // The edge's ends must lie where the model puts them for its radius (a
  // radius that cannot reach them is no arc of them): at r from the centre,
  // or for a half circle just beyond (ArcCentre.h). The interior points are
  // placed at r all the same.
  const double halfChord = std::hypot(second.x - first.x, second.y - first.y) / 2.0;
  const double reach = ArcCentreDistance(r, halfChord, HalfChordRounding(first.x, first.y, second.x, second.y));
  const double circle = reach > 0.0 ? reach : std::fabs(r);
  const double slack = 1e-6 * std::fabs(r) + 1e-14 * std::max(std::fabs(edge.centreX), std::fabs(edge.centreY));
  const double firstOff = std::hypot(first.x - edge.centreX, first.y - edge.centreY) - circle;
  const double secondOff = std::hypot(second.x - edge.centreX, second.y - edge.centreY) - circle;
  if (!(reach > 0.0) || !(std::fabs(firstOff) <= slack) || !(std::fabs(secondOff) <= slack)) {
    MESH_Log::AddFormatted(MESH_LOG_ERROR,
                           "Arc edge %d cannot be split: its ends lie %g and %g off its circle of radius %g", edgeId,
                           firstOff, secondOff, r);
    return false;
  }
  // Where the split length decides the count, its pieces must not be shorter
  // than the least piece of the model's extent: refused before any point is
  // made.
  const double least = kLeastArcPiece * extent_;
  const ArcSteps steps = StepsOfArc(edge, first, second, s, s >= least ? HUGE_VAL : 3.0);
  if (steps.count > 3.0 && !(s >= least)) {
    MESH_Log::AddFormatted(MESH_LOG_ERROR,
                           "Arc edge %d would be split into pieces of %g (the smaller of the boundary spacing %g and "
                           "the element size %g), below %g, the least for a model of extent %g",
                           edgeId, s, mesh_.boundarySpacing, mesh_.elementSize, least, extent_);
    return false;
  }
  // The points in a lobe the arc cuts off with a neighbour are left out
  // (ArcSplitting.h).
  const auto found = arcCuts_.find(edgeId);
  const ArcCut cut = found != arcCuts_.end() ? found->second : ArcCut();
  std::vector<int>& points = arcPointsByEdge_[edgeId];
  points.clear();
  points.push_back(first.meshIndex);
  for (const double k : steps.k) {
    if (steps.Fraction(k) <= cut.fromFirst || steps.Fraction(k) >= 1.0 - cut.fromSecond) continue;
    const double t = steps.Angle(k);
    points.push_back(mesher.AddPoint(((edge.centreX - origin_.x) + r * std::cos(t)) * frameScale_,
                                     ((edge.centreY - origin_.y) + r * std::sin(t)) * frameScale_));
  }
  points.push_back(second.meshIndex);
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
    if (arcPointsByEdge_.find(edgeId) == arcPointsByEdge_.end() && !SplitArc(edgeId, edge, mesher)) return false;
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

  // The mesher's frame: coordinates about the centre of the model's box, so
  // that tolerances and predicates keep their precision far from the origin,
  // times a power of two (exact both ways) that brings a model much smaller
  // or larger than the mesher's own constants expect to an extent between
  // kLeastExtent and kMostExtent.
  double extent = 0.0;
  {
    bool first = true;
    double lo[2] = {0.0, 0.0}, hi[2] = {0.0, 0.0};
    for (const auto& [id, node] : model.m_nodes) {
      if (!std::isfinite(node.x) || !std::isfinite(node.y)) continue;
      lo[0] = first ? node.x : std::min(lo[0], node.x);
      hi[0] = first ? node.x : std::max(hi[0], node.x);
      lo[1] = first ? node.y : std::min(lo[1], node.y);
      hi[1] = first ? node.y : std::max(hi[1], node.y);
      first = false;
    }
    origin_ = Point2D(lo[0] + (hi[0] - lo[0]) / 2.0, lo[1] + (hi[1] - lo[1]) / 2.0);
    extent = std::max(hi[0] - lo[0], hi[1] - lo[1]);
  }
  extent_ = extent;
  frameScale_ = 1.0;
  if (extent > 0.0 && std::isfinite(extent) && (extent < kLeastExtent || extent > kMostExtent))
    frameScale_ = std::ldexp(1.0, static_cast<int>(std::lround(std::log2(kFrameExtent / extent))));
  // The meshing log gives positions and lengths in the model's coordinates.
  const MeshReportScope report(origin_.x, origin_.y, frameScale_);

  // The tolerance: from a positive model scale, otherwise from the model's
  // extent (an unset scale does not leave the tolerance of an earlier
  // meshing in force); in the mesher's frame.
  const double scale = model.m_modelScale * frameScale_;
  if (!std::isfinite(scale) || !(scale > 0.0))
    SetGeomTolerance(extent > 0.0 && std::isfinite(extent) ? extent * frameScale_ * 1e-10 : 1e-10);
  else
    SetGeomTolerance(scale);
  if (!std::isfinite(size * frameScale_)) {
    LogError("Element size %g is too large for the model", size);
    return false;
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
    const int point = mesher.AddPoint(ToFrameX(node.x), ToFrameY(node.y));
    if (point != expected) {
      LogError("Model node %g at (%g, %g) lies on an earlier node within the merge distance", id, node.x, node.y);
      return false;
    }
    ++expected;
  }

  // Rings of the outer contour and the holes, arcs split without the lobes
  // they cut off with their neighbours (a split below the least piece is
  // refused for any arc of more than 3 steps).
  const double split = std::min(spacing, size);
  arcCuts_ = FindArcCuts(model, split, split >= kLeastArcPiece * extent_ ? HUGE_VAL : 3.0);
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

  // Rings that cross bound no region.
  std::vector<std::vector<int>> rings{outerRing};
  rings.insert(rings.end(), holeRings.begin(), holeRings.end());
  if (LogRingCrossing(rings, mesher.Provider().outer, model, origin_, frameScale_)) return false;

  // Segments of every edge.
  for (const auto& [id, edge] : model.m_edges) {
    if (edge.isArc && arcPointsByEdge_.find(id) == arcPointsByEdge_.end() && !SplitArc(id, edge, mesher)) return false;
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
      if (node == model.m_nodes.end() || !std::isfinite(s * frameScale_) || !(s > 0.0)) continue;
      mesher.SetPointMeshSize(node->second.meshIndex, s * frameScale_);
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
  if (!CheckElementEstimate(region, size * frameScale_)) return false;
  double largest = 0.0;
  double boundary = RingLength(outerRing, points, &largest);
  for (const std::vector<int>& ring : holeRings) boundary += RingLength(ring, points, &largest);
  // The checks run in the model's own coordinates.
  region /= frameScale_ * frameScale_;
  boundary /= frameScale_;
  largest = largest / frameScale_ + std::max(std::fabs(origin_.x), std::fabs(origin_.y));
  const double areaSlack = kAreaTolerance * region + kPlaceTolerance * largest * boundary;

  requestTimer.reset();
  std::vector<std::pair<int, int>> segments;
  const int failed = mesher.Mesh(mesh_.elementType != 0 ? 1 : 0, size * frameScale_, &mesh_.elementCount, mesh_.elements,
                                 mesh_.nodeX, mesh_.nodeY, segmentNodeLists_, &segments);
  mesh_.segments = segments;
  if (failed != 0) return false;
  const StageTimer attributesTimer(times.attributes);

  // Back about the origin: the model's nodes (the first mesh nodes, where the
  // mesher kept them) take their own coordinates, the others the offset.
  {
    std::size_t i = 0;
    for (const auto& [id, node] : model.m_nodes) {
      if (i >= mesh_.nodeX.size() || mesh_.nodeX[i] != ToFrameX(node.x) || mesh_.nodeY[i] != ToFrameY(node.y)) {
        LogError("Model node %g is not mesh node %g", id, static_cast<double>(i));
        return false;
      }
      ++i;
    }
    for (std::size_t k = i; k < mesh_.nodeX.size(); ++k) {
      mesh_.nodeX[k] = mesh_.nodeX[k] / frameScale_ + origin_.x;
      mesh_.nodeY[k] = mesh_.nodeY[k] / frameScale_ + origin_.y;
    }
    i = 0;
    for (const auto& [id, node] : model.m_nodes) {
      mesh_.nodeX[i] = node.x;
      mesh_.nodeY[i] = node.y;
      ++i;
    }
  }
  if (!CheckMeshOfModel(region, areaSlack)) return false;
  RewindCursors();

  mesh_.contourElementLists = BuildContourElementLists(model, mesh_);
  MeshAttributeSet attributes = BuildMeshAttributes(model, mesh_);
  mesh_.nodeSupports = std::move(attributes.nodeSupports);
  mesh_.nodeDirections = std::move(attributes.nodeDirections);
  mesh_.loadRecords = std::move(attributes.loadRecords);
  return true;
}

void ZarpMesh2D::BuildEdgeNodeLists() {
  const ZarpModel2D& model = *model_;
  mesh_.edgeNodeLists.clear();
  for (const auto& [id, indices] : segmentsByEdge_) {
    MeshEdgeNodeList& list = mesh_.edgeNodeLists[id];
    const auto edge = model.m_edges.find(id);
    for (const int s : indices) {
      if (s < 0 || static_cast<std::size_t>(s) >= segmentNodeLists_.size()) continue;
      std::vector<int> piece = segmentNodeLists_[static_cast<std::size_t>(s)];
      if (piece.empty()) continue;
      // A segment added earlier the other way round runs against the edge.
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
}

bool ZarpMesh2D::CheckMeshOfModel(double region, double slack) {
  const ZarpModel2D& model = *model_;
  const MeshData& m = mesh_;
  const auto nodeCount = static_cast<int>(m.nodeX.size());
  // A mesh node's position for the log (the mesh is cleared after a failed
  // check, so its node numbers would tell a host nothing).
  auto at = [&m, nodeCount](std::int32_t v) {
    char text[64] = "(?)";
    if (v >= 0 && v < nodeCount)
      std::snprintf(text, sizeof text, "(%.10g, %.10g)", m.nodeX[static_cast<std::size_t>(v)],
                    m.nodeY[static_cast<std::size_t>(v)]);
    return std::string(text);
  };
  if (m.elements.empty() || m.nodeY.size() != m.nodeX.size()) {
    LogError("The meshing gave no elements");
    return false;
  }
  // The model's nodes are the first mesh nodes, in id order.
  for (const auto& [id, node] : model.m_nodes)
    if (node.meshIndex < 0 || node.meshIndex >= nodeCount ||
        m.nodeX[static_cast<std::size_t>(node.meshIndex)] != node.x ||
        m.nodeY[static_cast<std::size_t>(node.meshIndex)] != node.y) {
      LogError("Model node %g is not mesh node %g", id, node.meshIndex);
      return false;
    }

  // Elements: the element type's node counts, then the tiling facts.
  ElementTable table;
  table.nodes.reserve(m.elements.size() * 4);
  table.start.reserve(m.elements.size() + 1);
  const bool quads = mesh_.elementType != 0;
  for (std::size_t e = 0; e < m.elements.size(); ++e) {
    const std::vector<int>& element = m.elements[e];
    if (!(element.size() == 3 || (quads && element.size() == 4))) {
      LogError("Element %g has %g nodes", static_cast<double>(e), static_cast<double>(element.size()));
      return false;
    }
    table.Add(element);
  }
  const ElementEdgeIndex edges(table, m.nodeX.size());
  const TilingFacts facts = CheckElementTiling(m.nodeX, m.nodeY, table, edges, true, true);
  if (facts.fault != TilingFault::None) {
    const std::int32_t node =
        facts.node >= 0 ? facts.node : facts.element >= 0 ? table.Element(static_cast<std::size_t>(facts.element))[0] : -1;
    MESH_Log::AddFormatted(MESH_LOG_ERROR, "An element is %s at %s", TilingFaultText(facts.fault), at(node).c_str());
    return false;
  }
  if (!(std::fabs(facts.area - region) <= slack)) {
    LogError("The elements cover %.17g of the region's area %.17g", facts.area, region);
    return false;
  }

  // Every model edge: a node list from its first node to its second along
  // element edges, through nodes on the edge. (A side that another side
  // hugs closer than the mesher's tolerance could gather that side's nodes.)
  // Within 1e-8 of the model's extent, and the rounding of its largest
  // coordinate (the box's centre and half its extent).
  const double largest = std::max(std::fabs(origin_.x), std::fabs(origin_.y)) + extent_ / 2.0;
  const double onEdge = 1e-8 * extent_ + 1e-14 * largest;
  BuildEdgeNodeLists();
  for (const auto& [id, edge] : model.m_edges) {
    const auto list = m.edgeNodeLists.find(id);
    const std::vector<int>* nodes = list != m.edgeNodeLists.end() ? &list->second.nodes : nullptr;
    const auto a = model.m_nodes.find(edge.node1), b = model.m_nodes.find(edge.node2);
    if (nodes == nullptr || nodes->size() < 2 || a == model.m_nodes.end() || b == model.m_nodes.end() ||
        nodes->front() != a->second.meshIndex || nodes->back() != b->second.meshIndex) {
      LogError("Edge %g has no node list from its first node to its second", id);
      return false;
    }
    for (std::size_t k = 0; k + 1 < nodes->size(); ++k)
      if (!edges.HasEdge((*nodes)[k], (*nodes)[k + 1])) {
        MESH_Log::AddFormatted(MESH_LOG_ERROR, "Edge %d runs from %s to %s, which no element joins", id,
                               at((*nodes)[k]).c_str(), at((*nodes)[k + 1]).c_str());
        return false;
      }
    const std::size_t off = FirstNodeOffEdge(m, *nodes, a->second, b->second, edge, onEdge);
    if (off < nodes->size()) {
      MESH_Log::AddFormatted(MESH_LOG_ERROR, "Edge %d runs through %s, which is not on it", id,
                             at((*nodes)[off]).c_str());
      return false;
    }
  }

  // The boundary: the outer contour counter-clockwise, the holes clockwise,
  // each piece as its element runs it.
  std::vector<std::pair<std::int32_t, std::int32_t>> pieces;
  auto addFigure = [&](const ModelContour& c, bool hole) {
    std::vector<std::pair<std::int32_t, std::int32_t>> walk;
    std::vector<int> polygon;
    const std::size_t n = c.nodeIds.size();
    for (std::size_t k = 0; k < c.edgeIds.size() && n > 0; ++k) {
      const ModelEdge& edge = model.m_edges.at(c.edgeIds[k]);
      std::vector<int> nodes = m.edgeNodeLists.at(c.edgeIds[k]).nodes;
      if (edge.node1 != c.nodeIds[k % n]) std::reverse(nodes.begin(), nodes.end());
      for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
        walk.emplace_back(nodes[i], nodes[i + 1]);
        polygon.push_back(nodes[i]);
      }
    }
    double twice = 0.0;
    for (std::size_t k = 0; k < polygon.size(); ++k) {
      const auto p = static_cast<std::size_t>(polygon[k]), q = static_cast<std::size_t>(polygon[(k + 1) % polygon.size()]);
      const auto o = static_cast<std::size_t>(polygon[0]);
      twice += (m.nodeX[p] - m.nodeX[o]) * (m.nodeY[q] - m.nodeY[o]) - (m.nodeX[q] - m.nodeX[o]) * (m.nodeY[p] - m.nodeY[o]);
    }
    const bool forward = (twice > 0.0) != hole;
    for (const auto& [p, q] : walk) pieces.push_back(forward ? std::make_pair(p, q) : std::make_pair(q, p));
  };
  const auto outer = model.m_contours.find(1);
  if (outer == model.m_contours.end()) {
    LogError("The model has no outer contour");
    return false;
  }
  addFigure(outer->second, false);
  for (const auto& [id, hole] : model.m_holes) addFigure(hole, true);
  std::sort(pieces.begin(), pieces.end());
  if (pieces != facts.boundary) {
    std::vector<std::pair<std::int32_t, std::int32_t>> stray;
    std::set_symmetric_difference(pieces.begin(), pieces.end(), facts.boundary.begin(), facts.boundary.end(),
                                  std::back_inserter(stray));
    const auto [p, q] = stray.empty() ? std::make_pair(-1, -1) : stray.front();
    const bool ofRegion = std::binary_search(pieces.begin(), pieces.end(), std::make_pair(p, q));
    MESH_Log::AddFormatted(MESH_LOG_ERROR, "The mesh's boundary is not the region's: %s from %s to %s %s",
                           ofRegion ? "the region's boundary" : "an element's boundary edge", at(p).c_str(),
                           at(q).c_str(), ofRegion ? "is no element's boundary edge" : "is not on the region's boundary");
    return false;
  }

  // The model's points are all in elements.
  std::vector<bool> used(m.nodeX.size(), false);
  for (const std::int32_t v : table.nodes) used[static_cast<std::size_t>(v)] = true;
  for (const auto& [id, node] : model.m_nodes)
    if (!used[static_cast<std::size_t>(node.meshIndex)]) {
      LogError("Model node %g is in no element", id);
      return false;
    }
  return true;
}
