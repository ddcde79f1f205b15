#pragma once
// ModStaticExplodeBuffer: the process-wide store of point lists by level and
// index that the kernel's offset routine feeds (through the kernel's
// ModExplodeBufferHook). Level 0 is never written: storing needs SetLevel
// with a positive level first.

#include <cstdint>
#include <vector>

#include "geometry/Point3D.h"
#include "modeller/kernel/ModellerState.h"

class ModStaticExplodeBuffer : public ModExplodeBufferHook {
 public:
  ModStaticExplodeBuffer() = default;
  ~ModStaticExplodeBuffer() override = default;

  // The one instance of the process (ModellerObjectsState().explodeBuffer).
  static ModStaticExplodeBuffer& Instance();

  // Level 0, index 0, every level removed.
  void Reset();
  // The current level; the index back to 0.
  void SetLevel(std::int32_t l);
  void SetIndex(std::int32_t i) { index = i; }
  // Nothing while level <= 0 (or index < 0). Otherwise grows the levels to
  // level + 1 and the current level to index + 1 lists (new ones empty) and
  // replaces the list at (level, index) by a copy of points.
  void StoreCurrent(const std::vector<Point3D>& points) override;
  // The list at (l, i), a negative l or i meaning the current level or
  // index; null at level 0 and past the stored levels and lists. The pointer
  // stays valid until the next store or reset.
  const std::vector<Point3D>* Get(std::int32_t l, std::int32_t i) const;

  std::vector<std::vector<std::vector<Point3D>>> levels;
  std::int32_t level = 0;
  std::int32_t index = 0;
};
