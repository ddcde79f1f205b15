/*
 * Implements the point transforms that modifications sweep: translation, per-axis scaling about a
 * centre, change into a three-point frame and rotation about an axis. Each PointAtParameter moves
 * a point by the operation taken to parameter x, forward or backward. Scaling, and axis rotation
 * with localAxis set, may instead use the matching sub-operation of the object's second server,
 * applied in the system that ModOperationLCS evaluates up to the previous sub-operation. Load
 * reads into locals and commits only after every read succeeded, answering -1 otherwise, so a
 * failed load leaves the operation unchanged.
 */
#include "modeller/kernel/ModOperation.h"

#include <cmath>

#include "modeller/kernel/ModLCS.h"
#include "modeller/kernel/ModellerState.h"

namespace {

// Coordinate by coordinate: p = (3,0,0), factors (2,1,1), centre (1,0,0) gives ((3-1)*2+1, 0, 0) =
// (5,0,0).
Point3D ScaleForward(const Point3D& p, const Point3D& f, const Point3D& c) {
  return {(p.x - c.x) * f.x + c.x, (p.y - c.y) * f.y + c.y, (p.z - c.z) * f.z + c.z};
}

// A zero factor (possible only for an interpolated scaling) keeps its
// coordinate rather than dividing by zero.
double Unscale(double v, double f, double c) { return f != 0.0 ? (v - c) / f + c : v; }

// Undoes ScaleForward: (5,0,0) with the same factors and centre gives (5-1)/2+1 = 3, back to
// (3,0,0).
Point3D ScaleInverse(const Point3D& p, const Point3D& f, const Point3D& c) {
  return {Unscale(p.x, f.x, c.x), Unscale(p.y, f.y, c.y), Unscale(p.z, f.z, c.z)};
}

// The object's system after the sub-operations before j of modification i.
ModLCS SystemBefore(ModModifiedObject* object, std::int32_t i, std::int32_t j, double x) {
  ModLCS l;
  // Evaluating the chain up to j - 1 gives the system in which sub-operation j's own data (centre,
  // axis points) are expressed.
  ModOperationLCS(object, i, j - 1, x).Evaluate(l);
  return l;
}

}  // namespace

// ---- ModOperation ----

Point3D ModOperation::PointAtParameter(const Point3D& p, double /*x*/, ModModifiedObject* /*object*/,
                                       std::int32_t /*i*/, std::int32_t /*j*/, std::int32_t /*direction*/) {
  return p;
}

// ---- ModTranslate ----

Point3D ModTranslate::PointAtParameter(const Point3D& p, double x, ModModifiedObject* /*object*/,
                                       std::int32_t /*i*/, std::int32_t /*j*/, std::int32_t direction) {
  // The translation is scaled by x: vector (4,0,0) at x = 0.25 moves p by (1,0,0) forward or by
  // (-1,0,0) backward.
  const Point3D v = x * vector;
  if (direction == 0) return p + v;
  if (direction == 1) return p - v;
  return {};
}

std::vector<ModItem> ModTranslate::Save() {
  ModItemStream s;
  s.Begin(0);
  s.WriteInt(kind);
  s.WritePoint(vector);
  return s.ToArray();
}

std::int32_t ModTranslate::Load(const ModItemSpan& items, std::int32_t start) {
  ModItemStream s(items, start);
  s.SetPosition(0);
  std::int32_t k = kind;
  Point3D v = vector;
  s.ReadInt(k);
  s.ReadPoint(v);
  if (s.Failed()) return -1;
  kind = k;
  vector = v;
  return s.GetPosition();
}

// A target of another type is left unchanged, and 0 tells the caller that nothing was copied.
std::int32_t ModTranslate::CopyTo(Mod* target, std::int32_t /*flag*/) {
  auto* t = dynamic_cast<ModTranslate*>(target);
  if (!t) return 0;
  t->kind = kind;
  t->vector = vector;
  return 1;
}

std::unique_ptr<Mod> ModTranslate::Clone(std::int32_t flag) {
  auto m = std::make_unique<ModTranslate>();
  CopyTo(m.get(), flag);
  return m;
}

// ---- ModScale ----

ModScale::ModScale(const Point3D& f, const Point3D& c) : centre(c) { SetFactors(f); }

// Each of the three factors is checked; one failing factor refuses the whole set.
bool ModScale::AreValidFactors(const Point3D& f) {
  for (double v : {f.x, f.y, f.z})
    if (!std::isfinite(v) || v == 0.0) return false;
  return true;
}

bool ModScale::SetFactors(const Point3D& f) {
  if (!AreValidFactors(f)) return false;
  factors_ = f;
  return true;
}

Point3D ModScale::TransformPoint(const Point3D& p) { return ScaleForward(p, factors_, centre); }

Point3D ModScale::InverseTransformPoint(const Point3D& p) { return ScaleInverse(p, factors_, centre); }

bool ModScale::KeepsShapeInPlane() {
  const Point3D& f = factors_;
  // Factors (2, 2.0005, 5) keep shape in the plane (|2 - 2.0005| < 0.001) but not in space, since
  // |2 - 5| is not below 0.001.
  return f.x > 0.001 && f.y > 0.001 && std::fabs(f.x - f.y) < 0.001;
}

bool ModScale::KeepsShapeInSpace() {
  const Point3D& f = factors_;
  return KeepsShapeInPlane() && f.z > 0.001 && std::fabs(f.x - f.z) < 0.001;
}

Point3D ModScale::PointAtParameter(const Point3D& p, double x, ModModifiedObject* object, std::int32_t i,
                                   std::int32_t j, std::int32_t direction) {
  // Only the second server (flag 1) is consulted; with no object, or a sub-operation that is not a
  // scaling, the branch below applies this scaling in full.
  Mod* op = object ? object->GetModificationOperation(i, j, 1) : nullptr;
  if (auto* s = dynamic_cast<ModScale*>(op)) {
    const Point3D& f = s->GetFactors();
    // Each factor goes linearly from 1 at x = 0 to its full value at x = 1: factor 3 at x = 0.5
    // gives 2, and factor -1 at x = 0.5 gives 0, the case Unscale keeps finite.
    const Point3D partial(1.0 + (f.x - 1.0) * x, 1.0 + (f.y - 1.0) * x, 1.0 + (f.z - 1.0) * x);
    ModLCS l = SystemBefore(object, i, j, x);
    // The point is taken into the system before this sub-operation, scaled there about S's centre,
    // and mapped back, so the centre is read in that system's coordinates.
    const Point3D q = l.TransformPoint(p);
    Point3D r;
    if (direction == 0) r = ScaleForward(q, partial, s->centre);
    else if (direction == 1) r = ScaleInverse(q, partial, s->centre);
    return l.InverseTransformPoint(r);
  }
  if (direction == 0) return TransformPoint(p);
  if (direction == 1) return InverseTransformPoint(p);
  return {};
}

std::vector<ModItem> ModScale::Save() {
  ModItemStream s;
  s.Begin(0);
  s.WriteInt(kind);
  s.WritePoint(factors_);
  s.WritePoint(centre);
  return s.ToArray();
}

std::int32_t ModScale::Load(const ModItemSpan& items, std::int32_t start) {
  ModItemStream s(items, start);
  s.SetPosition(0);
  std::int32_t k = kind;
  Point3D f = factors_, c = centre;
  s.ReadInt(k);
  s.ReadPoint(f);
  s.ReadPoint(c);
  // Invalid factors also refuse the load, keeping factors_ within what SetFactors accepts.
  if (s.Failed() || !AreValidFactors(f)) return -1;
  kind = k;
  factors_ = f;
  centre = c;
  return s.GetPosition();
}

std::int32_t ModScale::CopyTo(Mod* target, std::int32_t /*flag*/) {
  auto* t = dynamic_cast<ModScale*>(target);
  if (!t) return 0;
  t->kind = kind;
  t->factors_ = factors_;
  t->centre = centre;
  return 1;
}

std::unique_ptr<Mod> ModScale::Clone(std::int32_t flag) {
  auto m = std::make_unique<ModScale>();
  CopyTo(m.get(), flag);
  return m;
}

// ---- ModRotate ----

std::int32_t ModRotate::SetFromPoints(const Point3D& o, const Point3D& xp, const Point3D& pp) {
  origin = o;
  xAxisPoint = xp;
  planePoint = pp;
  frame.SetFromThreePoints(o, xp, pp);
  // The points are stored even when the frame is invalid; the result only reports validity.
  return frame.IsValid() ? 1 : 0;
}

Point3D ModRotate::PointAtParameter(const Point3D& p, double /*x*/, ModModifiedObject* /*object*/,
                                    std::int32_t /*i*/, std::int32_t /*j*/, std::int32_t /*direction*/) {
  return TransformPoint(p);
}

std::vector<ModItem> ModRotate::Save() {
  ModItemStream s;
  s.Begin(0);
  s.WriteInt(kind);
  s.WritePoint(origin);
  s.WritePoint(xAxisPoint);
  s.WritePoint(planePoint);
  return s.ToArray();
}

std::int32_t ModRotate::Load(const ModItemSpan& items, std::int32_t start) {
  ModItemStream s(items, start);
  s.SetPosition(0);
  std::int32_t k = kind;
  Point3D o = origin, xp = xAxisPoint, pp = planePoint;
  s.ReadInt(k);
  s.ReadPoint(o);
  s.ReadPoint(xp);
  s.ReadPoint(pp);
  if (s.Failed()) return -1;
  kind = k;
  // The frame is derived from the three points rather than saved, so it is rebuilt here.
  SetFromPoints(o, xp, pp);
  return s.GetPosition();
}

std::int32_t ModRotate::CopyTo(Mod* target, std::int32_t /*flag*/) {
  auto* t = dynamic_cast<ModRotate*>(target);
  if (!t) return 0;
  t->kind = kind;
  // Going through SetFromPoints rebuilds the target's frame from the points instead of copying it.
  t->SetFromPoints(origin, xAxisPoint, planePoint);
  return 1;
}

std::unique_ptr<Mod> ModRotate::Clone(std::int32_t flag) {
  auto m = std::make_unique<ModRotate>();
  CopyTo(m.get(), flag);
  return m;
}

// ---- ModAxeRotate ----

Point3D ModAxeRotate::Rotate(const Point3D& p, const Point3D& s, const Point3D& e, double a) {
  // With z along s -> e, the rotation acts on local x and y while local z, the position along the
  // axis, is kept; a frame that reports invalid returns p unchanged.
  const LocalFrame3D f(s, e - s);  // z along the axis
  if (!f.IsValid()) return p;
  const Point3D l = f.ToLocal(p);
  const double c = std::cos(a), sn = std::sin(a);
  // Plane rotation in the frame: local (1,0,h) at a = pi/2 becomes (0,1,h).
  return f.ToGlobal(Point3D(l.x * c - l.y * sn, l.x * sn + l.y * c, l.z));
}

Point3D ModAxeRotate::PointAtParameter(const Point3D& p, double x, ModModifiedObject* object, std::int32_t i,
                                       std::int32_t j, std::int32_t direction) {
  Point3D s = axisStart, e = axisEnd;
  if (localAxis && object) {
    // Example: op's axis (0,0,0) -> (0,0,2) at x = 0.5 becomes (0,0,0) -> (0,0,1) in the system
    // before this sub-operation, then is mapped back to replace the stored axis.
    if (auto* op = dynamic_cast<ModAxeRotate*>(object->GetModificationOperation(i, j, 1))) {
      ModLCS l = SystemBefore(object, i, j, x);
      s = l.InverseTransformPoint(x * op->axisStart);
      e = l.InverseTransformPoint(x * op->axisEnd);
    }
  }
  // The angle grows with x: angle pi at x = 0.5 turns by pi/2 forward and by -pi/2 backward.
  if (direction == 0) return Rotate(p, s, e, angle * x);
  if (direction == 1) return Rotate(p, s, e, -angle * x);
  return {};
}

std::vector<ModItem> ModAxeRotate::Save() {
  ModItemStream s;
  s.Begin(0);
  s.WriteInt(kind);
  s.WritePoint(axisStart);
  s.WritePoint(axisEnd);
  s.WriteDouble(angle);
  s.WriteIntAsShort(localAxis);
  return s.ToArray();
}

std::int32_t ModAxeRotate::Load(const ModItemSpan& items, std::int32_t start) {
  ModItemStream s(items, start);
  s.SetPosition(0);
  std::int32_t k = kind, local = localAxis;
  Point3D a = axisStart, b = axisEnd;
  double an = angle;
  s.ReadInt(k);
  s.ReadPoint(a);
  s.ReadPoint(b);
  s.ReadDouble(an);
  // Streams of format version 1 have no localAxis item, so rotations loaded from them use the
  // local axis (1).
  if (GetModFormatVersion() > 1) s.ReadIntAsShort(local);
  else local = 1;
  if (s.Failed()) return -1;
  kind = k;
  axisStart = a;
  axisEnd = b;
  angle = an;
  localAxis = local;
  return s.GetPosition();
}

std::int32_t ModAxeRotate::CopyTo(Mod* target, std::int32_t /*flag*/) {
  auto* t = dynamic_cast<ModAxeRotate*>(target);
  if (!t) return 0;
  t->kind = kind;
  t->axisStart = axisStart;
  t->axisEnd = axisEnd;
  t->angle = angle;
  t->localAxis = localAxis;
  return 1;
}

std::unique_ptr<Mod> ModAxeRotate::Clone(std::int32_t flag) {
  auto m = std::make_unique<ModAxeRotate>();
  CopyTo(m.get(), flag);
  return m;
}
