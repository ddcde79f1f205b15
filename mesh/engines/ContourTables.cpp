/*
 * Turns the contour lists of a list set into plain node lists. OpenContourTables checks the counts
 * and allocates zeroed tables. FillContourTables walks each list: it reads the given nodes and
 * makes new ones for division, arc and circle commands through the caller's node callbacks.
 * WriteBackContourNodes then replaces each contour list by the node numbers of its row. For 6-node
 * runs the contours are expanded into the full table, and their even-positioned records are
 * copied, renumbered, into the contour table. PrepareContours runs the three steps on a local
 * table set and closes it whatever the outcome.
 */
#include "mesh/engines/ContourTables.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>

#include "mesh/engines/EngineCodes.h"
#include "mesh/engines/EngineNodeList.h"
#include "mesh/engines/EngineState.h"

namespace {
constexpr std::int16_t C(EmiCode c) { return CodeValue(c); }
}  // namespace

std::int16_t ContourTables::OpenContourTables(std::int32_t count, const std::int32_t* counts, std::int16_t type) {
  // Earlier tables are dropped first, so a failed check leaves the object empty.
  CloseContourTables();
  if (count < kMinEngineLists || counts == nullptr) return C(EmiCode::kTooFewLists);
  for (std::int32_t i = 0; i < ContourListCount(count); ++i) {
    if (type == 1) {
      // 6-node contours alternate corner and mid-side nodes, so they need an even count of at
      // least 6, that is at least three corners.
      if (counts[i] < 6 || counts[i] % 2 != 0) return C(EmiCode::kBadQuadraticContour);
    } else if (type == 3) {
      if (counts[i] < 3) return C(EmiCode::kShortLinearContour);
    } else {
      return C(EmiCode::kBadType);
    }
  }
  // The lists after the contours, up to the user point list, may be empty but not negative.
  for (std::int32_t i = ContourListCount(count); i <= UserPointListIndex(count); ++i) {
    if (counts[i] < 0) return C(EmiCode::kTooFewLists);
  }
  try {
    const std::int32_t rows = UserPointListIndex(count) + 1;
    counts_.assign(counts, counts + rows);
    contourTable_.resize(static_cast<std::size_t>(rows));
    contourFullTable_.resize(static_cast<std::size_t>(rows));
    for (std::int32_t i = 0; i < rows; ++i) {
      // Each row gets one record more than its count, all zeroed until the fill writes them.
      contourTable_[i].assign(static_cast<std::size_t>(counts[i]) + 1, EngineNodeRecord{});
      // For 3-node runs the full table keeps empty rows.
      if (type == 1) contourFullTable_[i].assign(static_cast<std::size_t>(counts[i]) + 1, EngineNodeRecord{});
    }
  } catch (const std::bad_alloc&) {
    // Partial allocations are released, so a failure leaves no tables behind.
    CloseContourTables();
    return C(EmiCode::kNoMemory);
  }
  return 0;
}

void ContourTables::CloseContourTables() {
  contourTable_.clear();
  contourFullTable_.clear();
  counts_.clear();
  // Sequence numbering restarts at 1 for the next fill.
  sequence_ = 1;
}

std::int16_t ContourTables::ExpandNodeLists(std::int32_t first, std::int32_t end, const std::int32_t* counts,
                                            std::int32_t** lists, EngineAddNodeFn addNode, EngineGetNodeFn getNode,
                                            std::vector<Row>& table) {
  const EngineCancelFn cancel = Engines().contour.cancel;
  for (std::int32_t r = first; r < end; ++r) {
    const std::int32_t* list = lists[r];
    const std::int32_t n = counts[r];
    // A row with a positive count must have a list; a row whose count is not positive is never
    // walked, whatever its pointer.
    if (n > 0 && list == nullptr) return C(EmiCode::kTooFewLists);
    Row& row = table[r];
    std::int32_t pos = 0;
    // Appends a record at (x, y) with the node addNode answers, unless the
    // list's count is reached.
    auto append = [&](double x, double y) -> std::int16_t {
      // Nodes beyond the row's count are dropped without calling addNode, so a command yielding
      // more nodes than the count allows is cut short.
      if (pos >= n) return 0;
      const std::int32_t node = addNode(x, y, 1);
      EngineCancelled(cancel);
      if (node <= 0) return C(EmiCode::kCallbackFailed);
      row[pos] = EngineNodeRecord{node, sequence_++, x, y};
      ++pos;
      return 0;
    };
    // A node the store cannot give, or gives at coordinates that are not
    // numbers, is a failed read.
    auto read = [&](std::int32_t node, double* x, double* y) {
      return getNode(node, x, y) == 0 && std::isfinite(*x) && std::isfinite(*y);
    };
    std::int32_t i = 0;
    while (pos < n) {
      const std::int32_t item = list[i];
      if (item == kNodeListEnd) break;
      if (item > 0) {
        double x = 0.0;
        double y = 0.0;
        if (!read(item, &x, &y)) return C(EmiCode::kCallbackFailed);
        const std::int32_t at = pos;
        if (const std::int16_t code = append(x, y)) return code;
        // A given node keeps its own number in the record, replacing the number addNode just
        // answered.
        if (pos > at) row[at].node = item;
        i += 1;
      } else if (item == kNodeListDivision || item == kNodeListArc || item == kNodeListArcLong ||
                 item == kNodeListCircle) {
        // Division and arc commands start from the previous item, so they cannot open a list; a
        // circle can, since it turns its next node about the centre.
        if (i == 0 && item != kNodeListCircle) return C(EmiCode::kUnknownItem);
        const bool arc = item == kNodeListArc || item == kNodeListArcLong;
        // A division has no centre; this 1 only passes the zero-centre check and is never read.
        const std::int32_t centre = item == kNodeListDivision ? 1 : list[i + 1];
        if (centre == 0) return C(EmiCode::kNoNode);
        const std::int32_t k = item == kNodeListDivision ? list[i + 1] : list[i + 2];
        if (k == 0) return C(EmiCode::kZeroCount);
        const std::int32_t nextAt = item == kNodeListDivision ? i + 2 : i + 3;
        // A command at the list's end runs to the list's first node, closing the contour.
        const std::int32_t next = list[nextAt] == kNodeListEnd ? list[0] : list[nextAt];
        Point2D pn;
        Point2D pc;
        Point2D pp;
        if (!read(next, &pn.x, &pn.y)) return C(EmiCode::kCallbackFailed);
        if (item != kNodeListDivision && !read(centre, &pc.x, &pc.y)) return C(EmiCode::kCallbackFailed);
        if (item != kNodeListCircle && !read(list[i - 1], &pp.x, &pp.y)) return C(EmiCode::kCallbackFailed);
        // A negative count makes no intermediate nodes, only the end node.
        const std::int32_t steps = k < 0 ? 0 : k;
        for (std::int32_t j = 1; j <= steps && pos < n; ++j) {
          Point2D q;
          if (item == kNodeListDivision) {
            // Example: k = 3 puts nodes at 1/4, 1/2 and 3/4 of the way from the previous node to
            // the next.
            q = {pp.x + j * (pn.x - pp.x) / (k + 1), pp.y + j * (pn.y - pp.y) / (k + 1)};
          } else if (arc) {
            const double sweep = ArcCommandSweep(pc, pp, pn, item == kNodeListArcLong);
            q = TurnAbout(pc, pp, sweep * j / (k + 1));
          } else {
            // The first list turns one way and every other list the opposite way; the k nodes
            // split a full turn from the next node into k+1 equal steps.
            const double s = r == 0 ? 1.0 : -1.0;
            q = TurnAbout(pc, pn, s * 2.0 * std::numbers::pi * j / (k + 1));
          }
          if (const std::int16_t code = append(q.x, q.y)) return code;
        }
        if (const std::int16_t code = append(pn.x, pn.y)) return code;
        // A division consumes command, count and end node; an arc consumes command, centre, count
        // and end node; a circle consumes command, centre and count.
        i += item == kNodeListDivision ? 3 : (arc ? 4 : 3);
      } else {
        return C(EmiCode::kUnknownItem);
      }
      // Cancellation is acted on once per list item, after all of the item's nodes are appended.
      if (EngineCancelled(cancel) != 0) return C(EmiCode::kCancelled);
    }
  }
  return 0;
}

std::int16_t ContourTables::FillContourTables(std::int32_t count, const std::int32_t* counts, std::int32_t** lists,
                                              std::int16_t type, EngineAddNodeFn addNode, EngineGetNodeFn getNode) {
  if (count < kMinEngineLists || lists == nullptr) return C(EmiCode::kTooFewLists);
  sequence_ = 1;
  const std::int32_t contours = ContourListCount(count);
  if (type == 1) {
    const std::int16_t code = ExpandNodeLists(0, contours, counts, lists, addNode, getNode, contourFullTable_);
    if (code != 0) return code;
    std::int32_t seq = 1;
    for (std::int32_t r = 0; r < contours; ++r) {
      // The corners sit at even positions: a count of 6 copies positions 0, 2 and 4. They are
      // renumbered from 1 over all contour rows, and the user points continue from there.
      for (std::int32_t j = 0; 2 * j < counts[r]; ++j) {
        contourTable_[r][j] = contourFullTable_[r][2 * j];
        contourTable_[r][j].sequence = seq++;
      }
    }
    sequence_ = seq;
    // In 6-node runs the user point row is expanded only into the contour table.
    return ExpandNodeLists(contours, contours + 1, counts, lists, addNode, getNode, contourTable_);
  }
  return ExpandNodeLists(0, contours + 1, counts, lists, addNode, getNode, contourTable_);
}

std::int16_t ContourTables::WriteBackContourNodes(std::int32_t count, std::int32_t* counts, std::int32_t** lists,
                                                  std::int16_t type) {
  if (count <= 4) return C(EmiCode::kTooFewLists);
  // Type 1 writes back every corner and mid-side node, taken from the full table.
  const std::vector<Row>& rows = type == 1 ? contourFullTable_ : contourTable_;
  for (std::int32_t i = 0; i < ContourListCount(count); ++i) {
    std::int32_t* array = AllocNodeArray(counts[i]);
    if (array == nullptr) {
      CloseContourTables();
      return C(EmiCode::kNoMemory);
    }
    // Records past an early end item were never written and give node 0.
    for (std::int32_t j = 0; j < counts[i]; ++j) array[j] = rows[i][j].node;
    ReplaceNodeList(lists, counts, i, array, counts[i]);
  }
  return 0;
}

std::int16_t PrepareContours(std::int32_t count, std::int32_t* counts, std::int32_t** lists, std::int16_t type,
                             EngineAddNodeFn addNode, EngineGetNodeFn getNode) {
  // The tables live only for this call, and Close runs on every path, so nothing is kept between
  // calls.
  ContourTables tables;
  std::int16_t code = tables.OpenContourTables(count, counts, type);
  if (code == 0) code = tables.FillContourTables(count, counts, lists, type, addNode, getNode);
  if (code == 0) code = tables.WriteBackContourNodes(count, counts, lists, type);
  tables.CloseContourTables();
  return code;
}
