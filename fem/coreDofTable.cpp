/*
 * Numbers the equations. Build allocates the node-by-dof table and asks the renumberer for a node
 * order and an orphan list. NumberEquations then marks every entry -1, zeroes the orphan rows and
 * walks the nodes in that order, asking for each node's restraints and handing out equation
 * numbers. ElementEquations, FindEquation and IsOrphan read the table and flags that Build left.
 */
#include "fem/coreDofTable.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "fem/coreNodeRenumberer.h"
#include "fem/coreSkylineCallbacks.h"

coreDofTable::coreDofTable(int32_t elementCount, int32_t nodeCount, int32_t dofs,
                           coreSkylineCallbacks* callbacks)
    : elementCount_(elementCount),
      nodeCount_(nodeCount),
      dofs_(static_cast<int16_t>(dofs)),
      callbacks_(callbacks) {}

// equationCount is zeroed first so that an allocation failure reports no equations. orphanFlags_
// gets nodeCount + 1 entries because it is indexed by 1-based node number.
coreSolverStatus coreDofTable::Build(int32_t& equationCount) {
  equationCount = 0;
  std::vector<int32_t> order;
  try {
    table_.assign(static_cast<size_t>(nodeCount_) * dofs_, 0);
    orphanFlags_.assign(static_cast<size_t>(nodeCount_) + 1, 0);
    order.resize(static_cast<size_t>(nodeCount_));
  } catch (const std::bad_alloc&) {
    table_.clear();
    orphanFlags_.clear();
    return coreSolverStatus::outOfMemory;
  }
  {
    coreNodeRenumberer renumberer(callbacks_);
    if (renumberer.RenumberNodes(order.data(), elementCount_, nodeCount_, orphans_) != coreSolverStatus::success) {
      // The fallback is the identity order (position p holds node p + 1) with no orphans, so every
      // node is numbered.
      for (int32_t i = 0; i < nodeCount_; ++i) order[i] = i + 1;
      orphans_.clear();
    }
  }
  NumberEquations(order.data(), equationCount, dofs_, nodeCount_);
  // Swapping with an empty vector releases the flags' storage. IsOrphan then answers false for
  // every node.
  if (orphans_.empty() || orphans_[0] == 0) std::vector<int32_t>().swap(orphanFlags_);
  return coreSolverStatus::success;
}

void coreDofTable::MarkOrphanNodes() {
  if (orphans_.empty()) return;
  for (int32_t i = 1; i <= orphans_[0]; ++i) {
    const int32_t k = orphans_[i];
    int32_t* row = NodeRow(k);
    if (row == nullptr) continue;
    // AssignNodeEquations keeps zero entries at zero, so an orphan row gets no equation.
    for (int32_t j = 0; j < dofs_; ++j) row[j] = 0;
    if (static_cast<size_t>(k) < orphanFlags_.size()) orphanFlags_[k] = 1;
  }
}

void coreDofTable::NumberEquations(const int32_t* order, int32_t& equationCount, int32_t dofs,
                                   int32_t nodeCount) {
  // -1 makes every entry non-zero before the orphans are zeroed, so only orphan rows and
  // restrained dofs end at 0.
  for (int32_t& entry : table_) entry = -1;
  equationCount = 0;
  MarkOrphanNodes();
  std::vector<int16_t> flags(static_cast<size_t>(dofs));
  for (int32_t p = 0; p < nodeCount; ++p) {
    const int32_t k = order[p];
    int32_t* row = NodeRow(k);
    if (row == nullptr) continue;
    // The flags are reset for each node so that the previous node's restraints do not carry over.
    for (int16_t& f : flags) f = 0;
    const int32_t any = callbacks_->GetNodeRestraints(k, flags.data());
    AssignNodeEquations(any, row, dofs, flags.data(), equationCount);
  }
}

void coreDofTable::AssignNodeEquations(int32_t anyRestrained, int32_t* row, int32_t dofs,
                                       const int16_t* flags, int32_t& count) {
  for (int32_t i = 0; i < dofs; ++i) {
    // E.g. with 3 dofs, row (-1, -1, -1), anyRestrained 1, flags (1, 0, 0) and count 5, the row
    // becomes (0, 6, 7) and count becomes 7.
    if (row[i] == 0 || (anyRestrained != 0 && flags[i] != 0))
      row[i] = 0;
    else
      row[i] = ++count;
  }
}

int32_t coreDofTable::ElementEquations(int32_t element, std::vector<int32_t>* buffer) {
  // The count is trusted only as far as the list reaches.
  const int32_t reported = callbacks_->GetElementNodes(element, elementNodes_);
  // E.g. a reported 5 with only 3 nodes in the list uses 3 nodes, and a negative count uses 0. The
  // zero-filled buffer keeps 0 for nodes that have no row.
  const int32_t count = std::clamp<int32_t>(reported, 0, static_cast<int32_t>(elementNodes_.size()));
  if (buffer != nullptr) {
    buffer->assign(static_cast<size_t>(count) * dofs_, 0);
    for (int32_t q = 0; q < count; ++q) {
      const int32_t* row = NodeRow(elementNodes_[q]);
      if (row == nullptr) continue;
      for (int32_t i = 0; i < dofs_; ++i) (*buffer)[static_cast<size_t>(q) * dofs_ + i] = row[i];
    }
  }
  return count * dofs_;
}

int32_t* coreDofTable::NodeRow(int32_t node) {
  if (node < 1 || node > nodeCount_ || table_.empty()) return nullptr;
  // An empty table, before Build or after it fails, gives null.
  return table_.data() + static_cast<size_t>(node - 1) * dofs_;
}

int32_t coreDofTable::FindEquation(int32_t equation, int32_t& node, int16_t& dof) {
  const size_t size = table_.size();
  // A stale position, left when the table shrank or is empty, restarts the search at 0.
  if (findPosition_ >= size) findPosition_ = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t p = pass == 0 ? findPosition_ : 0; p < size; ++p) {
      if (table_[p] != equation) continue;
      // E.g. with 3 dofs, p = 7 gives node 3, dof 1.
      node = static_cast<int32_t>(p / dofs_) + 1;
      dof = static_cast<int16_t>(p % dofs_);
      findPosition_ = p;
      return static_cast<int32_t>(p);
    }
  }
  return 3;
}

bool coreDofTable::IsOrphan(int32_t node) const {
  return node >= 1 && static_cast<size_t>(node) < orphanFlags_.size() && orphanFlags_[node] == 1;
}
