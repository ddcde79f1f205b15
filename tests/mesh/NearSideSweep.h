// Random pinched outlines (ears, lobes, fans, pockets and chains hanging from
// a pinch node of a rectangle with arcs, and holes of two lobes) with the
// measures that decide whether the mesh preparation can keep their parts
// apart: how near a point comes to a side it does not end at, and the
// sharpest corner of the region.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "tests/mesh/MeshingFixture.h"

namespace near_side {

constexpr double kPi = std::numbers::pi;

struct Outline {
  std::vector<FigurePoint> outer;               // the outer contour as drawn
  std::vector<std::vector<FigurePoint>> holes;  // holes as drawn
  // Least distance from a point to a side it does not end at, over the
  // perimeter: a side of the point's own figure (the outer contour or a
  // hole), and a side of another figure.
  double nearest = 0.0;
  double nearestOwn = 0.0;
  double nearestOther = 0.0;
  // Least distance from a point of one figure to a side of another, over
  // that side's length.
  double otherBySide = 0.0;
  double sharpest = 0.0;  // least corner of the region, degrees
};

inline double Uniform(std::mt19937_64& rng, double a, double b) {
  std::uniform_real_distribution<double> u(a, b);
  return u(rng);
}
inline double LogUniform(std::mt19937_64& rng, double a, double b) {
  return std::exp(Uniform(rng, std::log(a), std::log(b)));
}
inline bool Chance(std::mt19937_64& rng, double p) { return Uniform(rng, 0.0, 1.0) < p; }

struct Circle {
  double cx = 0.0, cy = 0.0, r = 0.0;
  double from = 0.0, sweep = 0.0;  // start angle and signed sweep from the side's first end
};

// The circle of the arc side from a (with its bulge point) to b.
inline Circle ArcCircle(const FigurePoint& a, const FigurePoint& b) {
  const double bx = b.x - a.x, by = b.y - a.y, cx = a.px - a.x, cy = a.py - a.y;
  const double d = 2.0 * (bx * cy - by * cx);
  const double ux = (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / d;
  const double uy = (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / d;
  Circle c{a.x + ux, a.y + uy, std::hypot(ux, uy)};
  const double ta = std::atan2(a.y - c.cy, a.x - c.cx), tp = std::atan2(a.py - c.cy, a.px - c.cx),
               tb = std::atan2(b.y - c.cy, b.x - c.cx);
  auto ccw = [](double from, double to) { return std::fmod(to - from + 4.0 * kPi, 2.0 * kPi); };
  c.from = ta;
  c.sweep = ccw(ta, tp) < ccw(ta, tb) ? ccw(ta, tb) : -ccw(tb, ta);
  return c;
}

struct Side {
  FigurePoint a, b;
};

inline double SideLength(const Side& s) {
  if (!s.a.arc) return std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
  const Circle c = ArcCircle(s.a, s.b);
  return c.r * std::fabs(c.sweep);
}

inline double Distance(double x, double y, const Side& s) {
  if (!s.a.arc) {
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y, l2 = dx * dx + dy * dy;
    const double t = std::clamp(((x - s.a.x) * dx + (y - s.a.y) * dy) / l2, 0.0, 1.0);
    return std::hypot(x - s.a.x - t * dx, y - s.a.y - t * dy);
  }
  const Circle c = ArcCircle(s.a, s.b);
  const double t = std::atan2(y - c.cy, x - c.cx);
  double along = std::fmod((t - c.from) * (c.sweep > 0 ? 1.0 : -1.0) + 4.0 * kPi, 2.0 * kPi);
  if (along <= std::fabs(c.sweep)) return std::fabs(std::hypot(x - c.cx, y - c.cy) - c.r);
  return std::min(std::hypot(x - s.a.x, y - s.a.y), std::hypot(x - s.b.x, y - s.b.y));
}

// Direction in which the side leaves its end `at_a` (a: its first end).
inline double LeavingAngle(const Side& s, bool atA) {
  if (!s.a.arc) return atA ? std::atan2(s.b.y - s.a.y, s.b.x - s.a.x) : std::atan2(s.a.y - s.b.y, s.a.x - s.b.x);
  const Circle c = ArcCircle(s.a, s.b);
  const FigurePoint& e = atA ? s.a : s.b;
  const double radial = std::atan2(e.y - c.cy, e.x - c.cx);
  // Along the arc from a the tangent turns with the sweep; from b against it.
  const double sign = (c.sweep > 0) == atA ? 1.0 : -1.0;
  return radial + sign * kPi / 2.0;
}

inline std::vector<Side> Sides(const std::vector<FigurePoint>& ring) {
  std::vector<Side> out;
  for (std::size_t k = 0; k < ring.size(); ++k) out.push_back({ring[k], ring[(k + 1) % ring.size()]});
  return out;
}

// The measures of an outline drawn with the region on the left of every
// ring (outer counter-clockwise, holes clockwise).
inline void Measure(Outline& o) {
  std::vector<std::vector<FigurePoint>> rings{o.outer};
  rings.insert(rings.end(), o.holes.begin(), o.holes.end());
  std::vector<Side> all;
  std::vector<std::size_t> figure;  // of each side
  double perimeter = 0.0;
  for (std::size_t f = 0; f < rings.size(); ++f)
    for (const Side& s : Sides(rings[f])) {
      all.push_back(s);
      figure.push_back(f);
      perimeter += SideLength(s);
    }
  o.nearestOwn = o.nearestOther = o.otherBySide = HUGE_VAL;
  o.sharpest = 360.0;
  for (std::size_t f = 0; f < rings.size(); ++f)
    for (std::size_t k = 0; k < rings[f].size(); ++k) {
      const auto& ring = rings[f];
      const FigurePoint& p = ring[k];
      for (std::size_t i = 0; i < all.size(); ++i) {
        const Side& s = all[i];
        const bool end = (s.a.x == p.x && s.a.y == p.y) || (s.b.x == p.x && s.b.y == p.y);
        if (end) continue;
        const double d = Distance(p.x, p.y, s);
        if (figure[i] == f) {
          o.nearestOwn = std::min(o.nearestOwn, d / perimeter);
        } else {
          o.nearestOther = std::min(o.nearestOther, d / perimeter);
          o.otherBySide = std::min(o.otherBySide, d / SideLength(s));
        }
      }
      const Side in{ring[(k + ring.size() - 1) % ring.size()], p};
      const Side out{p, ring[(k + 1) % ring.size()]};
      const double next = LeavingAngle(out, true), prev = LeavingAngle(in, false);
      const double corner = std::fmod(prev - next + 4.0 * kPi, 2.0 * kPi);
      o.sharpest = std::min(o.sharpest, corner * 180.0 / kPi);
    }
  o.nearest = std::min(o.nearestOwn, o.nearestOther);
}

// Angle in [lo, hi] hugging an end by a log-uniform gap, or anywhere.
inline double WedgeStart(std::mt19937_64& rng, double lo, double hi, double opening) {
  const double room = hi - lo - opening;
  if (room <= 0.0) return lo;
  const double u = Uniform(rng, 0.0, 1.0);
  const double gap = std::min(room, LogUniform(rng, 1e-6, 0.3));
  if (u < 0.35) return lo + gap;
  if (u < 0.7) return hi - opening - gap;
  return lo + Uniform(rng, 0.0, room);
}

// A random outline in the unit frame (the rectangle 1 x h with its lower
// left corner at the origin), drawn with the region on the left.
inline Outline RandomOutline(std::mt19937_64& rng) {
  Outline o;
  const double w = 1.0, h = Uniform(rng, 0.3, 1.0);
  const bool corner = Chance(rng, 0.5);
  const double m = Uniform(rng, 0.2, 0.8);
  std::vector<FigurePoint> host = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  if (!corner) host.insert(host.begin() + 1, FigurePoint{m, 0});
  if (Chance(rng, 0.3)) {  // the right side bulges out
    FigurePoint& r = host[host.size() - 3];
    r.arc = true, r.px = w + Uniform(rng, 0.02, 0.2) * h, r.py = h / 2;
  }
  if (Chance(rng, 0.3)) {  // the top side bulges out
    FigurePoint& t = host[host.size() - 2];
    t.arc = true, t.px = w / 2, t.py = h + Uniform(rng, 0.02, 0.2);
  }
  const FigurePoint pinch = corner ? host[0] : host[1];
  // Directions at the pinch: the region's wedge and the outside's.
  const double inLo = 0.0, inHi = corner ? kPi / 2 : kPi;
  const double outLo = inHi, outHi = 2.0 * kPi;
  std::vector<std::vector<FigurePoint>> pieces;  // nodes after the pinch, as drawn
  const int count = Chance(rng, 0.25) ? 2 : 1;
  const bool inward = Chance(rng, 0.3);
  const double lo = inward ? inLo : outLo, hi = inward ? inHi : outHi;
  for (int p = 0; p < count; ++p) {
    // Each piece in its own half of the wedge when there are two.
    const double span = (hi - lo) / count, plo = lo + p * span, phi = plo + span;
    const double opening = std::min(LogUniform(rng, 0.1, 60.0) * kPi / 180.0, 0.9 * span);
    const double start = WedgeStart(rng, plo, phi, opening);
    const double length = LogUniform(rng, 1e-3, 0.4) * (inward ? 0.5 * h : 1.0);
    auto at = [&](double angle, double radius) {
      return FigurePoint{pinch.x + radius * std::cos(angle), pinch.y + radius * std::sin(angle)};
    };
    std::vector<FigurePoint> nodes;
    const int kind = static_cast<int>(Uniform(rng, 0.0, 4.0));
    if (kind == 0 || kind == 3) {  // ear, or a chain of two ears
      nodes = {at(start, length * Uniform(rng, 0.8, 1.2)), at(start + opening, length * Uniform(rng, 0.8, 1.2))};
    } else if (kind == 1) {  // lobe
      nodes = {at(start, length), at(start + opening / 2, 1.3 * length), at(start + opening, length)};
    } else {  // fan
      const int k = 4 + static_cast<int>(Uniform(rng, 0.0, 3.0));
      for (int i = 0; i < k; ++i) nodes.push_back(at(start + opening * i / (k - 1), length * Uniform(rng, 0.6, 1.2)));
    }
    if (kind == 3) {
      // A second ear hanging from the first one's far node, pointing on.
      const FigurePoint b = nodes[1];
      const double dir = std::atan2(b.y - pinch.y, b.x - pinch.x);
      const double o2 = LogUniform(rng, 0.1, 40.0) * kPi / 180.0, l2 = length * Uniform(rng, 0.2, 1.0);
      const double s2 = dir - o2 / 2;
      nodes.push_back({b.x + l2 * std::cos(s2), b.y + l2 * std::sin(s2)});
      nodes.push_back({b.x + l2 * std::cos(s2 + o2), b.y + l2 * std::sin(s2 + o2)});
      nodes.push_back(b);
    }
    // Out of the host counter-clockwise, into it (a pocket) clockwise.
    if (inward) std::reverse(nodes.begin(), nodes.end());
    pieces.push_back(nodes);
  }
  // The ring from the pinch: the host, then each piece after a visit of the
  // pinch.
  const std::size_t at = corner ? 0 : 1;
  std::vector<FigurePoint> ring(host.begin() + static_cast<std::ptrdiff_t>(at), host.end());
  ring.insert(ring.end(), host.begin(), host.begin() + static_cast<std::ptrdiff_t>(at));
  for (const auto& nodes : pieces) {
    ring.push_back(pinch);
    ring.insert(ring.end(), nodes.begin(), nodes.end());
  }
  o.outer = ring;
  if (Chance(rng, 0.25)) {
    // A hole of two lobes touching at its centre, clockwise; now and then
    // with its lowest node just above the bottom side.
    const double r = LogUniform(rng, 0.02, 0.2) * h, a = Uniform(rng, 0.0, 2.0 * kPi);
    const double alpha = LogUniform(rng, 5.0, 80.0) * kPi / 180.0;
    const FigurePoint c{Uniform(rng, 0.3, 0.7), Uniform(rng, 0.3, 0.7) * h};
    auto node = [&](double angle) { return FigurePoint{c.x + r * std::cos(angle), c.y + r * std::sin(angle)}; };
    std::vector<FigurePoint> hole = {c, node(a + alpha), node(a), c, node(a + kPi + alpha), node(a + kPi)};
    if (Chance(rng, 0.5)) {
      double low = HUGE_VAL;
      for (const FigurePoint& p : hole) low = std::min(low, p.y);
      const double lift = LogUniform(rng, 1e-7, 1e-2) - low;
      for (FigurePoint& p : hole) p.y += lift;
    }
    o.holes.push_back(hole);
  }
  Measure(o);
  return o;
}

// A ring drawn the other way round (arcs keep their bulge points).
inline std::vector<FigurePoint> Reversed(const std::vector<FigurePoint>& ring) {
  std::vector<FigurePoint> out;
  const std::size_t n = ring.size();
  for (std::size_t k = 0; k < n; ++k) {
    FigurePoint a = ring[(2 * n - k) % n];
    const FigurePoint& before = ring[(2 * n - k - 1) % n];
    a.arc = before.arc;
    a.px = before.px;
    a.py = before.py;
    out.push_back(a);
  }
  return out;
}

// The ring drawn from its node `start`.
inline std::vector<FigurePoint> Rotated(const std::vector<FigurePoint>& ring, std::size_t start) {
  std::vector<FigurePoint> out;
  for (std::size_t k = 0; k < ring.size(); ++k) out.push_back(ring[(start + k) % ring.size()]);
  return out;
}

inline std::vector<FigurePoint> Placed(const std::vector<FigurePoint>& ring, double scale, double ox, double oy) {
  std::vector<FigurePoint> out = ring;
  for (FigurePoint& p : out) {
    p.x = ox + scale * p.x, p.y = oy + scale * p.y;
    p.px = ox + scale * p.px, p.py = oy + scale * p.py;
  }
  return out;
}

}  // namespace near_side
