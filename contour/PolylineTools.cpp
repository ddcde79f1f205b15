/*
 * Builds offset paths and polygon cuts. OffsetPolyline gives each vertex a turn sign and fills the
 * undecided ones with FillZeroSigns. It then walks the edges, staging for each edge with a length
 * its offset element, the rounded corner joining it to the previous offset, and any cap or tail in
 * an ElementBuffer. The buffer sorts them by role and passes them to the sink, adding their
 * lengths to the total. SplitPolygonByLine classifies every vertex against the line and walks the
 * ring once per requested side, adding crossing points.
 */
#include "contour/PolylineTools.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/Transform2D.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Maps each role flag to its rank in emission order; an unknown flag ranks 0 and sorts first.
int Priority(std::int16_t flag) {
  switch (flag) {
    case PathElement2D::kStartTail: return 1;
    case PathElement2D::kStartCap: return 2;
    case PathElement2D::kCorner: return 3;
    case PathElement2D::kArcEdge: return 4;
    case PathElement2D::kLineEdge: return 5;
    case PathElement2D::kEndCap: return 6;
    case PathElement2D::kEndTail: return 7;
    default: return 0;
  }
}

// s brought next to e in the sense: sense > 0 lowers s by whole turns until
// s <= e, sense < 0 raises it until s >= e.
double NormaliseStart(double s, double e, std::int16_t sense) {
  if (!std::isfinite(s) || !std::isfinite(e)) return s;
  // For example, with s = 7, e = 0 and sense +1, ceil(7 / 2pi) = 2 turns are removed, giving s ≈
  // -5.57, the first value at or below e.
  if (sense > 0 && s > e) s -= std::ceil((s - e) / kTwoPi) * kTwoPi;
  else if (sense < 0 && s < e) s += std::ceil((e - s) / kTwoPi) * kTwoPi;
  return s;
}

// Holds one edge's elements from staging until Emit, which empties it for the next edge.
struct ElementBuffer {
  std::vector<PathElement2D> items;

  void Line(const Point2D& a, const Point2D& b, std::int16_t flag) {
    PathElement2D e;
    e.kind = PathElement2D::kLine;
    e.flag = flag;
    e.start = a;
    e.end = b;
    items.push_back(e);
  }
  void Arc(const Point2D& c, double r, double s, double end, std::int16_t sense, std::int16_t flag) {
    PathElement2D e;
    e.kind = PathElement2D::kArc;
    e.flag = flag;
    e.centre = c;
    e.radius = r;
    e.startAngle = NormaliseStart(s, end, sense);
    e.endAngle = end;
    e.sense = sense;
    items.push_back(e);
  }
  // Sorts by role and hands the elements over; returns their length.
  double Emit(OffsetPathSink* sink) {
    std::stable_sort(items.begin(), items.end(), [](const PathElement2D& a, const PathElement2D& b) {
      return ComparePathElementsByFlag(a, b) < 0;
    });
    double total = 0.0;
    for (const PathElement2D& e : items) {
      if (e.kind == PathElement2D::kArc) {
        if (sink != nullptr) sink->AddArc(e.centre, e.radius, e.startAngle, e.endAngle, e.sense, e.flag);
        // Arc length is the angle span times the radius; the start angle already lies within a
        // turn of the end.
        total += std::fabs(e.startAngle - e.endAngle) * e.radius;
      } else {
        if (sink != nullptr) sink->AddLine(e.start, e.end, e.flag);
        total += (e.end - e.start).Length();
      }
    }
    items.clear();
    return total;
  }
};

}  // namespace

int ComparePathElementsByFlag(const PathElement2D& a, const PathElement2D& b) {
  return Priority(a.flag) - Priority(b.flag);
}

void FillZeroSigns(std::vector<std::int8_t>& s, long from, long to, std::int8_t def) {
  // Empty or out-of-range ranges are ignored, which also ends the recursion.
  if (from > to || from < 0 || to >= static_cast<long>(s.size())) return;
  long mid = (from + to) / 2;
  // When the lower middle is signed, the upper middle is tried, so a two-entry range with one zero
  // still finds it.
  if (s[mid] != 0) mid = (from + to + 1) / 2;
  if (s[mid] != 0) {
    if (from == to) return;
    // Both middles are signed, so the signed run around mid is skipped both ways. Each side is
    // recursed on with its nearest signed neighbour kept as a range end, so the fill there can
    // read it.
    long j = mid, k = mid;
    while (j >= from && s[j] != 0) --j;
    while (k <= to && s[k] != 0) ++k;
    if (j >= from) FillZeroSigns(s, from, j + 1, def);
    if (k <= to) FillZeroSigns(s, k - 1, to, def);
    return;
  }
  // mid is zero here, and j and k stop on the nearest signed entries around its zero run, or past
  // the range ends.
  long j = mid, k = mid;
  while (j >= from && s[j] == 0) --j;
  while (k <= to && s[k] == 0) ++k;
  const bool hasJ = j >= from, hasK = k <= to;
  if (!hasJ && !hasK) {
    std::fill(s.begin() + from, s.begin() + to + 1, std::int8_t{1});
  } else if (!hasJ) {
    std::fill(s.begin() + from, s.begin() + k, s[k]);
    FillZeroSigns(s, k, to, def);
  } else if (!hasK) {
    std::fill(s.begin() + j + 1, s.begin() + to + 1, s[j]);
    FillZeroSigns(s, from, j, def);
  } else {
    // With def = 1, {1, 0, 0, -1} fills both zeros with 1, while {-1, 0, 0, -1} fills them with
    // -1.
    const std::int8_t c = (s[j] > 0) != (s[k] > 0) ? def : s[j];
    std::fill(s.begin() + j + 1, s.begin() + k, c);
    FillZeroSigns(s, from, j, def);
    FillZeroSigns(s, k, to, def);
  }
}

void SplitPolygonByLine(const Polyline2D& polygon, const Point2D& p, double t, double d, Polyline2D* nearOut,
                        Polyline2D* farOut) {
  for (Polyline2D* out : {nearOut, farOut})
    if (out != nullptr) {
      out->clear();
      out->reserve(polygon.size());
    }
  std::size_t n = polygon.size();
  while (n > 1 && (polygon[n - 1] - polygon[0]).Length() < kPolylineEps) --n;
  if (n < 3) return;
  const LineEquation2D line = LineEquation2D::FromDirection(p, t, d);
  std::vector<int> side(n);
  for (std::size_t i = 0; i < n; ++i)
    side[i] = line.Distance(polygon[i]) < kPolylineEps ? 0 : line.Side(polygon[i]);
  const int nearSide = d >= 0.0 ? 1 : -1;
  for (int s : {-1, 1}) {
    Polyline2D* out = s == nearSide ? nearOut : farOut;
    if (out == nullptr) continue;
    // Each walk starts at a vertex strictly on its side. A side with no such vertex gets no
    // points, even when vertices lie on the line.
    const auto first = std::find(side.begin(), side.end(), s);
    if (first == side.end()) continue;
    const auto i0 = static_cast<std::size_t>(first - side.begin());
    for (std::size_t step = 0; step < n; ++step) {
      const std::size_t k = (i0 + step) % n, next = (k + 1) % n;
      if (side[k] == s || side[k] == 0) PolylineAppendPoint(*out, polygon[k]);
      // A product of -1 means the edge goes strictly from one side to the other. An edge touching
      // the line adds no crossing, because its end on the line is appended as a vertex.
      if (side[k] * side[next] == -1) {
        const LineEquation2D edge(polygon[k], polygon[next]);
        Point2D x;
        // A degenerate edge gives the midpoint. Otherwise the crossing is appended only when
        // Intersect returns 0.
        if (!edge.IsValid()) PolylineAppendPoint(*out, (polygon[k] + polygon[next]) / 2.0);
        else if (line.Intersect(edge, x) == 0) PolylineAppendPoint(*out, x);
      }
    }
  }
}

double OffsetPolyline(const Polyline2D& p, const Point2D* centre, double dist, OffsetPathSink* sink,
                      double startExtension, double startCapAngle, double startTail, double endExtension,
                      double endCapAngle, double endTail) {
  const std::size_t n = p.size();
  if (n < 2 || !(dist >= kPolylineEps)) return 0.0;
  // When the polyline is closed, vertices 0 and n-1 form one corner with neighbours p[n-2] and
  // p[1].
  const bool closed = (p[n - 1] - p[0]).SquaredLength() < kPolylineEps2;

  // Turn of every vertex: +1 left, -1 right, 0 straight (or an open end).
  std::vector<std::int8_t> sign(n, 0);
  for (std::size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
    const bool wrap = i == 0 || i == n - 1;
    const std::size_t prev = wrap ? n - 2 : i - 1, next = wrap ? 1 : i + 1;
    const Point2D e1 = p[i] - p[prev], e2 = p[next] - p[i];
    const double l = e1.SquaredLength() * e2.SquaredLength();
    if (!(l >= kPolylineEps2)) continue;
    // q is the sine of the turn: the cross product over the product of the lengths. Vertices next
    // to a degenerate edge keep 0.
    const double q = e1.Cross(e2) / std::sqrt(l);
    sign[i] = std::fabs(q) < kPolylineEps ? 0 : (q < 0.0 ? -1 : 1);
  }
  // Straight vertices and open ends take their neighbours' signs. A zero run between opposite
  // turns takes +1 for a counter-clockwise area and -1 otherwise.
  FillZeroSigns(sign, 0, static_cast<long>(n) - 1, PolylineSignedArea(p) > kPolylineEps ? 1 : -1);
  if (startTail > kPolylineEps && startCapAngle < -1e-4) sign[0] = static_cast<std::int8_t>(-sign[0]);
  if (endTail > kPolylineEps && endCapAngle < -1e-4) sign[n - 1] = static_cast<std::int8_t>(-sign[n - 1]);
  startCapAngle = std::fabs(startCapAngle);
  endCapAngle = std::fabs(endCapAngle);

  // Caps and extensions belong to the first and last edges that have a length.
  std::size_t firstEdge = n, lastEdge = n;
  for (std::size_t i = 0; i + 1 < n; ++i)
    if ((p[i + 1] - p[i]).Length() >= kPolylineEps) {
      if (firstEdge == n) firstEdge = i;
      lastEdge = i;
    }
  if (firstEdge == n) return 0.0;

  ElementBuffer buffer;
  double total = 0.0;
  Point2D prevEnd;  // end offset vector of the previous edge; per call
  bool havePrev = false;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const std::size_t j = i + 1;
    const Point2D P0 = p[i], P1 = p[j], e = P1 - P0;
    const double g = e.Length();
    if (!(g >= kPolylineEps)) continue;
    const bool isFirst = i == firstEdge, isLast = i == lastEdge;
    Point2D startPt = P0, endPt = P1, E, F;
    const double rc = centre != nullptr ? (P0 - *centre).Length() : 0.0;
    // An arc edge needs both ends at distance rc from the centre and both vertices turning alike.
    if (centre != nullptr && sign[i] == sign[j] && rc > kPolylineEps &&
        std::fabs(rc - (P1 - *centre).Length()) < kPolylineEps) {
      const Point2D& c = *centre;
      E = P0 - c;
      F = P1 - c;
      double a1 = E.PolarAngle(), a2 = F.PolarAngle();
      const double r = rc;
      const std::int16_t dir = std::sin(a2 - a1) > 0.0 ? 1 : -1;
      // off picks the outer or inner offset circle; with r = 10 and dist = 2 the arc radius is 12
      // or 8.
      const double off = sign[i] * dir > 0 ? 1.0 : -1.0;
      if (isFirst && startExtension > kPolylineEps) {
        // An extension of length L turns the end along the circle by L / r radians, backwards at
        // the start.
        const double phi = -dir * startExtension / r;
        startPt = c + Rotation2D(phi).Apply(P0 - c);
        E = startPt - c;
        a1 += phi;
      }
      if (isLast && endExtension > kPolylineEps) {
        const double phi = dir * endExtension / r;
        endPt = c + Rotation2D(phi).Apply(P1 - c);
        F = endPt - c;
        a2 += phi;
      }
      // An offset radius of 0 or below has no arc; the edge's ends still
      // carry its caps.
      if (r + off * dist > kPolylineEps) buffer.Arc(c, r + off * dist, a1, a2, dir, PathElement2D::kArcEdge);
      // E and F become radial offset vectors of length dist, outward when off is +1.
      E = E * (off * dist / r);
      F = F * (off * dist / r);
    } else {
      const double h = 2.0 * dist / g;
      double a1 = 0.0, a2 = 0.0;
      // Here the edge is no longer than about 2 dist, where asin(h) is undefined, so both offsets
      // tilt by acos(g / (2 dist)) from the edge.
      if (std::fabs(h) > 0.9999998807907104) {
        const double c = std::min(1.0, g / (2.0 * dist));  // rounding may put it just above 1
        a1 = sign[i] * std::acos(c);
        a2 = sign[j] * std::acos(c);
      } else {
        // With equal signs, a1 = a2 = ±pi/2 and the line is parallel to the edge. With opposite
        // signs, both tilt by tau = asin(2 dist / g), so the ends sit on opposite sides; g = 4 and
        // dist = 1 give tau = pi/6.
        const double tau = sign[i] == sign[j] ? 0.0 : std::asin(h);
        a1 = sign[i] * kPi / 2.0 + tau;
        a2 = sign[j] * kPi / 2.0 + tau;
      }
      // The edge direction is turned clockwise by a1 and scaled to dist. With e = (1, 0), dist =
      // 0.1 and a1 = pi/2, E = (0, -0.1), to the right of the edge.
      E = (dist / g) * Point2D(e.x * std::cos(a1) + e.y * std::sin(a1), e.y * std::cos(a1) - e.x * std::sin(a1));
      F = (dist / g) * Point2D(e.x * std::cos(a2) + e.y * std::sin(a2), e.y * std::cos(a2) - e.x * std::sin(a2));
      // startPt moves startExtension before P0, and endPt moves endExtension past P1.
      if (isFirst && startExtension > kPolylineEps) startPt = P0 + (-startExtension / g) * (P1 - P0);
      if (isLast && endExtension > kPolylineEps) endPt = P1 + (-endExtension / g) * (P0 - P1);
      buffer.Line(startPt + E, endPt + F, PathElement2D::kLineEdge);
    }
    if (havePrev) {
      double b1 = prevEnd.PolarAngle();
      const double b2 = E.PolarAngle();
      // A corner is added only when the offset directions differ. b1 is shifted by whole turns so
      // the arc runs in the vertex's turn sense from the previous edge's end offset to this edge's
      // start offset.
      if (std::fabs(std::sin(b1 - b2)) > kPolylineEps || std::cos(b1 - b2) < 0.0) {
        if (sign[i] == 1 && b1 > b2) b1 -= std::ceil((b1 - b2) / kTwoPi) * kTwoPi;
        else if (sign[i] == -1 && b1 < b2) b1 += std::ceil((b2 - b1) / kTwoPi) * kTwoPi;
        buffer.Arc(P0, dist, b1, b2, sign[i], PathElement2D::kCorner);
      }
    }
    if (isFirst && startTail >= 0.0) {
      // The cap runs from E's angle turned by w back to E's angle, ending where this edge's offset
      // starts. A tail of 0 gives the cap alone.
      const double hAngle = E.PolarAngle(), w = -sign[0] * startCapAngle;
      if (w != 0.0) buffer.Arc(startPt, dist, hAngle + w, hAngle, sign[0], PathElement2D::kStartCap);
      if (startTail > 0.0) {
        const Point2D s = Rotation2D(w).Apply(E), x = startPt + s;
        // s has length dist, so scaling its perpendicular by startTail / dist gives a tail of
        // length startTail.
        buffer.Line(x, x + (startTail / dist) * Point2D(sign[0] * s.y, -sign[0] * s.x), PathElement2D::kStartTail);
      }
    }
    if (isLast && endTail >= 0.0) {
      const double hAngle = F.PolarAngle(), w = sign[n - 1] * endCapAngle;
      if (w != 0.0) buffer.Arc(endPt, dist, hAngle, hAngle + w, sign[n - 1], PathElement2D::kEndCap);
      if (endTail > 0.0) {
        const Point2D s = Rotation2D(w).Apply(F), x = endPt + s;
        buffer.Line(x, x + (endTail / dist) * Point2D(-sign[n - 1] * s.y, sign[n - 1] * s.x), PathElement2D::kEndTail);
      }
    }
    // Only edges with a length reach this point, so the next corner bridges any zero-length edge.
    prevEnd = F;
    havePrev = true;
    total += buffer.Emit(sink);
  }
  return total;
}
