// Ring node placement: for every ring of the schedule, how the ring lies
// against the contours, then equally spaced candidates on the whole ring or
// on its arcs inside the region, each kept only when no stored node and no
// constraint segment lies within 0.6 x its spacing.

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "geometry/PointPredicates.h"
#include "mesh/engines/EngineCodes.h"
#include "mesh/engines/EngineState.h"
#include "mesh/engines/GradedRun.h"
#include "mesh/engines/SegmentLists.h"

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr std::int16_t kBad = CodeValue(GradedCode::kBadInput);
constexpr std::int16_t kInconsistent = CodeValue(GradedCode::kInconsistent);
constexpr double kProximityFactor = 0.6;
}  // namespace

// Every step is classified first, then nodes are placed ring by ring in schedule order: a full
// circle for class 0, arcs inside the region for class 1, and nothing for class 2.
std::int16_t GradedRun::PlaceRingNodes() {
  if (const std::int16_t code = GradedCancelled()) return code;
  if (const std::int16_t code = ClassifyRings()) return code;
  for (std::int32_t n = 1; n <= static_cast<std::int32_t>(schedule.size()); ++n) {
    GradedCircle circle;
    double s = 0.0;
    RingGeometry(n, &circle, &s);
    std::int16_t code = 0;
    switch (schedule[n - 1].ringClass) {
      case 0:
        code = PlaceNodesOnArcs({RingArc{0.0, kTwoPi, kTwoPi * circle.r}}, circle, s);
        break;
      case 1:
        code = PlaceClippedRing(circle, s);
        break;
      case 2:
        break;
      default:
        code = kInconsistent;
    }
    if (code != 0) return code;
  }
  return 0;
}

// A ring starts as class 0. An edge of kinds 1 to 4 makes it 2. Kinds 5, 7, 8, 10 and 13 make it 1
// and end the search. Kinds 6, 9, 11 and 12 turn a 2 into a 1.
std::int16_t GradedRun::ClassifyRings() {
  for (std::int32_t n = 1; n <= static_cast<std::int32_t>(schedule.size()); ++n) {
    GradedCircle circle;
    double s = 0.0;
    RingGeometry(n, &circle, &s);
    std::int8_t cls = 0;
    for (std::int32_t c = 0; c < contourCount && cls != 1; ++c) {
      const std::int32_t cnt = ContourCountOf(c);
      if (c >= 1) {
        // A hole wholly within the ring's disc does not make the ring cross.
        bool within = true;
        for (std::int32_t j = 0; j < cnt && within; ++j) {
          Point2D a;
          Point2D b;
          // An unreadable edge ends this check, and the loop below then returns its code.
          if (GetContourEdge(c, j, &a, &b) != 0) {
            within = false;
            break;
          }
          const std::int16_t code = ClassifySegmentCircle(a, b, circle);
          within = code >= 1 && code <= 4;
        }
        // Example: a small hole lying wholly inside a large ring does not by itself make that ring
        // a crossing one.
        if (within) continue;
      }
      for (std::int32_t j = 0; j < cnt && cls != 1; ++j) {
        Point2D a;
        Point2D b;
        if (const std::int16_t code = GetContourEdge(c, j, &a, &b)) return code;
        const std::int16_t code = ClassifySegmentCircle(a, b, circle);
        if (code >= 100) return code;
        switch (code) {
          case 1:
          case 2:
          case 3:
          case 4:
            if (cls == 0) cls = 2;
            break;
          case 5:
          case 7:
          case 8:
          case 10:
          case 13:
            cls = 1;
            break;
          default:  // 6, 9, 11, 12
            if (cls == 2) cls = 1;
        }
      }
    }
    schedule[n - 1].ringClass = cls;
  }
  return 0;
}

// Each edge is marked with how many angles it adds: one for kinds 4, 6, 7 and 10, two for kinds 2,
// 5, 8, 12 and 13, and none otherwise. The total sizes the angle array, and any failure answers
// 100.
std::int16_t GradedRun::CountRingCrossings(const GradedCircle& circle, std::vector<std::vector<std::int8_t>>& marks,
                                           std::int32_t* total) {
  *total = 0;
  marks.assign(static_cast<std::size_t>(contourCount), {});
  for (std::int32_t c = 0; c < contourCount; ++c) {
    marks[c].assign(static_cast<std::size_t>(ContourCountOf(c)), 0);
    for (std::int32_t j = 0; j < ContourCountOf(c); ++j) {
      Point2D a;
      Point2D b;
      if (GetContourEdge(c, j, &a, &b) != 0) return kBad;
      const std::int16_t code = ClassifySegmentCircle(a, b, circle);
      if (code >= 100) return kBad;
      std::int8_t mark = 0;
      switch (code) {
        case 4:
        case 6:
        case 7:
        case 10:
          mark = 1;
          break;
        case 2:
        case 5:
        case 8:
        case 12:
        case 13:
          mark = 2;
          break;
        default:  // 1, 3, 9, 11
          break;
      }
      marks[c][j] = mark;
      *total += mark;
    }
  }
  return 0;
}

// The angles arrive sorted. Arcs inside the region alternate with arcs outside it, and the
// wrap-around arc's midpoint, tested against the contours, decides which set is taken.
std::int16_t GradedRun::BuildInsideArcs(const GradedCircle& circle, const std::vector<double>& a,
                                        std::vector<RingArc>& arcs) {
  if (const std::int16_t code = GradedCancelled()) return code;
  const std::size_t n = a.size();
  if (n == 0) return 0;
  // The middle of the arc that runs from the last angle through 2 pi to the
  // first.
  double mid = std::numbers::pi + (a[0] + a[n - 1]) / 2.0;
  // Example: a first angle of 3 and a last of 4 give pi + 3.5 = 6.64. That is above 2 pi, so it
  // becomes 0.36, the midpoint of the arc from 4 through 2 pi to 3.
  if (TolGreater(mid, kTwoPi)) mid -= kTwoPi;
  int in = 0;
  if (const std::int16_t code = PointInContours(PointOnCircle(circle, mid), &in)) return code;
  auto arc = [&](double s, double e) { arcs.push_back(RingArc{s, e, ArcLength(s, e, circle.r)}); };
  if (n < 2) return 0;
  if (n == 2) {
    // When two angles are within the tolerance there is one meeting point, and the whole circle
    // from there is taken if the midpoint lies inside.
    if (TolEqual(a[0], a[1])) {
      if (in != 0) {
        arcs.push_back(RingArc{a[0], a[0] + kTwoPi, kTwoPi * circle.r});
      }
    } else if (in != 0) {
      arc(a[1], a[0]);
    } else {
      arc(a[0], a[1]);
    }
    return 0;
  }
  // With four angles and the wrap inside, the arcs are (a3, a0) and (a1, a2). With it outside,
  // they are (a0, a1) and (a2, a3).
  if (in != 0) {
    arc(a[n - 1], a[0]);
    for (std::size_t i = 1; i + 1 <= n / 2; ++i) arc(a[2 * i - 1], a[2 * i]);
  } else {
    for (std::size_t i = 1; i <= n / 2; ++i) arc(a[2 * i - 2], a[2 * i - 1]);
  }
  return 0;
}

std::int16_t GradedRun::PlaceClippedRing(const GradedCircle& circle, double s) {
  if (const std::int16_t code = GradedCancelled()) return code;
  std::vector<std::vector<std::int8_t>> marks;
  std::int32_t total = 0;
  if (const std::int16_t code = CountRingCrossings(circle, marks, &total)) return code;
  // When no crossing is found, nothing is placed for this ring.
  if (total == 0) return 0;
  std::vector<double> angles(static_cast<std::size_t>(total), 0.0);
  std::int32_t used = 0;
  for (std::int32_t c = 0; c < contourCount && used < total; ++c) {
    for (std::int32_t j = 0; j < ContourCountOf(c) && used < total; ++j) {
      const std::int8_t mark = marks[c][j];
      if (mark == 0) continue;
      Point2D a;
      Point2D b;
      if (const std::int16_t code = GetContourEdge(c, j, &a, &b)) return code;
      Point2D x1;
      Point2D x2;
      int found = 0;
      if (const std::int16_t code = SegmentCircleCrossings(circle, a, b, &x1, &x2, &found)) return code;
      if (found == 0) continue;
      if (const std::int16_t code = AngleOnCircle(circle, x1, &angles[used])) return code;
      // The second angle is written only while the array has room; used advances by the edge's
      // mark either way.
      if (mark == 2 && used + 1 < total) {
        if (const std::int16_t code = AngleOnCircle(circle, x2, &angles[used + 1])) return code;
      }
      used += mark;
    }
  }
  SortAnglesAscending(angles.data(), static_cast<int>(angles.size()), &IsNotLessWithinTolerance);
  std::vector<RingArc> arcs;
  if (const std::int16_t code = BuildInsideArcs(circle, angles, arcs)) return code;
  return PlaceNodesOnArcs(arcs, circle, s);
}

// Each arc of length L is cut into n or n + 1 equal parts, whichever part is nearer s, with n =
// trunc(L / s). For example, L = 10 and s = 3 favour 3.33 over 2.5, which gives 3 parts.
std::int16_t GradedRun::PlaceNodesOnArcs(const std::vector<RingArc>& arcs, const GradedCircle& circle, double s) {
  for (const RingArc& arc : arcs) {
    const double start = arc.start;
    double end = arc.end;
    const double length = arc.length;
    const double ratio = length / s;
    // Arcs shorter than s, or with a NaN ratio, get no node.
    if (!(ratio >= 1.0)) continue;
    if (ratio > static_cast<double>(kMaxSteps)) return CodeValue(GradedCode::kNoMemory);
    const std::int32_t n = static_cast<std::int32_t>(ratio);
    const std::int32_t parts = TolLess(std::fabs(length / (n + 1) - s), std::fabs(length / n - s)) ? n + 1 : n;
    const double dt = length / parts / circle.r;
    if (TolGreater(start, end)) end += kTwoPi;
    const bool full = !TolDiffers(end - start, kTwoPi);
    for (std::int32_t j = 1; j <= parts; ++j) {
      double t = start + j * dt;
      // On an open arc the node that would land on the end is dropped, which leaves the crossing
      // points free. A full circle keeps that node, and its last node falls on the start angle.
      if (full ? TolGreater(t, end) : TolGreaterOrEqual(t, end)) break;
      if (TolGreater(t, kTwoPi)) t -= kTwoPi;
      const Point2D p = PointOnCircle(circle, t);
      // A rejected candidate (0) is passed over; only codes of 100 or more stop the ring.
      const std::int16_t r = TryAddGradedNode(GradedNode{p.x, p.y, s, -1, 1}, kProximityFactor);
      if (r >= 100) return r;
    }
  }
  return 0;
}

std::int16_t GradedRun::TryAddGradedNode(const GradedNode& candidate, double factor) {
  if (const std::int16_t code = GradedCancelled()) return code;
  const double r = factor * candidate.spacing;
  const double r2 = r * r;
  auto tooClose = [&](double x, double y) {
    const double dx = x - candidate.x;
    const double dy = y - candidate.y;
    return TolLess(dx * dx + dy * dy, r2);
  };
  const GradedState& state = Engines().graded;
  if (state.GradedUseIndex) {
    // The index is ordered by x, so only points whose x lies in the band around the candidate are
    // visited. The 1.001 factor widens the band so that a point at its edge within the tolerance
    // is not missed.
    const double lo = candidate.x - 1.001 * r;
    const double hi = candidate.x + 1.001 * r;
    for (auto it = index.lower_bound({lo, -std::numeric_limits<double>::infinity()}); it != index.end() && it->first <= hi;
         ++it) {
      if (tooClose(it->first, it->second)) return 0;
    }
  } else {
    for (std::int32_t i = 0; i < store.Size(); ++i) {
      if (tooClose(store.GradedNodeAt(i)->x, store.GradedNodeAt(i)->y)) return 0;
    }
  }
  std::int32_t flag = 0;
  const std::vector<ConstraintSegment>* segments = EmiGetConstraintSegments(&flag);
  if (state.GradedAvoidConstraints && !segments->empty()) {
    // The segments are in the region's coordinates: the candidate goes there,
    // the distance comes back to working coordinates.
    Point3D p(frame.FromX(candidate.x), frame.FromY(candidate.y), 0.0);
    const EngineBridge& bridge = EngineGetBridge();
    if (flag != 0 && bridge.frameToLocal != nullptr) bridge.frameToLocal(&p);
    for (const ConstraintSegment& seg : *segments) {
      const double d = PointSegmentDistance2D({seg.first.x, seg.first.y}, {seg.second.x, seg.second.y}, {p.x, p.y});
      if (TolLess(d * frame.scale, r)) return 0;
    }
  }
  // Storing also indexes the point, so later candidates on this ring and on later rings keep clear
  // of it.
  if (const std::int16_t code = StoreGradedNode(candidate)) return code;
  return 1;
}
