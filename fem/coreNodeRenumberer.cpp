/*
 * Computes a new node numbering that keeps each connected component's bandwidth at or below that
 * of the given numbering, and writes it into order. RenumberNodes runs the steps in sequence:
 * FindOrphanNodes flags nodes of multi-node elements in scratch_, BuildAdjacency fills nodes_ with
 * neighbour lists, FindComponents splits them into components_ and measures each one's bandwidth,
 * and ReorderComponents tries breadth-first numberings from several starts per component. Node and
 * element numbers are 1-based; scratch_ is freed on every exit.
 */
#include "fem/coreNodeRenumberer.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "fem/SolverSupport.h"
#include "fem/coreSkylineCallbacks.h"

coreNodeRenumberer::coreNodeRenumberer(coreSkylineCallbacks* callbacks) : callbacks_(callbacks) {}

coreSolverStatus coreNodeRenumberer::RenumberNodes(int32_t* order, int32_t elementCount, int32_t nodeCount,
                                                   std::vector<int32_t>& orphans) {
  // orphans ends up empty when every node lies in an element of two or more nodes; otherwise
  // orphans[0] is their count and the rest their numbers, e.g. {2, 4, 9}.
  orphans.clear();
  constexpr coreSolverStatus ok = coreSolverStatus::success;
  coreSolverStatus status = coreSolverStatus::outOfMemory;
  try {
    scratch_.assign(static_cast<size_t>(nodeCount), 0);
    status = FindOrphanNodes(elementCount, nodeCount, orphans);
    if (status == ok) status = BuildAdjacency(nodeCount, elementCount);
    const int32_t orphanCount = orphans.empty() ? 0 : orphans[0];
    if (status == ok) status = FindComponents(nodeCount, orphanCount);
    std::vector<int32_t> newNumber;
    if (status == ok) {
      newNumber.assign(static_cast<size_t>(nodeCount), 0);
      status = ReorderComponents(nodeCount, newNumber.data());
    }
    // Runs after success and after a failed status alike.
    FreeAdjacency(nodeCount);
    if (status == ok) {
      // Inverts the numbering, so scratch_[k - 1] is the old node that takes new number k:
      // newNumber (3, 1, 2) gives (2, 3, 1).
      for (int32_t i = 0; i < nodeCount; ++i) scratch_[newNumber[i] - 1] = i + 1;
      CopyInChunks(order, scratch_.data(), static_cast<int64_t>(nodeCount) * 4);
    }
  } catch (const std::bad_alloc&) {
    status = coreSolverStatus::outOfMemory;
  }
  FreeScratch();
  return status;
}

int32_t coreNodeRenumberer::ElementNodes(int32_t element, std::vector<int32_t>& list) {
  const int32_t reported = callbacks_->GetElementNodes(element, list);
  // Clamping keeps later loops that index list below the count inside the list.
  return std::clamp<int32_t>(reported, 0, static_cast<int32_t>(list.size()));
}

coreSolverStatus coreNodeRenumberer::FindOrphanNodes(int32_t elementCount, int32_t nodeCount,
                                                     std::vector<int32_t>& orphans) {
  try {
    std::vector<int32_t> list;
    for (int32_t e = 1; e <= elementCount; ++e) {
      const int32_t count = ElementNodes(e, list);
      // An element with one node or none flags nothing, so a node used only by such elements is an
      // orphan; numbers outside 1 .. nodeCount are ignored.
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
    return coreSolverStatus::outOfMemory;
  }
  return coreSolverStatus::success;
}

coreSolverStatus coreNodeRenumberer::BuildAdjacency(int32_t nodeCount, int32_t elementCount) {
  try {
    nodes_.assign(static_cast<size_t>(nodeCount), NodeRecord{});
    std::vector<int32_t> list;
    for (int32_t e = 1; e <= elementCount; ++e) {
      const int32_t count = ElementNodes(e, list);
      // The outer loop stops at the first 0, while the inner loop still pairs with every valid
      // entry, so a node listed after a 0 becomes a neighbour of earlier nodes without getting its
      // own list.
      for (int32_t q = 0; q < count && list[q] != 0; ++q) {
        if (list[q] < 0 || list[q] > nodeCount) continue;
        for (int32_t s = 0; s < count; ++s) {
          if (s == q || list[s] <= 0 || list[s] > nodeCount) continue;
          if (AddNeighbour(list[q], list[s]) != coreSolverStatus::success) return coreSolverStatus::outOfMemory;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return coreSolverStatus::outOfMemory;
  }
  return coreSolverStatus::success;
}

coreSolverStatus coreNodeRenumberer::AddNeighbour(int32_t node, int32_t neighbour) {
  std::vector<int32_t>& list = nodes_[node - 1].neighbours;
  // A pair met again through another element is stored once; the search costs the node's degree
  // per call.
  if (std::find(list.begin(), list.end(), neighbour) != list.end()) return coreSolverStatus::success;
  try {
    list.push_back(neighbour);
  } catch (const std::bad_alloc&) {
    return coreSolverStatus::outOfMemory;
  }
  return coreSolverStatus::success;
}

coreSolverStatus coreNodeRenumberer::FindComponents(int32_t nodeCount, int32_t orphanCount) {
  try {
    components_.clear();
    componentCount_ = 0;
    maxBandwidth_ = 0;
    std::vector<int32_t> queue;
    queue.reserve(static_cast<size_t>(nodeCount));
    int32_t reached = 0;
    int32_t start = 1;
    // Orphans never have neighbours, since only pairs of distinct entries are added; other nodes
    // without neighbours end the loop through the break below.
    while (reached + orphanCount < nodeCount) {
      while (start <= nodeCount && (nodes_[start - 1].neighbours.empty() || nodes_[start - 1].component >= 0)) ++start;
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
      // A component's bandwidth is its largest |v - w| over neighbour pairs in the given
      // numbering; node 3 with neighbours 1 and 7 gives 4.
      for (int32_t w : nodes_[v - 1].neighbours) rec.bandwidth = std::max(rec.bandwidth, std::abs(v - w));
    }
    for (const ComponentRecord& rec : components_) maxBandwidth_ = std::max(maxBandwidth_, rec.bandwidth);
  } catch (const std::bad_alloc&) {
    return coreSolverStatus::outOfMemory;
  }
  return coreSolverStatus::success;
}

namespace {

// Adjacency of the trials: the neighbour lists laid out flat (same order).
struct FlatAdjacency {
  // Indexed by node number: first has nodeCount + 2 entries with first[0] = first[1] = 0.
  std::vector<int64_t> first;  // neighbours of node v: flat[first[v] .. first[v + 1] - 1]
  std::vector<int32_t> flat;
  int32_t Degree(int32_t v) const { return static_cast<int32_t>(first[v + 1] - first[v]); }
};

// Breadth-first level structure of one part from `root`, visiting only nodes
// of `part` (a one-sided neighbour may lie in another part). `level` holds -1
// for every node on entry and again on return. Fills `queue` with the nodes in
// visiting order and returns the index in it where the last level begins;
// `depth` receives the number of levels below the root.
size_t LevelSweep(const FlatAdjacency& adjacency, const std::vector<int32_t>& component, int32_t part, int32_t root,
                  std::vector<int32_t>& level, std::vector<int32_t>& queue, int32_t& depth) {
  queue.clear();
  queue.push_back(root);
  level[root] = 0;
  size_t lastLevel = 0;
  for (size_t head = 0; head < queue.size(); ++head) {
    const int32_t v = queue[head];
    // Levels never fall along a breadth-first queue, so lastLevel ends at the first node of the
    // deepest level.
    if (level[v] > level[queue[lastLevel]]) lastLevel = head;
    for (int64_t a = adjacency.first[v]; a < adjacency.first[v + 1]; ++a) {
      const int32_t w = adjacency.flat[a];
      if (level[w] >= 0 || component[w] != part) continue;
      level[w] = level[v] + 1;
      queue.push_back(w);
    }
  }
  depth = level[queue.back()];
  // Resetting only the visited nodes restores the all -1 state at the cost of the part's size, so
  // the array serves the next sweep and the trials.
  for (int32_t v : queue) level[v] = -1;
  return lastLevel;
}

// Least-degree node of queue[from ..], the lowest-numbered on ties.
int32_t LeastDegree(const FlatAdjacency& adjacency, const std::vector<int32_t>& queue, size_t from) {
  int32_t best = queue[from];
  for (size_t i = from + 1; i < queue.size(); ++i) {
    const int32_t v = queue[i];
    const int32_t dv = adjacency.Degree(v);
    const int32_t db = adjacency.Degree(best);
    if (dv < db || (dv == db && v < best)) best = v;
  }
  return best;
}

// Start nodes of the trials of one part (see the header), in increasing node
// number without repeats.
std::vector<int32_t> StartCandidates(const FlatAdjacency& adjacency, const std::vector<int32_t>& component,
                                     int32_t part, int32_t lowest, std::vector<int32_t>& level,
                                     std::vector<int32_t>& queue, std::vector<int32_t>& last, int32_t extra) {
  int32_t root = lowest;
  int32_t previous = -1;
  int32_t depth = 0;
  size_t from = LevelSweep(adjacency, component, part, root, level, queue, depth);
  last.assign(queue.begin() + static_cast<std::ptrdiff_t>(from), queue.end());
  // The depth grows strictly, so the loop ends within the part's diameter.
  for (;;) {
    // The least-degree node of the deepest level becomes the root only when its own sweep reaches
    // deeper.
    const int32_t x = LeastDegree(adjacency, last, 0);
    int32_t depthX = 0;
    from = LevelSweep(adjacency, component, part, x, level, queue, depthX);
    if (depthX <= depth) break;
    previous = root;
    root = x;
    depth = depthX;
    last.assign(queue.begin() + static_cast<std::ptrdiff_t>(from), queue.end());
  }
  std::vector<int32_t> candidates{root};
  // previous starts at -1, so it is added only after the root changed at least once.
  if (previous > 0) candidates.push_back(previous);
  // After this sort the first `extra` entries are the least-degree nodes of the deepest level, and
  // last.front() is the least of them.
  std::sort(last.begin(), last.end(), [&](int32_t a, int32_t b) {
    const int32_t da = adjacency.Degree(a);
    const int32_t db = adjacency.Degree(b);
    return da != db ? da < db : a < b;
  });
  for (size_t i = 0; i < last.size() && static_cast<int32_t>(i) < extra; ++i) candidates.push_back(last[i]);
  // The neighbours of both ends: on a strip the best start is often the
  // middle of a short side, next to a corner.
  for (const int32_t end : {root, last.front()})
    for (int64_t a = adjacency.first[end]; a < adjacency.first[end + 1]; ++a)
      if (component[adjacency.flat[a]] == part) candidates.push_back(adjacency.flat[a]);
  // Sorting and removing repeats gives a node named by several sources one trial.
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  return candidates;
}

}  // namespace

coreSolverStatus coreNodeRenumberer::ReorderComponents(int32_t nodeCount, int32_t* newNumber) {
  try {
    // Nodes without neighbours (or never reached) take the last numbers.
    int32_t next = nodeCount;
    // Walking down from nodeCount keeps these nodes in their given order: with nodeCount 10 and
    // nodes 4 and 9 outside every component, 9 gets 10 and 4 gets 9.
    for (int32_t k = nodeCount; k >= 1; --k)
      if (nodes_[k - 1].component < 0) newNumber[k - 1] = next--;

    // Members of each component in increasing node number.
    std::vector<std::vector<int32_t>> members(components_.size());
    for (size_t c = 0; c < components_.size(); ++c) members[c].reserve(components_[c].nodeCount);
    // Ascending v keeps members sorted, so nodesOf.front() is the lowest node and the fallback
    // keeps the given order.
    for (int32_t v = 1; v <= nodeCount; ++v)
      if (nodes_[v - 1].component >= 0) members[nodes_[v - 1].component].push_back(v);

    FlatAdjacency adjacency;
    adjacency.first.assign(static_cast<size_t>(nodeCount) + 2, 0);
    for (int32_t v = 1; v <= nodeCount; ++v)
      adjacency.first[v + 1] = adjacency.first[v] + static_cast<int64_t>(nodes_[v - 1].neighbours.size());
    adjacency.flat.resize(static_cast<size_t>(adjacency.first[nodeCount + 1]));
    std::vector<int32_t> component(static_cast<size_t>(nodeCount) + 1, -1);
    for (int32_t v = 1; v <= nodeCount; ++v) {
      std::copy(nodes_[v - 1].neighbours.begin(), nodes_[v - 1].neighbours.end(),
                adjacency.flat.begin() + adjacency.first[v]);
      component[v] = nodes_[v - 1].component;
    }
    // The node records are no longer needed: free them before the trials' lists.
    std::vector<NodeRecord>().swap(nodes_);

    std::vector<int32_t> position(static_cast<size_t>(nodeCount) + 1, -1);
    std::vector<int32_t> queue;
    std::vector<int32_t> last;
    queue.reserve(static_cast<size_t>(nodeCount));
    int32_t base = 0;
    maxBandwidth_ = 0;
    trialCount_ = 0;
    for (size_t c = 0; c < components_.size(); ++c) {
      const std::vector<int32_t>& nodesOf = members[c];
      const auto m = static_cast<int32_t>(nodesOf.size());
      const auto part = static_cast<int32_t>(c);
      const int32_t own = components_[c].bandwidth;
      int32_t best = own;
      // position doubles as the level array of StartCandidates, which needs it all -1 on entry and
      // leaves it so.
      const std::vector<int32_t> starts =
          StartCandidates(adjacency, component, part, nodesOf.front(), position, queue, last, kExtraStarts);
      for (int32_t start : starts) {
        // Breadth-first trial from `start`, cut off once it cannot beat `best`.
        ++trialCount_;
        queue.clear();
        queue.push_back(start);
        position[start] = 0;
        int32_t bandwidth = 0;
        bool cut = false;
        // Stops once all m members are numbered; a trial whose queue empties earlier has not
        // reached the whole component.
        for (size_t head = 0; head < queue.size() && !cut && static_cast<int32_t>(queue.size()) < m; ++head) {
          const auto worked = static_cast<int32_t>(head);
          const int32_t v = queue[head];
          for (int64_t a = adjacency.first[v]; a < adjacency.first[v + 1]; ++a) {
            const int32_t w = adjacency.flat[a];
            // A 0 in an element's list leaves the adjacency one-sided, so a
            // neighbour may lie in another component: it is not this one's.
            if (position[w] >= 0 || component[w] != part) continue;
            position[w] = static_cast<int32_t>(queue.size());
            queue.push_back(w);
            // The span runs from the node being worked to the new node: working position 2 and
            // numbering position 7 gives 5.
            bandwidth = std::max(bandwidth, position[w] - worked);
            // Reaching best already means no improvement, so the rest of this trial is skipped.
            if (bandwidth >= best) {
              cut = true;
              break;
            }
            if (static_cast<int32_t>(queue.size()) == m) break;
          }
        }
        // Only a complete trial with strictly smaller bandwidth replaces the numbering; on equal
        // bandwidth the earlier start stays.
        if (!cut && static_cast<int32_t>(queue.size()) == m && bandwidth < best) {
          best = bandwidth;
          for (int32_t v : queue) newNumber[v - 1] = base + 1 + position[v];
        }
        // Restores position to all -1 for the next trial or sweep.
        for (int32_t v : queue) position[v] = -1;
      }
      queue.clear();
      // When no trial beats the given bandwidth, members keep their order: members 2, 5, 8 with
      // base 0 become 1, 2, 3.
      if (best < own) {
        components_[c].bandwidth = best;
      } else {
        for (int32_t i = 0; i < m; ++i) newNumber[nodesOf[i] - 1] = base + 1 + i;
      }
      // Components take consecutive ranges in component order; the nodes outside them hold the
      // numbers above the last range.
      base += m;
      maxBandwidth_ = std::max(maxBandwidth_, components_[c].bandwidth);
    }
  } catch (const std::bad_alloc&) {
    return coreSolverStatus::outOfMemory;
  }
  return coreSolverStatus::success;
}

void coreNodeRenumberer::FreeAdjacency(int32_t /*nodeCount*/) {
  // Swapping with an empty vector releases the capacity, which clear would keep.
  std::vector<NodeRecord>().swap(nodes_);
  std::vector<ComponentRecord>().swap(components_);
}

void coreNodeRenumberer::FreeScratch() { std::vector<int32_t>().swap(scratch_); }
