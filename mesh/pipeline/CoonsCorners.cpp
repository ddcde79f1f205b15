/*
 * Picks n corner nodes, 3 or 4 in the entries, on a closed node loop. The angle at each loop node
 * is measured in a local frame through the node and its two neighbours, and optionally also after
 * flattening onto z 0. The nodes with the smallest angle keys are the starting candidates. The
 * Coons search keeps the n smallest and grades them by how near to π the other nodes stay; the
 * spread search adds nodes of nearly equal angle and thins them by spacing. Both searches first
 * use corners predefined on the contour, and the entries zero their outputs before delegating.
 */
#include "mesh/pipeline/CoonsCorners.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <utility>

#include "geometry/LocalFrame3D.h"
#include "geometry/ScalarHelpers.h"
#include "mesh/pipeline/MeshPrep.h"
#include "mesh/pipeline/StaticCallbacks.h"
#include "modeller/kernel/ModContour.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Number of nodes before the loop's 0 (or its end).
std::size_t LoopNodeCount(const std::vector<std::int32_t>& loop) {
  const auto end = std::find(loop.begin(), loop.end(), 0);
  return static_cast<std::size_t>(end - loop.begin());
}

bool Contains(const std::vector<std::int32_t>& positions, std::size_t j) {
  return std::find(positions.begin(), positions.end(), static_cast<std::int32_t>(j)) != positions.end();
}

// Step 2 of both searches. Answers 1 when every predefined corner was added
// (the search is done), 0 when the set has another count (the search fails),
// and -1 to go on (no set, or an add that failed).
int UsePredefinedCorners(ModContour* contour, std::int16_t n, std::vector<std::int32_t>& corners,
                         std::int32_t* usedPredefined) {
  // Corners are contour input node indices; each position becomes a node of kind 2. A failed add
  // leaves the nodes already appended in corners.
  const std::int16_t c = contour != nullptr ? contour->GetCornerCount() : 0;
  if (c == 0) return -1;
  if (c != n) return 0;
  for (std::int16_t k = 0; k < c; ++k) {
    const Point3D p = contour->GetInputNode(contour->corners[static_cast<std::size_t>(k)]).position;
    const std::int32_t node = StaticAddNode(p.x, p.y, p.z, 2);
    if (node == 0) return -1;
    corners.push_back(node);
  }
  if (usedPredefined != nullptr) *usedPredefined = 1;
  return 1;
}

// Thins the candidates (ascending loop positions) to `keep` by removing, one
// at a time, the candidate whose two neighbouring candidates (cyclically) lie
// closest together in the normalized plane. A gap with an unreadable node is
// not measured. Ties go to the earlier candidate, except that the first
// candidate ranks last (the scan runs second, third, ..., last, first); a gap
// that is not a number is taken only when it is the first measured in that
// order. Each removal changes the gaps of the two neighbours only, so the
// measured gaps are kept ordered: n log n. False (candidates unspecified)
// when no gap can be measured.
bool ThinCandidates(const std::vector<std::int32_t>& loop, std::size_t keep, std::vector<std::int32_t>& candidates) {
  const std::size_t m = candidates.size();
  if (m <= keep) return true;
  // Items mirror candidates by index. prev and next link the alive ones in a ring, and gap is the
  // distance between an item's two neighbours.
  struct Item {
    double x = 0.0, y = 0.0;
    bool readable = false;
    double gap = 0.0;
    bool measured = false;
    std::size_t prev = 0, next = 0;
    bool alive = true;
  };
  std::vector<Item> items(m);
  for (std::size_t i = 0; i < m; ++i) {
    Item& it = items[i];
    it.readable = StaticGetNodeNormalized(loop[static_cast<std::size_t>(candidates[i])], &it.x, &it.y) == 0;
    it.prev = (i + m - 1) % m;
    it.next = (i + 1) % m;
  }
  std::set<std::pair<double, std::size_t>> byGap;  // measured gaps that are numbers, then index
  std::set<std::size_t> measured;                  // every measured index
  // drop must run before neighbours change, since byGap is keyed by the old gap.
  const auto drop = [&](std::size_t i) {
    Item& it = items[i];
    if (!it.measured) return;
    measured.erase(i);
    if (!std::isnan(it.gap)) byGap.erase({it.gap, i});
    it.measured = false;
  };
  const auto measure = [&](std::size_t i) {
    Item& it = items[i];
    const Item& p = items[it.prev];
    const Item& q = items[it.next];
    if (!p.readable || !q.readable) return;
    it.gap = std::hypot(q.x - p.x, q.y - p.y);
    it.measured = true;
    measured.insert(i);
    if (!std::isnan(it.gap)) byGap.insert({it.gap, i});
  };
  for (std::size_t i = 0; i < m; ++i) measure(i);

  std::size_t head = 0;  // the alive candidate of smallest position
  for (std::size_t alive = m; alive > keep; --alive) {
    if (measured.empty()) return false;
    // The first measured in scan order: the smallest index other than head,
    // else head.
    auto first = measured.begin();
    if (*first == head) ++first;
    const std::size_t firstMeasured = first != measured.end() ? *first : head;
    std::size_t worst = firstMeasured;
    // A gap that is not a number wins only when it comes first in scan order; otherwise the
    // smallest gap wins, and head yields to an equal one. Four candidates on a unit square all
    // have gap √2, so index 1, not head 0, goes.
    if (!std::isnan(items[firstMeasured].gap)) {
      auto top = byGap.begin();
      worst = top->second;
      if (worst == head) {
        const auto second = std::next(top);
        if (second != byGap.end() && second->first == top->first) worst = second->second;
      }
    }
    // The ring closes over the removed item, and its neighbours are measured again unless keep is
    // reached; w.next equals w.prev when two remain.
    Item& w = items[worst];
    drop(worst);
    drop(w.prev);
    drop(w.next);
    items[w.prev].next = w.next;
    items[w.next].prev = w.prev;
    w.alive = false;
    if (worst == head) head = w.next;
    if (alive - 1 > keep) {
      measure(w.prev);
      if (w.next != w.prev) measure(w.next);
    }
  }
  std::vector<std::int32_t> kept;
  kept.reserve(keep);
  for (std::size_t i = 0; i < m; ++i)
    if (items[i].alive) kept.push_back(candidates[i]);
  candidates = std::move(kept);
  return true;
}

}  // namespace

// The angle at q from p to r, folded by one 2π step into 0..2π. The frame is built from q, p and q
// + (dy, -dx), a point off line pq at right angles. The answer is -1 when that frame is not valid.
double PlanarNodeAngle(const Point2D& p, const Point2D& q, const Point2D& r) {
  const double dx = q.x - p.x, dy = q.y - p.y;
  const Point3D o(q.x, q.y, 0.0);
  const LocalFrame3D frame(o, Point3D(p.x, p.y, 0.0), Point3D(q.x + dy, q.y - dx, 0.0), 1e-10);
  if (!frame.IsValid()) return -1.0;
  const Point3D l = frame.ToLocal(Point3D(r.x, r.y, 0.0));
  double a = 2.0 * kPi - SignedAtan2(l.y, l.x);
  if (a < 0.0) a += 2.0 * kPi;
  if (a > 2.0 * kPi) a -= 2.0 * kPi;
  return a;
}

// Points that give no valid frame count as π, a straight node. Otherwise the points are measured
// in the frame's plane, where PlanarNodeAngle can still answer -1.
double SpatialNodeAngle(const Point3D& a, const Point3D& b, const Point3D& c) {
  const LocalFrame3D frame(a, b, c, 1e-10);
  if (!frame.IsValid()) return kPi;
  const Point3D la = frame.ToLocal(a), lb = frame.ToLocal(b), lc = frame.ToLocal(c);
  return PlanarNodeAngle(Point2D(la.x, la.y), Point2D(lb.x, lb.y), Point2D(lc.x, lc.y));
}

// -1 when a node cannot be read; projected flattens all three to z 0 first.
double NodeAngle(std::int32_t a, std::int32_t b, std::int32_t c, bool projected) {
  Point3D p[3];
  const std::int32_t nodes[3] = {a, b, c};
  for (int k = 0; k < 3; ++k)
    if (StaticGetNode(nodes[k], &p[k].x, &p[k].y, &p[k].z) != 0) return -1.0;
  if (projected)
    for (Point3D& q : p) q.z = 0.0;
  return SpatialNodeAngle(p[0], p[1], p[2]);
}

// Appends one angle per node, measured from the previous node to the next with the loop closing.
// Position 0 is reserved with -1 and filled last, once the final node is known. For a, b, c, 0 the
// angles are at a (c, a, b), b (a, b, c) and c (b, c, a). A loop under 3 nodes or 4 items answers
// 0 and appends nothing.
std::int32_t ComputeLoopAngles(const std::vector<std::int32_t>& loop, std::vector<double>& spatial,
                               std::vector<double>* projectedList, bool projected) {
  if (loop.size() < 4) return 0;
  const std::size_t k = LoopNodeCount(loop);
  if (k < 3) return 0;
  const bool both = projectedList != nullptr && projected;
  const std::size_t base = spatial.size();
  const std::size_t baseP = both ? projectedList->size() : 0;
  auto add = [&](std::size_t prev, std::size_t at, std::size_t next) {
    spatial.push_back(NodeAngle(loop[prev], loop[at], loop[next], false));
    if (both) projectedList->push_back(NodeAngle(loop[prev], loop[at], loop[next], true));
  };
  spatial.push_back(-1.0);
  if (both) projectedList->push_back(-1.0);
  for (std::size_t i = 1; i + 1 < k; ++i) add(i - 1, i, i + 1);
  add(k - 2, k - 1, 0);
  spatial[base] = NodeAngle(loop[k - 1], loop[0], loop[1], false);
  if (both) (*projectedList)[baseP] = NodeAngle(loop[k - 1], loop[0], loop[1], true);
  return 1;
}

// The key is the spatial angle plus the projected one when that list holds the position.
bool AngleKeyGreater(const std::vector<double>& spatial, const std::vector<double>* projectedList, std::int32_t i,
                     std::int32_t j) {
  auto key = [&](std::int32_t p) {
    const auto u = static_cast<std::size_t>(p);
    double v = spatial[u];
    if (projectedList != nullptr && u < projectedList->size()) v += (*projectedList)[u];
    return v;
  };
  return key(i) > key(j);
}

// Fills n appended slots with the positions of the smallest keys, ascending, by insertion. Equal
// keys keep the earlier position first, and slots stay -1 when there are fewer than n angles. With
// keys 3, 1, 2 and n 2, the slots end as 1, 2.
std::int32_t SelectSharpestNodes(const std::vector<double>& spatial, const std::vector<double>* projectedList,
                                 std::int16_t n, std::vector<std::int32_t>& out) {
  if (n <= 0) return 1;
  const std::size_t base = out.size();
  out.insert(out.end(), static_cast<std::size_t>(n), -1);
  for (std::size_t j = 0; j < spatial.size(); ++j) {
    for (std::size_t s = 0; s < static_cast<std::size_t>(n); ++s) {
      const std::int32_t held = out[base + s];
      if (held >= 0 && !AngleKeyGreater(spatial, projectedList, held, static_cast<std::int32_t>(j))) continue;
      for (std::size_t t = static_cast<std::size_t>(n) - 1; t > s; --t) out[base + t] = out[base + t - 1];
      out[base + s] = static_cast<std::int32_t>(j);
      break;
    }
  }
  return 1;
}

// Averages mean and maximum and answers 1 minus that over scale, using π/4 for a scale that is not
// positive. For 0.1 and 0.3 the average is 0.25, giving about 0.68; an empty list answers 1.
double DeviationQuality(const std::vector<double>& list, double scale) {
  if (list.empty()) return 1.0;
  double sum = 0.0, maximum = 0.0;
  for (const double v : list) {
    sum += v;
    maximum = std::max(maximum, v);
  }
  const double m = (sum / static_cast<double>(list.size()) + maximum) / 2.0;
  if (!(scale > 0.0)) scale = kPi / 4.0;
  return 1.0 - m / scale;
}

// Answers the quality of the n smallest-angle nodes as corners, 0 on failure, and appends them in
// loop order. A loop of exactly n nodes takes all of them with quality 1 unless even weighting is
// on.
double FindCoonsCorners(ModContour* contour, std::int16_t n, const std::vector<std::int32_t>& loop,
                        std::vector<std::int32_t>& corners, std::int32_t evenWeight, bool projected,
                        std::int32_t* usedPredefined) {
  if (usedPredefined != nullptr) *usedPredefined = 0;
  if (n <= 0 || static_cast<std::size_t>(n) >= loop.size()) return 0.0;
  const int predefined = UsePredefinedCorners(contour, n, corners, usedPredefined);
  if (predefined >= 0) return predefined;

  if (static_cast<std::size_t>(n) == loop.size() - 1 && evenWeight == 0) {
    for (const std::int32_t v : loop)
      if (v != 0) corners.push_back(v);
    return 1.0;
  }
  std::vector<double> spatial, projectedList;
  if (ComputeLoopAngles(loop, spatial, projected ? &projectedList : nullptr, projected) == 0) return 0.0;
  std::vector<std::int32_t> chosen;
  SelectSharpestNodes(spatial, projected ? &projectedList : nullptr, n, chosen);
  if (std::find(chosen.begin(), chosen.end(), -1) != chosen.end()) return 0.0;

  double sum = 0.0;
  for (const std::int32_t p : chosen) sum += spatial[static_cast<std::size_t>(p)];
  // The chosen angles must sum below 1.55 (n - 2) π, about 4.87 for n 3; a sum that is not a
  // number fails too.
  if (!(sum < 1.55 * (n - 2) * kPi)) return 0.0;

  std::vector<double> deviations;
  // Collection stops at the first chosen node within 0.1π of π, so nodes after it are not counted.
  for (std::size_t j = 0; j < spatial.size(); ++j) {
    const double d = std::fabs(spatial[j] - kPi);
    if (Contains(chosen, j)) {
      if (d < 0.1 * kPi) break;
      continue;
    }
    deviations.push_back(d);
  }
  double q = DeviationQuality(deviations, -1.0);
  // An average past π/4 is graded against π and scaled by 0.75; π/2 gives 0.375.
  if (q < 0.0) q = 0.75 * DeviationQuality(deviations, kPi);

  if (evenWeight != 0) {
    // Each corner is compared with the regular polygon's angle, π/2 for n 4. The quality is scaled
    // by 1 minus the mean relative gap, so corners averaging π/4 off halve it.
    const double ideal = (n - 2) * kPi / n;
    double e = 0.0;
    for (const std::int32_t p : chosen) e += std::fabs(spatial[static_cast<std::size_t>(p)] - ideal);
    e /= static_cast<double>(chosen.size());
    q *= 1.0 - e / ideal;
  }
  for (std::size_t j = 0; j < loop.size(); ++j)
    if (loop[j] != 0 && Contains(chosen, j)) corners.push_back(loop[j]);
  return q;
}

// Answers 1 and appends the thinned corners in loop order, or 0 when no angles can be made or
// thinning fails. Angles passed in are used as given.
std::int32_t FindSpreadCorners(ModContour* contour, std::int16_t n, const std::vector<std::int32_t>& loop,
                               std::vector<std::int32_t>& corners, const std::vector<double>* spatialIn,
                               const std::vector<double>* projectedIn, bool projected,
                               std::int32_t* usedPredefined) {
  if (usedPredefined != nullptr) *usedPredefined = 0;
  if (n <= 0 || static_cast<std::size_t>(n) >= loop.size()) return 0;
  const int predefined = UsePredefinedCorners(contour, n, corners, usedPredefined);
  if (predefined >= 0) return predefined;

  std::vector<double> spatialOwn, projectedOwn;
  const std::vector<double>* spatial = spatialIn;
  const std::vector<double>* projectedList = projectedIn;
  if (spatial == nullptr) {
    if (ComputeLoopAngles(loop, spatialOwn, projected ? &projectedOwn : nullptr, projected) == 0) return 0;
    spatial = &spatialOwn;
    projectedList = projected ? &projectedOwn : nullptr;
  }
  std::vector<std::int32_t> chosen;
  SelectSharpestNodes(*spatial, projectedList, n, chosen);
  chosen.erase(std::remove(chosen.begin(), chosen.end(), -1), chosen.end());

  // Adds every other node whose angle lies within 0.1π of a chosen one's, sorted by position for
  // thinning. Fewer than n candidates pass through unthinned.
  std::vector<std::int32_t> candidates = chosen;
  for (std::size_t j = 0; j < spatial->size(); ++j) {
    if (Contains(chosen, j)) continue;
    for (const std::int32_t r : chosen)
      if (std::fabs((*spatial)[j] - (*spatial)[static_cast<std::size_t>(r)]) < 0.1 * kPi) {
        candidates.push_back(static_cast<std::int32_t>(j));
        break;
      }
  }
  std::sort(candidates.begin(), candidates.end());

  if (!ThinCandidates(loop, static_cast<std::size_t>(n), candidates)) return 0;
  for (const std::int32_t p : candidates) corners.push_back(loop[static_cast<std::size_t>(p)]);
  return 1;
}

// Computes the angles once for FindSpreadCorners; the quality is 1 or 0.
double SpreadCornersQuality(ModContour* contour, std::int16_t n, const std::vector<std::int32_t>& loop,
                            std::vector<std::int32_t>& corners, bool projected, std::int32_t* usedPredefined) {
  if (n <= 0 || static_cast<std::size_t>(n) >= loop.size()) return 0.0;
  std::vector<double> spatial, projectedList;
  if (ComputeLoopAngles(loop, spatial, projected ? &projectedList : nullptr, projected) == 0) return 0.0;
  return FindSpreadCorners(contour, n, loop, corners, &spatial, projected ? &projectedList : nullptr, projected,
                           usedPredefined) != 0
             ? 1.0
             : 0.0;
}

namespace {

void CopyCorners(const std::vector<std::int32_t>& corners, std::int16_t n, std::int32_t* c1, std::int32_t* c2,
                 std::int32_t* c3, std::int32_t* c4) {
  // Outputs are written only when at least n corners exist; c4 is written only for n 4.
  if (corners.size() < static_cast<std::size_t>(n)) return;
  if (c1 != nullptr) *c1 = corners[0];
  if (c2 != nullptr) *c2 = corners[1];
  if (c3 != nullptr) *c3 = corners[2];
  if (n == 4 && c4 != nullptr) *c4 = corners[3];
}

void ZeroCorners(std::int32_t* c1, std::int32_t* c2, std::int32_t* c3, std::int32_t* c4) {
  for (std::int32_t* c : {c1, c2, c3, c4})
    if (c != nullptr) *c = 0;
}

}  // namespace

double FindConvexCorners(d4MeshPrep* /*prep*/, ModContour* contour, std::int16_t n,
                         const std::vector<std::int32_t>& loop, std::int32_t* c1, std::int32_t* c2, std::int32_t* c3,
                         std::int32_t* c4, bool projected, std::int32_t* usedPredefined) {
  // Both wrappers zero all four outputs first and accept only 3 or 4 corners.
  ZeroCorners(c1, c2, c3, c4);
  if (n < 3 || n > 4) return 0.0;
  std::vector<std::int32_t> corners;
  const double q = SpreadCornersQuality(contour, n, loop, corners, projected, usedPredefined);
  CopyCorners(corners, n, c1, c2, c3, c4);
  return q;
}

std::int32_t FindSpreadCornersDirect(d4MeshPrep* /*prep*/, ModContour* contour, std::int16_t n,
                                     const std::vector<std::int32_t>& loop, std::int32_t* c1, std::int32_t* c2,
                                     std::int32_t* c3, std::int32_t* c4, bool projected,
                                     std::int32_t* usedPredefined) {
  ZeroCorners(c1, c2, c3, c4);
  if (n < 3 || n > 4) return 0;
  std::vector<std::int32_t> corners;
  const std::int32_t r = FindSpreadCorners(contour, n, loop, corners, nullptr, nullptr, projected, usedPredefined);
  CopyCorners(corners, n, c1, c2, c3, c4);
  return r;
}

// ---- d4MeshPrep entries ------------------------------------------------------------

namespace {

// Fills the first n outputs only when exactly n corners come back; the quality is returned either
// way.
double FindExactCorners(ModContour* contour, std::int16_t n, std::int32_t evenWeight,
                        const std::vector<std::int32_t>& loop, std::int32_t* const* out, bool projected,
                        std::int32_t* usedPredefined) {
  for (std::int16_t k = 0; k < n; ++k)
    if (out[k] != nullptr) *out[k] = 0;
  std::vector<std::int32_t> corners;
  const double q = FindCoonsCorners(contour, n, loop, corners, evenWeight, projected, usedPredefined);
  if (corners.size() == static_cast<std::size_t>(n))
    for (std::int16_t k = 0; k < n; ++k)
      if (out[k] != nullptr) *out[k] = corners[static_cast<std::size_t>(k)];
  return q;
}

}  // namespace

// owner is dereferenced, so it must be set.
double d4MeshPrep::FindTriangleCorners(const std::vector<std::int32_t>& loop, std::int32_t* c1, std::int32_t* c2,
                                       std::int32_t* c3, bool projected, std::int32_t* usedPredefined) {
  std::int32_t* const out[3] = {c1, c2, c3};
  return FindExactCorners(owner->contour, 3, 0, loop, out, projected, usedPredefined);
}

double d4MeshPrep::FindQuadCorners(const std::vector<std::int32_t>& loop, std::int32_t* c1, std::int32_t* c2,
                                   std::int32_t* c3, std::int32_t* c4, bool projected, std::int32_t* usedPredefined) {
  std::int32_t* const out[4] = {c1, c2, c3, c4};
  return FindExactCorners(owner->contour, 4, 0, loop, out, projected, usedPredefined);
}

// Even weighting grades the four corners against right angles.
double d4MeshPrep::FindRectangleCorners(const std::vector<std::int32_t>& loop, std::int32_t* c1, std::int32_t* c2,
                                        std::int32_t* c3, std::int32_t* c4, bool projected,
                                        std::int32_t* usedPredefined) {
  std::int32_t* const out[4] = {c1, c2, c3, c4};
  return FindExactCorners(owner->contour, 4, 1, loop, out, projected, usedPredefined);
}
