// Node renumbering that keeps the skyline of the stiffness matrix narrow.
//
// Within each connected part of the mesh the nodes are put in the breadth-first
// order, from one of a few candidate start nodes, that gives the smallest
// bandwidth, provided it beats the bandwidth of the nodes' own order;
// otherwise the part keeps its own order. Parts are numbered one after the
// other in the order of their lowest-numbered nodes; nodes without neighbours
// take the last numbers.
//
// Candidate start nodes (the trials of a part): a pseudo-peripheral node r
// found by the George-Liu iteration (from the part's lowest-numbered node,
// repeatedly restart from a node of least degree in the last level of the
// rooted level structure while its depth grows), the root that led to r, up
// to kExtraStarts nodes of least degree in r's last level, and the neighbours
// of r and of the first of those (the far end). They are tried
// in increasing node number; ties keep the earlier start. Breadth-first orders
// from peripheral nodes have the narrow level structures that give small
// bandwidths, so a handful of trials finds what trying every node would,
// at the cost of a few breadth-first sweeps instead of one per node.
//
// Bandwidth of an order: the largest difference between the positions of two
// adjacent nodes; two nodes are adjacent when some element contains both.
//
// One renumberer serves one equation numbering: created, run once, deleted. It
// sees the elements only through coreSkylineCallbacks::GetElementNodes.
#pragma once

#include <cstdint>
#include <vector>

#include "fem/coreSolverStatus.h"

class coreSkylineCallbacks;

class coreNodeRenumberer {
 public:
  // Nodes of the last level tried besides the pseudo-peripheral pair.
  static constexpr int32_t kExtraStarts = 3;

  // `callbacks` is not owned.
  explicit coreNodeRenumberer(coreSkylineCallbacks* callbacks);
  ~coreNodeRenumberer() = default;

  // Fills order[0 .. n-1] with the 1-based node placed at each new position,
  // for `elementCount` elements (1-based) over `nodeCount` nodes. `orphans`
  // receives the nodes in no element of two or more nodes: their count, then
  // their numbers in increasing order; it stays empty when there is none.
  // Returns success, or outOfMemory when a list cannot be allocated (the
  // caller then uses the identity order). Node numbers outside 1..n in an
  // element list are ignored.
  coreSolverStatus RenumberNodes(int32_t* order, int32_t elementCount, int32_t nodeCount,
                                 std::vector<int32_t>& orphans);

  int32_t MaxBandwidth() const { return maxBandwidth_; }
  int32_t ComponentCount() const { return componentCount_; }
  // Breadth-first trials run by the last RenumberNodes (cut-off ones included).
  int64_t TrialCount() const { return trialCount_; }

  // Steps of RenumberNodes; each answers success or outOfMemory.
  coreSolverStatus FindOrphanNodes(int32_t elementCount, int32_t nodeCount, std::vector<int32_t>& orphans);
  coreSolverStatus BuildAdjacency(int32_t nodeCount, int32_t elementCount);
  // Appends `neighbour` to the list of `node` unless it is already there.
  coreSolverStatus AddNeighbour(int32_t node, int32_t neighbour);
  coreSolverStatus FindComponents(int32_t nodeCount, int32_t orphanCount);
  // newNumber[i] is the new 1-based number of node i + 1.
  coreSolverStatus ReorderComponents(int32_t nodeCount, int32_t* newNumber);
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
  int64_t trialCount_ = 0;
  coreSkylineCallbacks* callbacks_;  // not owned
};
