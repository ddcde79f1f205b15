#pragma once
// Surface normals of a mesh held in a ModContour: the unit normal of one
// element, a normal per node accumulated from the elements around it, and a
// frame at a node whose z axis is that normal (the members are declared in
// ModContour.h). Element and node indices count from 0.
//
// An element's plane is spanned by corner triples of positions within it:
//   nodes  first triple  second triple
//   3      0, 1, 2       0, 1, 2
//   4      0, 1, 2       0, 2, 3
//   6      0, 2, 4       0, 2, 4
//   8      0, 2, 4       0, 4, 6
// A triple (a, b, c) gives the frame with origin at node a, x towards node b
// and node c in its xy plane; its z axis is the triple's unit normal, so an
// element listed anticlockwise seen from +z has the normal +z. Other node
// counts have no plane.
//
// Node normals: every element adds, at each of its nodes j, the unit normal
// of a triple weighted by that triple's triangle area: the first triple for
// j <= n/2, the second for the later positions (so a warped quadrilateral's
// last corner follows its second triangle); a triple whose frame is not
// valid gives way to the other. The sums are normalised when longer than
// the square of the geometric tolerance; a node used by no element keeps
// (0, 0, 0).

#include <array>
#include <cstdint>
#include <vector>

#include "geometry/Point3D.h"

// The two corner triples of an element of nodeCount nodes; false (the
// triples untouched) for a count other than 3, 4, 6 or 8.
bool ElementCornerTriples(std::int16_t nodeCount, std::array<std::int32_t, 3>& first,
                          std::array<std::int32_t, 3>& second);

// The node normals of a polygon taken as one element over its points in
// order: one normal per point, all (0, 0, 0) for a polygon of a size without
// corner triples; each negated when reverse is non-zero.
void PolygonNodeNormals(const std::vector<Point3D>& polygon, std::vector<Point3D>& normals, std::int32_t reverse);
