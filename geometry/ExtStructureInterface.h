#pragma once
// The provider of the structure being meshed, as far as the geometry layer
// reads it (contours, nodes and elements, numbered from 1), and the scope that
// makes a structure current. The mesh pipeline owns this interface and extends
// it with its remaining operations; the operations here keep their order,
// names and base behaviour.

#include <cstdint>

#include "geometry/Point3D.h"

class ExtStructureInterface {
 public:
  virtual ~ExtStructureInterface() = default;

  virtual std::int32_t GetContourCount() { return 0; }
  // Non-zero when the contour may be used.
  virtual std::int32_t IsContourUsable(std::int32_t) { return 0; }
  // Non-zero when both corners were filled; the base fills nothing.
  virtual std::int32_t GetContourBounds(std::int32_t, Point3D*, Point3D*) { return 0; }
  virtual std::int32_t GetNodeCount() { return 0; }
  virtual std::int32_t IsNodeUsable(std::int32_t) { return 0; }
  // 0 when the node exists and p was filled; the base sets p to 0 and answers 1.
  virtual std::int16_t GetNode(std::int32_t, Point3D* p) {
    if (p != nullptr) *p = Point3D();
    return 1;
  }
  virtual std::int32_t GetElementCount() { return 0; }
  virtual std::int32_t IsElementUsable(std::int32_t) { return 0; }
  virtual std::int16_t GetElementNodeCount(std::int32_t) { return 0; }
  // The element's 1-based node numbers in element order, owned by the
  // structure; null in the base.
  virtual const std::int32_t* GetElementNodes(std::int32_t) { return nullptr; }

  // The current structure (process-wide and atomic, null at start); one
  // meshing at a time (platform/RunLock.h).
  static ExtStructureInterface* Current();
  static void SetCurrent(ExtStructureInterface* s);
};

// Makes a structure (or none, for null) current for the scope's lifetime and
// restores the one that was current before (or clears it when there was none).
class ExtStructureInterfacScope {
 public:
  explicit ExtStructureInterfacScope(ExtStructureInterface* s) : made_(s), previous_(ExtStructureInterface::Current()) {
    ExtStructureInterface::SetCurrent(s);
  }
  virtual ~ExtStructureInterfacScope() { ExtStructureInterface::SetCurrent(previous_); }
  ExtStructureInterfacScope(const ExtStructureInterfacScope&) = delete;
  ExtStructureInterfacScope& operator=(const ExtStructureInterfacScope&) = delete;

 protected:
  ExtStructureInterface* made_;      // not owned
  ExtStructureInterface* previous_;  // not owned
};
