#pragma once
// ModModification (kind 17): the shared base of the parameterised shape
// operations that a ModObject applies after its definition (the sweeps of
// ModSweeps.h). It holds the sub-operations in order, each wrapped in a
// ModReference, property records, a step setting and the coordinate systems
// evaluated at parameter values.
//
// Parameter x: 0 is the shape before the modification, 1 the full
// modification. The body at x (Interpolate) moves every handle of an editable
// copy by the modification's own PointAtParameter and then by its
// sub-operations' (forward), or the reverse (backward).
//
// The cache is emptied and copied inside the process-wide modeller lock,
// reason codes 9 (destruction), 10 (Save), 11 (Load), 12 (CopyTo).
//
// Save record (no count header):
//   1  kind (8), 17
//   2  reference count n (8), then the n reference records
//   3  dataset entry count m (8), then per entry text1, text2 (strings),
//      short21, short22 (3), point1 (9, only when short22 != 0), int1, int2
//      (3, low 16 bits), text5, text4 (strings), point2 (9), real9 (4),
//      text6 (string)
//   4  dataset and interiorDataset records
//   5  stepCount, flag1, flag2 (3, low 16 bits)
// Load reads by the format version v of the tree being loaded: entries are
// whole DefObjectDataset records for v <= 1; short21 from 3, short22 and
// point1 from 17, int1 from 11 (else 1), int2 from 18, text5 from 13, text4,
// point2, real9 from 32, text6 from 33; interiorDataset from 13; for v <= 10
// one more short after stepCount goes into dataset.int1; flag1 from 6, flag2
// from 18.

#include <cstdint>
#include <memory>
#include <vector>

#include "modeller/kernel/Mod.h"
#include "modeller/kernel/ModContour.h"
#include "modeller/kernel/ModDataset.h"
#include "modeller/kernel/ModObjectServices.h"
#include "modeller/objects/ModReference.h"

class ModModification : public Mod, public ModModificationAccess {
 public:
  ModModification() = default;
  // Deletes the references and contours, then the cache entries under the
  // lock.
  ~ModModification() override;
  ModModification(const ModModification&) = delete;
  ModModification& operator=(const ModModification&) = delete;

  std::int32_t GetKind() const override { return modificationKind; }
  // The editable's CloneForEdit taken through every reference's
  // TransformObject in order (InverseTransformObject: last first); a
  // modification's own displacement is not applied here. Caller owns it.
  std::unique_ptr<M_ObjEditable> TransformObject(M_ObjEditable* object) override;
  std::unique_ptr<M_ObjEditable> InverseTransformObject(M_ObjEditable* object) override;
  // p through every reference's TransformPoint, first first (inverse: every
  // InverseTransformPoint, last first).
  Point3D TransformPoint(const Point3D& p) override;
  Point3D InverseTransformPoint(const Point3D& p) override;
  // The body at parameter x: a CloneForEdit copy of the editable whose
  // handles h (walked beside the editable's) become, for direction 0,
  // PointAtParameter(h, x, object, i, -1, 0) of this modification, then of
  // each reference's operation k = 0 .. n-1 with index k; for direction 1
  // the operations from the last down with direction 1, then this
  // modification's. Other directions keep the handles. j is not used. Null
  // when the editable gives no copy. Caller owns it.
  std::unique_ptr<M_ObjEditable> Interpolate(M_ObjEditable* object, double x, ModModifiedObject* owner, std::int32_t i,
                                             std::int32_t j, std::int32_t direction) override;
  // The record above; then the cache is emptied.
  std::vector<ModItem> Save() override;
  // The record above, appending references and entries; -1 (modification
  // unchanged) for refused items. A nested object that is not a reference is
  // consumed and dropped.
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  // Into any ModModification: the ModModification part (CopyModificationTo).
  // 1, or 0 for another target.
  std::int32_t CopyTo(Mod* target, std::int32_t flag) override;
  std::unique_ptr<Mod> Clone(std::int32_t flag) override;

  // p moved by the modification at parameter x: object owns it, i is its
  // index in the object's server, j the sub-operation (-1 itself), direction
  // 0 forward, 1 backward. p here.
  virtual Point3D PointAtParameter(const Point3D& p, double x, ModModifiedObject* object, std::int32_t i,
                                   std::int32_t j, std::int32_t direction);
  // The sweep's step setting.
  virtual std::int32_t GetStepCount() { return stepCount; }

  // ---- What the kernel's operation systems use ----
  std::int32_t GetSubOperationCount() override { return static_cast<std::int32_t>(references.size()); }
  // Keeps the first n references aside until the matching Restore; cuts
  // nest, each Restore undoing the latest Cut.
  void CutSubOperations(std::int32_t n) override;
  void RestoreSubOperations() override;
  // Interpolate(editable, x, object, index, subOperation, 0).
  std::unique_ptr<M_ObjEditable> InterpolateBody(M_ObjEditable* editable, double x, ModModifiedObject* object,
                                                 std::int32_t index, std::int32_t subOperation) override;
  // lcsCache for j < 0, reference j's cache, or null.
  ModLcsCache* GetLcsCache(std::int32_t j) override;

  // Reference j or null.
  ModReference* GetReference(std::int32_t j) const;
  // Appends a reference; the modification owns it. A null reference is not
  // added (every entry holds one).
  void AddReference(std::unique_ptr<ModReference> r) {
    if (r) references.push_back(std::move(r));
  }
  // Deletes the cache entries of the modification and of every reference (no
  // lock taken here).
  void ClearCaches();

  std::int32_t modificationKind = 17;
  std::vector<std::unique_ptr<ModReference>> references;
  std::vector<std::unique_ptr<ModContour>> derivedContours;  // copied, not saved
  std::vector<DefObjectDataset> datasets;
  DefObjectDataset dataset;
  DefInteriorDataset interiorDataset;
  std::int32_t flag1 = 0;
  std::int32_t flag2 = 0;
  std::int32_t stepCount = -1;
  ModLcsCache lcsCache;

 protected:
  // The ModModification record as read, before it is applied.
  struct Record {
    std::int32_t kind = 17;
    std::vector<std::unique_ptr<ModReference>> references;
    std::vector<DefObjectDataset> datasets;
    DefObjectDataset dataset;
    DefInteriorDataset interiorDataset;
    std::int32_t stepCount = -1;
    std::int32_t flag1 = 0;
    std::int32_t flag2 = 0;
  };
  // Reads the record at (items, start) into record, starting from this
  // modification's values: the items consumed, or -1.
  std::int32_t ReadRecord(const ModItemSpan& items, std::int32_t start, Record& record) const;
  // Applies a record read by ReadRecord and empties the cache under the lock.
  void ApplyRecord(Record&& record);
  // Loads a sweep's record at (items, start): its own kind into kind, the
  // nested ModModification record, then its own fields through
  // readFields(stream), which reads them aside and returns a function that
  // stores them. Nothing is stored unless the whole record was read. The
  // items consumed, or -1.
  template <class ReadFields>
  std::int32_t LoadSweep(const ModItemSpan& items, std::int32_t start, std::int32_t& kind, ReadFields&& readFields) {
    ModItemStream s(items, start);
    s.SetPosition(0);
    std::int32_t k = kind;
    s.ReadInt(k);
    Record r;
    s.ReadNested([&](const ModItemSpan& span, std::int32_t at) { return ReadRecord(span, at, r); });
    auto store = readFields(s);
    if (s.Failed()) return -1;
    kind = k;
    store();
    ApplyRecord(std::move(r));
    return s.GetPosition();
  }
  // Copies the ModModification part into target (whatever target's class):
  // kind; clones of the references and derived contours appended; entries
  // appended; records, steps and flags assigned; target's cache replaced by
  // copies of this one's under the lock.
  void CopyModificationTo(ModModification& target, std::int32_t flag);

 private:
  std::vector<std::vector<std::unique_ptr<ModReference>>> cutTails_;
};
