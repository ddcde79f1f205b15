#include "mesh/surface/SurfaceUnfold.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <span>
#include <utility>
#include <vector>

#include "geometry/Arc2D.h"
#include "geometry/Solver2d.h"
#include "mesh/surface/SurfaceMeshTopology.h"
#include "modeller/kernel/ModContour.h"

namespace {

// Shares of a surface's own lengths, so that a patch comes out the same at
// every scale: the tolerance of an element's frames and of its circle
// crossings.
constexpr double kRelativeTolerance = 1e-10;

// Normals closer than this (unitless) count as one: the arc over the chord
// is then longer than the chord by less than their angle squared / 24, about
// 4e-12, while the angle and |k - m| would keep fewer digits than that.
constexpr double kSameNormals = 1e-5;

// Seed candidates whose distances from the centre differ by less than this
// share of the largest such distance are tied (the first wins), so that the
// rounding of far or scaled coordinates does not pick another seed.
constexpr double kSeedTie = 1e-6;

// The frame (origin o, x axis towards x, xy plane through xy), valid or not
// alike at every scale.
LocalFrame3D FrameThrough(const Point3D& o, const Point3D& x, const Point3D& xy) {
  const double extent = std::max(o.Distance(x), o.Distance(xy));
  return LocalFrame3D(o, x, xy, kRelativeTolerance * extent);
}

// The frame coordinates of the vector v (no origin involved).
Point3D VectorInFrame(const LocalFrame3D& frame, const Point3D& v) {
  return Point3D(v.Dot(frame.AxisX()), v.Dot(frame.AxisY()), v.Dot(frame.AxisZ()));
}

}  // namespace

double AngleInFrame(const Point3D& p, const Point3D& v, const LocalFrame3D& frame) {
  const Point3D d = frame.ToLocal(p + v) - frame.ToLocal(p);
  return std::atan2(d.y, d.x);
}

// The angle between the normals is taken from the normals themselves (the
// angle of k in the frame whose x axis is m and whose xy plane holds k),
// never from points p + m and p + k, which keep only the digits that p
// leaves them far from the origin.
double CurvedDistance(const Point3D& p, const Point3D& m, const Point3D& q, const Point3D& k) {
  const double d = p.Distance(q);
  const double turn = (k - m).Length();
  if (!(turn > kSameNormals)) return d;
  const double lm = m.Length();
  const double across = m.Cross(k).Length();
  // As a frame on m and k would be refused: m of no length, k along m.
  if (!(lm >= 1e-10) || !(across >= 1e-10 * lm)) return d;
  const double delta = std::atan2(across, m.Dot(k));
  return delta * d / turn;
}

bool ModContour::PickSeedElement(std::int32_t& count, std::vector<std::int32_t>& queue,
                                 std::vector<std::int32_t>& visited, const Point3D& centre) {
  const auto limit = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)),
                                           std::min(elements.size(), visited.size()));
  std::vector<std::pair<std::int32_t, double>> candidates;  // element, distance from the centre
  double nearest = 0.0, farthest = 0.0;
  for (std::size_t e = 0; e < limit; ++e) {
    if (visited[e] != 0 || elements[e].nodeIndices.size() <= 2) continue;
    const double distance = ElementCornerSum(*this, static_cast<std::int32_t>(e)).Distance(centre);
    if (candidates.empty() || distance < nearest) nearest = distance;
    if (candidates.empty() || distance > farthest) farthest = distance;
    candidates.emplace_back(static_cast<std::int32_t>(e), distance);
  }
  count = static_cast<std::int32_t>(candidates.size());
  if (candidates.empty()) return false;
  // The first candidate tied with the nearest.
  for (const auto& [e, distance] : candidates)
    if (distance <= nearest + kSeedTie * farthest) {
      queue.push_back(e);
      break;
    }
  return true;
}

void ModContour::UnfoldElement(std::int32_t element, std::int32_t b, std::int32_t c, std::vector<Point3D>& flat,
                               ModUnfoldAccumulator& accumulator, const std::vector<Point3D>& normals,
                               const LocalFrame3D& frame, const LocalFrame3D* parentFrame) {
  const auto P = [&](std::int32_t n) { return nodes[static_cast<std::size_t>(n)].position; };
  const auto N = [&](std::int32_t n) { return normals[static_cast<std::size_t>(n)]; };
  const auto accumulate = [&](std::int32_t n, const Point3D& at) {
    ++accumulator.count[static_cast<std::size_t>(n)];
    accumulator.sum[static_cast<std::size_t>(n)] += at;
  };

  // b and c stretched symmetrically along their chord to the curved length.
  const double curved = CurvedDistance(P(b), N(b), P(c), N(c));
  const Point3D v = P(c) - P(b);
  const double d = v.Length();
  const Point3D stretch = d > 0.0 ? (0.5 * (curved - d) / d) * v : Point3D();
  // In frame coordinates, so that the stretch keeps its digits far out.
  const Point3D localStretch = VectorInFrame(frame, stretch);
  const Point3D g = frame.ToLocal(P(b)) - localStretch;
  const Point3D h = frame.ToLocal(P(c)) + localStretch;
  const auto toFlat = [&](const Point3D& local) { return parentFrame != nullptr ? parentFrame->ToGlobal(local) : local; };

  std::vector<Point2D> meets;
  for (const std::int32_t l : elements[static_cast<std::size_t>(element)].nodeIndices) {
    if (l == b || l == c) {
      const Point3D at = toFlat(l == b ? g : h);
      flat.push_back(at);
      if (parentFrame == nullptr) accumulate(l, at);
      continue;
    }
    const double lb = CurvedDistance(P(b), N(b), P(l), N(l));
    const double lc = CurvedDistance(P(c), N(c), P(l), N(l));
    const Arc2D aroundB(Circle2D(Point2D(g.x, g.y), lb), 0.0, 2.0 * std::numbers::pi);
    const Arc2D aroundC(Circle2D(Point2D(h.x, h.y), lc), 0.0, 2.0 * std::numbers::pi);
    const Solver2d solver(kRelativeTolerance * std::max({curved, lb, lc}));
    Point2D at;
    if (solver.IntersectArcs(aroundB, aroundC, meets) > 0) {
      at = meets.front();
    } else {
      const Point3D own = frame.ToLocal(P(l));
      at = Point2D(own.x, own.y);
    }
    const Point3D placed = parentFrame == nullptr ? Point3D(at.x, std::fabs(at.y), 0.0)
                                                  : parentFrame->ToGlobal(Point3D(at.x, -std::fabs(at.y), 0.0));
    flat.push_back(placed);
    accumulate(l, placed);
  }
}

namespace {

// A queued element: the edge it is laid from (lower, higher node), the
// element and edge it was reached from, and the parent's flat positions of
// the edge's lower and higher node and of the corner after the edge.
struct QueueEntry {
  std::int32_t element = -1;
  std::int32_t lo = -1;
  std::int32_t hi = -1;
  std::int32_t parent = -1;
  std::int32_t parentEdge = -1;
  Point3D flatLo;
  Point3D flatHi;
  Point3D flatThird;
  // The element's sense against the seed's: 1 when it runs the edge it was
  // reached across the other way from its parent (a consistently oriented
  // neighbour), -1 the same way, 0 unknown (the two nodes not adjacent in
  // it, or an ancestor of unknown sense).
  std::int32_t sense = 1;
};

// 1 when the element runs from a to b, -1 from b to a, 0 when a and b are
// not adjacent in it.
std::int32_t EdgeDirection(std::span<const std::int32_t> element, std::int32_t a, std::int32_t b) {
  const std::size_t n = element.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::int32_t p = element[k], q = element[(k + 1) % n];
    if (p == a && q == b) return 1;
    if (p == b && q == a) return -1;
  }
  return 0;
}

// Twice the signed area of the element's polygon in the patch's z = 0 plane
// (positive anticlockwise), about its first node.
double FlatDoubleArea(const std::vector<ModContourNode>& flat, std::span<const std::int32_t> element) {
  const Point3D& o = flat[static_cast<std::size_t>(element[0])].position;
  double area = 0.0;
  for (std::size_t k = 1; k + 1 < element.size(); ++k) {
    const Point3D p = flat[static_cast<std::size_t>(element[k])].position - o;
    const Point3D q = flat[static_cast<std::size_t>(element[k + 1])].position - o;
    area += p.x * q.y - q.x * p.y;
  }
  return area;
}

bool NamesNodes(std::span<const std::int32_t> element, std::size_t nodeCount) {
  for (const std::int32_t n : element)
    if (n < 0 || static_cast<std::size_t>(n) >= nodeCount) return false;
  return true;
}

}  // namespace

bool ModContour::UnfoldIntoPatches(std::vector<std::unique_ptr<ModContour>>& patches, bool allowSeveral) {
  const std::size_t nodeCount = nodes.size();
  for (const ModContourElem& e : elements)
    if (!NamesNodes(e.nodeIndices, nodeCount)) return false;  // an element naming no node: nothing to lay

  std::vector<Point3D> normals;
  ComputeNodeNormals(normals, 0);
  NodeElementIncidence incidence;
  BuildContourNodeElementIncidence(*this, incidence);
  const Point3D centre = MeshCornerSumMean(*this);
  std::vector<std::int32_t> visited(elements.size(), 0);
  bool result = false;

  for (;;) {
    std::vector<std::int32_t> queue;
    std::vector<QueueEntry> entries;
    ModUnfoldAccumulator accumulator;
    accumulator.count.assign(nodeCount, 0);
    accumulator.sum.assign(nodeCount, Point3D());
    std::map<std::pair<std::int32_t, std::int32_t>, bool> handled;  // edge -> met in descending order
    auto count = static_cast<std::int32_t>(elements.size());
    if (!PickSeedElement(count, queue, visited, centre)) return result;
    QueueEntry seed;
    seed.element = queue.front();
    entries.push_back(seed);

    // The queue is walked to its end (line elements it holds take no place
    // of a surface element); a patch that leaves surface elements unreached
    // is one of several.
    std::vector<Point3D> flat;
    std::int32_t laid = 0;
    for (std::size_t i = 0; i < queue.size(); ++i) {
      const std::int32_t o = queue[i];
      visited[static_cast<std::size_t>(o)] = 1;
      const ModNodeIndexList corners = elements[static_cast<std::size_t>(o)].nodeIndices;
      const auto t = static_cast<std::int32_t>(corners.size());
      if (t <= 2) continue;
      ++laid;
      const auto P = [&](std::int32_t n) { return nodes[static_cast<std::size_t>(n)].position; };

      flat.clear();
      QueueEntry& entry = entries[i];
      if (i == 0) {
        const LocalFrame3D u = FrameThrough(P(corners[0]), P(corners[1]), P(corners[2]));
        if (!u.IsValid()) return false;
        UnfoldElement(o, corners[0], corners[1], flat, accumulator, normals, u, nullptr);
        entry.lo = corners[0];
        entry.hi = corners[1];
      } else {
        std::int32_t third = -1;
        for (const std::int32_t n : corners)
          if (n != entry.lo && n != entry.hi) {
            third = n;
            break;
          }
        if (third < 0) return false;
        const LocalFrame3D u = FrameThrough(P(entry.lo), P(entry.hi), P(third));
        const LocalFrame3D parent = FrameThrough(entry.flatLo, entry.flatHi, entry.flatThird);
        if (!u.IsValid() || !parent.IsValid()) return false;
        UnfoldElement(o, entry.lo, entry.hi, flat, accumulator, normals, u, &parent);
      }
      const std::int32_t sense = entry.sense;  // entry does not outlive the queue's growth below

      for (std::int32_t k = 0; k < t; ++k) {
        const std::int32_t n1 = corners[static_cast<std::size_t>(k)];
        const std::int32_t n2 = corners[static_cast<std::size_t>((k + 1) % t)];
        const bool descending = n1 > n2;
        const std::pair<std::int32_t, std::int32_t> edge = descending ? std::make_pair(n2, n1) : std::make_pair(n1, n2);
        if (!handled.emplace(edge, descending).second) continue;
        std::vector<std::int32_t> shared;
        SharedElements(edge.first, edge.second, incidence, shared);
        std::int32_t surfaces = 0;
        for (const std::int32_t w : shared) {
          if (visited[static_cast<std::size_t>(w)] != 0) continue;
          const bool surface = elements[static_cast<std::size_t>(w)].nodeIndices.size() > 2;
          if (surface && ++surfaces > 1) return false;  // the surface branches at this edge
          visited[static_cast<std::size_t>(w)] = 1;
          queue.push_back(w);
          QueueEntry reached;
          reached.element = w;
          reached.lo = edge.first;
          reached.hi = edge.second;
          reached.parent = o;
          reached.parentEdge = k;
          const Point3D& atK = flat[static_cast<std::size_t>(k)];
          const Point3D& atNext = flat[static_cast<std::size_t>((k + 1) % t)];
          reached.flatLo = descending ? atNext : atK;
          reached.flatHi = descending ? atK : atNext;
          reached.flatThird = flat[static_cast<std::size_t>((k + 2) % t)];
          reached.sense = -sense * EdgeDirection(elements[static_cast<std::size_t>(w)].nodeIndices, n1, n2);
          entries.push_back(reached);
        }
      }
    }
    if (laid < count && !allowSeveral) return false;

    result = true;
    auto patch = std::make_unique<ModContour>();
    patch->nodes.reserve(nodeCount);
    for (std::size_t n = 0; n < nodeCount; ++n) {
      const std::int32_t c = accumulator.count[n];
      patch->nodes.emplace_back(c > 0 ? accumulator.sum[n] / static_cast<double>(c) : Point3D());
    }
    for (const std::int32_t e : queue) patch->elements.push_back(elements[static_cast<std::size_t>(e)]);
    // Developing keeps the sense of every element: one turned over (or laid
    // flat to nothing) against the seed is a fold, not a development.
    const double seedArea = FlatDoubleArea(patch->nodes, elements[static_cast<std::size_t>(queue.front())].nodeIndices);
    for (std::size_t i = 0; i < queue.size(); ++i) {
      const ModNodeIndexList& e = elements[static_cast<std::size_t>(queue[i])].nodeIndices;
      if (e.size() <= 2 || entries[i].sense == 0) continue;
      if (!(FlatDoubleArea(patch->nodes, e) * seedArea * entries[i].sense > 0.0)) return false;
    }
    patches.push_back(std::move(patch));
  }
}
