/*
 * Cuts a line-and-arc contour into pieces whose y runs one way from end to end, and answers
 * point-in-contour queries by counting the pieces a rightward ray crosses. The constructor builds
 * pieces_, then builds the RayCrossingIndex from the pieces' y ranges in the same order. The
 * numbers ForEachOnRay hands to Side are therefore positions in pieces_. A contour yielding no
 * pieces leaves the index null.
 */
#include "contour/ContourPointLocator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kQuarter = std::numbers::pi / 2.0;

bool Finite(const Point2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The quarter-turn point k (counted from +x, counter-clockwise) of a circle.
Point2D QuarterPoint(const Point2D& c, double r, long k) {
  // Normalises k into 0..3 for either sign: k = -1 gives 3, the bottom point.
  switch (((k % 4) + 4) % 4) {
    case 0: return {c.x + r, c.y};
    case 1: return {c.x, c.y + r};
    case 2: return {c.x - r, c.y};
    default: return {c.x, c.y - r};
  }
}

}  // namespace

ContourPointLocator::ContourPointLocator(const LAContour& contour) {
  const std::size_t n = contour.size();
  for (std::size_t i = 0; i < n; ++i) {
    const LAEdge& e = contour[i];
    const Point2D& next = contour[(i + 1) % n].start;
    if (!Finite(e.start) || !Finite(next)) continue;
    // Arcs with zero sweep are taken as straight edges, and zero-length straight edges add no
    // piece.
    if (e.type == 0 || (e.type == 1 && e.sweep == 0.0)) {
      if (e.start.x != next.x || e.start.y != next.y) pieces_.push_back({e.start, next, {}, 0.0, 0});
      continue;
    }
    if (e.type != 1 || !Finite(e.centre) || !std::isfinite(e.sweep)) continue;
    const double r = (e.start - e.centre).Length();
    if (!(r > 0.0)) continue;
    // Cut at the quarter-turn points strictly inside the sweep.
    const double a0 = std::atan2(e.start.y - e.centre.y, e.start.x - e.centre.x), a1 = a0 + e.sweep;
    std::vector<Point2D> points{e.start};
    std::vector<double> angles{a0};
    const long step = e.sweep > 0.0 ? 1 : -1;
    // k is the first quarter multiple strictly past a0 in the sweep's direction. With a0 = 0.3 and
    // sweep 2, k = 1 (about 1.571, below a1 = 2.3) is cut and k = 2 (about 3.14) stops the loop.
    // The guard caps the cuts at 12.
    long k = e.sweep > 0.0 ? static_cast<long>(std::floor(a0 / kQuarter)) + 1
                           : static_cast<long>(std::ceil(a0 / kQuarter)) - 1;
    for (int guard = 0; guard < 12 && (e.sweep > 0.0 ? k * kQuarter < a1 : k * kQuarter > a1); ++guard, k += step) {
      points.push_back(QuarterPoint(e.centre, r, k));
      angles.push_back(k * kQuarter);
    }
    points.push_back(next);
    angles.push_back(a1);
    for (std::size_t j = 0; j + 1 < points.size(); ++j) {
      // Between neighbouring cuts the arc stays in one half of the circle, so the sign of the
      // cosine at the middle angle picks that half: a middle angle of 0.94 gives +1, the right
      // half.
      const double mid = (angles[j] + angles[j + 1]) / 2.0;
      pieces_.push_back({points[j], points[j + 1], e.centre, r, std::cos(mid) >= 0.0 ? 1 : -1});
    }
  }
  if (pieces_.empty()) return;
  double y0 = pieces_[0].from.y, y1 = y0;
  std::vector<std::pair<double, double>> ranges;
  ranges.reserve(pieces_.size());
  for (const Piece& p : pieces_) {
    ranges.emplace_back(std::min(p.from.y, p.to.y), std::max(p.from.y, p.to.y));
    y0 = std::min(y0, ranges.back().first);
    y1 = std::max(y1, ranges.back().second);
  }
  index_ = std::make_unique<RayCrossingIndex>(y0, y1, ranges);
}

RingSide ContourPointLocator::Side(const Point2D& p) const {
  // A contour that gave no pieces has no index and contains nothing.
  if (!Finite(p) || !index_) return RingSide::Outside;
  bool inside = false, on = false;
  index_->ForEachOnRay(p, [&](std::uint32_t i) {
    // Once p is on the boundary, later pieces cannot change the answer.
    if (on) return;
    const Piece& piece = pieces_[i];
    if (piece.radius == 0.0) {
      on = RingEdgeStep(piece.from, piece.to, p, inside);
      return;
    }
    // Both ends on the same side of p's height means no crossing, but p at an end is on the
    // boundary.
    if ((piece.from.y > p.y) == (piece.to.y > p.y)) {
      on = (piece.to.x == p.x && piece.to.y == p.y) || (piece.from.x == p.x && piece.from.y == p.y);
      return;
    }
    // The circle's x at p's height on this half, kept within the piece.
    const double dy = p.y - piece.centre.y;
    double x = piece.centre.x + piece.side * std::sqrt(std::max(0.0, piece.radius * piece.radius - dy * dy));
    // Rounding in the square root could put x past the piece's ends, and the clamp keeps it within
    // them.
    x = std::clamp(x, std::min(piece.from.x, piece.to.x), std::max(piece.from.x, piece.to.x));
    // Only a crossing to the right of p flips the parity.
    if (x == p.x) on = true;
    else if (x > p.x) inside = !inside;
  });
  if (on) return RingSide::Boundary;
  return inside ? RingSide::Inside : RingSide::Outside;
}
