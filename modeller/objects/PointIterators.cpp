/*
 * DefPointIterator gathers point pointers at construction. An object with a definition contributes
 * its points and stops there; any other object recurses into its children in order.
 * HndPointIterator adds the handles of the top object's own definition. Next walks the list with a
 * cursor that the caller holds.
 */
#include "modeller/objects/PointIterators.h"

#include "modeller/objects/ModObject.h"

DefPointIterator::DefPointIterator(ModObject* object) { Collect(object); }

Point3D* DefPointIterator::Next(std::int32_t& cursor) const {
  const std::int32_t c = cursor;
  if (c < 0 || c >= GetCount()) return nullptr;
  ++cursor;
  return list[static_cast<std::size_t>(c)];
}

Point3D* DefPointIterator::GetPoint(ModObjectDef& definition, std::int32_t i) { return definition.GetPoint(i); }

void DefPointIterator::Collect(ModObject* object) {
  if (!object) return;
  if (ModObjectDef* d = object->definition.get()) {
    const std::int32_t n = d->GetPointCount();
    for (std::int32_t i = 0; i < n; ++i)
      if (Point3D* p = d->GetPoint(i)) list.push_back(p);
    return;
  }
  for (std::int32_t k = 0; k < object->GetChildCount(); ++k) Collect(object->GetChild(k));
}

HndPointIterator::HndPointIterator(ModObject* object) : DefPointIterator(object) {
  ModObjectDef* d = object ? object->definition.get() : nullptr;
  if (!d) return;
  const std::int32_t n = d->GetHandleCount();
  for (std::int32_t i = d->GetPointCount(); i < n; ++i)
    if (Point3D* p = GetPoint(*d, i)) list.push_back(p);
}

Point3D* HndPointIterator::GetPoint(ModObjectDef& definition, std::int32_t i) { return definition.GetHandle(i); }
