/*
 * Local coordinate systems: a cartesian system built from a translation, a scaling and a
 * three-point frame, a cylindrical variant, a copy tagged with the parameter it was cached at, and
 * a system read off an object's modifications. ModOperationLCS makes a fresh evaluation before
 * each transform. That evaluation replays the object's modifications or takes a cached
 * ModBufferedLCS whose parameter matches. It then writes only the frame of its ModLCS result,
 * which TransformPoint and InverseTransformPoint then apply.
 */
#include "modeller/kernel/ModLCS.h"

#include <cmath>

#include "geometry/GeomTolerance.h"
#include "geometry/ScalarHelpers.h"
#include "modeller/kernel/M_ObjEditable.h"

bool IsLcsKind(std::int32_t k) {
  return k == ModKind::LCS || k == ModKind::CylindricalLCS || k == ModKind::LCSVariant20 ||
         k == ModKind::LCSVariant21;
}

// ---- ModLCS ----

ModLCS::ModLCS() { Reset(); }

void ModLCS::Reset() {
  translate.vector = Point3D();
  scale.SetFactors(Point3D(1.0, 1.0, 1.0));
  scale.centre = Point3D();
  rotate.SetFromPoints(Point3D(), Point3D::UnitX, Point3D::UnitY);
}

Point3D ModLCS::TransformPoint(const Point3D& p) {
  if (IsCylindrical()) {
    const LocalFrame3D f(rotate.origin, rotate.xAxisPoint, rotate.planePoint);
    const Point3D l = f.ToLocal(p);
    const double r = (rotate.origin - rotate.xAxisPoint).Length();
    return {r * SignedAtan2(l.y, l.x), l.z, std::sqrt(l.x * l.x + l.y * l.y) - r};
  }
  // Forward order is translate, then scale, then rotate; the inverse below undoes them in reverse
  // order.
  return rotate.TransformPoint(scale.TransformPoint(translate.TransformPoint(p)));
}

Point3D ModLCS::InverseTransformPoint(const Point3D& p) {
  if (IsCylindrical()) {
    double r = (rotate.origin - rotate.xAxisPoint).Length();
    // Guards the divisions p.x / r below. A degenerate frame turns arc length into plain radians.
    if (std::fabs(r) < GetGeomTolerance()) r = 1.0;
    // Example with r = 2 and p = (pi, 5, 0): p.x / r = pi/2, so g = (2 cos(pi/2), 2 sin(pi/2), 5)
    // = (0, 2, 5) in the frame.
    const Point3D g((p.z + r) * std::cos(p.x / r), (p.z + r) * std::sin(p.x / r), p.y);
    const LocalFrame3D f(rotate.origin, rotate.xAxisPoint, rotate.planePoint);
    return f.ToGlobal(g);
  }
  return translate.InverseTransformPoint(scale.InverseTransformPoint(rotate.InverseTransformPoint(p)));
}

bool ModLCS::KeepsShapeInPlane() {
  return translate.KeepsShapeInPlane() && scale.KeepsShapeInPlane() && rotate.KeepsShapeInPlane();
}

bool ModLCS::KeepsShapeInSpace() {
  return translate.KeepsShapeInSpace() && scale.KeepsShapeInSpace() && rotate.KeepsShapeInSpace();
}

std::vector<ModItem> ModLCS::Save() {
  ModItemStream s;
  s.Begin(0);
  s.WriteInt(kind);
  s.WritePoint(translate.vector);
  s.WritePoint(scale.GetFactors());
  s.WritePoint(scale.centre);
  s.WritePoint(rotate.origin);
  s.WritePoint(rotate.xAxisPoint);
  s.WritePoint(rotate.planePoint);
  return s.ToArray();
}

std::int32_t ModLCS::Load(const ModItemSpan& items, std::int32_t start) {
  ModItemStream s(items, start);
  s.SetPosition(0);
  // Locals start from the current values and are copied into the members only after every check
  // passes. A refused load therefore leaves this system untouched.
  std::int32_t k = kind;
  Point3D t = translate.vector, f = scale.GetFactors(), c = scale.centre;
  Point3D o = rotate.origin, xp = rotate.xAxisPoint, pp = rotate.planePoint;
  s.ReadInt(k);
  for (Point3D* p : {&t, &f, &c, &o, &xp, &pp}) s.ReadPoint(*p);
  if (s.Failed() || !IsLcsKind(k) || !ModScale::AreValidFactors(f)) return -1;
  kind = k;
  translate.vector = t;
  scale.SetFactors(f);
  scale.centre = c;
  // The frame is rebuilt from its three points rather than stored directly.
  rotate.SetFromPoints(o, xp, pp);
  return s.GetPosition();
}

std::int32_t ModLCS::CopyTo(Mod* target, std::int32_t flag) {
  // Accepts any type derived from ModLCS, so buffered and operation systems are filled too.
  auto* t = dynamic_cast<ModLCS*>(target);
  if (!t) return 0;
  t->kind = kind;
  translate.CopyTo(&t->translate, flag);
  scale.CopyTo(&t->scale, flag);
  rotate.CopyTo(&t->rotate, flag);
  return 1;
}

std::unique_ptr<Mod> ModLCS::Clone(std::int32_t flag) {
  auto m = std::make_unique<ModLCS>();
  CopyTo(m.get(), flag);
  return m;
}

Point3D ModLCS::PointAtParameter(const Point3D& p, double /*x*/, ModModifiedObject* /*object*/, std::int32_t /*i*/,
                                 std::int32_t /*j*/, std::int32_t /*direction*/) {
  return TransformPoint(p);
}

// ---- ModBufferedLCS ----

std::int32_t ModBufferedLCS::CopyTo(Mod* target, std::int32_t /*flag*/) {
  // The flag is always passed on as 0, whatever the caller gave.
  const std::int32_t r = ModLCS::CopyTo(target, 0);
  // Only a buffered target takes the parameter; other ModLCS targets get the base copy alone.
  if (auto* b = dynamic_cast<ModBufferedLCS*>(target)) b->parameter = parameter;
  return r;
}

std::unique_ptr<Mod> ModBufferedLCS::Clone(std::int32_t flag) {
  auto m = std::make_unique<ModBufferedLCS>();
  CopyTo(m.get(), flag);
  return m;
}

// ---- ModOperationLCS ----

ModOperationLCS::ModOperationLCS(ModModifiedObject* o, std::int32_t i, std::int32_t j, double x)
    : object(o), modificationIndex(i), operationIndex(j), parameter(x) {
  if (!object) return;
  if (modificationIndex < 0) modificationIndex = object->GetModificationCount() - 1;
  // Only -2 is replaced. Other negative sub-operation indices stay as given and later select the
  // modification-level cache.
  if (operationIndex == -2) {
    if (ModModificationAccess* m = object->GetModification(modificationIndex))
      operationIndex = m->GetSubOperationCount() - 1;
  }
}

Point3D ModOperationLCS::TransformPoint(const Point3D& p) {
  // If evaluation fails, result keeps the previously evaluated system, or the reset one on first
  // use.
  Evaluate(result);
  return result.TransformPoint(p);
}

Point3D ModOperationLCS::InverseTransformPoint(const Point3D& p) {
  Evaluate(result);
  return result.InverseTransformPoint(p);
}

std::int32_t ModOperationLCS::Evaluate(ModLCS& out) {
  if (!object) return 0;
  const std::int32_t i = modificationIndex, j = operationIndex;
  if (i < 0 || i >= object->GetModificationCount()) return 0;
  const double x = parameter;

  ModModificationAccess* m = object->GetModification(i);
  ModLcsCache* cache = m ? m->GetLcsCache(j < 0 ? -1 : j) : nullptr;
  if (cache) {
    for (const auto& entry : *cache) {
      if (entry && std::fabs(entry->parameter - x) < 1e-6) {
        // A hit copies the whole cached system, kind, translation and scaling included, not just
        // the frame.
        entry->CopyTo(&out, 0);
        return 1;
      }
    }
  }

  std::unique_ptr<M_ObjEditable> e = object->NewEditLCS();
  // The loop ends early once an interpolation yields no body; the outline check below then returns
  // 0.
  for (std::int32_t k = 0; k <= i && e; ++k) {
    ModModificationAccess* mk = object->GetModification(k);
    if (!mk) continue;
    if (k == i) {
      const std::int32_t count = mk->GetSubOperationCount();
      // Example: j = 2 with 5 sub-operations keeps 3. j = -1 keeps none, and a j beyond the count
      // keeps all.
      std::int32_t keep = j + 1;
      if (keep < 0) keep = 0;
      if (keep > count) keep = count;
      mk->CutSubOperations(keep);
    }
    std::unique_ptr<M_ObjEditable> n = mk->InterpolateBody(e.get(), k < i ? 1.0 : x, object, k, -1);
    // The cut is undone right after use, so later calls see the modification's full sub-operation
    // list.
    if (k == i) mk->RestoreSubOperations();
    e = std::move(n);
  }
  const std::vector<Point3D>* points = e ? object->OutlinePoints(e.get()) : nullptr;
  if (!points || points->size() < 3) return 0;
  // Only the frame is written from the first three outline points; out's translation, scaling and
  // kind stay as they were.
  out.SetRotation((*points)[0], (*points)[1], (*points)[2]);
  // Caching happens only when the modification supplied a cache; otherwise the next call with the
  // same parameter replays everything again.
  if (cache) {
    auto b = std::make_unique<ModBufferedLCS>();
    out.CopyTo(b.get(), 0);
    b->parameter = x;
    cache->push_back(std::move(b));
  }
  return 1;
}
