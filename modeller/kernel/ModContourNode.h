#pragma once
// The companions of ModContour: the node record of its node and input-node
// lists, the element record of its element list, and the node finder through
// which a merging AddNode finds nodes within a distance of a point.

#include <cstdint>
#include <vector>

#include "geometry/Point3D.h"
#include "geometry/RNodeFinder.h"
#include "modeller/kernel/ModDataset.h"

class ModContour;

class ModContourNode {
 public:
  ModContourNode() = default;
  explicit ModContourNode(const Point3D& p) : position(p) {}
  ModContourNode(const ModContourNode&) = default;
  ModContourNode& operator=(const ModContourNode&) = default;
  virtual ~ModContourNode() = default;

  Point3D position;        // in a ModContour, global coordinates
  DefNodeDataset dataset;  // of the segment that starts at an input node; saved with input nodes
  std::int32_t flag = 0;   // copied with the node, not saved, read by no operation
  Point3D auxPoint1;       // copied with the node, not saved, read by no operation
  Point3D auxPoint2;
};

// Element kind codes of ModContour::AddElement and their node counts.
namespace ModContourElemKind {
inline constexpr std::int16_t SingleNode = -1;     // 1 node
inline constexpr std::int16_t Line2 = 0;           // 2 nodes
inline constexpr std::int16_t Triangle6 = 1;       // 6 nodes, corners at 0, 2, 4
inline constexpr std::int16_t Quadrilateral8 = 2;  // 8 nodes, corners at 0, 2, 4, 6
inline constexpr std::int16_t Triangle3 = 3;       // 3 nodes
inline constexpr std::int16_t Quadrilateral4 = 4;  // 4 nodes
// Node count of a kind; 0 for any other value (an empty element).
std::int32_t NodeCount(std::int16_t kind);
}  // namespace ModContourElemKind

class ModContourElem {
 public:
  ModContourElem() = default;
  virtual ~ModContourElem() = default;
  ModContourElem(const ModContourElem& other) { Assign(other); }
  ModContourElem& operator=(const ModContourElem& other) {
    Assign(other);
    return *this;
  }

  // nodeIndices becomes a copy of the other's.
  virtual void Assign(const ModContourElem& other) {
    if (this != &other) nodeIndices = other.nodeIndices;
  }
  // The same multiset of node indices (same length, every entry matched by a
  // distinct equal entry of the other, in any order).
  bool SameNodes(const ModContourElem& other) const;
  bool DifferentNodes(const ModContourElem& other) const { return !SameNodes(other); }

  // 0-based indices into the contour's nodes, in element order.
  std::vector<std::int32_t> nodeIndices;
};

// Tolerance search over a contour's nodes, numbered from 1 (finder node k is
// the contour's node k - 1). Tolerance 100 x GetGeomTolerance(), read at each
// call. Candidate storage from the process storage factory when one is set.
class ModContourNodeFinder : public RNodeFinder {
 public:
  explicit ModContourNodeFinder(ModContour* c) : contour(c) {}  // not owned

  std::int32_t GetNodeCount() override;
  bool NodeExists(std::int32_t) override { return true; }
  // The position of node i; (0, 0, 0) outside 1..count.
  Point3D GetNodePoint(std::int32_t i) override;
  double GetTolerance() override;
  RSimpleStorage* CreateStorage() override;

  ModContour* contour;  // not owned
};
