/*
 * The four maps of a reference delegate to its owned operation and act as the identity without
 * one. Save and Load frame the operation's record behind the kind, and CopyTo clones both the
 * operation and the evaluated coordinate-system cache into another reference. Each cache clear
 * here runs inside a ModObjectAccessCriticalStarter lock taken just before it.
 */
#include "modeller/objects/ModReference.h"

#include "modeller/kernel/M_ObjEditable.h"
#include "modeller/kernel/ModObjectAccessLock.h"
#include "modeller/objects/ObjectItemFactory.h"

ModReference::~ModReference() {
  // The operation is deleted before the lock is taken; only the cache is cleared under the lock.
  operation.reset();
  ModObjectAccessCriticalStarter lock(ModLockReason::ReferenceDestructor);
  lcsCache.clear();
}

std::unique_ptr<M_ObjEditable> ModReference::TransformObject(M_ObjEditable* object) {
  if (operation) return operation->TransformObject(object);
  // Without an operation the editable is cloned rather than returned, so the caller owns a fresh
  // object, or null for a null input.
  return object ? object->CloneForEdit() : nullptr;
}

Point3D ModReference::TransformPoint(const Point3D& p) { return operation ? operation->TransformPoint(p) : p; }

std::unique_ptr<M_ObjEditable> ModReference::InverseTransformObject(M_ObjEditable* object) {
  if (operation) return operation->InverseTransformObject(object);
  return object ? object->CloneForEdit() : nullptr;
}

Point3D ModReference::InverseTransformPoint(const Point3D& p) {
  return operation ? operation->InverseTransformPoint(p) : p;
}

std::vector<ModItem> ModReference::Save() {
  // The record is built before the lock; a missing operation saves a default ModTranslate record,
  // which Load reads back as an operation.
  const std::vector<ModItem> record = operation ? operation->Save() : ModTranslate().Save();
  ModItemStream s;
  s.Begin(0);
  s.WriteInt(kind);
  s.AppendItems(record);
  ModObjectAccessCriticalStarter lock(ModLockReason::ReferenceSave);
  lcsCache.clear();
  return s.ToArray();
}

std::int32_t ModReference::Load(const ModItemSpan& items, std::int32_t start) {
  ModItemStream s(items, start);
  s.SetPosition(0);
  std::int32_t k = kind;
  // kind changes only after the nested read succeeds, so -1 leaves kind, operation and cache
  // untouched.
  s.ReadInt(k);
  std::unique_ptr<Mod> nested = ReadModItems(s, 0);
  if (s.Failed()) return -1;
  kind = k;
  // A nested object that is not an operation is deleted when nested goes out of scope, and an
  // identity translation takes its place.
  if (auto* op = dynamic_cast<ModOperation*>(nested.get())) {
    nested.release();
    operation.reset(op);
  } else {
    operation = std::make_unique<ModTranslate>();
  }
  ModObjectAccessCriticalStarter lock(ModLockReason::ReferenceLoad);
  lcsCache.clear();
  return s.GetPosition();
}

std::int32_t ModReference::CopyTo(Mod* target, std::int32_t flag) {
  auto* t = dynamic_cast<ModReference*>(target);
  // A self-copy or a non-reference target returns 0 without touching anything.
  if (!t || t == this) return 0;
  t->kind = kind;
  t->operation = nullptr;
  if (operation) {
    t->operation = CloneAs<ModOperation>(*operation, flag);
    if (!t->operation) {
      // A plain ModOperation clones into a bare Mod: copy it into an
      // operation instead, so the copy still saves and maps as the original.
      t->operation = std::make_unique<ModOperation>();
      operation->CopyTo(t->operation.get(), flag);
    }
  }
  ModObjectAccessCriticalStarter lock(ModLockReason::ReferenceCopyTo);
  t->lcsCache.clear();
  // Null cache entries are skipped, so the target's cache can be shorter than this one.
  for (const auto& entry : lcsCache) {
    if (!entry) continue;
    auto copy = std::make_unique<ModBufferedLCS>();
    entry->CopyTo(copy.get(), 0);
    t->lcsCache.push_back(std::move(copy));
  }
  return 1;
}

std::unique_ptr<Mod> ModReference::Clone(std::int32_t flag) {
  auto r = std::make_unique<ModReference>();
  CopyTo(r.get(), flag);
  return r;
}
