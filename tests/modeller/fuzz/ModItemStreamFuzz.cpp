// Fuzz target over the modeller's item-stream readers: any items either load
// into an object that saves and reloads to the same items, or are refused
// with the object unchanged.
//
// Input: byte 0 picks the class (contour, system, datasets, operations,
// definitions, edge, a bare string, the modeller objects' references,
// modifications, servers and objects, node displacement) or one of the two
// factories, which build the class the first item names; byte 1 the format
// version being loaded, the rest is read as 32-byte items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <vector>

#include "modeller/kernel/DefArc.h"
#include "modeller/kernel/DefCircle.h"
#include "modeller/kernel/DefContour.h"
#include "modeller/kernel/DefEdge.h"
#include "modeller/kernel/DefIntObj.h"
#include "modeller/kernel/DefPolyLine.h"
#include "modeller/kernel/ModContour.h"
#include "modeller/kernel/ModDataset.h"
#include "modeller/kernel/ModItemFactory.h"
#include "modeller/kernel/ModLCS.h"
#include "modeller/kernel/ModMesh.h"
#include "modeller/kernel/ModOperation.h"
#include "modeller/kernel/ModellerState.h"
#include "modeller/objects/ModObject.h"
#include "modeller/objects/ModReference.h"
#include "modeller/objects/ModServer.h"
#include "modeller/objects/ModSweeps.h"
#include "modeller/objects/ObjectItemFactory.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Same(const std::vector<ModItem>& a, const std::vector<ModItem>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(ModItem)) == 0);
}

// A loaded contour and its children: every element names nodes of its own
// contour, read through the element buffer as the meshing reads it.
void CheckLoaded(ModContour& contour) {
  const auto nodeCount = static_cast<std::int32_t>(contour.nodes.size());
  for (std::int32_t i = 1; i <= static_cast<std::int32_t>(contour.elements.size()); ++i) {
    const std::int32_t* numbers = contour.GetElementNodes(i);
    Check(numbers != nullptr);
    for (std::int32_t k = 1; k <= numbers[0]; ++k) Check(numbers[k] >= 1 && numbers[k] <= nodeCount);
  }
  if (contour.child1) CheckLoaded(*contour.child1);
  if (contour.child2) CheckLoaded(*contour.child2);
}
void CheckLoaded(Mod& object) {
  if (auto* contour = dynamic_cast<ModContour*>(&object)) CheckLoaded(*contour);
}
template <class T>
void CheckLoaded(T&) {}

// Loads the items into a fresh T; a refusal must leave it as constructed; an
// accepted load must consume what was there at most, leave the object
// consistent, and what it saves must load back (at the current version) into
// the same items.
template <class T>
void Exercise(const std::vector<ModItem>& items) {
  T object;
  const std::vector<ModItem> before = object.Save();
  const std::int32_t n = object.Load(ModItemSpan(items), 0);
  if (n < 0) {
    Check(Same(before, object.Save()));
    return;
  }
  Check(n <= static_cast<std::int32_t>(items.size()));
  CheckLoaded(object);
  const std::vector<ModItem> saved = object.Save();
  ModFormatVersionScope current(kModCurrentFormatVersion);
  T again;
  const std::int32_t m = again.Load(ModItemSpan(saved), 0);
  Check(m == static_cast<std::int32_t>(saved.size()));
  Check(Same(saved, again.Save()));
}

// Builds the object the items name through a factory (build); a build must
// consume what was there at most, and what it saves must build again into
// the same items. A refusal builds nothing. A bare operation saves the Mod
// int of its root, which names no class unless it was loaded from its kind:
// such an object need not build again.
template <class Build>
void ExerciseFactory(const std::vector<ModItem>& items, Build&& build) {
  std::int32_t consumed = 0;
  const auto object = build(ModItemSpan(items), &consumed);
  if (!object) {
    Check(consumed == -1);
    return;
  }
  Check(consumed >= 0 && consumed <= static_cast<std::int32_t>(items.size()));
  CheckLoaded(*object);
  const std::vector<ModItem> saved = object->Save();
  if (saved.empty()) return;  // kinds that save nothing of their own
  ModFormatVersionScope current(kModCurrentFormatVersion);
  std::int32_t again = 0;
  const auto rebuilt = build(ModItemSpan(saved), &again);
  if (!rebuilt) {
    const auto& built = *object;
    Check(typeid(built) == typeid(ModOperation) && saved[0].IntValue() != ModKind::Operation);
    return;
  }
  Check(again == static_cast<std::int32_t>(saved.size()));
  Check(Same(saved, rebuilt->Save()));
}

void ExerciseString(const std::vector<ModItem>& items) {
  ModItemStream s(items, 0);
  s.SetPosition(0);
  std::string text = "unchanged";
  const int ok = s.ReadString(text);
  if (!ok) Check(text == "unchanged");
  Check(s.GetPosition() <= static_cast<std::int32_t>(items.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  RegisterObjectItemKinds();  // the factories build the objects' kinds too
  const std::uint8_t selector = data[0];
  const std::int32_t version = data[1] % (kModCurrentFormatVersion + 1);
  std::vector<ModItem> items((size - 2) / sizeof(ModItem));
  if (!items.empty()) std::memcpy(items.data(), data + 2, items.size() * sizeof(ModItem));
  ModFormatVersionScope scope(version);
  switch (selector % 27) {
    case 0: Exercise<ModContour>(items); break;
    case 1: Exercise<ModLCS>(items); break;
    case 2: Exercise<DefObjectDataset>(items); break;
    case 3: Exercise<DefNodeDataset>(items); break;
    case 4: Exercise<DefEdgeDataset>(items); break;
    case 5: Exercise<ModTranslate>(items); break;
    case 6: Exercise<ModScale>(items); break;
    case 7: Exercise<ModRotate>(items); break;
    case 8: Exercise<ModAxeRotate>(items); break;
    case 9: Exercise<DefArc>(items); break;
    case 10: Exercise<DefCircle>(items); break;
    case 11: Exercise<DefPolyLine>(items); break;
    case 12: Exercise<DefContour>(items); break;
    case 13: Exercise<DefIntObj>(items); break;
    case 14: Exercise<DefEdge>(items); break;
    case 15: ExerciseString(items); break;
    case 16: Exercise<ModObject>(items); break;
    case 17: Exercise<ModServer>(items); break;
    case 18: Exercise<ModRefServer>(items); break;
    case 19: Exercise<ModReference>(items); break;
    case 20: Exercise<ModModification>(items); break;
    case 21: Exercise<ModExtrusion>(items); break;
    case 22: Exercise<ModLathe>(items); break;
    case 23: Exercise<ModPyramid>(items); break;
    case 24: Exercise<ModMesh>(items); break;
    case 25:
      ExerciseFactory(items, [](const ModItemSpan& span, std::int32_t* n) { return CreateModFromItems(span, n, 0); });
      break;
    default:
      ExerciseFactory(items,
                      [](const ModItemSpan& span, std::int32_t* n) { return CreateObjectDefFromItems(span, n, 0); });
      break;
  }
  return 0;
}
