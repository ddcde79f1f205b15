#pragma once
// ModMesh (kind 1): the operation that deforms an object by moving some of its
// outline nodes. Entry m of the two parallel lists moves node nodeNumbers[m]
// by vectors[m].
//
// Node numbers count the outline's handles from 1 (handle k, walked with
// NextHandle from cursor 0, is node k + 1) in every operation: the handle
// transforms, the point carried at a parameter and the working polygon it
// advances. A number that names no handle moves nothing. The lists are kept
// equally long; an operation that meets lists of different lengths reads
// only their common length.
//
// Carrying a point (PointAtParameter). The outline before this operation
// (polygon P, from the object's handle points run through the earlier
// modifications) is cached per parameter value. From the point o = p, in at
// most displacementStepCount steps of size h = 1/steps, with W the working
// polygon (P, deformed by the full vectors for direction 1):
//   d_k   = |W_k - o| for every vertex k; S accumulates them over all steps
//           and eps = max(1e-6 S, 1e-30);
//   vertex case  (o within eps of vertices): each such vertex weighs 1/nc
//           (direction 1: the first only), o moves by its vector in one final
//           step (h = 1);
//   edge case    (o within eps of the nearest edge, or weighting 0): the two
//           ends a, b of the nearest edge weigh (1/d_a, 1/d_b) normalised, one
//           final step;
//   edge-weighted otherwise: edge k (W_k to W_k+1, the last back to W_0) at
//           squared distance e_k (its root with displacementRootDistances)
//           weighs (1/e_k) / sum(1/e) and hands its ends the shares
//           wa = (1/d_k) / (1/d_k + 1/d_k+1), wb = 1 - wa of h times their
//           vectors;
//   o += x t (direction 0) or o -= x t (direction 1), then W moves by x h
//   times the vectors towards the polygon of the direction: forward towards
//   the deformed outline, backward back towards the original one.
// A uniform displacement v of every vertex therefore carries any point by
// exactly x v.
//
// The cache is emptied by Save, Load and the destructor and replaced by
// CopyTo in the target, each inside the modeller lock (reasons 1 to 4).
// Not synchronised otherwise: one caller at a time.

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/Point3D.h"
#include "modeller/kernel/M_ObjEditable.h"
#include "modeller/kernel/ModOperation.h"

class ModMesh : public ModOperation {
 public:
  // The outline of an object at one parameter value (owned).
  struct CachedOutline {
    double parameter = 0.0;
    std::unique_ptr<M_ObjEditable> outline;
  };

  ModMesh() = default;
  // Empties the cache under the modeller lock (reason 1).
  ~ModMesh() override;
  ModMesh(const ModMesh&) = delete;
  ModMesh& operator=(const ModMesh&) = delete;

  std::int32_t GetKind() const override { return kind; }
  // An editable copy (CloneForEdit) whose handle k (from 1) is moved by the
  // sum of the vectors of the entries numbered k; the inverse subtracts them.
  // Null when the object is null or gives no copy. Caller owns it.
  std::unique_ptr<M_ObjEditable> TransformObject(M_ObjEditable* object) override;
  std::unique_ptr<M_ObjEditable> InverseTransformObject(M_ObjEditable* object) override;
  // True while no vector is listed.
  bool KeepsShapeInPlane() override { return vectors.empty(); }
  bool KeepsShapeInSpace() override { return KeepsShapeInPlane(); }

  // The point p carried by the deformation at parameter x, this operation
  // being sub-operation j of modification i of object; direction 0 forward,
  // 1 backward, any other value leaves p. p unchanged as well without an
  // object, when the object gives no outline or one of its modifications
  // yields none, or when the outline has no points.
  Point3D PointAtParameter(const Point3D& p, double x, ModModifiedObject* object, std::int32_t i, std::int32_t j,
                           std::int32_t direction) override;

  // kind (8), vector count (8), node-number count (8), each vector (9), each
  // node number (8); then the cache is emptied (reason 2).
  std::vector<ModItem> Save() override;
  // The same reads; the lists are replaced, a count that cannot be read
  // counts as 0, a vector item of another tag repeats the previous vector
  // ((0, 0, 0) first), a node number of another tag is 0, and the longer list
  // is cut to the length of the shorter. Then the cache is emptied (reason
  // 3). -1 (nothing changed) for refused items.
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  // Into another ModMesh: kind; the entries appended; the target's cache
  // replaced by copies of this one's (reason 4). 1; 0 for another target or
  // the receiver itself.
  std::int32_t CopyTo(Mod* target, std::int32_t flag) override;
  std::unique_ptr<Mod> Clone(std::int32_t flag) override;

  // Appends one entry.
  void AddDisplacement(std::int32_t nodeNumber, const Point3D& vector);
  // The common length of the two lists.
  std::size_t EntryCount() const { return vectors.size() < nodeNumbers.size() ? vectors.size() : nodeNumbers.size(); }

  std::int32_t kind = ModKind::Mesh;
  std::vector<Point3D> vectors;
  std::vector<std::int32_t> nodeNumbers;
  std::vector<CachedOutline> outlineCache;

 private:
  // The points of the object's outline before this operation at parameter
  // x, from the cache or evaluated and cached; null when there is none.
  const std::vector<Point3D>* OutlineBefore(ModModifiedObject* object, std::int32_t i, std::int32_t j, double x);
  // Moves the handles of a copy of object by sign times the vectors.
  std::unique_ptr<M_ObjEditable> MoveHandles(M_ObjEditable* object, double sign);
  // Deletes every cached outline.
  void ClearCache();
};
