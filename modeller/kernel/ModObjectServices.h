#pragma once
// What the kernel's operations and local systems need of a modeller object
// with modifications. The modeller objects implement these interfaces; the
// kernel calls them while sweeping a point or a frame through the chain of an
// object's modifications.

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/Point3D.h"

class Mod;
class ModBufferedLCS;
class M_ObjEditable;
class ModModifiedObject;

// Cached local systems of one modification (or of one of its sub-operation
// entries), keyed by their parameter; owned by the modification.
using ModLcsCache = std::vector<std::unique_ptr<ModBufferedLCS>>;

// One modification of an object's modification server.
class ModModificationAccess {
 public:
  virtual ~ModModificationAccess() = default;
  // The number of sub-operation entries.
  virtual std::int32_t GetSubOperationCount() = 0;
  // Keeps only the first n entries (0 <= n <= count) until
  // RestoreSubOperations puts the full list back.
  virtual void CutSubOperations(std::int32_t n) = 0;
  virtual void RestoreSubOperations() = 0;
  // The modification's body at parameter x applied to the editable (its
  // Interpolate with direction 0): a new editable the caller owns, or null.
  virtual std::unique_ptr<M_ObjEditable> InterpolateBody(M_ObjEditable* editable, double x,
                                                         ModModifiedObject* object, std::int32_t index,
                                                         std::int32_t subOperation) = 0;
  // The cache of the modification itself (j < 0) or of sub-operation entry j;
  // null when there is no such entry.
  virtual ModLcsCache* GetLcsCache(std::int32_t j) = 0;
};

// A modeller object as the kernel sees it.
class ModModifiedObject {
 public:
  virtual ~ModModifiedObject() = default;
  // Members of the modification server.
  virtual std::int32_t GetModificationCount() = 0;
  // Member i of the modification server, null when absent or not a
  // modification.
  virtual ModModificationAccess* GetModification(std::int32_t i) = 0;
  // The Mod of sub-operation entry j of modification i in the modification
  // server (flag 0) or the second server (flag 1); null when there is none.
  virtual Mod* GetModificationOperation(std::int32_t i, std::int32_t j, std::int32_t flag) = 0;
  // A new edit frame outline whose points are the images of (0,0,0), (1,0,0),
  // (0,1,0), (0,0,1) under the object's own system; the caller owns it.
  virtual std::unique_ptr<M_ObjEditable> NewEditLCS() = 0;
  // The point list of an object outline, null when the editable is no outline.
  virtual const std::vector<Point3D>* OutlinePoints(M_ObjEditable* editable) = 0;
  // A new outline without segments whose points are the object's handle
  // points (its editable part walked with NextHandle from cursor 0) and which
  // remembers the parameter x (a buffered object outline); the caller owns
  // it. Null when the object has no editable part.
  virtual std::unique_ptr<M_ObjEditable> NewBufferedOutline(double x) = 0;
};
