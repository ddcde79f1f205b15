// Coons side balancing on blocked edges (d4MeshPrep members).
#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/PointPredicates.h"
#include "mesh/pipeline/BoundaryNodeLists.h"
#include "mesh/pipeline/MeshPrep.h"
#include "mesh/pipeline/StaticCallbacks.h"
#include "mesh/engines/MeshLog.h"
#include "mesh/engines/MeshPipelineState.h"
#include "modeller/kernel/ModContour.h"

namespace {

// Reorders three sides as the variants ask: with flag or an index, the side
// index names moves first (without an index the longest ends up second);
// otherwise the side whose length differs most from the others moves first.
void ArrangeTriangleSides(std::vector<std::int32_t>& s1, std::vector<std::int32_t>& s2,
                          std::vector<std::int32_t>& s3, std::int32_t flag, std::int32_t index) {
  const double l1 = NodeListLength2D(s1), l2 = NodeListLength2D(s2), l3 = NodeListLength2D(s3);
  auto rotateToThird = [&] {  // (S3, S1, S2)
    std::swap(s1, s3);  // s1 = S3, s3 = S1
    std::swap(s2, s3);  // s2 = S1, s3 = S2
  };
  auto rotateToSecond = [&] {  // (S2, S3, S1)
    std::swap(s1, s2);  // s1 = S2, s2 = S1
    std::swap(s2, s3);  // s2 = S3, s3 = S1
  };
  // With index 2, S3 comes first; with index 1, S2 does; with index 0 nothing moves. With no
  // index, a strictly longest S1 or S3 is rotated into second place, a longest S2 is already
  // there, and ties leave the order alone.
  if (flag != 0 || index >= 0) {
    if (index == 2 || (index < 0 && l1 > l2 && l1 > l3))
      rotateToThird();
    else if (index == 1 || (index < 0 && l3 > l1 && l3 > l2))
      rotateToSecond();
    return;
  }
  // The odd side is the one whose two differences both beat the third. For l1 10, l2 4 and l3 9
  // the differences are 6, 5 and 1, so the order becomes S2, S3, S1. With no strict winner S1
  // stays first.
  const double d12 = std::fabs(l1 - l2), d23 = std::fabs(l2 - l3), d13 = std::fabs(l1 - l3);
  if (d23 > d13 && d12 > d13)
    rotateToSecond();
  else if (d23 > d12 && d13 > d12)
    rotateToThird();
}

bool ReadNode(std::int32_t node, Point3D& p) { return StaticGetNode(node, &p.x, &p.y, &p.z) == 0; }

}  // namespace

// Matches interior node counts of side pairs by Coons variant and always answers 1. Given
// divisions (divisionsV above 0) set the targets, else -1 only asks the pair to match. Variant 1
// arranges by index or length, then shares variant 0's three pairwise checks, whose target holds
// only with an index. Variant 2 arranges by odd length and matches S2 with S3. Variants 3 and 4
// match opposite sides, the flag choosing which count goes to which pair.
std::int32_t d4MeshPrep::BalanceCoonsSides(const std::vector<std::int32_t>& full,
                                           const std::vector<DefNodeDataset>& segments, std::vector<std::int32_t>& s1,
                                           std::vector<std::int32_t>& s2, std::vector<std::int32_t>& s3,
                                           std::vector<std::int32_t>& s4, std::int32_t flag, std::int32_t index) {
  const bool given = options.divisionsV > 0;
  const std::int32_t d1 = given ? options.divisionsU : -1;
  const std::int32_t d2 = given ? options.divisionsV : -1;
  switch (options.coonsVariant) {
    case 1:
      ArrangeTriangleSides(s1, s2, s3, 1, index);
      [[fallthrough]];
    case 0: {
      const std::int32_t target = index >= 0 ? d1 : -1;
      CheckCoonsOnBlockedEdges(full, segments, s1, s2, target);
      CheckCoonsOnBlockedEdges(full, segments, s1, s3, target);
      CheckCoonsOnBlockedEdges(full, segments, s2, s3, target);
      break;
    }
    case 2:
      ArrangeTriangleSides(s1, s2, s3, 0, index);
      CheckCoonsOnBlockedEdges(full, segments, s2, s3, d2);
      break;
    case 3:
    case 4:
      CheckCoonsOnBlockedEdges(full, segments, s1, s3, flag != 0 ? d1 : d2);
      CheckCoonsOnBlockedEdges(full, segments, s2, s4, flag != 0 ? d2 : d1);
      break;
    default:
      break;
  }
  return 1;
}

// First raises the poorer side, then lowers the richer one, then, when allowed, overrides blocked
// segments. It answers 1 whatever the outcome; a mismatch that survives is logged and, for a
// coarse planar contour with an owner, added to the owner's failure state.
std::int32_t d4MeshPrep::CheckCoonsOnBlockedEdges(const std::vector<std::int32_t>& full,
                                                  const std::vector<DefNodeDataset>& segments,
                                                  std::vector<std::int32_t>& a, std::vector<std::int32_t>& b,
                                                  std::int32_t target) {
  auto count = [](const std::vector<std::int32_t>& s) { return SideInteriorNodeCount(s.empty() ? nullptr : s.data()); };
  std::int32_t nA = count(a), nB = count(b);
  // t is target minus 1, so a target of -1 or 0 asks nothing. Insisting also lowers a side: with t
  // 5, nA 3 and nB 7, dA is 2 and dB is -2.
  const std::int32_t t = target - 1;
  std::int32_t dA = 0, dB = 0;
  auto wanted = [&](bool insist) {
    dA = dB = 0;
    if (t < 0) return;
    if (nA < t || insist) dA = t - nA;
    if (nB < t || insist) dB = t - nB;
  };
  wanted(insistOnCoons != 0);
  {
    // Each side is sent to the other's count plus the other's shortfall. With t 5, nA 3 and nB 4,
    // dA is 2 and dB is 1, so both go to 5.
    const std::int32_t na = nA, nb = nB, da = dA, db = dB;
    if (na < nb || da != 0) RedistributeSideDivisions(full, segments, a, nb + db, false);
    if (nb < na || db != 0) RedistributeSideDivisions(full, segments, b, na + da, false);
  }
  // Blocked segments take no change, so redistribution can fall short; the counts are read again
  // before the lowering pass.
  nA = count(a);
  nB = count(b);
  wanted(insistOnCoons != 0);
  if (nA != nB) {
    const std::int32_t na = nA, nb = nB, da = dA, db = dB;
    if (na > nb || da != 0) RedistributeSideDivisions(full, segments, a, nb + db, false);
    if (nb > na || db != 0) RedistributeSideDivisions(full, segments, b, na + da, false);
  }
  nA = count(a);
  nB = count(b);
  if (nA != nB) MESH_Log::AddFormatted(MESH_LOG_WARNING, "%s", "Coons not allowed (blocked edges)");
  // Each side is saved in forcedSideLists as it was before its forced change, for
  // SnapNodesOnForcedSides; the forced call ignores blocking.
  if (nA != nB && forceCoonsOnBlockedEdges != 0) {
    MESH_Log::AddFormatted(MESH_LOG_WARNING, "%s", "Forcing Coons on blocked edges");
    wanted(false);
    const std::int32_t na = nA, nb = nB, da = dA, db = dB;
    if (na < nb || da != 0) {
      forcedSideLists.push_back(a);
      RedistributeSideDivisions(full, segments, a, nb + db, true);
    }
    if (nb < na || db != 0) {
      forcedSideLists.push_back(b);
      RedistributeSideDivisions(full, segments, b, na + da, true);
    }
    nA = count(a);
    nB = count(b);
  }
  if (nA != nB && IsPlanarWithCoarseTolerance(nullptr) && owner != nullptr)
    owner->SetFailureState(owner->GetFailureState() + 1);
  return 1;
}

// Shifts the side's interior count by count minus its present count, one node at a time, and
// writes the result as (-2, k) pairs. It answers 1 even when blocked or zero-length segments leave
// part of the change undone.
std::int32_t d4MeshPrep::RedistributeSideDivisions(const std::vector<std::int32_t>& full,
                                                   const std::vector<DefNodeDataset>& segments,
                                                   std::vector<std::int32_t>& side, std::int32_t count, bool force) {
  std::int32_t k = count - SideInteriorNodeCount(side.empty() ? nullptr : side.data());
  if (k == 0) return 1;

  struct Record {
    double length = 0.0;
    std::int32_t n = 0;
    std::int32_t delta = 0;
    std::size_t at = 0;  // position of the record's node in side
  };
  // Side items before the terminator.
  std::size_t end = 0;
  while (end < side.size() && side[end] != 0) ++end;
  std::size_t lastNode = end;
  for (std::size_t i = 0; i < end; ++i)
    if (side[i] > 0) lastNode = i;

  // A segment is blocked when both of its ends lie on one segment of full whose record has
  // division mode 2. full wraps back to its first item. Forcing or skipSync turns the test off.
  auto blocked = [&](std::int32_t p, std::int32_t q) {
    if (force || options.skipSync != 0 || p <= 0 || q <= 0) return false;
    Point3D pp, pq;
    if (!ReadNode(p, pp) || !ReadNode(q, pq)) return false;
    for (std::size_t i = 0; i < full.size(); ++i) {
      const std::int32_t u = full[i];
      std::int32_t v = i + 1 < full.size() ? full[i + 1] : 0;
      if (v == 0 && !full.empty()) v = full[0];
      if (u <= 0 || v <= 0) continue;
      if (i >= segments.size() || segments[i].divisionMode != 2) continue;
      Point3D fu, fv;
      if (!ReadNode(u, fu) || !ReadNode(v, fv)) continue;
      if (PointOnSegmentBoxed(fu, fv, pp, 0) != 0 && PointOnSegmentBoxed(fu, fv, pq, 0) != 0) return true;
    }
    return false;
  };

  std::vector<Record> records;
  // total starts 1000 above the summed lengths, so it exceeds every piece and bounds the first
  // shortest-piece search.
  double total = 1000.0;
  for (std::size_t i = 0; i < lastNode; ++i) {
    // A -2 reached here gets placeholder records with n -1 for it and its count, and both later
    // passes skip them.
    if (side[i] == -2) {
      records.push_back({0.0, -1, 0, i});
      records.push_back({0.0, -1, 0, i + 1});
      ++i;
      continue;
    }
    if (side[i] <= 0) continue;
    Record r;
    r.at = i;
    std::size_t next = i + 1;
    if (next < end && side[next] == -2) {
      r.n = next + 1 < end ? side[next + 1] : 0;
      next += 2;
    }
    const std::int32_t q = next < side.size() ? side[next] : 0;
    // Blocked segments get n -2, leaving them out of the search and out of total; an unreadable
    // end gives length 0.
    if (blocked(side[i], q)) {
      r.n = -2;
    } else {
      Point3D a, b;
      if (ReadNode(side[i], a) && ReadNode(q, b)) r.length = a.Distance(b);
      total += r.length;
    }
    records.push_back(r);
  }

  auto piece = [](const Record& r) {
    const std::int32_t m = r.n + r.delta;
    return m > 0 ? r.length / static_cast<double>(m + 1) : r.length;
  };
  // Each step adds a node to the segment with the longest piece, or removes one from the shortest
  // piece still holding nodes; ties go to the first. A step with no usable segment is lost. With
  // lengths 10 and 4 and k 2, the first segment wins twice (10, then 5 against 4).
  while (k != 0) {
    double best = k > 0 ? -1.0 : total;
    Record* chosen = nullptr;
    for (Record& r : records) {
      if (r.n < 0) continue;
      const double v = piece(r);
      if (k > 0 && v > best) {
        best = v;
        chosen = &r;
      } else if (k < 0 && r.n + r.delta > 0 && v < best) {
        best = v;
        chosen = &r;
      }
    }
    if (chosen != nullptr && best > 0.0) chosen->delta += k > 0 ? 1 : -1;
    k += k > 0 ? -1 : 1;
  }

  // Writing from the back keeps unwritten positions valid across inserts. An existing pair takes
  // its new count, which may be 0. A removal needs a count above 0, so a segment without a pair
  // only ever gains one.
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (it->delta == 0 || it->n < 0) continue;
    const std::size_t at = it->at;
    if (at + 2 < side.size() && side[at + 1] == -2) {
      side[at + 2] = it->n + it->delta;
    } else if (it->delta > 0) {
      const std::int32_t pair[2] = {-2, it->delta};
      side.insert(side.begin() + static_cast<std::ptrdiff_t>(at + 1), pair, pair + 2);
    }
  }
  return 1;
}

// Moves each contour node lying strictly inside a segment of a forced side onto the nearest of its
// division points, using the counts from before forcing. With n 2 from (0,0,0) to (3,0,0), the
// points lie at x 0, 1, 2 and 3, so a node at x 1.4 goes to x 1.
void d4MeshPrep::SnapNodesOnForcedSides() {
  ModContour* c = owner != nullptr ? owner->contour : nullptr;
  if (c == nullptr) return;
  auto position = [&](std::int32_t node, Point3D& p) {
    if (node < 1 || static_cast<std::size_t>(node) > c->nodes.size()) return false;
    p = c->nodes[static_cast<std::size_t>(node - 1)].position;
    return true;
  };
  bool moved = false;
  for (const std::vector<std::int32_t>& side : forcedSideLists) {
    // Segments: a node, its optional division pair, the next node.
    for (std::size_t i = 0, next = 0; i < side.size() && side[i] > 0; i = next) {
      std::int32_t n = 0;
      next = i + 1;
      if (next < side.size() && side[next] == -2) {
        n = next + 1 < side.size() ? side[next + 1] : 0;
        next += 2;
      }
      if (next >= side.size() || side[next] <= 0) break;
      Point3D q, r;
      if (!position(side[i], q) || !position(side[next], r)) continue;
      std::vector<Point3D> points;
      for (std::int32_t j = 0; j <= n + 1; ++j)
        points.push_back(q + (static_cast<double>(j) / static_cast<double>(n + 1)) * (r - q));
      for (ModContourNode& node : c->nodes) {
        if (PointOnSegmentBoxed(q, r, node.position, 1) == 0) continue;
        double best = std::numeric_limits<double>::infinity();
        const Point3D* nearest = nullptr;
        for (const Point3D& p : points) {
          const double d = p.Distance(node.position);
          if (d < best) {
            best = d;
            nearest = &p;
          }
        }
        if (nearest != nullptr) {
          node.position = *nearest;
          moved = true;
        }
      }
    }
  }
  if (!moved) return;
  if (c->nodeIndex != nullptr) {
    c->nodeIndex.reset();
    c->nodeFinder.reset();
  }
  MeshPipeline().nodeCache.clear();  // positions read before the move are stale
}
