/*
 * Merges pairs of adjacent triangles into quadrilaterals, reading and changing the mesh only
 * through the callbacks a run is given. ConsolidationRun::Run calls its stages in a fixed order:
 * gather triangles and families, read the named nodes, orient and reorder each triangle, build the
 * edge table with each edge's wings, compute qualities and merge values, set the starting
 * priorities, merge greedily, and emit. The first stage that returns a nonzero code ends the
 * chain, and only the emit stage calls the callbacks that add, delete or drop. Greedy choice uses
 * either the indexed CandidateQueue or a full scan, and both break ties by the lower edge number.
 */
#include "mesh/engines/TrianglePairConsolidation.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "geometry/GeomTolerance.h"
#include "geometry/Point3D.h"
#include "mesh/engines/EngineCodes.h"
#include "mesh/engines/EngineState.h"
#include "mesh/engines/SegmentDistance.h"
#include "mesh/engines/SegmentLists.h"

namespace {
constexpr std::int16_t kNoMemory = CodeValue(ConsolidationCode::kNoMemory);
constexpr std::int16_t kDegenerate = CodeValue(ConsolidationCode::kDegenerate);
// Returned by the quality functions for a degenerate input; callers test for it with exact
// equality, so it must not be a value a real quality can take.
constexpr double kMarker = 103.0;
// A triangle is degenerate when its sides are below this fraction of the
// extent of the run's nodes: its side vectors then keep too few digits for
// its shape to mean anything. (The bound is relative: a fixed bound on the
// squared sides refused sound fine meshes, every side below about 2e-4.)
constexpr double kLeastRelativeSide = 1e-10;
// The best priority starts here; a candidate at or below it is never chosen.
constexpr double kLowestPriority = -32000.0;

using State = ConsolidationEdgeState;

// The cancellation poll of the engine: it never asks to stop.
std::int16_t ConsolidationCancelled() { return 0; }

// (b - a) x (c - b) > 0: the corners turn counter-clockwise (a collinear
// triple does not).
bool IsCounterClockwise(const ConsolidationNode& a, const ConsolidationNode& b, const ConsolidationNode& c) {
  // z of the cross product of two successive sides. Example: a(0,0), b(1,0), c(1,1) gives 1*1 -
  // 0*0 = 1 > 0, so counter-clockwise.
  return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) > 0.0;
}

// Candidates by priority: greatest first, the lower edge number on a tie. An
// indexed 4-ary heap: each candidate has one entry, whose place is known, so
// that a changed priority moves the entry and a candidate that dies leaves.
class CandidateQueue {
 public:
  // One heap slot: the edge's current priority and its 1-based edge number.
  struct Entry {
    double priority;
    std::int32_t number;
  };

  // The candidates (any order) among edges 1..edgeCount.
  void Build(std::vector<Entry> entries, std::size_t edgeCount) {
    heap_ = std::move(entries);
    place_.assign(edgeCount + 1, -1);
    for (std::size_t i = 0; i < heap_.size(); ++i) place_[heap_[i].number] = static_cast<std::int32_t>(i);
    if (heap_.size() < 2) return;
    // Bottom-up heapify that starts at the parent of the last entry, (n - 2) / 4. For n = 6 the
    // loop sifts index 1 and then 0, because index 5's parent is 1.
    for (std::size_t i = (heap_.size() - 2) / 4 + 1; i-- > 0;) SiftDown(i);
  }
  bool Empty() const { return heap_.empty(); }
  const Entry& Top() const { return heap_.front(); }
  // The last entry fills the hole. It may belong above or below that place, so the code sifts both
  // ways, reading its place again after SiftUp may have moved it. A number not in the heap is
  // ignored.
  void Remove(std::int32_t number) {
    const std::int32_t at = place_[number];
    if (at < 0) return;
    place_[number] = -1;
    const Entry last = heap_.back();
    heap_.pop_back();
    // The removed entry was the last one, so no hole is left to fill.
    if (static_cast<std::size_t>(at) == heap_.size()) return;
    heap_[at] = last;
    place_[last.number] = at;
    SiftUp(static_cast<std::size_t>(at));
    SiftDown(static_cast<std::size_t>(place_[last.number]));
  }
  // Only the direction of the change picks the sift. An equal priority goes to SiftDown, which
  // leaves the entry in place because the tie order by number has not changed.
  void Update(std::int32_t number, double priority) {
    const std::int32_t at = place_[number];
    if (at < 0) return;
    const double old = heap_[at].priority;
    heap_[at].priority = priority;
    if (priority > old) {
      SiftUp(static_cast<std::size_t>(at));
    } else {
      SiftDown(static_cast<std::size_t>(at));
    }
  }

 private:
  static bool Before(const Entry& a, const Entry& b) {
    // Same order as ChooseByScan, which keeps the first strictly greater priority and so favours
    // the lower number on a tie; this is why both ways of choosing give the same merges.
    return a.priority > b.priority || (a.priority == b.priority && a.number < b.number);
  }
  void Put(std::size_t i, const Entry& e) {
    heap_[i] = e;
    place_[e.number] = static_cast<std::int32_t>(i);
  }
  // Hole sift: holds e, moves each worse parent down one level, and writes e once at the end. Put
  // keeps place_ in step with every move.
  void SiftUp(std::size_t i) {
    const Entry e = heap_[i];
    while (i > 0) {
      const std::size_t parent = (i - 1) / 4;
      if (!Before(e, heap_[parent])) break;
      Put(i, heap_[parent]);
      i = parent;
    }
    Put(i, e);
  }
  void SiftDown(std::size_t i) {
    const std::size_t n = heap_.size();
    const Entry e = heap_[i];
    for (;;) {
      // The children of slot i are 4i+1 .. 4i+4, cut off at the heap's end.
      const std::size_t first = 4 * i + 1;
      if (first >= n) break;
      std::size_t best = first;
      const std::size_t last = std::min(first + 4, n);
      for (std::size_t c = first + 1; c < last; ++c) {
        if (Before(heap_[c], heap_[best])) best = c;
      }
      if (!Before(heap_[best], e)) break;
      Put(i, heap_[best]);
      i = best;
    }
    Put(i, e);
  }
  std::vector<Entry> heap_;
  std::vector<std::int32_t> place_;  // heap place of each edge number, -1 when absent
};
}  // namespace

// ---- Node orders ----------------------------------------------------------------------

void UnpackTriangleNodes(std::int32_t n[6]) {
  // Element order to corners first. Example: {1,2,3,4,5,6} (c1,m12,c2,m23,c3,m31) becomes
  // {1,3,5,2,4,6}.
  const std::int32_t e[6] = {n[0], n[1], n[2], n[3], n[4], n[5]};
  const std::int32_t f[6] = {e[0], e[2], e[4], e[1], e[3], e[5]};
  std::copy(f, f + 6, n);
}

void PackTriangleNodes(std::int32_t n[6]) {
  const std::int32_t c[6] = {n[0], n[1], n[2], n[3], n[4], n[5]};
  // Inverse of UnpackTriangleNodes: {1,3,5,2,4,6} becomes {1,2,3,4,5,6} again.
  const std::int32_t e[6] = {c[0], c[3], c[1], c[4], c[2], c[5]};
  std::copy(e, e + 6, n);
}

void PackQuadNodes(const std::int32_t c[8], std::int32_t e[8]) {
  // Interleaves corner i with the mid-side node of the side starting at corner i.
  for (int i = 0; i < 4; ++i) {
    e[2 * i] = c[i];
    e[2 * i + 1] = c[4 + i];
  }
}

void UnpackQuadNodes(const std::int32_t e[8], std::int32_t c[8]) {
  for (int i = 0; i < 4; ++i) {
    c[i] = e[2 * i];
    c[4 + i] = e[2 * i + 1];
  }
}

// Example: the unit equilateral triangle has cross product sqrt(3)/2 and squared sides summing to
// 3, so it gives 1. The right isosceles triangle (0,0),(1,0),(0,1) gives 2 sqrt(3) * 1 / 4 ≈
// 0.866.
double TriangleShapeQuality(double ax, double ay, double bx, double by, double cx, double cy, double leastSquares) {
  const double ux = bx - ax;
  const double uy = by - ay;
  const double vx = cx - ax;
  const double vy = cy - ay;
  const double wx = cx - bx;
  const double wy = cy - by;
  const double sum = ux * ux + uy * uy + wx * wx + wy * wy + vx * vx + vy * vy;
  // The negated comparison also sends a NaN sum to the marker.
  if (!(sum > leastSquares)) return kMarker;
  return 2.0 * std::sqrt(3.0) * (ux * vy - uy * vx) / sum;
}

// ---- Run ------------------------------------------------------------------------------

ConsolidationRun::ConsolidationRun(ConsolidationGetNodeXYFn getNodeXY, ConsolidationElementNodesFn getElementNodes,
                                   ConsolidationAddElementFn addElement, ConsolidationDropNodeFn dropNode,
                                   ConsolidationDeleteElementFn deleteElement,
                                   ConsolidationElementNodeCountFn getElementNodeCount,
                                   ConsolidationExistsFn nodeExists, ConsolidationExistsFn elementExists)
    : getNodeXY_(getNodeXY),
      getElementNodes_(getElementNodes),
      addElement_(addElement),
      dropNode_(dropNode),
      deleteElement_(deleteElement),
      getElementNodeCount_(getElementNodeCount),
      nodeExists_(nodeExists),
      elementExists_(elementExists) {}

// After ReadConsolidationTriangles sorts the table, this is the greatest element number.
std::int32_t ConsolidationRun::LastTriangleId() const { return triangles.empty() ? 0 : triangles.back().id; }

std::int32_t ConsolidationRun::NodeIndex(std::int32_t id) const {
  // Takes the absolute value so that a node negated by the emit step is still found. The binary
  // search compares absolute values for the same reason, which keeps the table's order valid after
  // negation.
  id = std::abs(id);
  // Node numbers 1..V all exist in the pipeline's structures: slot id - 1.
  if (denseNodes_) return id >= 1 && static_cast<std::size_t>(id) <= nodes.size() ? id - 1 : -1;
  auto it = std::lower_bound(nodes.begin(), nodes.end(), id,
                             [](const ConsolidationNode& n, std::int32_t v) { return std::abs(n.id) < v; });
  return it != nodes.end() && std::abs(it->id) == id ? static_cast<std::int32_t>(it - nodes.begin()) : -1;
}

// Fills only the triangle list, the family sizes, the counters and the edge table sizes; no
// coordinates are read here.
std::int16_t ConsolidationRun::GatherConsolidationInput(std::int32_t nodeCount, std::int32_t elementCount) {
  if (nodeCount <= 0 || elementCount <= 0) return CodeValue(ConsolidationCode::kEmptyInput);
  nodeCount_ = nodeCount;
  bool linear = false;
  bool quadratic = false;
  // One pass over the elements: the families, and the triangles in element
  // order.
  for (std::int32_t e = 1; e <= elementCount; ++e) {
    if (elementExists_(e) == 0) continue;
    const std::int32_t k = getElementNodeCount_(e);
    if (k == 3 || k == 4) linear = true;
    if (k == 6 || k == 8) quadratic = true;
    // Element numbers are visited in increasing order, so the triangle list starts out sorted by
    // id.
    if (k == 3 || k == 6) triangles.push_back(ConsolidationTriangle{e, {}});
  }
  // True both when linear and quadratic elements are mixed and when no element is in either
  // family.
  if (linear == quadratic) return CodeValue(ConsolidationCode::kMixedFamilies);
  std::int32_t existing = 0;
  for (std::int32_t n = 1; n <= nodeCount; ++n) existing += nodeExists_(n) != 0 ? 1 : 0;
  if (existing == 0 || triangles.empty()) return CodeValue(ConsolidationCode::kNoTriangles);
  triangleNodes = quadratic ? 6 : 3;
  quadNodes = quadratic ? 8 : 4;
  merges = 0;
  nodesLeft = existing;
  trianglesLeft = static_cast<std::int32_t>(triangles.size());
  // Cap on the number of edges BuildEdgeTable may create. The reservation takes the smaller of it
  // and 3T, since each triangle adds at most three new edges.
  edgeCapacity_ = static_cast<std::size_t>(existing) + 2 * triangles.size() - 2;
  edges.reserve(std::min(edgeCapacity_, 3 * triangles.size()));
  TriangleEdgeList.assign(3 * triangles.size(), 0);
  return 0;
}

// The first list problem is kept as kNoMemory while reading goes on. A coordinate read failure or
// a cancel returns at once instead, so those codes win over the list code.
std::int16_t ConsolidationRun::ReadConsolidationNodes() {
  // The node lists of the triangles, and the table of the nodes they name
  // (sorted by number, each once): only these nodes are read.
  std::int16_t listCode = 0;
  std::vector<std::int32_t> ids;
  ids.reserve(triangles.size() * static_cast<std::size_t>(triangleNodes));
  for (ConsolidationTriangle& t : triangles) {
    const std::int32_t* list = getElementNodes_(t.id);
    if (list == nullptr) {
      if (listCode == 0) listCode = kNoMemory;
      continue;
    }
    for (std::int32_t i = 0; i < triangleNodes; ++i) {
      // The callback's list holds its entries from index 1, hence i + 1.
      t.nodes[i] = list[i + 1];
      const std::int32_t id = std::abs(t.nodes[i]);
      if (id >= 1 && id <= nodeCount_ && nodeExists_(id) != 0)
        ids.push_back(id);
      else if (listCode == 0)
        listCode = kNoMemory;
    }
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  nodes.reserve(ids.size());
  for (const std::int32_t id : ids) nodes.push_back(ConsolidationNode{id, 0.0, 0.0});
  // The ids are sorted, unique and at least 1, so the last id equals the count only when they are
  // exactly 1..count. Example: {1,2,3} is dense, {1,2,4} is not.
  denseNodes_ = !nodes.empty() && nodes.back().id == static_cast<std::int32_t>(nodes.size());
  double lo[2] = {0.0, 0.0};
  double hi[2] = {0.0, 0.0};
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    ConsolidationNode& n = nodes[k];
    if (getNodeXY_(n.id, &n.x, &n.y) != 0) return CodeValue(ConsolidationCode::kNodeRead);
    if (ConsolidationCancelled() != 0) return CodeValue(ConsolidationCode::kCancelled);
    // The first node starts the bounding box, and later nodes widen it.
    lo[0] = k == 0 ? n.x : std::min(lo[0], n.x);
    hi[0] = k == 0 ? n.x : std::max(hi[0], n.x);
    lo[1] = k == 0 ? n.y : std::min(lo[1], n.y);
    hi[1] = k == 0 ? n.y : std::max(hi[1], n.y);
  }
  // The degeneracy bound scales with the larger extent of the box. Example: an extent of 1000
  // gives side 1e-7 and leastSquares_ 1e-14.
  const double side = kLeastRelativeSide * std::max(hi[0] - lo[0], hi[1] - lo[1]);
  leastSquares_ = side * side;
  return listCode;
}

// Every node of every triangle must be in the node table, or the run stops with kNoMemory before
// any orientation test.
std::int16_t ConsolidationRun::ReadConsolidationTriangles() {
  for (ConsolidationTriangle& t : triangles) {
    for (std::int32_t i = 0; i < triangleNodes; ++i)
      if (NodeIndex(t.nodes[i]) < 0) return kNoMemory;
    // In element order a 6-node triangle has its corners at 0, 2 and 4.
    const bool quad = triangleNodes == 6;
    const ConsolidationNode& a = nodes[NodeIndex(t.nodes[0])];
    const ConsolidationNode& b = nodes[NodeIndex(t.nodes[quad ? 2 : 1])];
    const ConsolidationNode& c = nodes[NodeIndex(t.nodes[quad ? 4 : 2])];
    if (!IsCounterClockwise(a, b, c)) {
      if (quad) {
        // Reverses the walk and keeps each mid-side node between its two corners:
        // c1,m12,c2,m23,c3,m31 becomes c1,m31,c3,m23,c2,m12.
        const std::int32_t e[6] = {t.nodes[0], t.nodes[5], t.nodes[4], t.nodes[3], t.nodes[2], t.nodes[1]};
        std::copy(e, e + 6, t.nodes);
      } else {
        std::swap(t.nodes[1], t.nodes[2]);
      }
    }
    // From here on every triangle is counter-clockwise and in engine order c1, c2, c3, m12, m23,
    // m31.
    if (quad) UnpackTriangleNodes(t.nodes);
  }
  // Ids were gathered in increasing order; the sort keeps the table ordered
  // for the binary searches whatever the callbacks answered.
  std::sort(triangles.begin(), triangles.end(),
            [](const ConsolidationTriangle& a, const ConsolidationTriangle& b) { return a.id < b.id; });
  return 0;
}

std::int16_t ConsolidationRun::BuildEdgeTable() {
  // Per-node adjacency: for each smaller node of a side, the (other node, edge
  // number) pairs of its edges, in one bucket per node sized by a first count
  // of the sides.
  struct Entry {
    std::int32_t other;
    std::int32_t edge;
  };
  // Counting sort into buckets keyed by the side's smaller node. start[li + 1] counts, the prefix
  // sums turn the counts into bucket starts, and fill tracks each bucket's next free slot.
  std::vector<std::int32_t> start(nodes.size() + 1, 0);
  for (const ConsolidationTriangle& tri : triangles) {
    for (int side = 0; side < 3; ++side) {
      // Side s joins corners s and s + 1, so side 0 is c1-c2 and side 2 is c3-c1.
      const std::int32_t li = NodeIndex(std::min(tri.nodes[side], tri.nodes[(side + 1) % 3]));
      if (li < 0) return kNoMemory;
      ++start[li + 1];
    }
  }
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  std::vector<std::int32_t> fill(start.begin(), start.end() - 1);
  std::vector<Entry> entries(static_cast<std::size_t>(start.back()));
  for (std::size_t t = 0; t < triangles.size(); ++t) {
    const ConsolidationTriangle& tri = triangles[t];
    for (int side = 0; side < 3; ++side) {
      const std::int32_t u = tri.nodes[side];
      const std::int32_t v = tri.nodes[(side + 1) % 3];
      const std::int32_t lo = std::min(u, v);
      const std::int32_t hi = std::max(u, v);
      const std::int32_t li = NodeIndex(lo);
      std::int32_t found = 0;
      // Linear search of the smaller node's bucket for the larger node; only edges created so far
      // are in it.
      for (std::int32_t i = start[li]; i < fill[li]; ++i) {
        if (entries[i].other == hi) {
          found = entries[i].edge;
          break;
        }
      }
      if (found != 0) {
        // A 1-based edge number past the end of the edge table.
        if (found > static_cast<std::int32_t>(edges.size())) return CodeValue(ConsolidationCode::kNoEdgeRecord);
        ConsolidationEdge& e = edges[found - 1];
        e.second = static_cast<std::int32_t>(t);
        e.state = State::kInterior;
        // The second triangle runs P -> Q when its side starts at P; in that case its wings
        // already come out in the order MergeEdge wants.
        e.consistent = u == e.p ? 1 : 0;
        e.x2 = tri.nodes[(side + 2) % 3];
        e.side2 = static_cast<std::int8_t>(side);
      } else {
        // Creating one more edge would pass the capacity set by GatherConsolidationInput.
        if (edges.size() >= edgeCapacity_) return kNoMemory;
        found = static_cast<std::int32_t>(edges.size()) + 1;
        entries[fill[li]++] = Entry{hi, found};
        ConsolidationEdge e;
        e.a = lo;
        e.b = hi;
        // edgeMids runs parallel to edges, one slot per edge. In engine order nodes[3 + side] is
        // the mid-side node of side side.
        if (triangleNodes == 6) edgeMids.push_back(tri.nodes[3 + side]);
        e.first = static_cast<std::int32_t>(t);
        // The side runs u -> v in the creating triangle, so that triangle runs Q = u, P = v, then
        // its apex x1.
        e.p = v;
        e.x1 = tri.nodes[(side + 2) % 3];
        e.side1 = static_cast<std::int8_t>(side);
        edges.push_back(e);
      }
      TriangleEdgeList[3 * t + side] = found;
      if (ConsolidationCancelled() != 0) return CodeValue(ConsolidationCode::kCancelled);
    }
    // The wings: each side's record gets the triangle's other two sides, in
    // the triangle's order after it (first or second pair, by the triangle's
    // role for that edge).
    const std::int32_t* own = &TriangleEdgeList[3 * t];
    for (int side = 0; side < 3; ++side) {
      ConsolidationEdge& e = edges[own[side] - 1];
      // The first triangle's pair of wings goes in slots 0-1 and the second's in slots 2-3.
      // Example: the edge of side 0 gets this triangle's sides 1 and 2, in that order.
      std::int32_t* w = e.second == static_cast<std::int32_t>(t) ? e.wings + 2 : e.wings;
      w[0] = own[(side + 1) % 3];
      w[1] = own[(side + 2) % 3];
    }
  }
  return 0;
}

bool ConsolidationRun::PairCorners(const ConsolidationEdge& e, std::int32_t* p, std::int32_t* x1, std::int32_t* q,
                                   std::int32_t* x2) const {
  // In a counter-clockwise triangle the apex is the corner off the edge and
  // the corner before the apex is P (the edge runs Q -> P in T1, P -> Q in T2).
  *p = e.p;
  *x1 = e.x1;
  *x2 = e.x2;
  *q = e.p == e.a ? e.b : e.a;
  // An apex of 0 (never set) or one on the edge itself makes the pair unusable.
  auto offEdge = [&e](std::int32_t c) { return c != 0 && c != e.a && c != e.b; };
  return e.second >= 0 && offEdge(e.x1) && offEdge(e.x2);
}

double ConsolidationRun::PairMergeValue(const ConsolidationEdge& e) const {
  std::int32_t p = 0;
  std::int32_t x1 = 0;
  std::int32_t q = 0;
  std::int32_t x2 = 0;
  if (!PairCorners(e, &p, &x1, &q, &x2)) return kMarker;
  const ConsolidationNode& np = nodes[NodeIndex(p)];
  const ConsolidationNode& nq = nodes[NodeIndex(q)];
  const ConsolidationNode& n1 = nodes[NodeIndex(x1)];
  const ConsolidationNode& n2 = nodes[NodeIndex(x2)];
  // Qualities of T1 and T2 from the table, and of the two triangles across the other diagonal
  // X1-X2.
  double qs[4] = {quality[e.first], quality[e.second],
                  TriangleShapeQuality(np.x, np.y, n1.x, n1.y, n2.x, n2.y, leastSquares_),
                  TriangleShapeQuality(nq.x, nq.y, n2.x, n2.y, n1.x, n1.y, leastSquares_)};
  for (double v : qs) {
    if (v == kMarker) return kMarker;
  }
  std::sort(qs, qs + 4);
  // The negated comparison also sends a NaN product to the marker.
  if (!(std::fabs(qs[2] * qs[3]) > 1e-7)) return kMarker;
  // Example: a unit square cut into two right isosceles triangles has all four qualities ≈ 0.866,
  // so the value is 1.
  return qs[0] * qs[1] / (qs[2] * qs[3]);
}

std::int16_t ConsolidationRun::ComputeMergeValues() {
  // Each triangle's own quality once, in its record order c1, c2, c3.
  quality.resize(triangles.size());
  for (std::size_t t = 0; t < triangles.size(); ++t) {
    const std::int32_t* c = triangles[t].nodes;
    const ConsolidationNode& a = nodes[NodeIndex(c[0])];
    const ConsolidationNode& b = nodes[NodeIndex(c[1])];
    const ConsolidationNode& d = nodes[NodeIndex(c[2])];
    quality[t] = TriangleShapeQuality(a.x, a.y, b.x, b.y, d.x, d.y, leastSquares_);
  }
  for (ConsolidationEdge& e : edges) {
    if (e.state == State::kInterior) {
      e.value = PairMergeValue(e);
      // One degenerate pair at any interior edge stops the whole run.
      if (e.value == kMarker) return kDegenerate;
    } else {
      // Boundary edges get value 0, so subtracting them as wings does not change a priority.
      e.value = 0.0;
    }
    if (ConsolidationCancelled() != 0) return CodeValue(ConsolidationCode::kCancelled);
  }
  return 0;
}

std::int16_t ConsolidationRun::InitEdgePriorities() {
  for (std::size_t k = 0; k < edges.size(); ++k) {
    ConsolidationEdge& e = edges[k];
    if (e.state != State::kInterior) continue;
    const std::int32_t number = static_cast<std::int32_t>(k) + 1;
    // Both triangles must list the edge (an edge met by a third triangle is
    // not held by the one that lost its place).
    if (TriangleEdgeList[3 * e.first + e.side1] != number || TriangleEdgeList[3 * e.second + e.side2] != number) {
      return kNoMemory;
    }
    double priority = e.value;
    // A wing counts while its state is above 0, which means interior or candidate. Example: a
    // value of 0.9 with interior wings of 0.5 and 0.3 gives priority 0.1.
    for (std::int32_t w : e.wings) {
      const ConsolidationEdge& o = edges[w - 1];
      if (static_cast<int>(o.state) > 0) priority -= o.value;
    }
    e.priority = priority;
  }
  return 0;
}

std::int32_t ConsolidationRun::ChooseByScan() const {
  // A candidate whose priority is at or below the start value is never chosen, and 0 is returned
  // when none is above it.
  double best = kLowestPriority;
  std::int32_t chosen = 0;
  for (std::size_t k = 0; k < edges.size(); ++k) {
    const ConsolidationEdge& e = edges[k];
    if (e.state == State::kCandidate && e.priority > best) {
      best = e.priority;
      chosen = static_cast<std::int32_t>(k) + 1;
    }
  }
  return chosen;
}

// Records one quadrilateral and updates the edge states and the priorities of the edges around it.
// The candidates it kills are gathered in removed_, and those whose priority it raises in
// changed_, so the caller can update its queue.
std::int16_t ConsolidationRun::MergeEdge(std::int32_t number) {
  ConsolidationEdge& e = edges[number - 1];
  std::int32_t p = 0;
  std::int32_t x1 = 0;
  std::int32_t q = 0;
  std::int32_t x2 = 0;
  if (!PairCorners(e, &p, &x1, &q, &x2)) return kNoMemory;
  trianglesLeft -= 2;
  // Outer edges in order: the two sides of T1 after the merged edge (P-X1,
  // X1-Q), then the two of T2 (Q-X2, X2-P): the wings, when the second
  // triangle runs P -> Q.
  std::int32_t outer[4] = {e.wings[0], e.wings[1], e.wings[2], e.wings[3]};
  // In this case the wings are not in P-X1, X1-Q, Q-X2, X2-P order, so each outer edge is looked
  // up by its node pair in its own triangle.
  if (e.consistent == 0) {
    auto sideOf = [&](std::int32_t t, std::int32_t u, std::int32_t v) {
      for (int side = 0; side < 3; ++side) {
        const std::int32_t n = TriangleEdgeList[3 * t + side];
        const ConsolidationEdge& o = edges[n - 1];
        if ((o.a == u && o.b == v) || (o.a == v && o.b == u)) return n;
      }
      return 0;
    };
    outer[0] = sideOf(e.first, p, x1);
    outer[1] = sideOf(e.first, x1, q);
    outer[2] = sideOf(e.second, q, x2);
    outer[3] = sideOf(e.second, x2, p);
  }
  for (std::int32_t o : outer) {
    if (o == 0) return kNoMemory;
  }
  ++merges;
  // The quads vector was reserved for the candidate count, and a push past that reservation is
  // refused.
  if (quads.size() >= quads.capacity()) return kNoMemory;
  ConsolidationQuad quad;
  quad.tag = triangles[e.first].id;
  quad.t1 = e.first;
  quad.t2 = e.second;
  const std::int32_t corners[4] = {p, x1, q, x2};
  for (int i = 0; i < 4; ++i) {
    quad.nodes[i] = corners[i];
    // The mid-side node of outer edge i goes after corner i: outer[0] is P-X1 and follows P, which
    // matches the order PackQuadNodes expects.
    if (quadNodes == 8) quad.nodes[4 + i] = edgeMids[outer[i] - 1];
  }
  quads.push_back(quad);
  e.state = State::kMerged;
  // The merged edge was a candidate, so both live counts drop.
  --liveInterior;
  --liveCandidates;
  // Each outer edge still live loses its use, because one of its triangles is now taken. Its value
  // had been subtracted from its neighbours' priorities in InitEdgePriorities, so it is added back
  // to the neighbours that are still candidates.
  for (std::int32_t o : outer) {
    ConsolidationEdge& oe = edges[o - 1];
    if (oe.state != State::kCandidate && oe.state != State::kInterior) continue;
    if (oe.state == State::kCandidate) {
      --liveCandidates;
      removed_.push_back(o);
    }
    --liveInterior;
    oe.state = State::kInactive;
    const bool firstInPair = oe.first == e.first || oe.first == e.second;
    const bool secondInPair = oe.second == e.first || oe.second == e.second;
    // Both triangles of an outer edge belong to the merged pair, which breaks a table invariant.
    if (firstInPair && secondInPair) return kNoMemory;
    // The neighbour's other two edges are the outer edge's wings on its side.
    const std::int32_t* others = firstInPair ? oe.wings + 2 : oe.wings;
    for (int k = 0; k < 2; ++k) {
      ConsolidationEdge& ne = edges[others[k] - 1];
      if (ne.state == State::kCandidate) {
        ne.priority += oe.value;
        changed_.push_back(others[k]);
      }
    }
  }
  return 0;
}

// liveInterior counts interior edges, candidates included. Example: with x = 0.5, an edge of value
// 0.7 becomes a candidate and one of 0.3 stays interior.
std::int16_t ConsolidationRun::MergeCandidates(double x) {
  liveInterior = 0;
  liveCandidates = 0;
  for (ConsolidationEdge& e : edges) {
    if (e.state != State::kInterior) continue;
    ++liveInterior;
    if (e.value >= x) {
      e.state = State::kCandidate;
      ++liveCandidates;
    }
  }
  if (liveCandidates == 0) return 0;
  // Each merge uses one candidate, so this many quads is enough.
  quads.reserve(static_cast<std::size_t>(liveCandidates));

  CandidateQueue queue;
  if (!fullScan_) {
    std::vector<CandidateQueue::Entry> initial;
    initial.reserve(static_cast<std::size_t>(liveCandidates));
    for (std::size_t k = 0; k < edges.size(); ++k) {
      if (edges[k].state == State::kCandidate) initial.push_back({edges[k].priority, static_cast<std::int32_t>(k) + 1});
    }
    queue.Build(std::move(initial), edges.size());
  }
  while (liveInterior > 0 && liveCandidates > 0) {
    std::int32_t chosen = 0;
    if (fullScan_) {
      chosen = ChooseByScan();
    } else {
      if (!queue.Empty() && queue.Top().priority > kLowestPriority) chosen = queue.Top().number;
    }
    // Candidates are left but none can be chosen.
    if (chosen == 0) return kNoMemory;
    changed_.clear();
    removed_.clear();
    if (const std::int16_t code = MergeEdge(chosen)) return code;
    if (!fullScan_) {
      queue.Remove(chosen);
      // A killed candidate, or a changed one that a later outer edge of the same merge killed,
      // must not stay in the queue; the state test on changed_ filters the second case.
      for (std::int32_t r : removed_) queue.Remove(r);
      for (std::int32_t c : changed_) {
        if (edges[c - 1].state == State::kCandidate) queue.Update(c, edges[c - 1].priority);
      }
    }
    if (ConsolidationCancelled() != 0) return CodeValue(ConsolidationCode::kCancelled);
  }
  return 0;
}

bool ConsolidationRun::IsConstrainedDiagonal(std::int32_t a, std::int32_t b) const {
  // Coordinates are read again through the callback here, not from the node table, and the
  // callback's result is not checked.
  const std::vector<ConstraintSegment>* segments = EmiGetConstraintSegments(nullptr);
  if (segments->empty()) return false;
  Point3D pa, pb;
  getNodeXY_(a, &pa.x, &pa.y);
  getNodeXY_(b, &pb.x, &pb.y);
  // On the segment: within the tolerance of it, ends included. A mesher
  // that refines a constraint splits it at nodes of its own, so the diagonal
  // is often a piece of a segment rather than the whole one; merged across
  // such a piece, the quadrilateral would straddle the constraint.
  const double tol = GetGeomTolerance();
  for (const ConstraintSegment& s : *segments) {
    const Point3D p(s.first.x, s.first.y, s.first.z), q(s.second.x, s.second.y, s.second.z);
    // The diagonal counts as constrained only when both of its ends are within the tolerance of
    // the same segment.
    if (DistanceToSegment(p, q, pa) < tol && DistanceToSegment(p, q, pb) < tol) return true;
  }
  return false;
}

void ConsolidationRun::EmitConsolidatedMesh() {
  // The merged triangles, and in the quadratic family the mid-side nodes of
  // the merged diagonals, are marked by negating their ids.
  for (const ConsolidationQuad& quad : quads) {
    // The negated ids mark the merged triangles for the deletion pass below.
    for (std::int32_t t : {quad.t1, quad.t2}) triangles[t].id = -std::abs(triangles[t].id);
  }
  if (quadNodes == 8) {
    for (std::size_t k = 0; k < edges.size(); ++k) {
      if (edges[k].state != State::kMerged || edgeMids[k] == 0) continue;
      const std::int32_t m = NodeIndex(edgeMids[k]);
      // The sign test negates each node at most once, so nodesLeft drops once per node.
      if (m >= 0 && nodes[m].id > 0) {
        nodes[m].id = -nodes[m].id;
        --nodesLeft;
      }
    }
  }
  std::vector<std::int8_t> keepTriangle(triangles.size(), 0);
  for (const ConsolidationQuad& quad : quads) {
    // The emit stage ignores the cancel result, so it runs to the end.
    ConsolidationCancelled();
    // Tests both diagonals, corners 0-2 and 1-3. A hit keeps both triangles, and no quadrilateral
    // is added.
    if (IsConstrainedDiagonal(quad.nodes[0], quad.nodes[2]) || IsConstrainedDiagonal(quad.nodes[1], quad.nodes[3])) {
      keepTriangle[quad.t1] = 1;
      keepTriangle[quad.t2] = 1;
      continue;
    }
    std::int32_t list[8];
    if (quadNodes == 8) {
      PackQuadNodes(quad.nodes, list);
    } else {
      std::copy(quad.nodes, quad.nodes + 4, list);
    }
    // The quadrilateral carries the element number of the merged edge's first triangle as its tag.
    addElement_(list, quadNodes, quad.tag);
  }
  std::vector<std::int32_t> keptNodes;
  for (std::size_t t = 0; t < triangles.size(); ++t) {
    ConsolidationCancelled();
    if (triangles[t].id >= 0) continue;
    if (keepTriangle[t] != 0) {
      // Nodes of kept triangles, mid-side nodes included, are collected so that the drop pass
      // spares them.
      keptNodes.insert(keptNodes.end(), triangles[t].nodes, triangles[t].nodes + triangleNodes);
      continue;
    }
    deleteElement_(-triangles[t].id);
  }
  std::sort(keptNodes.begin(), keptNodes.end());
  for (const ConsolidationNode& n : nodes) {
    if (n.id >= 0) continue;
    // A negated node named by a kept triangle is not dropped.
    if (std::binary_search(keptNodes.begin(), keptNodes.end(), -n.id)) continue;
    dropNode_(-n.id);
  }
}

std::int16_t ConsolidationRun::Run(double x, std::int32_t nodeCount, std::int32_t elementCount) {
  // The threshold is checked first, so no stage runs and nothing is read for a bad x; the negated
  // test also rejects NaN.
  if (!(x >= -1.0 && x <= 1.0)) return CodeValue(ConsolidationCode::kBadThreshold);
  try {
    std::int16_t code = GatherConsolidationInput(nodeCount, elementCount);
    if (code == 0) code = ReadConsolidationNodes();
    if (code == 0) code = ReadConsolidationTriangles();
    if (code == 0) code = BuildEdgeTable();
    if (code == 0) code = ComputeMergeValues();
    if (code == 0) code = InitEdgePriorities();
    if (code == 0) code = MergeCandidates(x);
    if (code == 0) EmitConsolidatedMesh();
    return code;
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
}

std::int16_t ConsolidateTrianglePairs(double x, ConsolidationGetNodeXYFn getNodeXY,
                                      ConsolidationElementNodesFn getElementNodes, ConsolidationAddElementFn addElement,
                                      ConsolidationDropNodeFn dropNode, ConsolidationDeleteElementFn deleteElement,
                                      std::int32_t nodeCount, std::int32_t elementCount,
                                      ConsolidationElementNodeCountFn getElementNodeCount,
                                      ConsolidationExistsFn nodeExists, ConsolidationExistsFn elementExists) {
  ConsolidationRun run(getNodeXY, getElementNodes, addElement, dropNode, deleteElement, getElementNodeCount,
                       nodeExists, elementExists);
  const std::int16_t code = run.Run(x, nodeCount, elementCount);
  // The family sizes are copied into the engine state even when the run fails; before a family is
  // found they keep their defaults, 3 and 4.
  ConsolidationState& state = Engines().consolidation;
  state.triangleNodes = run.triangleNodes;
  state.quadNodes = run.quadNodes;
  return code;
}
