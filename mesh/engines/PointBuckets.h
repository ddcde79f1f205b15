#pragma once
// A uniform grid of buckets over a box, holding integer ids at points, for
// the engines' "is any point near" and "which points lie in this box"
// questions. Points outside the box go to the border cells, so a query still
// finds them when its box reaches the border. Answers are sets: the order in
// which ids are visited carries no meaning.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

class PointBuckets {
 public:
  // A grid over the box with cells of about `cell` (positive), and at most
  // about 4 x expected + 64 cells.
  void Reset(double xmin, double ymin, double xmax, double ymax, double cell, std::size_t expected) {
    x0_ = xmin;
    y0_ = ymin;
    const double w = std::max(xmax - xmin, 0.0);
    const double h = std::max(ymax - ymin, 0.0);
    if (!std::isfinite(w) || !std::isfinite(h)) {
      // Extents that are not numbers: one cell holds every point.
      inv_ = 0.0;
      nx_ = ny_ = 1;
      cells_.assign(1, {});
      return;
    }
    double c = cell > 0.0 && std::isfinite(cell) ? cell : std::max({w, h, 1.0});
    const double cap = 4.0 * static_cast<double>(expected) + 64.0;
    while ((w / c + 1.0) * (h / c + 1.0) > cap) c *= 1.5;
    inv_ = 1.0 / c;
    nx_ = static_cast<std::int64_t>(w * inv_) + 1;
    ny_ = static_cast<std::int64_t>(h * inv_) + 1;
    cells_.assign(static_cast<std::size_t>(nx_ * ny_), {});
  }
  void Insert(std::int32_t id, double x, double y) { cells_[Cell(x, y)].push_back(id); }
  void Remove(std::int32_t id, double x, double y) {
    std::vector<std::int32_t>& v = cells_[Cell(x, y)];
    auto it = std::find(v.begin(), v.end(), id);
    if (it != v.end()) {
      *it = v.back();
      v.pop_back();
    }
  }
  // Calls f(id) for every id in a cell that the box touches; stops early and
  // answers true when f answers true.
  template <class F>
  bool Visit(double xmin, double ymin, double xmax, double ymax, F&& f) const {
    if (cells_.empty()) return false;
    const std::int64_t i0 = Index(xmin, x0_, nx_);
    const std::int64_t i1 = Index(xmax, x0_, nx_);
    const std::int64_t j0 = Index(ymin, y0_, ny_);
    const std::int64_t j1 = Index(ymax, y0_, ny_);
    for (std::int64_t j = j0; j <= j1; ++j) {
      for (std::int64_t i = i0; i <= i1; ++i) {
        for (std::int32_t id : cells_[static_cast<std::size_t>(j * nx_ + i)]) {
          if (f(id)) return true;
        }
      }
    }
    return false;
  }

 private:
  std::int64_t Index(double v, double origin, std::int64_t n) const {
    const double t = (v - origin) * inv_;
    if (!(t > 0.0)) return 0;
    if (t >= static_cast<double>(n - 1)) return n - 1;
    return static_cast<std::int64_t>(t);
  }
  std::size_t Cell(double x, double y) const {
    return static_cast<std::size_t>(Index(y, y0_, ny_) * nx_ + Index(x, x0_, nx_));
  }
  double x0_ = 0.0;
  double y0_ = 0.0;
  double inv_ = 1.0;
  std::int64_t nx_ = 0;
  std::int64_t ny_ = 0;
  std::vector<std::vector<std::int32_t>> cells_;
};

// Fixed points and the question whether any lies closer than a distance to a
// given point (strictly: squared distance below the square of the distance).
class NearPoints {
 public:
  // The points; cell: the distance the questions will mostly ask about.
  void Build(std::vector<double> xs, std::vector<double> ys, double cell) {
    xs_ = std::move(xs);
    ys_ = std::move(ys);
    double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;
    for (std::size_t k = 0; k < xs_.size(); ++k) {
      xmin = k == 0 ? xs_[k] : std::min(xmin, xs_[k]);
      xmax = k == 0 ? xs_[k] : std::max(xmax, xs_[k]);
      ymin = k == 0 ? ys_[k] : std::min(ymin, ys_[k]);
      ymax = k == 0 ? ys_[k] : std::max(ymax, ys_[k]);
    }
    buckets_.Reset(xmin, ymin, xmax, ymax, cell, xs_.size());
    for (std::size_t k = 0; k < xs_.size(); ++k) buckets_.Insert(static_cast<std::int32_t>(k), xs_[k], ys_[k]);
  }
  bool AnyCloserThan(double x, double y, double distance) const {
    const double d2 = distance * distance;
    return buckets_.Visit(x - distance, y - distance, x + distance, y + distance, [&](std::int32_t k) {
      const double dx = xs_[k] - x;
      const double dy = ys_[k] - y;
      return dx * dx + dy * dy < d2;
    });
  }

 private:
  std::vector<double> xs_;
  std::vector<double> ys_;
  PointBuckets buckets_;
};
