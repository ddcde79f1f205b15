/*
 * An in-memory mesh store for the engine tests, reached through plain callback functions that
 * always act on the store made current by Current(). The constructor pushes the store as current,
 * remembers the one before it and installs every callback into the engines' bridge. The destructor
 * pops it and installs an empty bridge. Nodes are numbered from 1 and indexed in a hash of square
 * cells, so Merge only looks at nearby cells. Each element is kept as its node count, then its
 * nodes, then a trailing 0; that is the array ElementNodes hands out.
 */
#include "EngineTestStore.h"

#include <stdexcept>

namespace {
// The top of the stack of stores; each store keeps the one below it in previous_.
EngineTestStore* current = nullptr;

// Node numbers are 1-based, so the valid ones run from 1 to NodeTotal.
bool Known(std::int32_t n) { return n >= 1 && n <= EngineTestStore::Current().NodeTotal(); }

std::int32_t AddNode3(double x, double y, double z, std::int16_t) {
  EngineTestStore& s = EngineTestStore::Current();
  // Failed calls are counted too. With failAddNodeAfter = 2, calls 1 and 2 add or merge, and call
  // 3 and later answer 0.
  ++s.addNodeCalls;
  if (s.failAddNodeAfter >= 0 && s.addNodeCalls > s.failAddNodeAfter) return 0;
  return s.Merge(x, y, z);
}
std::int16_t GetNode3(std::int32_t n, double* x, double* y, double* z) {
  // Answers 1 for an unknown node and 0 after filling all three coordinates.
  if (!Known(n)) return 1;
  const Point3D& p = EngineTestStore::Current().Node(n);
  *x = p.x;
  *y = p.y;
  *z = p.z;
  return 0;
}
std::int32_t AddNode2(double x, double y, std::int16_t flag) { return AddNode3(x, y, 0.0, flag); }
std::int16_t GetNode2(std::int32_t n, double* x, double* y) {
  double z;
  return GetNode3(n, x, y, &z);
}
std::int16_t SetNode2(std::int32_t n, double x, double y) {
  if (!Known(n)) return 1;
  // The whole point is replaced, so z goes back to 0.
  EngineTestStore::Current().nodes[n - 1] = Point3D(x, y, 0.0);
  return 0;
}
std::int32_t AddElement(std::int32_t* nodes, std::int16_t type) {
  // Maps the element type to its node count: 3 gives 3, 4 gives 4, 1 gives 6 and 2 gives 8. Any
  // other type gives 0 and the element is rejected.
  int k = type == 3 ? 3 : type == 4 ? 4 : type == 1 ? 6 : type == 2 ? 8 : 0;
  if (k == 0) return 0;
  std::vector<std::int32_t> list(nodes, nodes + k);
  for (std::int32_t n : list) {
    // One unknown node rejects the whole element before anything is stored.
    if (!Known(n)) return 0;
  }
  return EngineTestStore::Current().AddElementNodes(list);
}
std::int32_t* ElementNodes(std::int32_t e) {
  EngineTestStore& s = EngineTestStore::Current();
  if (e < 1 || e > s.ElementTotal()) return nullptr;
  // The pointer is to the stored layout, so a caller reads the count at [0], then the nodes, then
  // the terminating 0.
  return s.elements[e - 1].data();
}
std::int16_t ElementNodeCount(std::int32_t e) {
  EngineTestStore& s = EngineTestStore::Current();
  if (e < 1 || e > s.ElementTotal()) return 0;
  // Reads entry 0, which is 0 for a cleared element.
  return static_cast<std::int16_t>(s.elements[e - 1][0]);
}
std::int32_t NodeCount() { return EngineTestStore::Current().NodeTotal(); }
std::int32_t ElementCount() { return EngineTestStore::Current().ElementTotal(); }
std::int16_t ClearElementNodes(std::int32_t e) {
  EngineTestStore& s = EngineTestStore::Current();
  if (e < 1 || e > s.ElementTotal()) return 1;
  // Keeps the element in place with a count of 0, so later element numbers do not shift and
  // Element answers an empty list.
  s.elements[e - 1].assign(1, 0);
  return 0;
}
std::int16_t RemoveNode(std::int32_t n) {
  if (!Known(n)) return 1;
  // The node is only marked; its number and position stay, so later numbering is not disturbed.
  EngineTestStore::Current().removed[n - 1] = true;
  return 0;
}
Point3D Identity(const Point3D& p) { return p; }
}  // namespace

// The constructor saves the previous current store before replacing it, so nested stores restore
// it in reverse order.
EngineTestStore::EngineTestStore(double merge) : mergeDistance(merge), previous_(current) {
  current = this;
  EngineBridge b;
  b.addNode = &AddNode3;
  b.getNode = &GetNode3;
  b.addNodeDenormalized = &AddNode2;
  b.getNodeNormalized = &GetNode2;
  b.setNodeDenormalized = &SetNode2;
  b.addElement = &AddElement;
  b.elementNodes = &ElementNodes;
  b.elementNodeCount = &ElementNodeCount;
  b.nodeCount = &NodeCount;
  b.elementCount = &ElementCount;
  b.clearElementNodes = &ClearElementNodes;
  b.removeNode = &RemoveNode;
  b.transformPoint = &Identity;
  EngineSetBridge(b);
}

EngineTestStore::~EngineTestStore() {
  current = previous_;
  // The empty bridge leaves no callbacks pointing at a destroyed store.
  EngineSetBridge(EngineBridge{});
}

EngineTestStore& EngineTestStore::Current() {
  // The callbacks have no store of their own, so a call with no live store is reported as a logic
  // error.
  if (current == nullptr) throw std::logic_error("no current test store");
  return *current;
}

std::int32_t EngineTestStore::Insert(double x, double y, double z) {
  nodes.emplace_back(x, y, z);
  removed.push_back(false);
  const std::int32_t n = NodeTotal();
  // The cell side is four times the merge distance. With the default 1e-8 the cell is 4e-8, and x
  // = 1 falls in column 25,000,000. A non-positive distance falls back to 1e-12 so the division
  // stays finite.
  const double cell = mergeDistance > 0.0 ? mergeDistance * 4.0 : 1e-12;
  cells_[{static_cast<long long>(std::floor(x / cell)), static_cast<long long>(std::floor(y / cell))}].push_back(n);
  return n;
}

// Add skips the merge search, but the node is still indexed, so a later Merge can find it.
std::int32_t EngineTestStore::Add(double x, double y) { return Insert(x, y, 0.0); }

std::int32_t EngineTestStore::Merge(double x, double y, double z) {
  // Infinite or NaN coordinates answer 0 and add nothing.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return 0;  // no node there
  const double cell = mergeDistance > 0.0 ? mergeDistance * 4.0 : 1e-12;
  const long long cx = static_cast<long long>(std::floor(x / cell));
  const long long cy = static_cast<long long>(std::floor(y / cell));
  // The cell side is larger than the merge distance, so any node within that distance lies in the
  // 3 × 3 block of cells around the point.
  for (long long i = cx - 1; i <= cx + 1; ++i) {
    for (long long j = cy - 1; j <= cy + 1; ++j) {
      auto it = cells_.find({i, j});
      if (it == cells_.end()) continue;
      for (std::int32_t n : it->second) {
        const Point3D& p = nodes[n - 1];
        // Only x and y are compared, so nodes that differ only in z merge. The first match in the
        // scan order is returned.
        if (std::hypot(p.x - x, p.y - y) <= mergeDistance) return n;
      }
    }
  }
  return Insert(x, y, z);
}

std::int32_t EngineTestStore::AddTriangle(std::int32_t a, std::int32_t b, std::int32_t c) {
  return AddElementNodes({a, b, c});
}

std::int32_t EngineTestStore::AddElementNodes(const std::vector<std::int32_t>& list) {
  std::vector<std::int32_t> e;
  // Layout is {count, nodes…, 0}; the answer is the new element's 1-based number.
  e.push_back(static_cast<std::int32_t>(list.size()));
  e.insert(e.end(), list.begin(), list.end());
  e.push_back(0);
  elements.push_back(std::move(e));
  return ElementTotal();
}

std::vector<std::int32_t> EngineTestStore::Element(std::int32_t e) const {
  const std::vector<std::int32_t>& v = elements[e - 1];
  // Skips the count in entry 0 and copies v[0] node numbers.
  return std::vector<std::int32_t>(v.begin() + 1, v.begin() + 1 + v[0]);
}

double EngineTestStore::ElementArea(std::int32_t e) const {
  std::vector<std::int32_t> n = Element(e);
  std::vector<std::int32_t> corners;
  // Six-node and eight-node elements list corners at even positions with mid-side nodes between
  // them, so only every second entry is taken.
  const bool quadratic = n.size() == 6 || n.size() == 8;
  for (std::size_t i = 0; i < n.size(); i += quadratic ? 2 : 1) corners.push_back(n[i]);
  double a = 0.0;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Point3D& p = Node(corners[i]);
    const Point3D& q = Node(corners[(i + 1) % corners.size()]);
    // The shoelace sum is positive for counter-clockwise corners. For (0,0), (1,0), (0,1) the sum
    // is 1, so the area is 0.5.
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2.0;
}
