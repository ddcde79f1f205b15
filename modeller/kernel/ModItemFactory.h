#pragma once
// The item factories: rebuild a modeller object from saved items by the kind
// code its Save wrote first.
//
// CreateModFromItems covers the Mod family (ModKind):
//   1 ModMesh; 2 ModTranslate, 3 ModScale, 4 ModRotate, 12 ModPath,
//   14 ModSkeleton, 16 ModOperation, 18 ModAxeRotate; 5, 19, 20, 21 ModLCS
//   (its Load reads the variant); 13 ModContour;
//   6 ModReference, 7 ModExtrusion, 8 ModLathe, 9 ModPyramid, 10 ModServer,
//   11 ModRefServer, 15 ModObject, 17 ModModification: the modeller objects'
//   kinds, built by the constructors the objects library registers
//   (RegisterModObjectKind); the kernel does not know those classes.
// CreateObjectDefFromItems covers the definitions (DefKind): 1 DefPolyLine,
// 2 DefContour, 3 DefRectangle, 4 DefArc, 7 DefCircle, 100 DefIntObj.
//
// Both read through the bounded reader: the kind item must lie inside the
// span, and the new object's Load must accept its items. A kind without a
// class (an unknown code, or an objects' kind nobody registered) fails the
// load like refused items do: null, consumed -1. Nothing is leaked on any
// path; the caller owns a returned object.

#include <cstdint>
#include <memory>

#include "modeller/kernel/ModItemStream.h"

class Mod;
class ModObjectDef;

// Builds and loads the Mod at items[start]:
//   expected  0 accepts any kind; another value that differs from the
//             saved kind gives null with consumed left as it was;
//   consumed  (may be null) the items the object consumed, possibly 0 (the
//             kinds without data consume nothing); -1 with a null result
//             when there is no kind item, the kind has no class, or its Load
//             refused the items (the object is deleted).
std::unique_ptr<Mod> CreateModFromItems(const ModItemSpan& items, std::int32_t* consumed, std::int32_t start,
                                        std::int32_t expected = 0);

// Builds and loads the definition at items[start]; consumed as above (the
// definition is deleted when its Load refuses the items).
std::unique_ptr<ModObjectDef> CreateObjectDefFromItems(const ModItemSpan& items, std::int32_t* consumed,
                                                       std::int32_t start);

// Constructor of an empty object of one of the modeller objects' kinds: a
// complete object whose Load reads that kind's items.
using ModKindConstructor = std::unique_ptr<Mod> (*)();

enum class ModKindRegistration {
  Registered,       // the factory builds the kind with the constructor from now on
  Unregistered,     // a null constructor: the kind has no class again
  NotAnObjectKind,  // only 6 to 11, 15 and 17 can be registered; nothing changed
};

// Installs the constructor of one of the modeller objects' kinds in the
// process's modeller state (replacing an earlier one).
ModKindRegistration RegisterModObjectKind(std::int32_t kind, ModKindConstructor make);
// Whether kind is one of the objects' kinds (6 to 11, 15, 17).
bool IsModObjectKind(std::int32_t kind);
