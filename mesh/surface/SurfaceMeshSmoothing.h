#pragma once
// Improvement passes over a surface mesh held in a ModContour (possibly
// curved in space): smoothing of interior nodes in their tangent planes, and
// the collapse of sliver triangles (ModContour::CollapseSliverTriangles,
// declared with the contour and defined in SurfaceMeshSmoothing.cpp).
//
// CollapseSliverTriangles: with A the mean element area (nothing happens when
// A < 1e-20), every three-node element whose area (measured before the pass)
// is below 0.9 A and whose shape ratio (2 area / longest edge^2) is below
// 0.25 is a sliver. Its shortest edge runs from corner b to corner c = b + 1
// (cyclic); when the node at c is interior, that node is merged into the node
// at b in every element, and the sliver and the element across the collapsed
// edge (which would name b twice) are emptied. Emptied elements keep their
// places in the list; the merged node stays in the node list, used by no
// element. The incidence is built once, before the pass, so a node whose
// surroundings an earlier collapse changed is no longer interior and is left.
// A sliver whose corner b names no node is left too (the merge would spread
// the bad index).

class ModContour;

// Moves every interior node towards the area-weighted centre of its element
// fan, in the node's tangent frame (z along its node normal). For node i with
// fan elements (i, j, k) in that frame, w = |(j - i) x (k - i)| / 2 (a
// quadrilateral adds the doubled area of its opposite triangle) and the
// centre is C = sum w (i + j + k) / 3 / sum w; the candidate is
// 1.1 C - 0.1 i. Nodes are visited in order and later nodes see the moved
// ones.
//
// A node stays where it is when it is not interior, its frame is not valid,
// a neighbour's normal is tilted by more than about 41 degrees from the
// node's frame axis (a crease), its fan has no area (sum w < tol^2), the
// candidate would turn a corner of a fan element that agreed with the
// element's sense against it (an inverted or folded element), or the
// product of the fan's quality values A / m (m the sum of the squared edges
// of the triangle at the node) before and after is not below 1. A fan
// element whose triangle at the node has m < tol^2 ends the whole pass:
// nodes moved so far stay moved.
void SmoothSurfaceMesh(ModContour& contour);
