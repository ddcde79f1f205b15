/*
 * Smooths the interior nodes of a caller's triangle mesh, which it reaches only through the
 * getNode, setNode and elementNodes callbacks. SmoothMesh checks its arguments and runs Smooth.
 * Smooth builds a working frame from the box of the contour nodes, then collects one record per
 * node of the last lists, each with the elements that have that node as a corner. Three passes
 * move each free node towards the centroid of its star. The moves stay in the records until
 * FinishSmoothing writes them back; for type 1 it also puts the mid-side nodes on the new sides.
 */
#include "mesh/engines/MeshSmoothing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "mesh/engines/ElementArray.h"
#include "mesh/engines/EngineCodes.h"
#include "mesh/engines/EngineNodeList.h"
#include "mesh/engines/EngineState.h"
#include "mesh/engines/EngineWorkingFrame.h"

namespace {
constexpr std::int16_t C(EmiCode c) { return CodeValue(c); }
constexpr std::int32_t kMaxTriangles = SmoothNodeRecord::kMaxTriangles;

struct SmoothRun {
  std::int16_t type;
  EngineGetNodeFn getNode;
  EngineSetNodeFn setNode;
  EngineElementNodesFn elementNodes;
  std::vector<SmoothNodeRecord> records;
  // The records and the passes are in working coordinates.
  EngineWorkingFrame frame;

  // The node's position in working coordinates; 0 when read.
  std::int16_t Read(std::int32_t node, double* x, double* y) const {
    if (getNode(node, x, y) != 0) return 1;
    *x = frame.ToX(*x);
    *y = frame.ToY(*y);
    return 0;
  }

  // Gives the entry of the k-th corner in the element's node array: 1, 3 or 5 for type 1, where
  // mid-side nodes sit between the corners, and 1, 2 or 3 for type 3.
  int Corner(int k) const { return type == 1 ? 1 + 2 * k : 1 + k; }

  // The corners before and after the node in the element's order.
  std::int16_t OtherCorners(std::int32_t element, std::int32_t node, std::int32_t* a, std::int32_t* b) const {
    const std::int32_t* e = elementNodes(element);
    if (e == nullptr) return C(EmiCode::kCallbackFailed);
    // Example for type 3 with the node at entry 1 (k 0): a is entry 3 and b is entry 2. If the
    // node is no corner of the element, the call fails.
    for (int k = 0; k < 3; ++k) {
      if (e[Corner(k)] == node) {
        *a = e[Corner((k + 2) % 3)];
        *b = e[Corner((k + 1) % 3)];
        return 0;
      }
    }
    return C(EmiCode::kCallbackFailed);
  }

  std::int16_t SmoothPass(const std::unordered_set<std::int32_t>& fixed) {
    const EngineCancelFn cancel = Engines().smooth.cancel;
    // Nothing here calls setNode before FinishSmoothing. So every pass measures a node's star
    // against its neighbours' unsmoothed positions from getNode, while the node itself starts from
    // its record.
    for (SmoothNodeRecord& r : records) {
      if (fixed.count(r.node) == 0 && r.triangleCount > 0) {
        struct Star {
          double ax, ay, bx, by;
        };
        std::vector<Star> star;
        double area = 0.0;
        double sx = 0.0;
        double sy = 0.0;
        double worst = 0.0;
        for (std::int32_t t = 0; t < r.triangleCount; ++t) {
          std::int32_t a = 0;
          std::int32_t b = 0;
          if (const std::int16_t code = OtherCorners(r.triangles[t], r.node, &a, &b)) return code;
          Star s{};
          if (Read(a, &s.ax, &s.ay) != 0 || Read(b, &s.bx, &s.by) != 0) return C(EmiCode::kCallbackFailed);
          // cross is twice the signed area of (node, a, b). It is negative when a, node, b run
          // counter-clockwise, so area, sx and sy share its sign and the sign cancels in sx /
          // area.
          const double cross = (s.ax - r.x) * (s.by - r.y) - (s.bx - r.x) * (s.ay - r.y);
          const double sides = Sq(r.x - s.ax, r.y - s.ay) + Sq(s.ax - s.bx, s.ay - s.by) + Sq(s.bx - r.x, s.by - r.y);
          // A near-zero sum of squared sides means a collapsed triangle, and it aborts the whole
          // smoothing rather than skipping this node.
          if (sides < 1e-7) return C(EmiCode::kDegenerate);
          // Shape quality: positive for a counter-clockwise triangle.
          const double q = -cross / sides;
          worst = t == 0 ? q : std::min(worst, q);
          area += cross / 2.0;
          sx += cross / 2.0 * (r.x + s.ax + s.bx) / 3.0;
          sy += cross / 2.0 * (r.y + s.ay + s.by) / 3.0;
          star.push_back(s);
        }
        if (std::fabs(area) < 1e-7) return C(EmiCode::kDegenerate);
        // The new position overshoots the area-weighted centroid by a tenth of the move: a node at
        // 0 with its centroid at 1 goes to 1.1.
        const double px = 1.1 * (sx / area) - 0.1 * r.x;
        const double py = 1.1 * (sy / area) - 0.1 * r.y;
        bool accept = true;
        for (const Star& s : star) {
          const double cross = (s.ax - px) * (s.by - py) - (s.bx - px) * (s.ay - py);
          const double sides = Sq(px - s.ax, py - s.ay) + Sq(s.ax - s.bx, s.ay - s.by) + Sq(s.bx - px, s.by - py);
          if (sides < 1e-7) return C(EmiCode::kDegenerate);
          const double q = -cross / sides;
          // The move is kept only if every triangle stays positive and none falls below the star's
          // worst quality before the move; !(q > 0.0) also rejects NaN.
          if (!(q > 0.0) || q < worst) accept = false;
        }
        if (accept) {
          r.x = px;
          r.y = py;
        }
      }
      if (EngineCancelled(cancel) != 0) return C(EmiCode::kCancelled);
    }
    return 0;
  }

  static double Sq(double dx, double dy) { return dx * dx + dy * dy; }

  std::int16_t RecentreMidsideNodes() {
    const EngineCancelFn cancel = Engines().smooth.cancel;
    for (const SmoothNodeRecord& r : records) {
      for (std::int32_t k = 0; k < r.triangleCount; ++k) {
        const std::int32_t t = r.triangles[k];
        const std::int32_t* e = elementNodes(t);
        if (e == nullptr) return C(EmiCode::kCallbackFailed);
        // Corner entries 1, 3, 5; the mid-side node of the side from corner
        // entry c to the next corner is entry c + 1 (entry 6 for the closing side).
        for (int k = 0; k < 3; ++k) {
          if (e[1 + 2 * k] != r.node) continue;
          double px = 0.0;
          double py = 0.0;
          // This runs after the write-back, so getNode gives the smoothed model position and the
          // mid-points need no frame.
          if (getNode(r.node, &px, &py) != 0) return C(EmiCode::kCallbackFailed);
          const int next = 1 + 2 * ((k + 1) % 3);
          const int prev = 1 + 2 * ((k + 2) % 3);
          // Each pair is (other corner, mid-side entry); for corner entry 1 they are (3, 2) and
          // (5, 6).
          const int sides[2][2] = {{next, 2 + 2 * k}, {prev, 2 + 2 * ((k + 2) % 3)}};
          for (const auto& side : sides) {
            double ox = 0.0;
            double oy = 0.0;
            if (getNode(e[side[0]], &ox, &oy) != 0) return C(EmiCode::kCallbackFailed);
            if (setNode(e[side[1]], (px + ox) / 2.0, (py + oy) / 2.0) != 0) return C(EmiCode::kCallbackFailed);
          }
        }
      }
      if (EngineCancelled(cancel) != 0) return C(EmiCode::kCancelled);
    }
    return 0;
  }

  void FinishSmoothing() {
    for (const SmoothNodeRecord& r : records) {
      // This runs whatever Smooth returned, so records moved before a failure are still written. A
      // failing setNode stops the write-back and skips the mid-side step, and the returned code
      // stays unchanged.
      if (setNode(r.node, frame.FromX(r.x), frame.FromY(r.y)) != 0) return;
    }
    if (type == 1) RecentreMidsideNodes();
  }
};

// One record per distinct node of lists count-4 .. count-1 (its position read
// with getNode), each with the elements that have it as a corner, in element
// order.
std::int16_t CollectSmoothNodes(SmoothRun& run, std::int32_t count, std::int32_t* counts, std::int32_t** lists,
                                std::int32_t elementCount, const std::int32_t* elements) {
  const EngineCancelFn cancel = Engines().smooth.cancel;
  std::unordered_map<std::int32_t, std::size_t> index;
  // index maps a node to its position in records, because push_back may move the vector; a node
  // listed twice keeps its first record.
  for (std::int32_t i = UserPointListIndex(count); i < count; ++i) {
    for (std::int32_t j = 0; j < counts[i] && lists[i] != nullptr; ++j) {
      const std::int32_t node = lists[i][j];
      if (index.count(node) != 0) continue;
      SmoothNodeRecord r;
      r.node = node;
      if (run.Read(node, &r.x, &r.y) != 0) return C(EmiCode::kCallbackFailed);
      index.emplace(node, run.records.size());
      run.records.push_back(r);
      if (EngineCancelled(cancel) != 0) return C(EmiCode::kCancelled);
    }
  }
  // Every record's triangles in element order: one walk over the elements.
  for (std::int32_t k = 0; k < elementCount; ++k) {
    const std::int32_t* e = run.elementNodes(elements[k]);
    if (e == nullptr) return C(EmiCode::kCallbackFailed);
    for (int c = 0; c < 3; ++c) {
      auto it = index.find(e[run.Corner(c)]);
      if (it == index.end()) continue;
      SmoothNodeRecord& r = run.records[it->second];
      // If a node is a corner of more than kMaxTriangles elements, the collection ends with
      // kTooManyTriangles.
      if (r.triangleCount == kMaxTriangles) return C(EmiCode::kTooManyTriangles);
      r.triangles[r.triangleCount++] = elements[k];
    }
  }
  for (std::size_t r = 0; r < run.records.size(); ++r) {
    if (EngineCancelled(cancel) != 0) return C(EmiCode::kCancelled);
  }
  return 0;
}

// The working frame of the box of the contour nodes that read (ForBox).
EngineWorkingFrame ContourFrame(const SmoothRun& run, std::int32_t count, const std::int32_t* counts,
                                std::int32_t* const* lists) {
  EngineNodeBox box;
  for (std::int32_t i = 0; i < ContourListCount(count); ++i) {
    for (std::int32_t j = 0; j < counts[i] && lists[i] != nullptr; ++j) {
      double x = 0.0;
      double y = 0.0;
      // getNode is used instead of Read because Read converts through the frame being built here;
      // non-positive node numbers and failed reads are left out of the box.
      if (lists[i][j] <= 0 || run.getNode(lists[i][j], &x, &y) != 0) continue;
      box.Add(x, y);
    }
  }
  return box.ForBox();
}

std::int16_t Smooth(SmoothRun& run, std::int32_t count, std::int32_t* counts, std::int32_t** lists,
                    std::int32_t elementCount, const std::int32_t* elements) {
  std::int64_t m = 0;
  // The sum is kept in 64 bits; if the smoothed lists hold no nodes, the answer is success with
  // nothing touched.
  for (std::int32_t i = UserPointListIndex(count); i < count; ++i) m += counts[i];
  if (m == 0) return 0;
  if (elementCount == 0) return C(EmiCode::kNoElements);
  // The frame must exist before collecting, because Read converts into it.
  run.frame = ContourFrame(run, count, counts, lists);
  if (const std::int16_t code = CollectSmoothNodes(run, count, counts, lists, elementCount, elements)) return code;
  std::unordered_set<std::int32_t> fixed;
  // Nodes of these two lists still have records, so their triangles are known, but the passes
  // never move them.
  for (std::int32_t i : {UserPointListIndex(count), FixedNodeListIndex(count)}) {
    for (std::int32_t j = 0; j < counts[i] && lists[i] != nullptr; ++j) fixed.insert(lists[i][j]);
  }
  for (int pass = 0; pass < 3; ++pass) {
    if (const std::int16_t code = run.SmoothPass(fixed)) return code;
  }
  return 0;
}
}  // namespace

std::int16_t SmoothMesh(std::int32_t count, std::int32_t* counts, std::int32_t** lists, std::int16_t type,
                        std::int32_t elementCount, const std::int32_t* elements, EngineGetNodeFn getNode,
                        EngineSetNodeFn setNode, EngineElementNodesFn elementNodes) {
  // Having no elements gives success with nothing touched; that check comes before the null-list
  // check, so null lists are accepted in that case.
  if (type != 1 && type != 3) return C(EmiCode::kBadType);
  if (count < kMinEngineLists) return C(EmiCode::kTooFewLists);
  if (elementCount == 0 || elements == nullptr) return 0;
  if (counts == nullptr || lists == nullptr) return C(EmiCode::kTooFewLists);
  if (EngineCancelled(Engines().smooth.cancel) != 0) return C(EmiCode::kCancelled);
  SmoothRun run{type, getNode, setNode, elementNodes, {}, {}};
  std::int16_t code = 0;
  // Only allocation failure is caught; it becomes kNoMemory, and the write-back below still runs.
  try {
    code = Smooth(run, count, counts, lists, elementCount, elements);
  } catch (const std::bad_alloc&) {
    code = C(EmiCode::kNoMemory);
  }
  run.FinishSmoothing();
  return code;
}

void SortSmoothRecords(SmoothNodeRecord* records, std::int32_t count) {
  if (records == nullptr || count < 2) return;
  // FindSmoothRecord's binary search needs the records in ascending node order.
  std::qsort(records, static_cast<std::size_t>(count), sizeof(SmoothNodeRecord), &CompareLeadingInt);
}

std::int32_t FindSmoothRecord(const SmoothNodeRecord* records, std::int32_t count, std::int32_t node) {
  // With count 0, hi is -1 and the answer is -1; if nodes are duplicated, any matching record may
  // be returned.
  std::int32_t lo = 0;
  std::int32_t hi = count - 1;
  while (records != nullptr && lo <= hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    if (records[mid].node == node) return mid;
    if (records[mid].node < node) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return -1;
}
