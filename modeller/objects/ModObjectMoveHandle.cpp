// Moving handles so that a shape stays what it is.
#include <cmath>

#include "geometry/FrameTransform3D.h"
#include "geometry/GeomTolerance.h"
#include "geometry/LocalFrame3D.h"
#include "modeller/kernel/CircleThroughThreePoints.h"
#include "modeller/kernel/DefCircle.h"
#include "modeller/kernel/DefContour.h"
#include "modeller/kernel/DefPolyLine.h"
#include "modeller/kernel/LcsFitting.h"
#include "modeller/objects/ModObject.h"

namespace {

// The segment points and then the arc through points of a contour or
// polyline definition of more than three segments; empty otherwise.
std::vector<Point3D*> ChainPoints(ModObjectDef* definition) {
  const ModSegmentList* segments = nullptr;
  if (auto* c = dynamic_cast<DefContour*>(definition)) segments = &c->segments;
  else if (auto* p = dynamic_cast<DefPolyLine*>(definition)) segments = &p->segments;
  std::vector<Point3D*> points;
  // With three or fewer segments, or a definition that is neither a contour nor a polyline, the
  // list is empty; FitPlanarLcs and LevelManySegmentOutline both take that as no chain to work on.
  if (!segments || segments->size() <= 3) return points;
  // The pointers address the definition's own points, so writing through them, as
  // LevelManySegmentOutline does, edits the shape itself.
  for (const auto& s : segments->segments) points.push_back(&s->point);
  for (const auto& s : segments->segments)
    if (auto* arc = dynamic_cast<ModSegmentArc*>(s.get())) points.push_back(&arc->through);
  return points;
}

std::vector<Point3D> Values(const std::vector<Point3D*>& points) {
  std::vector<Point3D> v;
  v.reserve(points.size());
  // A snapshot: later writes through the pointers do not change these values.
  for (const Point3D* p : points) v.push_back(*p);
  return v;
}

// Every point within 1000 times the geometric tolerance of the system's xy
// plane.
bool InPlaneOf(const std::vector<Point3D>& points, ModLCS& l) {
  // With a tolerance of 1e-6, for example, a point may lie up to 0.001 off the plane.
  const double limit = 1000.0 * GetGeomTolerance();
  for (const Point3D& p : points)
    if (!(std::fabs(l.TransformPoint(p).z) <= limit)) return false;
  return true;
}

// Whether any two of the four points are closer than the tolerance.
bool AnyTwoCoincide(const Point3D& a, const Point3D& b, const Point3D& c, const Point3D& e) {
  const double tol = GetGeomTolerance();
  const Point3D* p[4] = {&a, &b, &c, &e};
  for (int m = 0; m < 4; ++m)
    for (int n = m + 1; n < 4; ++n)
      if ((*p[m] - *p[n]).Length() < tol) return true;
  return false;
}

// The horizontal part of v is below the tolerance.
bool IsVertical(const Point3D& v) { return std::hypot(v.x, v.y) < GetGeomTolerance(); }

// v scaled to length x; v when it has no direction.
Point3D ScaledTo(const Point3D& v, double x) {
  const double l = v.Length();
  // Example: v = (3, 4, 0) and x = 10 give (6, 8, 0); a negative x reverses the direction, and a
  // zero v stays zero.
  return l > 0.0 ? v * (x / l) : v;
}

}  // namespace

// ---- Parallelogram moves ----

std::int32_t ModObject::MoveParallelogramCorner(Point3D& a, Point3D& b, Point3D& c, Point3D& e, const Point3D& d) {
  FrameTransform3D f;
  f.SetFromTwoAxes(a, b - a, e - a, true);
  if (!f.IsValid()) return 0;
  // n is the moved corner's new place; its local z is d's part off the plane, kept as zs so that
  // the other three corners are lifted alike.
  const Point3D n = a + d;
  const Point3D nl = f.ToLocal(n);
  const Point3D zs = f.ToGlobal(Point3D(0, 0, nl.z)) - a;
  Point3D bl = f.ToLocal(b), el = f.ToLocal(e);
  // b keeps its local x and takes n's y, e keeps its y and takes n's x, so both edges at the moved
  // corner keep their local directions. With the frame on the world axes, a = (0, 0, 0), b = (4,
  // 0, 0), c = (4, 3, 0), e = (0, 3, 0) and d = (1, 1, 2) give b = (4, 1, 2), e = (1, 3, 2), c =
  // (4, 3, 2).
  bl.y = nl.y;
  el.x = nl.x;
  const Point3D b2 = f.ToGlobal(bl) + zs, e2 = f.ToGlobal(el) + zs, c2 = c + zs;
  // A move that would make two corners meet is refused with 0, and all four corners stay as they
  // were.
  if (AnyTwoCoincide(n, b2, c2, e2)) return 0;
  a = n;
  b = b2;
  c = c2;
  e = e2;
  SetTranslation(zs);
  return 1;
}

std::int32_t ModObject::MoveParallelogramEdge(Point3D& a, Point3D& b, Point3D& c, Point3D& e, const Point3D& d) {
  FrameTransform3D f;
  f.SetFromTwoAxes(a, b - a, e - a, true);
  if (!f.IsValid()) return 0;
  const Point3D nl = f.ToLocal(a + d);
  const Point3D zs = f.ToGlobal(Point3D(0, 0, nl.z)) - a;
  const Point3D xs = f.ToGlobal(Point3D(nl.x, 0, 0)) - a;
  const Point3D w = f.ToGlobal(Point3D(nl.x, nl.y, 0)) - a;  // the in-plane part of d
  // a and b, the ends of the dragged edge, take all of d; c and e take only its local x and
  // off-plane parts. For the rectangle above, d = (1, 2, 0) gives a = (1, 2), b = (5, 2), c = (5,
  // 3), e = (1, 3), while d = (0, 3, 0) would put a on e and is refused.
  const Point3D a2 = a + w + zs, b2 = b + w + zs, c2 = c + zs + xs, e2 = e + zs + xs;
  if (AnyTwoCoincide(a2, b2, c2, e2)) return 0;
  a = a2;
  b = b2;
  c = c2;
  e = e2;
  SetTranslation(zs + xs);
  return 1;
}

// ---- The planar frame ----

std::int32_t ModObject::FitPlanarLcs(ModLCS& lcs) {
  const std::vector<Point3D> points = Values(ChainPoints(definition.get()));
  if (points.empty()) return 0;
  ModLCS fit;
  // A failed fit, a plane that is not upright or a point off the plane returns 0 and leaves lcs
  // untouched.
  if (!FitLcsToFirstPoints(points, &fit)) return 0;
  const Point3D o = fit.InverseTransformPoint(Point3D());
  const Point3D z = fit.InverseTransformPoint(Point3D(0, 0, 1));
  // o and z are the fitted origin and unit z point in world coordinates; equal heights within 1e-4
  // mean the fitted normal is horizontal, so the plane stands upright.
  if (!(std::fabs(o.z - z.z) < 1e-4) || !InPlaneOf(points, fit)) return 0;
  // x along the wall, y up, z along the wall's normal.
  const Point3D up = o + Point3D(0, 0, 1);
  const LocalFrame3D f(o, up, z);
  const Point3D along = f.ToGlobal(Point3D(0, 0, 1));
  lcs.SetRotation(o, along, up);
  // The result holds only the rotation at o, with no translation and unit scale.
  lcs.translate.vector = Point3D();
  lcs.scale.centre = Point3D();
  lcs.scale.SetFactors(Point3D(1, 1, 1));
  return 1;
}

// ---- MoveHandle ----

bool ModObject::MoveHandle(std::int32_t i, const Point3D& d) {
  // The edge list is built on first use; MoveInPlanarFrame reads it to map midpoint handles to
  // their edge ends.
  if (M_ObjEditable::edges.empty()) BuildEdgeList();
  ModLCS l;
  PointCursor hc(i);
  // h is null when index i names no point, as for an edge midpoint.
  Point3D* h = NextPoint(hc);
  bool fitted = false, tried = false;
  const bool parallelogram = shapeKind == ModShapeKind::Parallelogram && IsParallelogram() == 1;
  const bool box = shapeKind == ModShapeKind::Box && IsBox() == 1;
  if (!h && !parallelogram && !box) {
    fitted = FitPlanarLcs(l) == 1;
    tried = true;
    // Such a handle can only be moved in a planar frame; when none fits, the base class moves it
    // with d doubled.
    if (!fitted) return M_ObjEditable::MoveHandle(i, 2.0 * d);
  }
  bool moved = false;
  if (definition) {
    // The shape's own rule comes first, then the upright planar frame, then levelling of a long
    // chain, with a plain shift of the handle as the last resort.
    moved = MoveByShapeRule(i, h, d);
    if (!moved) {
      if (!tried) fitted = FitPlanarLcs(l) == 1;
      if (fitted) moved = MoveInPlanarFrame(i, h, d, l);
    }
    // Levelling reports no move, so the handle is still shifted by d below, as its own loop
    // expects.
    if (!moved && h) LevelManySegmentOutline(h, d);
  }
  if (!moved && h) *h += d;
  // Every call rebuilds and discretizes, and true is returned even when nothing moved.
  Rebuild();
  Discretize();
  return true;
}

bool ModObject::MoveByShapeRule(std::int32_t i, Point3D* h, const Point3D& d) {
  const double tol = GetGeomTolerance();

  if (auto* circle = dynamic_cast<DefCircle*>(definition.get())) {
    Point3D* p[3] = {&circle->p1, &circle->p2, &circle->p3};
    // Indices 0 to 2 are the three defining points; a target within 1e-4 radius of the centre
    // changes nothing but still counts as handled.
    if (i >= 0 && i < 3 && h) {
      const Point3D c = CircleCentreThroughThreePoints(*p[0], *p[1], *p[2]);
      const double r0 = (*p[0] - c).Length();
      const Point3D target = *h + d;
      if ((target - c).Length() > 1e-4 * r0) {
        if (r0 >= tol) {
          // Through the target's projection, lifted by its offset from the plane.
          const LocalFrame3D f(c, *p[0], *p[1]);
          const Point3D tl = f.ToLocal(target);
          const Point3D q = f.ToGlobal(Point3D(0, 0, tl.z)) - c;
          const double r = std::hypot(tl.x, tl.y);
          // Each point keeps its direction from the centre, is scaled to the target's in-plane
          // distance and is lifted by q: r0 = 2 and a local target (3, 4, 1) give r = 5, so each
          // point ends 2.5 times as far out and 1 along the normal.
          for (Point3D* pk : p) *pk = c + (*pk - c) * (r / r0) + q;
          SetTranslation(q);
        } else {
          // A circle of no size opens in the plane that d spans.
          const bool ax = std::fabs(d.x) < tol, ay = std::fabs(d.y) < tol, az = std::fabs(d.z) < tol;
          // Each branch sets the points a quarter turn apart in the plane of d's clear components:
          // d = (0, 3, 4) gives c + (0, 3, 4), c + (0, -4, 3), c + (0, -3, -4). With x and y both
          // clear, z is dropped; with two or more components below the tolerance the circle stays
          // a point.
          if (ax && !ay && !az) {
            *p[0] = c + Point3D(0, d.y, d.z);
            *p[1] = c + Point3D(0, -d.z, d.y);
            *p[2] = c + Point3D(0, -d.y, -d.z);
          } else if (ay && !ax && !az) {
            *p[0] = c + Point3D(d.x, 0, d.z);
            *p[1] = c + Point3D(-d.z, 0, d.x);
            *p[2] = c + Point3D(-d.x, 0, -d.z);
          } else if (!ax && !ay) {
            *p[0] = c + Point3D(d.x, d.y, 0);
            *p[1] = c + Point3D(-d.y, d.x, 0);
            *p[2] = c + Point3D(-d.x, -d.y, 0);
          } else {
            *p[0] = *p[1] = *p[2] = c;
          }
        }
      }
      return true;
    }
    if (i == 3) {
      for (Point3D* pk : p) *pk += d;
      SetTranslation(d);
      return true;
    }
  }

  // Handle 0 moves the arc start, 1 the second point, 2 both with the through point, 3 the through
  // point alone; the third point is then set to the centre of the circle through all three.
  if (ShapeInForce(ModShapeKind::Sector) && i >= 0 && i < 4) {
    auto* def = static_cast<DefContour*>(definition.get());
    auto* arc = static_cast<ModSegmentArc*>(def->segments[0]);
    Point3D a = arc->point, b = def->segments[1]->point, t = arc->through;
    {
      const EditScope edit(*this, 0);
      if (i == 0 || i == 2) a += d;
      if (i == 1 || i == 2) b += d;
      if (i == 2 || i == 3) t += d;
    }
    arc->point = a;
    def->segments[1]->point = b;
    arc->through = t;
    def->segments[2]->point = CircleCentreThroughThreePoints(a, b, t);
    return true;
  }

  if (ShapeInForce(ModShapeKind::Cylinder) && i >= 4) {
    ModExtrusion* e = FirstExtrusion();
    const bool vertical = IsVertical(e->direction);
    const EditScope edit(*this, 0);
    // Uprightness is judged before d is added; handles from 7 on tilt the direction freely.
    e->direction += d;
    if (i < 7 && vertical) e->direction.x = e->direction.y = 0.0;  // upright: only the height changes
    return true;
  }

  if (ShapeInForce(ModShapeKind::Sphere)) {
    auto* def = static_cast<DefContour*>(definition.get());
    auto* arc = static_cast<ModSegmentArc*>(def->segments[1]);
    if (i == 3) {
      for (const auto& s : def->segments.segments) s->point += d;
      arc->through += d;
      return true;
    }
    if (!h) return false;
    const Point3D a = def->segments[0]->point, b = def->segments[1]->point;
    // The radius is the target's distance from the midpoint of the first two points: with them at
    // (0, 0, -2) and (0, 0, 2), a target (3, 0, 4) gives 5.
    ResizeSphere((*h + d - (a + (b - a) * 0.5)).Length());
    return true;
  }

  if (ShapeInForce(ModShapeKind::Frustum) && i >= 4 && h) {
    ModExtrusion* e = FirstExtrusion();
    ModScale* scale = FrustumScale();
    const bool vertical = IsVertical(e->direction);
    const Point3D p = *definition->GetHandle(i - 4);
    const Point3D c = *definition->GetHandle(3);
    const Point3D hc = *h;
    double sx = 0.0, ratio = 0.0;
    {
      const EditScope edit(*this, vertical ? 0 : 1);
      sx = scale->GetFactors().x;
      Point3D t = e->direction;
      // A top factor near zero marks a cone; its handles, and handle 7, move the extrusion tip by
      // d instead.
      if (i < 7 && std::fabs(sx) > 1e-6) {
        // A rim handle: the height follows the handle, the top radius its
        // distance from the new top centre.
        ModLCS* base = definition->GetLCS();
        const double hz = base->TransformPoint(hc).z;
        const double dz = base->TransformPoint(d).z;
        // The direction grows by the ratio of new to old handle height: hz = 2 and dz = 1 make it
        // 1.5 times as long; a handle at height zero leaves it unchanged.
        if (std::fabs(hz) > 1e-6) t = t * ((hz + dz) / hz);
        const double r1 = (hc + d - (c + t)).Length();
        const double r0 = (p - c).Length();
        if (r0 > tol) ratio = r1 / r0;
      } else {
        t += d;  // the top centre, or a cone's apex
      }
      e->direction = t;
    }
    // An upright extrusion stays upright for handles up to 7, and for handle 4 of a cone.
    if ((i <= 7 && vertical && std::fabs(sx) > 1e-6) || (i == 4 && vertical && std::fabs(sx) < 1e-6))
      e->direction.x = e->direction.y = 0.0;
    // Only x and y take the ratio, so the top scales within its plane; a ratio not above 1e-6
    // leaves the factors alone.
    if (i < 7 && std::fabs(sx) > 1e-6 && ratio > 1e-6) {
      const Point3D f = scale->GetFactors();
      scale->SetFactors(Point3D(ratio, ratio, f.z));
    }
    scale->centre = Point3D();
    return true;
  }

  const bool parallelogram = ShapeInForce(ModShapeKind::Parallelogram);
  const bool box = !parallelogram && ShapeInForce(ModShapeKind::Box);
  if (parallelogram || box) {
    const std::array<Point3D*, 4> p = ContourCorners();
    if (i >= 0 && i <= 7) {
      // Handles 0 to 3 are corners, 4 to 7 edges; the corner list is rotated so that corner k
      // comes first, as both move functions expect.
      const std::size_t k = static_cast<std::size_t>(i % 4);
      {
        const EditScope edit(*this, 0);
        if (i < 4) MoveParallelogramCorner(*p[k], *p[(k + 1) % 4], *p[(k + 2) % 4], *p[(k + 3) % 4], d);
        else MoveParallelogramEdge(*p[k], *p[(k + 1) % 4], *p[(k + 2) % 4], *p[(k + 3) % 4], d);
      }
      // True only when SameLength holds for both rotations; on false the corners stay moved, and
      // MoveHandle goes on to its other rules.
      return SameLength(*p[0], *p[1], *p[2], *p[3]) && SameLength(*p[1], *p[2], *p[3], *p[0]);
    }
    if (parallelogram && i == 8) {
      for (Point3D* q : p) *q += d;
      SetTranslation(d);
      return true;
    }
    // Box handles 8 to 11 and those from 13 on change the extrusion; 12 shifts the base corners
    // without a translation.
    if (box && i > 7 && i != 12) {
      ModExtrusion* e = FirstExtrusion();
      const bool vertical = IsVertical(e->direction);
      const EditScope edit(*this, 0);
      e->direction += d;
      if (vertical && i < 12) e->direction.x = e->direction.y = 0.0;  // a top corner changes the height only
      return true;
    }
    if (box && i == 12) {
      for (Point3D* q : p) *q += d;
      return true;
    }
  }
  return false;
}

void ModObject::ResizeSphere(double r) {
  auto* def = static_cast<DefContour*>(definition.get());
  const Point3D a = def->segments[0]->point, b = def->segments[1]->point;
  const Point3D m = a + (b - a) * 0.5;
  const double tol = GetGeomTolerance();
  // A radius within the tolerance leaves the points alone, and a point already on m is skipped for
  // lack of a direction; the lathe axis is set either way.
  if (r > tol) {
    for (std::int32_t k = 0; k < 3; ++k) {
      Point3D* p = definition->GetPoint(k);
      if (!p) continue;
      const Point3D w = *p - m;
      if (w.Length() > tol) *p = m + w * (r / w.Length());
    }
  }
  const EditScope edit(*this, 0);
  if (auto* lathe = dynamic_cast<ModLathe*>(modifications.GetMember(0))) {
    lathe->axisStart = a;
    lathe->axisEnd = b;
  }
}

bool ModObject::MoveInPlanarFrame(std::int32_t i, Point3D* h, const Point3D& d, ModLCS& l) {
  const double tol = GetGeomTolerance();
  const Point3D o = l.InverseTransformPoint(Point3D());
  const Point3D dl = l.TransformPoint(o + d);  // d in the frame
  // Every handle takes zShift, so the outline stays in a plane parallel to the old one.
  const Point3D zShift = l.InverseTransformPoint(Point3D(0, 0, dl.z)) - o;
  // Moves every handle by the rule, in the frame.
  const auto moveHandles = [&](auto&& rule) {
    for (std::int32_t k = 0;; ++k) {
      PointCursor c(k);
      Point3D* hk = NextPoint(c);
      if (!hk) break;
      Point3D q = l.TransformPoint(*hk);
      rule(k, q);
      q.z += dl.z;
      *hk = l.InverseTransformPoint(q);
    }
  };
  if (h) {
    const double x0 = l.TransformPoint(*h).x;
    moveHandles([&](std::int32_t k, Point3D& q) {
      // Handles at the dragged handle's frame x move sideways with it, which keeps upright edges
      // through it upright; only handle i changes height.
      if (std::fabs(q.x - x0) < tol) q.x += dl.x;
      if (k == i) q.y += dl.y;
    });
    SetTranslation(zShift);
    return true;
  }
  // An edge midpoint: the edge's ends and the handles beside them move.
  PointCursor sc(i);
  NextSelectPoint(sc);
  const std::int32_t e = i - firstMidpoint;
  // Midpoint handles start at firstMidpoint, one for each edge in list order; an index outside
  // that range moves nothing.
  if (firstMidpoint < 0 || e < 0 || e >= static_cast<std::int32_t>(M_ObjEditable::edges.size())) return false;
  const M_ObjEditEdge edge = M_ObjEditable::edges[static_cast<std::size_t>(e)];
  PointCursor ca(edge.first), cb(edge.second);
  const Point3D* ha = NextPoint(ca);
  const Point3D* hb = NextPoint(cb);
  if (!ha || !hb) return false;
  const double xa = l.TransformPoint(*ha).x, xb = l.TransformPoint(*hb).x;
  // An upright edge moves only sideways, taking each handle at its x; any other edge moves handles
  // at both ends' x sideways, and its two ends also by dl.y.
  const bool sameX = std::fabs(xa - xb) < tol;
  moveHandles([&](std::int32_t k, Point3D& q) {
    const bool atA = std::fabs(q.x - xa) < tol, atB = std::fabs(q.x - xb) < tol;
    if (atA || (!sameX && atB)) q.x += dl.x;
    if (!sameX && (k == edge.first || k == edge.second)) q.y += dl.y;
  });
  if (ShapeInForce(ModShapeKind::UprightQuad) && (i == 4 || i == 6))
    SetTranslation(zShift + (l.InverseTransformPoint(Point3D(dl.x, 0, 0)) - o));
  else SetTranslation(zShift);
  return true;
}

void ModObject::LevelManySegmentOutline(Point3D* h, const Point3D& d) {
  const std::vector<Point3D*> pointers = ChainPoints(definition.get());
  const std::vector<Point3D> points = Values(pointers);
  bool onChain = false;
  for (const Point3D& p : points)
    if ((p - *h).Length() <= 1e-8) onChain = true;
  if (!onChain) return;
  ModLCS l2;
  if (!FitLcsToFirstPoints(points, &l2) || !InPlaneOf(points, l2)) return;
  const Point3D o = l2.InverseTransformPoint(Point3D());
  const double zl = l2.TransformPoint(o + d).z;
  const Point3D zv = l2.InverseTransformPoint(Point3D(0, 0, zl)) - o;
  // Setting z rather than adding to it also drops the small offsets that InPlaneOf allowed; a
  // normal part within 1e-4 moves no point, though the translation is still set.
  if (std::fabs(zl) > 1e-4) {
    // Every other point takes the new plane height; the handle itself moves
    // by d afterwards.
    for (Point3D* p : pointers) {
      if ((*p - *h).Length() <= 1e-8) continue;
      Point3D q = l2.TransformPoint(*p);
      q.z = zl;
      *p = l2.InverseTransformPoint(q);
    }
  }
  SetTranslation(zv);
}

// ---- MoveHandleBy ----

bool ModObject::MoveHandleBy(std::int32_t i, double x) {
  const double tol = GetGeomTolerance();
  PointCursor hc(i);
  // Refused when handle i has no point, x is within the tolerance or there is no definition.
  if (!NextPoint(hc) || !(std::fabs(x) > tol) || !definition) return false;
  const auto handle = [this](std::int32_t k) {
    PointCursor c(k);
    const Point3D* p = NextPoint(c);
    return p ? *p : Point3D();
  };

  const bool cylinder = ShapeInForce(ModShapeKind::Cylinder);
  if (auto* circle = dynamic_cast<DefCircle*>(definition.get())) {
    if (i < 4 || (cylinder && i <= 6)) {
      const Point3D c = CircleCentreThroughThreePoints(circle->p1, circle->p2, circle->p3);
      const Point3D u = ScaledTo(circle->p1 - c, x);
      // Handle 0 is sent to c + u, at distance |x| from the centre along p1's direction, and the
      // circle rule rescales all three points to that distance.
      return MoveHandle(0, (c + u) - handle(0));
    }
  }
  if (cylinder && i == 7) {
    ModExtrusion* e = FirstExtrusion();
    e->direction = ScaledTo(e->direction, x);
    return true;
  }
  if (ShapeInForce(ModShapeKind::Sphere)) {
    // A value not above the tolerance, a negative one for instance, returns true with no change.
    if (x > tol) ResizeSphere(x);
    return true;
  }
  if (ShapeInForce(ModShapeKind::Frustum) && i >= 4 && i <= 7) {
    auto* circle = static_cast<DefCircle*>(definition.get());
    ModScale* scale = FrustumScale();
    const double r = CircleRadiusThroughThreePoints(circle->p1, circle->p2, circle->p3);
    const Point3D f = scale->GetFactors();
    // A top that has not collapsed gets factors x / r, so its radius becomes x; handle 7, or any
    // handle of a cone, sets the height to x instead.
    if (std::fabs(f.x) > 1e-6 && i != 7) {
      scale->SetFactors(Point3D(x / r, x / r, f.z));  // a factor that is not finite is refused
      return true;
    }
    ModExtrusion* e = FirstExtrusion();
    e->direction = ScaledTo(e->direction, x);
    return true;
  }
  const bool box = ShapeInForce(ModShapeKind::Box);
  if (box || ShapeInForce(ModShapeKind::Parallelogram)) {
    if (i >= 0 && i <= 3) {
      const Point3D p = handle(i);
      // Corners 0 and 2 are measured from handle 1, corners 1 and 3 from handle 0.
      const Point3D q = handle(i == 0 ? 1 : i == 1 ? 0 : i == 2 ? 1 : 0);
      const Point3D w = p - q;
      const double l = w.Length();
      if (!(l > tol)) return false;  // coinciding corners give no side direction
      // p moves along the line from q until the side is x long: p = (4, 0, 0), q at the origin and
      // x = 6 give d = (2, 0, 0).
      return MoveHandle(i, w * (x / l) - w);
    }
    if (box && i > 7) {
      ModExtrusion* e = FirstExtrusion();
      e->direction = ScaledTo(e->direction, x);
      return true;
    }
  }
  return false;
}
