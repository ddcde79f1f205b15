/*
 * Places interior grid nodes on horizontal scan rows inside contours, or only measures the row
 * spacing those rows would have. RunGrid saves lists count-4 .. count-2 and merges them into list
 * count-4 (GridLists), then fills the contour tables. GridRun then works through three steps in
 * order: it derives the step and row spacing into the shared gridParameters, collects each row's
 * edge crossings with ScanRowCrossings, and places evenly spaced candidates that keep clear of
 * existing nodes and constraint segments. Crossings need the rows and spacing from the step, and
 * placement needs the crossings and the merged list. The tables and lists are closed on every path
 * before list count-1 is replaced.
 */
#include "mesh/engines/GridNodes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "geometry/PointPredicates.h"
#include "mesh/engines/ContourTables.h"
#include "mesh/engines/EmiMesher.h"
#include "mesh/engines/EngineCodes.h"
#include "mesh/engines/EngineNodeList.h"
#include "mesh/engines/EngineState.h"
#include "mesh/engines/PointBuckets.h"
#include "mesh/engines/SegmentLists.h"

namespace {
// Narrows an engine code to the int16 value every function here returns.
constexpr std::int16_t C(EmiCode c) { return CodeValue(c); }
// Rows x candidates the stage accepts before it answers -1 (memory).
constexpr double kMaxCandidates = 5e7;

// The saved node lists count-4 .. count-2 and the merged interior list.
class GridLists {
 public:
  // Keeps the caller's counts and lists arrays without owning them; nothing is changed until
  // OpenGridLists.
  GridLists(std::int32_t count, std::int32_t* counts, std::int32_t** lists) : count_(count), counts_(counts), lists_(lists) {}
  // Restoring in the destructor puts the saved lists back even when a bad_alloc leaves RunGrid
  // early. The opened_ flag makes the second close do nothing.
  ~GridLists() { CloseGridLists(); }

  // Saves lists count-4 .. count-2 and their counts, then makes list count-4
  // their concatenation (when they hold any node).
  std::int16_t OpenGridLists() {
    std::vector<std::int32_t> merged;
    // Each list is saved before merging, so the restore sees its original pointer and count.
    for (std::int32_t i = UserPointListIndex(count_); i <= GradedNodeListIndex(count_); ++i) {
      saved_.push_back(lists_[i]);
      savedCounts_.push_back(counts_[i]);
      // A null list adds nothing whatever its count says.
      for (std::int32_t j = 0; j < counts_[i] && lists_[i] != nullptr; ++j) merged.push_back(lists_[i][j]);
    }
    // Set before any return, so a close restores the saved entries even when the merge is empty or
    // allocation fails.
    opened_ = true;
    // With no interior nodes, list count-4 keeps its own array and merged_ stays null.
    if (merged.empty()) return 0;
    // One slot more than the merged count; for example, 5 merged nodes allocate 6 entries.
    std::int32_t* array = AllocNodeArray(static_cast<std::int64_t>(merged.size()) + 1);
    if (array == nullptr) return C(EmiCode::kNoMemory);
    std::copy(merged.begin(), merged.end(), array);
    lists_[UserPointListIndex(count_)] = array;  // the saved array is put back later
    counts_[UserPointListIndex(count_)] = static_cast<std::int32_t>(merged.size());
    merged_ = array;
    return 0;
  }
  // Gives lists count-4 .. count-2 back their saved content and counts.
  void CloseGridLists() {
    if (!opened_) return;
    std::free(merged_);
    merged_ = nullptr;
    for (std::size_t k = 0; k < saved_.size(); ++k) {
      lists_[UserPointListIndex(count_) + static_cast<std::int32_t>(k)] = saved_[k];
      counts_[UserPointListIndex(count_) + static_cast<std::int32_t>(k)] = savedCounts_[k];
    }
    opened_ = false;
  }

 private:
  std::int32_t count_;
  std::int32_t* counts_;
  std::int32_t** lists_;
  bool opened_ = false;
  // Original pointers in index order, so entry k returns to index count-4 + k.
  std::vector<std::int32_t*> saved_;
  std::vector<std::int32_t> savedCounts_;
  std::int32_t* merged_ = nullptr;  // owned until restored
};

// Working state handed from step to placement: the contour tables, per-contour record counts,
// scan-row crossings and the node numbers created.
struct GridRun {
  std::int32_t count;
  std::int16_t type;
  ContourTables tables;
  std::vector<std::int32_t> rowCounts;  // records per contour row (corners for type 1)
  std::vector<std::vector<double>> crossings;  // per row, entry 0 unused
  std::vector<std::int32_t> created;    // grid nodes in creation order

  // Walks each contour as a closed ring, summing edge lengths and finding the y range. For
  // example, perimeter 40 over 10 nodes gives step 4; a non-fixed target of 12 exceeds 8, so the
  // step grows by min(4, 3.2) to 7.2.
  std::int16_t ComputeGridStep(double s) {
    GridParameters& g = Engines().gridParameters;
    const auto& rows = tables.GetContourTable();
    double perimeter = 0.0;
    std::int64_t nodes = 0;
    bool first = true;
    for (std::int32_t i = 0; i < ContourListCount(count); ++i) {
      const std::int32_t n = rowCounts[i];
      for (std::int32_t l = 0; l < n; ++l) {
        const EngineNodeRecord& a = rows[i][l];
        const EngineNodeRecord& b = rows[i][(l + 1) % n];
        perimeter += std::hypot(b.x - a.x, b.y - a.y);
        // The first record seeds ymin and ymax, so values left in gridParameters are overwritten.
        if (first || a.y < g.ymin) g.ymin = a.y;
        if (first || a.y > g.ymax) g.ymax = a.y;
        first = false;
      }
      nodes += n;
    }
    if (nodes == 0) return C(EmiCode::kNoNode);
    if (perimeter == 0.0) return C(EmiCode::kBadGridStep);
    const double height = g.ymax - g.ymin;
    double step = 0.0;
    // -1 asks for the stage's own step. Any other s is used as given, but it may not exceed the y
    // extent.
    if (s == -1.0) {
      step = perimeter / static_cast<double>(nodes);
      const double target = EmiGetTargetSize();
      if (target > 0.0) {
        if (EmiIsTargetSizeFixed() != 0) {
          step = target;
        } else if (target > 2.0 * step) {
          step += std::min((target - step) / 2.0, 0.8 * step);
        }
      }
    } else {
      if (s > std::fabs(height)) return C(EmiCode::kBadGridStep);
      step = s;
    }
    // Rejects a zero, negative, NaN or infinite step, such as a non-positive s.
    if (!(step > 0.0) || !std::isfinite(step)) return C(EmiCode::kBadGridStep);
    // For example, height 20 and step 4 give 20 / 3.72 + 1 = 6.38, so 6 rows.
    const double rowCount = height / (0.93 * step) + 1.0;
    if (rowCount > kMaxCandidates) return C(EmiCode::kNoMemory);
    g.rows = static_cast<std::int32_t>(rowCount);
    if (g.rows == 0) return C(EmiCode::kNoGridRows);
    g.step = step;
    // Continuing the example, the spacing is (20 + 0.0372) / 6, about 3.34.
    g.rowSpacing = (height + 0.01 * 0.93 * step) / g.rows;
    if (!(g.rowSpacing > 0.0)) return C(EmiCode::kBadGridStep);
    g.clearance = 0.71 * step;
    g.clearanceSq = g.clearance * g.clearance;
    return 0;
  }

  // Views each contour as a closed polygon of rowCounts[i] records and collects sorted crossings
  // for rows 1 .. rows-1. It then estimates the total candidates, so an oversized run fails before
  // placement.
  std::int16_t ComputeRowCrossings() {
    GridParameters& g = Engines().gridParameters;
    const auto& rows = tables.GetContourTable();
    std::vector<std::span<const EngineNodeRecord>> polygons;
    for (std::int32_t i = 0; i < ContourListCount(count); ++i) {
      polygons.emplace_back(rows[i].data(), static_cast<std::size_t>(rowCounts[i]));
    }
    crossings = ScanRowCrossings(polygons, g.ymin, g.rowSpacing, g.rows);
    double candidates = 0.0;
    for (std::int32_t r = 1; r < g.rows; ++r) {
      const std::vector<double>& xs = crossings[r];
      for (std::size_t j = 0; j + 1 < xs.size(); j += 2) {
        // Matches the count PlaceGridNodes tries first for an interval. For example, width 10 and
        // step 4 give trunc(2.49) = 2, and a negative result counts as 0.
        candidates += std::max(0.0, std::trunc((xs[j + 1] - xs[j]) / g.step - 0.01));
      }
    }
    if (candidates > kMaxCandidates) return C(EmiCode::kNoMemory);
    g.candidates = static_cast<std::int32_t>(candidates);
    return 0;
  }

  // Splits each inside interval into n + 1 equal gaps and turns every clear candidate into a node.
  // If a round places nothing, n drops by one (d) and the interval is retried with wider gaps
  // until n reaches 0.
  std::int16_t PlaceGridNodes(EngineAddNodeFn addNode) {
    GridParameters& g = Engines().gridParameters;
    const EngineState& state = Engines();
    const auto& rows = tables.GetContourTable();
    // The nodes a candidate keeps clear of: the contour rows and the merged
    // interior row.
    std::vector<double> nodeXs;
    std::vector<double> nodeYs;
    // Runs one past the contour lists to take in the merged interior row, whose count comes from
    // the tables rather than from rowCounts.
    for (std::int32_t i = 0; i <= ContourListCount(count); ++i) {
      const std::int32_t n = i < ContourListCount(count) ? rowCounts[i] : tables.Counts()[i];
      for (std::int32_t l = 0; l < n; ++l) {
        nodeXs.push_back(rows[i][l].x);
        nodeYs.push_back(rows[i][l].y);
      }
    }
    NearPoints near;
    // Only nodes that exist before placement are indexed; nodes placed in this run are not added
    // to near.
    near.Build(std::move(nodeXs), std::move(nodeYs), g.clearance);
    const std::vector<ConstraintSegment>* segments = EmiGetConstraintSegments(nullptr);
    auto clear = [&](double x, double y) {
      const double c = g.clearance;
      if (near.AnyCloserThan(x, y, c)) return false;
      for (const ConstraintSegment& seg : *segments) {
        // Constraint segments are measured in 3D, with the candidate at z = 0.
        if (PointSegmentDistance3D(seg.first, seg.second, Point3D(x, y, 0.0)) < c) return false;
      }
      return true;
    };
    for (std::int32_t r = 1; r < g.rows; ++r) {
      const double y = g.ymin + r * g.rowSpacing;
      const std::vector<double>& xs = crossings[r];
      // d is how many candidates are dropped from the current interval after rounds that placed
      // nothing. It resets when a node is placed or the interval is given up.
      std::int32_t d = 0;
      for (std::size_t j = 0; j + 1 < xs.size(); j += 2) {
        const double a = xs[j];
        const double b = xs[j + 1];
        for (;;) {
          // For example, width 10 and step 4 give n = 2 and dx = 10/3. If neither point is clear,
          // d = 1 tries the midpoint alone, and then d = 2 gives n = 0, so the interval is left.
          const std::int32_t n = static_cast<std::int32_t>(std::trunc((b - a) / g.step - 0.01)) - d;
          if (n <= 0) {
            d = 0;
            break;
          }
          const double dx = (b - a) / (n + 1);
          bool placed = false;
          for (std::int32_t k = 1; k <= n; ++k) {
            const double x = a + k * dx;
            if (!clear(x, y)) continue;
            const std::int32_t node = addNode(x, y, 1);
            // A non-positive node number stops placement. Nodes already made stay with the host,
            // and complete stays false, so list count-1 gets none of them.
            if (node <= 0) return C(EmiCode::kCallbackFailed);
            created.push_back(node);
            ++g.created;
            d = 0;
            placed = true;
            // Draws a zero-length line at each new node, then polls cancel.
            EngineDrawLine(state.grid.drawLine, x, y, x, y);
            if (EngineCancelled(state.grid.cancel) != 0) return C(EmiCode::kCancelled);
          }
          // Any placement in a round ends the interval.
          if (placed) break;
          ++d;
        }
      }
    }
    g.finalCount = static_cast<std::int32_t>(created.size());
    return 0;
  }
};

// Shared body for generating and measuring. place decides whether crossings and nodes are computed
// and whether list count-1 is rewritten.
std::int16_t RunGrid(std::int32_t count, std::int32_t* counts, std::int32_t** lists, std::int16_t type,
                     EngineAddNodeFn addNode, EngineGetNodeFn getNode, double step, bool place, double* rowSpacing) {
  if (type != 1 && type != 3) return C(EmiCode::kBadType);
  if (count < kMinEngineLists || counts == nullptr || lists == nullptr) return C(EmiCode::kTooFewLists);
  GridLists saved(count, counts, lists);
  GridRun run{count, type, {}, {}, {}, {}};
  std::int16_t code = saved.OpenGridLists();
  bool complete = false;
  if (code == 0) {
    // For type 1, each contour list count is halved, since a row holds only corner records.
    for (std::int32_t i = 0; i < ContourListCount(count); ++i) run.rowCounts.push_back(type == 1 ? counts[i] / 2 : counts[i]);
    code = run.tables.OpenContourTables(count, counts, type);
    if (code == 0) code = run.tables.FillContourTables(count, counts, lists, type, addNode, getNode);
    if (code == 0 && EngineCancelled(Engines().grid.cancel) != 0) code = C(EmiCode::kCancelled);
    if (code == 0) code = run.ComputeGridStep(step);
    // Reported before crossings, so MeasureGridSpacing gets the spacing without scanning.
    if (code == 0 && rowSpacing != nullptr) *rowSpacing = Engines().gridParameters.rowSpacing;
    if (code == 0 && place) code = run.ComputeRowCrossings();
    // Quick mode stops after the crossings, and complete stays false, so list count-1 is emptied.
    if (code == 0 && place && EmiGetQuickMode() == 0) {
      code = run.PlaceGridNodes(addNode);
      complete = code == 0;
    }
  }
  // Closed on success and on every error, before list count-1 changes, so lists count-4 .. count-2
  // are back as given.
  run.tables.CloseContourTables();
  saved.CloseGridLists();
  if (place) {
    // List count-1 receives the grid nodes of a completed placement only.
    std::int32_t* array = nullptr;
    // An incomplete or empty run hands a null array with count 0. If allocation fails here, the
    // function returns before list count-1 is touched.
    if (complete && !run.created.empty()) {
      array = AllocNodeArray(static_cast<std::int64_t>(run.created.size()));
      if (array == nullptr) return C(EmiCode::kNoMemory);
      std::copy(run.created.begin(), run.created.end(), array);
    }
    ReplaceNodeList(lists, counts, GridNodeListIndex(count), array,
                    array != nullptr ? static_cast<std::int32_t>(run.created.size()) : 0);
  }
  return code;
}
}  // namespace

// Fewer than two values need no work.
void HeapSortDoubles(double* values, std::int32_t n) {
  if (n < 2) return;
  std::make_heap(values, values + n);
  std::sort_heap(values, values + n);
}

std::vector<std::vector<double>> ScanRowCrossings(const std::vector<std::span<const EngineNodeRecord>>& polygons,
                                                  double ymin, double spacing, std::int32_t rows) {
  // Always at least one entry. Entry 0 never gets crossings because j starts at 1.
  std::vector<std::vector<double>> crossings(static_cast<std::size_t>(std::max(rows, 1)));
  for (const std::span<const EngineNodeRecord>& polygon : polygons) {
    const std::size_t n = polygon.size();
    for (std::size_t k = 0; k < n; ++k) {
      const EngineNodeRecord& a = polygon[k];
      const EngineNodeRecord& b = polygon[(k + 1) % n];
      const double lo = std::min(a.y, b.y);
      const double hi = std::max(a.y, b.y);
      // Horizontal edges add no crossing.
      if (!(lo < hi)) continue;
      // The first row that may lie above the lower end.
      const double first = std::floor((lo - ymin) / spacing);
      // Starts at the row just below lo, clamped to 1 .. rows; the loop itself tests y > lo and y
      // <= hi. For example, ymin 0, spacing 3 and lo 7 give floor(2.33) = 2: row 2 at y 6 is
      // skipped and row 3 at y 9 is tested.
      std::int32_t j = first > 1.0 ? static_cast<std::int32_t>(std::min(first, static_cast<double>(rows))) : 1;
      for (; j < rows; ++j) {
        const double y = ymin + j * spacing;
        if (y > hi) break;
        if (y > lo) crossings[j].push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
      }
    }
  }
  // Sorting makes consecutive pairs the inside intervals.
  for (std::vector<double>& xs : crossings) HeapSortDoubles(xs.data(), static_cast<std::int32_t>(xs.size()));
  return crossings;
}

std::int16_t GenerateGridNodes(std::int32_t count, std::int32_t* counts, std::int32_t** lists, std::int16_t type,
                               EngineAddNodeFn addNode, EngineGetNodeFn getNode, double step) {
  // A bad_alloc from any stage becomes kNoMemory. Unwinding has already run the GridLists
  // destructor, which restored the lists.
  try {
    return RunGrid(count, counts, lists, type, addNode, getNode, step, true, nullptr);
  } catch (const std::bad_alloc&) {
    return C(EmiCode::kNoMemory);
  }
}

std::int16_t MeasureGridSpacing(std::int32_t count, std::int32_t* counts, std::int32_t** lists, std::int16_t type,
                                EngineAddNodeFn addNode, EngineGetNodeFn getNode, double* rowSpacing) {
  // Value-initialized so that nothing left by an earlier run, such as the created count, carries
  // over.
  Engines().gridParameters = GridParameters{};
  try {
    // -1 selects the stage's own step, and place false skips crossings, placement and list
    // count-1.
    return RunGrid(count, counts, lists, type, addNode, getNode, -1.0, false, rowSpacing);
  } catch (const std::bad_alloc&) {
    return C(EmiCode::kNoMemory);
  }
}
