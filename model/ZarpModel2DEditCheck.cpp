// The edit checks: MoveNode, DeleteNode, SetEdgeArc and SetEdgeStraight test
// what they change against the model's kept index instead of validating the
// whole model.
//
// In a model that was valid before an edit, only these can break after it:
// - an edge the edit adds, moves or bends may have zero length, meet another
//   side where the figures' rules forbid (FigurePairRule), or change the
//   passes of a pinch node at either of its ends;
// - a point may leave the model: a moved node or a new arc point, or any
//   node or arc point over which a side of contour 1 or of a hole swept. The
//   swept region lies between the old and the new pieces of the ring (the
//   same ends), so inside their box: a point outside that box, grown by the
//   pieces' touching band, keeps its side of every ring and its distance
//   from every changed piece.
// Every pair and point is judged by the very tests of IsModelValid, so the
// verdict is a whole Validate's. The cost grows with the pieces and points
// near the change (and, for a point's crossing parity, with the cells of
// its row), not with the model.
#include <algorithm>
#include <cmath>
#include <limits>

#include "model/FigureRoles.h"
#include "model/ModelResult.h"
#include "model/PinchNode.h"
#include "model/SegmentContact.h"
#include "model/ZarpModel2D.h"

namespace {

// A figure's code in EditIndex::edgeFigures: a contour's id, a hole's id
// negated.
FigureRole RoleOf(int32_t code) {
  return code < 0 ? FigureRole::kHole : code == 1 ? FigureRole::kOuter : FigureRole::kInner;
}
bool IsRing(int32_t code) { return code < 0 || code == 1; }

// The ring key of a point-in-model test: 0 for contour 1, a hole's id.
int32_t RingKey(int32_t code) { return code < 0 ? -code : 0; }

void GrowBox(double box[4], double x, double y) {
  box[0] = std::min(box[0], x);
  box[1] = std::min(box[1], y);
  box[2] = std::max(box[2], x);
  box[3] = std::max(box[3], y);
}

const std::vector<int32_t> kNoFigures;

}  // namespace

// A piece not (yet) in the index: a side of a new edge of a deletion.
struct ZarpModel2D::EditChange {
  struct Piece {
    GridSegment side;
    std::vector<int32_t> figures;  // as EditIndex::edgeFigures
  };
  std::vector<int32_t> gone;         // edges whose indexed pieces no longer count (sorted)
  int32_t goneNode = 0;              // a node whose point no longer counts
  std::vector<Piece> extra;          // pieces the index does not hold
  std::vector<int32_t> changed;      // indexed edges whose pieces are new
  std::vector<std::pair<double, double>> points;  // new points
  std::vector<std::pair<int32_t, int32_t>> pinches;  // (figure code, node) to check
  double sweep[4] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};

  bool Gone(int32_t edge) const { return std::binary_search(gone.begin(), gone.end(), edge); }
};

void ZarpModel2D::IndexEdge(int32_t edge) {
  UnindexEdge(edge);
  EditIndex& x = m_editIndex;
  std::vector<double> xs, ys;
  PolygoniseBoundary(kEdge, edge, xs, ys);
  std::vector<uint32_t>& ids = x.pieces[edge];
  for (size_t i = 0; i + 1 < xs.size(); ++i)
    ids.push_back(
        x.grid.Add(GridSegment{xs[i], ys[i], xs[i + 1], ys[i + 1], edge, static_cast<int32_t>(i)}, true));
}

void ZarpModel2D::UnindexEdge(int32_t edge) {
  EditIndex& x = m_editIndex;
  auto it = x.pieces.find(edge);
  if (it == x.pieces.end()) return;
  for (uint32_t id : it->second) x.grid.Remove(id);
  x.pieces.erase(it);
}

void ZarpModel2D::IndexNode(int32_t node) {
  EditIndex& x = m_editIndex;
  auto p = x.points.find(node);
  if (p != x.points.end()) {
    x.grid.Remove(p->second);
    x.points.erase(p);
  }
  auto n = m_nodes.find(node);
  if (n == m_nodes.end()) return;
  const double px = n->second.x, py = n->second.y;
  x.points[node] = x.grid.Add(GridSegment{px, py, px, py, -node}, false);
}

void ZarpModel2D::EditVerdictKnown(bool valid) {
  if (m_checkEditsWhole || m_buildState != 0) return;
  EditIndex& x = m_editIndex;
  x.stamp = m_recordsStamp;
  x.nodes = m_nodes.size();
  x.edges = m_edges.size();
  x.valid = valid;
  x.laid = false;
}

void ZarpModel2D::EditIndexCurrent() {
  EditIndex& x = m_editIndex;
  x.stamp = m_recordsStamp;
  x.nodes = m_nodes.size();
  x.edges = m_edges.size();
  // Pieces moved far out of the cells fall into the wide list, which every
  // query scans, and pieces far more (arcs) or fewer than the cells were
  // sized for crowd or thin them: lay the cells anew (keeping every id) when
  // the wide list grows or the count has doubled or halved, a linear cost
  // after as many edits.
  const size_t count = x.grid.Count(), laid = x.grid.CountAtLayout();
  if (x.valid && (x.grid.WideCount() > 64 + count / 16 || count > 2 * laid + 64 || 2 * count + 64 < laid))
    x.grid.Relayout();
}

bool ZarpModel2D::EditIndexReady() {
  if (m_checkEditsWhole || m_buildState != 0 || !m_contours.count(1)) return false;
  EditIndex& x = m_editIndex;
  const bool current = x.stamp == m_recordsStamp && x.nodes == m_nodes.size() && x.edges == m_edges.size();
  if (current && (!x.valid || x.laid)) return x.valid;
  x.grid.Build({}, {});
  x.pieces.clear();
  x.points.clear();
  x.nodeEdges.clear();
  x.edgeFigures.clear();
  x.laid = false;
  if (!current) x.valid = IsModelValid();
  if (x.valid) {
    x.laid = true;
    std::vector<GridSegment> all;
    std::vector<double> xs, ys;
    for (const auto& [id, e] : m_edges) {
      PolygoniseBoundary(kEdge, id, xs, ys);
      for (size_t i = 0; i + 1 < xs.size(); ++i)
        all.push_back(GridSegment{xs[i], ys[i], xs[i + 1], ys[i + 1], id, static_cast<int32_t>(i)});
      x.nodeEdges[e.node1].push_back(id);
      if (e.node2 != e.node1) x.nodeEdges[e.node2].push_back(id);
    }
    for (const auto& [id, n] : m_nodes) all.push_back(GridSegment{n.x, n.y, n.x, n.y, -id});
    std::vector<bool> rows(all.size());
    for (size_t i = 0; i < all.size(); ++i) rows[i] = all[i].owner > 0;
    x.grid.Build(std::move(all), rows);
    for (uint32_t g = 0; g < x.grid.Size(); ++g) {
      const GridSegment& s = x.grid.Segment(g);
      if (s.owner > 0) x.pieces[s.owner].push_back(g);
      else x.points[-s.owner] = g;
    }
    for (const auto& [id, c] : m_contours)
      for (int32_t e : c.edgeIds) x.edgeFigures[e].push_back(id);
    for (const auto& [id, h] : m_holes)
      for (int32_t e : h.edgeIds) x.edgeFigures[e].push_back(-id);
  }
  EditIndexCurrent();
  return x.valid;
}

void ZarpModel2D::AddRingPiecesToBox(const std::vector<int32_t>& edges, double box[4]) const {
  const EditIndex& x = m_editIndex;
  for (int32_t e : edges) {
    auto f = x.edgeFigures.find(e);
    if (f == x.edgeFigures.end() || std::none_of(f->second.begin(), f->second.end(), IsRing)) continue;
    auto p = x.pieces.find(e);
    if (p == x.pieces.end()) continue;
    for (uint32_t id : p->second) {
      const GridSegment& s = x.grid.Segment(id);
      GrowBox(box, s.x1, s.y1);
      GrowBox(box, s.x2, s.y2);
    }
  }
}

bool ZarpModel2D::IndexInsideModel(double x, double y, const EditChange& change) const {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  const EditIndex& ix = m_editIndex;
  std::vector<int32_t> onBoundary, odd;
  auto ringsOf = [&](int32_t edge) -> const std::vector<int32_t>& {
    auto f = ix.edgeFigures.find(edge);
    return f == ix.edgeFigures.end() ? kNoFigures : f->second;
  };
  // The figures of an indexed piece are looked up only once it counts.
  auto onSide = [&](const GridSegment& s, const std::vector<int32_t>* figures) {
    if (!PointTouchesSegment(x, y, s.x1, s.y1, s.x2, s.y2)) return;
    for (int32_t code : figures ? *figures : ringsOf(s.owner))
      if (IsRing(code)) onBoundary.push_back(RingKey(code));
  };
  auto crosses = [&](const GridSegment& s, const std::vector<int32_t>* figures) {
    if (!SideCrossesRowLeftOf(x, y, s.x1, s.y1, s.x2, s.y2)) return;
    for (int32_t code : figures ? *figures : ringsOf(s.owner))
      if (IsRing(code)) odd.push_back(RingKey(code));
  };
  ix.grid.AnyNear(x, y, x, y, [&](uint32_t id) {
    const GridSegment& s = ix.grid.Segment(id);
    if (s.owner > 0 && !change.Gone(s.owner)) onSide(s, nullptr);
    return false;
  });
  ix.grid.Row(y, [&](uint32_t id) {
    const GridSegment& s = ix.grid.Segment(id);
    if (s.owner > 0 && !change.Gone(s.owner)) crosses(s, nullptr);
  });
  for (const EditChange::Piece& p : change.extra) {
    onSide(p.side, &p.figures);
    crosses(p.side, &p.figures);
  }
  std::sort(onBoundary.begin(), onBoundary.end());
  std::sort(odd.begin(), odd.end());
  bool inContour = std::binary_search(onBoundary.begin(), onBoundary.end(), 0);
  bool inHole = false;
  for (size_t i = 0; i < odd.size();) {
    size_t j = i;
    while (j < odd.size() && odd[j] == odd[i]) ++j;
    if ((j - i) % 2 == 1) {
      if (odd[i] == 0) inContour = true;
      else if (!std::binary_search(onBoundary.begin(), onBoundary.end(), odd[i])) inHole = true;
    }
    i = j;
  }
  return inContour && !inHole;
}

namespace {

// Whether two pieces, of the figures listed (an empty list: a free edge, its
// own figure) meet where a pair of their figures' rule forbids. `same`: the
// one piece (its copies in different figures are tested, as Validate tests
// every figure's sides); `sameFree`: two pieces of one free edge.
bool PiecesConflict(const GridSegment& a, const std::vector<int32_t>& fa, const GridSegment& b,
                    const std::vector<int32_t>& fb, bool same, bool sameFree) {
  int rule = -1;  // the strongest rule of any pair: 1 touching, 0 crossing only
  if (fa.empty() || fb.empty()) {
    const std::vector<int32_t>& f = fa.empty() ? fb : fa;
    if (fa.empty() && fb.empty()) rule = FigurePairRule(FigureRole::kFree, FigureRole::kFree, sameFree);
    for (int32_t code : f) rule = std::max(rule, FigurePairRule(FigureRole::kFree, RoleOf(code), false));
  } else {
    for (size_t i = 0; i < fa.size(); ++i)
      for (size_t j = same ? i + 1 : 0; j < fb.size(); ++j)
        rule = std::max(rule, FigurePairRule(RoleOf(fa[i]), RoleOf(fb[j]), fa[i] == fb[j]));
  }
  if (rule < 0) return false;
  return SegmentsConflict(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1, b.x2, b.y2, rule == 1);
}

}  // namespace

bool ZarpModel2D::EditKeepsModelValid(const EditChange& change) const {
  const EditIndex& ix = m_editIndex;
  auto figuresOf = [&](int32_t edge) -> const std::vector<int32_t>& {
    auto f = ix.edgeFigures.find(edge);
    return f == ix.edgeFigures.end() ? kNoFigures : f->second;
  };
  // Zero length.
  for (int32_t e : change.changed) {
    auto it = m_edges.find(e);
    if (it == m_edges.end()) continue;
    auto a = m_nodes.find(it->second.node1), b = m_nodes.find(it->second.node2);
    if (a != m_nodes.end() && b != m_nodes.end() && a->second.x == b->second.x &&
        a->second.y == b->second.y)
      return false;
  }
  for (const EditChange::Piece& p : change.extra)
    if (p.side.x1 == p.side.x2 && p.side.y1 == p.side.y2) return false;

  // The new pieces against the pieces near them, and against each other.
  auto againstIndex = [&](const GridSegment& s, const std::vector<int32_t>& fs, int32_t edge,
                          uint32_t self) {
    return ix.grid.AnyNearSegment(s, [&](uint32_t id) {
      const GridSegment& t = ix.grid.Segment(id);
      if (t.owner <= 0 || change.Gone(t.owner)) return false;
      return PiecesConflict(s, fs, t, figuresOf(t.owner), id == self, t.owner == edge);
    });
  };
  for (int32_t e : change.changed) {
    auto p = ix.pieces.find(e);
    if (p == ix.pieces.end()) continue;
    const std::vector<int32_t>& fs = figuresOf(e);
    for (uint32_t id : p->second)
      if (againstIndex(ix.grid.Segment(id), fs, e, id)) return false;
  }
  for (size_t i = 0; i < change.extra.size(); ++i) {
    const EditChange::Piece& p = change.extra[i];
    if (againstIndex(p.side, p.figures, 0, ~uint32_t{0})) return false;
    for (size_t j = i; j < change.extra.size(); ++j) {
      const EditChange::Piece& q = change.extra[j];
      if (PiecesConflict(p.side, p.figures, q.side, q.figures, i == j, false)) return false;
    }
  }

  // Pinch nodes: a figure passing the node's point twice or more (four ends
  // of its pieces there) is examined whole at that point.
  for (const auto& pinch : change.pinches) {
    const int32_t code = pinch.first;
    auto n = m_nodes.find(pinch.second);
    if (n == m_nodes.end()) continue;
    const double px = n->second.x, py = n->second.y;
    int ends = 0;
    ix.grid.AnyNear(px, py, px, py, [&](uint32_t id) {
      const GridSegment& t = ix.grid.Segment(id);
      if (t.owner <= 0 || change.Gone(t.owner)) return false;
      const std::vector<int32_t>& f = figuresOf(t.owner);
      const int uses = static_cast<int>(std::count(f.begin(), f.end(), code));
      ends += uses * ((t.x1 == px && t.y1 == py) + (t.x2 == px && t.y2 == py));
      return false;
    });
    if (ends < 4) continue;
    std::vector<double> xs, ys;
    const bool closed = PolygoniseBoundary(code < 0 ? kHole : kContour, code < 0 ? -code : code, xs, ys);
    const double at[2] = {px, py};
    if (RingPinchConflict(xs, ys, closed, at)) return false;
  }

  // Points: the new ones, and every node and arc point where a ring swept.
  for (auto [x, y] : change.points)
    if (!IndexInsideModel(x, y, change)) return false;
  const double* b = change.sweep;
  if (b[0] <= b[2] && b[1] <= b[3]) {
    // The swept box as a diagonal, grown by that diagonal's margin. Gathered
    // first: the tests query the grid themselves.
    std::vector<std::pair<double, double>> swept;
    ix.grid.AnyNearSegment(GridSegment{b[0], b[1], b[2], b[3], 0}, [&](uint32_t id) {
      const GridSegment& t = ix.grid.Segment(id);
      if (t.owner < 0) {
        if (-t.owner != change.goneNode) swept.push_back({t.x1, t.y1});
        return false;
      }
      if (change.Gone(t.owner)) return false;
      // The arc points among a piece's ends (its nodes are points of their own).
      auto p = ix.pieces.find(t.owner);
      const int count = p == ix.pieces.end() ? 1 : static_cast<int>(p->second.size());
      if (t.part > 0) swept.push_back({t.x1, t.y1});
      if (t.part + 1 < count) swept.push_back({t.x2, t.y2});
      return false;
    });
    for (auto [x, y] : swept)
      if (!IndexInsideModel(x, y, change)) return false;
  }
  return true;
}

bool ZarpModel2D::DeleteNodeChecked(int32_t node, bool* refused) {
  if (!EditIndexReady()) return false;
  EditIndex& ix = m_editIndex;
  auto ne = ix.nodeEdges.find(node);
  const std::vector<int32_t> incident = ne == ix.nodeEdges.end() ? std::vector<int32_t>{} : ne->second;
  // The figures holding the node, each with its two edges there.
  struct Holder {
    int32_t code;
    std::vector<int32_t> edges;
  };
  std::vector<Holder> holders;
  for (int32_t e : incident) {
    auto f = ix.edgeFigures.find(e);
    if (f == ix.edgeFigures.end()) continue;
    for (int32_t code : f->second) {
      auto h = std::find_if(holders.begin(), holders.end(), [&](const Holder& x) { return x.code == code; });
      if (h == holders.end()) holders.push_back(Holder{code, {e}});
      else h->edges.push_back(e);
    }
  }
  EditChange change;
  change.gone = incident;
  std::sort(change.gone.begin(), change.gone.end());
  change.goneNode = node;
  std::vector<int32_t> codes;
  for (const Holder& h : holders) {
    const auto& figures = h.code < 0 ? m_holes : m_contours;
    auto fit = figures.find(h.code < 0 ? -h.code : h.code);
    // One pass, no spike, more than three nodes left: else the whole path.
    if (fit == figures.end() || h.edges.size() != 2 || h.edges[0] == h.edges[1] ||
        fit->second.nodeIds.size() <= 3 || !fit->second.IsClosed())
      return false;
    int32_t ends[2];
    for (int k = 0; k < 2; ++k) {
      auto e = m_edges.find(h.edges[k]);
      if (e == m_edges.end()) return false;
      ends[k] = e->second.node1 == node ? e->second.node2 : e->second.node1;
    }
    auto na = m_nodes.find(ends[0]), nc = m_nodes.find(ends[1]);
    if (ends[0] == ends[1] || na == m_nodes.end() || nc == m_nodes.end()) return false;
    const ModelNode& a = na->second;
    const ModelNode& c = nc->second;
    // Each neighbour passed once by the figure (two ends of its pieces at
    // the neighbour's point).
    for (const ModelNode* n : {&a, &c}) {
      int count = 0;
      ix.grid.AnyNear(n->x, n->y, n->x, n->y, [&](uint32_t id) {
        const GridSegment& t = ix.grid.Segment(id);
        if (t.owner <= 0) return false;
        auto f = ix.edgeFigures.find(t.owner);
        if (f == ix.edgeFigures.end()) return false;
        const int uses = static_cast<int>(std::count(f->second.begin(), f->second.end(), h.code));
        count += uses * ((t.x1 == n->x && t.y1 == n->y) + (t.x2 == n->x && t.y2 == n->y));
        return false;
      });
      if (count != 2) return false;
    }
    change.extra.push_back(EditChange::Piece{GridSegment{a.x, a.y, c.x, c.y, 0}, {h.code}});
    codes.push_back(h.code);
    if (IsRing(h.code)) {
      AddRingPiecesToBox(h.edges, change.sweep);
      GrowBox(change.sweep, a.x, a.y);
      GrowBox(change.sweep, c.x, c.y);
    }
  }
  if (!EditKeepsModelValid(change)) {
    *refused = true;
    return true;
  }
  // The other end of each edge at the node, for the index's node lists.
  std::vector<std::pair<int32_t, int32_t>> others;
  for (int32_t e : incident) {
    auto r = m_edges.find(e);
    if (r == m_edges.end()) return false;  // an index out of step: the whole path
    others.push_back({e, r->second.node1 == node ? r->second.node2 : r->second.node1});
  }
  const int32_t firstNew = m_nextEdgeId;
  if (!RemoveNodeFromFigures(node, &codes, &incident)) {
    *refused = true;
    EditIndexCurrent();
    return true;
  }
  *refused = false;
  // The index follows: the node and its edges go, the new edges come, one
  // for each holder in the order the removal visits them (contours, then
  // holes, by id).
  bool foreseen = true;
  for (auto [e, other] : others) {
    UnindexEdge(e);
    ix.edgeFigures.erase(e);
    foreseen = foreseen && !m_edges.count(e);
    auto list = ix.nodeEdges.find(other);
    if (list != ix.nodeEdges.end()) std::erase(list->second, e);
  }
  ix.nodeEdges.erase(node);
  IndexNode(node);
  std::vector<const EditChange::Piece*> chords;
  for (const EditChange::Piece& p : change.extra) chords.push_back(&p);
  std::stable_sort(chords.begin(), chords.end(), [](const auto* x, const auto* y) {
    const int32_t a = x->figures[0], b = y->figures[0];
    return (a < 0) != (b < 0) ? a > 0 : (a < 0 ? -a < -b : a < b);
  });
  foreseen = foreseen && m_nextEdgeId - firstNew == static_cast<int32_t>(chords.size());
  for (int32_t id = firstNew; foreseen && id < m_nextEdgeId; ++id) {
    auto e = m_edges.find(id);
    const GridSegment& c = chords[static_cast<size_t>(id - firstNew)]->side;
    if (e == m_edges.end()) {
      foreseen = false;
      break;
    }
    auto na = m_nodes.find(e->second.node1), nb = m_nodes.find(e->second.node2);
    if (na == m_nodes.end() || nb == m_nodes.end()) {
      foreseen = false;
      break;
    }
    const ModelNode& a = na->second;
    const ModelNode& b = nb->second;
    foreseen = (a.x == c.x1 && a.y == c.y1 && b.x == c.x2 && b.y == c.y2) ||
               (a.x == c.x2 && a.y == c.y2 && b.x == c.x1 && b.y == c.y1);
    IndexEdge(id);
    ix.nodeEdges[e->second.node1].push_back(id);
    ix.nodeEdges[e->second.node2].push_back(id);
    ix.edgeFigures[id] = chords[static_cast<size_t>(id - firstNew)]->figures;
  }
  EditIndexCurrent();
  if (!foreseen) ix.stamp = ~uint64_t{0};  // laid out anew at the next edit
  return true;
}

bool ZarpModel2D::ReindexAndCheck(const std::vector<int32_t>& edges, int32_t node) {
  EditChange change;
  AddRingPiecesToBox(edges, change.sweep);  // where the rings were
  for (int32_t e : edges) IndexEdge(e);
  if (node != 0) IndexNode(node);
  AddRingPiecesToBox(edges, change.sweep);  // and where they are
  change.changed = edges;
  const EditIndex& ix = m_editIndex;
  auto n = m_nodes.find(node);
  if (n != m_nodes.end()) change.points.push_back({n->second.x, n->second.y});
  for (int32_t e : edges) {
    auto p = ix.pieces.find(e);
    if (p != ix.pieces.end())
      for (uint32_t id : p->second) {
        const GridSegment& t = ix.grid.Segment(id);
        change.points.push_back({t.x2, t.y2});  // arc points and the far node
      }
    auto f = ix.edgeFigures.find(e);
    auto r = m_edges.find(e);
    if (f != ix.edgeFigures.end() && r != m_edges.end())
      for (int32_t code : f->second) {
        change.pinches.push_back({code, r->second.node1});
        change.pinches.push_back({code, r->second.node2});
      }
  }
  std::sort(change.pinches.begin(), change.pinches.end());
  change.pinches.erase(std::unique(change.pinches.begin(), change.pinches.end()), change.pinches.end());
  return EditKeepsModelValid(change);
}

void ZarpModel2D::Reindex(const std::vector<int32_t>& edges, int32_t node) {
  for (int32_t e : edges) IndexEdge(e);
  if (node != 0) IndexNode(node);
}
