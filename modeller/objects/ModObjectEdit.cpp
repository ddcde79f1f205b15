// The modification edit: modification parameters are stored in the system
// that the preceding modifications produce; an edit converts them to global
// coordinates for its duration, under the modeller lock.
#include "modeller/kernel/ModMesh.h"
#include "modeller/kernel/ModOperation.h"
#include "modeller/objects/ModObject.h"

namespace {

// A point p, or a vector as the difference of two mapped points.
Point3D MapPoint(ModLCS& l, const Point3D& p, bool toLocal) {
  return toLocal ? l.TransformPoint(p) : l.InverseTransformPoint(p);
}

Point3D MapVector(ModLCS& l, const Point3D& v, bool toLocal) {
  const Point3D head = MapPoint(l, v, toLocal);
  return head - MapPoint(l, Point3D(), toLocal);
}

}  // namespace

void ModObject::ConvertParameters(Mod* m, ModLCS& l, bool toLocal) {
  if (auto* e = dynamic_cast<ModExtrusion*>(m)) {
    e->direction = MapVector(l, e->direction, toLocal);
  } else if (auto* lathe = dynamic_cast<ModLathe*>(m)) {
    lathe->axisStart = MapPoint(l, lathe->axisStart, toLocal);
    lathe->axisEnd = MapPoint(l, lathe->axisEnd, toLocal);
  } else if (auto* py = dynamic_cast<ModPyramid*>(m)) {
    for (Point3D& v : py->path) v = MapVector(l, v, toLocal);
  } else if (auto* t = dynamic_cast<ModTranslate*>(m)) {
    t->vector = MapVector(l, t->vector, toLocal);
  } else if (auto* r = dynamic_cast<ModAxeRotate*>(m)) {
    r->axisStart = MapPoint(l, r->axisStart, toLocal);
    r->axisEnd = MapPoint(l, r->axisEnd, toLocal);
  } else if (auto* s = dynamic_cast<ModScale*>(m)) {
    s->centre = MapPoint(l, s->centre, toLocal);
  } else if (auto* mesh = dynamic_cast<ModMesh*>(m)) {
    for (Point3D& v : mesh->vectors) v = MapVector(l, v, toLocal);
  }
}

bool ModObject::BeginModificationEdit(std::int32_t clearCaches) {
  if (editLock) return false;  // edits do not nest: a second conversion would corrupt the parameters
  editLock = std::make_unique<ModObjectAccessCriticalStarter>(ModLockReason::ObjectEdit);
  secondServer = CloneAs<ModServer>(modifications, 0);
  if (clearCaches) ClearModificationCaches();
  for (std::int32_t i = 0; i < modifications.GetMemberCount(); ++i) ConvertModificationToGlobal(i, 1);
  return true;
}

ModObject* ModObject::EndModificationEdit(std::int32_t clearCaches) {
  if (!editLock) return this;
  secondServer.reset();
  if (clearCaches) ClearModificationCaches();
  for (std::int32_t i = modifications.GetMemberCount() - 1; i >= 0; --i) ConvertModificationToLocal(i, 1);
  editLock.reset();
  return this;
}

void ModObject::ConvertModification(std::int32_t i, std::int32_t withSubOperations, std::int32_t toLocal) {
  ModModification* m = GetModification(i, 0);
  if (!m) return;
  const auto count = static_cast<std::int32_t>(m->references.size());
  if (toLocal && withSubOperations)
    for (std::int32_t j = count - 1; j >= 0; --j) ConvertModificationOperation(i, j, 1);
  // i - 1 = -1 for the first modification: the object's base system.
  ConvertParameters(m, *GetOperationLCS(i - 1, -2), toLocal != 0);
  if (withSubOperations && !toLocal)
    for (std::int32_t j = 0; j < count; ++j) ConvertModificationOperation(i, j, 0);
}

void ModObject::ConvertModificationOperation(std::int32_t i, std::int32_t j, std::int32_t toLocal) {
  ModOperation* op = GetModificationOperation(i, j, 0);
  if (!op) return;
  ConvertParameters(op, *GetOperationLCS(i, j - 1), toLocal != 0);
}

void ModObject::ClearModificationCaches() {
  for (const auto& m : modifications.members) m->ClearCaches();
}
