// Contour refinement by rings: every contour edge that some ring reached is
// walked through those rings in schedule order; the part of the edge inside a
// ring's disc is filled with nodes at the governing spacing, a crossing of
// the ring may become a node, and the rest of the edge goes on to the next
// ring. The new nodes are appended to the store and then moved in right after
// the edge's start node.

#include <algorithm>
#include <cmath>
#include <vector>

#include "mesh/engines/EngineCodes.h"
#include "mesh/engines/EngineNodeList.h"
#include "mesh/engines/GradedRun.h"
#include "mesh/engines/SegmentLists.h"

namespace {
constexpr std::int16_t kNoMemory = CodeValue(GradedCode::kNoMemory);
constexpr std::int16_t kInconsistent = CodeValue(GradedCode::kInconsistent);
constexpr std::int16_t kStackFull = CodeValue(GradedCode::kStackFull);

double Distance(const GradedNode& a, const GradedNode& b) { return std::hypot(a.x - b.x, a.y - b.y); }
Point2D At(const GradedNode& n) { return {n.x, n.y}; }
// The larger spacing of the two, a's on a tie within the tolerance.
double LargerSpacing(const GradedNode& a, const GradedNode& b) {
  return TolGreater(b.spacing, a.spacing) ? b.spacing : a.spacing;
}
}  // namespace

bool GradedRun::FarEnoughApart(const GradedNode& a, const GradedNode& b) {
  return TolGreater(Distance(a, b), 0.65 * LargerSpacing(a, b));
}

// P, X1, X2 and Q lie along the piece in that order. The answer is 1 or 2 when both crossings are
// within 0.65 s of their ends, 3 or 4 when only X1 is near P, 5 or 6 when only X2 is near Q, and 7
// or 8 when neither is. The even answer of each pair means the two points that remain are far
// enough apart.
int GradedRun::ClassifyDoubleCrossing(const GradedNode& p, const GradedNode& x1, const GradedNode& x2,
                                      const GradedNode& q) {
  const bool nearP = !FarEnoughApart(p, x1);
  const bool nearQ = !FarEnoughApart(x2, q);
  if (nearP && nearQ) return FarEnoughApart(x1, x2) ? 2 : 1;
  if (!nearP && nearQ) return FarEnoughApart(x1, q) ? 6 : 5;
  if (nearP && !nearQ) return FarEnoughApart(p, x2) ? 4 : 3;
  return FarEnoughApart(x1, x2) ? 8 : 7;
}

GradedNode GradedRun::Crossing(const Point2D& at, double s, std::int16_t tag) const {
  return GradedNode{at.x, at.y, s, tag, 1};
}

// Example: L = 10 and s = 3 give a ratio of 3.33, n = 3 and a step of 2.5, which is above 1.95, so
// nodes go at 2.5, 5 and 7.5 from A.
std::int16_t GradedRun::FillSegment(const GradedNode& a, const GradedNode& b) {
  if (const std::int16_t code = GradedCancelled()) return code;
  const double length = Distance(a, b);
  const double s = LargerSpacing(a, b);
  if (TolEqual(s, 0.0)) return kInconsistent;
  const double ratio = length / s;
  // A piece shorter than s, or one with a NaN ratio, gets no node.
  if (!(ratio >= 1.0)) return 0;
  if (ratio > static_cast<double>(kMaxSteps)) return kNoMemory;
  const std::int32_t n = static_cast<std::int32_t>(ratio);
  const double sx = (b.x - a.x) / (n + 1);
  const double sy = (b.y - a.y) / (n + 1);
  // The step L / (n + 1) lies between s / 2 and s. For L = 1.2 s, n = 1 and the step of 0.6 s is
  // too short, so the piece stays unfilled.
  if (TolLess(std::hypot(sx, sy), 0.65 * s)) return 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    // New nodes take A's contour tag and the emit flag, so they are written out and refine A's
    // contour.
    if (const std::int16_t code = StoreGradedNode(GradedNode{a.x + i * sx, a.y + i * sy, s, a.tag, 1})) return code;
  }
  return 0;
}

// On success A becomes the point reached, so the caller's piece shrinks from that end. When T is
// within 0.65 s of A, nothing is stored and A stays where it is.
std::int16_t GradedRun::FillToCrossing(GradedNode& a, const GradedNode& b, const GradedNode& t, int* result) {
  *result = 0;
  if (const std::int16_t code = GradedCancelled()) return code;
  if (!FarEnoughApart(t, a)) return 0;
  GradedNode target = b;
  // T is stored only when it is also clear of B. Otherwise the fill runs to B, and the piece
  // collapses to a point that later rings skip.
  if (FarEnoughApart(t, b)) {
    if (const std::int16_t code = StoreGradedNode(t)) return code;
    target = t;
    *result = 1;
  }
  if (const std::int16_t code = FillSegment(a, target)) return code;
  a = target;
  return 0;
}

// The piece splits only when T is clear of both ends. X and Y are then the same point, and T
// itself is not stored here.
int GradedRun::SplitAtPoint(const GradedNode& p, const GradedNode& q, const GradedNode& t, GradedNode* x,
                            GradedNode* y) {
  if (FarEnoughApart(t, p) && FarEnoughApart(t, q)) {
    *x = t;
    *y = t;
    return 2;
  }
  return 0;
}

std::int16_t GradedRun::StoreCrossingPair(const GradedNode& p, const GradedNode& x1, const GradedNode& x2,
                                          GradedNode* x, GradedNode* y) {
  if (const std::int16_t code = StoreGradedNode(x1)) return code;
  if (const std::int16_t code = StoreGradedNode(x2)) return code;
  if (const std::int16_t code = FillSegment(x1, x2)) return code;
  const bool firstNearer = TolLess(Distance(x1, p), Distance(x2, p));
  *x = firstNearer ? x1 : x2;
  *y = firstNearer ? x2 : x1;
  return 0;
}

std::int16_t GradedRun::RefineEdgeAtRing(const GradedCircle& circle, double s, GradedNode& p, GradedNode& q,
                                         int* result, GradedNode* x, GradedNode* y) {
  *result = 0;
  if (const std::int16_t code = GradedCancelled()) return code;
  if (PointsTolEqual(At(p), At(q))) return 0;
  const std::int16_t kind = ClassifySegmentCircle(At(p), At(q), circle);
  if (kind >= 100) return kind;
  GradedNode x1;
  GradedNode x2;
  // Crossings of the ring with the piece, in root order; false when the
  // geometry finds none (the piece then goes on unchanged).
  auto crossings = [&](std::int16_t* code) {
    Point2D a;
    Point2D b;
    int n = 0;
    *code = SegmentCircleCrossings(circle, At(p), At(q), &a, &b, &n);
    x1 = Crossing(a, s, p.tag);
    x2 = Crossing(b, s, p.tag);
    return *code == 0 && n > 0;
  };
  std::int16_t code = 0;
  switch (kind) {
    // Kinds 1 to 4, which ClassifyRings counts as lying in the disc, fill the whole piece. Setting
    // P to Q then empties it, so every later ring returns at the equality test above.
    case 1:
    case 2:
    case 3:
    case 4:
      code = FillSegment(p, q);
      p = q;
      return code;
    case 5:
    case 7:
      if (!crossings(&code)) return code;
      // When the first root is the piece's own end (P here, Q for kind 8), the other root is the
      // crossing used.
      if (kind == 5 && PointsTolEqual(At(x1), At(p))) x1 = x2;
      return FillToCrossing(p, q, x1, result);
    case 8:
    case 10:
      if (!crossings(&code)) return code;
      if (kind == 8 && PointsTolEqual(At(x1), At(q))) x1 = x2;
      return FillToCrossing(q, p, x1, result);
    case 6:
    case 9:
    case 11:
      return 0;
    case 12:
      if (!crossings(&code)) return code;
      *result = SplitAtPoint(p, q, x1, x, y);
      return 0;
    case 13:
      if (!crossings(&code)) return code;
      switch (ClassifyDoubleCrossing(p, x1, x2, q)) {
        case 1:
        case 3:
        case 5:
          return 0;
        case 2:
          code = FillSegment(p, q);
          p = q;
          return code;
        case 4:
          return FillToCrossing(p, q, x2, result);
        case 6:
          return FillToCrossing(q, p, x1, result);
        case 7:
          // Two crossings too close to keep apart are merged into their midpoint, which becomes a
          // single split point.
          x1.x = (x1.x + x2.x) / 2.0;
          x1.y = (x1.y + x2.y) / 2.0;
          *result = SplitAtPoint(p, q, x1, x, y);
          return 0;
        case 8:
          *result = 2;
          // Both crossings are stored and the span between them is filled, which splits the piece
          // around that span.
          return StoreCrossingPair(p, x1, x2, x, y);
        default:
          return kInconsistent;
      }
    default:
      return kInconsistent;
  }
}

// Walks the edge through rings first to last on an explicit stack of at most kMaxFrames frames.
// When a frame is processed it is marked done rather than popped, and it is popped on its next
// visit, after the frames it pushed. A frame with an empty range, including firstStep 0, is
// dropped.
std::int16_t GradedRun::RefineEdgeByRings(const GradedNode& p, const GradedNode& q, std::int32_t first,
                                          std::int32_t last) {
  if (frames.empty()) frames.reserve(kMaxFrames);
  auto push = [this](const GradedNode& a, const GradedNode& b, std::int32_t current, std::int32_t end) {
    if (static_cast<std::int32_t>(frames.size()) >= kMaxFrames) return false;
    frames.push_back(EdgeRefineFrame{a, b, current, end, 0});
    return true;
  };
  if (!push(p, q, first, last)) return kStackFull;
  while (!frames.empty()) {
    EdgeRefineFrame& top = frames.back();
    if (top.done != 0 || top.current > top.last || top.current <= 0) {
      frames.pop_back();
      continue;
    }
    GradedNode start = top.start;
    GradedNode end = top.end;
    const std::int32_t current = top.current;
    const std::int32_t lastStep = top.last;
    top.done = 1;
    GradedCircle circle;
    double s = 0.0;
    RingGeometry(current, &circle, &s);
    int result = 0;
    GradedNode x;
    GradedNode y;
    if (const std::int16_t code = RefineEdgeAtRing(circle, s, start, end, &result, &x, &y)) return code;
    if (result == 0 || result == 1) {
      if (!push(start, end, current + 1, lastStep)) return kStackFull;
    } else if (result == 2) {
      // Because it is pushed last, the P-side piece is walked first.
      if (!push(y, end, current + 1, lastStep)) return kStackFull;
      if (!push(start, x, current + 1, lastStep)) return kStackFull;
    } else {
      return kInconsistent;
    }
  }
  return 0;
}

void GradedRun::SortAlongEdge(const GradedNode& p, const GradedNode& q, std::vector<GradedNode>& records) {
  // By the parameter of each record's projection on P-Q, which puts points of
  // the segment in the order of their distance from P (steep edges included).
  const double ex = q.x - p.x;
  const double ey = q.y - p.y;
  std::stable_sort(records.begin(), records.end(), [&](const GradedNode& a, const GradedNode& b) {
    return (a.x - p.x) * ex + (a.y - p.y) * ey < (b.x - p.x) * ex + (b.y - p.y) * ey;
  });
}

void GradedRun::ShiftStoreRecords(std::int32_t indexOfP, const std::vector<GradedNode>& records) {
  const std::int32_t m = static_cast<std::int32_t>(records.size());
  const std::int32_t size = store.Size();
  // Records are moved highest first so that none is overwritten before it is copied. With size 10,
  // m = 2 and indexOfP = 4, records 7, 6 and 5 move to 9, 8 and 7, and the new ones go to 5 and 6.
  for (std::int32_t i = size - m - 1; i >= indexOfP + 1; --i) *store.GradedNodeAt(i + m) = *store.GradedNodeAt(i);
  for (std::int32_t i = 0; i < m; ++i) *store.GradedNodeAt(indexOfP + 1 + i) = records[i];
}

std::int16_t GradedRun::MoveEdgeNodesIntoPlace(const GradedNode& p, const GradedNode& q, std::int32_t m,
                                               std::int32_t indexOfP) {
  if (const std::int16_t code = GradedCancelled()) return code;
  const std::int32_t size = store.Size();
  if (size <= m) return kInconsistent;
  std::vector<GradedNode> copies;
  copies.reserve(static_cast<std::size_t>(m));
  // The new records are copied out first because the shift overwrites the tail of the store.
  for (std::int32_t i = size - m; i < size; ++i) copies.push_back(*store.GradedNodeAt(i));
  if (m > 1) SortAlongEdge(p, q, copies);
  ShiftStoreRecords(indexOfP, copies);
  return 0;
}

std::int16_t GradedRun::RefineContourEdges() {
  if (const std::int16_t code = GradedCancelled()) return code;
  // Contour nodes start after the sources and the inner nodes. k numbers the edges across every
  // contour and indexes spans, and moved counts the edge nodes already inserted, so the j-th
  // original node of contour c sits at base + k + moved.
  const std::int32_t base = static_cast<std::int32_t>(sources.size()) + InnerCount();
  std::int32_t k = 0;
  std::int32_t moved = 0;
  std::int16_t code = 0;
  for (std::int32_t c = 0; c < contourCount && code == 0; ++c) {
    const std::int32_t cnt = ContourCountOf(c);
    std::int32_t movedHere = 0;
    for (std::int32_t j = 0; j < cnt && code == 0; ++j, ++k) {
      const std::int32_t iStart = base + k + moved;
      // The closing edge ends at the contour's first node. For a 4-node contour starting at 20
      // with 3 nodes inserted in it, the last node is at 26, and 26 - 3 - 3 = 20.
      const std::int32_t iEnd = j == cnt - 1 ? iStart - j - movedHere : iStart + 1;
      GradedNode start;
      GradedNode end;
      if ((code = ReadGradedNode(iStart, &start)) != 0 || (code = ReadGradedNode(iEnd, &end)) != 0) break;
      // Edges that are user segments stay as they are; the loop increment still advances k.
      if (IsUserSegment(ListItem(c, j), ListItem(c, j == cnt - 1 ? 0 : j + 1))) continue;
      const std::int32_t before = store.Size();
      edgeInFlight = true;
      code = RefineEdgeByRings(start, end, spans[k].firstStep, spans[k].lastStep);
      const std::int32_t m = store.Size() - before;
      if (code == 0 && m > 0) code = MoveEdgeNodesIntoPlace(start, end, m, iStart);
      if (code != 0) {
        // After a failure, edgeInFlight stays true only when this edge left records at the store's
        // end that were not moved in.
        edgeInFlight = m > 0;
        break;
      }
      edgeInFlight = false;
      moved += m;
      movedHere += m;
    }
  }
  frames.clear();
  frames.shrink_to_fit();
  return code;
}
