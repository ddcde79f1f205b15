#pragma once
// Local coordinate systems. TransformPoint maps global coordinates into the
// system, InverseTransformPoint maps the system's coordinates back to global
// ones (so the inverse image of (0, 0, 0) is the system's origin).
//
// ModLCS composes a translation t, a scaling (factors s about centre c) and a
// three-point frame F (origin o, x-axis point xp, plane point pp):
//   cartesian (kind 5, and 20, 21 alike):
//     forward  F.ToLocal((p + t - c) s + c)
//     inverse  (F.ToGlobal(p) - c) / s + c - t
//   cylindrical (kind 19; t and s unused), R = |o - xp|, L = p in F:
//     forward  (R SignedAtan2(L.y, L.x), L.z, sqrt(L.x^2 + L.y^2) - R):
//              arc length from the x axis on the circle of radius R about
//              F's z axis (angle in (-pi, pi]), height, radial distance
//              outside the circle
//     inverse  F.ToGlobal(((z + R) cos(x/R), (z + R) sin(x/R), y)), R taken as
//              1 when below the geometric tolerance
// ModBufferedLCS adds the parameter at which it was cached. ModOperationLCS
// is the system a ModObject has after a modification (and sub-operation) at
// a parameter, evaluated on demand through the object's modifications (see
// ModObjectServices.h) and cached per parameter; ModModificationLCS is the
// one after all sub-operations of a modification.

#include <cstdint>

#include "modeller/kernel/ModObjectServices.h"
#include "modeller/kernel/ModOperation.h"

class ModLCS : public ModOperation {
 public:
  // Kind 5, t = (0, 0, 0), s = (1, 1, 1), c = (0, 0, 0), the identity frame
  // o = (0, 0, 0), xp = (1, 0, 0), pp = (0, 1, 0).
  ModLCS();

  std::int32_t GetKind() const override { return kind; }
  Point3D TransformPoint(const Point3D& p) override;
  Point3D InverseTransformPoint(const Point3D& p) override;
  // The scaling's answers (translation and rotation keep every shape); the
  // kind is not consulted.
  bool KeepsShapeInPlane() override;
  bool KeepsShapeInSpace() override;
  // kind, then the points t, s, c, o, xp, pp: 7 items.
  std::vector<ModItem> Save() override;
  // The same reads, then the frame rebuilt from o, xp, pp. Refused (-1,
  // nothing changed) for a kind other than 5, 19, 20, 21 or a zero or
  // non-finite scale factor.
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  // Into any ModLCS: kind, then translation, scaling and rotation through
  // their own CopyTo (the target's frame rebuilt); 1. Other targets: 0.
  std::int32_t CopyTo(Mod* target, std::int32_t flag) override;
  // A new ModLCS filled by CopyTo.
  std::unique_ptr<Mod> Clone(std::int32_t flag) override;
  // TransformPoint(p) (a virtual call: an operation system evaluates first).
  Point3D PointAtParameter(const Point3D& p, double x, ModModifiedObject* object, std::int32_t i, std::int32_t j,
                           std::int32_t direction) override;

  bool IsCylindrical() const { return kind == ModKind::CylindricalLCS; }
  // The reset system: kind unchanged, identity translation, scaling and frame.
  void Reset();
  // rotate.SetFromPoints.
  std::int32_t SetRotation(const Point3D& o, const Point3D& xp, const Point3D& pp) {
    return rotate.SetFromPoints(o, xp, pp);
  }

  std::int32_t kind = ModKind::LCS;
  ModTranslate translate;
  ModScale scale;
  ModRotate rotate;
};

// Whether k is a kind a ModLCS loads (5, 19, 20, 21).
bool IsLcsKind(std::int32_t k);

class ModBufferedLCS : public ModLCS {
 public:
  ModBufferedLCS() = default;

  // The ModLCS copy (flag 0); the parameter too into a ModBufferedLCS.
  std::int32_t CopyTo(Mod* target, std::int32_t flag) override;
  std::unique_ptr<Mod> Clone(std::int32_t flag) override;

  double parameter = 1.0;
};

class ModOperationLCS : public ModLCS {
 public:
  // Stores the object (not owned; it must outlive this system) and the
  // values, then normalises them: i < 0 names the object's last modification;
  // j = -2 the last sub-operation of modification i.
  ModOperationLCS(ModModifiedObject* object, std::int32_t i, std::int32_t j, double x);

  // Evaluates into result, then its transforms.
  Point3D TransformPoint(const Point3D& p) override;
  Point3D InverseTransformPoint(const Point3D& p) override;

  // Fills out's rotation with the object's system after modification i (its
  // sub-operations up to j only) at the parameter: from the cache of
  // modification i (j < 0) or of its entry j when an entry's parameter lies
  // within 1e-6 of it; else by running the object's edit frame through
  // modifications 0 .. i (x = 1 before i), then caching a copy. 1 when out was
  // filled; 0 (out unchanged) without an object, with an index that names no
  // modification, or when the modifications do not end in an outline.
  std::int32_t Evaluate(ModLCS& out);

  ModModifiedObject* object;  // not owned
  std::int32_t modificationIndex;
  std::int32_t operationIndex;
  double parameter;
  ModLCS result;  // the last evaluated system
};

class ModModificationLCS : public ModOperationLCS {
 public:
  ModModificationLCS(ModModifiedObject* object, std::int32_t i, double x) : ModOperationLCS(object, i, -2, x) {}
};
