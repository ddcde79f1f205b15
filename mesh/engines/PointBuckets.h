#pragma once
// A uniform grid of buckets over a box, holding integer ids at points, for
// the engines' "is any point near" and "which points lie in this box"
// questions. Points outside the box go to the border cells, so a query still
// finds them when its box reaches the border. Answers are sets: the order in
// which ids are visited carries no meaning.

#include <algorithm>
#include <cmath>
#include <cstdint>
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
