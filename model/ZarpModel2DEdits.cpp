// Geometry edits (deleting contours, holes, nodes and edges, moving nodes) and
// the lookups by position.
#include <algorithm>
#include <cmath>
#include <limits>

#include "model/ModelResult.h"
#include "model/ZarpModel2D.h"
#include "model/coreGeometry.h"

HRESULT ZarpModel2D::DeleteContour(LONG contour, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  if (!m_contours.count(contour)) return Answer(ok, false);
  RemoveContourRecord(contour);
  return Answer(ok, true);
}

HRESULT ZarpModel2D::DeleteHole(LONG hole, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  if (!m_holes.count(hole)) return Answer(ok, false);
  RemoveHoleRecord(hole);
  return Answer(ok, true);
}

void ZarpModel2D::DropOrphanedContourLoads(int32_t contour) {
  auto cit = m_contours.find(contour);
  const size_t n = cit == m_contours.end() ? 0 : cit->second.nodeIds.size();
  std::vector<int32_t> orphans;
  for (const auto& [id, load] : m_contourLoads)
    if (load.contour == contour && (load.startIndex < 0 || static_cast<size_t>(load.startIndex) >= n))
      orphans.push_back(id);
  for (int32_t id : orphans) {
    VARIANT_BOOL ok;
    DeleteContourLoad(id, &ok);
  }
}

bool ZarpModel2D::DetachNodeFromFigure(bool isHole, int32_t figureId, int32_t node, size_t at,
                                       const std::vector<int32_t>* incident) {
  BoundaryChanged();
  auto& figures = isHole ? m_holes : m_contours;
  ModelContour& f = figures.at(figureId);
  const size_t n = f.nodeIds.size();
  const size_t m = f.edgeIds.size();
  const bool closed = f.IsClosed();
  size_t p = at < n && f.nodeIds[at] == node ? at : 0;
  while (p < n && f.nodeIds[p] != node) ++p;

  // The neighbours of position p: a before it, c after it (cyclic in a closed
  // figure; n when the open polyline has none on that side).
  const size_t a = p > 0 ? p - 1 : closed ? n - 1 : n;
  const size_t c = p + 1 < n ? p + 1 : closed ? 0 : n;
  // A spike: the figure went out to the node along an edge and came back
  // along it, so both neighbours are one node. Joining them would make an
  // edge from that node to itself: instead the node goes together with the
  // neighbour's second visit and both edges.
  const bool spike = a < n && c < n && a != c && f.nodeIds[a] == f.nodeIds[c];
  // Fewer than three nodes would be left of a closed figure: it goes whole.
  if (closed && (n <= 3 || (spike && n <= 4))) {
    if (isHole) RemoveHoleRecord(figureId);
    else RemoveContourRecord(figureId);
    return true;
  }

  std::vector<int32_t> released;  // edges losing one use
  int32_t twin = 0;               // node losing its second visit, or 0
  if (spike) {
    // Every node left keeps the edge that left it, but the first visit of
    // the neighbour takes the edge that left its second.
    released = {f.edgeIds[a], f.edgeIds[p]};
    twin = f.nodeIds[c];
    std::vector<int32_t> nodes, edges;
    for (size_t j = 0; j < n; ++j) {
      if (j == p || j == c) continue;
      nodes.push_back(f.nodeIds[j]);
      const size_t leaving = j == a ? c : j;
      if (leaving < m) edges.push_back(f.edgeIds[leaving]);
    }
    f.nodeIds = std::move(nodes);
    f.edgeIds = std::move(edges);
  } else if (a < n && c < n) {
    // Re-link: the edge at a enters the node, the edge at p leaves it; one new
    // straight edge joins the two neighbours in their place.
    released = {f.edgeIds[a], f.edgeIds[p]};
    ModelEdge e;
    e.node1 = f.nodeIds[a];
    e.node2 = f.nodeIds[c];
    e.id = m_nextEdgeId++;
    e.useCount = 1;
    m_edges[e.id] = e;
    f.edgeIds[a] = e.id;
    f.edgeIds.erase(f.edgeIds.begin() + static_cast<std::ptrdiff_t>(p));
    f.nodeIds.erase(f.nodeIds.begin() + static_cast<std::ptrdiff_t>(p));
  } else {
    // An end of an open polyline (a figure under construction): the node
    // leaves with the one edge it has, if any.
    const size_t edge = a < n ? a : p;
    if (edge < m) {
      released = {f.edgeIds[edge]};
      f.edgeIds.erase(f.edgeIds.begin() + static_cast<std::ptrdiff_t>(edge));
    }
    f.nodeIds.erase(f.nodeIds.begin() + static_cast<std::ptrdiff_t>(p));
  }

  for (int32_t e : released) {
    auto it = m_edges.find(e);
    if (it == m_edges.end()) continue;
    if (--it->second.useCount <= 0) {
      it->second.useCount = 0;
      RemoveEdgeIfUnused(e);
    }
  }
  if (twin != 0) {
    // Still held by its first visit.
    auto t = m_nodes.find(twin);
    if (t != m_nodes.end() && t->second.useCount > 1) --t->second.useCount;
  }
  if (!isHole) DropOrphanedContourLoads(figureId);
  auto nit = m_nodes.find(node);
  if (nit != m_nodes.end() && --nit->second.useCount <= 0) {
    nit->second.useCount = 0;
    RemoveNodeIfUnused(node, incident);
  }
  return false;
}

bool ZarpModel2D::RemoveNodeFromFigures(int32_t node, const std::vector<int32_t>* holders,
                                        const std::vector<int32_t>* incident) {
  BoundaryChanged();
  auto it = m_nodes.find(node);
  if (it == m_nodes.end()) return false;
  if (it->second.useCount <= 0) {
    it->second.useCount = 0;
    RemoveNodeIfUnused(node);
    return true;
  }
  // Each occurrence of the node in a figure may take one new edge id.
  long long occurrences = 0;
  if (holders) {
    occurrences = it->second.useCount;  // the figure lists holding it, counted
  } else {
    for (const auto* figures : {&m_contours, &m_holes})
      for (const auto& [id, f] : *figures)
        occurrences += std::count(f.nodeIds.begin(), f.nodeIds.end(), node);
  }
  if (!IdsLeft(m_nextEdgeId, occurrences)) return false;
  for (bool isHole : {false, true}) {
    auto& figures = isHole ? m_holes : m_contours;
    bool restart = true;
    while (restart) {
      restart = false;
      std::vector<int32_t> ids;
      if (holders) {
        for (int32_t code : *holders)
          if ((code < 0) == isHole) ids.push_back(isHole ? -code : code);
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
      } else {
        for (const auto& [id, f] : figures) ids.push_back(id);
      }
      for (int32_t id : ids) {
        if (!m_nodes.count(node)) return true;
        auto fit = figures.find(id);
        if (fit == figures.end()) continue;
        bool wentWhole = false;
        // One pass over the list: no occurrence lies before `from`, since a
        // removal shifts the positions after it by at most two.
        size_t from = 0;
        // With the holders listed, each listing is one pass to remove.
        long long passes = holders ? std::count(holders->begin(), holders->end(), isHole ? -id : id)
                                   : std::numeric_limits<long long>::max();
        while (!wentWhole && m_nodes.count(node) && passes-- > 0) {
          fit = figures.find(id);
          if (fit == figures.end()) break;
          const auto& list = fit->second.nodeIds;
          auto at = std::find(list.begin() + static_cast<std::ptrdiff_t>(std::min(from, list.size())),
                              list.end(), node);
          if (at == list.end()) break;
          const size_t p = static_cast<size_t>(at - list.begin());
          wentWhole = DetachNodeFromFigure(isHole, id, node, p, incident);
          from = p >= 2 ? p - 2 : 0;
        }
        if (wentWhole) {
          restart = true;
          break;
        }
      }
    }
  }
  // Any use left (an inconsistent count) is released now that no figure holds it.
  auto rest = m_nodes.find(node);
  if (rest != m_nodes.end()) {
    rest->second.useCount = 0;
    RemoveNodeIfUnused(node, incident);
  }
  return true;
}

// The deletion is tried on a copy of the geometry, so a refusal leaves every
// record, cursor and linked mesh as it was. Testing only the new edges would
// not do: a chord of contour 1 or of a hole also moves the boundary past
// whatever lies between it and the node (a hole cut off the plate, a node
// swallowed by a hole), and contour 1's extent, on which the tolerances
// rest, may shrink.
bool ZarpModel2D::DeletionIntroducesFault(int32_t node) const {
  ZarpModel2D trial;
  trial.m_nodes = m_nodes;
  trial.m_edges = m_edges;
  trial.m_contours = m_contours;
  trial.m_holes = m_holes;
  trial.m_nextNodeId = m_nextNodeId;
  trial.m_nextEdgeId = m_nextEdgeId;
  trial.m_nextContourId = m_nextContourId;
  trial.m_nextHoleId = m_nextHoleId;
  trial.m_buildState = m_buildState;
  if (!trial.RemoveNodeFromFigures(node) || trial.IsModelValid()) return false;
  // A model that was invalid already (one a host may be repairing) is held
  // only to the deletion's own new edges.
  return IsModelValid() || trial.NewEdgesConflict(m_nextEdgeId);
}

HRESULT ZarpModel2D::DeleteNode(LONG node, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  auto it = m_nodes.find(node);
  if (it != m_nodes.end() && it->second.useCount > 0) {
    bool refused = false;
    if (DeleteNodeChecked(node, &refused)) return Answer(ok, !refused);
    if (DeletionIntroducesFault(node)) return Answer(ok, false);
  }
  return Answer(ok, RemoveNodeFromFigures(node));
}

HRESULT ZarpModel2D::DeleteEdge(LONG edge, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  BoundaryChanged();
  auto it = m_edges.find(edge);
  const bool free = it != m_edges.end() && it->second.useCount == 0;
  if (free) RemoveEdgeIfUnused(edge);
  *ok = ToFlag(free);
  return S_OK;
}

HRESULT ZarpModel2D::MoveNode(LONG node, double x, double y, VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  auto it = m_nodes.find(node);
  if (it == m_nodes.end() || !AllFinite(x, y)) {
    *ok = VARIANT_FALSE;
    return S_OK;
  }
  // A valid model checks what the move changes (its edges and what they
  // sweep over); any other validates whole.
  const bool local = EditIndexReady();
  // Known invalid before (rather than not checkable locally): so it stays
  // when the move is refused.
  const bool knownInvalid = !local && m_editIndex.stamp == m_recordsStamp && !m_editIndex.valid;
  const double oldX = it->second.x, oldY = it->second.y;
  ++m_geometryStamp;  // the move and any restore below
  BoundaryChanged();
  it->second.x = x;
  it->second.y = y;
  std::vector<int32_t> edges, straightened;
  if (local) {
    auto ne = m_editIndex.nodeEdges.find(node);
    if (ne != m_editIndex.nodeEdges.end()) edges = ne->second;
  } else {
    for (const auto& [id, e] : m_edges)
      if (e.node1 == node || e.node2 == node) edges.push_back(id);
  }
  std::sort(edges.begin(), edges.end());
  for (int32_t id : edges) {
    auto e = m_edges.find(id);
    if (e != m_edges.end() && e->second.isArc) {
      e->second.isArc = false;
      straightened.push_back(id);
    }
  }
  const bool valid = local ? ReindexAndCheck(edges, node) : IsModelValid();
  if (!valid) {
    it->second.x = oldX;
    it->second.y = oldY;
    for (int32_t id : straightened) m_edges.at(id).isArc = true;
    if (local) Reindex(edges, node);
  }
  if (local) EditIndexCurrent();
  else if (valid || knownInvalid) EditVerdictKnown(valid);
  *ok = ToFlag(valid);
  return S_OK;
}

HRESULT ZarpModel2D::FindFigureAt(bool holes, double x, double y, LONG* id, VARIANT_BOOL* found) {
  if (AnyNull(id, found)) return S_FALSE;
  const auto& figures = holes ? m_holes : m_contours;
  const coreGeometry g = ModelGeometry();
  std::vector<double> xs, ys;
  int32_t best = -1;
  for (const auto& [fid, f] : figures) {
    PolygoniseBoundary(holes ? kHole : kContour, fid, xs, ys);
    if (g.PointInPolygon(&x, &y, xs, ys, true)) best = fid;
  }
  *id = best;
  return Answer(found, best != -1);
}

HRESULT ZarpModel2D::FindContourAt(double x, double y, LONG* contour, VARIANT_BOOL* found) {
  return FindFigureAt(false, x, y, contour, found);
}

HRESULT ZarpModel2D::FindHoleAt(double x, double y, LONG* hole, VARIANT_BOOL* found) {
  return FindFigureAt(true, x, y, hole, found);
}

HRESULT ZarpModel2D::FindNearestEdge(double x, double y, LONG* edge, VARIANT_BOOL* found) {
  if (AnyNull(edge, found)) return S_FALSE;
  int32_t best = -1;
  double bestD2 = std::numeric_limits<double>::max();
  for (const auto& [id, e] : m_edges) {
    double rx, ry;
    if (!EdgeMiddle(e, &rx, &ry)) continue;
    const double d2 = (x - rx) * (x - rx) + (y - ry) * (y - ry);
    if (d2 < bestD2) {
      bestD2 = d2;
      best = id;
    }
  }
  *edge = best;
  return Answer(found, best != -1);
}

HRESULT ZarpModel2D::FindNearestNode(double x, double y, LONG* node, VARIANT_BOOL* found) {
  if (AnyNull(node, found)) return S_FALSE;
  int32_t best = -1;
  double bestD2 = std::numeric_limits<double>::max();
  for (const auto& [id, n] : m_nodes) {
    const double d2 = (x - n.x) * (x - n.x) + (y - n.y) * (y - n.y);
    if (d2 < bestD2) {
      bestD2 = d2;
      best = id;
    }
  }
  *node = best;
  return Answer(found, best != -1);
}

HRESULT ZarpModel2D::IsPointInModel(double x, double y, VARIANT_BOOL* inside) {
  if (AnyNull(inside)) return S_FALSE;
  *inside = ToFlag(IsInsideModel(x, y));
  return S_OK;
}
