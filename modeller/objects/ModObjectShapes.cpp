// The shape tests behind the special handles: whether the definition and the
// modifications really have the structure that shapeKind claims.
#include <cmath>
#include <numbers>

#include "geometry/GeomTolerance.h"
#include "modeller/kernel/CircleThroughThreePoints.h"
#include "modeller/kernel/DefCircle.h"
#include "modeller/kernel/DefContour.h"
#include "modeller/objects/DefAcisObject.h"
#include "modeller/objects/ModObject.h"

// True when the distances a-b and c-d differ by less than the geometry tolerance.
bool SameLength(const Point3D& a, const Point3D& b, const Point3D& c, const Point3D& d) {
  return std::fabs((b - a).Length() - (d - c).Length()) < GetGeomTolerance();
}

// Compares the vector's length with its z part: (0, 0, 5) gives 5 - 5 = 0 and passes, while (3, 0,
// 4) gives 5 - 4 = 1 and fails for any tolerance below 1.
bool IsAlongZ(const Point3D& a, const Point3D& b) {
  const Point3D v = b - a;
  return v.Length() - std::fabs(v.z) < GetGeomTolerance();
}

// True when both points lie at the same height within tolerance, however far apart they are
// horizontally.
bool IsLevel(const Point3D& a, const Point3D& b) { return std::fabs((b - a).z) < GetGeomTolerance(); }

namespace {

// The host definition's code test, which comes first in every test.
bool HostAnswers(ModObject& o, std::int32_t code) {
  // When the object has an ACIS definition with the asked primitive code, the test answers 1
  // without looking at segments or modifications.
  const DefAcisObject* acis = o.GetAcisDefinition();
  return acis && acis->primitiveCode == code;
}

// Null when segment k is of another type; every caller checks the segment count first, so k is in
// range.
const ModSegmentLine* Line(const ModSegmentList& s, std::size_t k) { return dynamic_cast<const ModSegmentLine*>(s[k]); }
const ModSegmentArc* Arc(const ModSegmentList& s, std::size_t k) { return dynamic_cast<const ModSegmentArc*>(s[k]); }

// Exactly four line segments, each with flag 0.
bool FourPlainLines(const ModSegmentList& s) {
  if (s.size() != 4) return false;
  for (std::size_t k = 0; k < 4; ++k) {
    const ModSegmentLine* l = Line(s, k);
    if (!l || l->filletFlag != 0) return false;
  }
  return true;
}

bool OppositeSidesEqual(const ModSegmentList& s) {
  // Compares side 0-1 with side 2-3 and side 1-2 with side 3-0; for (0,0), (4,0), (4,2), (0,2)
  // that is 4 against 4 and 2 against 2.
  const Point3D p0 = s[0]->point, p1 = s[1]->point, p2 = s[2]->point, p3 = s[3]->point;
  return SameLength(p0, p1, p2, p3) && SameLength(p1, p2, p3, p0);
}

// The only modification when it is an extrusion with the given number of
// references.
ModExtrusion* OnlyExtrusion(ModObject& o, std::size_t references) {
  // Null unless there is exactly one modification, it is an extrusion, and that extrusion has
  // exactly the given number of references.
  if (o.modifications.GetMemberCount() != 1) return nullptr;
  auto* e = dynamic_cast<ModExtrusion*>(o.modifications.GetMember(0));
  return e && e->references.size() == references ? e : nullptr;
}

}  // namespace

std::int32_t ModObject::IsSector() {
  if (HostAnswers(*this, 6)) return 1;
  auto* d = dynamic_cast<DefContour*>(definition.get());
  if (!d || modifications.GetMemberCount() != 0 || d->segments.size() != 3) return 0;
  const ModSegmentArc* arc = Arc(d->segments, 0);
  if (!arc || !Line(d->segments, 1) || !Line(d->segments, 2)) return 0;
  // The arc's start, the second segment's point and the arc's through point fix a circle; the
  // profile is a sector only when the third segment's point sits at its centre.
  const Point3D c = CircleCentreThroughThreePoints(arc->point, d->segments[1]->point, arc->through);
  return (c - d->segments[2]->point).Length() <= GetGeomTolerance() ? 1 : 0;
}

std::int32_t ModObject::IsCircularSegment() {
  if (HostAnswers(*this, 5)) return 1;
  auto* d = dynamic_cast<DefContour*>(definition.get());
  if (!d || modifications.GetMemberCount() != 0 || d->segments.size() != 2) return 0;
  // An arc followed by one line, with no modifications, passes without any further geometric test.
  return Arc(d->segments, 0) && Line(d->segments, 1) ? 1 : 0;
}

std::int32_t ModObject::IsParallelogram() {
  if (HostAnswers(*this, 3)) return 1;
  auto* d = dynamic_cast<DefContour*>(definition.get());
  if (!d || modifications.GetMemberCount() != 0 || !FourPlainLines(d->segments)) return 0;
  return OppositeSidesEqual(d->segments) ? 1 : 0;
}

std::int32_t ModObject::IsBox() {
  if (HostAnswers(*this, 8)) return 1;
  auto* d = dynamic_cast<DefContour*>(definition.get());
  if (!d || modifications.GetMemberCount() != 1 || !FourPlainLines(d->segments)) return 0;
  if (!OppositeSidesEqual(d->segments)) return 0;
  // A parallelogram base with one extrusion that has no references.
  return OnlyExtrusion(*this, 0) ? 1 : 0;
}

std::int32_t ModObject::IsCylinder() {
  if (HostAnswers(*this, 9)) return 1;
  if (!dynamic_cast<DefCircle*>(definition.get())) return 0;
  return OnlyExtrusion(*this, 0) ? 1 : 0;
}

std::int32_t ModObject::IsFrustum() {
  if (HostAnswers(*this, 10)) return 1;
  if (!dynamic_cast<DefCircle*>(definition.get())) return 0;
  ModExtrusion* e = OnlyExtrusion(*this, 1);
  // The only reference's operation must be a scale; a reference with no operation fails here,
  // because dynamic_cast of null gives null.
  return e && dynamic_cast<ModScale*>(e->references[0]->operation.get()) ? 1 : 0;
}

std::int32_t ModObject::IsSphere() {
  if (HostAnswers(*this, 11)) return 1;
  auto* d = dynamic_cast<DefContour*>(definition.get());
  if (!d || modifications.GetMemberCount() != 1 || d->segments.size() != 2) return 0;
  const ModSegmentLine* line = Line(d->segments, 0);
  const ModSegmentArc* arc = Arc(d->segments, 1);
  if (!line || !arc) return 0;
  const double tol = GetGeomTolerance();
  const Point3D c = CircleCentreThroughThreePoints(arc->point, line->point, arc->through);
  // A centre at the line's point is refused before the diameter test below, which for arc start
  // (2,0,0), line point (-2,0,0) and a centre at the origin compares 2 × 2 with 4.
  if ((c - line->point).Length() < tol) return 0;
  // The profile's line is a diameter of the arc's circle.
  if (std::fabs(2.0 * (c - arc->point).Length() - (arc->point - line->point).Length()) > tol) return 0;
  auto* lathe = dynamic_cast<ModLathe*>(modifications.GetMember(0));
  if (!lathe || !lathe->references.empty()) return 0;
  // A full turn in either direction within 0.1 radian passes: -6.28 gives |6.28 - 6.2832| = 0.003.
  return std::fabs(std::fabs(lathe->angle) - 2.0 * std::numbers::pi) < 0.1 ? 1 : 0;
}

std::int32_t ModObject::IsUprightQuad() {
  // Any ACIS definition rules this shape out, whereas the other tests accept one with a matching
  // code.
  if (GetAcisDefinition()) return 0;
  auto* d = dynamic_cast<DefContour*>(definition.get());
  if (!d || modifications.GetMemberCount() != 0 || !FourPlainLines(d->segments)) return 0;
  const Point3D p0 = d->segments[0]->point, p1 = d->segments[1]->point;
  const Point3D p2 = d->segments[2]->point, p3 = d->segments[3]->point;
  // Sides 1-2 and 0-3 must run along z, and side 0-1 or side 1-2 must be level.
  if (!IsAlongZ(p1, p2) || !IsAlongZ(p0, p3)) return 0;
  return IsLevel(p0, p1) || IsLevel(p1, p2) ? 1 : 0;
}

// Kinds without a test here, and unknown values, give 0.
std::int32_t ModObject::IsShape(std::int32_t k) {
  switch (k) {
    case ModShapeKind::Sector:
      return IsSector();
    case ModShapeKind::Box:
      return IsBox();
    case ModShapeKind::Frustum:
      return IsFrustum();
    case ModShapeKind::Cylinder:
      return IsCylinder();
    case ModShapeKind::Parallelogram:
      return IsParallelogram();
    case ModShapeKind::Sphere:
      return IsSphere();
    case ModShapeKind::UprightQuad:
      return IsUprightQuad();
    default:
      return 0;
  }
}

// An ACIS definition is excluded here, so the host-code answer inside the tests never decides this
// result; the stored shapeKind must also equal k.
bool ModObject::ShapeInForce(std::int32_t k) { return shapeKind == k && !GetAcisDefinition() && IsShape(k) == 1; }
