#pragma once
// Reading nested modeller items by kind inside the objects' Loads, through the
// kernel's item factories (CreateModFromItems, CreateObjectDefFromItems), and
// the registration of the objects' own kinds with the kernel's factory:
// 6 ModReference, 7 ModExtrusion, 8 ModLathe, 9 ModPyramid, 10 ModServer,
// 11 ModRefServer, 15 ModObject, 17 ModModification.

#include <cstdint>
#include <memory>
#include <vector>

#include "modeller/kernel/Mod.h"
#include "modeller/kernel/ModItemStream.h"
#include "modeller/kernel/ModObjectDef.h"

// Installs the constructors of the objects' kinds in the kernel's item
// factory, once for the process; later calls do nothing. The readers below
// call it; a program that calls the kernel's factories directly calls it
// first.
void RegisterObjectItemKinds();

// Reads the record at the stream's cursor as a nested child: the int32 value
// of the item at the cursor is the kind, which picks the class and must equal
// expectedKind unless that is 0; the new object's Load reads the record one
// nesting level deeper and the cursor moves past it. Null, with the stream
// failed, for an unknown or unexpected kind, a refused record or one that
// consumes nothing.
std::unique_ptr<Mod> ReadModItems(ModItemStream& stream, std::int32_t expectedKind);
// The same for a definition record.
std::unique_ptr<ModObjectDef> ReadObjectDefItems(ModItemStream& stream);

// Reads n nested records at the stream's cursor (n is checked against the
// items that remain first) and keeps those of class T in order; a record of
// another class is consumed and dropped. Stops at the first refused record,
// with the stream failed.
template <class T>
std::vector<std::unique_ptr<T>> ReadMembersOf(ModItemStream& stream, std::int32_t n) {
  std::vector<std::unique_ptr<T>> kept;
  if (!stream.CheckCount(n, 1)) return kept;
  for (std::int32_t k = 0; k < n && !stream.Failed(); ++k) {
    std::unique_ptr<Mod> nested = ReadModItems(stream, 0);
    if (auto* member = dynamic_cast<T*>(nested.get())) {
      nested.release();
      kept.emplace_back(member);
    }
  }
  return kept;
}
