#pragma once
// The area test of the structured engines (Coons patches, isoparametric
// grids): whether a region has area, and whether an element made for it
// has area and faces the way the region does.
//
// A structured engine maps a grid onto whatever boundary it is given. A
// boundary whose nodes lie on one line, or that folds back over itself (an
// outline that crosses itself), maps the grid onto elements of no area or
// turned over; the engines refuse such a region before they make an interior
// node. The tests are scale-free: areas are compared with a floor of
// kPatchAreaFloor x E^2, E the larger side of the boundary's bounding box,
// and computed from coordinates relative to a node of the boundary (of the
// element), so that they hold alike at every scale and place.
//
// Three kinds of region:
//   degenerate  the boundary's nodes lie within the planarity band of one
//               plane (or on one line) and its vector area is not above the
//               floor: it encloses no area;
//   planar      the boundary lies in a plane with vector area above the
//               floor, normal n: an element has area when its vector area
//               along the facing (+n or -n) is above the floor;
//   curved      the boundary leaves every plane by more than the band (a
//               surface patch): an element has area when the length of its
//               vector area is above the floor (its facing is the surface's
//               own, which the boundary does not give).
// The planarity band is kPatchPlanarity x E.

#include <vector>

#include "geometry/Point3D.h"

inline constexpr double kPatchAreaFloor = 1e-9;
inline constexpr double kPatchPlanarity = 1e-6;

class PatchAreaCheck {
 public:
  // boundary: the region's boundary nodes in order around it (at least one).
  explicit PatchAreaCheck(const std::vector<Point3D>& boundary);

  // The region encloses no area.
  bool Degenerate() const { return kind_ == Kind::kDegenerate; }
  // The region's vector area (twice the signed area along its normal for a
  // planar region).
  const Point3D& VectorArea() const { return area_; }

  // Whether the element with the n corners (in order; 3 or 4) has area.
  // facing: +1 when its corners must turn as the boundary's nodes do, -1 when
  // against them. A quadrilateral has area when one of its diagonals cuts it
  // into two triangles that have (so one crossing itself has none). Always
  // false for a degenerate region.
  bool HasArea(const Point3D* corners, int n, int facing) const;

 private:
  enum class Kind { kDegenerate, kPlanar, kCurved };
  Kind kind_ = Kind::kDegenerate;
  Point3D area_;       // vector area of the boundary
  Point3D normal_;     // unit normal of a planar region
  double floor_ = 0.0;  // kPatchAreaFloor x E^2
};
