/*
 * Fills and queries a per-contour box cache plus lists of usable nodes and two-node segments, all
 * read from an ExtStructureBase. Build clears and reloads everything, while UpdateContour
 * refreshes one box in place. The apart tests recompute their margin from the geometry tolerance
 * on every call. The process-wide current accelerator is held atomically in the shared geometry
 * state.
 */
#include "geometry/ObjAnalAccelerator.h"

#include <algorithm>
#include <atomic>

#include "geometry/GeomTolerance.h"
#include "geometry/GeometryState.h"

namespace {
// The margin is read at each test, so a tolerance change takes effect without a rebuild; a
// tolerance of 1e-4 gives 0.01.
double Margin() { return 100.0 * GetGeomTolerance(); }
}  // namespace

ObjAnalAccelerator* ObjAnalAccelerator::Current() { return GeometryProcess().currentAccelerator.load(); }
void ObjAnalAccelerator::SetCurrent(ObjAnalAccelerator* a) { GeometryProcess().currentAccelerator.store(a); }

bool BoundingBox3D::IsApart(const BoundingBox3D& o) const {
  // The comparisons are strict. With max.x = 1 and m = 0.01, a box starting at 1.01 is not apart
  // and one at 1.02 is. A NaN coordinate makes every comparison false, so the boxes are not apart.
  const double m = Margin();
  return o.min.x > max.x + m || min.x > o.max.x + m || o.min.y > max.y + m || min.y > o.max.y + m ||
         o.min.z > max.z + m || min.z > o.max.z + m;
}

bool BoundingBox3D::IsApartFromSegment(const Point3D& p, const Point3D& q) const {
  Point3D lo = p, hi = p;
  lo.SetMin(q);
  hi.SetMax(q);
  return IsApart(BoundingBox3D(lo, hi));
}

bool BoundingBox3D::IsApartFromPoint(const Point3D& p) const { return IsApart(BoundingBox3D(p, p)); }

std::int16_t ObjAnalAccelerator::UseNodes(std::int16_t v) {
  // A negative argument only queries the flag.
  if (v >= 0) useNodes_ = v != 0 ? 1 : 0;
  return useNodes_;
}

std::int16_t ObjAnalAccelerator::UseLines(std::int16_t v) {
  if (v >= 0) useLines_ = v != 0 ? 1 : 0;
  return useLines_;
}

void ObjAnalAccelerator::Clear() {
  boxes_.clear();
  boxSet_.clear();
  nodes_.clear();
  segmentElements_.clear();
  segments_.clear();
}

std::int32_t ObjAnalAccelerator::Build(ExtStructureBase* s) {
  Clear();
  if (s == nullptr) return 1;
  const std::int32_t n = s->GetContourCount();
  if (n > 0) {
    boxes_.assign(static_cast<std::size_t>(n) + 1, BoundingBox3D());
    boxSet_.assign(static_cast<std::size_t>(n) + 1, false);
    for (std::int32_t i = 1; i <= n; ++i) {
      Point3D lo, hi;
      // A non-zero GetContourBounds result counts as success here, whereas GetNode below succeeds
      // on 0. A contour that fails keeps an unset box and so is never apart.
      if (s->IsContourUsable(i) && s->GetContourBounds(i, &lo, &hi) != 0) {
        boxes_[static_cast<std::size_t>(i)] = BoundingBox3D(lo, hi);
        boxSet_[static_cast<std::size_t>(i)] = true;
      }
    }
  }
  if (useNodes_) {
    const std::int32_t count = s->GetNodeCount();
    for (std::int32_t i = 1; i <= count; ++i) {
      Point3D p;
      if (s->IsNodeUsable(i) && s->GetNode(i, &p) == 0) nodes_.push_back({i, p});
    }
  }
  if (useLines_) {
    const std::int32_t count = s->GetElementCount();
    for (std::int32_t i = 1; i <= count; ++i) {
      if (!s->IsElementUsable(i) || s->GetElementNodeCount(i) != 2) continue;
      const std::int32_t* nodes = s->GetElementNodes(i);
      // segments_ and segmentElements_ are pushed together, so index k of both refers to the same
      // element. Elements with a zero node number or unreadable coordinates are skipped before
      // either push.
      if (nodes == nullptr || nodes[0] == 0 || nodes[1] == 0) continue;
      Point3D a, b;
      if (s->GetNode(nodes[0], &a) != 0 || s->GetNode(nodes[1], &b) != 0) continue;
      segments_.push_back({a, b});
      segmentElements_.push_back(i);
    }
  }
  return 1;
}

std::int32_t ObjAnalAccelerator::UpdateContour(ExtStructureBase* s, std::int32_t contour) {
  if (s == nullptr || contour < 0) return 1;
  const std::int32_t n = s->GetContourCount();
  if (n < contour) return 1;
  const auto want = static_cast<std::size_t>(n) + 1;
  // The containers only grow here. A contour whose bounds cannot be read keeps whatever box and
  // flag it already had.
  if (boxes_.size() < want) boxes_.resize(want, BoundingBox3D());
  if (boxSet_.size() < want) boxSet_.resize(want, false);
  const auto c = static_cast<std::size_t>(contour);
  Point3D lo, hi;
  if (c < boxes_.size() && s->IsContourUsable(contour) && s->GetContourBounds(contour, &lo, &hi) != 0) {
    boxes_[c] = BoundingBox3D(lo, hi);
    boxSet_[c] = true;
  }
  return 1;
}

bool ObjAnalAccelerator::IsContourBoxApart(std::uint32_t i, const BoundingBox3D& box) const {
  // A box that was never filled is not known to be apart from anything.
  if (i >= boxes_.size() || i >= boxSet_.size() || !boxSet_[i]) return false;
  return boxes_[i].IsApart(box);
}

bool ObjAnalAccelerator::AreContoursApart(std::int32_t i, std::uint32_t j) const {
  // A negative i is rejected before it is cast to unsigned.
  if (j >= boxes_.size() || j >= boxSet_.size() || !boxSet_[j] || i < 0) return false;
  return IsContourBoxApart(static_cast<std::uint32_t>(i), boxes_[j]);
}
