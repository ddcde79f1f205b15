#pragma once
// ModReference (kind 6): wraps one owned operation, a sub-operation of a
// modification, and keeps the coordinate systems evaluated for it at
// parameter values (filled by ModOperationLCS::Evaluate).
//
// A reference without an operation (a new one, or one whose clone of the
// operation failed) acts as the identity; a Load whose nested object is not
// an operation gives it an identity translation, so a loaded reference
// always holds an operation and saves a record that loads again.
//
// The cache is emptied (and, by CopyTo, copied) inside the process-wide
// modeller lock, reason codes 5 (destruction), 6 (Save), 7 (Load), 8
// (CopyTo).

#include <cstdint>
#include <memory>

#include "modeller/kernel/ModLCS.h"
#include "modeller/kernel/ModObjectServices.h"
#include "modeller/kernel/ModOperation.h"

class ModReference : public Mod {
 public:
  ModReference() = default;
  explicit ModReference(std::unique_ptr<ModOperation> op) : operation(std::move(op)) {}
  // Deletes the operation, then the cache entries under the lock.
  ~ModReference() override;
  ModReference(const ModReference&) = delete;
  ModReference& operator=(const ModReference&) = delete;

  std::int32_t GetKind() const override { return kind; }
  // The operation's answers; without one the identity (TransformObject: the
  // editable's CloneForEdit).
  std::unique_ptr<M_ObjEditable> TransformObject(M_ObjEditable* object) override;
  Point3D TransformPoint(const Point3D& p) override;
  std::unique_ptr<M_ObjEditable> InverseTransformObject(M_ObjEditable* object) override;
  Point3D InverseTransformPoint(const Point3D& p) override;
  // kind (8), then the operation's whole record (without an operation the
  // record of an identity translation); then the cache is emptied.
  std::vector<ModItem> Save() override;
  // kind, then one nested object of any kind; the cache is emptied. -1
  // (reference unchanged) when the items are refused.
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  // Into a ModReference only: kind, the operation replaced by a clone (an
  // operation whose Clone gives no operation is copied into a plain
  // ModOperation), the target's cache replaced by copies of this cache's
  // entries. 1, or 0 for another target.
  std::int32_t CopyTo(Mod* target, std::int32_t flag) override;
  std::unique_ptr<Mod> Clone(std::int32_t flag) override;

  // Deletes the cache entries (no lock taken here).
  void ClearCache() { lcsCache.clear(); }

  std::int32_t kind = 6;
  std::unique_ptr<ModOperation> operation;  // owned; may be null (identity)
  ModLcsCache lcsCache;                     // owned entries
};
