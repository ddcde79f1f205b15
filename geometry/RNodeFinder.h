#pragma once
// RNodeFinder: which nodes of a growing point set lie within a tolerance of a
// given point?
//
// The finder keeps each node's x, y and z in three ordered indexes (keys
// (coordinate, node index)). A query makes three one-dimensional range queries
// (c - tol, c + tol] (lower bound excluded, upper included), enumerates the
// smallest candidate set, keeps the candidates that lie in the other two
// ranges and accepts those whose distance from the point is <= tol.
//
// The finder holds no points: a subclass supplies them through the virtual
// operations. Nodes are numbered from 1. The indexes keep the coordinates a
// node had when it was indexed; a node that moves must be removed and re-added
// (or RebuildNodeMaps called). Candidates are selected by the stored
// coordinates and accepted by the node's current point. A node whose point is
// not finite is not indexed, and a query at a non-finite point (or with a NaN
// tolerance) finds nothing. Not thread-safe.

#include <cstdint>
#include <vector>

#include "geometry/Point3D.h"

// A set of non-negative indices with one cursor, shared by the enumeration and
// by Add, Contains and Set: a storage being enumerated must not be probed.
class RSimpleStorage {
 public:
  virtual ~RSimpleStorage() = default;
  virtual void Add(std::int32_t i) = 0;
  virtual bool Contains(std::int32_t i) = 0;
  virtual void Set(std::int32_t i, bool on) = 0;
  virtual void Clear() = 0;
  // The smallest member, or -1 when empty; restarts the enumeration.
  virtual std::int32_t First() = 0;
  // The next member in ascending order, or -1 (repeatedly) when none is left.
  virtual std::int32_t Next() = 0;
};

// A bit set: bit b of word w stands for index 32 w + b; the vector grows by ten
// words past the highest word touched. Negative indices are ignored (Contains
// answers false).
class RVectorStorage : public RSimpleStorage {
 public:
  void Add(std::int32_t i) override;
  bool Contains(std::int32_t i) override;
  void Set(std::int32_t i, bool on) override;
  void Clear() override;
  std::int32_t First() override;
  std::int32_t Next() override;

 private:
  // Points the cursor at index i, growing the vector when needed.
  void Locate(std::int32_t i);

  std::vector<std::uint32_t> words_;
  std::int32_t wordCursor_ = -1;  // -1: no enumeration under way
  std::int32_t bitCursor_ = 0;
  std::uint32_t mask_ = 1;
  std::int32_t bitsPerWord_ = 32;
};

class d4RNodeFinder;

class RNodeFinder {
 public:
  RNodeFinder();
  virtual ~RNodeFinder();
  RNodeFinder(const RNodeFinder&) = delete;
  RNodeFinder& operator=(const RNodeFinder&) = delete;

  virtual std::int32_t GetNodeCount() { return 0; }
  virtual bool NodeExists(std::int32_t) { return false; }
  virtual Point3D GetNodePoint(std::int32_t) { return Point3D(); }
  virtual double GetTolerance() { return 1e-6; }
  // A new, empty storage, owned by the caller (the finder deletes it after the
  // query).
  virtual RSimpleStorage* CreateStorage() { return new RVectorStorage(); }

  // Empties the indexes and indexes every existing node 1..GetNodeCount().
  void RebuildNodeMaps();
  // Indexes node i at its current point (keys already present stay).
  void AddNodeToMaps(std::int32_t i);
  // Removes node i's keys at its current point from each index that has them.
  void RemoveNodeFromMaps(std::int32_t i);
  // As RemoveNodeFromMaps; then, in each index that had the key, every entry
  // with index >= i is renumbered one lower.
  void RemoveNodeAndRenumber(std::int32_t i);
  // Appends (without clearing out) the existing indexed nodes within the
  // tolerance of p, in ascending index.
  void FindNodesNear(const Point3D& p, std::vector<std::int32_t>& out);
  // The first node in x-index order (not the nearest) within the tolerance of
  // p, or 0.
  std::int32_t FindFirstNodeNear(const Point3D& p);

 private:
  d4RNodeFinder* impl_;  // owned, deleted in the destructor
};
