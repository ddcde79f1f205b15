#include "contour/PolygonBooleans.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>

#include "contour/BoxPairSearch.h"
#include "contour/LocalCoordinates.h"
#include "contour/NearPointIndex.h"
#include "contour/PolygonContainment.h"
#include "contour/RayCrossingIndex.h"
#include "geometry/ExactPredicates.h"
#include "geometry/FiniteBox2D.h"
#include "geometry/PointPredicates.h"
#include "geometry/PointTests2D.h"
#include "geometry/Segment2D.h"

namespace {

using PointList = std::vector<Point2D>;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// ---- Crossing points of several rings --------------------------------------------------------

// Erases every point that ends an edge shorter than tol, until none is left.
void DropShortEdges(PointList& ring, double tol) {
  for (bool erased = true; erased && !ring.empty();) {
    erased = false;
    for (std::size_t i = 0; i < ring.size() && ring.size() > 1;) {
      const Point2D& prev = ring[i == 0 ? ring.size() - 1 : i - 1];
      if (Segment2D(prev, ring[i], tol).Length() < tol) {
        ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
        erased = true;
      } else {
        ++i;
      }
    }
  }
}

// The rings with the points where each meets the others inserted: for every
// pair of edges of two different rings whose boxes (grown by tol) overlap,
// the end of each edge lying on the other (Segment2D::ContainsPoint) goes
// into the other, and their meeting point (Segment2D::Intersect without
// properOnly, the edge of the earlier ring as the first operand) into both.
// Along each edge the points go in order of their position; a point near
// (PointsNear) one already in the ring is left out. Edge i of a ring runs from
// point i - 1 to point i, and its points go before point i. Rings whose
// `wanted` flag is false are not augmented (their points still go into the
// others).
std::vector<PointList> InsertMutualCrossings(const std::vector<PointList>& rings, const std::vector<bool>& wanted,
                                             double tol) {
  std::vector<std::size_t> offset(rings.size() + 1, 0);
  for (std::size_t r = 0; r < rings.size(); ++r) offset[r + 1] = offset[r] + rings[r].size();
  std::vector<PairBox> boxes(offset.back());
  std::vector<std::uint32_t> ringOf(offset.back());
  for (std::size_t r = 0; r < rings.size(); ++r)
    for (std::size_t i = 0; i < rings[r].size(); ++i) {
      const Point2D& p = rings[r][i == 0 ? rings[r].size() - 1 : i - 1];
      const Point2D& q = rings[r][i];
      const double grow = tol + 1e-12 * (std::fabs(p.x) + std::fabs(p.y) + std::fabs(q.x) + std::fabs(q.y));
      PairBox& b = boxes[offset[r] + i];
      b = {std::min(p.x, q.x) - grow, std::min(p.y, q.y) - grow, std::max(p.x, q.x) + grow,
           std::max(p.y, q.y) + grow, static_cast<std::int32_t>(r)};
      ringOf[offset[r] + i] = static_cast<std::uint32_t>(r);
    }
  const auto ends = [&](std::uint32_t e, Point2D& p, Point2D& q) {
    const std::size_t r = ringOf[e], i = e - offset[r];
    p = rings[r][i == 0 ? rings[r].size() - 1 : i - 1];
    q = rings[r][i];
  };
  std::vector<std::vector<Point2D>> found(offset.back());
  for (const auto& [e, f] : OverlappingBoxPairs(boxes, true)) {
    Point2D e0, e1, f0, f1, at;
    ends(e, e0, e1);
    ends(f, f0, f1);
    const Segment2D se(e0, e1, tol), sf(f0, f1, tol);
    if (se.ContainsPoint(f1)) found[e].push_back(f1);
    if (sf.ContainsPoint(e1)) found[f].push_back(e1);
    if (se.Intersect(sf, at, false)) {
      found[e].push_back(at);
      found[f].push_back(at);
    }
  }
  std::vector<PointList> out(rings.size());
  for (std::size_t r = 0; r < rings.size(); ++r) {
    if (!wanted[r]) continue;
    const PointList& ring = rings[r];
    NearPointIndex present(tol, NearPointIndex::Measure::PerCoordinate, 2 * ring.size());
    for (const Point2D& p : ring) present.Add(p);
    PointList& x = out[r];
    x.reserve(ring.size());
    for (std::size_t i = 0; i < ring.size(); ++i) {
      std::vector<Point2D>& points = found[offset[r] + i];
      const Point2D p = ring[i == 0 ? ring.size() - 1 : i - 1], d = ring[i] - p;
      std::stable_sort(points.begin(), points.end(),
                       [&](const Point2D& a, const Point2D& b) { return (a - p).Dot(d) < (b - p).Dot(d); });
      for (const Point2D& q : points) {
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || present.Find(q) != NearPointIndex::kNone) continue;
        present.Add(q);
        x.push_back(q);
      }
      x.push_back(ring[i]);
    }
  }
  return out;
}

// ---- The arrangement of the rings' boundaries ------------------------------------------------

// A ring's side of a directed edge of another ring.
enum class Side { Inside, Outside, SharedSame, SharedOpposite };

struct Edge {
  std::uint32_t ring, from, to;  // nodes
};

// The augmented rings (all counter-clockwise) as edges between nodes (their
// points merged within tol, the first point of a cluster its position), with
// the side of every other ring for each edge.
class Arrangement {
 public:
  Arrangement(const std::vector<PointList>& augmented, double tol)
      : nodes_(tol, NearPointIndex::Measure::PerCoordinate, TotalSize(augmented)) {
    for (std::uint32_t r = 0; r < augmented.size(); ++r) {
      const PointList& x = augmented[r];
      std::vector<std::uint32_t> ids;
      for (const Point2D& p : x) {
        std::uint32_t id = nodes_.Find(p);
        if (id == NearPointIndex::kNone) id = nodes_.Add(p);
        if (ids.empty() || ids.back() != id) ids.push_back(id);
      }
      while (ids.size() > 1 && ids.back() == ids.front()) ids.pop_back();
      rings_.push_back(ids);
      nodeCount_ = std::max<std::size_t>(nodeCount_, ids.empty() ? 0 : *std::max_element(ids.begin(), ids.end()) + 1);
      if (ids.size() < 2) continue;
      for (std::size_t i = 0; i < ids.size(); ++i) {
        const Edge e{r, ids[i], ids[(i + 1) % ids.size()]};
        shared_.emplace_back(Key(e.from, e.to), static_cast<std::uint32_t>(edges_.size()));
        edges_.push_back(e);
      }
    }
    std::sort(shared_.begin(), shared_.end());
    for (std::size_t r = 0; r < rings_.size(); ++r) indexes_.push_back(BuildIndex(r));
  }

  const std::vector<Edge>& Edges() const { return edges_; }
  const Point2D& Node(std::uint32_t id) const { return nodes_.At(id); }
  // The node of the first point near p, or kNone.
  std::uint32_t NodeNear(const Point2D& p) const { return nodes_.Find(p); }

  // Ring y's side of every edge of the other rings (entries of y's own edges
  // are Outside and mean nothing): a shared edge by its direction, else the
  // side of the edge's middle (a middle exactly on y's boundary counts as
  // inside). The side changes only at a node of y, so along a ring it is
  // taken over from the edge before unless the node between them is one of
  // y's.
  std::vector<Side> SidesAgainst(std::uint32_t y) const {
    std::vector<Side> sides(edges_.size(), Side::Outside);
    std::vector<char> onY(NodeCount(), 0);
    for (std::uint32_t id : rings_[y]) onY[id] = 1;
    bool known = false;
    Side last = Side::Outside;
    for (std::uint32_t e = 0; e < edges_.size(); ++e) {
      const Edge& edge = edges_[e];
      if (edge.ring == y) continue;
      if (e == 0 || edges_[e - 1].ring != edge.ring) known = false;  // a ring's first edge
      Side side = Side::Outside;
      if (SharedWith(e, y, side)) {
        known = false;
      } else if (known && onY[edge.from] == 0) {
        side = last;
      } else {
        const Point2D mid = (Node(edge.from) + Node(edge.to)) / 2.0;
        side = PointInRing(y, mid) == RingSide::Outside ? Side::Outside : Side::Inside;
        known = true;
      }
      sides[e] = side;
      last = side;
    }
    return sides;
  }
  // True when an edge of a ring before e's runs along e in e's direction.
  bool DuplicatedEarlier(std::uint32_t e) const {
    const Edge& edge = edges_[e];
    for (auto it = FirstWithKey(Key(edge.from, edge.to)); it != shared_.end() && it->first == Key(edge.from, edge.to);
         ++it)
      if (edges_[it->second].ring < edge.ring && edges_[it->second].from == edge.from) return true;
    return false;
  }

 private:
  static std::size_t TotalSize(const std::vector<PointList>& lists) {
    std::size_t n = 0;
    for (const PointList& l : lists) n += l.size();
    return n;
  }
  std::size_t NodeCount() const { return nodeCount_; }
  // True, with the side, when an edge of ring y joins e's nodes.
  bool SharedWith(std::uint32_t e, std::uint32_t y, Side& side) const {
    const Edge& edge = edges_[e];
    for (auto it = FirstWithKey(Key(edge.from, edge.to)); it != shared_.end() && it->first == Key(edge.from, edge.to);
         ++it) {
      const Edge& other = edges_[it->second];
      if (other.ring != y) continue;
      side = other.from == edge.from ? Side::SharedSame : Side::SharedOpposite;
      return true;
    }
    return false;
  }

  std::vector<std::pair<std::uint64_t, std::uint32_t>>::const_iterator FirstWithKey(std::uint64_t key) const {
    return std::lower_bound(shared_.begin(), shared_.end(), std::make_pair(key, std::uint32_t{0}));
  }

  static std::uint64_t Key(std::uint32_t a, std::uint32_t b) {
    return (static_cast<std::uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
  }

  struct RingIndex {
    PointList points;
    std::unique_ptr<RayCrossingIndex> grid;
  };

  RingIndex BuildIndex(std::size_t r) const {
    RingIndex index;
    for (std::uint32_t id : rings_[r]) index.points.push_back(Node(id));
    const PointList& p = index.points;
    if (p.empty()) return index;
    double y0 = p[0].y, y1 = y0;
    std::vector<std::pair<double, double>> ranges(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
      const Point2D& a = p[i == 0 ? p.size() - 1 : i - 1];
      ranges[i] = {std::min(a.y, p[i].y), std::max(a.y, p[i].y)};
      y0 = std::min(y0, p[i].y);
      y1 = std::max(y1, p[i].y);
    }
    index.grid = std::make_unique<RayCrossingIndex>(y0, y1, ranges);
    return index;
  }

  RingSide PointInRing(std::size_t r, const Point2D& q) const {
    const RingIndex& index = indexes_[r];
    if (!index.grid) return RingSide::Outside;
    const PointList& p = index.points;
    bool inside = false, on = false;
    index.grid->ForEachOnRay(q, [&](std::uint32_t i) {
      if (!on && RingEdgeStep(p[i == 0 ? p.size() - 1 : i - 1], p[i], q, inside)) on = true;
    });
    if (on) return RingSide::Boundary;
    return inside ? RingSide::Inside : RingSide::Outside;
  }

  NearPointIndex nodes_;
  std::size_t nodeCount_ = 0;
  std::vector<std::vector<std::uint32_t>> rings_;
  std::vector<Edge> edges_;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> shared_;  // (node pair, edge), sorted
  std::vector<RingIndex> indexes_;
};

// A kept piece of boundary: from node to node, the region on its left.
struct DirectedEdge {
  std::uint32_t from, to;
};

// Directions about a point in counter-clockwise order from +x, by exact
// orientations: true when the ray from v to a comes before the ray to b.
bool CounterClockwiseBefore(const Point2D& v, const Point2D& a, const Point2D& b) {
  const auto upper = [&v](const Point2D& w) { return w.y > v.y || (w.y == v.y && w.x > v.x); };
  const bool ua = upper(a), ub = upper(b);
  if (ua != ub) return ua;
  return OrientationSign(v, a, b) > 0;
}

struct UnionFind {
  std::vector<std::uint32_t> parent;
  explicit UnionFind(std::size_t n) : parent(n) {
    for (std::size_t i = 0; i < n; ++i) parent[i] = static_cast<std::uint32_t>(i);
  }
  std::uint32_t Find(std::uint32_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  }
};

// Closed rings of the kept edges (the region on their left). At every node
// each arriving edge first goes on along the leaving edge met first turning
// clockwise from it, across the region's sector there, so every ring closes
// round one piece of boundary without passing a node twice. Rings that meet
// at a node are then joined there (two arriving edges adjacent round the node
// exchange their successors), so the pieces of a region that touch at a node,
// and a hole touching the outline, come out as one ring passing that node
// twice. Edges left without a successor (an unbalanced node) are dropped.
std::vector<std::vector<std::uint32_t>> TraceRings(const Arrangement& arr, const std::vector<DirectedEdge>& kept) {
  const std::size_t m = kept.size();
  // Rays about each node (2k arriving by edge k, 2k + 1 leaving by it).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> rayList;
  rayList.reserve(2 * m);
  for (std::uint32_t k = 0; k < m; ++k) {
    rayList.emplace_back(kept[k].to, 2 * k);
    rayList.emplace_back(kept[k].from, 2 * k + 1);
  }
  std::sort(rayList.begin(), rayList.end());
  std::vector<std::uint32_t> next(m, kNone);
  std::vector<std::vector<std::uint32_t>> arrivingAt;  // per node with several arrivals, in ray order
  std::vector<std::uint32_t> rays;
  for (std::size_t first = 0; first < rayList.size();) {
    const std::uint32_t node = rayList[first].first;
    std::size_t last = first;
    rays.clear();
    while (last < rayList.size() && rayList[last].first == node) rays.push_back(rayList[last++].second);
    first = last;
    const Point2D& v = arr.Node(node);
    const auto far = [&](std::uint32_t ray) -> const Point2D& {
      const DirectedEdge& e = kept[ray / 2];
      return arr.Node(ray % 2 == 0 ? e.from : e.to);
    };
    // Counter-clockwise; along one direction a leaving ray before an arriving
    // one, so an edge and its reverse pair up as a spike of no area.
    std::sort(rays.begin(), rays.end(), [&](std::uint32_t a, std::uint32_t b) {
      const Point2D &pa = far(a), &pb = far(b);
      if (CounterClockwiseBefore(v, pa, pb)) return true;
      if (CounterClockwiseBefore(v, pb, pa)) return false;
      if (a % 2 != b % 2) return a % 2 == 1;
      return a < b;
    });
    const std::size_t n = rays.size();
    std::vector<char> taken(n, 0);
    std::vector<std::uint32_t> arriving;
    for (std::size_t i = 0; i < n; ++i) {
      if (rays[i] % 2 != 0) continue;
      arriving.push_back(rays[i] / 2);
      for (std::size_t step = 1; step < n; ++step) {
        const std::size_t j = (i + n - step) % n;
        if (rays[j] % 2 == 1 && taken[j] == 0) {
          taken[j] = 1;
          next[rays[i] / 2] = rays[j] / 2;
          break;
        }
      }
    }
    if (arriving.size() > 1) arrivingAt.push_back(std::move(arriving));
  }
  // Rings of the successor map, then joined where they meet.
  std::vector<std::uint32_t> ringOf(m, kNone);
  std::uint32_t count = 0;
  for (std::uint32_t k = 0; k < m; ++k) {
    if (ringOf[k] != kNone) continue;
    std::uint32_t e = k;
    while (e != kNone && ringOf[e] == kNone) {
      ringOf[e] = count;
      e = next[e];
    }
    ++count;
  }
  UnionFind joined(count);
  for (const std::vector<std::uint32_t>& arriving : arrivingAt)
    for (std::size_t i = 0; i + 1 < arriving.size(); ++i) {
      const std::uint32_t a = arriving[i], b = arriving[i + 1];
      if (next[a] == kNone || next[b] == kNone) continue;
      const std::uint32_t ra = joined.Find(ringOf[a]), rb = joined.Find(ringOf[b]);
      if (ra == rb) continue;
      std::swap(next[a], next[b]);
      joined.parent[rb] = ra;
    }
  std::vector<char> done(m, 0);
  std::vector<std::vector<std::uint32_t>> rings;
  for (std::uint32_t k = 0; k < m; ++k) {
    if (done[k] != 0) continue;
    std::vector<std::uint32_t> ring;
    std::uint32_t e = k;
    while (e != kNone && done[e] == 0) {
      done[e] = 1;
      ring.push_back(kept[e].from);
      e = next[e];
    }
    if (e == k && ring.size() >= 3) rings.push_back(std::move(ring));
  }
  return rings;
}

// Signed area of a ring of nodes (positive counter-clockwise), about its
// first node.
double RingArea(const Arrangement& arr, const std::vector<std::uint32_t>& ring) {
  const Point2D o = arr.Node(ring[0]);
  double sum = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i)
    sum += (arr.Node(ring[i]) - o).Cross(arr.Node(ring[(i + 1) % ring.size()]) - o);
  return sum / 2.0;
}

PointList RingPoints(const Arrangement& arr, const std::vector<std::uint32_t>& ring, const LocalCoordinates& frame) {
  PointList out;
  out.reserve(ring.size());
  for (std::uint32_t id : ring) out.push_back(frame.ToGlobal(arr.Node(id)));
  return out;
}

// The inputs in local coordinates: points, tolerance and orientation codes.
struct LocalInputs {
  LocalCoordinates frame;
  std::vector<PointList> rings;
  std::vector<std::int16_t> orientation;
  double tol = 0.0;

  LocalInputs(const std::vector<const PointList*>& inputs, double globalTol) {
    FiniteBox2D box;
    for (const PointList* l : inputs)
      for (const Point2D& p : *l) box.Add(p.x, p.y);
    if (box.any) frame = LocalCoordinates::ForBox(box.x0, box.y0, box.x1, box.y1);
    tol = frame.LengthToLocal(globalTol);
    for (const PointList* l : inputs) {
      rings.push_back(*l);
      frame.ToLocal(rings.back());
      orientation.push_back(Polygon2D(rings.back(), tol).Orientation());
    }
  }
};

bool AllFinite(const PointList& p) {
  return std::all_of(p.begin(), p.end(), [](const Point2D& q) { return std::isfinite(q.x) && std::isfinite(q.y); });
}

// The rings counter-clockwise, short edges dropped, crossings inserted, as
// an arrangement.
Arrangement Arrange(std::vector<PointList> rings, const std::vector<std::int16_t>& orientation, double tol) {
  for (std::size_t r = 0; r < rings.size(); ++r) {
    if (orientation[r] == 1) std::reverse(rings[r].begin(), rings[r].end());
    DropShortEdges(rings[r], tol);
  }
  return Arrangement(InsertMutualCrossings(rings, std::vector<bool>(rings.size(), true), tol), tol);
}

// The largest counter-clockwise ring; empty when there is none. `hole` tells
// whether a clockwise ring (a hole that no ring took in) was found. Of areas
// equal but for rounding (within 2^-30 of each other) the first ring traced
// wins, so the choice does not follow how the input's scale rounds them.
const std::vector<std::uint32_t>* LargestRing(const Arrangement& arr,
                                              const std::vector<std::vector<std::uint32_t>>& rings, bool& hole) {
  const std::vector<std::uint32_t>* best = nullptr;
  double bestArea = 0.0;
  hole = false;
  for (const auto& ring : rings) {
    const double area = RingArea(arr, ring);
    if (area < 0.0) hole = true;
    if (area > bestArea + 0x1p-30 * bestArea) {
      bestArea = area;
      best = &ring;
    }
  }
  return best;
}

// The ring as points in the wanted orientation code (+1 clockwise: reversed).
PointList Oriented(const Arrangement& arr, const std::vector<std::uint32_t>& ring, const LocalCoordinates& frame,
                   std::int16_t orientation) {
  PointList out = RingPoints(arr, ring, frame);
  if (orientation == 1) std::reverse(out.begin(), out.end());
  return out;
}

// Polygon2D::RemoveCollinearVertices on the points, except that a point
// whose `keep` entry is set stays. A pass visits the vertices from the last
// back to the first, each with its current neighbours; a cyclic linked list
// makes a removal O(1).
void RemoveCollinear(PointList& pts, double tol, const std::vector<char>* keep) {
  const std::size_t n = pts.size();
  if (n < 3) return;
  std::vector<std::size_t> prev(n), next(n);
  for (std::size_t i = 0; i < n; ++i) {
    prev[i] = i == 0 ? n - 1 : i - 1;
    next[i] = i + 1 == n ? 0 : i + 1;
  }
  std::vector<char> gone(n, 0);
  std::size_t left = n, last = n - 1;
  for (bool removed = true; removed && left >= 3;) {
    removed = false;
    std::size_t q = last;
    for (std::size_t visits = left; visits > 0 && left >= 3; --visits) {
      const std::size_t before = prev[q];
      if ((keep == nullptr || (*keep)[q] == 0) && IsCollinear2D(pts[prev[q]], pts[q], pts[next[q]], tol) != 0) {
        next[prev[q]] = next[q];
        prev[next[q]] = prev[q];
        gone[q] = 1;
        if (q == last) last = prev[q];
        --left;
        removed = true;
      }
      q = before;
    }
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (gone[i] == 0) pts[kept++] = pts[i];
  pts.resize(kept);
}

}  // namespace

void InsertCrossingPoints(std::vector<Point2D>& a, const std::vector<Point2D>& b, double tol) {
  const LocalInputs in({&a, &b}, tol);
  std::vector<PointList> rings = in.rings;
  DropShortEdges(rings[0], in.tol);
  PointList out = InsertMutualCrossings(rings, {true, false}, in.tol)[0];
  in.frame.ToGlobal(out);
  a = std::move(out);
}

std::vector<Point2D> Polygon2D::Subtract(const std::vector<Point2D>& other) const {
  const PointList& a = *points_;
  if (a.size() < 3 || other.size() < 3) return a;
  if (!AllFinite(a) || !AllFinite(other)) return a;
  const LocalInputs in({&a, &other}, tolerance_);
  if (in.orientation[0] == 0) return {};
  if (in.orientation[1] == 0) return a;
  const Arrangement arr = Arrange(in.rings, in.orientation, in.tol);
  // A's edges outside B or along B's in the other direction; B's edges
  // inside A, turned round.
  const std::vector<Side> againstB = arr.SidesAgainst(1), againstA = arr.SidesAgainst(0);
  std::vector<DirectedEdge> kept;
  for (std::uint32_t e = 0; e < arr.Edges().size(); ++e) {
    const Edge& edge = arr.Edges()[e];
    const Side side = edge.ring == 0 ? againstB[e] : againstA[e];
    if (edge.ring == 0 && (side == Side::Outside || side == Side::SharedOpposite)) kept.push_back({edge.from, edge.to});
    if (edge.ring == 1 && side == Side::Inside) kept.push_back({edge.to, edge.from});
  }
  const auto rings = TraceRings(arr, kept);
  bool hole = false;
  const auto* best = LargestRing(arr, rings, hole);
  if (hole) return a;  // B strictly inside A: a hole cannot be expressed
  if (best == nullptr) return {};
  return Oriented(arr, *best, in.frame, in.orientation[0]);
}

std::vector<Point2D> Polygon2D::Intersect(const std::vector<Point2D>& other) const {
  const PointList& a = *points_;
  if (a.size() < 3 || other.size() < 3) return {};
  if (!AllFinite(a) || !AllFinite(other)) return {};
  const LocalInputs in({&a, &other}, tolerance_);
  if (in.orientation[0] == 0 || in.orientation[1] == 0) return {};
  const Arrangement arr = Arrange(in.rings, in.orientation, in.tol);
  // One input inside the other (boundary counting as inside): that input.
  bool aOut = false, bOut = false;
  const std::vector<Side> againstB = arr.SidesAgainst(1), againstA = arr.SidesAgainst(0);
  std::vector<DirectedEdge> kept;
  for (std::uint32_t e = 0; e < arr.Edges().size(); ++e) {
    const Edge& edge = arr.Edges()[e];
    const Side side = edge.ring == 0 ? againstB[e] : againstA[e];
    if (side == Side::Outside || side == Side::SharedOpposite) (edge.ring == 0 ? aOut : bOut) = true;
    if (side == Side::Inside || (side == Side::SharedSame && edge.ring == 0)) kept.push_back({edge.from, edge.to});
  }
  if (!bOut) return other;
  if (!aOut) return a;
  const auto rings = TraceRings(arr, kept);
  bool hole = false;
  const auto* best = LargestRing(arr, rings, hole);
  if (best == nullptr) return {};
  return Oriented(arr, *best, in.frame, in.orientation[0]);
}

std::vector<Point2D> Polygon2D::Unite(const std::vector<Point2D>& other) {
  return UniteAll(std::vector<std::vector<Point2D>>{other});
}

std::vector<Point2D> Polygon2D::UniteAll(const std::vector<std::vector<Point2D>>& others) {
  if (others.empty()) return *points_;
  std::vector<const PointList*> lists;
  for (const PointList& x : others)
    if (!x.empty()) lists.push_back(&x);
  if (!points_->empty()) lists.push_back(points_);
  if (lists.empty()) return *points_;
  if (lists.size() == 1) {
    *points_ = *lists[0];
    return *points_;
  }
  // Lists with a point that is not a number, or without area, add nothing.
  std::vector<const PointList*> usable;
  for (const PointList* l : lists)
    if (l->size() >= 3 && AllFinite(*l)) usable.push_back(l);
  if (usable.empty()) return *lists[0];
  LocalInputs in(usable, tolerance_);
  std::vector<PointList> rings;
  std::vector<std::int16_t> orientation;
  for (std::size_t r = 0; r < in.rings.size(); ++r)
    if (in.orientation[r] != 0) {
      rings.push_back(in.rings[r]);
      orientation.push_back(in.orientation[r]);
    }
  if (rings.empty()) return *usable[0];
  // The result runs as the first list does.
  const std::int16_t wanted = orientation[0];
  // The start: the point of least x over the lists, the first of equals.
  Point2D start = rings[0][0];
  for (const PointList& x : rings)
    for (const Point2D& p : x)
      if (p.x < start.x) start = p;
  const Arrangement arr = Arrange(rings, orientation, in.tol);
  // Edges with no other list on their right, once.
  std::vector<char> boundary(arr.Edges().size(), 1);
  for (std::uint32_t y = 0; y < rings.size(); ++y) {
    const std::vector<Side> sides = arr.SidesAgainst(y);
    for (std::uint32_t e = 0; e < arr.Edges().size(); ++e)
      if (arr.Edges()[e].ring != y && sides[e] != Side::Outside && sides[e] != Side::SharedSame) boundary[e] = 0;
  }
  std::vector<DirectedEdge> kept;
  for (std::uint32_t e = 0; e < arr.Edges().size(); ++e)
    if (boundary[e] != 0 && !arr.DuplicatedEarlier(e)) kept.push_back({arr.Edges()[e].from, arr.Edges()[e].to});
  const auto traced = TraceRings(arr, kept);
  if (traced.empty()) return *usable[0];
  // The ring through the start node, else the one reaching farthest left.
  const std::uint32_t startNode = arr.NodeNear(start);
  const std::vector<std::uint32_t>* chosen = nullptr;
  std::size_t at = 0;
  for (const auto& ring : traced) {
    const auto it = std::find(ring.begin(), ring.end(), startNode);
    if (it != ring.end() && RingArea(arr, ring) > 0.0) {
      chosen = &ring;
      at = static_cast<std::size_t>(it - ring.begin());
      break;
    }
  }
  if (chosen == nullptr) {
    double leftmost = std::numeric_limits<double>::infinity();
    for (const auto& ring : traced)
      for (std::size_t k = 0; k < ring.size(); ++k)
        if (arr.Node(ring[k]).x < leftmost && RingArea(arr, ring) > 0.0) {
          leftmost = arr.Node(ring[k]).x;
          chosen = &ring;
          at = k;
        }
    if (chosen == nullptr) return *usable[0];
  }
  // From the point after the start round to the start, in the first list's
  // direction.
  const std::size_t n = chosen->size();
  // A node the ring passes twice (where pieces touch) stays, collinear or not.
  std::vector<std::uint32_t> sorted = *chosen;
  std::sort(sorted.begin(), sorted.end());
  PointList d;
  std::vector<char> pinch;
  d.reserve(n);
  pinch.reserve(n);
  for (std::size_t k = 1; k <= n; ++k) {
    const std::size_t i = wanted == 1 ? (at + n - k % n) % n : (at + k) % n;
    const std::uint32_t node = (*chosen)[i];
    d.push_back(in.frame.ToGlobal(arr.Node(node)));
    const auto range = std::equal_range(sorted.begin(), sorted.end(), node);
    pinch.push_back(range.second - range.first > 1 ? 1 : 0);
  }
  RemoveCollinear(d, tolerance_, &pinch);
  return d;
}

void Polygon2D::RemoveCollinearVertices() { RemoveCollinear(*points_, tolerance_, nullptr); }
