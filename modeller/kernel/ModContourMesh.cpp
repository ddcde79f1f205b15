// The node and element operations of ModContour's virtual interface: the
// callbacks of the mesh engines land here.
#include <cmath>

#include "geometry/GeomTolerance.h"
#include "modeller/kernel/ModContour.h"
#include "modeller/kernel/ModellerState.h"

namespace {

bool IsFinite(const Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Switches the process storage factory off for one finder search.
class StorageFactoryOff {
 public:
  // Clears the factory for the object's lifetime and restores it in the destructor, so a search
  // made inside one block gets its storage from the base finder, even when the search throws.
  StorageFactoryOff() : saved_(GetStorageFactory()) { SetStorageFactory(nullptr); }
  ~StorageFactoryOff() { SetStorageFactory(saved_); }
  StorageFactoryOff(const StorageFactoryOff&) = delete;
  StorageFactoryOff& operator=(const StorageFactoryOff&) = delete;

 private:
  ModNodeStorageFactory* saved_;
};

}  // namespace

// Builds both caches only when either is missing. The tolerance is the same 100 x geometric
// tolerance the finder reads, so the snapped index and the finder agree on what counts as near.
// Nodes with non-finite positions are left out of the index.
void ModContour::EnsureSearchCaches() {
  if (nodeIndex && nodeFinder) return;
  tolerance = 100.0 * GetGeomTolerance();
  nodeIndex = std::make_unique<NodeIndex>(ComparePointsSnapped{tolerance});
  nodeFinder = std::make_unique<ModContourNodeFinder>(this);
  nodeFinder->RebuildNodeMaps();
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (IsFinite(nodes[i].position)) nodeIndex->emplace(nodes[i].position, static_cast<std::int32_t>(i));
}

// Returns the 0-based index of an existing node near q, or -1. It needs EnsureSearchCaches first,
// because nodeIndex is used without a check. An index entry outside the current node range is
// ignored. The finder numbers nodes from 1, hence the minus one. Without the index setting, a
// linear scan returns the lowest matching index.
std::int32_t ModContour::FindMergeNode(const Point3D& q) {
  const auto count = static_cast<std::int32_t>(nodes.size());
  if (ModellerState().settings.useNodeIndex) {
    const auto it = nodeIndex->find(q);
    if (it != nodeIndex->end() && it->second >= 0 && it->second < count) return it->second;
    if (indexOnly) return -1;
    std::vector<std::int32_t> near;
    {
      StorageFactoryOff off;
      nodeFinder->FindNodesNear(q, near);
    }
    return near.empty() ? -1 : near.front() - 1;
  }
  for (std::int32_t i = 0; i < count; ++i)
    if (PointsEqualWithinTolerance(nodes[static_cast<std::size_t>(i)].position, q)) return i;
  return -1;
}

// Returns the 1-based node number, or 0 for a non-finite point. Modes 0 and 1 map p through
// InverseTransformPoint, while higher modes take it as stored. Mode 0 always appends; mode 1 or
// higher first tries to merge, so a point near node index 4 returns 5.
std::int32_t ModContour::AddNode(const Point3D& p, std::int16_t mode) {
  if (!IsFinite(p)) return 0;
  const Point3D q = (mode == 0 || mode == 1) ? InverseTransformPoint(p) : p;
  if (!IsFinite(q)) return 0;
  EnsureSearchCaches();
  std::int32_t result = mode >= 1 ? FindMergeNode(q) : -1;
  if (result < 0) {
    nodes.emplace_back(q);
    result = static_cast<std::int32_t>(nodes.size()) - 1;
    // Because an existing entry is not replaced, later lookups of this cell through the index
    // return the older node.
    nodeIndex->emplace(q, result);  // an entry of the same cell is kept
    nodeFinder->AddNodeToMaps(result + 1);
  }
  return result + 1;
}

// Returns 0 for a mode below 1 and when nothing is near (-1 + 1).
std::int32_t ModContour::FindNode(const Point3D& p, std::int16_t mode) {
  if (mode < 1 || !IsFinite(p)) return 0;
  const Point3D q = mode == 1 ? InverseTransformPoint(p) : p;
  if (!IsFinite(q)) return 0;
  EnsureSearchCaches();
  return FindMergeNode(q) + 1;
}

// Never builds the caches, but uses them when present. The point is compared as given, without
// InverseTransformPoint. Input nodes are checked last, by linear scan.
bool ModContour::IsPointOnContour(const Point3D& p) {
  if (!IsFinite(p)) return false;
  if (nodeIndex && nodeIndex->count(p)) return true;
  if (nodeFinder) {
    std::vector<std::int32_t> near;
    nodeFinder->FindNodesNear(p, near);
    if (!near.empty()) return true;
  }
  for (const ModContourNode& n : inputNodes)
    if (PointsEqualWithinTolerance(n.position, p)) return true;
  return false;
}

std::int32_t ModContour::GetElementNodeCount(std::int32_t i) {
  if (i < 1 || i > static_cast<std::int32_t>(elements.size())) return 0;
  return static_cast<std::int32_t>(elements[static_cast<std::size_t>(i - 1)].nodeIndices.size());
}

// Returns a pointer into the member nodeNumbers, which the next call overwrites. Entry 0 is the
// count and the rest are 1-based numbers: indices {0, 3, 5} give {3, 1, 4, 6}.
std::int32_t* ModContour::GetElementNodes(std::int32_t i) {
  if (i < 1 || i > static_cast<std::int32_t>(elements.size())) return nullptr;
  const ModNodeIndexList& ix = elements[static_cast<std::size_t>(i - 1)].nodeIndices;
  nodeNumbers.assign(ix.size() + 1, 0);
  nodeNumbers[0] = static_cast<std::int32_t>(ix.size());
  for (std::size_t k = 0; k < ix.size(); ++k) nodeNumbers[k + 1] = ix[k] + 1;
  return nodeNumbers.data();
}

// Returns 0 on success and 1 on failure, writing the position through TransformPoint.
std::int32_t ModContour::GetNodeCoords(std::int32_t i, Point3D* out) {
  if (!out || i < 1 || i > static_cast<std::int32_t>(nodes.size())) return 1;
  *out = TransformPoint(nodes[static_cast<std::size_t>(i - 1)].position);
  return 0;
}

// The node is removed from the finder before its position changes, because removal looks the node
// up at its current point. The index entry is erased only if this node owns it, since another node
// may hold that cell.
std::int32_t ModContour::SetNodeCoords(std::int32_t i, const Point3D& p) {
  if (i < 1 || i > static_cast<std::int32_t>(nodes.size())) return 1;
  const Point3D q = InverseTransformPoint(p);
  if (!IsFinite(p) || !IsFinite(q)) return 1;
  ModContourNode& node = nodes[static_cast<std::size_t>(i - 1)];
  if (nodeIndex && nodeFinder) {
    nodeFinder->RemoveNodeFromMaps(i);  // at the node's current point
    const auto it = nodeIndex->find(node.position);
    if (it != nodeIndex->end() && it->second == i - 1) nodeIndex->erase(it);
    node.position = q;
    nodeIndex->emplace(q, i - 1);
    nodeFinder->AddNodeToMaps(i);
  } else {
    node.position = q;
  }
  return 0;
}

// Returns the new 1-based element number, or 0. Every number is checked before anything is added,
// so a failure leaves elements unchanged. An unknown kind adds an empty element. Line2 with
// numbers {3, 7} stores {2, 6}.
std::int32_t ModContour::AddElement(const std::int32_t* nodeNumbers_, std::int16_t elementKind) {
  const std::int32_t count = ModContourElemKind::NodeCount(elementKind);
  if (count > 0 && !nodeNumbers_) return 0;
  const auto nodeCount = static_cast<std::int64_t>(nodes.size());
  for (std::int32_t k = 0; k < count; ++k)
    if (nodeNumbers_[k] < 1 || nodeNumbers_[k] > nodeCount) return 0;  // names no node
  ModNodeIndexList& ix = elements.emplace_back().nodeIndices;
  ix.resize(static_cast<std::size_t>(count));
  for (std::int32_t k = 0; k < count; ++k) ix[static_cast<std::size_t>(k)] = nodeNumbers_[k] - 1;
  return static_cast<std::int32_t>(elements.size());
}

// Returns 0 on success and 1 for a number out of range. The caches are rebuilt at the next AddNode
// or FindNode.
std::int32_t ModContour::DeleteNode(std::int32_t i) {
  if (i < 1 || i > static_cast<std::int32_t>(nodes.size())) return 1;
  nodes.erase(nodes.begin() + (i - 1));
  // Later nodes moved down: the caches' numbers are stale.
  DiscardSearchCaches();
  return 0;
}

std::int32_t ModContour::DeleteElement(std::int32_t i) {
  if (i < 1 || i > static_cast<std::int32_t>(elements.size())) return 1;
  elements.erase(elements.begin() + (i - 1));
  return 0;
}
