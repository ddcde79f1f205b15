/*
 * Registers the objects' kinds with the kernel's item factory and reads nested records through the
 * stream's ReadNested. Each reader calls a kernel factory inside the nested callback. It answers
 * the items consumed, or -1 to refuse the record, and returns the object only when ReadNested
 * reports success.
 */
#include "modeller/objects/ObjectItemFactory.h"

#include <mutex>

#include "modeller/kernel/ModItemFactory.h"
#include "modeller/objects/ModObject.h"
#include "modeller/objects/ModReference.h"
#include "modeller/objects/ModServer.h"
#include "modeller/objects/ModSweeps.h"

namespace {

template <class T>
std::unique_ptr<Mod> Make() {
  return std::make_unique<T>();
}

}  // namespace

void RegisterObjectItemKinds() {
  static std::once_flag once;
  // call_once makes concurrent first calls register only once. Each constructor is Make<T>, which
  // default-constructs the class.
  std::call_once(once, [] {
    RegisterModObjectKind(ModKind::Reference, &Make<ModReference>);
    RegisterModObjectKind(ModKind::Extrusion, &Make<ModExtrusion>);
    RegisterModObjectKind(ModKind::Lathe, &Make<ModLathe>);
    RegisterModObjectKind(ModKind::Pyramid, &Make<ModPyramid>);
    RegisterModObjectKind(ModKind::Server, &Make<ModServer>);
    RegisterModObjectKind(ModKind::RefServer, &Make<ModRefServer>);
    RegisterModObjectKind(ModKind::Object, &Make<ModObject>);
    RegisterModObjectKind(ModKind::Modification, &Make<ModModification>);
  });
}

std::unique_ptr<Mod> ReadModItems(ModItemStream& stream, std::int32_t expectedKind) {
  RegisterObjectItemKinds();
  std::unique_ptr<Mod> object;
  const bool read = stream.ReadNested([&](const ModItemSpan& span, std::int32_t at) {
    std::int32_t consumed = -1;
    object = CreateModFromItems(span, &consumed, at, expectedKind);
    // A null object refuses the record, so the stream fails rather than skipping it.
    return object ? consumed : -1;
  });
  // An object built before a failed read is discarded here.
  return read ? std::move(object) : nullptr;
}

std::unique_ptr<ModObjectDef> ReadObjectDefItems(ModItemStream& stream) {
  std::unique_ptr<ModObjectDef> def;
  const bool read = stream.ReadNested([&](const ModItemSpan& span, std::int32_t at) {
    std::int32_t consumed = -1;
    def = CreateObjectDefFromItems(span, &consumed, at);
    return def ? consumed : -1;
  });
  return read ? std::move(def) : nullptr;
}
