/*
 * Turns a saved item array back into a modeller object. The kind code at the start index picks the
 * class, an empty object of that class is built, and its own Load reads the items. Kernel kinds
 * are built directly, while the modeller objects' kinds come from constructors that
 * RegisterModObjectKind stores in the process's modeller state. Both entry points share KindItem
 * for the bounded peek at the kind, and LoadOrDrop for loading, checking the answered count and
 * deleting a refused object.
 */
#include "modeller/kernel/ModItemFactory.h"

#include "modeller/kernel/DefArc.h"
#include "modeller/kernel/DefCircle.h"
#include "modeller/kernel/DefContour.h"
#include "modeller/kernel/DefIntObj.h"
#include "modeller/kernel/DefPolyLine.h"
#include "modeller/kernel/ModContour.h"
#include "modeller/kernel/ModLCS.h"
#include "modeller/kernel/ModMesh.h"
#include "modeller/kernel/ModOperation.h"
#include "modeller/kernel/ModellerState.h"

namespace {

void Answer(std::int32_t* consumed, std::int32_t n) {
  // consumed is optional; a null pointer just skips the answer.
  if (consumed) *consumed = n;
}

// The kind item at start, or null when start lies outside the span.
const ModItem* KindItem(const ModItemSpan& items, std::int32_t start) {
  ModItemStream s(items, start);
  // Peek never fails the stream. A start outside the span or a span nested too deep has already
  // failed it at construction, and both give null.
  s.SetPosition(0);
  return s.Peek();
}

// An empty Mod of the kind, or null when the kind has no class.
std::unique_ptr<Mod> NewMod(std::int32_t kind) {
  switch (kind) {
    case ModKind::Mesh: return std::make_unique<ModMesh>();
    case ModKind::Translate: return std::make_unique<ModTranslate>();
    case ModKind::Scale: return std::make_unique<ModScale>();
    case ModKind::Rotate: return std::make_unique<ModRotate>();
    case ModKind::LCS:
    case ModKind::CylindricalLCS:
    case ModKind::LCSVariant20:
    case ModKind::LCSVariant21: return std::make_unique<ModLCS>();
    case ModKind::Path: return std::make_unique<ModPath>();
    case ModKind::Contour: return std::make_unique<ModContour>();
    case ModKind::Skeleton: return std::make_unique<ModSkeleton>();
    case ModKind::Operation: return std::make_unique<ModOperation>();
    case ModKind::AxeRotate: return std::make_unique<ModAxeRotate>();
    default: break;
  }
  if (IsModObjectKind(kind)) {
    // Reached only for object kinds. An empty entry, never registered or since unregistered, falls
    // through to null.
    const auto make = ModellerState().objectKindConstructors[static_cast<std::size_t>(kind)];
    if (make) return make();
  }
  return nullptr;
}

std::unique_ptr<ModObjectDef> NewDefinition(std::int32_t kind) {
  switch (kind) {
    case DefKind::PolyLine: return std::make_unique<DefPolyLine>();
    case DefKind::Contour: return std::make_unique<DefContour>();
    case DefKind::Rectangle: return std::make_unique<DefRectangle>();
    case DefKind::Arc: return std::make_unique<DefArc>();
    case DefKind::Circle: return std::make_unique<DefCircle>();
    case DefKind::IntObj: return std::make_unique<DefIntObj>();
    default: return nullptr;
  }
}

// Loads object at start; a refusal, or a count beyond the span, deletes it.
template <class T>
std::unique_ptr<T> LoadOrDrop(std::unique_ptr<T> object, const ModItemSpan& items, std::int32_t* consumed,
                              std::int32_t start) {
  const std::int32_t n = object->Load(items, start);
  // A Load that answers more items than remain after start is treated like a refusal, so a caller
  // skipping n items never runs past the span. Dropping the unique_ptr deletes the object.
  if (n < 0 || n > items.count - start) {
    Answer(consumed, -1);
    return nullptr;
  }
  Answer(consumed, n);
  return object;
}

}  // namespace

bool IsModObjectKind(std::int32_t kind) {
  return (kind >= ModKind::Reference && kind <= ModKind::RefServer) || kind == ModKind::Object ||
         kind == ModKind::Modification;
}

ModKindRegistration RegisterModObjectKind(std::int32_t kind, ModKindConstructor make) {
  if (!IsModObjectKind(kind)) return ModKindRegistration::NotAnObjectKind;
  ModellerState().objectKindConstructors[static_cast<std::size_t>(kind)] = make;
  // The table entry is written either way; whether it was set or cleared decides the answer.
  return make ? ModKindRegistration::Registered : ModKindRegistration::Unregistered;
}

std::unique_ptr<Mod> CreateModFromItems(const ModItemSpan& items, std::int32_t* consumed, std::int32_t start,
                                        std::int32_t expected) {
  const ModItem* head = KindItem(items, start);
  if (!head) {
    Answer(consumed, -1);
    return nullptr;
  }
  // The object's Load is later given this same start, so it begins at the kind item.
  const std::int32_t kind = head->IntValue();  // the tag is not examined
  // A mismatch returns before any object is built and leaves *consumed untouched.
  if (expected != 0 && expected != kind) return nullptr;
  std::unique_ptr<Mod> object = NewMod(kind);
  if (!object) {
    Answer(consumed, -1);
    return nullptr;
  }
  return LoadOrDrop(std::move(object), items, consumed, start);
}

std::unique_ptr<ModObjectDef> CreateObjectDefFromItems(const ModItemSpan& items, std::int32_t* consumed,
                                                       std::int32_t start) {
  const ModItem* head = KindItem(items, start);
  // A missing kind item and an unknown definition kind both end in the same refusal below.
  std::unique_ptr<ModObjectDef> def = head ? NewDefinition(head->IntValue()) : nullptr;
  if (!def) {
    Answer(consumed, -1);
    return nullptr;
  }
  return LoadOrDrop(std::move(def), items, consumed, start);
}
