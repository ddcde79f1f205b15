#pragma once
// Contour preparation: the contour lists of a list set, with their node
// commands, turned into plain node lists, and the contour tables that the
// grid stage and the front triangulator build for themselves.
//
// Tables: one row per list 0 .. count-4 (the contours, then the inner user
// points), each row counts[i] + 1 zeroed records. For 3-node triangles (type
// 3) only the contour table is filled: row i holds the expanded nodes of list
// i. For 6-node triangles (type 1) the full table's contour rows hold every
// contour node (corner, mid-side, corner, ...) and the contour table's
// contour rows only the corners (every second node); the contour table's last
// row holds list count-4. Records carry a running sequence number from 1, over the rows
// in order.
//
// Codes: EmiCode (EngineCodes.h).

#include <cstdint>
#include <utility>
#include <vector>

#include "mesh/engines/EngineCallbacks.h"

struct EngineNodeRecord {
  std::int32_t node = 0;      // 1-based node number
  std::int32_t sequence = 0;  // running sequence number
  double x = 0.0;
  double y = 0.0;
};

class ContourTables {
 public:
  using Row = std::vector<EngineNodeRecord>;

  // Checks the contour counts and allocates both tables for lists
  // 0 .. count-4: 10 for count < 5, 12 for a 6-node contour with fewer than 6
  // or an odd number of nodes, 11 for a 3-node contour with fewer than 3, 18
  // for another type, -1 when the tables cannot be had.
  std::int16_t OpenContourTables(std::int32_t count, const std::int32_t* counts, std::int16_t type);
  // Expands the lists into the tables (see the header); every appended node
  // is made with addNode(x, y, 1), and the record then takes the list's own
  // node number for a node item. 7, 9 (also a node read at coordinates that
  // are not numbers), 10, 13, 16, -2 (cancel slot of contour preparation).
  std::int16_t FillContourTables(std::int32_t count, const std::int32_t* counts, std::int32_t** lists,
                                 std::int16_t type, EngineAddNodeFn addNode, EngineGetNodeFn getNode);
  // Replaces every contour list by a plain array of exactly counts[i] node
  // numbers of its row (the full table for type 1); 10, -1.
  std::int16_t WriteBackContourNodes(std::int32_t count, std::int32_t* counts, std::int32_t** lists,
                                     std::int16_t type);
  void CloseContourTables();
  // Takes tables built elsewhere: the contour table (one row per contour, then
  // the inner user points) and, for 6-node runs, the full table.
  void Adopt(std::vector<Row> nodes, std::vector<Row> full) {
    contourTable_ = std::move(nodes);
    contourFullTable_ = std::move(full);
  }

  const std::vector<Row>& GetContourTable() const { return contourTable_; }
  // Row i of the contour table, for a stage that marks used records in place.
  Row& NodeRow(std::size_t i) { return contourTable_[i]; }
  const std::vector<Row>& GetContourFullTable() const { return contourFullTable_; }
  // The copy of the counts taken by Open.
  const std::vector<std::int32_t>& Counts() const { return counts_; }

 private:
  std::int16_t ExpandNodeLists(std::int32_t first, std::int32_t end, const std::int32_t* counts,
                               std::int32_t** lists, EngineAddNodeFn addNode, EngineGetNodeFn getNode,
                               std::vector<Row>& table);
  std::vector<Row> contourTable_;
  std::vector<Row> contourFullTable_;
  std::vector<std::int32_t> counts_;
  std::int32_t sequence_ = 1;
};

// OpenContourTables, FillContourTables, WriteBackContourNodes and
// CloseContourTables in turn; the first non-zero code is returned. The
// contour lists become plain node arrays without terminator.
std::int16_t PrepareContours(std::int32_t count, std::int32_t* counts, std::int32_t** lists, std::int16_t type,
                             EngineAddNodeFn addNode, EngineGetNodeFn getNode);
