// Contour walkers: the contour element along a segment, the offset of a
// contour's boundary or of a polyline along the elements, and line crossings
// in an element's plane.
#include <cmath>
#include <limits>

#include "geometry/GeomTolerance.h"
#include "geometry/ImplicitLine2D.h"
#include "geometry/LocalFrame3D.h"
#include "geometry/PointPredicates.h"
#include "modeller/kernel/ModContour.h"
#include "modeller/kernel/ModContourLike.h"
#include "modeller/kernel/ModellerState.h"

// Finds an element edge lying on the segment p-q and returns its ends in a and b and the node
// after b in c, so LocalFrame3D(a, b, c) has its y axis across the edge towards c. The scan starts
// at *element when that is positive, else at 0, and a hit writes the element back. The
// nearest-edge fallback runs only for a scan from 0.
bool ModContourLike::FindElementAtEdge(const Point3D& p, const Point3D& q, Point3D& a, Point3D& b, Point3D& c,
                                       int* element) {
  const Point3D mid = (p + q) / 2.0;
  const int startIndex = element && *element > 0 ? *element : 0;
  const int count = elements.GetCount();
  double best = std::numeric_limits<double>::infinity();
  int bestElement = -1, bestEdge = -1;
  const auto position = [&](int e, int k) {
    return nodes.GetNode(elements.GetElement(e).GetNode(k)).position;
  };
  for (int e = startIndex; e < count; ++e) {
    const int n = elements.GetElement(e).GetNodeCount();
    // Elements of two nodes or fewer have no face to give a frame, so they are never matched.
    if (n <= 2) continue;
    for (int j = 0; j < n; ++j) {
      const Point3D pa = position(e, j);
      const Point3D pb = position(e, (j + 1) % n);
      const double d = ((pa + pb) / 2.0 - mid).Length();
      // Keeps the edge whose midpoint is nearest the segment's midpoint, over every element
      // scanned, for the fallback.
      if (bestElement < 0 || d < best) {
        best = d;
        bestElement = e;
        bestEdge = j;
      }
      if (PointOnSegment3D(p, q, pa, 0) && PointOnSegment3D(p, q, pb, 0)) {
        a = pa;
        b = pb;
        c = position(e, (j + 2) % n);
        if (element) *element = e;
        return true;
      }
    }
  }
  // With no exact match, the nearest edge is accepted only if it looks like a piece of the
  // segment. Example with len 10, so d = 1: ends at z 0.2 and 0.7 both lie in the first tenth and
  // are rejected. So is an edge whose midpoint is more than 2 from the segment's axis, or whose
  // ends are both more than 1 from it.
  if (bestElement < 0 || startIndex != 0) return false;
  const int n = elements.GetElement(bestElement).GetNodeCount();
  const Point3D pa = position(bestElement, bestEdge);
  const Point3D pb = position(bestElement, (bestEdge + 1) % n);
  const LocalFrame3D f(p, q - p);  // z along the segment
  const double len = (q - p).Length();
  const double d = 0.1 * len;
  const Point3D la = f.ToLocal(pa), lb = f.ToLocal(pb);
  const auto radial = [](const Point3D& l) { return std::sqrt(l.x * l.x + l.y * l.y); };
  if ((la.z < d && lb.z < d) || (la.z > len - d && lb.z > len - d) || radial((la + lb) / 2.0) > 2 * d ||
      (radial(la) > d && radial(lb) > d))
    return false;
  a = pa;
  b = pb;
  c = position(bestElement, (bestEdge + 2) % n);
  if (element) *element = bestElement;
  return true;
}

bool FindContourElementAtEdge(const ModContour* contour, const Point3D& p, const Point3D& q, Point3D& a, Point3D& b,
                              Point3D& c, int* element) {
  ModContourLike view(contour);
  return view.FindElementAtEdge(p, q, a, b, c, element);
}

Point3D IntersectOffsetLines(const Point3D& a, const Point3D& b, const Point3D& c, const Segment3D& line1,
                             const Segment3D& line2) {
  // Both lines are dropped into the xy plane of the element's frame, ignoring their z, and crossed
  // there as 2D lines.
  const LocalFrame3D f(a, b, c);
  const Point3D s1 = f.ToLocal(line1.start), e1 = f.ToLocal(line1.end);
  const Point3D s2 = f.ToLocal(line2.start), e2 = f.ToLocal(line2.end);
  const ImplicitLine2D l1(s1.XY(), e1.XY()), l2(s2.XY(), e2.XY());
  const OptionalPoint2D x = l1.Intersect(l2, -1.0);
  // With no crossing, or one more than ten projected lengths of line1 from its start, line1's
  // start is returned, so near-parallel lines cannot throw the point far away. Example: a
  // projected length of 2 and a crossing 25 away give line1.start.
  if (!x.found) return line1.start;
  const Point3D crossing = f.ToGlobal(Point3D(x.point.x, x.point.y, 0.0));
  const double length = (e1.XY() - s1.XY()).Length();
  if ((crossing - line1.start).Length() > 10.0 * length) return line1.start;
  return crossing;
}

void ModContourLike::OffsetPolylineAlongElements(const std::vector<Point3D>& points, double distance, int /*ignored*/,
                                                 std::vector<Segment3D>& segments) {
  // Each segment is offset once per element found along it, and every call after a hit starts past
  // that element, so the loop ends when no later element has the segment as an edge. An edge
  // shared by two elements yields two copies, each shifted towards its element's third node.
  // Results are appended.
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    int element = 0;
    Point3D a, b, c;
    while (FindElementAtEdge(points[i], points[i + 1], a, b, c, &element)) {
      const LocalFrame3D f(a, b, c);
      const Point3D shift = distance * f.AxisY();
      segments.emplace_back(points[i] + shift, points[i + 1] + shift);
      ++element;
    }
  }
}

void OffsetPolylineAlongElements(const ModContour* contour, const std::vector<Point3D>& points, double distance,
                                 int ignored, std::vector<Segment3D>& segments) {
  ModContourLike view(contour);
  view.OffsetPolylineAlongElements(points, distance, ignored, segments);
}

namespace {

// The z component of u x v, the signed area of the pair in the xy plane.
double CrossZ(const Point3D& u, const Point3D& v) { return u.x * v.y - u.y * v.x; }

// The corner correction: the offset direction D at V stretched so that the
// offset keeps its distance from the edge towards vf; V itself when the
// corner is too sharp (sine at or below the limit).
Point3D CorrectCorner(const Point3D& v, const Point3D& candidate, const Point3D& vf, double limit) {
  // s is |sin| of the angle between the offset direction and the edge towards vf. Dividing d by s
  // puts the result |d| from the line through v and vf. Example: |d| = h at 30 degrees gives s =
  // 0.5 and a point 2h from v, still h from that line.
  const Point3D d = candidate - v;
  const Point3D e = vf - v;
  const double denominator = d.Length() * e.Length();
  const double s = denominator > 0.0 ? std::fabs(CrossZ(d, e)) / denominator : 0.0;
  return s > limit ? v + d / s : v;
}

}  // namespace

void ModContour::OffsetNodes(double distance, double minimumSpacing, std::vector<Point3D>& points,
                             std::vector<std::int32_t>* indices) {
  points.clear();
  if (indices) indices->clear();
  // The nodes count as flat when every node's z in the refitted system is within 1000 tolerances.
  RefitLCS();
  const double tol = GetGeomTolerance();
  bool planar = true;
  for (const ModContourNode& node : nodes)
    if (std::fabs(TransformPoint(node.position).z) > 1000.0 * tol) planar = false;

  bool ok = false;
  if (planar) {
    // The ring of taken nodes in the contour's plane.
    std::vector<Point3D> ring;
    for (const ModContourNode& node : nodes) {
      const Point3D l = TransformPoint(node.position);
      const Point3D flat(l.x, l.y, 0.0);
      // Nodes closer than minimumSpacing to the last kept one are dropped, as is a last node that
      // comes back onto the first.
      if (!ring.empty() && (flat - ring.back()).Length() < minimumSpacing) continue;
      ring.push_back(flat);
    }
    if (ring.size() > 1 && (ring.back() - ring.front()).Length() < minimumSpacing) ring.pop_back();
    const std::size_t n = ring.size();
    if (n >= 3) {
      std::size_t start = 0;
      // The walk starts at the leftmost vertex, whose neighbours both lie at x no smaller than its
      // own, so v + m points to their side and the sign of distance alone picks the first offset's
      // side.
      for (std::size_t k = 1; k < n; ++k)
        if (ring[k].x < ring[start].x) start = k;
      const double h = std::fabs(distance);
      std::vector<Point3D> local;
      std::vector<std::int32_t> at;
      bool first = true;
      std::size_t firstVertex = 0, lastVertex = 0;
      // Two laps allow vertices to be skipped before the first offset; the walk stops on reaching
      // that first offset vertex again.
      for (std::size_t step = 0; step < 2 * n; ++step) {
        const std::size_t k = (start + step) % n;
        if (!first && k == firstVertex) break;
        const Point3D& v = ring[k];
        const Point3D& vp = ring[(k + n - 1) % n];
        const Point3D& vn = ring[(k + 1) % n];
        // Vertices with a neighbour too close, or where the two unit directions nearly cancel on a
        // straight run, get no offset point.
        if (!((vp - v).Length() > minimumSpacing && (vn - v).Length() > minimumSpacing)) continue;
        Point3D m = (vp - v).Normalized() + (vn - v).Normalized();
        if (!(m.Length() > minimumSpacing)) continue;
        m = m * (h / m.Length());
        Point3D offset;
        if (first) {
          offset = distance > 0.0 ? v + m : v - m;
          firstVertex = k;
          first = false;
        } else {
          const Point3D& vf = ring[lastVertex];
          const Point3D& e = local.back();
          const Point3D minus = v - m;
          // v - m is chosen when it lies on the same side of the line from the last offset vertex
          // to v as the last offset point, keeping all offsets on one side.
          const bool useMinus = CrossZ(vf - minus, v - minus) * CrossZ(vf - e, v - e) > 0.0;
          offset = CorrectCorner(v, useMinus ? minus : v + m, vf, ModellerState().settings.offsetMinimumSine);
        }
        local.push_back(offset);
        at.push_back(static_cast<std::int32_t>(k));
        lastVertex = k;
      }
      // The first point was placed with no earlier neighbour, so once the ring closes it is
      // stretched against the edge to the last offset vertex, with a fixed sine limit of 0.1.
      if (local.size() > 2) local.front() = CorrectCorner(ring[firstVertex], local.front(), ring[lastVertex], 0.1);
      if (!local.empty()) {
        for (std::size_t i = 0; i < local.size(); ++i) {
          points.push_back(InverseTransformPoint(local[i]));
          // These indices are positions in the filtered ring, not node numbers.
          if (indices) indices->push_back(at[i]);
        }
        ok = true;
      }
    }
  } else {
    const std::size_t n = nodes.size();
    std::vector<Segment3D> lines(n);
    std::vector<Point3D> fa(n), fb(n), fc(n);
    ok = n > 0;
    for (std::size_t k = 0; k < n && ok; ++k) {
      const Point3D& pk = nodes[k].position;
      const Point3D& pn = nodes[(k + 1) % n].position;
      if (!FindContourElementAtEdge(this, pk, pn, fa[k], fb[k], fc[k], nullptr)) {
        ok = false;
        break;
      }
      const Point3D shift = distance * LocalFrame3D(fa[k], fb[k], fc[k]).AxisY();
      lines[k] = Segment3D(pk + shift, pn + shift);
    }
    if (ok) {
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t p = (k + n - 1) % n;
        // Each node's point is the mean of two crossings of the shifted edges meeting there, one
        // in each edge's element plane. The second uses both lines reversed, so on failure it
        // gives lines[p].end, as the first gives lines[k].start: both are node k moved by one
        // edge's shift.
        const Segment3D rp(lines[p].end, lines[p].start), rk(lines[k].end, lines[k].start);
        const Point3D x1 = IntersectOffsetLines(fa[k], fb[k], fc[k], lines[k], lines[p]);
        const Point3D x2 = IntersectOffsetLines(fa[p], fb[p], fc[p], rp, rk);
        points.push_back((x1 + x2) / 2.0);
        if (indices) indices->push_back(static_cast<std::int32_t>(k));
      }
    }
  }
  // When no offset could be made, the nodes' own positions come back with indices 0 to n-1.
  if (!ok) {
    points.clear();
    if (indices) indices->clear();
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      points.push_back(nodes[k].position);
      if (indices) indices->push_back(static_cast<std::int32_t>(k));
    }
  }
  if (ModExplodeBufferHook* buffer = ModellerState().explodeBuffer) buffer->StoreCurrent(points);
}
