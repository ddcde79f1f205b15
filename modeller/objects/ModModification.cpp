/*
 * Applies a modification's chain of sub-operations to objects and points, and keeps that chain and
 * its caches through saving, loading and copying. TransformObject and TransformPoint pass a clone
 * or a point through each ModReference in list order, and the inverse forms go last first.
 * Interpolate moves the handles of an editable copy by this modification's PointAtParameter and
 * each reference's operation. Loading runs in two phases: ReadRecord fills a Record from the
 * stream without touching the modification, and ApplyRecord stores it only after the whole record
 * was read. Save, ApplyRecord, CopyModificationTo and the destructor all empty lcsCache while the
 * modeller lock is held.
 */
#include "modeller/objects/ModModification.h"

#include "modeller/kernel/M_ObjEditable.h"
#include "modeller/kernel/ModObjectAccessLock.h"
#include "modeller/kernel/ModellerState.h"
#include "modeller/objects/ObjectItemFactory.h"

namespace {

// The short form of a dataset entry (see the header), at the current
// version.
void WriteEntry(ModItemStream& s, const DefObjectDataset& d) {
  s.WriteString(d.text1);
  s.WriteString(d.text2);
  s.WriteShort(d.short21);
  s.WriteShort(d.short22);
  if (d.short22 != 0) s.WritePoint(d.point1);
  s.WriteIntAsShort(d.int1);
  s.WriteIntAsShort(d.int2);
  s.WriteString(d.text5);
  s.WriteString(d.text4);
  s.WritePoint(d.point2);
  s.WriteDouble(d.real9);
  s.WriteString(d.text6);
}

// Each field is first set to its default and then read only when the format version v carries it.
// For example, v = 12 reads text1, text2, short21 and int1, while short22, int2, text4, point2,
// real9 and text6 keep their defaults and text5 stays empty.
void ReadEntry(ModItemStream& s, std::int32_t v, DefObjectDataset& d) {
  s.ReadString(d.text1);
  s.ReadString(d.text2);
  d.short21 = 0;
  if (v >= 3) s.ReadShort(d.short21);
  d.short22 = 0;
  if (v >= 17) {
    s.ReadShort(d.short22);
    if (d.short22 != 0) s.ReadPoint(d.point1);
  }
  d.int1 = 1;
  if (v >= 11) s.ReadIntAsShort(d.int1);
  d.int2 = 0;
  if (v >= 18) s.ReadIntAsShort(d.int2);
  d.text5.clear();
  if (v >= 13) s.ReadString(d.text5);
  d.text4.clear();
  d.point2 = Point3D();
  d.real9 = 0.0;
  if (v >= 32) {
    s.ReadString(d.text4);
    s.ReadPoint(d.point2);
    s.ReadDouble(d.real9);
  }
  d.text6.clear();
  if (v >= 33) s.ReadString(d.text6);
}

}  // namespace

// References that a cut set aside are destroyed first. The lock is held only while the cache
// entries are deleted.
ModModification::~ModModification() {
  cutTails_.clear();
  references.clear();
  derivedContours.clear();
  ModObjectAccessCriticalStarter lock(ModLockReason::ModificationDestructor);
  lcsCache.clear();
}

// ---- Mapping ----

std::unique_ptr<M_ObjEditable> ModModification::TransformObject(M_ObjEditable* object) {
  if (!object) return nullptr;
  // Each reference receives the previous result and replaces it. The object it was given is
  // destroyed once the call returns, so a reference must not keep that pointer. A null result
  // stops the chain and null is returned.
  std::unique_ptr<M_ObjEditable> result = object->CloneForEdit();
  for (const auto& r : references) {
    if (!result) break;
    result = r->TransformObject(result.get());
  }
  return result;
}

std::unique_ptr<M_ObjEditable> ModModification::InverseTransformObject(M_ObjEditable* object) {
  if (!object) return nullptr;
  std::unique_ptr<M_ObjEditable> result = object->CloneForEdit();
  // Reverse order undoes the forward chain: for references A, B, C the forward pass is C(B(A(o))),
  // and this pass applies C's inverse first and A's last.
  for (auto r = references.rbegin(); r != references.rend() && result; ++r)
    result = (*r)->InverseTransformObject(result.get());
  return result;
}

Point3D ModModification::TransformPoint(const Point3D& p) {
  Point3D q = p;
  for (const auto& r : references) q = r->TransformPoint(q);
  return q;
}

Point3D ModModification::InverseTransformPoint(const Point3D& p) {
  Point3D q = p;
  for (auto r = references.rbegin(); r != references.rend(); ++r) q = (*r)->InverseTransformPoint(q);
  return q;
}

Point3D ModModification::PointAtParameter(const Point3D& p, double /*x*/, ModModifiedObject* /*object*/,
                                          std::int32_t /*i*/, std::int32_t /*j*/, std::int32_t /*direction*/) {
  // The base modification leaves the point where it is. Handles are then moved only by the
  // sub-operations' own PointAtParameter.
  return p;
}

std::unique_ptr<M_ObjEditable> ModModification::Interpolate(M_ObjEditable* object, double x, ModModifiedObject* owner,
                                                            std::int32_t i, std::int32_t /*j*/,
                                                            std::int32_t direction) {
  if (!object) return nullptr;
  std::unique_ptr<M_ObjEditable> result = object->CloneForEdit();
  if (!result) return nullptr;
  // The count is fixed first: an operation system evaluated while a handle
  // moves may cut and restore this list, leaving it as it was.
  const auto n = static_cast<std::int32_t>(references.size());
  // The size is checked again on every call because an operation may have cut the list. An index
  // beyond the current end gives null, and that step is skipped.
  const auto operationAt = [this](std::int32_t k) -> ModOperation* {
    return k < static_cast<std::int32_t>(references.size()) ? references[static_cast<std::size_t>(k)]->operation.get()
                                                            : nullptr;
  };
  PointCursor c0, c1;
  for (;;) {
    // The original's handles are walked in step with the copy's only so the loop ends as soon as
    // either list runs out; p0 itself is never read.
    const Point3D* p0 = object->NextHandle(c0);
    Point3D* p = result->NextHandle(c1);
    if (!p0 || !p) break;
    // Forward applies this modification first and then the operations in index order. Backward
    // runs the same steps in reverse, so the two passes mirror each other.
    if (direction == 0) {
      *p = PointAtParameter(*p, x, owner, i, -1, 0);
      for (std::int32_t k = 0; k < n; ++k)
        if (ModOperation* op = operationAt(k)) *p = op->PointAtParameter(*p, x, owner, i, k, 0);
    } else if (direction == 1) {
      for (std::int32_t k = n - 1; k >= 0; --k)
        if (ModOperation* op = operationAt(k)) *p = op->PointAtParameter(*p, x, owner, i, k, 1);
      *p = PointAtParameter(*p, x, owner, i, -1, 1);
    }
  }
  return result;
}

// ---- Kernel services ----

void ModModification::CutSubOperations(std::int32_t n) {
  const auto count = static_cast<std::int32_t>(references.size());
  // The count is clamped. With 5 references, n = 2 keeps references 0 and 1 and sets 2 to 4 aside
  // as one tail. A negative n sets all of them aside, and an n above the count pushes an empty
  // tail so that every Restore still has a matching Cut.
  if (n < 0) n = 0;
  if (n > count) n = count;
  std::vector<std::unique_ptr<ModReference>> tail;
  for (std::int32_t k = n; k < count; ++k) tail.push_back(std::move(references[static_cast<std::size_t>(k)]));
  references.resize(static_cast<std::size_t>(n));
  cutTails_.push_back(std::move(tail));
}

void ModModification::RestoreSubOperations() {
  if (cutTails_.empty()) return;
  // The tail is appended at the end, so the original order comes back only if the list is still as
  // the cut left it.
  for (auto& r : cutTails_.back()) references.push_back(std::move(r));
  cutTails_.pop_back();
}

std::unique_ptr<M_ObjEditable> ModModification::InterpolateBody(M_ObjEditable* editable, double x,
                                                                ModModifiedObject* object, std::int32_t index,
                                                                std::int32_t subOperation) {
  return Interpolate(editable, x, object, index, subOperation, 0);
}

ModLcsCache* ModModification::GetLcsCache(std::int32_t j) {
  // A negative j means the modification's own cache; an index out of range gives null through
  // GetReference.
  if (j < 0) return &lcsCache;
  ModReference* r = GetReference(j);
  return r ? &r->lcsCache : nullptr;
}

ModReference* ModModification::GetReference(std::int32_t j) const {
  if (j < 0 || j >= static_cast<std::int32_t>(references.size())) return nullptr;
  return references[static_cast<std::size_t>(j)].get();
}

void ModModification::ClearCaches() {
  lcsCache.clear();
  for (const auto& r : references) r->ClearCache();
}

// ---- Save, Load, copies ----

std::vector<ModItem> ModModification::Save() {
  ModItemStream s;
  // The field order here must match the reads in ReadRecord, because Load reads these items back
  // in that order.
  s.Begin(0);
  s.WriteInt(modificationKind);
  s.WriteCount(static_cast<std::int32_t>(references.size()));
  for (const auto& r : references) s.AppendItems(r->Save());
  s.WriteCount(static_cast<std::int32_t>(datasets.size()));
  for (const DefObjectDataset& d : datasets) WriteEntry(s, d);
  s.AppendItems(dataset.Save());
  s.AppendItems(interiorDataset.Save());
  s.WriteIntAsShort(stepCount);
  s.WriteIntAsShort(flag1);
  s.WriteIntAsShort(flag2);
  ModObjectAccessCriticalStarter lock(ModLockReason::ModificationSave);
  // The cache is not part of the record, and it is emptied only after the items have been written.
  lcsCache.clear();
  return s.ToArray();
}

std::int32_t ModModification::ReadRecord(const ModItemSpan& items, std::int32_t start, Record& r) const {
  const std::int32_t v = GetModFormatVersion();
  ModItemStream s(items, start);
  s.SetPosition(0);
  // Each Record field starts from the modification's current value, so a field that an older
  // version does not carry keeps that value. flag1, flag2 and the entry fields are the exceptions
  // and are reset.
  r.kind = modificationKind;
  s.ReadInt(r.kind);

  std::int32_t n = 0;
  s.ReadCount(n);
  r.references = ReadMembersOf<ModReference>(s, n);

  std::int32_t m = 0;
  s.ReadCount(m);
  // The entry loop stops at the first failed read, and a refused count skips every entry.
  if (s.CheckCount(m, 1)) {
    for (std::int32_t k = 0; k < m && !s.Failed(); ++k) {
      DefObjectDataset d;
      // Versions up to 1 store each entry as a whole nested record, and fields those records lack
      // are set to the same defaults ReadEntry uses.
      if (v <= 1) {
        s.ReadNested([&](const ModItemSpan& span, std::int32_t at) { return d.Load(span, at); }, true);
        d.int1 = 1;
        d.int2 = 0;
        d.text5.clear();
        d.text6.clear();
      } else {
        ReadEntry(s, v, d);
      }
      r.datasets.push_back(std::move(d));
    }
  }

  r.dataset = dataset;
  s.ReadNested([&](const ModItemSpan& span, std::int32_t at) { return r.dataset.Load(span, at); }, true);
  r.interiorDataset = interiorDataset;
  if (v >= 13) s.ReadNested([&](const ModItemSpan& span, std::int32_t at) { return r.interiorDataset.Load(span, at); });
  r.stepCount = stepCount;
  s.ReadIntAsShort(r.stepCount);
  if (v <= 10) s.ReadIntAsShort(r.dataset.int1);
  r.flag1 = 0;
  if (v >= 6) s.ReadIntAsShort(r.flag1);
  r.flag2 = 0;
  if (v >= 18) s.ReadIntAsShort(r.flag2);
  // Any failed read returns -1. The modification is left untouched because ReadRecord writes only
  // into r.
  if (s.Failed()) return -1;
  return s.GetPosition();
}

void ModModification::ApplyRecord(Record&& r) {
  modificationKind = r.kind;
  // References and entries are appended to the existing lists, while the other fields are
  // assigned.
  for (auto& ref : r.references) references.push_back(std::move(ref));
  for (auto& d : r.datasets) datasets.push_back(std::move(d));
  dataset = r.dataset;
  interiorDataset = r.interiorDataset;
  stepCount = r.stepCount;
  flag1 = r.flag1;
  flag2 = r.flag2;
  ModObjectAccessCriticalStarter lock(ModLockReason::ModificationLoad);
  lcsCache.clear();
}

std::int32_t ModModification::Load(const ModItemSpan& items, std::int32_t start) {
  Record r;
  const std::int32_t n = ReadRecord(items, start, r);
  if (n < 0) return -1;
  ApplyRecord(std::move(r));
  return n;
}

void ModModification::CopyModificationTo(ModModification& t, std::int32_t flag) {
  // Copying into itself would append its own references to the same list it is walking, so
  // self-copy is skipped.
  if (&t == this) return;
  t.modificationKind = modificationKind;
  for (const auto& r : references)
    if (auto c = CloneAs<ModReference>(*r, flag)) t.references.push_back(std::move(c));
  for (const auto& c : derivedContours)
    if (c)
      if (auto copy = CloneAs<ModContour>(*c, flag)) t.derivedContours.push_back(std::move(copy));
  // Entries are appended rather than assigned, in the same way as the cloned references and
  // contours. Set-aside tails are not copied.
  t.datasets.insert(t.datasets.end(), datasets.begin(), datasets.end());
  t.dataset = dataset;
  t.interiorDataset = interiorDataset;
  t.stepCount = stepCount;
  t.flag1 = flag1;
  t.flag2 = flag2;
  ModObjectAccessCriticalStarter lock(ModLockReason::ModificationCopyTo);
  t.lcsCache.clear();
  for (const auto& entry : lcsCache) {
    // Null cache entries are skipped, and every copied entry becomes a new ModBufferedLCS owned by
    // the target.
    if (!entry) continue;
    auto copy = std::make_unique<ModBufferedLCS>();
    entry->CopyTo(copy.get(), 0);
    t.lcsCache.push_back(std::move(copy));
  }
}

std::int32_t ModModification::CopyTo(Mod* target, std::int32_t flag) {
  auto* t = dynamic_cast<ModModification*>(target);
  if (!t || t == this) return 0;
  CopyModificationTo(*t, flag);
  return 1;
}

std::unique_ptr<Mod> ModModification::Clone(std::int32_t flag) {
  // The copy is a plain ModModification and receives only what CopyModificationTo copies.
  auto m = std::make_unique<ModModification>();
  CopyTo(m.get(), flag);
  return m;
}
