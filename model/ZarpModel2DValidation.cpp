// Topology validation: boundary polygons, the point-in-model test, the
// incremental test of a new edge, the whole-model test, and the removals that
// keep use counts, supports, mesh sizes and loads consistent.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

#include "model/FigureRoles.h"
#include "model/ModelResult.h"
#include "model/PinchNode.h"
#include "model/SegmentContact.h"
#include "model/SegmentGrid.h"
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

void ZarpModel2D::ArcInteriorPoints(const ModelEdge& e, std::vector<double>& xs,
                                    std::vector<double>& ys) const {
  xs.clear();
  ys.clear();
  auto n1 = m_nodes.find(e.node1), n2 = m_nodes.find(e.node2);
  if (!e.isArc || n1 == m_nodes.end() || n2 == m_nodes.end()) return;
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
  const double step = (a2 - a1) / kArcSteps;
  double angle = a1 + step;
  // At most the 11 interior points, also for angles so large that a step no
  // longer changes them.
  for (int k = 1; k < kArcSteps; ++k) {
    const bool more = step > 0 ? angle < a2 - step / 2 : angle > a2 - step / 2;
    if (!more) break;
    xs.push_back(e.centreX + e.radius * std::cos(angle));
    ys.push_back(e.centreY + e.radius * std::sin(angle));
    angle += step;
  }
}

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
  std::vector<double> ix, iy;
  const size_t positions = std::min(edgeList->size(), nodeList->size());
  for (size_t i = 0; i < positions; ++i) {
    const int32_t s = (*nodeList)[i];
    appendNode(s);
    auto eit = m_edges.find((*edgeList)[i]);
    if (eit == m_edges.end()) continue;
    const ModelEdge& e = eit->second;
    const bool forward = e.node1 == s;
    if (e.isArc) {
      // The interior points from node 1 to node 2, reversed for a backward
      // traversal: every figure holding the edge sees the same points.
      ArcInteriorPoints(e, ix, iy);
      if (forward) {
        xs.insert(xs.end(), ix.begin(), ix.end());
        ys.insert(ys.end(), iy.begin(), iy.end());
      } else {
        xs.insert(xs.end(), ix.rbegin(), ix.rend());
        ys.insert(ys.end(), iy.rbegin(), iy.rend());
      }
    }
    if (kind == kEdge) appendNode(forward ? e.node2 : e.node1);
  }
  if (kind == kEdge) return false;
  for (size_t i = positions; i < nodeList->size(); ++i) appendNode((*nodeList)[i]);
  return !nodeList->empty() && edgeList->size() >= nodeList->size();
}
namespace {

// The sides of a polygon (closing side when `closed` and more than two
// points) entered as grid segments of `owner`.
void AppendSides(std::vector<GridSegment>& out, const std::vector<double>& xs,
                 const std::vector<double>& ys, bool closed, int32_t owner) {
  AnySide(xs, ys, closed, [&](double ax, double ay, double bx, double by) {
    out.push_back(GridSegment{ax, ay, bx, by, owner});
    return false;
  });
}

// Point-in-ring tests of many points against many rings at once: a point
// within the band of a side (PointTouchesSegment) lies on the ring, else
// crossing parity (SideCrossesRowLeftOf) decides. Only the sides near the
// point and those crossing its row to the left are examined.
class RingTester {
 public:
  // The grid of the rings' sides (ring k holds the sides with owner k).
  // Keeps a reference to the grid.
  explicit RingTester(const SegmentGrid& grid) : grid_(grid) {}

  // Calls fn(ring, onBoundary) for every ring that has the point on a side
  // (onBoundary true) or holds it by parity (false); rings not named have
  // the point outside.
  template <class Fn>
  void Classify(double x, double y, Fn fn) {
    onBoundary_.clear();
    grid_.AnyNear(x, y, x, y, [&](uint32_t id) {
      const GridSegment& s = grid_.Segment(id);
      if (PointTouchesSegment(x, y, s.x1, s.y1, s.x2, s.y2)) onBoundary_.push_back(s.owner);
      return false;
    });
    odd_.clear();
    grid_.AnyNear(std::min(grid_.Left(), x), y, x, y, [&](uint32_t id) {
      const GridSegment& s = grid_.Segment(id);
      if (SideCrossesRowLeftOf(x, y, s.x1, s.y1, s.x2, s.y2)) odd_.push_back(s.owner);
      return false;
    });
    std::sort(onBoundary_.begin(), onBoundary_.end());
    onBoundary_.erase(std::unique(onBoundary_.begin(), onBoundary_.end()), onBoundary_.end());
    for (int32_t ring : onBoundary_) fn(ring, true);
    // Parity per ring: the crossings sorted by ring, counted in runs.
    std::sort(odd_.begin(), odd_.end());
    for (size_t i = 0; i < odd_.size();) {
      size_t j = i;
      while (j < odd_.size() && odd_[j] == odd_[i]) ++j;
      if ((j - i) % 2 == 1 && !std::binary_search(onBoundary_.begin(), onBoundary_.end(), odd_[i]))
        fn(odd_[i], false);
      i = j;
    }
  }

  // With ring 0 contour 1 and the others holes: inside contour 1 or on it,
  // and strictly inside no hole. A point that is not finite lies nowhere.
  bool InsideModel(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    bool inContour = false, inHole = false;
    Classify(x, y, [&](int32_t r, bool onBoundary) {
      if (r == 0) inContour = true;
      else if (!onBoundary) inHole = true;
    });
    return inContour && !inHole;
  }

 private:
  const SegmentGrid& grid_;
  std::vector<int32_t> onBoundary_, odd_;
};

// The sides of a ring of n points: n sides including the closing one, so one
// point gives a zero-length side and two points the same side twice.
void AppendRing(std::vector<GridSegment>& out, const std::vector<double>& xs,
                const std::vector<double>& ys, int32_t owner) {
  const size_t n = std::min(xs.size(), ys.size());
  for (size_t i = 0; i < n; ++i) {
    const size_t j = i + 1 == n ? 0 : i + 1;
    out.push_back(GridSegment{xs[i], ys[i], xs[j], ys[j], owner});
  }
}

}  // namespace

// Ring 0 is contour 1, ring k >= 1 a hole that is not being built (the
// rings IsInsideModel and IsModelValid test their points against).
std::vector<GridSegment> ZarpModel2D::InsideRingSides() const {
  std::vector<GridSegment> sides;
  std::vector<double> xs, ys;
  PolygoniseBoundary(kContour, 1, xs, ys);
  AppendRing(sides, xs, ys, 0);
  int32_t ring = 0;
  for (const auto& [id, hole] : m_holes) {
    if (IsFigureUnderConstruction(true, id)) continue;
    PolygoniseBoundary(kHole, id, xs, ys);
    AppendRing(sides, xs, ys, ++ring);
  }
  return sides;
}

const SegmentGrid& ZarpModel2D::InsideIndex() const {
  BoundaryCache& c = m_boundaryCache;
  const uint64_t key[4] = {m_boundaryStamp, m_geometryStamp, static_cast<uint64_t>(m_buildState),
                           static_cast<uint64_t>(m_nextHoleId)};
  if (!std::equal(key, key + 4, c.insideKey)) {
    c.inside.Build(InsideRingSides());
    std::copy(key, key + 4, c.insideKey);
  }
  return c.inside;
}

double ZarpModel2D::Contour1Extent() const {
  auto it = m_contours.find(1);
  if (it == m_contours.end()) return 0;
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (int32_t id : it->second.nodeIds) {
    auto n = m_nodes.find(id);
    if (n == m_nodes.end()) continue;
    x0 = std::min(x0, n->second.x);
    x1 = std::max(x1, n->second.x);
    y0 = std::min(y0, n->second.y);
    y1 = std::max(y1, n->second.y);
  }
  return x0 <= x1 ? std::max(x1 - x0, y1 - y0) : 0;
}

coreGeometry ZarpModel2D::ModelGeometry() const {
  // While contour 1 is built its node list grows without a new stamp.
  if (m_buildState == 1 && m_nextContourId == 1) return coreGeometry::ForExtent(Contour1Extent());
  BoundaryCache& c = m_boundaryCache;
  const uint64_t key[2] = {m_boundaryStamp, m_geometryStamp};
  if (!std::equal(key, key + 2, c.extentKey)) {
    c.extent = Contour1Extent();
    std::copy(key, key + 2, c.extentKey);
  }
  return coreGeometry::ForExtent(c.extent);
}

bool ZarpModel2D::IsInsideModel(double x, double y) const {
  if (m_contours.empty()) return false;
  if (m_contours.size() == 1 && m_buildState == 1) return true;
  RingTester tester(InsideIndex());
  return tester.InsideModel(x, y);
}

// The chain of the figure under construction (straight sides between its
// consecutive nodes, the newest node left out: a candidate edge ends there
// or at the first node, so the side to the newest node can never conflict
// with it) as a grid kept across the steps of one build. It is rebuilt when
// the figure, the prefix of its node list or any node's position (the
// geometry stamp) changed; otherwise new sides are added, and the grid is
// laid anew when it has doubled or too many sides fell outside its box.
// Between steps the list changes only at its end unless an edit advanced the
// boundary stamp (a node removed from it, a load, Clear): only then are the
// lists compared.
const SegmentGrid& ZarpModel2D::ChainIndex(int kind, const ModelContour& figure) const {
  ChainCache& c = m_chainCache;
  const size_t count = figure.nodeIds.empty() ? 0 : figure.nodeIds.size() - 1;
  const bool same = c.kind == kind && c.figure == figure.id && c.stamp == m_geometryStamp &&
                    c.ids.size() <= count &&
                    (c.boundaryStamp == m_boundaryStamp ||
                     std::equal(c.ids.begin(), c.ids.end(), figure.nodeIds.begin()));
  c.boundaryStamp = m_boundaryStamp;
  if (!same) {
    c.kind = kind;
    c.figure = figure.id;
    c.stamp = m_geometryStamp;
    c.ids.clear();
    c.hasLast = false;
    c.grid.Build({});
    c.builtAt = 0;
  }
  for (size_t i = c.ids.size(); i < count; ++i) {
    const int32_t id = figure.nodeIds[i];
    c.ids.push_back(id);
    auto n = m_nodes.find(id);
    if (n == m_nodes.end()) continue;
    const double x = n->second.x, y = n->second.y;
    if (c.hasLast) {
      c.grid.Add(GridSegment{c.lastX, c.lastY, x, y, 0});
      c.x0 = std::min(c.x0, x);
      c.x1 = std::max(c.x1, x);
      c.y0 = std::min(c.y0, y);
      c.y1 = std::max(c.y1, y);
    } else {
      c.x0 = c.x1 = x;
      c.y0 = c.y1 = y;
    }
    c.lastX = x;
    c.lastY = y;
    c.hasLast = true;
  }
  const size_t size = c.grid.Size();
  if (size > 2 * c.builtAt + 16 || c.grid.WideCount() > 64 + size / 4) {
    std::vector<GridSegment> sides;
    sides.reserve(size);
    for (uint32_t i = 0; i < size; ++i) sides.push_back(c.grid.Segment(i));
    // Laid over three times the chain's extent, where the next sides go.
    c.grid.Build(std::move(sides), 1.0);
    c.builtAt = size;
  }
  return c.grid;
}

std::vector<GridSegment> ZarpModel2D::RingSides(int kind, int32_t except) const {
  const bool touching = kind == 2;
  std::vector<GridSegment> sides;
  std::vector<double> xs, ys;
  auto addRing = [&](int k, int32_t id, bool t) {
    const bool closed = PolygoniseBoundary(k, id, xs, ys);
    AppendSides(sides, xs, ys, closed, t ? 1 : 0);
  };
  if (kind == 2) {
    for (const auto& [id, e] : m_edges)
      if (e.useCount == 0 && id != except) {
        PolygoniseBoundary(kEdge, id, xs, ys);
        AppendSides(sides, xs, ys, false, 0);
      }
  }
  if (kind == 2 || m_contours.size() > 1) addRing(kContour, 1, touching);
  for (const auto& [id, h] : m_holes)
    if (!(kind == 2 && id == m_nextHoleId)) addRing(kHole, id, touching);
  if (kind == 2 && m_contours.size() > 1)
    for (const auto& [id, c] : m_contours)
      if (id != 1) addRing(kContour, id, false);
  return sides;
}

// The sides for a new edge: every free edge is an earlier one, and a step's
// own new edge joins the figure being built, which is not among the sides.
const SegmentGrid& ZarpModel2D::RingsIndex(int kind) const {
  BoundaryCache& c = m_boundaryCache;
  const uint64_t key[5] = {m_boundaryStamp, m_geometryStamp, static_cast<uint64_t>(kind),
                           static_cast<uint64_t>(m_nextHoleId), m_contours.size()};
  if (!std::equal(key, key + 5, c.ringsKey)) {
    c.rings.Build(RingSides(kind, m_nextEdgeId));  // no edge holds that id yet
    std::copy(key, key + 5, c.ringsKey);
  }
  return c.rings;
}

bool ZarpModel2D::EdgeNeighbour(const ModelEdge& e, int32_t from, double* x, double* y) const {
  const int32_t to = e.node1 == from ? e.node2 : e.node1;
  if (e.isArc) {
    std::vector<double> ix, iy;
    ArcInteriorPoints(e, ix, iy);
    if (!ix.empty()) {
      *x = e.node1 == from ? ix.front() : ix.back();
      *y = e.node1 == from ? iy.front() : iy.back();
      return true;
    }
  }
  auto n = m_nodes.find(to);
  if (n == m_nodes.end()) return false;
  *x = n->second.x;
  *y = n->second.y;
  return true;
}

bool ZarpModel2D::NewEdgePinchConflict(const ModelContour& f, const ModelEdge* candidate,
                                       bool closing) const {
  const size_t n = f.nodeIds.size();
  if (n < 2) return false;
  // The figure's edges with the candidate appended: edge i joins position i
  // to position i + 1 (the last one to position 0 when closing).
  const size_t edges = f.edgeIds.size() + (candidate ? 1 : 0);
  auto edgeAt = [&](size_t i) -> const ModelEdge* {
    if (candidate && i + 1 == edges) return candidate;
    auto it = m_edges.find(f.edgeIds[i]);
    return it == m_edges.end() ? nullptr : &it->second;
  };
  std::vector<int32_t> check;
  if (candidate) check.push_back(closing ? f.nodeIds.back() : f.nodeIds[n - 2]);
  if (closing) check.push_back(f.nodeIds.front());
  std::vector<PinchVisit> visits;
  for (int32_t node : check) {
    auto nit = m_nodes.find(node);
    if (nit == m_nodes.end() || nit->second.useCount < 2) continue;  // one pass
    visits.clear();
    for (size_t i = 0; i < n; ++i) {
      if (f.nodeIds[i] != node) continue;
      const bool hasIn = i > 0 || closing;
      const size_t in = i > 0 ? i - 1 : edges - 1;
      if (!hasIn || i >= edges) continue;  // a visit still missing a ray
      const ModelEdge* ein = edgeAt(in);
      const ModelEdge* eout = edgeAt(i);
      PinchVisit v;
      if (!ein || !eout || !EdgeNeighbour(*ein, node, &v.inX, &v.inY) ||
          !EdgeNeighbour(*eout, node, &v.outX, &v.outY))
        continue;
      visits.push_back(v);
    }
    if (PinchVisitsConflict(nit->second.x, nit->second.y, visits)) return true;
  }
  return false;
}

bool ZarpModel2D::ValidateNewEdge(const ModelEdge& candidate, int kind) const {
  if (m_contours.empty()) return false;

  std::vector<double> px, py;
  if (candidate.id == m_nextEdgeId) {
    auto n1 = m_nodes.find(candidate.node1), n2 = m_nodes.find(candidate.node2);
    if (n1 == m_nodes.end() || n2 == m_nodes.end()) return true;
    px = {n1->second.x, n2->second.x};
    py = {n1->second.y, n2->second.y};
  } else {
    PolygoniseBoundary(kEdge, candidate.id, px, py);
  }

  const SegmentGrid* chain = nullptr;
  {
    const auto& figures = kind == 2 ? m_holes : m_contours;
    auto it = figures.find(kind == 2 ? m_nextHoleId : m_nextContourId);
    if (it != figures.end()) chain = &ChainIndex(kind, it->second);
  }

  // A new edge meets the sides kept from step to step; an existing one is
  // left out of the free edges, so its sides are gathered for this test.
  SegmentGrid own;
  const bool isNew = candidate.id == m_nextEdgeId && !m_edges.count(candidate.id);
  if (!isNew) own.Build(RingSides(kind, candidate.id));
  const SegmentGrid& rings = isNew ? RingsIndex(kind) : own;

  return AnySide(px, py, false, [&](double ax, double ay, double bx, double by) {
    const GridSegment side{ax, ay, bx, by, 0};
    auto conflicts = [&](const SegmentGrid& grid) {
      return grid.AnyNearSegment(side, [&](uint32_t id) {
        const GridSegment& s = grid.Segment(id);
        return SegmentsConflict(ax, ay, bx, by, s.x1, s.y1, s.x2, s.y2, s.owner == 1);
      });
    };
    return conflicts(rings) || (chain && conflicts(*chain));
  });
}

namespace {

// The sides of every figure (a figure being built as its open polyline) and
// of every free edge, each side's owner its figure's place in `roles`: the
// contours in id order, then the holes, then the free edges. With `pinch`,
// also whether some contour or hole breaks the pinch-node rule.
std::vector<GridSegment> FigureSides(const ZarpModel2D& m, std::vector<FigureRole>& roles,
                                     bool* pinch) {
  roles.clear();
  std::vector<GridSegment> sides;
  std::vector<double> xs, ys;
  auto addFigure = [&](int kind, int32_t id, FigureRole role) {
    const bool closed = m.PolygoniseBoundary(kind, id, xs, ys);
    AppendSides(sides, xs, ys, closed, static_cast<int32_t>(roles.size()));
    roles.push_back(role);
    if (pinch && kind != ZarpModel2D::kEdge && !*pinch) *pinch = RingPinchConflict(xs, ys, closed);
  };
  for (const auto& [id, c] : m.m_contours)
    addFigure(ZarpModel2D::kContour, id, id == 1 ? FigureRole::kOuter : FigureRole::kInner);
  for (const auto& [id, h] : m.m_holes) addFigure(ZarpModel2D::kHole, id, FigureRole::kHole);
  for (const auto& [id, e] : m.m_edges)
    if (e.useCount == 0) addFigure(ZarpModel2D::kEdge, id, FigureRole::kFree);
  return sides;
}

// Whether two sides of FigureSides meet where their figures' rule forbids.
bool SidesConflict(const std::vector<FigureRole>& roles, const GridSegment& a,
                   const GridSegment& b) {
  const int touching = FigurePairRule(roles[static_cast<size_t>(a.owner)],
                                      roles[static_cast<size_t>(b.owner)], a.owner == b.owner);
  if (touching < 0) return false;
  return SegmentsConflict(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1, b.x2, b.y2, touching != 0);
}

}  // namespace

bool ZarpModel2D::IsModelValid() const {
  // No edge of zero length.
  for (const auto& [id, e] : m_edges) {
    auto a = m_nodes.find(e.node1), b = m_nodes.find(e.node2);
    if (a != m_nodes.end() && b != m_nodes.end() && a->second.x == b->second.x &&
        a->second.y == b->second.y)
      return false;
  }

  // Every node and every arc point inside the model (IsInsideModel, for all
  // points at once). The grids are laid afresh: a tried edit is validated
  // and then undone without a new stamp, and a kept grid would outlive it.
  std::vector<double> pointsX, pointsY;
  for (const auto& [id, n] : m_nodes) {
    pointsX.push_back(n.x);
    pointsY.push_back(n.y);
  }
  std::vector<double> xs, ys;
  for (const auto& [id, e] : m_edges) {
    if (!e.isArc) continue;
    PolygoniseBoundary(kEdge, id, xs, ys);
    pointsX.insert(pointsX.end(), xs.begin(), xs.end());
    pointsY.insert(pointsY.end(), ys.begin(), ys.end());
  }
  if (!pointsX.empty()) {
    if (m_contours.empty()) return false;
    if (!(m_contours.size() == 1 && m_buildState == 1)) {
      SegmentGrid grid;
      grid.Build(InsideRingSides());
      RingTester tester(grid);
      for (size_t i = 0; i < pointsX.size(); ++i)
        if (!tester.InsideModel(pointsX[i], pointsY[i])) return false;
    }
  }

  // No figure crossing itself or running back at a node it passes twice,
  // and the figures against each other: every pair of sides that may meet.
  std::vector<FigureRole> roles;
  bool pinch = false;
  SegmentGrid grid;
  grid.Build(FigureSides(*this, roles, &pinch));
  if (pinch) return false;
  const bool conflict = grid.AnyPair([&](uint32_t i, uint32_t j) {
    return SidesConflict(roles, grid.Segment(i), grid.Segment(j));
  });
  return !conflict;
}

bool ZarpModel2D::NewEdgesConflict(int32_t firstNewEdge) const {
  std::vector<FigureRole> roles;
  SegmentGrid grid;
  grid.Build(FigureSides(*this, roles, nullptr));
  // The figures in FigureSides' order: `owner` is each one's place in `roles`.
  int32_t owner = 0;
  for (const auto* figures : {&m_contours, &m_holes}) {
    for (const auto& [id, f] : *figures) {
      for (int32_t e : f.edgeIds) {
        auto eit = m_edges.find(e);
        if (e < firstNewEdge || eit == m_edges.end()) continue;
        auto a = m_nodes.find(eit->second.node1), b = m_nodes.find(eit->second.node2);
        if (a == m_nodes.end() || b == m_nodes.end()) continue;
        const GridSegment chord{a->second.x, a->second.y, b->second.x, b->second.y, owner};
        if (chord.x1 == chord.x2 && chord.y1 == chord.y2) return true;
        // The chord is one of its figure's sides too: it only touches itself,
        // which its own figure allows.
        if (grid.AnyNearSegment(chord, [&](uint32_t j) {
              return SidesConflict(roles, chord, grid.Segment(j));
            }))
          return true;
      }
      ++owner;
    }
  }
  return false;
}

HRESULT ZarpModel2D::Validate(VARIANT_BOOL* ok) {
  if (AnyNull(ok)) return S_FALSE;
  *ok = ToFlag(IsModelValid());
  return S_OK;
}

void ZarpModel2D::DeleteNodesInsideHole(int32_t hole) {
  std::vector<double> xs, ys;
  PolygoniseBoundary(kHole, hole, xs, ys);
  // Strictly inside the ring, from the sides near each node.
  std::vector<GridSegment> sides;
  AppendRing(sides, xs, ys, 0);
  SegmentGrid grid;
  grid.Build(std::move(sides));
  RingTester tester(grid);
  std::vector<int32_t> inside;
  for (const auto& [id, n] : m_nodes) {
    bool in = false;
    if (std::isfinite(n.x) && std::isfinite(n.y))
      tester.Classify(n.x, n.y, [&](int32_t, bool onBoundary) { in = !onBoundary; });
    if (in) inside.push_back(id);
  }
  for (int32_t id : inside) RemoveNodeFromFigures(id);
}

// The deletions of a record's support and loads notify the linked mesh, which
// reads the model's records: they run while the record still exists, and the
// record goes last, so every notification sees references that resolve.
void ZarpModel2D::RemoveNodeIfUnused(int32_t node, const std::vector<int32_t>* incident) {
  auto it = m_nodes.find(node);
  if (it == m_nodes.end() || it->second.useCount > 0) return;
  // Every edge's nodes must exist: free edges ending at the node go with it.
  std::vector<int32_t> attached;
  auto consider = [&](int32_t id, const ModelEdge& e) {
    if (e.useCount == 0 && (e.node1 == node || e.node2 == node)) attached.push_back(id);
  };
  if (incident) {
    for (int32_t id : *incident) {
      auto e = m_edges.find(id);
      if (e != m_edges.end()) consider(id, e->second);
    }
  } else {
    for (const auto& [id, e] : m_edges) consider(id, e);
  }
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
  BoundaryChanged();
  VARIANT_BOOL ok;
  DeleteEdgeSupport(edge, &ok);
  std::vector<CString> cases;
  for (const auto& [name, lc] : m_loadCases) cases.push_back(name);
  for (const CString& name : cases) DeleteEdgeLoadsOfCaseImpl(edge, name);
  m_edges.erase(edge);
}

// Edges first, so that no edge outlives the nodes it joins.
void ZarpModel2D::ReleaseFigure(const ModelContour& figure) {
  BoundaryChanged();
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
  BoundaryChanged();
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
  BoundaryChanged();
  if (IsFigureUnderConstruction(true, hole)) m_buildState = 0;
  const ModelContour copy = it->second;
  m_holes.erase(it);
  ReleaseFigure(copy);
}
