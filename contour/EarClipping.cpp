/*
 * Triangulates polygons by ear clipping over index rings into a shared point list.
 * EarClipTriangulate clips ears and, when another vertex lies in an ear, splits the ring along the
 * diagonal to it. EarClipWithInteriorPoints also folds given interior points into the ring by
 * fans. BridgeHolesAndTriangulate removes one hole at a time by cutting the outline along two
 * bridges into two rings and recursing. TriangulatePolygonWithHoles merges near points into the
 * store, gives every ring the same orientation, clips in local coordinates and maps the triangles
 * back.
 */
#include "contour/EarClipping.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "contour/LocalCoordinates.h"
#include "contour/PolygonContainment.h"
#include "geometry/ExactPredicates.h"
#include "geometry/PointTests2D.h"

namespace {

// Keeps the status with the larger underlying value, so the order of the enumerators decides which
// outcome prevails.
EarClipStatus Worse(EarClipStatus a, EarClipStatus b) { return static_cast<int>(a) > static_cast<int>(b) ? a : b; }

std::vector<Point2D> RingPoints(const std::vector<Point2D>& points, const IndexRing& ring) {
  std::vector<Point2D> out;
  out.reserve(ring.size());
  for (std::uint64_t i : ring) out.push_back(points[i]);
  return out;
}

// A ring given up by the miss limit: Partial unless what is left has no area.
EarClipStatus Leftover(const std::vector<Point2D>& points, const IndexRing& ring, double tol) {
  // Fewer than three vertices can hold no area.
  if (ring.size() < 3) return EarClipStatus::Complete;
  std::vector<Point2D> rest = RingPoints(points, ring);
  return Polygon2D(rest, tol).Orientation() == 0 ? EarClipStatus::Complete : EarClipStatus::Partial;
}

// The two rings of a split along the diagonal from position cur to position
// b: cur..b and b..cur, both inclusive and wrapping.
std::pair<IndexRing, IndexRing> SplitRing(const IndexRing& ring, std::size_t cur, std::size_t b) {
  const std::size_t n = ring.size();
  IndexRing a, c;
  // With six entries, cur = 1 and b = 4, the halves are r1 r2 r3 r4 and r4 r5 r0 r1, both holding
  // the diagonal.
  for (std::size_t i = cur; i != b; i = (i + 1) % n) a.push_back(ring[i]);
  a.push_back(ring[b]);
  for (std::size_t i = b; i != cur; i = (i + 1) % n) c.push_back(ring[i]);
  c.push_back(ring[cur]);
  return {std::move(a), std::move(c)};
}

// Erases, from the back, the interior points that are not strictly inside the
// ring's polygon.
void KeepStrictlyInside(const std::vector<Point2D>& points, const IndexRing& ring, IndexRing& interior, double tol) {
  if (interior.empty()) return;
  std::vector<Point2D> outline = RingPoints(points, ring);
  const Polygon2D polygon(outline, tol);
  // Walking from the back means each erase leaves the entries still to check in place.
  for (std::size_t k = interior.size(); k-- > 0;)
    if (!polygon.Contains(points[interior[k]], true)) interior.erase(interior.begin() + static_cast<std::ptrdiff_t>(k));
}

// Positions around a ring held as signed values so that stepping back from 0
// is well defined.
struct Cursor {
  std::ptrdiff_t cur = 0, prev = 0, next = 0;
  void Start(std::size_t n) {
    cur = 0;
    prev = static_cast<std::ptrdiff_t>(n) - 1;
    // 1 % n gives 0 for a ring of one.
    next = 1 % static_cast<std::ptrdiff_t>(n);
  }
  void Advance(std::size_t n) {
    const auto sn = static_cast<std::ptrdiff_t>(n);
    // The positions are signed so that --cur on position 0 gives -1, and Advance then lands on 0.
    cur = cur + 1 >= sn ? 0 : cur + 1;
    prev = cur == 0 ? sn - 1 : cur - 1;
    next = cur + 1 >= sn ? 0 : cur + 1;
  }
};

// The interior points of the ear (prev, cur, next) that face its vertex cur:
// the chain of the convex hull of the ear's interior points and its two base
// vertices that lies toward cur, without the base vertices, ordered from the
// prev side to the next side (points on the chain's edges included). The fan
// from cur to the chain then holds no interior point. Decided by exact
// orientations; at least one point (the ear holds one).
IndexRing NearChain(const Triangle2D& ear, const std::vector<Point2D>& points, const IndexRing& interior,
                    std::uint64_t prev, std::uint64_t cur, std::uint64_t next) {
  const Point2D &a = points[prev], &v = points[cur], &b = points[next];
  IndexRing held;
  // Only interior points in or on the ear count, never its base vertices.
  for (std::uint64_t q : interior)
    if (q != prev && q != next && (ear.ContainsPoint(points[q]) || ear.OnBoundary(points[q]))) held.push_back(q);
  // Round v from the direction of a toward that of b; along one direction the
  // nearer point first (a farther one is hidden behind it).
  const int sense = OrientationSign(v, a, b);
  // Sorted by angle about v, from a's direction toward b's, with the nearer point first along one
  // direction.
  std::stable_sort(held.begin(), held.end(), [&](std::uint64_t i, std::uint64_t j) {
    const int o = OrientationSign(v, points[i], points[j]);
    if (o != 0) return o == sense;
    return (points[i] - v).SquaredLength() < (points[j] - v).SquaredLength();
  });
  // prev starts the chain and next ends it as fixed ends; both are removed before returning.
  IndexRing chain{prev};
  for (std::size_t k = 0; k <= held.size(); ++k) {
    const std::uint64_t x = k < held.size() ? held[k] : next;
    // A point on the line through v and the last chain point comes after it in the sort, so it
    // lies behind it and is skipped.
    if (k < held.size() && chain.size() > 1 && OrientationSign(v, points[chain.back()], points[x]) == 0) continue;
    // Drop the last chain point while it lies beyond the chord from the one
    // before it to x, seen from v.
    while (chain.size() >= 2) {
      const Point2D &p0 = points[chain[chain.size() - 2]], &p1 = points[chain.back()];
      if (OrientationSign(p0, points[x], p1) != -OrientationSign(p0, points[x], v)) break;
      chain.pop_back();
    }
    chain.push_back(x);
  }
  chain.erase(chain.begin());
  chain.pop_back();
  return chain;
}

// Polygon2D::Orientation of the points, taken in local coordinates.
std::int16_t LocalOrientation(const std::vector<Point2D>& points, double tol) {
  // The points and tol both go through the same frame before Orientation is taken.
  const LocalCoordinates frame = LocalCoordinates::ForPoints(points);
  std::vector<Point2D> local = points;
  frame.ToLocal(local);
  return Polygon2D(local, frame.LengthToLocal(tol)).Orientation();
}

// The triangles over `from` as views of the points of `to` at the same
// positions, with tolerance tol.
std::vector<Triangle2D> ToPointsOf(const std::vector<Triangle2D>& triangles, const std::vector<Point2D>& from,
                                   const std::vector<Point2D>& to, double tol) {
  std::vector<Triangle2D> out;
  out.reserve(triangles.size());
  // A triangle's corners are references into from, and their offsets from from.data() give the
  // positions to read in to.
  const auto at = [&](const Point2D& p) -> const Point2D& { return to[static_cast<std::size_t>(&p - from.data())]; };
  for (const Triangle2D& t : triangles) out.emplace_back(at(t.A()), at(t.B()), at(t.C()), tol);
  return out;
}

}  // namespace

void RemoveRepeatedIndices(IndexRing& ring) {
  const std::size_t n = ring.size();
  if (n == 0) return;
  constexpr std::uint64_t kGone = std::numeric_limits<std::uint64_t>::max();
  // Marks are compared against the original values: a run wrapping from the
  // end keeps its last entry.
  const IndexRing original = ring;
  // In the ring 5 5 7 5, entries 3 and 0 each equal the entry before them cyclically and are
  // marked, leaving 5 7.
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t prev = j == 0 ? n - 1 : j - 1;
    // prev equals j only in a ring of one.
    if (prev != j && original[j] == original[prev]) ring[prev] = kGone;
  }
  if (std::all_of(ring.begin(), ring.end(), [](std::uint64_t v) { return v == kGone; })) {
    ring.assign(1, original[0]);  // every entry equal: one stays
    return;
  }
  ring.erase(std::remove(ring.begin(), ring.end(), kGone), ring.end());
}

const std::uint64_t* FindEarBlocker(const Triangle2D& ear, const std::vector<Point2D>& points, const IndexRing& list,
                                    std::size_t start, std::size_t stop, std::uint64_t prevIndex,
                                    std::uint64_t nextIndex, double tol, double& bestArea, double minArea) {
  const std::uint64_t* best = nullptr;
  bestArea = -1.0;
  const std::size_t n = list.size();
  if (n == 0) return nullptr;
  // When start == stop the do-while scans the whole list once; otherwise stop is left out.
  start %= n;
  stop %= n;
  std::size_t i = start;
  do {
    const Point2D& q = points[list[i]];
    if (ear.ContainsPoint(q) || ear.OnBoundary(q)) {
      // Area of the triangle on the ear's base with q: the farther q lies from the base prev-next,
      // the larger it is. The farthest point wins, the first of equal areas.
      const double area = Triangle2D(points[nextIndex], points[prevIndex], q, tol).Area();
      // Base vertices, a second entry with the current best's index, and areas under minArea are
      // passed over.
      const bool skip = (best != nullptr && (area <= bestArea || *best == list[i])) || list[i] == prevIndex ||
                        list[i] == nextIndex || area < minArea;
      if (!skip) {
        bestArea = area;
        // The result is a pointer into list. Callers turn it into a position by subtracting
        // list.data(), so list must not change in between.
        best = &list[i];
      }
    }
    i = (i + 1) % n;
  } while (i != stop);
  return best;
}

EarClipStatus EarClipTriangulate(const std::vector<Point2D>& points, IndexRing ring,
                                 std::vector<Triangle2D>& triangles, double tol) {
  // Rings still to clip; a split pushes its second half first so that the
  // first half (and all its own splits) is clipped before it.
  std::vector<IndexRing> pending;
  pending.push_back(std::move(ring));
  EarClipStatus status = EarClipStatus::Complete;
  while (!pending.empty()) {
    IndexRing r = std::move(pending.back());
    pending.pop_back();
    // Merged points can leave repeats side by side, and these are dropped before clipping.
    RemoveRepeatedIndices(r);
    if (r.size() < 2) continue;
    if (r.size() == 3) {
      triangles.emplace_back(points[r[0]], points[r[1]], points[r[2]], tol);
      continue;
    }
    Cursor c;
    c.Start(r.size());
    std::size_t misses = 0;
    for (;;) {
      const Triangle2D ear(points[r[c.prev]], points[r[c.cur]], points[r[c.next]], tol);
      // Only an ear with Orientation 1 is examined; any other vertex just counts toward misses.
      if (ear.Orientation() == 1) {
        misses = 0;
        double bestArea = 0.0;
        // The search covers every vertex except prev, cur and next, running from after next round
        // to before prev. With four vertices and cur = 0, only position 2 is checked.
        const std::size_t start = static_cast<std::size_t>(c.next) + 1 >= r.size() ? 0 : c.next + 1;
        const std::uint64_t* blocker = FindEarBlocker(ear, points, r, start, static_cast<std::size_t>(c.prev),
                                                      r[c.prev], r[c.next], tol, bestArea, -1.0);
        if (blocker == nullptr) {
          triangles.push_back(ear);
          r.erase(r.begin() + c.cur);
          // cur steps back one so that Advance lands on the vertex that followed the clipped one.
          --c.cur;
          if (r.size() == 3) {
            triangles.emplace_back(points[r[0]], points[r[1]], points[r[2]], tol);
            break;
          }
        } else {
          // The diagonal from cur to the blocker splits the ring in two. Both halves go to pending
          // and this ring is dropped.
          auto halves = SplitRing(r, static_cast<std::size_t>(c.cur), static_cast<std::size_t>(blocker - r.data()));
          pending.push_back(std::move(halves.second));
          pending.push_back(std::move(halves.first));
          break;
        }
      }
      c.Advance(r.size());
      // misses counts vertices passed since the last ear of orientation 1. After more than a full
      // lap the ring is given up and scored by Leftover.
      if (misses > r.size()) {
        status = Worse(status, Leftover(points, r, tol));
        break;
      }
      ++misses;
    }
  }
  return status;
}

// Works like EarClipTriangulate, but interior points still inside a ring are joined to it: an ear
// holding one is fanned around its nearest points instead of being clipped.
EarClipStatus EarClipWithInteriorPoints(const std::vector<Point2D>& points, IndexRing ring, IndexRing interior,
                                        std::vector<Triangle2D>& triangles, double tol) {
  std::vector<std::pair<IndexRing, IndexRing>> pending;
  pending.emplace_back(std::move(ring), std::move(interior));
  EarClipStatus status = EarClipStatus::Complete;
  while (!pending.empty()) {
    IndexRing r = std::move(pending.back().first);
    IndexRing in = std::move(pending.back().second);
    pending.pop_back();
    RemoveRepeatedIndices(r);
    if (r.size() <= 1) continue;
    // Each half of a split inherits the whole interior list, so points not strictly inside this
    // ring are dropped here.
    KeepStrictlyInside(points, r, in, tol);
    if (r.size() == 3 && in.empty()) {
      triangles.emplace_back(points[r[0]], points[r[1]], points[r[2]], tol);
      continue;
    }
    Cursor c;
    c.Start(r.size());
    std::size_t misses = 0;
    bool handedOver = false;
    for (;;) {
      const Triangle2D ear(points[r[c.prev]], points[r[c.cur]], points[r[c.next]], tol);
      if (ear.Orientation() == 1) {
        misses = 0;
        double bestArea = 0.0;
        const std::uint64_t* blocker1 = nullptr;
        // A triangle has no other vertex that could block it.
        if (r.size() > 3) {
          const std::size_t start = static_cast<std::size_t>(c.next) + 1 >= r.size() ? 0 : c.next + 1;
          blocker1 = FindEarBlocker(ear, points, r, start, static_cast<std::size_t>(c.prev), r[c.prev], r[c.next], tol,
                                    bestArea, -1.0);
        }
        const std::uint64_t* blocker2 = nullptr;
        if (!in.empty()) {
          double area2 = 0.0;
          // The whole interior list is scanned, because start and stop are both 0.
          blocker2 = FindEarBlocker(ear, points, in, 0, 0, r[c.prev], r[c.next], tol, area2, bestArea);
        }
        // A ring vertex in the ear takes precedence, and the split runs as in EarClipTriangulate.
        if (blocker1 != nullptr) {
          auto halves = SplitRing(r, static_cast<std::size_t>(c.cur), static_cast<std::size_t>(blocker1 - r.data()));
          pending.emplace_back(std::move(halves.second), in);
          pending.emplace_back(std::move(halves.first), in);
          handedOver = true;
          break;
        }
        if (blocker2 != nullptr) {
          // The interior points of the ear nearest its vertex, joined to it
          // by a fan, replace the vertex in the ring; the rest stay inside.
          const IndexRing chain = NearChain(ear, points, in, r[c.prev], r[c.cur], r[c.next]);
          // A ring … p v n … with chain q1 q2 gives the triangles p v q1, q1 v q2 and v n q2, and
          // the ring becomes … p q1 q2 n ….
          triangles.emplace_back(points[r[c.prev]], points[r[c.cur]], points[chain.front()], tol);
          for (std::size_t k = 0; k + 1 < chain.size(); ++k)
            triangles.emplace_back(points[chain[k]], points[r[c.cur]], points[chain[k + 1]], tol);
          triangles.emplace_back(points[r[c.cur]], points[r[c.next]], points[chain.back()], tol);
          r[c.cur] = chain.front();
          r.insert(r.begin() + c.cur + 1, chain.begin() + 1, chain.end());
          // cur moves to the last chain point, so Advance continues with n.
          c.cur += static_cast<std::ptrdiff_t>(chain.size()) - 1;
          // The chain points are now ring vertices and leave the interior list.
          for (std::uint64_t q : chain) in.erase(std::find(in.begin(), in.end(), q));
          KeepStrictlyInside(points, r, in, tol);
          if (in.empty()) {
            // With no interior point left, plain clipping finishes this ring and appends its
            // triangles.
            status = Worse(status, EarClipTriangulate(points, r, triangles, tol));
            handedOver = true;
            break;
          }
        } else {
          triangles.push_back(ear);
          r.erase(r.begin() + c.cur);
          --c.cur;
          if (r.size() == 3 && in.empty()) {
            triangles.emplace_back(points[r[0]], points[r[1]], points[r[2]], tol);
            handedOver = true;
            break;
          }
        }
      }
      c.Advance(r.size());
      // The ring is given up after a full lap without an ear of orientation 1, and Leftover then
      // scores the rest.
      if (misses > r.size()) break;
      ++misses;
    }
    if (!handedOver) status = Worse(status, Leftover(points, r, tol));
  }
  return status;
}

bool HoleCrossingTester::CrossesRing(const std::vector<Point2D>& ring, const Segment2D& s) const {
  const auto same = [](const Point2D& a, const Point2D& b) { return a.x == b.x && a.y == b.y; };
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point2D& p = ring[i];
    const Point2D& q = ring[i + 1 < ring.size() ? i + 1 : 0];
    // Edges sharing an exact end with s are passed over, so a bridge ending at a ring vertex does
    // not count as crossing the edges that meet there.
    if (same(s.Start(), p) || same(s.Start(), q) || same(s.End(), p) || same(s.End(), q)) continue;
    if (s.Crosses(Segment2D(p, q, tolerance))) return true;
  }
  return false;
}

bool HoleCrossingTester::Crosses(const Segment2D& s) const {
  if (outer != nullptr && CrossesRing(*outer, s)) return true;
  if (holes == nullptr) return false;
  for (std::size_t h = holes->size(); h-- > 0;)
    if (CrossesRing((*holes)[h], s)) return true;
  return false;
}

namespace {

struct BridgePair {
  // hole is the hole's position in the list. k and m are positions in that hole, and o1 and o2 are
  // the outline positions at the two bridges' other ends.
  std::size_t hole = 0, k = 0, m = 0, o1 = 0, o2 = 0;
};

// The first pair of bridges from a hole to the outline that cross nothing,
// cross each other not, and run inside the outline.
bool FindBridges(const std::vector<Point2D>& store, const IndexRing& outer, const std::vector<IndexRing>& holes,
                 const Polygon2D& outline, const HoleCrossingTester& tester, double tol, BridgePair& out) {
  for (std::size_t h = 0; h < holes.size(); ++h) {
    const IndexRing& hole = holes[h];
    for (std::size_t k = 0; k < hole.size(); ++k) {
      const Point2D& hk = store[hole[k]];
      std::size_t o1 = 0;
      double best = std::numeric_limits<double>::infinity();
      // o1 is the outline vertex nearest hole vertex k, the first one among equal distances.
      for (std::size_t o = 0; o < outer.size(); ++o) {
        const double d = (store[outer[o]] - hk).SquaredLength();
        if (d < best) {
          best = d;
          o1 = o;
        }
      }
      const Segment2D e(hk, store[outer[o1]], tol);
      // The first bridge must cross no ring edge and lie in the outline; otherwise the next hole
      // vertex is tried.
      if (tester.Crosses(e) || !outline.SegmentInPolygon(e, false)) continue;
      // The second bridge is sought from the hole vertices after k and the outline vertices after
      // o1, in ring order. It must also stay clear of the first bridge.
      for (std::size_t mi = 1; mi < hole.size(); ++mi) {
        const std::size_t m = (k + mi) % hole.size();
        for (std::size_t oi = 1; oi < outer.size(); ++oi) {
          const std::size_t o2 = (o1 + oi) % outer.size();
          const Segment2D d(store[hole[m]], store[outer[o2]], tol);
          if (!tester.Crosses(d) && !e.Crosses(d) && outline.SegmentInPolygon(d, false)) {
            out = {h, k, m, o1, o2};
            return true;
          }
        }
      }
    }
  }
  return false;
}

}  // namespace

EarClipStatus BridgeHolesAndTriangulate(const std::vector<Point2D>& store, IndexRing outer,
                                        std::vector<IndexRing> holes, IndexRing interior,
                                        std::vector<Triangle2D>& triangles, double tol) {
  RemoveRepeatedIndices(outer);
  std::vector<Point2D> outerPoints = RingPoints(store, outer);
  const Polygon2D outline(outerPoints, tol);
  std::vector<std::vector<Point2D>> holePoints(holes.size());
  std::size_t left = 0;
  for (std::size_t h = holes.size(); h-- > 0;) {
    if (holes[h].empty()) continue;
    holePoints[h] = RingPoints(store, holes[h]);
    // Holes the outline does not contain are dropped, and left counts the holes kept.
    if (!outline.ContainsPolygon(Polygon2D(holePoints[h], tol), false)) holes[h].clear();
    else ++left;
  }
  if (left == 0) {
    IndexRing collected;
    // Interior points inside the outline are collected back to front.
    for (std::size_t k = interior.size(); k-- > 0;)
      if (outline.Contains(store[interior[k]], true)) collected.push_back(interior[k]);
    if (!collected.empty()) return EarClipWithInteriorPoints(store, outer, collected, triangles, tol);
    return EarClipTriangulate(store, outer, triangles, tol);
  }
  const HoleCrossingTester tester{&outerPoints, &holePoints, tol};
  BridgePair b;
  // A hole that cannot be joined would otherwise be covered by the outline's
  // triangles: the region is refused instead.
  if (!FindBridges(store, outer, holes, outline, tester, tol, b)) return EarClipStatus::HoleNotBridged;
  const IndexRing& hole = holes[b.hole];
  const std::size_t no = outer.size(), nh = hole.size();
  IndexRing piece1, piece2;
  // Take four outline vertices with o1 = 1 and o2 = 3, and a hole of three with k = 0 and m = 2.
  // Then piece1 is O1 O2 O3 H2 H1 H0 and piece2 is O3 O0 O1 H0 H2, and each piece closes through
  // both bridges.
  for (std::size_t i = b.o1;; i = (i + 1) % no) {
    piece1.push_back(outer[i]);
    if (i == b.o2) break;
  }
  // The hole is walked backward, opposite to the outline's walk.
  for (std::size_t i = b.m;; i = (i + nh - 1) % nh) {
    piece1.push_back(hole[i]);
    if (i == b.k) break;
  }
  for (std::size_t i = b.o2;; i = (i + 1) % no) {
    piece2.push_back(outer[i]);
    if (i == b.o1) break;
  }
  for (std::size_t i = b.k;; i = (i + nh - 1) % nh) {
    piece2.push_back(hole[i]);
    if (i == b.m) break;
  }
  // The bridged hole is used up. The other holes go to both pieces, and each piece keeps only
  // those it contains.
  holes[b.hole].clear();
  const EarClipStatus s1 = BridgeHolesAndTriangulate(store, std::move(piece1), holes, interior, triangles, tol);
  // A hole left unbridged in the first piece ends the whole call.
  if (s1 == EarClipStatus::HoleNotBridged) return s1;
  const EarClipStatus s2 = BridgeHolesAndTriangulate(store, std::move(piece2), holes, interior, triangles, tol);
  return Worse(s1, s2);
}

std::size_t FindOrAddPoint(std::vector<Point2D>& store, const Point2D& p, double tol) {
  // The first stored point near p (PointsNear with tol) is reused. The scan is linear, so filling
  // the store takes time quadratic in its size.
  const auto it = std::find_if(store.begin(), store.end(), PointsNear(p, tol));
  if (it != store.end()) return static_cast<std::size_t>(it - store.begin());
  store.push_back(p);
  return store.size() - 1;
}

void AddPointsToStore(std::vector<Point2D>& store, const std::vector<Point2D>& points, IndexRing& list, bool reverse,
                      double tol) {
  list.clear();
  list.reserve(points.size());
  // Reading backward reverses the ring's direction. Points merged with their neighbours repeat
  // indices, which RemoveRepeatedIndices drops later.
  for (std::size_t i = 0; i < points.size(); ++i)
    list.push_back(FindOrAddPoint(store, points[reverse ? points.size() - 1 - i : i], tol));
}

EarClipStatus TriangulatePolygonWithHoles(const Polygon2D& outer, std::vector<Triangle2D>& triangles,
                                          const std::vector<std::vector<Point2D>>& holes,
                                          std::vector<Point2D>& store, const std::vector<Point2D>* interior) {
  store.clear();
  triangles.clear();
  const double tol = outer.Tolerance();
  // Fewer than three outline points, or no area, gives Degenerate, with store and triangles left
  // empty.
  const std::int16_t orientation = outer.PointCount() > 2 ? LocalOrientation(outer.Points(), tol) : 0;
  if (orientation == 0) return EarClipStatus::Degenerate;
  IndexRing ring;
  // An outline of orientation -1 is read backward, so the outline and holes passed on all share
  // one orientation.
  AddPointsToStore(store, outer.Points(), ring, orientation == -1, tol);
  std::vector<IndexRing> holeRings(holes.size());
  for (std::size_t h = 0; h < holes.size(); ++h) {
    const std::int16_t o = LocalOrientation(holes[h], tol);
    // A hole without area keeps an empty ring and is skipped later.
    if (o == 0) continue;
    AddPointsToStore(store, holes[h], holeRings[h], o == -1, tol);
    // Hole vertices on the outline's edges become outline vertices too.
    for (std::uint64_t v : holeRings[h]) {
      for (std::size_t k = 0; k < ring.size(); ++k) {
        // The loop stops once v is in the ring, whether it was shared from the start or has just
        // been inserted.
        if (std::find(ring.begin(), ring.end(), v) != ring.end()) break;
        const Point2D a = store[ring[k]];
        const Point2D b = store[ring[k == 0 ? ring.size() - 1 : k - 1]];
        // This is the edge from the previous vertex to k, so inserting at k puts v between them: v
        // on edge 2-0 of ring 0 1 2 gives v 0 1 2.
        if (Segment2D(a, b, tol).ContainsPoint(store[v])) {
          ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(k), v);
          break;
        }
      }
    }
  }
  IndexRing inner;
  if (interior != nullptr) AddPointsToStore(store, *interior, inner, false, tol);
  // Clipped in local coordinates; the triangles then refer to the store.
  const LocalCoordinates frame = LocalCoordinates::ForPoints(store);
  std::vector<Point2D> local = store;
  frame.ToLocal(local);
  std::vector<Triangle2D> work;
  const EarClipStatus status =
      BridgeHolesAndTriangulate(local, ring, holeRings, inner, work, frame.LengthToLocal(tol));
  // A refused region returns with no triangles.
  if (status == EarClipStatus::HoleNotBridged) return status;
  triangles = ToPointsOf(work, local, store, tol);
  return status;
}

std::vector<Triangle2D> Polygon2D::Triangulate() const {
  std::vector<Triangle2D> out;
  const std::size_t n = points_->size();
  if (n <= 2) return out;
  const std::int16_t o = LocalOrientation(*points_, tolerance_);
  if (o == 0) return out;
  IndexRing ring(n);
  // Reversed for orientation -1, as in TriangulatePolygonWithHoles.
  for (std::size_t i = 0; i < n; ++i) ring[i] = o == -1 ? n - 1 - i : i;
  const LocalCoordinates frame = LocalCoordinates::ForPoints(*points_);
  std::vector<Point2D> local = *points_;
  frame.ToLocal(local);
  std::vector<Triangle2D> work;
  // The status is not reported, so a partial result returns whatever was clipped.
  EarClipTriangulate(local, ring, work, frame.LengthToLocal(tolerance_));
  return ToPointsOf(work, local, *points_, tolerance_);
}

void Polygon2D::InteriorPoint(Point2D& out) const {
  const std::vector<Triangle2D> tris = Triangulate();
  if (tris.empty()) {
    // No triangles (too few points or no area) gives the default point.
    out = Point2D();
    return;
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < tris.size(); ++i)
    if (tris[i].Area() > tris[best].Area()) best = i;
  const Triangle2D& t = tris[best];
  const Point2D &a = t.A(), &b = t.B(), &c = t.C();
  const double perimeter = (a - b).Length() + (b - c).Length() + (c - a).Length();
  // This is the inradius of the largest triangle, 2 * area / perimeter.
  const double r = 2.0 * t.Area() / perimeter;
  const Point2D m = (b + c) / 2.0;
  // Steps from the midpoint of BC toward A by r. r is below the height over BC and |A − M| is at
  // least that height, so the point lies inside. For A (0,4), B (-3,0), C (3,0): area 12,
  // perimeter 16, r = 1.5, giving (0, 1.5).
  out = m + (a - m).Normalized() * r;
}
