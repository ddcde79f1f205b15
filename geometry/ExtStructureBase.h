#pragma once
// The part of the mesh pipeline's structure provider that the geometry layer
// reads: contours, nodes and elements, numbered from 1. The pipeline's
// provider (ExtStructureInterface, mesh/engines/ExtStructureInterface.h)
// derives from it and adds its remaining operations, the current-provider
// global and its scope; the operations here keep their names and base
// behaviour.

#include <cstdint>

#include "geometry/Point3D.h"

class ExtStructureBase {
 public:
  ExtStructureBase() = default;
  virtual ~ExtStructureBase() = default;
  ExtStructureBase(const ExtStructureBase&) = default;
  ExtStructureBase& operator=(const ExtStructureBase&) = default;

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
};
