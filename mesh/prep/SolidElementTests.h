#pragma once
// Point and segment tests for three-dimensional elements: is a point inside a
// brick, tetrahedron or wedge, and does a segment pass through a planar face.
//
// Corners are numbered as the element's nodes, 1 upwards, and stored from
// position 0 of an eight-entry array:
//   brick (kind 5)        1-4 the bottom face, 5-8 the top, 5 above 1;
//   tetrahedron (kind 6)  1-4, positions 4 to 7 unused;
//   wedge (kind 7)        1-3 the bottom triangle, 4-6 the top, 4 above 1,
//                         positions 6 and 7 unused.
// Each face plane is taken through three of its corners, so a warped brick
// face counts as the plane of those three. Side tests use Plane3D::SideOfPoint
// (a distance of 1e-10 counts as on the plane).

#include "geometry/Point3D.h"

enum class SolidElementKind : int { Brick = 5, Tetrahedron = 6, Wedge = 7 };

// True when p lies on the same side of every face plane of the element as
// the mean of the kind's corners (the unused entries of the array are not
// read): inside, not on a face plane. A face plane through coincident or
// collinear corners puts every point on it and so restricts nothing. An
// unknown kind or null corners answer false.
bool PointInsideSolidElement(const Point3D& p, const Point3D corners[8], int kind);

// True when the segment a-b passes through the face whose corners are
// corners[0 .. count-2], the polygon being closed by corners[count-1], which
// repeats corners[0]. The meeting point X of the line a-b with the plane of
// corners 0, 1 and 2 must lie inside the polygon (its boundary counts as
// outside) and each coordinate of X strictly between those of a and b: a
// segment ending on the face, parallel to it, or whose ends share a
// coordinate never crosses. Fewer than 4 entries, or null corners, answer
// false.
bool SegmentCrossesFace(const Point3D& a, const Point3D& b, const Point3D* corners, int count);
