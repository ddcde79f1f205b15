#pragma once
// Mod: the root of the modeller's persistent classes (operations, local
// systems, contours, modifications, servers, objects). It fixes the virtual
// operations they share, with defaults: the kind code, mapping points and
// editable objects forward and back, interpolating between an object and its
// mapped copy, saving to and loading from the item stream, copying and
// cloning.
//
// Mod's own int (baseKind, 0) is what Mod's GetKind, Save, Load and CopyTo
// work on. Each subclass keeps its own kind member, returned by its GetKind
// and written first by its Save (ModKind below). Copying is CopyTo(target, flag)
// after a run-time type test of the target (a target of another class is left
// untouched); Clone(flag) is construction plus CopyTo.
//
// Load answers the number of items consumed, or -1 when the items are
// refused (truncated, damaged, nested too deep); a refused Load leaves the
// object as it was.

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/Point3D.h"
#include "modeller/kernel/ModItemStream.h"

class M_ObjEditable;
class ModModifiedObject;

// Kind codes of the Mod family (the first item of every Save).
namespace ModKind {
inline constexpr std::int32_t Mesh = 1;
inline constexpr std::int32_t Translate = 2;
inline constexpr std::int32_t Scale = 3;
inline constexpr std::int32_t Rotate = 4;
inline constexpr std::int32_t LCS = 5;
inline constexpr std::int32_t Reference = 6;
inline constexpr std::int32_t Extrusion = 7;
inline constexpr std::int32_t Lathe = 8;
inline constexpr std::int32_t Pyramid = 9;
inline constexpr std::int32_t Server = 10;
inline constexpr std::int32_t RefServer = 11;
inline constexpr std::int32_t Path = 12;
inline constexpr std::int32_t Contour = 13;
inline constexpr std::int32_t Skeleton = 14;
inline constexpr std::int32_t Object = 15;
inline constexpr std::int32_t Operation = 16;
inline constexpr std::int32_t Modification = 17;
inline constexpr std::int32_t AxeRotate = 18;
inline constexpr std::int32_t CylindricalLCS = 19;
inline constexpr std::int32_t LCSVariant20 = 20;
inline constexpr std::int32_t LCSVariant21 = 21;
}  // namespace ModKind

class Mod {
 public:
  Mod() = default;
  virtual ~Mod() = default;

  // The kind field (0 in Mod).
  virtual std::int32_t GetKind() const { return baseKind; }
  // An editable copy of the object (its CloneForEdit) with every handle mapped
  // by TransformPoint; null when the object gives no copy. Caller owns it.
  virtual std::unique_ptr<M_ObjEditable> TransformObject(M_ObjEditable* object);
  // Identity in Mod.
  virtual Point3D TransformPoint(const Point3D& p) { return p; }
  // As TransformObject with InverseTransformPoint.
  virtual std::unique_ptr<M_ObjEditable> InverseTransformObject(M_ObjEditable* object);
  virtual Point3D InverseTransformPoint(const Point3D& p) { return p; }
  virtual bool KeepsShapeInPlane() { return true; }
  virtual bool KeepsShapeInSpace() { return true; }
  // copy = TransformObject(object); each copy handle p1 beside the object's
  // handle p0 becomes p0 + (p1 - p0) x (direction 0), p1 + (p0 - p1) x
  // (direction 1), or stays p1 (other directions). x = 0 gives the object's
  // shape, x = 1 the mapped one. The owner and the two indices serve
  // overriding classes. Caller owns the result (null as TransformObject).
  virtual std::unique_ptr<M_ObjEditable> Interpolate(M_ObjEditable* object, double x, ModModifiedObject* owner,
                                                     std::int32_t i, std::int32_t j, std::int32_t direction);
  // One tag-8 item: baseKind.
  virtual std::vector<ModItem> Save();
  // Reads one tag-8 item into baseKind: 1; 0 when the item has another tag
  // (baseKind kept); -1 when no item is left.
  virtual std::int32_t Load(const ModItemSpan& items, std::int32_t start);
  // target's baseKind = baseKind; returns it. Subclasses copy only into their own
  // class and answer 0 otherwise. A null target answers 0.
  virtual std::int32_t CopyTo(Mod* target, std::int32_t flag);
  // A new object of the receiver's class filled by its CopyTo (Mod here, so a
  // class without its own Clone clones into a plain Mod). Caller owns it.
  virtual std::unique_ptr<Mod> Clone(std::int32_t flag);
  // Does nothing in every class.
  virtual void Reserved(void* /*a*/, void* /*b*/, void* /*c*/) {}

  std::int32_t baseKind = 0;  // Mod's own int; only Mod's Load and CopyTo write it
};

// Clone of a Mod as class T (null when the clone is of another class).
template <class T>
std::unique_ptr<T> CloneAs(Mod& source, std::int32_t flag) {
  std::unique_ptr<Mod> c = source.Clone(flag);
  if (T* t = dynamic_cast<T*>(c.get())) {
    c.release();
    return std::unique_ptr<T>(t);
  }
  return nullptr;
}
