#pragma once
// Collectors of pointers to the points of an object's definitions, walking a
// composite's children depth first in child order:
//   DefPointIterator  every definition's points 0 .. GetPointCount() - 1
//   HndPointIterator  the same, then, for a primitive, its definition's
//                     further handles GetPointCount() .. GetHandleCount() - 1
// The pointers point into the definitions and stay valid while they are not
// changed.

#include <cstdint>
#include <vector>

#include "geometry/Point3D.h"

class ModObject;
class ModObjectDef;

class DefPointIterator {
 public:
  // Collects the object's points (null object: none).
  explicit DefPointIterator(ModObject* object);
  virtual ~DefPointIterator() = default;
  DefPointIterator(const DefPointIterator&) = delete;
  DefPointIterator& operator=(const DefPointIterator&) = delete;

  // The pointer at the cursor, advancing it; null at or past the end.
  Point3D* Next(std::int32_t& cursor) const;
  std::int32_t GetCount() const { return static_cast<std::int32_t>(list.size()); }
  // The definition's point i (GetPoint here, GetHandle in HndPointIterator).
  virtual Point3D* GetPoint(ModObjectDef& definition, std::int32_t i);

 protected:
  std::vector<Point3D*> list;

 private:
  void Collect(ModObject* object);
};

class HndPointIterator : public DefPointIterator {
 public:
  explicit HndPointIterator(ModObject* object);

  Point3D* GetPoint(ModObjectDef& definition, std::int32_t i) override;
};
