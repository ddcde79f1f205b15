// Relations of points, edges and contours to closed line-and-arc contours (the
// region-tree questions are answered in contour/Solver2dRegions.cpp).

#include <algorithm>
#include <cmath>

#include "geometry/Solver2d.h"

namespace {
// Tolerance of the ray-crossing count of a point test.
constexpr double kRayTolerance = 1e-7;
// Depth from which the bisection of an edge along the boundary stops (an edge
// split first at several contacts may pass it; it must still stop).
constexpr short kBisectStop = 5;
// Hard limit against endless splitting at contact points.
constexpr short kBisectLimit = 64;
// Splits one edge's bisection may make in all (each split makes two pieces,
// so a depth limit alone still allows 2^64 of them).
constexpr std::int32_t kBisectBudget = 1024;

// Combination of the codes of two halves of an edge.
std::int32_t CombineHalves(std::int32_t c1, std::int32_t c2) {
  if (c1 == 2 || c2 == 2) return 2;
  if (c1 == 5 && c2 == 5) return 5;
  if ((c1 == 0 || c1 == 5) && (c2 == 0 || c2 == 5)) return 0;
  if ((c1 == 0 && c2 == 4) || (c1 == 4 && c2 == 0)) return 2;
  return 4;  // one 4 and the other 4 or 5
}

// Shared tail of SegmentRelation and ArcRelation once the contact flags are known.
enum class EndsCase { Outside, Inside, Boundary };
EndsCase ClassifyEnds(std::int32_t sa, std::int32_t ea) {
  if ((sa == 1 && ea == 1) || (sa == 1 && ea == 2) || (sa == 2 && ea == 1)) return EndsCase::Outside;
  if ((sa == 0 && ea == 0) || (sa == 0 && ea == 2) || (sa == 2 && ea == 0)) return EndsCase::Inside;
  return EndsCase::Boundary;
}
}  // namespace

std::int32_t Solver2d::FindEdgeAtStartPoint(const LAContour& contour, const Point2D& p) const {
  for (std::size_t i = 0; i < contour.size(); ++i)
    if (PointsCoincide(contour[i].start, p)) return static_cast<std::int32_t>(i);
  return -1;
}

std::int32_t Solver2d::FindEdgeContainingPoint(const LAContour& contour, const Point2D& p) const {
  Arc2D arc;
  ImplicitSegment2D seg;
  for (std::size_t i = 0; i < contour.size(); ++i) {
    const bool on = contour.GetArc(i, arc) ? PointOnArc(arc, p) : (contour.GetSegment(i, seg) && PointOnSegment(seg, p));
    if (on) return static_cast<std::int32_t>(i);
  }
  return -1;
}

bool Solver2d::ContourVertexOnArc(const LAContour& contour, const Arc2D& arc, Point2D* out) const {
  for (const LAEdge& e : contour) {
    if (PointOnArc(arc, e.start)) {
      if (out) *out = e.start;
      return true;
    }
  }
  return false;
}

bool Solver2d::ContourVertexOnSegment(const LAContour& contour, const ImplicitSegment2D& seg, Point2D* out) const {
  for (const LAEdge& e : contour) {
    if (PointOnSegment(seg, e.start)) {
      if (out) *out = e.start;
      return true;
    }
  }
  return false;
}

namespace {

// The first meeting point of a curve with the contour's edges that is neither
// of the curve's ends: `meet(edgeArc, edgeSeg, isArc, pts)` intersects the
// curve with one edge.
template <class Meet>
bool FirstInteriorContact(const Solver2d& solver, const LAContour& contour, const Point2D& s,
                          const Point2D& e, Meet meet, Point2D* out) {
  std::vector<Point2D> pts;
  Arc2D edgeArc;
  ImplicitSegment2D edgeSeg;
  for (std::size_t i = 0; i < contour.size(); ++i) {
    if (contour.GetArc(i, edgeArc)) meet(&edgeArc, nullptr, pts);
    else if (contour.GetSegment(i, edgeSeg)) meet(nullptr, &edgeSeg, pts);
    for (const Point2D& q : pts) {
      if (!solver.PointsCoincide(q, s) && !solver.PointsCoincide(q, e)) {
        if (out) *out = q;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

bool Solver2d::ContourMeetsArcInterior(const LAContour& contour, const Arc2D& arc, Point2D* out) const {
  return FirstInteriorContact(
      *this, contour, arc.StartPoint(), arc.EndPoint(),
      [&](const Arc2D* edgeArc, const ImplicitSegment2D* edgeSeg, std::vector<Point2D>& pts) {
        if (edgeArc) IntersectArcs(arc, *edgeArc, pts);
        else IntersectArcSegment(arc, *edgeSeg, pts);
      },
      out);
}

bool Solver2d::ContourMeetsSegmentInterior(const LAContour& contour, const ImplicitSegment2D& seg,
                                           Point2D* out) const {
  return FirstInteriorContact(
      *this, contour, seg.Start(), seg.End(),
      [&](const Arc2D* edgeArc, const ImplicitSegment2D* edgeSeg, std::vector<Point2D>& pts) {
        if (edgeArc) IntersectArcSegment(*edgeArc, seg, pts);
        else IntersectSegments(*edgeSeg, seg, pts);
      },
      out);
}

Point2D Solver2d::OuterReferencePoint(const LAContour& contour) const {
  if (contour.empty()) return Point2D(-20.0, -20.0);
  double xmin = contour[0].start.x, ymin = contour[0].start.y, r = 0.0;
  for (const LAEdge& e : contour) {
    xmin = std::min(xmin, e.start.x);
    ymin = std::min(ymin, e.start.y);
    if (e.IsArc()) r = std::max(r, e.ArcRadius());
  }
  return Point2D(xmin - r - 20.0, ymin - r - 20.0);
}

std::int32_t Solver2d::PointInContour(const LAContour& contour, const Point2D& p) {
  if (contour.empty()) return 1;
  if (FindEdgeContainingPoint(contour, p) >= 0) return 2;
  Point2D target = OuterReferencePoint(contour);
  // The crossing count's tolerance, relative to the contour's extent when
  // that is below 1, so that a small contour is not counted with a tolerance
  // as large as its features.
  double x0 = contour[0].start.x, x1 = x0, y0 = contour[0].start.y, y1 = y0;
  for (const LAEdge& e : contour) {
    const double r = e.IsArc() ? e.ArcRadius() : 0.0;
    const Point2D c = e.IsArc() ? e.centre : e.start;
    x0 = std::min({x0, e.start.x, c.x - r});
    x1 = std::max({x1, e.start.x, c.x + r});
    y0 = std::min({y0, e.start.y, c.y - r});
    y1 = std::max({y1, e.start.y, c.y + r});
  }
  const double extent = std::max(x1 - x0, y1 - y0);
  const double rayTolerance = extent < 1.0 ? kRayTolerance * extent : kRayTolerance;
  std::vector<Point2D> pts;
  Arc2D edgeArc;
  ImplicitSegment2D edgeSeg;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const ImplicitSegment2D ray(p, target);
    if (ContourVertexOnSegment(contour, ray)) {
      target.x -= 10.0;
      continue;
    }
    std::int32_t count = 0;
    {
      Solver2dToleranceScope scope(*this, rayTolerance);
      for (std::size_t i = 0; i < contour.size(); ++i) {
        if (contour.GetArc(i, edgeArc)) {
          std::int32_t crossing = 0;
          const std::int32_t n = IntersectArcSegment(edgeArc, ray, pts, &crossing);
          count += n;
          if (n > 0 && crossing == 0) ++count;  // a touch counts twice
        } else if (contour.GetSegment(i, edgeSeg)) {
          count += IntersectSegments(edgeSeg, ray, pts);
        }
      }
    }
    return count % 2 == 1 ? 0 : 1;
  }
  return 1;
}

std::int32_t Solver2d::SegmentRelation(const LAContour& a, const ImplicitSegment2D& seg) {
  const std::int32_t sa = PointInContour(a, seg.Start());
  const std::int32_t ea = PointInContour(a, seg.End());
  if ((sa == 0 && ea == 1) || (sa == 1 && ea == 0)) return 2;
  bool crossing = false, contact = false;
  std::vector<Point2D> pts;
  Arc2D edgeArc;
  ImplicitSegment2D g;
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::int32_t flag = 0, n = 0;
    if (a.GetArc(i, edgeArc)) {
      n = IntersectArcSegment(edgeArc, seg, pts, &flag);
    } else if (a.GetSegment(i, g)) {
      const bool same = (g.Start().x == seg.Start().x && g.Start().y == seg.Start().y && g.End().x == seg.End().x &&
                         g.End().y == seg.End().y) ||
                        (g.Start().x == seg.End().x && g.Start().y == seg.End().y && g.End().x == seg.Start().x &&
                         g.End().y == seg.Start().y);
      if (same) return 5;
      n = IntersectSegments(g, seg, pts, &flag);
    }
    if (flag) crossing = true;
    else if (n > 0) contact = true;
  }
  if (crossing) return 2;
  // Without contact the ends decide. A contact (at a vertex of A, or a touch)
  // may be where the edge passes between inside and outside without crossing
  // an edge's interior, so the pieces between the contacts decide then.
  switch (ClassifyEnds(sa, ea)) {
    case EndsCase::Outside: return contact ? SegmentBisectRelation(a, seg, 0) : 1;
    case EndsCase::Inside: return contact ? SegmentBisectRelation(a, seg, 0) : 0;
    case EndsCase::Boundary: break;
  }
  return SegmentBisectRelation(a, seg, 0);
}

std::int32_t Solver2d::ArcRelation(const LAContour& a, const Arc2D& arc) {
  const std::int32_t sa = PointInContour(a, arc.StartPoint());
  const std::int32_t ea = PointInContour(a, arc.EndPoint());
  if ((sa == 0 && ea == 1) || (sa == 1 && ea == 0)) return 2;
  bool crossing = false, contact = false;
  std::vector<Point2D> pts;
  Arc2D edgeArc;
  ImplicitSegment2D g;
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::int32_t flag = 0, n = 0;
    if (a.GetArc(i, edgeArc)) n = IntersectArcs(edgeArc, arc, pts, &flag);
    else if (a.GetSegment(i, g)) n = IntersectArcSegment(arc, g, pts, &flag);
    if (flag) crossing = true;
    else if (n > 0) contact = true;
  }
  if (crossing) return 2;
  switch (ClassifyEnds(sa, ea)) {  // as for a segment
    case EndsCase::Outside: return contact ? ArcBisectRelation(a, arc, 0) : 1;
    case EndsCase::Inside: return contact ? ArcBisectRelation(a, arc, 0) : 0;
    case EndsCase::Boundary: break;
  }
  return ArcBisectRelation(a, arc, 0);
}

std::int32_t Solver2d::SegmentBisectRelation(const LAContour& a, const ImplicitSegment2D& seg, short depth,
                                             std::int32_t* budget) {
  std::int32_t own = kBisectBudget;
  if (budget == nullptr) budget = &own;
  ++depth;
  const bool spend = (*budget)-- > 0;
  Point2D x;
  bool split = spend && depth < kBisectLimit && ContourMeetsSegmentInterior(a, seg, &x);
  if (!split) {
    const Point2D m = SegmentMidPoint(seg);
    const std::int32_t code = PointInContour(a, m);
    if (code == 1) return 4;
    if (code == 0) return 0;
    if (!spend || depth >= kBisectStop || (seg.End() - seg.Start()).Length() < 10.0 * tol_) return 5;
    x = m;
  }
  std::vector<ImplicitSegment2D> halves;
  if (SplitSegmentAtPoint(seg, x, halves) != 2) {
    // The split point did not fall inside the segment: classify by the middle.
    const std::int32_t code = PointInContour(a, SegmentMidPoint(seg));
    return code == 1 ? 4 : (code == 0 ? 0 : 5);
  }
  const std::int32_t c1 = SegmentBisectRelation(a, halves[0], depth, budget);
  const std::int32_t c2 = SegmentBisectRelation(a, halves[1], depth, budget);
  return CombineHalves(c1, c2);
}

std::int32_t Solver2d::ArcBisectRelation(const LAContour& a, const Arc2D& arc, short depth, std::int32_t* budget) {
  std::int32_t own = kBisectBudget;
  if (budget == nullptr) budget = &own;
  ++depth;
  const bool spend = (*budget)-- > 0;
  Point2D x;
  bool split = spend && depth < kBisectLimit && ContourMeetsArcInterior(a, arc, &x);
  if (!split) {
    const Point2D m = ArcMidPoint(arc);
    const std::int32_t code = PointInContour(a, m);
    if (code == 1) return 4;
    if (code == 0) return 0;
    if (!spend || depth >= kBisectStop || (arc.EndPoint() - arc.StartPoint()).Length() < 10.0 * tol_)
      return 5;
    x = m;
  }
  std::vector<Arc2D> halves;
  if (SplitArcAtPoint(arc, x, halves) != 2) {
    const std::int32_t code = PointInContour(a, ArcMidPoint(arc));
    return code == 1 ? 4 : (code == 0 ? 0 : 5);
  }
  const std::int32_t c1 = ArcBisectRelation(a, halves[0], depth, budget);
  const std::int32_t c2 = ArcBisectRelation(a, halves[1], depth, budget);
  return CombineHalves(c1, c2);
}

std::int32_t Solver2d::ContourEdgesRelation(const LAContour& a, const LAContour& b) {
  bool outside = false, inside = false, on = false, crossing = false;
  Arc2D arc;
  ImplicitSegment2D seg;
  for (std::size_t i = 0; i < b.size(); ++i) {
    // An edge no longer than tol (such as the zero-length closing edge of a
    // contour built from a model contour) is a point, not boundary: it would
    // read as "on" wherever it touches A.
    std::int32_t code = -1;
    if (b.GetArc(i, arc)) {
      if (!(std::fabs(arc.sweep) * arc.radius > tol_)) continue;
      code = ArcRelation(a, arc);
    } else if (b.GetSegment(i, seg)) {
      if (PointsCoincide(seg.Start(), seg.End())) continue;
      code = SegmentRelation(a, seg);
    }
    if (code == 1 || code == 4) outside = true;
    else if (code == 0) inside = true;
    else if (code == 5) on = true;
    else if (code == 2) crossing = true;
  }
  if (crossing) return 2;
  if (inside && outside) return 2;
  if (!outside && (inside || on)) return 0;
  if (outside && !on) return 1;
  if (outside && on) return 5;
  return 3;
}

std::int32_t Solver2d::ContourRelation(const LAContour& a, const LAContour& b) {
  const std::int32_t r = ContourEdgesRelation(a, b);
  if (r != 1 && r != 5) return r;
  // B lies outside A, touching it or not; A's edges against B decide whether B
  // surrounds A. A lying outside B on part of its boundary is not inside it,
  // and A inside B with part of its boundary on B's is not outside it.
  const std::int32_t back = ContourEdgesRelation(b, a);
  if (r == 1) return back == 1 ? 3 : (back == 5 ? 5 : 1);
  return back == 0 ? 1 : 5;
}

bool Solver2d::SegmentOnContourEdge(const LAContour& contour, const ImplicitSegment2D& seg) const {
  ImplicitSegment2D g;
  for (std::size_t i = 0; i < contour.size(); ++i)
    if (contour.GetSegment(i, g) && SegmentLiesOnSegment(g, seg)) return true;
  return false;
}

bool Solver2d::ArcOnContourEdge(const LAContour& contour, const Arc2D& arc) const {
  Arc2D e;
  for (std::size_t i = 0; i < contour.size(); ++i)
    if (contour.GetArc(i, e) && ArcLiesOnArc(e, arc)) return true;
  return false;
}
