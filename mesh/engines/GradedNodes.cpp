// Graded node generation: the entry, the parameters, the contour predicates,
// the store, the ring schedule with the spacing assignment, and the output.
// Contour refinement is in GradedRefinement.cpp, ring placement in
// GradedRingPlacement.cpp.

#include "mesh/engines/GradedNodes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <unordered_set>

#include "mesh/engines/EngineCodes.h"
#include "mesh/engines/EngineNodeList.h"
#include "mesh/engines/EngineState.h"
#include "mesh/engines/GradedRun.h"

namespace {
// Every method of the run returns one of these 16-bit codes or 0 for success. Callers propagate
// any nonzero code unchanged unless the entry decides to drop it.
constexpr std::int16_t kBad = CodeValue(GradedCode::kBadInput);
constexpr std::int16_t kNoMemory = CodeValue(GradedCode::kNoMemory);
constexpr std::int16_t kInconsistent = CodeValue(GradedCode::kInconsistent);
constexpr std::int16_t kOutside = CodeValue(GradedCode::kOutside);

// std::hypot forms the distance without squaring the differences directly, so large coordinate
// gaps do not overflow on the way.
double Distance(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }
}  // namespace

// The run keeps the caller's list and count arrays as given. The output stage later replaces
// entries of these same arrays through ReplaceNodeList.
GradedRun::GradedRun(std::int32_t count, std::int32_t** l, std::int32_t* c, EngineAddNodeFn add, EngineGetNodeFn get,
                     EngineNodeWithSpacingFn sp)
    : listCount(count), lists(l), counts(c), addNode(add), getNode(get), getNodeWithSpacing(sp) {
  contourCount = ContourListCount(count);
}

// ---- Parameters ---------------------------------------------------------------------

std::int16_t GradedRun::CheckLists(bool* empty) const {
  *empty = false;
  // Too few lists or a missing array is bad input. An empty fixed-node list is not an error: it
  // sets *empty, and the entry then returns 0 without touching the lists.
  if (listCount < kMinEngineLists || counts == nullptr || lists == nullptr) return kBad;
  const std::int32_t fixed = FixedNodeListIndex(listCount);
  *empty = counts[fixed] <= 0 || lists[fixed] == nullptr;
  return 0;
}

// The frame must be chosen before validation, because the size is checked and stored in working
// units through frame.scale.
std::int16_t GradedRun::PrepareGradedStage(double q, double size, double factor, std::int16_t elementType,
                                           bool* empty) {
  const std::int16_t code = CheckLists(empty);
  if (code != 0 || *empty) return code;
  ChooseGradedFrame();
  return ValidateGradedParameters(q, size, factor, elementType);
}

// The frame starts from its default and is set from the box of the outer contour's readable,
// finite nodes. When no node qualifies, the default frame stays.
void GradedRun::ChooseGradedFrame() {
  frame = EngineWorkingFrame{};
  EngineNodeBox box;
  for (std::int32_t j = 0; lists[0] != nullptr && j < ContourCountOf(0); ++j) {
    double x = 0.0;
    double y = 0.0;
    if (getNode(ListItem(0, j), &x, &y) != 0 || !std::isfinite(x) || !std::isfinite(y)) continue;
    box.Add(x, y);
  }
  if (box.any) frame = box.ForBox();
}

// A ratio just under 1 passes. For example, q = 0.9999995 is not TolLess than 1 (difference 5e-7),
// so it is accepted and then clamped to 1. The factor must lie in [0, 1], the size must not be
// negative, and the element type must be 1 or 3, all within the tolerance.
std::int16_t GradedRun::ValidateGradedParameters(double q, double size, double factor, std::int16_t elementType) {
  if (!std::isfinite(q) || TolLess(q, 1.0)) return CodeValue(GradedCode::kBadRatio);
  if (!std::isfinite(factor) || TolLess(factor, 0.0) || TolGreater(factor, 1.0)) {
    return CodeValue(GradedCode::kBadRatio);
  }
  if (!std::isfinite(size) || TolLess(size * frame.scale, 0.0)) return CodeValue(GradedCode::kBadSize);
  if (elementType != 3 && elementType != 1) return CodeValue(GradedCode::kBadType);
  const std::int32_t inner = UserPointListIndex(listCount);
  if (contourCount <= 0 || counts[inner] < 0 || (lists[inner] == nullptr && counts[inner] > 0)) return kBad;
  std::int64_t total = 0;
  for (std::int32_t c = 0; c < contourCount; ++c) {
    if (counts[c] < 0 || (counts[c] > 0 && lists[c] == nullptr)) return kBad;
    total += counts[c];
  }
  // The counts are summed in 64 bits so this check cannot overflow itself. Totals above half the
  // int32 maximum are rejected before being narrowed into contourNodeTotal.
  if (total > std::numeric_limits<std::int32_t>::max() / 2) return kBad;
  // A ratio below 1 by no more than the tolerance grows nothing: equal steps.
  ratio = q < 1.0 ? 1.0 : q;
  sizeBound = size * frame.scale;
  // cap is the step length beyond which a source stops growing rings; SelectNextRing compares each
  // chosen step against it.
  cap = factor * sizeBound;
  type = elementType;
  contourNodeTotal = static_cast<std::int32_t>(total);
  return 0;
}

// Sum of the first k steps spacing·q^0 … spacing·q^(k-1) as a geometric series. With spacing 1, q
// = 2 and k = 3, this gives (1 − 8)/(1 − 2) = 7 = 1 + 2 + 4. A ratio of 1 within the tolerance
// would divide by zero here, so it takes k·spacing instead.
double GradedRun::RingRadius(const GradedSource& s, std::int32_t k) const {
  if (std::fabs(1.0 - ratio) <= kGradedTolerance) return k * s.spacing;
  return s.spacing * (1.0 - std::pow(ratio, k)) / (1.0 - ratio);
}

// Step k is spacing·q^(k-1), so ring 1 steps exactly the source's spacing. This matches the value
// SelectNextRing adds when that source's ring count becomes k.
double GradedRun::RingStepSize(const GradedSource& s, std::int32_t k) const {
  return s.spacing * std::pow(ratio, k - 1);
}

// n is the 1-based step number. The circle is rebuilt from the ring index alone, so it stays valid
// after ClearRings has reset the running radii.
void GradedRun::RingGeometry(std::int32_t n, GradedCircle* circle, double* step) const {
  const RingStep& r = schedule[n - 1];
  const GradedSource& s = sources[r.source];
  *circle = GradedCircle{s.x, s.y, RingRadius(s, r.ring)};
  *step = RingStepSize(s, r.ring);
}

// ---- Contour predicates -------------------------------------------------------------

std::int32_t GradedRun::InnerCount() const { return counts[UserPointListIndex(listCount)]; }
// Index i is not checked; callers pass 0 or a contour index below contourCount.
std::int32_t GradedRun::ContourCountOf(std::int32_t i) const { return counts[i]; }

// Coordinates are moved into the working frame only when getNode reports 0. A failing status is
// returned with whatever getNode left in x and y.
std::int16_t GradedRun::ReadWorkingPoint(std::int32_t node, double* x, double* y) const {
  const std::int16_t status = getNode(node, x, y);
  if (status == 0) {
    *x = frame.ToX(*x);
    *y = frame.ToY(*y);
  }
  return status;
}

// The read status is dropped here, so a failed read yields whatever coordinates remain in x and y.
Point2D GradedRun::NodePoint(std::int32_t node) const {
  double x = 0.0;
  double y = 0.0;
  ReadWorkingPoint(node, &x, &y);
  return {x, y};
}

// Unlike NodePoint, a failed read or a non-finite coordinate gives false.
bool GradedRun::ReadPoint(std::int32_t node, Point2D* p) const {
  return ReadWorkingPoint(node, &p->x, &p->y) == 0 && std::isfinite(p->x) && std::isfinite(p->y);
}

// Contours are closed: edge j runs from node j to node j + 1, and the last edge wraps to node 0.
// With n = 4, edge 3 runs from node 3 to node 0.
std::int16_t GradedRun::GetContourEdge(std::int32_t i, std::int32_t j, Point2D* a, Point2D* b) const {
  const std::int32_t n = ContourCountOf(i);
  if (j < 0 || j >= n) return kBad;
  *a = NodePoint(ListItem(i, j));
  *b = NodePoint(ListItem(i, j == n - 1 ? 0 : j + 1));
  return 0;
}

// The first node seeds the box. Later nodes widen it only when they lie beyond it by more than the
// tolerance. A failed read aborts with its status.
std::int16_t GradedRun::OuterContourBox(GradedBox* box) const {
  const std::int32_t n = ContourCountOf(0);
  if (n <= 0) return kBad;
  for (std::int32_t j = 0; j < n; ++j) {
    double x = 0.0;
    double y = 0.0;
    if (const std::int16_t status = ReadWorkingPoint(ListItem(0, j), &x, &y)) return status;
    if (j == 0) {
      *box = GradedBox{x, y, x, y};
      continue;
    }
    if (TolLess(x, box->xmin)) box->xmin = x;
    if (TolGreater(x, box->xmax)) box->xmax = x;
    if (TolLess(y, box->ymin)) box->ymin = y;
    if (TolGreater(y, box->ymax)) box->ymax = y;
  }
  return 0;
}

// Casts a horizontal row from P through every edge of every contour and counts crossings to the
// right and to the left. P is inside when either count is odd, and a point on any edge counts as
// inside. Each call polls for cancellation and rebuilds the outer box.
std::int16_t GradedRun::PointInContours(const Point2D& p, int* inside) const {
  *inside = 0;
  if (const std::int16_t code = GradedCancelled()) return code;
  GradedBox box;
  if (const std::int16_t code = OuterContourBox(&box)) return code;
  if (InsideBoundingBox(p, box) == 0) return 0;
  int right = 0;
  int left = 0;
  for (std::int32_t i = 0; i < contourCount; ++i) {
    for (std::int32_t j = 0; j < ContourCountOf(i); ++j) {
      Point2D a;
      Point2D b;
      if (const std::int16_t code = GetContourEdge(i, j, &a, &b)) return code;
      // Edges lying wholly above or wholly below P's row by more than the tolerance cannot cross
      // it.
      if ((TolGreater(a.y, p.y) && TolGreater(b.y, p.y)) || (TolLess(a.y, p.y) && TolLess(b.y, p.y))) continue;
      // End heights within the tolerance of the row are snapped to 0. Then a non-negative product
      // (with the tolerance applied to the product) means the row meets the edge only at an end or
      // along it.
      const double d1 = TolEqual(a.y, p.y) ? 0.0 : a.y - p.y;
      const double d2 = TolEqual(b.y, p.y) ? 0.0 : b.y - p.y;
      const double prod = d1 * d2;
      // A steep edge is handled with x and y exchanged, so its line is never stored in the
      // vertical form. The crossing x is then solved from the exchanged equation.
      const bool steep = IsSteep(a, b);
      const Point2D sa = steep ? Point2D{a.y, a.x} : a;
      const Point2D sb = steep ? Point2D{b.y, b.x} : b;
      if (!TolLess(prod, 0.0)) {
        // The point's row passes through an end of the edge (or along it).
        GradedLine line;
        if (LineThroughPoints(sa, sb, &line) == 0) {
          const Point2D sp = steep ? Point2D{p.y, p.x} : p;
          if (PointOnSegment(line, sa, sb, sp) != 0) {
            *inside = 1;
            return 0;
          }
        }
        // When the row touches an end, the edge counts only if some end lies below the row. A
        // vertex between an edge going up and one going down therefore counts once, and a vertex
        // where both edges go down counts twice, which leaves the parity unchanged. Horizontal
        // edges on the row are skipped.
        if (!TolLess(a.y, p.y) && !TolLess(b.y, p.y)) continue;
      }
      GradedLine line;
      if (LineThroughPoints(sa, sb, &line) != 0) continue;
      double xi = 0.0;
      if (steep) {
        if (TolEqual(line.b, 0.0)) continue;
        xi = -(line.a * p.y + line.c) / line.b;
      } else {
        if (TolEqual(line.a, 0.0)) continue;
        xi = -(line.b * p.y + line.c) / line.a;
      }
      // A crossing within the tolerance of P.x is counted on neither side. The on-segment test
      // above already decides such points.
      if (TolGreater(xi, p.x)) {
        ++right;
      } else if (TolLess(xi, p.x)) {
        ++left;
      }
    }
  }
  *inside = (right % 2 == 1 || left % 2 == 1) ? 1 : 0;
  return 0;
}

// ---- Store ----------------------------------------------------------------------------

std::int16_t GradedRun::OpenGradedNodeStore() {
  // The coordinate index is cleared together with the store, so it only ever holds points of
  // records appended since the store was opened.
  if (!store.Open()) return kNoMemory;
  index.clear();
  return 0;
}

std::int16_t GradedRun::StoreGradedNode(const GradedNode& record) {
  if (!store.Append(record)) return kNoMemory;
  // The index keys on the exact (x, y) pair of each appended record.
  index.insert({record.x, record.y});
  return 0;
}

std::int16_t GradedRun::ReadGradedNode(std::int32_t i, GradedNode* out) const {
  const GradedNode* r = store.GradedNodeAt(i);
  // A record the store cannot return is reported as kNoMemory.
  if (r == nullptr) return kNoMemory;
  *out = *r;
  return 0;
}

// ---- Sources and schedule -----------------------------------------------------------

std::int16_t GradedRun::LoadGradedSources() {
  // There is one source per fixed node. Its position goes into the working frame, and its spacing
  // is multiplied by the frame's scale so it is in the same units.
  const std::int32_t fixed = FixedNodeListIndex(listCount);
  sources.assign(static_cast<std::size_t>(counts[fixed]), GradedSource{});
  for (std::int32_t j = 0; j < counts[fixed]; ++j) {
    GradedSource& s = sources[j];
    if (const std::int16_t code = getNodeWithSpacing(lists[fixed][j], &s.x, &s.y, &s.spacing)) return code;
    s.x = frame.ToX(s.x);
    s.y = frame.ToY(s.y);
    s.spacing *= frame.scale;
    // A source without a positive finite spacing would never pass the cap or
    // its reach: its schedule would not end.
    if (!(s.spacing > 0.0) || !std::isfinite(s.spacing) || !std::isfinite(s.x) || !std::isfinite(s.y)) {
      return CodeValue(GradedCode::kNoSpacing);
    }
  }
  return 0;
}

// A source's reach is its distance to the farthest readable outer-contour node. Once its radius
// passes this, the source is exhausted.
std::int16_t GradedRun::ComputeSourceReach() {
  for (GradedSource& s : sources) {
    s.reach = 0.0;
    for (std::int32_t j = 0; j < ContourCountOf(0); ++j) {
      double x = 0.0;
      double y = 0.0;
      if (ReadWorkingPoint(ListItem(0, j), &x, &y) != 0) continue;
      const double d = Distance(s.x, s.y, x, y);
      if (TolGreater(d, s.reach)) s.reach = d;
    }
  }
  return 0;
}

// Picks the source whose next step spacing·q^ringCount is smallest, with ties within the tolerance
// keeping the lower index. With spacings 1 and 1.5 and q = 2, the steps go 1 (source 0), 1.5 (1),
// 2 (0), 3 (1), 4 (0). Exhausted sources remain eligible.
std::int16_t GradedRun::SelectNextRing(bool* ended, std::int32_t* chosen, double* step) {
  *ended = false;
  if (const std::int16_t code = GradedCancelled()) return code;
  std::int32_t best = 0;
  double bestValue = 0.0;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(sources.size()); ++i) {
    const double v = sources[i].spacing * std::pow(ratio, sources[i].ringCount);
    if (i == 0 || TolLess(v, bestValue)) {
      best = i;
      bestValue = v;
    }
  }
  GradedSource& s = sources[best];
  ++stepCounter;
  ++s.ringCount;
  s.lastStep = bestValue;
  s.radius += bestValue;
  GradedState& state = Engines().graded;
  // Both tests can fire on one step. The reach test runs second, so its end flag of 0 overrides
  // the cap's 1.
  if (TolGreater(bestValue, cap)) {
    s.exhausted = 1;
    state.GradedEndFlag = 1;
  }
  if (TolGreater(s.radius, s.reach)) {
    s.exhausted = 1;
    state.GradedEndFlag = 0;
  }
  bool all = true;
  for (const GradedSource& t : sources) all = all && t.exhausted != 0;
  // The pass ends only when every source is exhausted. The exhausted marks and the step counter
  // are reset here so the next pass starts fresh, but ring counts and radii are reset by
  // ClearRings. The end length goes back to caller units.
  if (all) {
    for (GradedSource& t : sources) t.exhausted = 0;
    stepCounter = 0;
    state.GradedEndLength = bestValue / frame.scale;
    *ended = true;
  }
  *chosen = best;
  *step = bestValue;
  return 0;
}

namespace {
// Ring progress is reset between the counting pass and the assignment pass, so both replay the
// same selection from the start.
void ClearRings(std::vector<GradedSource>& sources) {
  for (GradedSource& s : sources) {
    s.ringCount = 0;
    s.radius = 0.0;
    s.lastStep = 0.0;
  }
}
}  // namespace

// A dry run of the selection, used only to size the schedule. More than kMaxSteps steps is
// reported as kNoMemory.
std::int16_t GradedRun::CountRingSteps(std::int64_t* steps) {
  *steps = 0;
  bool ended = false;
  while (!ended) {
    std::int32_t chosen = 0;
    double v = 0.0;
    if (const std::int16_t code = SelectNextRing(&ended, &chosen, &v)) return code;
    if (++*steps > kMaxSteps) return kNoMemory;
  }
  ClearRings(sources);
  return 0;
}

// Sources are stored first, then inner points, then contour nodes. AssignInnerNodeSpacings and
// AssignContourSpacings rely on this layout for their base indices. Any source outside the
// contours aborts with kOutside.
std::int16_t GradedRun::PrepareBoundaryNodes() {
  for (const GradedSource& s : sources) {
    int inside = 0;
    if (const std::int16_t code = PointInContours({s.x, s.y}, &inside)) return code;
    if (inside == 0) return kOutside;
    if (const std::int16_t code = StoreGradedNode(GradedNode{s.x, s.y, s.spacing, -1, 0})) return code;
  }
  // There is one span per contour node, and each one describes the edge that starts at that node.
  spans.assign(static_cast<std::size_t>(contourNodeTotal), EdgeRingSpan{});
  if (const std::int16_t code = AssignRingSpacings()) return code;
  if (const std::int16_t code = GradedCancelled()) return code;
  return RefineContourEdges();
}

// Stores the inner points and contour nodes with spacing 0 and tags (−1 for inner, c + 1 for
// contour c). It then replays the ring selection and gives each ring's step to nodes not yet
// marked. Chosen steps do not decrease beyond the tolerance, so the first ring that reaches a node
// gives it the smallest step.
std::int16_t GradedRun::AssignRingSpacings() {
  std::vector<std::int8_t> contourMarks(static_cast<std::size_t>(contourNodeTotal), 0);
  std::vector<std::int8_t> innerMarks(static_cast<std::size_t>(InnerCount()), 0);
  const std::int32_t innerList = UserPointListIndex(listCount);
  for (std::int32_t i = 0; i < InnerCount(); ++i) {
    Point2D p;
    if (!ReadPoint(lists[innerList][i], &p)) return kBad;
    int inside = 0;
    if (const std::int16_t code = PointInContours(p, &inside)) return code;
    if (inside == 0) return kOutside;
    if (const std::int16_t code = StoreGradedNode(GradedNode{p.x, p.y, 0.0, -1, 0})) return code;
  }
  for (std::int32_t c = 0; c < contourCount; ++c) {
    for (std::int32_t j = 0; j < ContourCountOf(c); ++j) {
      Point2D p;
      if (!ReadPoint(ListItem(c, j), &p)) return kBad;
      const GradedNode record{p.x, p.y, 0.0, static_cast<std::int16_t>(c + 1), 0};
      if (const std::int16_t code = StoreGradedNode(record)) return code;
    }
  }
  // Once every contour node is stored, a later failure can be dropped and the lists rewritten from
  // the store (FailureIsFatal).
  contourBlockReady = true;

  std::int32_t n = 0;
  bool ended = false;
  while (!ended) {
    std::int32_t chosen = 0;
    double v = 0.0;
    if (const std::int16_t code = SelectNextRing(&ended, &chosen, &v)) return code;
    // The schedule was sized by the counting pass over the same selection. Overrunning it means
    // the two passes diverged.
    if (++n > static_cast<std::int32_t>(schedule.size())) return kInconsistent;
    const GradedSource& s = sources[chosen];
    schedule[n - 1] = RingStep{chosen, s.ringCount, 1, 0};
    // The circle takes the source's accumulated radius after this step.
    const GradedCircle circle{s.x, s.y, s.radius};
    if (InnerCount() > 0) {
      if (const std::int16_t code = AssignInnerNodeSpacings(circle, v, innerMarks)) return code;
    }
    if (const std::int16_t code = AssignContourSpacings(n, circle, v, contourMarks)) return code;
  }
  ClearRings(sources);
  return 0;
}

// Classifies the segment from the circle's centre to each unmarked inner point. The centre end
// always lies inside a positive radius, so only classes 1, 3 and 7 are expected. Classes 1 and 3
// (point inside or on the circle) take v, 7 and kBad are passed over, other codes of 100 or more
// are returned, and anything else is inconsistent.
std::int16_t GradedRun::AssignInnerNodeSpacings(const GradedCircle& circle, double v, std::vector<std::int8_t>& marked) {
  const std::int32_t first = static_cast<std::int32_t>(sources.size());
  for (std::int32_t i = 0; i < InnerCount(); ++i) {
    if (marked[i] != 0) continue;
    GradedNode* r = store.GradedNodeAt(first + i);
    const std::int16_t code = ClassifySegmentCircle({circle.x, circle.y}, {r->x, r->y}, circle);
    if (code == 1 || code == 3) {
      r->spacing = v;
      marked[i] = 1;
    } else if (code == 7 || code == kBad) {
      continue;
    } else if (code >= 100) {
      return code;
    } else {
      return kInconsistent;
    }
  }
  return 0;
}

// Walks every contour edge as store records at base + k. The closing edge wraps to the contour's
// first node: with 4 nodes starting at k = 10, edge 13 ends at 10. Any class other than 11 records
// the step in the span's first/last range. Classes 1–4 cover the edge and assign both ends, 5–7
// assign the start, and 8–10 assign the end.
std::int16_t GradedRun::AssignContourSpacings(std::int32_t n, const GradedCircle& circle, double v,
                                              std::vector<std::int8_t>& marked) {
  const std::int32_t base = static_cast<std::int32_t>(sources.size()) + InnerCount();
  auto assign = [&](std::int32_t k) {
    if (marked[k] != 0) return;
    store.GradedNodeAt(base + k)->spacing = v;
    marked[k] = 1;
  };
  std::int32_t k = 0;
  for (std::int32_t c = 0; c < contourCount; ++c) {
    const std::int32_t cnt = ContourCountOf(c);
    for (std::int32_t j = 0; j < cnt; ++j, ++k) {
      EdgeRingSpan& span = spans[k];
      if (span.covered != 0) continue;
      const std::int32_t endK = j == cnt - 1 ? k - j : k + 1;
      const GradedNode* a = store.GradedNodeAt(base + k);
      const GradedNode* b = store.GradedNodeAt(base + endK);
      const std::int16_t code = ClassifySegmentCircle({a->x, a->y}, {b->x, b->y}, circle);
      if (code >= 100) return code;
      const bool reached = code != 11;
      if (reached) {
        span.lastStep = n;
        if (span.firstStep == 0) span.firstStep = n;
      }
      if (code >= 1 && code <= 4) {
        span.covered = 1;
        assign(k);
        assign(endK);
      } else if (code >= 5 && code <= 7) {
        assign(k);
      } else if (code >= 8 && code <= 10) {
        assign(endK);
      }
    }
  }
  return 0;
}

// ---- Run --------------------------------------------------------------------------------

bool GradedRun::FailureIsFatal() const {
  // A failure is fatal when the shared stop flag is set, the contour block is incomplete, or an
  // edge is in progress. Otherwise the entry writes the lists from what the store already holds.
  return Engines().graded.GradedStopOnError || !contourBlockReady || edgeInFlight;
}

// Order matters: reach must exist before the step count, and the count must exist before the
// schedule is sized and filled by PrepareBoundaryNodes.
std::int16_t GradedRun::BuildGradedNodes() {
  if (const std::int16_t code = LoadGradedSources()) return code;
  if (const std::int16_t code = OpenGradedNodeStore()) return code;
  if (const std::int16_t code = ComputeSourceReach()) return code;
  std::int64_t steps = 0;
  if (const std::int16_t code = CountRingSteps(&steps)) return code;
  schedule.assign(static_cast<std::size_t>(steps), RingStep{});
  if (const std::int16_t code = PrepareBoundaryNodes()) return code;
  return PlaceRingNodes();
}

// ---- Output -------------------------------------------------------------------------------

namespace {
// Node numbers of the records, made (or found) by addNode at the records'
// points taken back from working coordinates, first occurrences kept in
// order. False when addNode fails.
bool NumberRecords(const std::vector<const GradedNode*>& records, EngineAddNodeFn addNode,
                   const EngineWorkingFrame& frame, bool unique, std::vector<std::int32_t>* out) {
  // With unique set, a node number already returned is skipped, keeping its first position. A node
  // number below 1 from addNode fails the whole numbering.
  std::unordered_set<std::int32_t> seen;
  for (const GradedNode* r : records) {
    const std::int32_t node = addNode(frame.FromX(r->x), frame.FromY(r->y), 1);
    if (node < 1) return false;
    if (unique && !seen.insert(node).second) continue;
    out->push_back(node);
  }
  return true;
}

std::int32_t* CopyToCArray(const std::vector<std::int32_t>& v) {
  std::int32_t* array = AllocNodeArray(static_cast<std::int64_t>(v.size()));
  if (array == nullptr) return nullptr;
  for (std::size_t i = 0; i < v.size(); ++i) array[i] = v[i];
  return array;
}
}  // namespace

// Store records are grouped by contour tag, in store order. Each contour's list is then replaced
// by the numbered, de-duplicated nodes of its group.
std::int16_t GradedRun::RewriteContourLists() {
  std::vector<std::vector<const GradedNode*>> perContour(static_cast<std::size_t>(contourCount));
  for (std::int32_t i = 0; i < store.Size(); ++i) {
    const GradedNode* r = store.GradedNodeAt(i);
    if (r->tag >= 1 && r->tag <= contourCount) perContour[r->tag - 1].push_back(r);
  }
  for (std::int32_t c = 0; c < contourCount; ++c) {
    std::vector<std::int32_t> nodes;
    if (!NumberRecords(perContour[c], addNode, frame, true, &nodes)) return CodeValue(GradedCode::kCallbackFailed);
    std::int32_t* array = CopyToCArray(nodes);
    if (array == nullptr) return kNoMemory;
    ReplaceNodeList(lists, counts, c, array, static_cast<std::int32_t>(nodes.size()));
  }
  return 0;
}

// Takes every record whose emit is 1, in store order, without de-duplication. An empty result
// writes a null array with count 0.
std::int16_t GradedRun::WriteGradedNodeList() {
  std::vector<const GradedNode*> created;
  for (std::int32_t i = 0; i < store.Size(); ++i) {
    if (store.GradedNodeAt(i)->emit == 1) created.push_back(store.GradedNodeAt(i));
  }
  std::vector<std::int32_t> nodes;
  if (!NumberRecords(created, addNode, frame, false, &nodes)) return CodeValue(GradedCode::kCallbackFailed);
  std::int32_t* array = nullptr;
  if (!nodes.empty()) {
    array = CopyToCArray(nodes);
    if (array == nullptr) return kNoMemory;
  }
  ReplaceNodeList(lists, counts, GradedNodeListIndex(listCount), array, static_cast<std::int32_t>(nodes.size()));
  return 0;
}

// ---- Entry -------------------------------------------------------------------------------

std::int16_t GenerateGradedNodes(std::int32_t listCount, std::int32_t** lists, std::int32_t* counts,
                                 EngineAddNodeFn addNode, EngineGetNodeFn getNode,
                                 EngineNodeWithSpacingFn getNodeWithSpacing, EngineCancelFn cancel, double ratio,
                                 double size, double factor, std::int16_t type, std::int8_t* endFlag,
                                 double* endLength) {
  if (listCount < kMinEngineLists) return kBad;
  GradedState& state = Engines().graded;
  // The cancel callback is installed before the first poll, so a pending cancellation returns
  // before the callbacks are checked.
  state.cancel = cancel;
  state.poll = &EmiNeverCancel;
  state.contourNode = getNode;
  state.innerNode = getNode;
  if (const std::int16_t code = GradedCancelled()) return code;
  if (IsEmptyCallback(addNode) || IsEmptyCallback(getNode) || IsEmptyCallback(getNodeWithSpacing)) return kBad;

  GradedRun run(listCount, lists, counts, addNode, getNode, getNodeWithSpacing);
  bool empty = false;
  std::int16_t code = run.PrepareGradedStage(ratio, size, factor, type, &empty);
  // With no fixed nodes, nothing is built or rewritten, and endFlag and endLength are left
  // unwritten.
  if (code == 0 && empty) return 0;
  if (code == 0) {
    // Allocation failures inside the build surface as kNoMemory instead of escaping the entry.
    try {
      code = run.BuildGradedNodes();
    } catch (const std::bad_alloc&) {
      code = kNoMemory;
    }
  }
  bool write = true;
  if (code != 0) {
    if (run.FailureIsFatal()) {
      write = false;
    } else {
      code = 0;  // dropped: the lists are written from what the store holds
    }
  }
  if (write) {
    try {
      code = run.RewriteContourLists();
      if (code == 0) code = run.WriteGradedNodeList();
    } catch (const std::bad_alloc&) {
      code = kNoMemory;
    }
  }
  // The store is closed on every path past preparation, including fatal failures that skip the
  // rewrite.
  run.store.Close();
  run.index.clear();
  // These report the values SelectNextRing last stored in the shared graded state.
  if (endFlag != nullptr) *endFlag = state.GradedEndFlag;
  if (endLength != nullptr) *endLength = state.GradedEndLength;
  return code;
}
