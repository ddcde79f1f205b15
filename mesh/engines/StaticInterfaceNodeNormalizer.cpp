/*
 * Straightens nearly axis-parallel boundary segments and maps points between their original and
 * straightened forms. CollectBoundarySegments turns each node list into a closed polyline, and
 * BuildNodeNormalizer gathers the outer and hole lists into one segment list. NormalizeSegments
 * derives eps from the longest segment and records each qualifying segment and its snapped copy at
 * matching indexes. ToNormalized and FromNormalized then search those two parallel lists in
 * opposite directions.
 */
#include "mesh/engines/StaticInterfaceNodeNormalizer.h"

#include <algorithm>
#include <cmath>

namespace {

double Length(const NormalizerSegment& s) { return std::hypot(s.a.x - s.b.x, s.a.y - s.b.y); }

// Rounds to the nearest multiple of step: v = 3.7, step 0.5 gives floor(7.4 + 0.5) * 0.5 = 3.5.
double Snap(double v, double step) { return std::floor(v / step + 0.5) * step; }

bool Between(double v, double a, double b) { return v >= std::min(a, b) && v <= std::max(a, b); }

}  // namespace

void StaticInterfaceNodeNormalizer::Clear() {
  unsnapped_.clear();
  normalized_.clear();
}

void StaticInterfaceNodeNormalizer::NormalizeSegments(const std::vector<NormalizerSegment>& segments) {
  double reference = 1.0;
  bool taken = false;
  for (const NormalizerSegment& s : segments) {
    const double l = Length(s);
    if (!taken) {
      if (l > 1e-6) {
        reference = l;
        taken = true;
      }
    } else if (l > reference) {
      reference = l;
    }
  }
  // L = 250: log10(2.5e-4) ≈ -3.60, plus 0.5 floors to -4, so eps = 1e-4 and step = 1e-6; L = 400
  // gives eps = 1e-3.
  eps_ = std::pow(10.0, std::floor(std::log10(std::fabs(reference * 1e-6)) + 0.5));
  const double step = eps_ * 0.01;

  for (const NormalizerSegment& s : segments) {
    const double dx = s.a.x - s.b.x;
    const double dy = s.a.y - s.b.y;
    const bool vertical = std::fabs(dx) < eps_;
    // Short segments and those slanted in both directions are not recorded.
    if (!(Length(s) > eps_) || !(vertical || std::fabs(dy) < eps_)) continue;
    unsnapped_.push_back(s);
    NormalizerSegment n{{Snap(s.a.x, step), Snap(s.a.y, step)}, {Snap(s.b.x, step), Snap(s.b.y, step)}};
    // Averaging the snapped x (or y) makes the copy exactly axis-parallel.
    if (vertical) {
      n.a.x = n.b.x = (n.a.x + n.b.x) / 2.0;
    } else {
      n.a.y = n.b.y = (n.a.y + n.b.y) / 2.0;
    }
    normalized_.push_back(n);
  }
}

bool StaticInterfaceNodeNormalizer::IsPointOnAxisSegment(double x, double y, const Point2D& a,
                                                         const Point2D& b) const {
  // Near-vertical: within eps of the mean x and inside the y span; near-horizontal the same with
  // axes swapped; slanted segments never match.
  if (std::fabs(a.x - b.x) < eps_) return std::fabs(x - (a.x + b.x) / 2.0) < eps_ && Between(y, a.y, b.y);
  if (std::fabs(a.y - b.y) < eps_) return std::fabs(y - (a.y + b.y) / 2.0) < eps_ && Between(x, a.x, b.x);
  return false;
}

bool StaticInterfaceNodeNormalizer::MapBetweenSegments(double* x, double* y,
                                                       const std::vector<NormalizerSegment>& from,
                                                       const std::vector<NormalizerSegment>& to) const {
  // Index i of one list pairs with index i of the other; the first segment holding the point wins.
  for (std::size_t i = 0; i < from.size() && i < to.size(); ++i) {
    const NormalizerSegment& f = from[i];
    if (!IsPointOnAxisSegment(*x, *y, f.a, f.b)) continue;
    // Fraction by distance from a: a point 3 along a segment of length 12 maps to t = 0.25 on the
    // other.
    const double t = std::hypot(*x - f.a.x, *y - f.a.y) / Length(f);
    const NormalizerSegment& g = to[i];
    *x = g.a.x + t * (g.b.x - g.a.x);
    *y = g.a.y + t * (g.b.y - g.a.y);
    return true;
  }
  return false;
}

bool StaticInterfaceNodeNormalizer::ToNormalized(double* x, double* y) const {
  return MapBetweenSegments(x, y, unsnapped_, normalized_);
}

bool StaticInterfaceNodeNormalizer::FromNormalized(double* x, double* y) const {
  return MapBetweenSegments(x, y, normalized_, unsnapped_);
}

void CollectBoundarySegments(const std::int32_t* list, std::vector<NormalizerSegment>& segments,
                             NormalizerGetNodeFn getNode) {
  if (list == nullptr || getNode == nullptr) return;
  std::vector<Point2D> points;
  for (const std::int32_t* item = list; *item != 0; ++item) {
    if (*item < 0) {
      // A division pair (-2, k) is passed over with its count; other
      // commands alone.
      if (*item == -2 && item[1] != 0) ++item;
      continue;
    }
    double x = 0.0, y = 0.0;
    // Nodes that fail to read are left out, so their neighbours join directly.
    if (getNode(*item, &x, &y) == 0) points.push_back({x, y});
  }
  const std::size_t n = points.size();
  // The last point joins the first; a single point gives a zero-length segment, which
  // NormalizeSegments skips.
  for (std::size_t i = 0; i < n; ++i) segments.push_back({points[i], points[(i + 1) % n]});
}

void BuildNodeNormalizer(StaticInterfaceNodeNormalizer& normalizer, const std::int32_t* outer,
                         const std::vector<const std::int32_t*>& holes, NormalizerGetNodeFn getNode) {
  std::vector<NormalizerSegment> segments;
  CollectBoundarySegments(outer, segments, getNode);
  for (const std::int32_t* hole : holes) CollectBoundarySegments(hole, segments, getNode);
  normalizer.NormalizeSegments(segments);
}
