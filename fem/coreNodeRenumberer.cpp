#include "fem/coreNodeRenumberer.h"

#include <cstddef>
#include <algorithm>
#include <cstdlib>
#include <new>

#include "fem/SolverSupport.h"
#include "fem/coreSkylineCallbacks.h"

coreNodeRenumberer::coreNodeRenumberer(coreSkylineCallbacks* callbacks) : callbacks_(callbacks) {}

int32_t coreNodeRenumberer::RenumberNodes(int32_t* order, int32_t elementCount, int32_t nodeCount,
                                          std::vector<int32_t>& orphans) {
  orphans.clear();
  int32_t status = 1;
  try {
    scratch_.assign(static_cast<size_t>(nodeCount), 0);
    status = FindOrphanNodes(elementCount, nodeCount, orphans);
    if (status == 0) status = BuildAdjacency(nodeCount, elementCount);
    const int32_t orphanCount = orphans.empty() ? 0 : orphans[0];
    if (status == 0) status = FindComponents(nodeCount, orphanCount);
    std::vector<int32_t> newNumber;
    if (status == 0) {
      newNumber.assign(static_cast<size_t>(nodeCount), 0);
      status = ReorderComponents(nodeCount, newNumber.data());
    }
    FreeAdjacency(nodeCount);
    if (status == 0) {
      for (int32_t i = 0; i < nodeCount; ++i) scratch_[newNumber[i] - 1] = i + 1;
      CopyInChunks(order, scratch_.data(), static_cast<int64_t>(nodeCount) * 4);
    }
  } catch (const std::bad_alloc&) {
    status = 1;
  }
  FreeScratch();
  return status;
}

int32_t coreNodeRenumberer::ElementNodes(int32_t element, std::vector<int32_t>& list) {
  const int32_t reported = callbacks_->GetElementNodes(element, list);
  return std::clamp<int32_t>(reported, 0, static_cast<int32_t>(list.size()));
}

int32_t coreNodeRenumberer::FindOrphanNodes(int32_t elementCount, int32_t nodeCount,
                                            std::vector<int32_t>& orphans) {
  try {
    std::vector<int32_t> list;
    for (int32_t e = 1; e <= elementCount; ++e) {
      const int32_t count = ElementNodes(e, list);
      if (count <= 1) continue;
      for (int32_t q = 0; q < count; ++q)
        if (list[q] > 0 && list[q] <= nodeCount) scratch_[list[q] - 1] = 1;
    }
    int32_t unflagged = 0;
    for (int32_t k = 0; k < nodeCount; ++k) unflagged += scratch_[k] == 0;
    if (unflagged > 0) {
      orphans.reserve(static_cast<size_t>(unflagged) + 1);
      orphans.push_back(unflagged);
      for (int32_t k = 0; k < nodeCount; ++k)
        if (scratch_[k] == 0) orphans.push_back(k + 1);
    }
  } catch (const std::bad_alloc&) {
    orphans.clear();
    return 1;
  }
  return 0;
}

int32_t coreNodeRenumberer::BuildAdjacency(int32_t nodeCount, int32_t elementCount) {
  try {
    nodes_.assign(static_cast<size_t>(nodeCount), NodeRecord{});
    std::vector<int32_t> list;
    for (int32_t e = 1; e <= elementCount; ++e) {
      const int32_t count = ElementNodes(e, list);
      for (int32_t q = 0; q < count && list[q] != 0; ++q) {
        if (list[q] < 0 || list[q] > nodeCount) continue;
        for (int32_t s = 0; s < count; ++s) {
          if (s == q || list[s] <= 0 || list[s] > nodeCount) continue;
          if (AddNeighbour(list[q], list[s]) != 0) return 1;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return 0;
}

int32_t coreNodeRenumberer::AddNeighbour(int32_t node, int32_t neighbour) {
  std::vector<int32_t>& list = nodes_[node - 1].neighbours;
  if (std::find(list.begin(), list.end(), neighbour) != list.end()) return 0;
  try {
    list.push_back(neighbour);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return 0;
}

int32_t coreNodeRenumberer::FindComponents(int32_t nodeCount, int32_t orphanCount) {
  try {
    components_.clear();
    componentCount_ = 0;
    maxBandwidth_ = 0;
    std::vector<int32_t> queue;
    queue.reserve(static_cast<size_t>(nodeCount));
    int32_t reached = 0;
    int32_t start = 1;
    while (reached + orphanCount < nodeCount) {
      while (start <= nodeCount &&
             (nodes_[start - 1].neighbours.empty() || nodes_[start - 1].component >= 0))
        ++start;
      if (start > nodeCount) break;  // the rest has no neighbours: numbered last
      const int32_t c = componentCount_++;
      components_.push_back(ComponentRecord{});
      queue.clear();
      queue.push_back(start);
      nodes_[start - 1].component = c;
      for (size_t head = 0; head < queue.size(); ++head) {
        for (int32_t w : nodes_[queue[head] - 1].neighbours) {
          if (nodes_[w - 1].component >= 0) continue;
          nodes_[w - 1].component = c;
          queue.push_back(w);
        }
      }
      reached += static_cast<int32_t>(queue.size());
    }
    for (int32_t v = 1; v <= nodeCount; ++v) {
      const int32_t c = nodes_[v - 1].component;
      if (c < 0) continue;
      ComponentRecord& rec = components_[c];
      ++rec.nodeCount;
      for (int32_t w : nodes_[v - 1].neighbours) rec.bandwidth = std::max(rec.bandwidth, std::abs(v - w));
    }
    for (const ComponentRecord& rec : components_) maxBandwidth_ = std::max(maxBandwidth_, rec.bandwidth);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return 0;
}

int32_t coreNodeRenumberer::ReorderComponents(int32_t nodeCount, int32_t* newNumber) {
  try {
    // Nodes without neighbours (or never reached) take the last numbers.
    int32_t next = nodeCount;
    for (int32_t k = nodeCount; k >= 1; --k)
      if (nodes_[k - 1].component < 0) newNumber[k - 1] = next--;

    // Members of each component in increasing node number.
    std::vector<std::vector<int32_t>> members(components_.size());
    for (size_t c = 0; c < components_.size(); ++c) members[c].reserve(components_[c].nodeCount);
    for (int32_t v = 1; v <= nodeCount; ++v)
      if (nodes_[v - 1].component >= 0) members[nodes_[v - 1].component].push_back(v);

    // The trials walk a flat copy of the neighbour lists (same order).
    std::vector<int64_t> first(static_cast<size_t>(nodeCount) + 2, 0);
    for (int32_t v = 1; v <= nodeCount; ++v)
      first[v + 1] = first[v] + static_cast<int64_t>(nodes_[v - 1].neighbours.size());
    std::vector<int32_t> flat(static_cast<size_t>(first[nodeCount + 1]));
    for (int32_t v = 1; v <= nodeCount; ++v)
      std::copy(nodes_[v - 1].neighbours.begin(), nodes_[v - 1].neighbours.end(), flat.begin() + first[v]);

    std::vector<int32_t> position(static_cast<size_t>(nodeCount) + 1, -1);
    std::vector<int32_t> queue;
    int32_t base = 0;
    maxBandwidth_ = 0;
    for (size_t c = 0; c < components_.size(); ++c) {
      const std::vector<int32_t>& nodesOf = members[c];
      const auto m = static_cast<int32_t>(nodesOf.size());
      const int32_t own = components_[c].bandwidth;
      int32_t best = own;
      for (int32_t start : nodesOf) {
        // Breadth-first trial from `start`, cut off once it cannot beat `best`.
        for (int32_t v : queue) position[v] = -1;
        queue.clear();
        queue.push_back(start);
        position[start] = 0;
        int32_t bandwidth = 0;
        bool cut = false;
        for (size_t head = 0; head < queue.size() && !cut && static_cast<int32_t>(queue.size()) < m; ++head) {
          const auto worked = static_cast<int32_t>(head);
          const int32_t v = queue[head];
          for (int64_t a = first[v]; a < first[v + 1]; ++a) {
            const int32_t w = flat[a];
            // A 0 in an element's list leaves the adjacency one-sided, so a
            // neighbour may lie in another component: it is not this one's.
            if (position[w] >= 0 || nodes_[w - 1].component != static_cast<int32_t>(c)) continue;
            position[w] = static_cast<int32_t>(queue.size());
            queue.push_back(w);
            bandwidth = std::max(bandwidth, position[w] - worked);
            if (bandwidth >= best) {
              cut = true;
              break;
            }
            if (static_cast<int32_t>(queue.size()) == m) break;
          }
        }
        if (!cut && static_cast<int32_t>(queue.size()) == m && bandwidth < best) {
          best = bandwidth;
          for (int32_t v : queue) newNumber[v - 1] = base + 1 + position[v];
        }
      }
      for (int32_t v : queue) position[v] = -1;
      queue.clear();
      if (best < own) {
        components_[c].bandwidth = best;
      } else {
        for (int32_t i = 0; i < m; ++i) newNumber[nodesOf[i] - 1] = base + 1 + i;
      }
      base += m;
      maxBandwidth_ = std::max(maxBandwidth_, components_[c].bandwidth);
    }
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return 0;
}

void coreNodeRenumberer::FreeAdjacency(int32_t /*nodeCount*/) {
  std::vector<NodeRecord>().swap(nodes_);
  std::vector<ComponentRecord>().swap(components_);
}

void coreNodeRenumberer::FreeScratch() { std::vector<int32_t>().swap(scratch_); }
