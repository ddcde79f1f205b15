#pragma once
// Operations: the modeller's point transforms. ModOperation is the base of
// every transform that a modification sweeps (PointAtParameter); the concrete
// ones are the translation, the scaling about a centre, the change into a
// three-point frame and the rotation about an axis. ModPath and ModSkeleton
// are kinds without data. The node-displacement operation ModMesh is in its
// own file; the local coordinate systems (ModLCS.h) are operations too.
//
// Forward and inverse: TransformPoint maps p, InverseTransformPoint undoes
// it. Products and quotients of points by scale factors are taken coordinate
// by coordinate.

#include <cstdint>

#include "geometry/LocalFrame3D.h"
#include "modeller/kernel/Mod.h"

class ModOperation : public Mod {
 public:
  ModOperation() = default;

  // operationKind (16).
  std::int32_t GetKind() const override { return operationKind; }
  // The point p moved by the operation taken at parameter x, where object
  // owns the modification, i is the modification's index and j this
  // operation's index among its sub-operations; direction 0 forward, 1
  // backward, any other value gives (0, 0, 0) wherever a direction is tested.
  // p unchanged here.
  virtual Point3D PointAtParameter(const Point3D& p, double x, ModModifiedObject* object, std::int32_t i,
                                   std::int32_t j, std::int32_t direction);

  std::int32_t operationKind = ModKind::Operation;
};

class ModTranslate : public ModOperation {
 public:
  ModTranslate() = default;
  explicit ModTranslate(const Point3D& v) : vector(v) {}

  std::int32_t GetKind() const override { return kind; }
  // p + vector; p - vector.
  Point3D TransformPoint(const Point3D& p) override { return p + vector; }
  Point3D InverseTransformPoint(const Point3D& p) override { return p - vector; }
  // p + x vector (direction 0), p - x vector (1).
  Point3D PointAtParameter(const Point3D& p, double x, ModModifiedObject* object, std::int32_t i, std::int32_t j,
                           std::int32_t direction) override;
  // kind (8), vector (9).
  std::vector<ModItem> Save() override;
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  // Into a ModTranslate: kind and vector; 1. Other targets: 0.
  std::int32_t CopyTo(Mod* target, std::int32_t flag) override;
  std::unique_ptr<Mod> Clone(std::int32_t flag) override;

  std::int32_t kind = ModKind::Translate;
  Point3D vector;
};

// Scaling about a centre: (p - centre) x factors + centre. A factor of 0
// would make the inverse divide by zero, so zero and non-finite factors are
// refused when set and when loaded; a new scaling has factors (1, 1, 1).
class ModScale : public ModOperation {
 public:
  ModScale() = default;
  ModScale(const Point3D& f, const Point3D& c);  // factors as SetFactors; refused ones give (1, 1, 1)

  std::int32_t GetKind() const override { return kind; }
  Point3D TransformPoint(const Point3D& p) override;
  Point3D InverseTransformPoint(const Point3D& p) override;
  // sx > 0.001, sy > 0.001 and |sx - sy| < 0.001.
  bool KeepsShapeInPlane() override;
  // KeepsShapeInPlane, sz > 0.001 and |sx - sz| < 0.001.
  bool KeepsShapeInSpace() override;
  // When sub-operation j of modification i in the object's second server is a
  // scaling S: S's factors taken to 1 + (f - 1) x about S's centre, applied in
  // the object's system after the preceding sub-operations at x. Otherwise
  // this scaling in full, forward or backward; x not used.
  Point3D PointAtParameter(const Point3D& p, double x, ModModifiedObject* object, std::int32_t i, std::int32_t j,
                           std::int32_t direction) override;
  // kind (8), factors (9), centre (9).
  std::vector<ModItem> Save() override;
  // -1 (nothing changed) for a zero or non-finite loaded factor.
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  std::int32_t CopyTo(Mod* target, std::int32_t flag) override;
  std::unique_ptr<Mod> Clone(std::int32_t flag) override;

  const Point3D& GetFactors() const { return factors_; }
  // False (factors unchanged) when a factor is 0 or not finite.
  bool SetFactors(const Point3D& f);
  static bool AreValidFactors(const Point3D& f);

  std::int32_t kind = ModKind::Scale;
  Point3D centre;

 private:
  Point3D factors_{1.0, 1.0, 1.0};
};

// Change into the frame of three points: TransformPoint gives the frame
// coordinates of a global point, InverseTransformPoint the global point of
// frame coordinates. Collinear or coincident points give an invalid frame
// with identity axes at the origin point (a shift only).
class ModRotate : public ModOperation {
 public:
  ModRotate() = default;

  std::int32_t GetKind() const override { return kind; }
  Point3D TransformPoint(const Point3D& p) override { return frame.ToLocal(p); }
  Point3D InverseTransformPoint(const Point3D& p) override { return frame.ToGlobal(p); }
  // TransformPoint(p); x and direction not used.
  Point3D PointAtParameter(const Point3D& p, double x, ModModifiedObject* object, std::int32_t i, std::int32_t j,
                           std::int32_t direction) override;
  // kind (8), origin, xAxisPoint, planePoint (9 each).
  std::vector<ModItem> Save() override;
  // The same reads, then SetFromPoints.
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  // Into a ModRotate: kind, and the target's SetFromPoints with these points.
  std::int32_t CopyTo(Mod* target, std::int32_t flag) override;
  std::unique_ptr<Mod> Clone(std::int32_t flag) override;

  // Stores the points and rebuilds frame (x towards xAxisPoint, z normal to
  // the plane of the three, y = z x x); 1 when the frame is valid, else 0.
  std::int32_t SetFromPoints(const Point3D& o, const Point3D& xp, const Point3D& pp);

  std::int32_t kind = ModKind::Rotate;
  Point3D origin;
  Point3D xAxisPoint;
  Point3D planePoint;
  LocalFrame3D frame;
};

// Rotation by angle (radians, right-handed) about the axis axisStart ->
// axisEnd. Equal axis points turn about the global z direction through
// axisStart.
class ModAxeRotate : public ModOperation {
 public:
  ModAxeRotate() = default;
  ModAxeRotate(const Point3D& start, const Point3D& end, double a) : axisStart(start), axisEnd(end), angle(a) {}

  std::int32_t GetKind() const override { return kind; }
  Point3D TransformPoint(const Point3D& p) override { return Rotate(p, axisStart, axisEnd, angle); }
  Point3D InverseTransformPoint(const Point3D& p) override { return Rotate(p, axisStart, axisEnd, -angle); }
  // A rotation by angle x about the axis; with localAxis set and sub-operation
  // j of modification i in the second server a rotation op, the axis is op's
  // axis points times x taken from the object's system after the preceding
  // sub-operations.
  Point3D PointAtParameter(const Point3D& p, double x, ModModifiedObject* object, std::int32_t i, std::int32_t j,
                           std::int32_t direction) override;
  // kind (8), axisStart, axisEnd (9), angle (4), localAxis (3).
  std::vector<ModItem> Save() override;
  // The same reads; localAxis only from format version 2 on (1 before).
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  std::int32_t CopyTo(Mod* target, std::int32_t flag) override;
  std::unique_ptr<Mod> Clone(std::int32_t flag) override;

  // p rotated by a about the axis s -> e.
  static Point3D Rotate(const Point3D& p, const Point3D& s, const Point3D& e, double a);

  std::int32_t kind = ModKind::AxeRotate;
  Point3D axisStart;
  Point3D axisEnd;
  double angle = 0.0;
  std::int32_t localAxis = 0;
};

// Kinds without data: GetKind 0, Save writes nothing, Load consumes nothing,
// CopyTo copies nothing, Clone gives null.
class ModPath : public Mod {
 public:
  std::vector<ModItem> Save() override { return {}; }
  std::int32_t Load(const ModItemSpan& /*items*/, std::int32_t /*start*/) override { return 0; }
  std::int32_t CopyTo(Mod* /*target*/, std::int32_t /*flag*/) override { return 0; }
  std::unique_ptr<Mod> Clone(std::int32_t /*flag*/) override { return nullptr; }
};

class ModSkeleton : public Mod {
 public:
  std::vector<ModItem> Save() override { return {}; }
  std::int32_t Load(const ModItemSpan& /*items*/, std::int32_t /*start*/) override { return 0; }
  std::int32_t CopyTo(Mod* /*target*/, std::int32_t /*flag*/) override { return 0; }
  std::unique_ptr<Mod> Clone(std::int32_t /*flag*/) override { return nullptr; }
};
