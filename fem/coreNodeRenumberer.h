// Node renumbering that keeps the skyline of the stiffness matrix narrow.
//
// Within each connected part of the mesh the nodes are put in the breadth-first
// order, from the start node, that gives the smallest bandwidth, provided it
// beats the bandwidth of the nodes' own order; otherwise the part keeps its own
// order. Parts are numbered one after the other in the order of their
// lowest-numbered nodes; nodes without neighbours take the last numbers.
//
// Bandwidth of an order: the largest difference between the positions of two
// adjacent nodes; two nodes are adjacent when some element contains both.
//
// One renumberer serves one equation numbering: created, run once, deleted. It
// sees the elements only through coreSkylineCallbacks::GetElementNodes.
#pragma once

#include <cstdint>
#include <vector>

class coreSkylineCallbacks;

class coreNodeRenumberer {
 public:
  // `callbacks` is not owned.
  explicit coreNodeRenumberer(coreSkylineCallbacks* callbacks);
  ~coreNodeRenumberer() = default;

  // Fills order[0 .. n-1] with the 1-based node placed at each new position,
  // for `elementCount` elements (1-based) over `nodeCount` nodes. `orphans`
  // receives the nodes in no element of two or more nodes: their count, then
  // their numbers in increasing order; it stays empty when there is none.
  // Returns 0, or 1 on allocation failure (the caller then uses the identity
  // order). Node numbers outside 1..n in an element list are ignored.
  int32_t RenumberNodes(int32_t* order, int32_t elementCount, int32_t nodeCount,
                        std::vector<int32_t>& orphans);

  int32_t MaxBandwidth() const { return maxBandwidth_; }
  int32_t ComponentCount() const { return componentCount_; }

  int32_t FindOrphanNodes(int32_t elementCount, int32_t nodeCount, std::vector<int32_t>& orphans);
  int32_t BuildAdjacency(int32_t nodeCount, int32_t elementCount);
  // Appends `neighbour` to the list of `node` unless it is already there.
  int32_t AddNeighbour(int32_t node, int32_t neighbour);
  int32_t FindComponents(int32_t nodeCount, int32_t orphanCount);
  // newNumber[i] is the new 1-based number of node i + 1.
  int32_t ReorderComponents(int32_t nodeCount, int32_t* newNumber);
  void FreeAdjacency(int32_t nodeCount);
  void FreeScratch();

 private:
  // The element's node numbers through the callback; the count it reports is
  // kept within 0 and the list's size.
  int32_t ElementNodes(int32_t element, std::vector<int32_t>& list);

  struct NodeRecord {
    int32_t component = -1;
    std::vector<int32_t> neighbours;  // 1-based, in insertion order
  };
  struct ComponentRecord {
    int32_t nodeCount = 0;
    int32_t bandwidth = 0;
  };

  std::vector<NodeRecord> nodes_;  // index node - 1
  std::vector<ComponentRecord> components_;
  std::vector<int32_t> scratch_;  // reach flags, then the inverse permutation
  int32_t maxBandwidth_ = 0;
  int32_t componentCount_ = 0;
  coreSkylineCallbacks* callbacks_;  // not owned
};
