/*
 * Builds a uniform grid over the xy extent of a polygon's finite vertices and files each edge
 * (vertex i to the next, cyclic) under every cell its box touches. The storage is compressed:
 * start_ holds each cell's first entry position and entries_ the edge indices. Edges that are not
 * finite, shorter than twice the tolerance, or covering more than kMaxCellsPerEdge cells go to
 * always_ instead and are added to every query. Queries grow a box or segment by a reach plus
 * rounding slack, map it to cell ranges through Column and Row, gather the entries, and let Finish
 * append always_, sort and remove duplicates. When the global tolerance has risen above the one
 * captured at construction, or an input is not finite, all edge indices are returned.
 */
#include "geometry/PolygonEdgeIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/FiniteBox2D.h"
#include "geometry/GeomTolerance.h"
#include "geometry/PolygonPredicates.h"

namespace {
// An edge whose box covers more cells is a candidate of every query.
constexpr int kMaxCellsPerEdge = 64;
// Grid side limit (cells per axis).
constexpr int kMaxCellsPerAxis = 4096;
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

bool Finite(double a, double b, double c, double d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}
}  // namespace

PolygonEdgeIndex::PolygonEdgeIndex(const std::vector<Point3D>& polygon) : polygon_(&polygon) {
  tolerance_ = GetGeomTolerance();
  shortest_ = std::numeric_limits<double>::infinity();
  const std::size_t n = polygon.size();
  // Keeps start_ a valid two-offset table for the early return on an empty polygon.
  start_.assign(2, 0);
  if (n == 0) return;
  PolygonBounds2D(polygon, bx0_, by0_, bx1_, by1_);
  // The grid spans the finite vertices.
  FiniteBox2D box;
  for (const Point3D& p : polygon)
    if (box.Add(p.x, p.y)) magnitude_ = std::max({magnitude_, std::fabs(p.x), std::fabs(p.y)});
  const double w = box.x1 - box.x0, h = box.y1 - box.y0;
  if (box.any && std::isfinite(w) && std::isfinite(h) && w + h > 0.0) {
    const double cells = static_cast<double>(n);
    // The side is chosen so the grid has about n cells, with each extent floored at 1e-3 of w + h
    // for flat polygons: w 100, h 0, n 10 give side sqrt(100 * 0.1 / 10) = 1, 100 columns and,
    // after clamping, 1 row.
    const double side = std::sqrt((std::max(w, (w + h) * 1e-3) * std::max(h, (w + h) * 1e-3)) / cells);
    cols_ = static_cast<int>(std::clamp(std::ceil(w / side), 1.0, static_cast<double>(kMaxCellsPerAxis)));
    rows_ = static_cast<int>(std::clamp(std::ceil(h / side), 1.0, static_cast<double>(kMaxCellsPerAxis)));
    cellW_ = w > 0.0 ? w / cols_ : 1.0;
    cellH_ = h > 0.0 ? h / rows_ : 1.0;
  }
  gx0_ = box.x0;
  gy0_ = box.y0;

  // Two passes: count the entries of each cell, then fill them.
  const double t2 = 4.0 * tolerance_ * tolerance_;
  std::vector<std::uint8_t> kept(n, 0);
  start_.assign(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_) + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const Point3D& a = polygon[i];
    const Point3D& b = polygon[i + 1 < n ? i + 1 : 0];
    if (!Finite(a.x, a.y, b.x, b.y)) continue;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double squared = dx * dx + dy * dy;
    // Written so that a NaN squared length also skips the edge, which then lands in always_.
    if (!(squared >= t2) || !std::isfinite(squared)) continue;
    const int c0 = Column(std::min(a.x, b.x)), c1 = Column(std::max(a.x, b.x));
    const int r0 = Row(std::min(a.y, b.y)), r1 = Row(std::max(a.y, b.y));
    // The cell limit is checked in the count pass and recorded in kept, so the fill pass sees
    // exactly the same edges.
    if ((c1 - c0 + 1) * (r1 - r0 + 1) > kMaxCellsPerEdge) continue;
    kept[i] = 1;
    shortest_ = std::min(shortest_, std::sqrt(squared));
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) ++start_[static_cast<std::size_t>(r) * cols_ + c + 1];
  }
  // Prefix sums turn the counts stored at start_[cell + 1] into offsets: cell k's entries occupy
  // [start_[k], start_[k + 1]).
  for (std::size_t k = 1; k < start_.size(); ++k) start_[k] += start_[k - 1];
  entries_.resize(start_.back());
  // fill holds each cell's next free slot; the second pass recomputes the same cell ranges as the
  // first, so every slot is written once.
  std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
  for (std::size_t i = 0; i < n; ++i) {
    if (kept[i] == 0) {
      always_.push_back(static_cast<std::uint32_t>(i));
      continue;
    }
    const Point3D& a = polygon[i];
    const Point3D& b = polygon[i + 1 < n ? i + 1 : 0];
    const int c0 = Column(std::min(a.x, b.x)), c1 = Column(std::max(a.x, b.x));
    const int r0 = Row(std::min(a.y, b.y)), r1 = Row(std::max(a.y, b.y));
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c)
        entries_[fill[static_cast<std::size_t>(r) * cols_ + c]++] = static_cast<std::uint32_t>(i);
  }
}

void PolygonEdgeIndex::Bounds(double& xmin, double& ymin, double& xmax, double& ymax) const {
  xmin = bx0_;
  ymin = by0_;
  xmax = bx1_;
  ymax = by1_;
}

bool PolygonEdgeIndex::Usable() const { return GetGeomTolerance() <= tolerance_; }

int PolygonEdgeIndex::Column(double x) const {
  const double c = std::floor((x - gx0_) / cellW_);
  // Clamping maps positions beyond the grid, infinities included, to the border cells, so border
  // cells stand for everything past them.
  return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(cols_ - 1)));
}

int PolygonEdgeIndex::Row(double y) const {
  const double r = std::floor((y - gy0_) / cellH_);
  return static_cast<int>(std::clamp(r, 0.0, static_cast<double>(rows_ - 1)));
}

void PolygonEdgeIndex::AllEdges(std::vector<std::uint32_t>& out) const {
  out.resize(polygon_->size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint32_t>(i);
}

void PolygonEdgeIndex::Gather(int c0, int r0, int c1, int r1, std::vector<std::uint32_t>& out) const {
  for (int r = r0; r <= r1; ++r) {
    const std::size_t row = static_cast<std::size_t>(r) * cols_;
    out.insert(out.end(), entries_.begin() + start_[row + c0], entries_.begin() + start_[row + c1 + 1]);
  }
}

void PolygonEdgeIndex::Finish(std::vector<std::uint32_t>& out) const {
  out.insert(out.end(), always_.begin(), always_.end());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

void PolygonEdgeIndex::EdgesNearBox(double x0, double y0, double x1, double y1, double reach,
                                    std::vector<std::uint32_t>& out) const {
  out.clear();
  if (!Usable() || !Finite(x0, y0, x1, y1) || !std::isfinite(reach)) {
    AllEdges(out);
    return;
  }
  // Rounding slack on top of the reach, so the cells cover the grown box.
  const double extent = std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)});
  // The reach grows by a relative 1e-9 plus sixteen machine epsilons of the largest coordinates in
  // play, so rounding at cell borders cannot drop an edge lying at the limit of the reach.
  const double r = reach * (1.0 + 1e-9) + 16.0 * kEpsilon * (magnitude_ + extent);
  Gather(Column(std::min(x0, x1) - r), Row(std::min(y0, y1) - r), Column(std::max(x0, x1) + r),
         Row(std::max(y0, y1) + r), out);
  Finish(out);
}

void PolygonEdgeIndex::EdgesNearSegment(double x1, double y1, double x2, double y2, double reach,
                                        std::vector<std::uint32_t>& out) const {
  out.clear();
  if (!Usable() || !Finite(x1, y1, x2, y2) || !std::isfinite(reach)) {
    AllEdges(out);
    return;
  }
  const double extent = std::max({std::fabs(x1), std::fabs(x2), std::fabs(y1), std::fabs(y2)});
  const double slack = 16.0 * kEpsilon * (magnitude_ + extent);
  const double r = reach * (1.0 + 1e-9) + slack;
  const int c0 = Column(std::min(x1, x2) - r), c1 = Column(std::max(x1, x2) + r);
  const int r0 = Row(std::min(y1, y2) - r), r1 = Row(std::max(y1, y2) + r);
  // A small cell range is gathered whole; a longer path takes the per-column route below, which
  // skips cells of the range far from the segment.
  if ((c1 - c0 + 1) * (r1 - r0 + 1) <= kMaxCellsPerEdge) {
    Gather(c0, r0, c1, r1, out);
    Finish(out);
    return;
  }
  // Column by column: the part of the path whose x lies within reach of the
  // column's strip (border columns reach to infinity, as the clamping does),
  // then the rows within reach of that part's y range.
  const double inf = std::numeric_limits<double>::infinity();
  // margin adds a relative cell-size slack on top of r, which already holds the rounding slack.
  const double margin = r + 1e-9 * std::max(cellW_, cellH_) + slack;
  for (int c = c0; c <= c1; ++c) {
    const double lo = c == 0 ? -inf : gx0_ + c * cellW_ - margin;
    const double hi = c == cols_ - 1 ? inf : gx0_ + (c + 1) * cellW_ + margin;
    double ya = 0.0, yb = 0.0;
    if (x1 == x2) {
      // A vertical path touches this column only when its x is inside the strip, and then its
      // whole y range counts.
      if (x1 < lo || x1 > hi) continue;
      ya = std::min(y1, y2);
      yb = std::max(y1, y2);
    } else {
      // ta and tb are the path parameters where x meets the strip's borders; an infinite border
      // becomes -inf or inf along the path's direction before the range is cut to [0, 1].
      double ta = std::isfinite(lo) ? (lo - x1) / (x2 - x1) : (x2 > x1 ? -inf : inf);
      double tb = std::isfinite(hi) ? (hi - x1) / (x2 - x1) : (x2 > x1 ? inf : -inf);
      if (ta > tb) std::swap(ta, tb);
      ta = std::max(ta, 0.0);
      tb = std::min(tb, 1.0);
      if (ta > tb) continue;
      const double ka = y1 + ta * (y2 - y1), kb = y1 + tb * (y2 - y1);
      ya = std::min(ka, kb);
      yb = std::max(ka, kb);
    }
    // Takes the rows within margin of the path's y range inside this strip; indices repeated
    // across columns are removed by Finish.
    Gather(c, Row(ya - margin), c, Row(yb + margin), out);
  }
  Finish(out);
}
