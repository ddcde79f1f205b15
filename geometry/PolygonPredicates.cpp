/*
 * Implements the region predicates on closed polygons and node lists; each node-list routine first
 * turns its list into a polygon of the positive nodes and then calls the matching polygon routine.
 * The core is IntersectSegmentEdges: it finds the highest contact kind of a segment with the
 * edges, counts proper crossings, and cuts the segment into inside or outside pieces. PointInEdges
 * calls it to cast parity rays, and it calls PointInPolygon2D back to test the middle of each
 * piece. Each query has a plain form over every edge and a form through a PolygonEdgeIndex that
 * visits only nearby edges, in the same ascending order. The global tolerance is read on every
 * call.
 */
#include "geometry/PolygonPredicates.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "geometry/GeomTolerance.h"
#include "geometry/ImplicitLine2D.h"
#include "geometry/LocalFrame3D.h"
#include "geometry/PointPredicates.h"
#include "geometry/Polygon2D.h"

namespace {
// With no coordinate callback, every node answers the origin.
Point2D NodePoint(NodeCoordinatesFn coords, std::int32_t node) {
  double x = 0.0, y = 0.0;
  if (coords != nullptr) coords(node, &x, &y);
  return {x, y};
}

std::vector<Point3D> ToPolygon(const std::int32_t* list, NodeCoordinatesFn coords) {
  std::vector<Point3D> poly;
  NodeListToPolygon(list, poly, coords);
  return poly;
}

// Wraps the last vertex to the first, so edge i of an n-vertex polygon always exists for i < n,
// including the closing edge.
const Point3D& Next(const std::vector<Point3D>& p, std::size_t i) { return p[i + 1 < p.size() ? i + 1 : 0]; }

// Whether the box of a-b and the box from (x0, y0) to (x1, y1) (x0 <= x1,
// y0 <= y1) lie more than gap apart: two segments whose boxes lie more than
// twice the tolerance apart have no contact of any kind (every contact of
// SegmentIntersection2D lies within the tolerance of both boxes), unless
// the segments are taken as whole lines.
bool BoxesApart(const Point3D& a, const Point3D& b, double x0, double y0, double x1, double y1, double gap) {
  // The caller passes gap as 4 tol, which is at least the twice-tolerance distance beyond which no
  // contact is possible.
  return std::min(a.x, b.x) > x1 + gap || std::max(a.x, b.x) < x0 - gap || std::min(a.y, b.y) > y1 + gap ||
         std::max(a.y, b.y) < y0 - gap;
}

// Below this many edge pairs the pairwise predicates run without an index.
constexpr std::size_t kIndexedPairs = 1024;

// How far from a segment's path an edge may lie and still make contact with
// it in SegmentIntersection2D (not in line mode): ends within the tolerance,
// ends within tol / length of the other's line (the collinearity test takes
// the raw cross product), crossings within the tolerance of both boxes, and
// the rounding of a crossing computed from products of coordinates up to
// magnitude X over a denominator of at least tol. Infinite (no pruning) where
// that rounding is not small against the tolerance.
double ContactReach(const PolygonEdgeIndex& index, double x1, double y1, double x2, double y2, double tol) {
  // Worked example: with tol 1e-3 and X 100, the rounding term 16 eps X² is about 3.5e-11, well
  // below tol, so pruning stays on. The reach is then 0.016 plus 0.016 / shortest, plus 0.016 /
  // length for a segment of at least 2 tol, plus 400 eps X³ / tol, which is about 8.9e-5.
  const double eps = std::numeric_limits<double>::epsilon();
  const double X = std::max({index.Magnitude(), std::fabs(x1), std::fabs(y1), std::fabs(x2), std::fabs(y2)});
  // The negated comparisons also send a NaN tolerance or magnitude to the infinite reach.
  if (!(tol > 0.0) || !(16.0 * eps * X * X < tol)) return std::numeric_limits<double>::infinity();
  const double length = std::hypot(x2 - x1, y2 - y1);
  const double shortest = index.ShortestEdge();
  double reach = 16.0 * tol;
  // ShortestEdge is infinite when every edge is kept apart as short, and 16 tol / infinity would
  // add nothing, so the term is skipped.
  if (std::isfinite(shortest)) reach += 16.0 * tol / shortest;
  if (length >= 2.0 * tol) reach += 16.0 * tol / length;
  return reach + 400.0 * eps * X * X * X / tol;
}

// IntersectSegmentPolygon, visiting only the edges the index finds near the
// segment when an index is given (every edge otherwise), in ascending order;
// the inside test of the pieces also goes through the index.
std::int16_t IntersectSegmentEdges(double x1, double y1, double x2, double y2, const std::vector<Point3D>& polygon,
                                   const PolygonEdgeIndex* index, int* count, std::vector<UserEleDataN2>* pieces,
                                   int wantInside, const UserEleDataBas* templ);
}  // namespace

// ---- Node lists -----------------------------------------------------------------

void NodeListToPolygon(const std::int32_t* list, std::vector<Point3D>& polygon, NodeCoordinatesFn coords) {
  // The output is cleared first, so a null list leaves an empty polygon.
  polygon.clear();
  if (list == nullptr) return;
  for (const std::int32_t* it = list; *it != 0; ++it) {
    if (*it > 0) {
      const Point2D p = NodePoint(coords, *it);
      polygon.emplace_back(p.x, p.y, 0.0);
    } else if (*it == kNodeListDivision) {
      // A division marker is followed by a count; if the terminator comes where the count should
      // be, the loop stops there instead of stepping past the end.
      if (it[1] == 0) break;  // a pair cut short by the terminator
      ++it;                   // skip the count
    }
    // Other negative items are commands, skipped.
  }
}

std::int16_t NodeListLength(const std::int32_t* list) {
  if (list == nullptr) return 0;
  std::int16_t n = 0;
  while (list[n] > 0 && n < INT16_MAX) ++n;
  return n;
}

int NodeContourBounds(const std::int32_t* list, NodeCoordinatesFn coords, double& xmin, double& ymin, double& xmax,
                      double& ymax) {
  return PolygonBounds2D(ToPolygon(list, coords), xmin, ymin, xmax, ymax);
}

void NodeContourExtremes(const std::int32_t* list, NodeCoordinatesFn coords, int& iMinX, int& iMinY, int& iMaxX,
                         int& iMaxY) {
  iMinX = iMinY = iMaxX = iMaxY = 0;
  const int n = NodeListLength(list);
  if (n == 0) return;
  Point2D lo = NodePoint(coords, list[0]), hi = lo;
  for (int i = 1; i < n; ++i) {
    const Point2D p = NodePoint(coords, list[i]);
    if (p.x < lo.x) { lo.x = p.x; iMinX = i; }
    if (p.y < lo.y) { lo.y = p.y; iMinY = i; }
    if (p.x > hi.x) { hi.x = p.x; iMaxX = i; }
    if (p.y > hi.y) { hi.y = p.y; iMaxY = i; }
  }
}

std::int16_t NodeContourOrientation(const std::int32_t* list, NodeCoordinatesFn coords) {
  int n = NodeListLength(list);
  // A list whose last node repeats the first has that node dropped, so a closed triangle counts as
  // 3 nodes, not 4.
  if (n > 0 && list[n - 1] == list[0]) --n;  // closed list
  if (n < 2) return 0;
  int i = 0, unused1 = 0, unused2 = 0, unused3 = 0;
  NodeContourExtremes(list, coords, i, unused1, unused2, unused3);
  // The extremes are searched over the untrimmed run, so the least x may be found at the dropped
  // closing node; since that node is the first node, position 0 is used instead.
  if (i >= n) i = 0;
  const int next = i + 1 >= n ? 0 : i + 1;
  const int prev = i - 1 < 0 ? n - 1 : i - 1;
  const Point2D v = NodePoint(coords, list[i]);
  const Point2D pn = NodePoint(coords, list[next]), pp = NodePoint(coords, list[prev]);
  const double tol = GetGeomTolerance();
  // This is the turn at the extreme node, from its previous neighbour to its next. When that turn
  // is below tol (collinear neighbours), the sign falls back to the difference in y between the
  // two neighbours.
  double c = (pp - v).Cross(pn - v);
  if (std::fabs(c) < tol) c = pn.y - pp.y;
  // The negated test also answers 0 for a NaN.
  if (!(std::fabs(c) >= tol)) return 0;
  return c > 0.0 ? 1 : -1;
}

std::int16_t PointOnNodeContour(double x, double y, const std::int32_t* list, NodeCoordinatesFn coords) {
  return PointOnPolygon2D(x, y, ToPolygon(list, coords));
}

std::int16_t PointInNodeContour(double x, double y, const std::int32_t* list, NodeCoordinatesFn coords,
                                std::int16_t excludeBoundary) {
  return PointInPolygon2D(x, y, ToPolygon(list, coords), excludeBoundary);
}

std::int16_t IntersectSegmentNodeContour(double x1, double y1, double x2, double y2, const std::int32_t* list,
                                         NodeCoordinatesFn coords, int* count, std::vector<UserEleDataN2>* pieces,
                                         int wantInside, const UserEleDataBas* templ) {
  return IntersectSegmentPolygon(x1, y1, x2, y2, ToPolygon(list, coords), count, pieces, wantInside, templ);
}

std::int16_t NodeContourContainsNodeContour(const std::int32_t* listA, const std::int32_t* listB,
                                            NodeCoordinatesFn coords, std::int16_t strict) {
  return PolygonContainsPolygon(ToPolygon(listA, coords), ToPolygon(listB, coords), strict);
}

std::int16_t SplitNodeContourAlongChord(int newA, double x1, double y1, int newB, double x2, double y2,
                                        const std::int32_t* list, NodeCoordinatesFn coords, NodeListSplitFn split) {
  const int n = NodeListLength(list);
  if (n < 2 || split == nullptr) return 0;
  // Both chord ends must lie strictly inside the contour, with the boundary excluded.
  if (PointInNodeContour(x1, y1, list, coords, 1) != 1 || PointInNodeContour(x2, y2, list, coords, 1) != 1) return 0;
  int contacts = 0;
  // Any contact kind at all between the chord and the contour refuses the split.
  if (IntersectSegmentNodeContour(x1, y1, x2, y2, list, coords, &contacts, nullptr, 0, nullptr) != 0) return 0;

  // Nearest nodes to the two points (the second distinct from the first).
  int iA = 0, iB = -1;
  double best = 0.0;
  for (int i = 0; i < n; ++i) {
    const Point2D p = NodePoint(coords, list[i]);
    const double d = SquaredDistance2D(p.x, p.y, x1, y1);
    if (i == 0 || d < best) {
      best = d;
      iA = i;
    }
  }
  for (int i = 0; i < n; ++i) {
    if (i == iA) continue;
    const Point2D p = NodePoint(coords, list[i]);
    const double d = SquaredDistance2D(p.x, p.y, x2, y2);
    // iB == -1 resets best on the first candidate, so the distances carried over from the first
    // loop, which were measured to (x1, y1), never compete here.
    if (iB == -1 || d < best) {
      best = d;
      iB = i;
    }
  }
  const int lo = std::min(iA, iB), hi = std::max(iA, iB);
  const bool loIsA = lo == iA;

  // The outer part: start .. lo, the two new nodes, hi .. end of the run.
  auto* first = static_cast<std::int32_t*>(std::calloc(static_cast<std::size_t>(n) + 4, sizeof(std::int32_t)));
  if (first == nullptr) return -1;
  int k = 0;
  // Both lists keep the contour's direction. The outer list runs from the start to lo, then
  // through the two new nodes in the order that leads from lo's side to hi's side, then from hi to
  // the end.
  for (int i = 0; i <= lo; ++i) first[k++] = list[i];
  first[k++] = loIsA ? newA : newB;
  first[k++] = loIsA ? newB : newA;
  for (int i = hi; i < n; ++i) first[k++] = list[i];
  first[k] = 0;
  if (split(first) != 0) return -1;

  // The inner part: lo .. hi and back through the new nodes.
  auto* second = static_cast<std::int32_t*>(std::calloc(static_cast<std::size_t>(n) + 4, sizeof(std::int32_t)));
  if (second == nullptr) return -1;
  k = 0;
  // The inner list runs from lo to hi and returns through the new nodes in reverse order, which
  // closes the loop back to lo.
  for (int i = lo; i <= hi; ++i) second[k++] = list[i];
  second[k++] = loIsA ? newB : newA;
  second[k++] = loIsA ? newA : newB;
  second[k] = 0;
  if (split(second) != 0) return -1;
  return 1;
}

// ---- Polygons ---------------------------------------------------------------------

std::size_t PolygonVertexCount(const std::vector<Point3D>& polygon) { return polygon.size(); }

double PolygonPerimeter(const std::vector<Point3D>& polygon) {
  double sum = 0.0;
  for (std::size_t i = 0; i < polygon.size(); ++i) sum += polygon[i].Distance(Next(polygon, i));
  return sum;
}

int PolygonBounds2D(const std::vector<Point3D>& polygon, double& xmin, double& ymin, double& xmax, double& ymax) {
  // The outputs are zeroed first, so an empty polygon reports a degenerate box at the origin and a
  // count of 0.
  xmin = ymin = xmax = ymax = 0.0;
  if (polygon.empty()) return 0;
  xmin = xmax = polygon[0].x;
  ymin = ymax = polygon[0].y;
  for (const Point3D& p : polygon) {
    xmin = std::min(xmin, p.x);
    xmax = std::max(xmax, p.x);
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
  }
  return static_cast<int>(polygon.size());
}

std::int16_t IsPolygonConvex(const std::vector<Point3D>& polygon) {
  const double tol = GetGeomTolerance();
  const std::size_t n = polygon.size();
  int sign = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Point2D v = polygon[i].XY();
    const Point2D prev = polygon[i == 0 ? n - 1 : i - 1].XY(), next = Next(polygon, i).XY();
    const double h = (prev - v).Cross(next - v);
    // Turns whose cross product is below tol are ignored (and so are NaN ones), so collinear or
    // repeated vertices neither set nor break the sense; a polygon with no counting turn is not
    // convex.
    if (!(std::fabs(h) >= tol)) continue;
    const int s = h > 0.0 ? 1 : -1;
    if (sign == 0) sign = s;
    else if (s != sign) return 0;
  }
  return sign != 0 ? 1 : 0;
}

std::int16_t IsPolylineStraight(const std::vector<Point3D>& polyline, std::int16_t ordered) {
  const std::size_t n = polyline.size();
  if (n < 3) return 1;
  const double tol = GetGeomTolerance();
  // The frame's axis runs from the first point to the last. If first and last coincide within tol,
  // the frame is invalid and the polyline is reported as not straight.
  const LocalFrame3D frame(polyline[0], polyline[n - 1] - polyline[0], tol);
  if (!frame.IsValid()) return 0;
  double previousZ = 0.0;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const Point3D q = frame.ToLocal(polyline[i]);
    // Local x and y measure the distance from the axis line; local z is the position along it,
    // which the ordered check requires not to decrease by more than tol.
    if (!(std::sqrt(q.x * q.x + q.y * q.y) <= tol)) return 0;
    if (ordered && q.z < previousZ - tol) return 0;
    previousZ = q.z;
  }
  return 1;
}

Point3D PolygonNormal3D(const std::vector<Point3D>& points, double tolerance) {
  if (points.size() < 3) return Point3D();
  std::size_t k = 0;
  // Searches for the first point not collinear with the first two, so the frame spans the
  // polygon's plane; if none is found, the normal is the zero vector.
  for (std::size_t i = 2; i < points.size() && k == 0; ++i)
    if (!IsCollinear3D(points[0], points[1], points[i], tolerance)) k = i;
  if (k == 0) return Point3D();
  const LocalFrame3D frame(points[0], points[1], points[k]);
  std::vector<Point2D> flat;
  flat.reserve(points.size());
  for (const Point3D& p : points) flat.push_back(frame.ToLocal(p).XY());
  const Polygon2D polygon(flat, tolerance);
  const Point3D z = frame.AxisZ();
  return polygon.Orientation() == -1 ? z : -z;
}

std::int16_t PointOnPolygon2D(double x, double y, const std::vector<Point3D>& polygon) {
  if (polygon.size() < 2) return 0;
  const double tol = GetGeomTolerance();
  const Point2D p(x, y);
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point3D& a = polygon[i];
    const Point3D& b = Next(polygon, i);
    // The box first: the line is built only for edges near the point.
    if (!IsInRangeWithTolerance(x, a.x, b.x, tol) || !IsInRangeWithTolerance(y, a.y, b.y, tol)) continue;
    const ImplicitLine2D line(a.XY(), b.XY());
    if (line.Distance(p) < tol) return 1;
  }
  return 0;
}

std::int16_t PointOnPolygon2D(double x, double y, const PolygonEdgeIndex& index) {
  const std::vector<Point3D>& polygon = index.Polygon();
  if (polygon.size() < 2) return 0;
  const double tol = GetGeomTolerance();
  const Point2D p(x, y);
  std::vector<std::uint32_t> near;
  // The query box is the point itself, with reach tol, matching the tolerance of the box and
  // distance tests below.
  index.EdgesNearBox(x, y, x, y, tol, near);
  for (const std::uint32_t i : near) {
    const Point3D& a = polygon[i];
    const Point3D& b = Next(polygon, i);
    if (!IsInRangeWithTolerance(x, a.x, b.x, tol) || !IsInRangeWithTolerance(y, a.y, b.y, tol)) continue;
    const ImplicitLine2D line(a.XY(), b.XY());
    if (line.Distance(p) < tol) return 1;
  }
  return 0;
}

std::int16_t PointOnPolygon3D(const Point3D& p, const std::vector<Point3D>& polygon) {
  if (polygon.size() < 2) return 0;
  for (std::size_t i = 0; i < polygon.size(); ++i)
    if (PointOnSegment3D(polygon[i], Next(polygon, i), p, 0)) return 1;
  return 0;
}

namespace {
// PointInPolygon2D over every edge (index null) or the edges the index finds:
// the boundary test, then the parity of crossings along a ray to the left,
// aimed higher up the box while a ray's answer is not a plain crossing count.
std::int16_t PointInEdges(double x, double y, const std::vector<Point3D>& polygon, const PolygonEdgeIndex* index,
                          std::int16_t excludeBoundary) {
  // The bounds come from the index when one is given, so they are not recomputed for every point.
  if (polygon.empty()) return 0;
  double xmin, ymin, xmax, ymax;
  if (index != nullptr)
    index->Bounds(xmin, ymin, xmax, ymax);
  else
    PolygonBounds2D(polygon, xmin, ymin, xmax, ymax);
  // A point outside the polygon's box is outside; no rays are cast.
  if (!PointInSegmentBox(xmin, ymin, xmax, ymax, x, y)) return 0;
  const std::int16_t on = index != nullptr ? PointOnPolygon2D(x, y, *index) : PointOnPolygon2D(x, y, polygon);
  if (on) return excludeBoundary ? 0 : 1;
  const double tol = GetGeomTolerance();
  // Each attempt halves the gap between h and ymax, so with ymin 0 and ymax 8 the rays aim at
  // heights 4, 6, 7, 7.5 and so on. The search gives up once the gap is within tol or after 11
  // attempts.
  double h = ymin;
  for (int attempt = 0; attempt < 11; ++attempt) {
    if (ymax - h <= tol) return 0;
    h = (h + ymax) / 2.0;
    int count = 0;
    const std::int16_t kind =
        IntersectSegmentEdges(x, y, xmin - (xmax - xmin), h, polygon, index, &count, nullptr, 0, nullptr);
    // Kinds 0 and 1 mean only proper crossings were met, so their parity decides. Any touch of a
    // vertex or an edge, including a crossing within tol of a vertex (upgraded to 3), makes the
    // loop retry at another height.
    if (kind == 0 || kind == 1) return count % 2 == 1 ? 1 : 0;
  }
  return 0;
}
}  // namespace

std::int16_t PointInPolygon2D(double x, double y, const std::vector<Point3D>& polygon, std::int16_t excludeBoundary) {
  return PointInEdges(x, y, polygon, nullptr, excludeBoundary);
}

std::int16_t PointInPolygon2D(double x, double y, const PolygonEdgeIndex& index, std::int16_t excludeBoundary) {
  return PointInEdges(x, y, index.Polygon(), &index, excludeBoundary);
}

std::int16_t IntersectSegmentPolygon(double x1, double y1, double x2, double y2, const std::vector<Point3D>& polygon,
                                     int* count, std::vector<UserEleDataN2>* pieces, int wantInside,
                                     const UserEleDataBas* templ) {
  return IntersectSegmentEdges(x1, y1, x2, y2, polygon, nullptr, count, pieces, wantInside, templ);
}

std::int16_t IntersectSegmentPolygon(double x1, double y1, double x2, double y2, const PolygonEdgeIndex& index,
                                     int* count, std::vector<UserEleDataN2>* pieces, int wantInside,
                                     const UserEleDataBas* templ) {
  return IntersectSegmentEdges(x1, y1, x2, y2, index.Polygon(), &index, count, pieces, wantInside, templ);
}

namespace {
std::int16_t IntersectSegmentEdges(double x1, double y1, double x2, double y2, const std::vector<Point3D>& polygon,
                                   const PolygonEdgeIndex* index, int* count, std::vector<UserEleDataN2>* pieces,
                                   int wantInside, const UserEleDataBas* templ) {
  if (polygon.empty()) return 0;
  const double tol = GetGeomTolerance();
  int n = 0;
  std::int16_t m = 0;
  std::vector<Point2D> collected;
  const auto collect = [&](double cx, double cy) {
    ++n;
    if (pieces == nullptr) return;
    if (collected.empty()) {
      collected.emplace_back(x1, y1);
      collected.emplace_back(x2, y2);
    }
    collected.emplace_back(cx, cy);
  };
  // Edges whose boxes lie apart from the segment's make no contact.
  const bool boxed = SegmentIntersectionLineMode(-1) == 0;
  const double gap = 4.0 * tol;
  const double bx0 = std::min(x1, x2), by0 = std::min(y1, y2), bx1 = std::max(x1, x2), by1 = std::max(y1, y2);
  // With an index only the edges near the segment's path are visited, in the
  // same ascending order (the others have no contact).
  std::vector<std::uint32_t> near;
  const bool indexed = index != nullptr && boxed;
  if (indexed)
    index->EdgesNearSegment(x1, y1, x2, y2, std::max(gap, ContactReach(*index, x1, y1, x2, y2, tol)), near);
  const std::size_t visits = indexed ? near.size() : polygon.size();
  for (std::size_t v = 0; v < visits; ++v) {
    const std::size_t i = indexed ? near[v] : v;
    const Point3D& a = polygon[i];
    const Point3D& b = Next(polygon, i);
    if (boxed && BoxesApart(a, b, bx0, by0, bx1, by1, gap)) continue;
    double cx = 0.0, cy = 0.0;
    const std::int16_t k = SegmentIntersection2D(a.x, a.y, b.x, b.y, x1, y1, x2, y2, &cx, &cy);
    m = std::max(m, k);
    if (k == 1) {
      // Once m is above 1 the count is zeroed anyway, so without pieces a crossing needs no vertex
      // check.
      if (m > 1 && pieces == nullptr) continue;  // not examined
      const Point2D c(cx, cy);
      // A crossing within tol of either end of the edge counts as an end-on-line contact (kind 3),
      // not a proper crossing.
      const bool proper = c.Distance(a.XY()) > tol && c.Distance(b.XY()) > tol;
      if (proper) collect(cx, cy);
      else m = 3;
    } else if (k != 0) {
      collect(cx, cy);
    }
  }
  // The crossing count is kept only when every contact was a proper crossing.
  if (m > 1) n = 0;
  if (count != nullptr) *count = n;

  if (pieces != nullptr && !collected.empty()) {
    // The two segment ends were added with the first contact, so after sorting from (x1, y1) each
    // consecutive pair bounds one piece of the segment.
    SortByDistanceFrom(collected, x1, y1);
    for (std::size_t i = 0; i + 1 < collected.size(); ++i) {
      const Point2D& p = collected[i];
      const Point2D& q = collected[i + 1];
      // Two contacts at one place (an end on the boundary, a vertex met by two
      // edges) bound no piece.
      if (PointsEqual2D(p.x, p.y, q.x, q.y)) continue;
      const Point2D mid = (p + q) * 0.5;
      const std::int16_t in =
          index != nullptr ? PointInPolygon2D(mid.x, mid.y, *index, 1) : PointInPolygon2D(mid.x, mid.y, polygon, 1);
      const bool inside = in == 1;
      if (inside != (wantInside != 0)) continue;
      UserEleDataN2 piece;
      piece.first = Node2(p);
      piece.second = Node2(q);
      if (templ != nullptr) {
        piece.source = templ->source;
        piece.item = templ->item;
        piece.index = templ->index;
      }
      pieces->push_back(piece);
    }
  }
  return m;
}
}  // namespace

std::int16_t PolygonEdgesCross(const std::vector<Point3D>& a, const std::vector<Point3D>& b) {
  if (a.empty() || b.empty()) return 0;
  std::unique_ptr<PolygonEdgeIndex> index;
  // The index is built on B only when the pair count reaches kIndexedPairs: 32 by 32 edges (1024
  // pairs) uses it, 31 by 33 (1023 pairs) does not.
  if (a.size() * b.size() >= kIndexedPairs) index = std::make_unique<PolygonEdgeIndex>(b);
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Point3D& p = a[i];
    const Point3D& q = Next(a, i);
    int count = 0;
    // Any contact kind, touches included, ends the search with 1.
    if (IntersectSegmentEdges(p.x, p.y, q.x, q.y, b, index.get(), &count, nullptr, 0, nullptr) != 0) return 1;
  }
  return 0;
}

std::int16_t ShrunkPolygonEdgesCross(const std::vector<Point3D>& a, const std::vector<Point3D>& b, double d) {
  std::vector<Point3D> copy = a;
  if (!copy.empty()) {
    Point3D lo = copy[0], hi = copy[0];
    for (const Point3D& v : copy) {
      lo.SetMin(v);
      hi.SetMax(v);
    }
    const Point3D c = (lo + hi) * 0.5;
    // Vertices within 10 d of the centre of A's 3D box are left in place; every other vertex moves
    // d toward that centre.
    for (Point3D& v : copy)
      if ((c - v).Length() > 10.0 * d) v += d * (c - v).Normalized();
  }
  return PolygonEdgesCross(copy, b);
}

std::int16_t PolygonContainsPolygon(const std::vector<Point3D>& a, const std::vector<Point3D>& b, std::int16_t strict) {
  if (a.empty() || b.empty()) return 0;
  double ax0, ay0, ax1, ay1, bx0, by0, bx1, by1;
  PolygonBounds2D(a, ax0, ay0, ax1, ay1);
  PolygonBounds2D(b, bx0, by0, bx1, by1);
  // Non-strict containment widens A's box by tol, so B may touch A's bounds.
  if (!strict) {
    const double tol = GetGeomTolerance();
    ax0 -= tol;
    ay0 -= tol;
    ax1 += tol;
    ay1 += tol;
  }
  // A rejection by bounding box comes before any edge work or index building.
  if (!(bx0 >= ax0 && by0 >= ay0 && bx1 <= ax1 && by1 <= ay1)) return 0;
  std::unique_ptr<PolygonEdgeIndex> index;
  if (a.size() * b.size() >= kIndexedPairs) index = std::make_unique<PolygonEdgeIndex>(a);
  const auto inside = [&](double x, double y, std::int16_t excludeBoundary) {
    return index != nullptr ? PointInPolygon2D(x, y, *index, excludeBoundary)
                            : PointInPolygon2D(x, y, a, excludeBoundary);
  };
  for (std::size_t i = 0; i < b.size(); ++i) {
    const Point3D& p = b[i];
    const Point3D& q = Next(b, i);
    int count = 0;
    const std::int16_t k = IntersectSegmentEdges(p.x, p.y, q.x, q.y, a, index.get(), &count, nullptr, 0, nullptr);
    if (strict) {
      // In strict mode, any contact of B's edge with A, or a vertex of B not strictly inside A,
      // refuses containment.
      if (k != 0 || inside(p.x, p.y, 1) != 1) return 0;
    } else {
      // In non-strict mode, only a highest contact kind of 1 (proper crossings only) refuses
      // containment, and B's vertices may lie on A's boundary.
      if (k == 1 || inside(p.x, p.y, 0) != 1) return 0;
    }
  }
  return 1;
}

void SortByDistanceFrom(std::vector<Point2D>& points, double x, double y) {
  const Point2D ref(x, y);
  std::sort(points.begin(), points.end(),
            [&ref](const Point2D& a, const Point2D& b) { return IsCloserToReferencePoint(ref, a, b); });
}

bool IsCloserToReferencePoint(const Point2D& ref, const Point2D& a, const Point2D& b) {
  // NaN distances rank last, so the order stays a strict weak ordering.
  const auto key = [&ref](const Point2D& p) {
    const double d = SquaredDistance2D(p.x, p.y, ref.x, ref.y);
    // All NaN distances map to HUGE_VAL, so they compare equal to one another and rank after every
    // finite distance.
    return std::isnan(d) ? HUGE_VAL : d;
  };
  return key(a) < key(b);
}
