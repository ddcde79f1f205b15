// Equation numbering: one row of `dofs` entries per node, filled node by node
// in the order chosen by the node renumbering and, within a node, in dof order.
// Restrained dofs and orphan nodes (in no element of two or more nodes) get no
// equation.
//
// Table entries: -1 unset, 0 no equation, 1..n the equation number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fem/coreSolverStatus.h"

class coreSkylineCallbacks;

class coreDofTable {
 public:
  coreDofTable() = default;
  // `callbacks` is not owned.
  coreDofTable(int32_t elementCount, int32_t nodeCount, int32_t dofs, coreSkylineCallbacks* callbacks);
  ~coreDofTable() = default;

  // Renumbers the nodes (the identity order when that fails) and numbers the
  // equations; `equationCount` receives their number. Returns success, or
  // outOfMemory when the tables cannot be allocated (then there are no
  // equations).
  coreSolverStatus Build(int32_t& equationCount);
  // Zeroes the row and sets the flag of every orphan node.
  void MarkOrphanNodes();
  // Numbers the equations over `order` (position -> 1-based node; non-positive
  // entries are skipped).
  void NumberEquations(const int32_t* order, int32_t& equationCount, int32_t dofs, int32_t nodeCount);
  // One node's row: with `anyRestrained`, dof i gets the next equation when
  // flags[i] is 0 and the entry is non-zero; otherwise every non-zero entry
  // gets the next equation. `count` is the running equation count.
  static void AssignNodeEquations(int32_t anyRestrained, int32_t* row, int32_t dofs, const int16_t* flags,
                                  int32_t& count);
  // The element's equations, node after node (`dofs` each), into `buffer`
  // when given; returns dofs x node count. Nodes outside 1..n give 0 entries.
  int32_t ElementEquations(int32_t element, std::vector<int32_t>* buffer);
  // Row of node k (1-based), `dofs` entries; null outside 1..n.
  int32_t* NodeRow(int32_t node);
  // Finds the position p of `equation` in the table, searching on from the
  // position of this table's last hit, then from the start; sets node =
  // p / dofs + 1 and dof = p mod dofs and returns p, or returns 3 (nothing
  // written) when no entry holds it.
  int32_t FindEquation(int32_t equation, int32_t& node, int16_t& dof);

  int32_t Dofs() const { return dofs_; }
  int32_t NodeCount() const { return nodeCount_; }
  const std::vector<int32_t>& OrphanNodes() const { return orphans_; }
  bool IsOrphan(int32_t node) const;

 private:
  std::vector<int32_t> table_;        // nodes x dofs
  std::vector<int32_t> orphans_;      // count, then 1-based numbers; empty when none
  std::vector<int32_t> orphanFlags_;  // 1-based; empty when there is no orphan
  int32_t elementCount_ = 0;
  int32_t nodeCount_ = 0;
  int16_t dofs_ = 3;
  coreSkylineCallbacks* callbacks_ = nullptr;  // not owned
  std::vector<int32_t> elementNodes_;          // scratch of ElementEquations
  size_t findPosition_ = 0;                    // where FindEquation's last hit was
};
