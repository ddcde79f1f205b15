#pragma once
// The three sweeps, modifications that move points along a path:
//   ModExtrusion (kind 7)  along a direction vector v
//   ModLathe     (kind 8)  about the axis from A = axisStart to B = axisEnd
//                          by angle (radians, right-handed about B - A)
//   ModPyramid   (kind 9)  along a path of segment vectors from the origin,
//                          through mitre planes at the joints, scaling the
//                          two in-plane coordinates by a triple per vertex
//
// Each record is: its own kind (8), the whole ModModification record nested,
// then its fields: the extrusion v (9); the lathe A, B (9) and angle (4); the
// pyramid's path count (8) and points (9), scale count (8) and points (9).
// CopyTo acts only on a target of the same class; Load appends the pyramid's
// lists, replaces the other fields and answers -1 (unchanged) for refused
// items.

#include <cstdint>
#include <memory>
#include <vector>

#include "modeller/objects/ModModification.h"

class ModExtrusion : public ModModification {
 public:
  ModExtrusion() = default;
  explicit ModExtrusion(const Point3D& v) : direction(v) {}

  std::int32_t GetKind() const override { return kind; }
  // The references' forward map of p + v; inverse: the references' backward
  // map of p, minus v.
  Point3D TransformPoint(const Point3D& p) override;
  Point3D InverseTransformPoint(const Point3D& p) override;
  // p + x v (direction 0), p - x v (1), else p.
  Point3D PointAtParameter(const Point3D& p, double x, ModModifiedObject* object, std::int32_t i, std::int32_t j,
                           std::int32_t d) override;
  std::vector<ModItem> Save() override;
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  std::int32_t CopyTo(Mod* target, std::int32_t flag) override;
  std::unique_ptr<Mod> Clone(std::int32_t flag) override;

  std::int32_t kind = 7;
  Point3D direction;
};

// Every map of the lathe turns right-handed about the direction B - A:
// TransformPoint by angle, InverseTransformPoint by -angle, PointAtParameter
// by angle x (direction 0) or -angle x (direction 1). Points on the axis
// stay; with A = B (within the geometric tolerance) every point stays.
class ModLathe : public ModModification {
 public:
  ModLathe() = default;
  ModLathe(const Point3D& a, const Point3D& b, double turn) : axisStart(a), axisEnd(b), angle(turn) {}

  std::int32_t GetKind() const override { return kind; }
  // References are not applied.
  Point3D TransformPoint(const Point3D& p) override;
  Point3D InverseTransformPoint(const Point3D& p) override;
  Point3D PointAtParameter(const Point3D& p, double x, ModModifiedObject* object, std::int32_t i, std::int32_t j,
                           std::int32_t d) override;
  std::vector<ModItem> Save() override;
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  std::int32_t CopyTo(Mod* target, std::int32_t flag) override;
  std::unique_ptr<Mod> Clone(std::int32_t flag) override;

  // p turned by a about the axis A -> B (p when A = B).
  Point3D Turn(const Point3D& p, double a) const;

  std::int32_t kind = 8;
  Point3D axisStart;
  Point3D axisEnd;
  double angle = 0.0;
};

// Path sweep. Steps: a segment of length |v_i| counts
// round(stepCount |v_i| / shortest) steps, where shortest is the shortest
// segment of at least 1e-6 of the path length; every segment counts one step
// when stepCount <= 0 or no segment is that long. At parameter x the sweep
// runs round(N x) of the N steps in all, the last segment reached in
// proportion. At each path vertex the point slides parallel to the segment
// that ends there onto the vertex's mitre plane (the bisector plane of a bend,
// the plane square to the segment at a straight joint or the path's end),
// where its two in-plane coordinates are scaled by the vertex's triple (sx,
// sy; sz is not used). A zero segment, or one parallel to its mitre plane,
// moves nothing.
class ModPyramid : public ModModification {
 public:
  ModPyramid() { stepCount = 0; }

  std::int32_t GetKind() const override { return kind; }
  // Sweep(p, 1) with no origin shift and no references; inverse: p.
  Point3D TransformPoint(const Point3D& p) override;
  Point3D InverseTransformPoint(const Point3D& p) override { return p; }
  // 1 when every triple has sx > 0.001, sy > 0.001, |sx - sy| < 0.001 (in
  // space also sz > 0.001 and |sx - sz| < 0.001); 1 without triples.
  bool KeepsShapeInPlane() override;
  bool KeepsShapeInSpace() override;
  // Direction 0: the sweep at x about the origin of the object's system
  // before this modification (after modification i - 1 at x; for i = 0 the
  // definition's system, or the first child's, or the identity); any other
  // direction gives p. j is not used.
  Point3D PointAtParameter(const Point3D& p, double x, ModModifiedObject* object, std::int32_t i, std::int32_t j,
                           std::int32_t d) override;
  // The sum of GetSegmentSteps (at most INT32_MAX).
  std::int32_t GetStepCount() override;
  std::vector<ModItem> Save() override;
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  // path and scales replaced by this one's.
  std::int32_t CopyTo(Mod* target, std::int32_t flag) override;
  std::unique_ptr<Mod> Clone(std::int32_t flag) override;

  std::int32_t GetPathCount() const { return static_cast<std::int32_t>(path.size()); }
  // Path vector i (0 <= i < GetPathCount).
  Point3D GetPathVector(std::int32_t i) const { return path[static_cast<std::size_t>(i)]; }
  double GetPathLength() const;
  // 0 for an empty path; else the shortest |v_i| >= 1e-6 GetPathLength(), or
  // -1 when there is none.
  double GetShortestSegment() const;
  // 0 for an empty path; else the longest |v_i|.
  double GetLongestSegment() const;
  // 1 when stepCount <= 0 or the shortest segment is not positive; else
  // stepCount |v_i| / shortest + 0.5 truncated (at most 2^24).
  std::int32_t GetSegmentSteps(std::int32_t i) const;
  // Moves p (relative to the path's start) in place by the sweep at x.
  void Sweep(Point3D& p, double x);

  std::int32_t kind = 9;
  std::vector<Point3D> path;
  std::vector<Point3D> scales;

 private:
  // GetSegmentSteps with the shortest segment known.
  std::int32_t SegmentSteps(std::int32_t i, double shortest) const;
};
