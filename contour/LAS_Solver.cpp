/*
 * Builds a planar arrangement of lines and arcs from contours, splits it at crossings, walks its
 * faces into loops, keeps loops by a boolean rule, merges neighbouring kept loops and nests them
 * into a result tree. AddNode merges points within the tolerance through a NearPointIndex.
 * Elements are merged by node pair through byNodes_ and record each source contour they lie along
 * and the direction they run it; FaceInside uses that record to tell a face's side of a contour.
 * Splitting finds candidate pairs through a temporary grid of element boxes. The boolean entry
 * points run in local coordinates of the operands' box with the tolerance scaled, then map node
 * points and the result back. A solver keeps its arrays after an operation, so UniteAll uses a new
 * solver for each union.
 */
#include "contour/LAS_Solver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "contour/ContourPointLocator.h"
#include "contour/LAContourOps.h"
#include "contour/LocalContourCopies.h"
#include "geometry/Transform2D.h"

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kQuarter = std::numbers::pi / 2.0;

bool Finite(const Point2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Box of an element: its ends, and an arc's quarter-turn points inside its
// sweep. Not valid when a coordinate is not finite.
struct ElementBox {
  // A box starts invalid, and its first Add sets both corners to that point.
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
  bool valid = false;
  void Add(const Point2D& p) {
    if (!valid) {
      x0 = x1 = p.x;
      y0 = y1 = p.y;
      valid = true;
      return;
    }
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
};

ElementBox BoxOf(const LAS_Element* e) {
  ElementBox b;
  const Point2D s = e->StartPoint(), t = e->EndPoint();
  if (!Finite(s) || !Finite(t)) return b;
  b.Add(s);
  b.Add(t);
  if (e->kind != 1) return b;
  const auto* arc = static_cast<const LAS_Arc*>(e);
  const Point2D c = arc->CentrePoint();
  const double r = (s - c).Length(), sweep = arc->sweep;
  if (!Finite(c) || !std::isfinite(r) || !std::isfinite(sweep)) {
    b.valid = false;
    return b;
  }
  // a0 is the start angle and a1 = a0 + sweep is not wrapped. k is the first multiple of pi/2 past
  // a0 in the sweep's direction. For example, a0 0.1 and sweep 2 give a1 2.1: k = 1 (pi/2 < 2.1)
  // adds the top point, and k = 2 (pi > 2.1) stops.
  const double a0 = std::atan2(s.y - c.y, s.x - c.x), a1 = a0 + sweep;
  const long step = sweep > 0.0 ? 1 : -1;
  long k = sweep > 0.0 ? static_cast<long>(std::floor(a0 / kQuarter)) + 1
                       : static_cast<long>(std::ceil(a0 / kQuarter)) - 1;
  // The guard stops after 12 quarter turns (three full turns), so a huge sweep cannot loop for
  // long.
  for (int guard = 0; guard < 12 && (sweep > 0.0 ? k * kQuarter < a1 : k * kQuarter > a1); ++guard, k += step) {
    // Maps a negative k to 0..3 as well.
    switch (((k % 4) + 4) % 4) {
      case 0: b.Add({c.x + r, c.y}); break;
      case 1: b.Add({c.x, c.y + r}); break;
      case 2: b.Add({c.x - r, c.y}); break;
      default: b.Add({c.x, c.y - r}); break;
    }
  }
  return b;
}

}  // namespace

// ---- The grid of element boxes used while splitting -------------------------------------

// Square cells about as wide as a typical element's box (the median of the
// boxes' larger sides), only those holding elements kept; an element is
// entered in every cell its box (grown by the reach) covers, or, covering
// too many or not finite, in a list every question takes.
class LAS_Solver::ElementGrid {
 public:
  ElementGrid(const std::vector<LAS_Element*>& elements, double reach) : reach_(reach) {
    std::vector<double> sides;
    double extent = 0.0;
    for (const LAS_Element* e : elements) {
      const ElementBox b = BoxOf(e);
      if (!b.valid) continue;
      sides.push_back(std::max(b.x1 - b.x0, b.y1 - b.y0));
      extent = std::max({extent, std::fabs(b.x0), std::fabs(b.x1), std::fabs(b.y0), std::fabs(b.y1)});
    }
    if (!sides.empty()) {
      // The median of the boxes' larger sides, found with nth_element.
      std::nth_element(sides.begin(), sides.begin() + sides.size() / 2, sides.end());
      side_ = sides[sides.size() / 2];
    }
    // Cells no finer than the reach, and few enough to name with 32 bits.
    side_ = std::max({side_, 2.0 * reach_, extent * 0x1p-28});
    if (!(side_ > 0.0) || !std::isfinite(side_)) side_ = 1.0;
    cells_.reserve(2 * elements.size());
    for (LAS_Element* e : elements) Insert(e);
  }

  void Insert(LAS_Element* e) {
    std::int64_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    if (!Range(e, c0, r0, c1, r1)) {
      // An element with no usable cell range is kept in wide_, which every Later query scans.
      wide_.push_back(e);
      return;
    }
    for (std::int64_t r = r0; r <= r1; ++r)
      for (std::int64_t c = c0; c <= c1; ++c) cells_[Key(c, r)].push_back(e);
  }
  void Remove(LAS_Element* e) {
    std::int64_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    // Removes every copy of e from a cell's list.
    const auto drop = [e](std::vector<LAS_Element*>& v) { v.erase(std::remove(v.begin(), v.end(), e), v.end()); };
    if (!Range(e, c0, r0, c1, r1)) {
      drop(wide_);
      return;
    }
    for (std::int64_t r = r0; r <= r1; ++r)
      for (std::int64_t c = c0; c <= c1; ++c) {
        const auto it = cells_.find(Key(c, r));
        if (it != cells_.end()) drop(it->second);
      }
  }
  // The elements created after e whose boxes may come within the reach of
  // e's, in order of creation. An element covering too many cells asks all.
  void Later(const LAS_Element* e, const std::vector<LAS_Element*>& all, std::vector<LAS_Element*>& out) const {
    out.clear();
    std::int64_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    if (!Range(e, c0, r0, c1, r1)) {
      for (LAS_Element* b : all)
        if (b->serial > e->serial) out.push_back(b);
      return;
    }
    for (std::int64_t r = r0; r <= r1; ++r)
      for (std::int64_t c = c0; c <= c1; ++c) {
        const auto it = cells_.find(Key(c, r));
        if (it == cells_.end()) continue;
        for (LAS_Element* b : it->second)
          if (b->serial > e->serial) out.push_back(b);
      }
    for (LAS_Element* b : wide_)
      if (b->serial > e->serial) out.push_back(b);
    // An element found in several cells appears once after sorting and unique.
    std::sort(out.begin(), out.end(), [](const LAS_Element* a, const LAS_Element* b) { return a->serial < b->serial; });
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }

 private:
  static std::uint64_t Key(std::int64_t c, std::int64_t r) {
    // The row's low 32 bits go in the high half and the column's low 32 bits in the low half.
    // Range keeps both below 2^30 in magnitude, so distinct cells get distinct keys.
    return (static_cast<std::uint64_t>(r) << 32) ^ static_cast<std::uint64_t>(c & 0xffffffff);
  }
  // The cells of e's grown box; false when it covers too many or is not finite.
  bool Range(const LAS_Element* e, std::int64_t& c0, std::int64_t& r0, std::int64_t& c1, std::int64_t& r1) const {
    const ElementBox b = BoxOf(e);
    if (!b.valid) return false;
    // The reach plus a relative slack of 1e-9 of the box's coordinate sizes, so elements that
    // nearly touch far from the origin still share a cell.
    const double g = reach_ + 1e-9 * (std::fabs(b.x0) + std::fabs(b.x1) + std::fabs(b.y0) + std::fabs(b.y1));
    const double x0 = std::floor((b.x0 - g) / side_), x1 = std::floor((b.x1 + g) / side_);
    const double y0 = std::floor((b.y0 - g) / side_), y1 = std::floor((b.y1 + g) / side_);
    // More than 256 cells, or an index at 2^30 or beyond, sends the element to the wide list. For
    // example, a box spanning 20 by 20 cells (400) goes there.
    if ((x1 - x0 + 1.0) * (y1 - y0 + 1.0) > 256.0 || !(std::fabs(x0) < 0x1p30 && std::fabs(x1) < 0x1p30 &&
                                                         std::fabs(y0) < 0x1p30 && std::fabs(y1) < 0x1p30))
      return false;
    c0 = static_cast<std::int64_t>(x0);
    c1 = static_cast<std::int64_t>(x1);
    r0 = static_cast<std::int64_t>(y0);
    r1 = static_cast<std::int64_t>(y1);
    return true;
  }

  double reach_;
  double side_ = 0.0;
  std::unordered_map<std::uint64_t, std::vector<LAS_Element*>> cells_;
  std::vector<LAS_Element*> wide_;
};

// Point locators and orientations of the operands' contours, made when first
// asked.
struct LAS_Solver::Locators {
  // Keyed by the contour's address; RunInFrame drops the whole set once the operands may be gone.
  std::unordered_map<const LAContour*, std::unique_ptr<ContourPointLocator>> locators;
  std::unordered_map<const LAContour*, std::int16_t> orientations;

  const ContourPointLocator& Of(const LAContour& c) {
    // operator[] creates an empty entry first, and the locator is built on the first request only.
    std::unique_ptr<ContourPointLocator>& l = locators[&c];
    if (!l) l = std::make_unique<ContourPointLocator>(c);
    return *l;
  }
  std::int16_t OrientationOf(const LAContour& c) {
    const auto it = orientations.find(&c);
    if (it != orientations.end()) return it->second;
    return orientations[&c] = c.Orientation();
  }
};

LAS_Solver::LAS_Solver(double tolerance) : Solver2d(tolerance) {
  nodes.reserve(20);
  elements.reserve(20);
  sortedNodes.reserve(20);
  loops.reserve(20);
}

// The solver owns every loop, element and node it holds.
LAS_Solver::~LAS_Solver() {
  for (LasLoop* l : loops) delete l;
  for (LAS_Element* e : elements) delete e;
  for (LasNode* n : nodes) delete n;
}

// ---- Building the arrangement ---------------------------------------------------------

void LAS_Solver::RebuildNodeIndex() {
  // The index is built with the current tolerance and holds every node's point in order, so its
  // ids match node indices.
  nodeIndex_ = std::make_unique<NearPointIndex>(Tolerance(), NearPointIndex::Measure::Distance, nodes.size() + 16);
  nodeIndexTolerance_ = Tolerance();
  for (const LasNode* n : nodes) nodeIndex_->Add(n->point);
}

std::int32_t LAS_Solver::AddNode(const Point2D& p) {
  // The index is rebuilt when it is missing, out of step with nodes (for example after
  // RemoveIsolatedNodes), or made with another tolerance (RunInFrame). The negated equality also
  // treats a NaN tolerance as changed.
  if (!nodeIndex_ || nodeIndex_->Size() != nodes.size() || !(nodeIndexTolerance_ == Tolerance())) RebuildNodeIndex();
  const std::uint32_t found = nodeIndex_->Find(p);
  // A point within the tolerance of an existing node reuses that node, so the returned node's
  // point may differ slightly from p.
  if (found != NearPointIndex::kNone) return static_cast<std::int32_t>(found);
  const auto index = static_cast<std::int32_t>(nodes.size());
  nodes.push_back(new LasNode(p, this, index));
  nodeIndex_->Add(p);
  return index;
}

std::uint64_t LAS_Solver::NodePairKey(std::int32_t a, std::int32_t b) {
  const auto lo = static_cast<std::uint32_t>(std::min(a, b)), hi = static_cast<std::uint32_t>(std::max(a, b));
  // Independent of order: (3, 5) and (5, 3) give the same key, so byNodes_ finds an element
  // whichever way it was added.
  return (static_cast<std::uint64_t>(lo) << 32) | hi;
}

void LAS_Solver::RebuildElementMap() {
  byNodes_.clear();
  for (LAS_Element* e : elements) byNodes_[NodePairKey(e->start, e->end)].push_back(e);
}

void LAS_Solver::Append(LAS_Element* e) {
  // Serials strictly increase, and erasing keeps the order, so elements stays sorted by serial for
  // IndexOfElement and ElementGrid::Later.
  e->serial = nextSerial_++;
  nodes[static_cast<std::size_t>(e->start)]->AddIncident(e);
  nodes[static_cast<std::size_t>(e->end)]->AddIncident(e);
  elements.push_back(e);
  byNodes_[NodePairKey(e->start, e->end)].push_back(e);
  // While splitting, new pieces are entered in the grid so that later queries find them.
  if (grid_) grid_->Insert(e);
}

void LAS_Solver::AddSource(LAS_Element* e, std::int32_t from) {
  if (source_ == nullptr) return;
  // The source runs the element backwards when the edge starts at the element's end node.
  const bool reversed = from != e->start;
  for (const LasSource& s : e->sources)
    if (s.contour == source_ && s.reversed == reversed) return;
  e->sources.push_back({source_, reversed});
}

std::int32_t LAS_Solver::IndexOfElement(const LAS_Element* e) const {
  // Elements stay in order of creation: a search by serial, checked.
  const auto it = std::lower_bound(elements.begin(), elements.end(), e->serial,
                                   [](const LAS_Element* a, std::uint64_t s) { return a->serial < s; });
  if (it != elements.end() && *it == e) return static_cast<std::int32_t>(it - elements.begin());
  const auto found = std::find(elements.begin(), elements.end(), e);
  return found == elements.end() ? -1 : static_cast<std::int32_t>(found - elements.begin());
}

std::int32_t LAS_Solver::AddLine(const Point2D& start, const Point2D& end) {
  const std::int32_t i0 = AddNode(start), i1 = AddNode(end);
  // Both ends merged into one node: no element is made and -1 is returned.
  if (i0 == i1) return -1;
  const auto it = byNodes_.find(NodePairKey(i0, i1));
  // An existing line over the same node pair is reused and only gains this source; an arc over the
  // pair does not count.
  if (it != byNodes_.end())
    for (LAS_Element* e : it->second)
      if (e->kind == 0) {
        AddSource(e, i0);
        return IndexOfElement(e);
      }
  auto* line = new LAS_Line(i0, i1, this);
  Append(line);
  AddSource(line, i0);
  return static_cast<std::int32_t>(elements.size()) - 1;
}

std::int32_t LAS_Solver::AddArc(const Point2D& start, const Point2D& end, const Point2D& centre, double sweep) {
  if (!std::isfinite(sweep)) return -1;
  // A sweep within the tolerance of a full turn would put start and end on one node, which
  // AddArcPiece refuses. It is added as two halves through the arc's midpoint; for example, 2pi
  // becomes two arcs of pi.
  if (std::fabs(std::fabs(sweep) - kTwoPi) <= Tolerance()) {
    // The halves are added as they are: a coarse tolerance, which would take
    // them for full circles too, cannot split them further.
    const Point2D m = centre + Rotation2D(sweep / 2.0).Apply(start - centre);
    AddArcPiece(start, m, centre, sweep / 2.0);
    return AddArcPiece(m, end, centre, sweep / 2.0);
  }
  return AddArcPiece(start, end, centre, sweep);
}

std::int32_t LAS_Solver::AddArcPiece(const Point2D& start, const Point2D& end, const Point2D& centre, double sweep) {
  const std::int32_t i0 = AddNode(start), i1 = AddNode(end), i2 = AddNode(centre);
  if (i0 == i1) return -1;
  // Held by unique_ptr so that the candidate is freed when an equal arc already exists.
  auto arc = std::make_unique<LAS_Arc>(i0, i1, i2, sweep, this);
  const auto it = byNodes_.find(NodePairKey(i0, i1));
  if (it != byNodes_.end())
    for (LAS_Element* e : it->second)
      if (e->kind == 1 && static_cast<LAS_Arc*>(e)->ArcEquals(*arc)) {
        AddSource(e, i0);
        return IndexOfElement(e);
      }
  LAS_Arc* added = arc.release();
  Append(added);
  AddSource(added, i0);
  return static_cast<std::int32_t>(elements.size()) - 1;
}

void LAS_Solver::AddContourEdges(const LAContour* c, std::int32_t closed) {
  if (c == nullptr || c->empty()) return;
  // A single edge that is not an arc gives no element.
  if (c->size() == 1 && (*c)[0].type != 1) return;
  // Every element made or met for an edge records the contour as its source.
  source_ = c;
  sourced_.insert(c);
  // An open chain skips the last edge, which would close it.
  const std::size_t n = c->size(), last = closed != 0 ? n : n - 1;
  for (std::size_t i = 0; i < last; ++i) {
    const LAEdge& e = (*c)[i];
    const Point2D& next = (*c)[i + 1 < n ? i + 1 : 0].start;
    if (e.type == 1) AddArc(e.start, next, e.centre, e.sweep);
    else if (e.type == 0) AddLine(e.start, next);
  }
  // Cleared so that elements added later, such as chords, record no source.
  source_ = nullptr;
}

std::int32_t LAS_Solver::AddTreeEdges(ProComplexContour* tree) {
  if (tree == nullptr) return 0;
  const std::int32_t n = tree->GetChildCount();
  for (std::int32_t i = 0; i < n; ++i) {
    ProSolidContour* s = tree->GetChild(static_cast<std::uint32_t>(i));
    const std::int32_t holes = s->GetChildCount();
    // Holes are added before their solid; only the tree's solids and their children are read.
    for (std::int32_t h = 0; h < holes; ++h) AddContourEdges(s->GetChild(static_cast<std::uint32_t>(h)), 1);
    AddContourEdges(s, 1);
  }
  return n;
}

void LAS_Solver::RemoveElement(LAS_Element* e) {
  if (e == nullptr) return;
  // An element not held by the solver is ignored.
  const std::int32_t at = IndexOfElement(e);
  if (at < 0) return;
  const auto it = elements.begin() + at;
  nodes[static_cast<std::size_t>(e->start)]->RemoveIncident(e);
  nodes[static_cast<std::size_t>(e->end)]->RemoveIncident(e);
  elements.erase(it);
  const auto same = byNodes_.find(NodePairKey(e->start, e->end));
  if (same != byNodes_.end()) {
    std::vector<LAS_Element*>& v = same->second;
    v.erase(std::remove(v.begin(), v.end(), e), v.end());
  }
  if (grid_) grid_->Remove(e);
  // Deleted only after the node, list, map and grid entries are gone.
  delete e;
}

void LAS_Solver::RemoveIsolatedNodes() {
  // A node is in use as an element's end or as an arc's centre.
  std::vector<char> used(nodes.size(), 0);
  for (const LAS_Element* e : elements) {
    used[static_cast<std::size_t>(e->start)] = used[static_cast<std::size_t>(e->end)] = 1;
    if (e->kind == 1 && static_cast<const LAS_Arc*>(e)->centre >= 0)
      used[static_cast<std::size_t>(static_cast<const LAS_Arc*>(e)->centre)] = 1;
  }
  // Runs backwards so removing node k leaves the lower indices valid; every element index above k
  // is shifted down by one.
  for (std::size_t k = nodes.size(); k-- > 0;) {
    if (used[k] != 0) continue;
    const auto ki = static_cast<std::int32_t>(k);
    for (LAS_Element* e : elements) {
      if (e->start > ki) --e->start;
      if (e->end > ki) --e->end;
      if (e->kind == 1 && static_cast<LAS_Arc*>(e)->centre > ki) --static_cast<LAS_Arc*>(e)->centre;
    }
    sortedNodes.erase(std::remove(sortedNodes.begin(), sortedNodes.end(), nodes[k]), sortedNodes.end());
    delete nodes[k];
    nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(k));
  }
  // Renumbers the nodes' own indices; the node index is dropped so the next AddNode rebuilds it,
  // and byNodes_ is rebuilt because its keys changed.
  for (std::size_t i = 0; i < nodes.size(); ++i) nodes[i]->index = static_cast<std::int32_t>(i);
  nodeIndex_.reset();
  RebuildElementMap();
}

bool LAS_Solver::SplitElement(LAS_Element* e, const Point2D& p) {
  // The split point must become a node of its own, or a piece would be
  // refused and the element's boundary lost.
  const std::int32_t ip = AddNode(p);
  // A point that merges into one of e's end nodes leaves nothing to split.
  if (ip == e->start || ip == e->end) return false;
  // The pieces meet at the node's point, which may lie up to the tolerance from p.
  const Point2D at = NodePoint(ip);
  std::int32_t first = -1, second = -1;
  if (e->kind == 1) {
    std::vector<Arc2D> pieces;
    if (static_cast<LAS_Arc*>(e)->SplitArc(at, pieces) == 0 || pieces.size() != 2) return false;
    const auto* arc = static_cast<LAS_Arc*>(e);
    const Point2D c = arc->CentrePoint(), s = arc->StartPoint(), en = arc->EndPoint();
    // AddArc or AddLine may return an existing equal element or -1; either piece may be missing.
    first = AddArc(s, at, c, pieces[0].sweep);
    second = AddArc(at, en, c, pieces[1].sweep);
  } else {
    std::vector<ImplicitSegment2D> pieces;
    if (static_cast<LAS_Line*>(e)->SplitLine(at, pieces) == 0 || pieces.size() != 2) return false;
    first = AddLine(e->StartPoint(), at);
    second = AddLine(at, e->EndPoint());
  }
  // The pieces lie along e's sources, running as e runs from its start.
  const std::pair<std::int32_t, std::int32_t> runs[2] = {{first, e->start}, {second, ip}};
  for (const auto& [piece, from] : runs) {
    if (piece < 0) continue;
    LAS_Element* p = elements[static_cast<std::size_t>(piece)];
    for (const LasSource& src : e->sources) {
      // The source's direction is flipped when the piece is stored the other way round. For
      // example, a second piece that reuses a line stored end to split node has from (ip)
      // different from its start, so a forward source becomes reversed.
      const bool reversed = src.reversed != (from != p->start);
      bool known = false;
      for (const LasSource& have : p->sources) known = known || (have.contour == src.contour && have.reversed == reversed);
      if (!known) p->sources.push_back({src.contour, reversed});
    }
  }
  // e is removed only after its sources have been copied onto the pieces.
  RemoveElement(e);
  return true;
}

// Returns 0 after a split, when the element list has changed, and 1 when element i needs no
// further split.
std::int32_t LAS_Solver::SplitElementAt(std::int32_t i) {
  LAS_Element* a = elements[static_cast<std::size_t>(i)];
  // The later elements in order: all of them, or those the grid finds near a
  // (only they can meet a within the tolerance).
  std::vector<LAS_Element*> later;
  // Without a grid, every later element is a candidate.
  if (grid_) grid_->Later(a, elements, later);
  else later.assign(elements.begin() + i + 1, elements.end());
  std::vector<Point2D> contacts;
  contacts.reserve(4);
  for (LAS_Element* b : later) {
    a->Intersect(b, contacts, 0);
    for (const Point2D& p : contacts) {
      const bool ea = a->HasEndAt(p) != 0, eb = b->HasEndAt(p) != 0;
      // A contact at an end of both elements is already a shared node.
      if (ea && eb) continue;
      bool split = false;
      if (!ea) split = SplitElement(a, p);
      if (!eb) split = SplitElement(b, p) || split;
      // A split deletes a and possibly b, so the scan stops at once and the caller looks at
      // position i again.
      if (split) return 0;
    }
  }
  return 1;
}

std::int32_t LAS_Solver::SplitAtIntersections() {
  // Cells are sized from the current elements, with the tolerance as the reach.
  grid_ = std::make_unique<ElementGrid>(elements, Tolerance());
  std::size_t i = 0, repeats = 0;
  while (i < elements.size()) {
    // A position examined again after every split; rounding could make a
    // split repeat without end, so the repeats are bounded.
    if (SplitElementAt(static_cast<std::int32_t>(i)) == 1 || ++repeats > 4 * elements.size() + 16) {
      ++i;
      repeats = 0;
    }
  }
  grid_.reset();
  return static_cast<std::int32_t>(elements.size());
}

void LAS_Solver::SortNodes() {
  // Sorted by x, then by y, when nothing is sorted yet and every point is finite.
  const bool finite = std::all_of(nodes.begin(), nodes.end(), [](const LasNode* n) { return Finite(n->point); });
  if (sortedNodes.empty() && finite) {
    // Insertion before the first greater node keeps equal points in creation
    // order: a stable sort.
    sortedNodes = nodes;
    std::stable_sort(sortedNodes.begin(), sortedNodes.end(), [](const LasNode* a, const LasNode* b) {
      return a->point.x < b->point.x || (a->point.x == b->point.x && a->point.y < b->point.y);
    });
    return;
  }
  // Otherwise each node goes before the first node with a greater point. A NaN point compares
  // false everywhere, so its node goes to the end.
  for (LasNode* n : nodes) {
    auto it = std::find_if(sortedNodes.begin(), sortedNodes.end(), [n](const LasNode* s) {
      return s->point.x > n->point.x || (s->point.x == n->point.x && s->point.y > n->point.y);
    });
    sortedNodes.insert(it, n);
  }
}

LasNode* LAS_Solver::NodeAt(std::int32_t i) const {
  // Out-of-range indices give null rather than failing.
  return i >= 0 && static_cast<std::size_t>(i) < nodes.size() ? nodes[static_cast<std::size_t>(i)] : nullptr;
}

LAS_Element* LAS_Solver::ElementAt(std::int32_t i) const {
  return i >= 0 && static_cast<std::size_t>(i) < elements.size() ? elements[static_cast<std::size_t>(i)] : nullptr;
}

LAS_Arc* LAS_Solver::ArcAt(std::int32_t i) const {
  LAS_Element* e = ElementAt(i);
  return e != nullptr && e->kind == 1 ? static_cast<LAS_Arc*>(e) : nullptr;
}

LAS_Line* LAS_Solver::LineAt(std::int32_t i) const {
  LAS_Element* e = ElementAt(i);
  return e != nullptr && e->kind == 0 ? static_cast<LAS_Line*>(e) : nullptr;
}

std::int32_t LAS_Solver::IndexOfNode(const LasNode* n) const {
  const auto it = std::find(nodes.begin(), nodes.end(), n);
  return it == nodes.end() ? -1 : static_cast<std::int32_t>(it - nodes.begin());
}



// ---- Faces, classification, merging, result ------------------------------------------

void LAS_Solver::WalkFaces() {
  // Faces are walked from the nodes in sorted order.
  for (std::size_t i = 0; i < sortedNodes.size(); ++i) LasWalkFaces(sortedNodes[i], nullptr, nullptr, 0);
}

namespace {

// 1 when `inside` holds for a solid of the tree and for none of that solid's
// holes (other children do not count).
template <typename Inside>
std::int32_t InSolidOutsideItsHoles(ProComplexContour* tree, const Inside& inside) {
  if (tree == nullptr) return 0;
  const std::int32_t n = tree->GetChildCount();
  for (std::int32_t i = 0; i < n; ++i) {
    ProSolidContour* s = tree->GetChild(static_cast<std::uint32_t>(i));
    const std::int32_t holes = s->GetChildCount();
    bool inHole = false;
    for (std::int32_t h = 0; h < holes && !inHole; ++h) {
      // Only children that are ProEmptyContour count as holes.
      auto* hole = dynamic_cast<ProEmptyContour*>(s->GetChild(static_cast<std::uint32_t>(h)));
      inHole = hole != nullptr && inside(*hole);
    }
    if (!inHole && inside(*s)) return 1;
  }
  return 0;
}

}  // namespace

std::int32_t LAS_Solver::LoopInTree(const LAContour& c, ProComplexContour* tree) {
  // A relation of 0 between a solid or hole and the loop's contour counts as inside.
  return InSolidOutsideItsHoles(tree, [&](const LAContour& k) { return ContourRelation(k, c) == 0; });
}

bool LAS_Solver::FaceInside(const LasLoop& loop, const LAContour& contour) {
  // An empty loop is never inside.
  if (loop.elements.empty()) return false;
  // A contour no element was added for has no source records, so the loop's whole contour is
  // compared with it instead.
  if (sourced_.count(&contour) == 0) {
    const std::unique_ptr<LAContour> c(loop.ToContour());
    return ContourRelation(contour, *c) == 0;
  }
  if (!locators_) locators_ = std::make_unique<Locators>();
  // An element not along the contour has the face's side of it at its middle.
  for (const LAS_Element* e : loop.elements)
    if (e->SourceFor(&contour) == nullptr) return locators_->Of(contour).Side(e->MidPoint()) != RingSide::Outside;
  // Along the contour all round: the face lies right of the walk, so inside
  // when the contour's inside is there.
  const LAS_Element* e = loop.elements[0];
  // True when the loop leaves its first node along the element from its start to its end.
  const bool walkForward = loop.nodes[0]->index == e->start;
  const bool withContour = walkForward != e->SourceFor(&contour)->reversed;
  const std::int16_t o = locators_->OrientationOf(contour);
  // Orientation +1 is clockwise, with the inside on the right of the contour's run. A face on the
  // right of a walk that runs with the contour is therefore inside exactly for a clockwise
  // contour, and for a walk against it exactly for a counter-clockwise one.
  return withContour ? o == 1 : o == -1;
}

std::int32_t LAS_Solver::LoopInFaceTree(const LasLoop& loop, ProComplexContour* tree) {
  return InSolidOutsideItsHoles(tree, [&](const LAContour& k) { return FaceInside(loop, k); });
}

void LAS_Solver::ClassifyLoops(ProComplexContour* a, ProComplexContour* b, std::int32_t code) {
  for (LasLoop* l : loops) {
    const bool inA = LoopInFaceTree(*l, a) != 0, inB = LoopInFaceTree(*l, b) != 0;
    switch (code) {
      case kUnion: l->keep = inA || inB ? 1 : 0; break;
      case kDifference: l->keep = inA && !inB ? 1 : 0; break;
      case kIntersection: l->keep = inA && inB ? 1 : 0; break;
      // Any other code keeps nothing.
      default: l->keep = 0; break;
    }
  }
}

void LAS_Solver::MergeLoops() {
  const std::size_t count = loops.size();
  if (count < 2) return;
  // Groups: loops with the same flag that share an element.
  std::vector<std::uint32_t> group(count);
  // A union-find over loop indices, with path halving in find.
  for (std::uint32_t i = 0; i < count; ++i) group[i] = i;
  const auto find = [&group](std::uint32_t x) {
    while (group[x] != x) x = group[x] = group[group[x]];
    return x;
  };
  std::unordered_map<const LAS_Element*, std::vector<std::uint32_t>> holders;
  for (std::uint32_t i = 0; i < count; ++i)
    for (const LAS_Element* e : loops[i]->elements) holders[e].push_back(i);
  for (const auto& [e, hs] : holders)
    for (std::size_t k = 1; k < hs.size(); ++k)
      if (loops[hs[k]]->keep == loops[hs[0]]->keep) {
        const std::uint32_t ra = find(hs[0]), rb = find(hs[k]);
        // The smaller index becomes the root, so the group's first loop leads.
        if (ra != rb) group[std::max(ra, rb)] = std::min(ra, rb);  // the first loop leads
      }
  std::vector<std::vector<std::uint32_t>> members(count);
  for (std::uint32_t i = 0; i < count; ++i) members[find(i)].push_back(i);

  // The outer boundary of a group: its elements held by one of its loops,
  // each run as that loop runs it (the group on its right), traced at every
  // node onto the preceding such element leaving there (the face walk's
  // turn); the clockwise rings (turning-angle test) are the merged loops.
  const auto outline = [this](const std::vector<std::uint32_t>& group) {
    // times counts how many of the group's loops hold each element. from is the node a loop leaves
    // it from; the last write wins, which matters only for elements held once.
    std::unordered_map<const LAS_Element*, std::int32_t> times, from;
    std::vector<LAS_Element*> order;
    for (std::uint32_t i : group)
      for (std::size_t k = 0; k < loops[i]->elements.size(); ++k) {
        LAS_Element* e = loops[i]->elements[k];
        if (times[e]++ == 0) order.push_back(e);
        from[e] = loops[i]->nodes[k]->index;
      }
    std::unordered_map<const LAS_Element*, char> used;
    std::vector<LasLoop*> out;
    for (LAS_Element* first : order) {
      // Each ring starts at an unused element held by one loop only, an element on the group's
      // boundary.
      if (times[first] != 1 || used[first] != 0) continue;
      LasWalk w(this, nullptr);
      LasNode* n = nodes[static_cast<std::size_t>(from[first])];
      LAS_Element* a = first;
      bool closed = false;
      // At most one step per boundary element plus one, so a broken trace cannot run on.
      for (std::size_t steps = 0; steps <= order.size(); ++steps) {
        w.nodes.push_back(n);
        w.elements.push_back(a);
        used[a] = 1;
        n = nodes[static_cast<std::size_t>(n->FarEnd(a))];
        // The preceding boundary element leaving n, cyclically before a.
        const auto k = static_cast<std::int32_t>(n->IncidentIndex(a));
        const auto size = static_cast<std::int32_t>(n->incident.size());
        LAS_Element* next = nullptr;
        // Scans the incident elements backwards from a, wrapping round; a k below 0 (a not found
        // at n) skips the scan.
        for (std::int32_t j = (k + size - 1) % size; k >= 0 && j != k; j = (j + size - 1) % size) {
          LAS_Element* f = n->incident[static_cast<std::size_t>(j)];
          const auto t = times.find(f);
          // Accepts an element on the boundary that its loop leaves from n.
          if (t != times.end() && t->second == 1 && from[f] == n->index) {
            next = f;
            break;
          }
        }
        if (next == first) {
          closed = true;
          break;
        }
        // A path that stops or meets an element already used is dropped.
        if (next == nullptr || used[next] != 0) break;
        a = next;
      }
      double p = 0.0, q = 0.0;
      if (!closed || !w.TurningAngles(p, q)) continue;
      // As a pairwise merge of the loops traces it: from the start node of
      // the first element of the group's first loop that the others do not
      // hold, along that element from its start to its end (against the
      // clockwise run when the loop runs it the other way).
      auto* loop = new LasLoop(this);
      const std::size_t m = w.elements.size();
      // k stays 0 when no element of the first loop held once lies on this ring.
      std::size_t k = 0;
      for (LAS_Element* e : loops[group.front()]->elements)
        if (times[e] == 1) {
          const auto at = std::find(w.elements.begin(), w.elements.end(), e);
          if (at != w.elements.end()) k = static_cast<std::size_t>(at - w.elements.begin());
          break;
        }
      const bool forward = w.nodes[k]->index == w.elements[k]->start;
      for (std::size_t j = 0; j < m; ++j) {
        const std::size_t step = forward ? (k + j) % m : (k + m - j) % m;
        loop->elements.push_back(w.elements[step]);
        // Running backwards, each element is entered from the node after it on the ring.
        loop->nodes.push_back(forward ? w.nodes[step] : w.nodes[(step + 1) % m]);
      }
      out.push_back(loop);
    }
    return out;
  };

  std::vector<LasLoop*> merged;
  merged.reserve(count);
  std::vector<char> gone(count, 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (gone[i] != 0) continue;
    const std::vector<std::uint32_t>& m = members[find(i)];
    // A loop sharing nothing with others of its flag is kept as it is.
    if (m.size() < 2) {
      merged.push_back(loops[i]);
      continue;
    }
    std::vector<LasLoop*> traced = outline(m);
    if (traced.empty()) {  // the loops stay apart
      merged.push_back(loops[i]);
      continue;
    }
    for (LasLoop* l : traced) {
      // The traced loops take the group's flag.
      l->keep = loops[i]->keep;
      merged.push_back(l);
    }
    for (std::uint32_t j : m) {
      gone[j] = 1;
      // Once the group's outline replaces them, every member is deleted and marked gone.
      delete loops[j];
    }
  }
  loops = std::move(merged);
}

ProComplexContour* LAS_Solver::BuildResult(ProContourFactory* factory) {
  // The kept loops are nested into the result tree.
  LasNestTree nest(this);
  nest.InsertAll(loops);
  return nest.BuildComplex(factory);
}

std::uint32_t LAS_Solver::BeginWalkMarks() {
  // The marks are cleared only when the node count changed or the counter wrapped to 0; otherwise
  // a new mark value makes the old marks stale without clearing them.
  if (walkMarks_.size() != nodes.size() || ++walkMark_ == 0) {
    walkMarks_.assign(nodes.size(), 0);
    walkMark_ = 1;
  }
  return walkMark_;
}

ProComplexContour* LAS_Solver::BooleanLocal(ProComplexContour* a, ProComplexContour* b, std::int32_t code,
                                            ProContourFactory* factory) {
  // Each step needs the one before: sources must be recorded before splitting copies them,
  // splitting adds nodes that must be sorted, and walking, classifying, merging and nesting use
  // the loops in turn.
  AddTreeEdges(a);
  AddTreeEdges(b);
  SplitAtIntersections();
  SortNodes();
  WalkFaces();
  ClassifyLoops(a, b, code);
  MergeLoops();
  return BuildResult(factory);
}

ProComplexContour* LAS_Solver::BooleanContours(ProComplexContour* a, ProComplexContour* b, std::int32_t code,
                                               ProContourFactory* factory) {
  if (factory == nullptr) return nullptr;
  BoundingBox2D box;
  // The box covers only finite bounds of both operands.
  AddFiniteBounds(a, box);
  AddFiniteBounds(b, box);
  const LocalCoordinates frame = LocalCoordinatesOf(box);
  ProComplexContour* result = nullptr;
  // An identity frame uses the operands directly, with no copies.
  if (frame.IsIdentity()) {
    RunInFrame(frame, [&] { result = BooleanLocal(a, b, code, factory); });
  } else {
    // The local copies are owned here and freed after the run; RunInFrame drops the locators that
    // refer to them.
    const std::unique_ptr<ProComplexContour> la(LocalCopy(a, frame)), lb(LocalCopy(b, frame));
    RunInFrame(frame, [&] { result = BooleanLocal(la.get(), lb.get(), code, factory); });
    // The result comes out in local coordinates and is mapped back.
    MapToGlobal(result, frame);
  }
  return result;
}

ProComplexContour* LAS_Solver::UniteContours(ProComplexContour* a, ProComplexContour* b, ProContourFactory* f) {
  return BooleanContours(a, b, kUnion, f);
}

ProComplexContour* LAS_Solver::SubtractContours(ProComplexContour* a, ProComplexContour* b, ProContourFactory* f) {
  return BooleanContours(a, b, kDifference, f);
}

ProComplexContour* LAS_Solver::IntersectContours(ProComplexContour* a, ProComplexContour* b,
                                                 ProContourFactory* f) {
  return BooleanContours(a, b, kIntersection, f);
}

ProComplexContour* LAS_Solver::NormalizeContours(ProComplexContour* a, ProContourFactory* factory) {
  return BooleanContours(a, nullptr, kUnion, factory);
}

ProComplexContour* LAS_Solver::UniteAll(const std::vector<ProComplexContour*>& trees, ProContourFactory* factory) {
  if (trees.empty()) return nullptr;
  // A single tree is returned as given, not a new tree.
  ProComplexContour* result = trees[0];
  for (std::size_t i = 1; i < trees.size(); ++i) {
    // Each union starts from an empty arrangement: a solver keeps what its
    // operation left.
    LAS_Solver step(Tolerance());
    ProComplexContour* next = step.UniteContours(result, trees[i], factory);
    // Only intermediate results are deleted, never the caller's first tree.
    if (result != trees[0]) delete result;
    result = next;
  }
  return result;
}

void LAS_Solver::ClipSegmentToTree(ProComplexContour* tree, const ImplicitSegment2D& s,
                                   std::vector<ImplicitSegment2D>& out) {
  BoundingBox2D box;
  AddFiniteBounds(tree, box);
  // The segment's finite ends widen the box, so the frame covers the segment too.
  for (const Point2D& p : {s.Start(), s.End()})
    if (Finite(p)) box.Add(p);
  const LocalCoordinates frame = LocalCoordinatesOf(box);
  if (frame.IsIdentity()) {
    RunInFrame(frame, [&] { ClipLocal(tree, s, out); });
    return;
  }
  const std::unique_ptr<ProComplexContour> local(LocalCopy(tree, frame));
  std::vector<ImplicitSegment2D> pieces;
  RunInFrame(frame, [&] {
    ClipLocal(local.get(), ImplicitSegment2D(frame.ToLocal(s.Start()), frame.ToLocal(s.End())), pieces);
  });
  // The pieces are found in local coordinates and mapped back one by one.
  for (const ImplicitSegment2D& p : pieces) out.emplace_back(frame.ToGlobal(p.Start()), frame.ToGlobal(p.End()));
}

void LAS_Solver::RunInFrame(const LocalCoordinates& frame, const std::function<void()>& step) {
  if (frame.IsIdentity()) {
    step();
  } else {
    {
      // The step runs with the tolerance converted to local lengths.
      const Solver2dToleranceScope scope(*this, frame.LengthToLocal(Tolerance()));
      step();
    }
    // The nodes are mapped back to global points, and the node index is dropped because its points
    // have changed.
    for (LasNode* n : nodes) n->point = frame.ToGlobal(n->point);
    nodeIndex_.reset();
  }
  // The operands' contours are not asked again (and local copies are gone).
  locators_.reset();
  sourced_.clear();
}

void LAS_Solver::ClipLocal(ProComplexContour* tree, const ImplicitSegment2D& s, std::vector<ImplicitSegment2D>& out) {
  const Point2D d = s.End() - s.Start();
  // Points are ordered along the segment's dominant axis, so a steep segment is sorted by y.
  const bool byX = std::fabs(d.x) > std::fabs(d.y);
  AddTreeEdges(tree);
  std::vector<Point2D> sorted, found;
  found.reserve(20);
  // The segment's own ends bound its first and last pieces.
  InsertPointSorted(s.Start(), sorted, true, byX);
  InsertPointSorted(s.End(), sorted, true, byX);
  for (LAS_Element* e : elements) {
    found.clear();
    if (e->kind == 1) IntersectArcSegment(static_cast<LAS_Arc*>(e)->ToArc2D(), s, found, nullptr);
    else IntersectSegments(e->ToSegment(), s, found, nullptr);
    for (const Point2D& p : found) InsertPointSorted(p, sorted, true, byX);
  }
  // Fewer than two points, or no tree, gives no pieces.
  if (sorted.size() < 2 || tree == nullptr) return;
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
    const ImplicitSegment2D piece(sorted[i], sorted[i + 1]);
    // Every crossing with the tree's edges is among the sorted points, so a piece between two
    // consecutive points crosses no edge inside, and its middle decides whether it is in the tree.
    if (PointInComplexContour(*tree, SegmentMidPoint(piece))) out.push_back(piece);
  }
}
