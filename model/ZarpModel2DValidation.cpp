// Topology validation: boundary polygons, the point-in-model test, the
// incremental test of a new edge, the whole-model test, and the removals that
// keep use counts, supports, mesh sizes and loads consistent.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/ModelResult.h"
#include "model/ZarpModel2D.h"
#include "model/coreGeometry.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// An arc is polygonised in this many equal angular steps.
constexpr int kArcSteps = 12;

// Calls fn(x1, y1, x2, y2) for every side of the polyline, and for the
// closing side when `closed`; stops and answers true when fn does.
template <class Fn>
bool AnySide(const std::vector<double>& xs, const std::vector<double>& ys, bool closed, Fn fn) {
  const size_t n = xs.size();
  if (n < 2) return false;
  for (size_t i = 0; i + 1 < n; ++i)
    if (fn(xs[i], ys[i], xs[i + 1], ys[i + 1])) return true;
  if (closed && n > 2 && fn(xs[n - 1], ys[n - 1], xs[0], ys[0])) return true;
  return false;
}

}  // namespace

bool ZarpModel2D::PolygoniseBoundary(int kind, int32_t id, std::vector<double>& xs,
                                     std::vector<double>& ys) const {
  xs.clear();
  ys.clear();
  std::vector<int32_t> singleEdge, singleNode;
  const std::vector<int32_t>* edgeList = nullptr;
  const std::vector<int32_t>* nodeList = nullptr;
  if (kind == kEdge) {
    auto it = m_edges.find(id);
    if (it == m_edges.end()) return false;
    singleEdge.push_back(id);
    singleNode.push_back(it->second.node1);
    edgeList = &singleEdge;
    nodeList = &singleNode;
  } else {
    const auto& figures = kind == kHole ? m_holes : m_contours;
    auto it = figures.find(id);
    if (it == figures.end()) return false;
    edgeList = &it->second.edgeIds;
    nodeList = &it->second.nodeIds;
  }

  auto appendNode = [&](int32_t node) {
    auto n = m_nodes.find(node);
    if (n == m_nodes.end()) return;
    xs.push_back(n->second.x);
    ys.push_back(n->second.y);
  };

  // An open figure (fewer edges than nodes) walks its edges and then the
  // nodes beyond the last edge, never past its edge list.
  const size_t positions = std::min(edgeList->size(), nodeList->size());
  for (size_t i = 0; i < positions; ++i) {
    const int32_t s = (*nodeList)[i];
    appendNode(s);
    auto eit = m_edges.find((*edgeList)[i]);
    if (eit == m_edges.end()) continue;
    const ModelEdge& e = eit->second;
    const bool forward = e.node1 == s;
    if (e.isArc) {
      auto n1 = m_nodes.find(e.node1), n2 = m_nodes.find(e.node2);
      if (n1 != m_nodes.end() && n2 != m_nodes.end()) {
        double a1 = e.startAngle, a2 = e.endAngle;
        const double d = a2 - a1;
        if (d > 0 && d > kTwoPi - d) a1 += kTwoPi;
        else if (d < 0 && -d > kTwoPi + d) a2 += kTwoPi;
        const double qx = e.centreX + e.radius * std::cos(a1);
        const double qy = e.centreY + e.radius * std::sin(a1);
        const ModelNode& p1 = n1->second;
        const ModelNode& p2 = n2->second;
        if (std::fabs(p1.x - qx) + std::fabs(p1.y - qy) > std::fabs(p2.x - qx) + std::fabs(p2.y - qy))
          std::swap(a1, a2);
        double step = (a2 - a1) / kArcSteps;
        if (!forward) {
          std::swap(a1, a2);
          step = -step;
        }
        double angle = a1 + step;
        // At most the 11 interior points, also for angles so large that a
        // step no longer changes them.
        for (int k = 1; k < kArcSteps; ++k) {
          const bool more = step > 0 ? angle < a2 - step / 2 : angle > a2 - step / 2;
          if (!more) break;
          xs.push_back(e.centreX + e.radius * std::cos(angle));
          ys.push_back(e.centreY + e.radius * std::sin(angle));
          angle += step;
        }
      }
    }
    if (kind == kEdge) appendNode(forward ? e.node2 : e.node1);
  }
  if (kind == kEdge) return false;
  for (size_t i = positions; i < nodeList->size(); ++i) appendNode((*nodeList)[i]);
  return !nodeList->empty() && edgeList->size() >= nodeList->size();
}

bool ZarpModel2D::IsInsideModel(double x, double y) const {
  if (m_contours.empty()) return false;
  if (m_contours.size() == 1 && m_buildState == 1) return true;
  coreGeometry g;
  std::vector<double> xs, ys;
  for (const auto& [id, hole] : m_holes) {
    if (IsFigureUnderConstruction(true, id)) continue;
    PolygoniseBoundary(kHole, id, xs, ys);
    if (g.PointInPolygon(&x, &y, xs, ys, false)) return false;
  }
  PolygoniseBoundary(kContour, 1, xs, ys);
  return g.PointInPolygon(&x, &y, xs, ys, true);
}

bool ZarpModel2D::ValidateNewEdge(const ModelEdge& candidate, int kind) const {
  if (m_contours.empty()) return false;
  const bool touching = kind == 2;
  coreGeometry g;

  std::vector<double> px, py;
  if (candidate.id == m_nextEdgeId) {
    auto n1 = m_nodes.find(candidate.node1), n2 = m_nodes.find(candidate.node2);
    if (n1 == m_nodes.end() || n2 == m_nodes.end()) return true;
    px = {n1->second.x, n2->second.x};
    py = {n1->second.y, n2->second.y};
  } else {
    PolygoniseBoundary(kEdge, candidate.id, px, py);
  }

  // Rings of the figures tested against, gathered once.
  struct Ring {
    std::vector<double> xs, ys;
    bool closed;
    bool touching;
  };
  std::vector<Ring> rings;
  auto addRing = [&](int k, int32_t id, bool t) {
    Ring r;
    r.closed = PolygoniseBoundary(k, id, r.xs, r.ys);
    r.touching = t;
    rings.push_back(std::move(r));
  };
  if (kind == 2) {
    for (const auto& [id, e] : m_edges)
      if (e.useCount == 0 && id != candidate.id) {
        Ring r;
        PolygoniseBoundary(kEdge, id, r.xs, r.ys);
        r.closed = false;
        r.touching = false;
        rings.push_back(std::move(r));
      }
  }
  if (kind == 2 || m_contours.size() > 1) addRing(kContour, 1, touching);
  for (const auto& [id, h] : m_holes)
    if (!(kind == 2 && id == m_nextHoleId)) addRing(kHole, id, touching);
  if (kind == 2 && m_contours.size() > 1)
    for (const auto& [id, c] : m_contours)
      if (id != 1) addRing(kContour, id, false);
  // The chain of the figure being built: straight segments between its
  // consecutive nodes, no closing side.
  {
    const auto& figures = kind == 2 ? m_holes : m_contours;
    auto it = figures.find(kind == 2 ? m_nextHoleId : m_nextContourId);
    if (it != figures.end()) {
      Ring r;
      for (int32_t n : it->second.nodeIds) {
        auto nit = m_nodes.find(n);
        if (nit == m_nodes.end()) continue;
        r.xs.push_back(nit->second.x);
        r.ys.push_back(nit->second.y);
      }
      r.closed = false;
      r.touching = false;
      rings.push_back(std::move(r));
    }
  }

  return AnySide(px, py, false, [&](double ax, double ay, double bx, double by) {
    for (const Ring& r : rings)
      if (AnySide(r.xs, r.ys, r.closed, [&](double cx, double cy, double dx, double dy) {
            return g.ClassifySegmentIntersection(ax, ay, bx, by, cx, cy, dx, dy, r.touching);
          }))
        return true;
    return false;
  });
}

bool ZarpModel2D::IsModelValid() const {
  for (const auto& [id, n] : m_nodes)
    if (!IsInsideModel(n.x, n.y)) return false;

  std::vector<double> xs, ys;
  for (const auto& [id, e] : m_edges) {
    if (!e.isArc) continue;
    PolygoniseBoundary(kEdge, id, xs, ys);
    for (size_t i = 0; i < xs.size(); ++i)
      if (!IsInsideModel(xs[i], ys[i])) return false;
  }

  coreGeometry g;
  auto selfConflict = [&](int kind, int32_t id) {
    const bool closed = PolygoniseBoundary(kind, id, xs, ys);
    return AnySide(xs, ys, closed, [&](double ax, double ay, double bx, double by) {
      return AnySide(xs, ys, closed, [&](double cx, double cy, double dx, double dy) {
        return g.ClassifySegmentIntersection(ax, ay, bx, by, cx, cy, dx, dy, false);
      });
    });
  };
  for (const auto& [id, c] : m_contours)
    if (selfConflict(kContour, id)) return false;
  for (const auto& [id, h] : m_holes)
    if (selfConflict(kHole, id)) return false;

  std::vector<double> cx, cy, hx, hy;
  const bool c1Closed = PolygoniseBoundary(kContour, 1, cx, cy);
  for (const auto& [id, e] : m_edges) {
    if (e.useCount != 0) continue;
    PolygoniseBoundary(kEdge, id, xs, ys);
    auto crosses = [&](const std::vector<double>& rx, const std::vector<double>& ry, bool closed) {
      return AnySide(xs, ys, false, [&](double ax, double ay, double bx, double by) {
        return AnySide(rx, ry, closed, [&](double px, double py, double qx, double qy) {
          return g.ClassifySegmentIntersection(ax, ay, bx, by, px, py, qx, qy, false);
        });
      });
    };
    if (crosses(cx, cy, c1Closed)) return false;
    for (const auto& [hid, h] : m_holes) {
      const bool hClosed = PolygoniseBoundary(kHole, hid, hx, hy);
      if (crosses(hx, hy, hClosed)) return false;
    }
  }
  return true;
}

HRESULT ZarpModel2D::Validate(VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  *ok = ToFlag(IsModelValid());
  return S_OK;
}

void ZarpModel2D::DeleteNodesInsideHole(int32_t hole) {
  std::vector<double> xs, ys;
  PolygoniseBoundary(kHole, hole, xs, ys);
  coreGeometry g;
  std::vector<int32_t> inside;
  for (const auto& [id, n] : m_nodes)
    if (g.PointInPolygon(&n.x, &n.y, xs, ys, false)) inside.push_back(id);
  for (int32_t id : inside) {
    VARIANT_BOOL ok;
    DeleteNode(id, &ok);
  }
}

// The deletions of a record's support and loads notify the linked mesh, which
// reads the model's records: they run while the record still exists, and the
// record goes last, so every notification sees references that resolve.
void ZarpModel2D::RemoveNodeIfUnused(int32_t node) {
  auto it = m_nodes.find(node);
  if (it == m_nodes.end() || it->second.useCount > 0) return;
  // Every edge's nodes must exist: free edges ending at the node go with it.
  std::vector<int32_t> attached;
  for (const auto& [id, e] : m_edges)
    if (e.useCount == 0 && (e.node1 == node || e.node2 == node)) attached.push_back(id);
  for (int32_t e : attached) RemoveEdgeIfUnused(e);
  VARIANT_BOOL ok;
  DeleteNodeSupport(node, &ok);
  DeleteNodeMeshSize(node, &ok);
  std::vector<CString> cases;
  for (const auto& [name, lc] : m_loadCases) cases.push_back(name);
  for (const CString& name : cases) DeleteNodeLoadsOfCaseImpl(node, name);
  m_nodes.erase(node);
}

void ZarpModel2D::RemoveEdgeIfUnused(int32_t edge) {
  auto it = m_edges.find(edge);
  if (it == m_edges.end() || it->second.useCount > 0) return;
  VARIANT_BOOL ok;
  DeleteEdgeSupport(edge, &ok);
  std::vector<CString> cases;
  for (const auto& [name, lc] : m_loadCases) cases.push_back(name);
  for (const CString& name : cases) DeleteEdgeLoadsOfCaseImpl(edge, name);
  m_edges.erase(edge);
}

// Edges first, so that no edge outlives the nodes it joins.
void ZarpModel2D::ReleaseFigure(const ModelContour& figure) {
  for (int32_t e : figure.edgeIds) {
    auto it = m_edges.find(e);
    if (it == m_edges.end()) continue;
    if (--it->second.useCount <= 0) {
      it->second.useCount = 0;
      RemoveEdgeIfUnused(e);
    }
  }
  for (int32_t n : figure.nodeIds) {
    auto it = m_nodes.find(n);
    if (it == m_nodes.end()) continue;
    if (--it->second.useCount <= 0) {
      it->second.useCount = 0;
      RemoveNodeIfUnused(n);
    }
  }
}

void ZarpModel2D::RemoveContourRecord(int32_t contour) {
  if (contour == 1) {
    Clear();
    return;
  }
  auto it = m_contours.find(contour);
  if (it == m_contours.end()) return;
  if (IsFigureUnderConstruction(false, contour)) m_buildState = 0;
  const ModelContour copy = it->second;
  m_contours.erase(it);
  ReleaseFigure(copy);
  std::vector<CString> cases;
  for (const auto& [name, lc] : m_loadCases) cases.push_back(name);
  for (const CString& name : cases) DeleteContourLoadsOfCaseImpl(contour, name);
}

void ZarpModel2D::RemoveHoleRecord(int32_t hole) {
  auto it = m_holes.find(hole);
  if (it == m_holes.end()) return;
  if (IsFigureUnderConstruction(true, hole)) m_buildState = 0;
  const ModelContour copy = it->second;
  m_holes.erase(it);
  ReleaseFigure(copy);
}
