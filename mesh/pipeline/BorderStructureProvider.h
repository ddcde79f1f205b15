#pragma once
// ExtBorderStructureInterface: a structure provider that offers a fixed list
// of border loops, given as point lists, to the preparation step as the
// structure's contours. The re-meshing of a region inside fixed borders
// (SurfaceRemesh.h) makes it current while it meshes the region bounded by
// the first loop, so that the preparation finds the other loops as contours
// (the holes).
//
// Contour numbers run from 1 to the number of point lists. Contour 1 (the
// first list, the meshed region's own border) is not usable and has no
// piece; contour k >= 2 is the contour built from point list k - 1 (0-based),
// whose input nodes are that list's points (global coordinates, model
// length). Every other operation keeps the base provider's empty default.
//
// Built on the stack by its user and made current (ExtStructureInterfacScope)
// for one meshing run; it must not stay current after it is destroyed.

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/Point3D.h"
#include "mesh/engines/ExtStructureInterface.h"

class ModContour;

class ExtBorderStructureInterface : public ExtStructureInterface {
 public:
  // Entry 0 is null; entry i >= 1 is a new contour whose input nodes are the
  // points of pointLists[i] (ModContour::SetInputNodesFromPoints). A contour
  // that cannot be allocated leaves its entry null.
  explicit ExtBorderStructureInterface(const std::vector<std::vector<Point3D>>& pointLists);
  ~ExtBorderStructureInterface() override;
  ExtBorderStructureInterface(const ExtBorderStructureInterface&) = delete;
  ExtBorderStructureInterface& operator=(const ExtBorderStructureInterface&) = delete;

  // A clone of the contour of the selected contour number (entry selected - 1),
  // owned by the caller; null when nothing usable is selected (0, 1, a number
  // past the last contour, or a null entry). piece and info are not read.
  ModContour* GetContourPiece(std::int32_t piece, ModContourInfo* info) override;
  // 1 for contour numbers above 1, else 0.
  std::int32_t IsContourUsable(std::int32_t contour) override;
  // The number of point lists given.
  std::int32_t GetContourCount() override;
  // Remembers the contour number; 1 (one piece).
  std::int32_t SelectContour(std::int32_t contour) override;
  // The global geometric tolerance.
  double GetTolerance() override;

  // The contour of entry i (null for entry 0, a failed allocation or an index
  // out of range); owned by the provider.
  const ModContour* Contour(std::int32_t entry) const;
  std::int32_t Selected() const { return selected_; }

 private:
  std::vector<std::unique_ptr<ModContour>> contours_;  // owned; entry 0 null
  std::int32_t selected_ = 0;
};
