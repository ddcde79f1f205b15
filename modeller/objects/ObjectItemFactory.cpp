#include "modeller/objects/ObjectItemFactory.h"

#include "modeller/kernel/DefArc.h"
#include "modeller/kernel/DefCircle.h"
#include "modeller/kernel/DefContour.h"
#include "modeller/kernel/DefIntObj.h"
#include "modeller/kernel/DefPolyLine.h"
#include "modeller/kernel/ModContour.h"
#include "modeller/kernel/ModLCS.h"
#include "modeller/kernel/ModOperation.h"
#include "modeller/objects/ModObject.h"
#include "modeller/objects/ModReference.h"
#include "modeller/objects/ModServer.h"
#include "modeller/objects/ModSweeps.h"

std::unique_ptr<Mod> NewModOfKind(std::int32_t kind) {
  switch (kind) {
    case ModKind::Translate:
      return std::make_unique<ModTranslate>();
    case ModKind::Scale:
      return std::make_unique<ModScale>();
    case ModKind::Rotate:
      return std::make_unique<ModRotate>();
    case ModKind::LCS:
    case ModKind::CylindricalLCS:
    case ModKind::LCSVariant20:
    case ModKind::LCSVariant21:
      return std::make_unique<ModLCS>();
    case ModKind::Reference:
      return std::make_unique<ModReference>();
    case ModKind::Extrusion:
      return std::make_unique<ModExtrusion>();
    case ModKind::Lathe:
      return std::make_unique<ModLathe>();
    case ModKind::Pyramid:
      return std::make_unique<ModPyramid>();
    case ModKind::Server:
      return std::make_unique<ModServer>();
    case ModKind::RefServer:
      return std::make_unique<ModRefServer>();
    case ModKind::Path:
      return std::make_unique<ModPath>();
    case ModKind::Contour:
      return std::make_unique<ModContour>();
    case ModKind::Skeleton:
      return std::make_unique<ModSkeleton>();
    case ModKind::Object:
      return std::make_unique<ModObject>();
    case ModKind::Operation:
      return std::make_unique<ModOperation>();
    case ModKind::Modification:
      return std::make_unique<ModModification>();
    case ModKind::AxeRotate:
      return std::make_unique<ModAxeRotate>();
    default:
      return nullptr;
  }
}

std::unique_ptr<ModObjectDef> NewObjectDefOfKind(std::int32_t kind) {
  switch (kind) {
    case DefKind::PolyLine:
      return std::make_unique<DefPolyLine>();
    case DefKind::Contour:
      return std::make_unique<DefContour>();
    case DefKind::Rectangle:
      return std::make_unique<DefRectangle>();
    case DefKind::Arc:
      return std::make_unique<DefArc>();
    case DefKind::Circle:
      return std::make_unique<DefCircle>();
    case DefKind::IntObj:
      return std::make_unique<DefIntObj>();
    default:
      return nullptr;
  }
}

namespace {

template <class T, class Make>
std::unique_ptr<T> ReadKind(ModItemStream& s, std::int32_t expectedKind, Make&& make) {
  const ModItem* head = s.Peek();
  if (!head) {
    s.Fail();
    return nullptr;
  }
  const std::int32_t kind = head->IntValue();
  std::unique_ptr<T> object = (expectedKind == 0 || kind == expectedKind) ? make(kind) : nullptr;
  if (!object) {
    s.Fail();
    return nullptr;
  }
  if (!s.ReadNested([&](const ModItemSpan& span, std::int32_t at) { return object->Load(span, at); })) return nullptr;
  return object;
}

}  // namespace

std::unique_ptr<Mod> ReadModItems(ModItemStream& stream, std::int32_t expectedKind) {
  return ReadKind<Mod>(stream, expectedKind, NewModOfKind);
}

std::unique_ptr<ModObjectDef> ReadObjectDefItems(ModItemStream& stream) {
  return ReadKind<ModObjectDef>(stream, 0, NewObjectDefOfKind);
}
