#pragma once
// An in-memory mesh store for the engine tests: nodes merged by position,
// elements as node arrays, served through the engines' callback types and
// installed as the pipeline's bridge. One store is current at a time (the
// callbacks are plain functions).

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "geometry/Point3D.h"
#include "mesh/engines/EngineCallbacks.h"

// Seed of a randomised test: VASKERIN_TEST_SEED when set, else the test's own.
inline unsigned TestSeed(unsigned fixed) {
  const char* text = std::getenv("VASKERIN_TEST_SEED");
  return text && *text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fixed;
}

class EngineTestStore {
 public:
  // Makes this store current and installs it as the bridge.
  explicit EngineTestStore(double mergeDistance = 1e-8);
  ~EngineTestStore();
  EngineTestStore(const EngineTestStore&) = delete;
  EngineTestStore& operator=(const EngineTestStore&) = delete;

  static EngineTestStore& Current();

  // Adds a node without merging (to build inputs with known numbers).
  std::int32_t Add(double x, double y);
  // Adds a node unless one lies within the merge distance; its number.
  std::int32_t Merge(double x, double y, double z = 0.0);
  std::int32_t AddTriangle(std::int32_t a, std::int32_t b, std::int32_t c);
  std::int32_t AddElementNodes(const std::vector<std::int32_t>& nodes);

  std::int32_t NodeTotal() const { return static_cast<std::int32_t>(nodes.size()); }
  std::int32_t ElementTotal() const { return static_cast<std::int32_t>(elements.size()); }
  const Point3D& Node(std::int32_t n) const { return nodes[n - 1]; }
  // The element's node numbers (empty for a cleared element).
  std::vector<std::int32_t> Element(std::int32_t e) const;
  // Signed area of a linear or quadratic element from its corners.
  double ElementArea(std::int32_t e) const;

  std::vector<Point3D> nodes;
  std::vector<std::vector<std::int32_t>> elements;  // entry 0 is the node count
  std::vector<bool> removed;                        // nodes taken out by removeNode
  double mergeDistance;
  int addNodeCalls = 0;
  std::int32_t failAddNodeAfter = -1;  // >= 0: addNode fails once this many calls were made

 private:
  std::int32_t Insert(double x, double y, double z);
  std::map<std::pair<long long, long long>, std::vector<std::int32_t>> cells_;
  EngineTestStore* previous_;
};
