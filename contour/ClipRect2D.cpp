#include "contour/ClipRect2D.h"

#include <utility>

bool ClipRect2D::Validate() {
  // Written so that a NaN bound makes the rectangle invalid.
  const bool badX = hasXMin_ != 0 && hasXMax_ != 0 && !(xMin_ < xMax_);
  const bool badY = hasYMin_ != 0 && hasYMax_ != 0 && !(yMin_ < yMax_);
  state_ = badX || badY ? -1 : 1;
  return state_ > 0;
}

bool ClipRect2D::IsValid() { return state_ != 0 ? state_ > 0 : Validate(); }

bool ClipRect2D::Contains(const Point2D& p) {
  if (!IsValid()) return false;
  return Outcode(p) == 0;
}

std::int32_t ClipRect2D::Outcode(const Point2D& p) const {
  std::int32_t code = 0;
  if (hasXMin_ != 0 && xMin_ > p.x) code |= kLeft;
  if (hasXMax_ != 0 && p.x > xMax_) code |= kRight;
  if (hasYMin_ != 0 && yMin_ > p.y) code |= kBelow;
  if (hasYMax_ != 0 && p.y > yMax_) code |= kAbove;
  return code;
}

bool ClipRect2D::ClipSegment(Point2D& p0, Point2D& q0) {
  if (!IsValid()) return false;
  Point2D p = p0, q = q0;
  bool swapped = false;
  // Every move puts p on a side it was beyond, so its outcode loses that bit
  // for good: at most four moves per end. The bound also stops NaN input.
  for (int moves = 0; moves < 16; ++moves) {
    std::int32_t c1 = Outcode(p), c2 = Outcode(q);
    if (c1 == 0 && c2 == 0) {
      if (swapped) std::swap(p, q);
      p0 = p;
      q0 = q;
      return true;
    }
    if ((c1 & c2) != 0) {
      if (swapped) std::swap(p, q);
      p0 = p;
      q0 = q;
      return false;
    }
    if (c1 == 0) {
      std::swap(p, q);
      std::swap(c1, c2);
      swapped = !swapped;
    }
    if ((c1 & kLeft) != 0) {
      p.y += (xMin_ - p.x) * (q.y - p.y) / (q.x - p.x);
      p.x = xMin_;
    } else if ((c1 & kRight) != 0) {
      p.y += (xMax_ - p.x) * (q.y - p.y) / (q.x - p.x);
      p.x = xMax_;
    } else if ((c1 & kBelow) != 0) {
      p.x += (yMin_ - p.y) * (q.x - p.x) / (q.y - p.y);
      p.y = yMin_;
    } else {
      p.x += (yMax_ - p.y) * (q.x - p.x) / (q.y - p.y);
      p.y = yMax_;
    }
  }
  if (swapped) std::swap(p, q);
  p0 = p;
  q0 = q;
  return false;
}
