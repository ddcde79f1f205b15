/*
 * Implements the three sweep modifications: their point maps, their records and their copying. The
 * extrusion and the lathe map points in closed form, by an offset along direction and by a
 * rotation in a local frame whose z axis runs along the lathe axis. The pyramid's Sweep walks the
 * path segment by segment. At each reached vertex it builds a mitre frame, slides the point onto
 * that plane, scales it there and blends the result by the fraction of the segment run. Each Load
 * reads values into locals and returns a closure that assigns them. Clone builds a default object
 * and fills it through CopyTo.
 */
#include "modeller/objects/ModSweeps.h"

#include <cmath>

#include "geometry/GeomTolerance.h"
#include "geometry/LocalFrame3D.h"
#include "modeller/kernel/ModellerState.h"
#include "modeller/objects/ModObject.h"

// ---- ModExtrusion ----

Point3D ModExtrusion::TransformPoint(const Point3D& p) { return ModModification::TransformPoint(p + direction); }

// This undoes TransformPoint in reverse order: the base's backward map first, then the offset is
// subtracted.
Point3D ModExtrusion::InverseTransformPoint(const Point3D& p) {
  return ModModification::InverseTransformPoint(p) - direction;
}

Point3D ModExtrusion::PointAtParameter(const Point3D& p, double x, ModModifiedObject* /*object*/, std::int32_t /*i*/,
                                       std::int32_t /*j*/, std::int32_t d) {
  // For example, x = 0.5 and direction (2, 0, 0) give p + (1, 0, 0).
  if (d == 0) return p + x * direction;
  if (d == 1) return p - x * direction;
  return p;
}

// The order is kind, then the nested base record, then direction; Load reads the same order.
std::vector<ModItem> ModExtrusion::Save() {
  ModItemStream s;
  s.Begin(0);
  s.WriteInt(kind);
  s.AppendItems(ModModification::Save());
  s.WritePoint(direction);
  return s.ToArray();
}

std::int32_t ModExtrusion::Load(const ModItemSpan& items, std::int32_t start) {
  return LoadSweep(items, start, kind, [this](ModItemStream& s) {
    // v starts as the current direction, so the closure assigns the old value when ReadPoint
    // leaves v as it is.
    Point3D v = direction;
    s.ReadPoint(v);
    return [this, v] { direction = v; };
  });
}

std::int32_t ModExtrusion::CopyTo(Mod* target, std::int32_t flag) {
  auto* t = dynamic_cast<ModExtrusion*>(target);
  // Another class or a copy onto itself answers 0; a completed copy answers 1.
  if (!t || t == this) return 0;
  t->kind = kind;
  t->direction = direction;
  CopyModificationTo(*t, flag);
  return 1;
}

std::unique_ptr<Mod> ModExtrusion::Clone(std::int32_t flag) {
  auto m = std::make_unique<ModExtrusion>();
  CopyTo(m.get(), flag);
  return m;
}

// ---- ModLathe ----

Point3D ModLathe::Turn(const Point3D& p, double a) const {
  // The negated comparison also returns p when the axis length is NaN.
  const Point3D axis = axisEnd - axisStart;
  if (!(axis.Length() > GetGeomTolerance())) return p;
  const LocalFrame3D f(axisStart, axis);  // z along B - A
  if (!f.IsValid()) return p;
  // In the local frame the axis is z, so only x and y turn. For example, a = pi/2 maps local (1,
  // 0, z) to (0, 1, z).
  const Point3D l = f.ToLocal(p);
  const double c = std::cos(a), s = std::sin(a);
  return f.ToGlobal(Point3D(l.x * c - l.y * s, l.x * s + l.y * c, l.z));
}

Point3D ModLathe::TransformPoint(const Point3D& p) { return Turn(p, angle); }

Point3D ModLathe::InverseTransformPoint(const Point3D& p) { return Turn(p, -angle); }

Point3D ModLathe::PointAtParameter(const Point3D& p, double x, ModModifiedObject* /*object*/, std::int32_t /*i*/,
                                   std::int32_t /*j*/, std::int32_t d) {
  // A partial turn: x = 0.5 turns by half the angle.
  if (d == 0) return Turn(p, angle * x);
  if (d == 1) return Turn(p, -angle * x);
  return p;
}

std::vector<ModItem> ModLathe::Save() {
  ModItemStream s;
  s.Begin(0);
  s.WriteInt(kind);
  s.AppendItems(ModModification::Save());
  s.WritePoint(axisStart);
  s.WritePoint(axisEnd);
  s.WriteDouble(angle);
  return s.ToArray();
}

std::int32_t ModLathe::Load(const ModItemSpan& items, std::int32_t start) {
  return LoadSweep(items, start, kind, [this](ModItemStream& s) {
    // The locals start from the current axis and angle, so fields that are not read keep their
    // values.
    Point3D a = axisStart, b = axisEnd;
    double turn = angle;
    s.ReadPoint(a);
    s.ReadPoint(b);
    s.ReadDouble(turn);
    return [this, a, b, turn] {
      axisStart = a;
      axisEnd = b;
      angle = turn;
    };
  });
}

std::int32_t ModLathe::CopyTo(Mod* target, std::int32_t flag) {
  auto* t = dynamic_cast<ModLathe*>(target);
  if (!t || t == this) return 0;
  t->kind = kind;
  t->axisStart = axisStart;
  t->axisEnd = axisEnd;
  t->angle = angle;
  CopyModificationTo(*t, flag);
  return 1;
}

std::unique_ptr<Mod> ModLathe::Clone(std::int32_t flag) {
  auto m = std::make_unique<ModLathe>();
  CopyTo(m.get(), flag);
  return m;
}

// ---- ModPyramid ----

namespace {

// Most steps one segment counts: far beyond any useful division, and small
// enough that the sum over a path never overflows.
constexpr std::int32_t kMaxSegmentSteps = 1 << 24;

// For example, (2, 2, 3) keeps the shape in the plane but not in space, because |sx - sz| = 1.
bool ScaleKeepsShape(const Point3D& s, bool inSpace) {
  if (!(s.x > 0.001 && s.y > 0.001 && std::fabs(s.x - s.y) < 0.001)) return false;
  return !inSpace || (s.z > 0.001 && std::fabs(s.x - s.z) < 0.001);
}

}  // namespace

bool ModPyramid::KeepsShapeInPlane() {
  for (const Point3D& s : scales)
    if (!ScaleKeepsShape(s, false)) return false;
  return true;
}

bool ModPyramid::KeepsShapeInSpace() {
  for (const Point3D& s : scales)
    if (!ScaleKeepsShape(s, true)) return false;
  return true;
}

double ModPyramid::GetPathLength() const {
  double length = 0.0;
  for (const Point3D& v : path) length += v.Length();
  return length;
}

double ModPyramid::GetShortestSegment() const {
  if (path.empty()) return 0.0;
  // A segment shorter than a millionth of the whole path is not a candidate. On a path of zero
  // vectors, least is 0, so every segment qualifies and the answer is 0.
  const double least = 1e-6 * GetPathLength();
  double shortest = -1.0;
  for (const Point3D& v : path) {
    const double l = v.Length();
    if (l >= least && (shortest < 0.0 || l < shortest)) shortest = l;
  }
  return shortest;
}

double ModPyramid::GetLongestSegment() const {
  if (path.empty()) return 0.0;
  double longest = 0.0;
  for (const Point3D& v : path) longest = std::fmax(longest, v.Length());
  return longest;
}

std::int32_t ModPyramid::GetSegmentSteps(std::int32_t i) const { return SegmentSteps(i, GetShortestSegment()); }

std::int32_t ModPyramid::SegmentSteps(std::int32_t i, double shortest) const {
  // A path without a segment of positive length has no shortest segment to
  // divide by: every segment counts one step.
  if (stepCount <= 0 || !(shortest > 0.0)) return 1;
  // For example, stepCount 4, |v_i| = 3 and shortest 1 give 12.5, which truncates to 12 steps. A
  // segment far shorter than shortest can truncate to 0 steps.
  const double steps = stepCount * (path[static_cast<std::size_t>(i)].Length() / shortest) + 0.5;
  // A NaN ratio counts no steps.
  if (!(steps >= 0.0)) return 0;
  return steps >= kMaxSegmentSteps ? kMaxSegmentSteps : static_cast<std::int32_t>(steps);
}

std::int32_t ModPyramid::GetStepCount() {
  const double shortest = GetShortestSegment();
  // The sum is taken in 64 bits; each term is at most 2^24, so it cannot overflow before the
  // clamp.
  std::int64_t total = 0;
  for (std::int32_t i = 0; i < GetPathCount(); ++i) total += SegmentSteps(i, shortest);
  return total > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(total);
}

void ModPyramid::Sweep(Point3D& p, double x) {
  const std::int32_t n = GetStepCount();
  // target is round(n x), clamped to the int32 range. For example, n = 10 and x = 0.35 give target
  // 4.
  double t = n * x + 0.5;
  if (!(t > -static_cast<double>(INT32_MAX))) t = 0.0;  // NaN and huge negative values
  if (t > static_cast<double>(INT32_MAX)) t = static_cast<double>(INT32_MAX);
  const auto target = static_cast<std::int64_t>(t);
  std::int64_t done = 0;
  Point3D start, prev, cur, next;
  const std::int32_t count = GetPathCount();
  const double shortest = GetShortestSegment();
  for (std::int32_t i = 0; i < count; ++i) {
    // With segments of 3 and 7 steps and target 4, the first runs fully (0 + 3 < 4). The second
    // runs 1/7 of the way, and then the loop stops.
    const std::int32_t c = SegmentSteps(i, shortest);
    // A segment with zero steps is skipped: cur, prev and start do not advance, so its vector is
    // not added to the path position.
    if (c > 0) {
      double frac = 1.0;
      if (done + c >= target) frac = static_cast<double>(target - done) / c;
      prev = cur;
      // cur is the vertex that ends segment i. next is the vertex after it, or cur itself at the
      // path's end.
      cur = start + path[static_cast<std::size_t>(i)];
      next = i + 1 < count ? cur + path[static_cast<std::size_t>(i + 1)] : cur;

      bool moves = true;
      LocalFrame3D f(cur, prev, next);
      Point3D b;
      if (f.IsValid()) {
        // A bend at cur: the bisector of the two legs.
        b = cur + (next - cur).Normalized() + (prev - cur).Normalized();
      } else if ((prev - cur).Length() > f.tolerance) {
        // A straight joint or the path's end: a plane square to the segment.
        const LocalFrame3D g(cur, prev - cur);
        // e and h are points one unit from cur along g's z axis (the segment line) and along its x
        // axis.
        const Point3D e = g.ToGlobal(Point3D(0, 0, 1));
        const Point3D h = g.ToGlobal(Point3D(1, 0, 0));
        f.SetFromThreePoints(cur, e, h);
        b = f.ToGlobal(Point3D(0, 1, 0));
      } else {
        moves = false;  // a zero segment
      }
      if (moves) {
        const Point3D z = f.ToGlobal(Point3D(0, 0, 1));
        f.SetFromThreePoints(cur, b, z);  // the mitre frame: its xy plane is the mitre plane
        Point3D l = f.ToLocal(p);
        // m is the previous vertex in the mitre frame, so it gives the segment's direction back
        // from the plane.
        const Point3D m = f.ToLocal(prev);
        // Slide p parallel to the segment onto the plane; a segment parallel
        // to the plane never meets it.
        if (f.IsValid() && std::fabs(m.z) > 1e-12 * m.Length()) {
          // Subtracting e m takes l to z = 0 along the segment. For example, m = (1, 0, 2) and l =
          // (3, 1, 4) give e = 2 and l = (1, 1, 0).
          const double e = l.z / m.z;
          l.x -= e * m.x;
          l.y -= e * m.y;
          l.z = 0.0;
          // A vertex without a triple scales by (1, 1, 1), which leaves the point where it is.
          const Point3D s =
              static_cast<std::size_t>(i) < scales.size() ? scales[static_cast<std::size_t>(i)] : Point3D(1, 1, 1);
          l.x *= s.x;
          l.y *= s.y;
          const Point3D q = f.ToGlobal(l);
          // frac is 1 for a fully run segment and a fraction for the last one reached. The moves
          // accumulate vertex by vertex.
          p = p + frac * (q - p);
        }
      }
    }
    done += c;
    // The vertex of the target segment is the last one applied.
    if (done >= target) break;
    if (c > 0) start = cur;
  }
}

Point3D ModPyramid::TransformPoint(const Point3D& p) {
  Point3D q = p;
  // x = 1 runs all steps and applies every reached vertex fully.
  Sweep(q, 1.0);
  return q;
}

Point3D ModPyramid::PointAtParameter(const Point3D& p, double x, ModModifiedObject* object, std::int32_t i,
                                     std::int32_t /*j*/, std::int32_t d) {
  if (d != 0) return p;
  ModLCS before;
  ModLCS* lcs = &before;
  auto* owner = dynamic_cast<ModObject*>(object);
  // For a later modification, the system comes from evaluating the modifications up to i - 1 at
  // the same x.
  if (i != 0) {
    ModModificationLCS(object, i - 1, x).Evaluate(before);
  } else if (owner && !owner->IsComposite()) {
    lcs = owner->definition->GetLCS();
  } else if (owner && owner->GetChildCount() > 0) {
    lcs = owner->GetChild(0)->GetOperationLCS(-1, -2);
  }
  // GetLCS or GetOperationLCS may answer null; the sweep then runs about Point3D() instead of the
  // system's origin.
  const Point3D o = lcs ? lcs->InverseTransformPoint(Point3D()) : Point3D();
  // The path starts at the system's origin, so the point is shifted there before the sweep and
  // shifted back after it.
  Point3D q = p - o;
  Sweep(q, x);
  return q + o;
}

std::vector<ModItem> ModPyramid::Save() {
  ModItemStream s;
  s.Begin(0);
  s.WriteInt(kind);
  s.AppendItems(ModModification::Save());
  // Each list is preceded by its count, which Load's readList reads first.
  s.WriteCount(static_cast<std::int32_t>(path.size()));
  for (const Point3D& v : path) s.WritePoint(v);
  s.WriteCount(static_cast<std::int32_t>(scales.size()));
  for (const Point3D& v : scales) s.WritePoint(v);
  return s.ToArray();
}

std::int32_t ModPyramid::Load(const ModItemSpan& items, std::int32_t start) {
  return LoadSweep(items, start, kind, [this](ModItemStream& s) {
    const auto readList = [&s](std::vector<Point3D>& list) {
      std::int32_t n = 0;
      s.ReadCount(n);
      // A count that the stream refuses leaves the list empty and reads no points.
      if (!s.CheckCount(n, 1)) return;
      list.resize(static_cast<std::size_t>(n));
      for (Point3D& v : list) s.ReadPoint(v);
    };
    std::vector<Point3D> readPath, readScales;
    readList(readPath);
    readList(readScales);
    return [this, p = std::move(readPath), q = std::move(readScales)] {
      path.insert(path.end(), p.begin(), p.end());
      scales.insert(scales.end(), q.begin(), q.end());
    };
  });
}

std::int32_t ModPyramid::CopyTo(Mod* target, std::int32_t flag) {
  auto* t = dynamic_cast<ModPyramid*>(target);
  if (!t || t == this) return 0;
  t->kind = kind;
  // Both lists are replaced whole, unlike Load, which appends.
  t->path = path;
  t->scales = scales;
  CopyModificationTo(*t, flag);
  return 1;
}

std::unique_ptr<Mod> ModPyramid::Clone(std::int32_t flag) {
  // A default pyramid has stepCount 0 until CopyTo passes the flag and the base fields through
  // CopyModificationTo.
  auto m = std::make_unique<ModPyramid>();
  CopyTo(m.get(), flag);
  return m;
}
