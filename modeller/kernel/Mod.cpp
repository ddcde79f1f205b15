/*
 * Supplies Mod's default behaviour. Mapping an editable object clones it for edit and rewrites
 * every handle of the copy through TransformPoint or InverseTransformPoint. Interpolate then
 * blends that mapped copy toward the source, handle by handle. Save, Load, CopyTo and Clone move
 * only baseKind, and Clone builds a plain Mod whatever the receiver's class.
 */
#include "modeller/kernel/Mod.h"

#include "modeller/kernel/M_ObjEditable.h"

namespace {

template <class Map>
std::unique_ptr<M_ObjEditable> MapHandles(M_ObjEditable* object, Map&& map) {
  if (!object) return nullptr;
  std::unique_ptr<M_ObjEditable> copy = object->CloneForEdit();
  if (!copy) return nullptr;
  PointCursor c;
  while (Point3D* h = copy->NextHandle(c)) *h = map(*h);
  return copy;
}

}  // namespace

std::unique_ptr<M_ObjEditable> Mod::TransformObject(M_ObjEditable* object) {
  return MapHandles(object, [this](const Point3D& p) { return TransformPoint(p); });
}

std::unique_ptr<M_ObjEditable> Mod::InverseTransformObject(M_ObjEditable* object) {
  return MapHandles(object, [this](const Point3D& p) { return InverseTransformPoint(p); });
}

std::unique_ptr<M_ObjEditable> Mod::Interpolate(M_ObjEditable* object, double x, ModModifiedObject* /*owner*/,
                                                std::int32_t /*i*/, std::int32_t /*j*/, std::int32_t direction) {
  std::unique_ptr<M_ObjEditable> copy = TransformObject(object);
  if (!copy) return nullptr;
  PointCursor c0, c1;
  for (;;) {
    const Point3D* p0 = object->NextHandle(c0);
    Point3D* p1 = copy->NextHandle(c1);
    // Stops when either walk ends; copy handles past that point keep their mapped positions.
    if (!p0 || !p1) break;
    // Example: p0 = 0, mapped p1 = 10 and x = 0.25 give 2.5 in direction 0 and 7.5 in direction 1.
    if (direction == 0) *p1 = *p0 + (*p1 - *p0) * x;
    else if (direction == 1) *p1 = *p1 + (*p0 - *p1) * x;
  }
  return copy;
}

std::vector<ModItem> Mod::Save() {
  ModItemStream s;
  s.Begin(0);
  s.WriteInt(baseKind);
  return s.ToArray();
}

std::int32_t Mod::Load(const ModItemSpan& items, std::int32_t start) {
  ModItemStream s(items, start);
  s.SetPosition(0);
  std::int32_t k = baseKind;
  s.ReadInt(k);
  // A failed read returns -1 before baseKind is assigned, so a refused Load leaves the object
  // unchanged.
  if (s.Failed()) return -1;
  baseKind = k;
  return s.GetPosition();
}

std::int32_t Mod::CopyTo(Mod* target, std::int32_t /*flag*/) {
  if (!target) return 0;
  target->baseKind = baseKind;
  return baseKind;
}

std::unique_ptr<Mod> Mod::Clone(std::int32_t flag) {
  auto m = std::make_unique<Mod>();
  CopyTo(m.get(), flag);
  return m;
}
