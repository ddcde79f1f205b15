#pragma once
// Rebuilding modeller items from their saved records by kind: every Mod kind
// that the modeller objects nest (the kernel's operations, systems and
// contours, and the objects' references, modifications, servers and
// objects), and the object definitions.
//
// Mod kinds: 2 ModTranslate, 3 ModScale, 4 ModRotate, 5 and 19 to 21
// ModLCS, 6 ModReference, 7 ModExtrusion, 8 ModLathe, 9 ModPyramid, 10
// ModServer, 11 ModRefServer, 12 ModPath, 13 ModContour, 14 ModSkeleton, 15
// ModObject, 16 ModOperation, 17 ModModification, 18 ModAxeRotate. The node
// displacement operation (kind 1) is not among them yet.
// Definition kinds: 1 DefPolyLine, 2 DefContour, 3 DefRectangle, 4 DefArc, 7
// DefCircle, 100 DefIntObj.

#include <cstdint>
#include <memory>

#include "modeller/kernel/Mod.h"
#include "modeller/kernel/ModItemStream.h"
#include "modeller/kernel/ModObjectDef.h"

// A new default object of the kind, or null for any other kind.
std::unique_ptr<Mod> NewModOfKind(std::int32_t kind);
std::unique_ptr<ModObjectDef> NewObjectDefOfKind(std::int32_t kind);

// Reads the record at the stream's cursor as a nested child: the int32 value
// of the item at the cursor is the kind, which picks the class and must equal
// expectedKind unless that is 0; the new object's Load reads the record one
// nesting level deeper and the cursor moves past it. Null, with the stream
// failed, for an unknown or unexpected kind, a refused record or one that
// consumes nothing.
std::unique_ptr<Mod> ReadModItems(ModItemStream& stream, std::int32_t expectedKind);
// The same for a definition record.
std::unique_ptr<ModObjectDef> ReadObjectDefItems(ModItemStream& stream);
