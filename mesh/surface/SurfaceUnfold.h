#pragma once
// Unfolding of a surface mesh held in a ModContour into flat patches
// (ModContour::UnfoldIntoPatches and its helpers PickSeedElement and
// UnfoldElement, declared with the contour and defined in SurfaceUnfold.cpp).
//
// UnfoldIntoPatches(patches, allowSeveral) develops the mesh into the z = 0
// plane: starting from the element nearest the mesh centre (the element whose
// ElementCornerSum lies nearest MeshCornerSumMean), it lays elements flat one
// by one across their shared edges, breadth first, keeping the lengths along
// the surface estimated from the node normals (CurvedDistance) and putting
// each new element on the far side of the edge it shares with the element it
// was reached from. Each connected patch becomes a new ModContour appended to
// patches, holding one node per node of the source mesh (the mean of the flat
// positions the node received, (0, 0, 0) for a node outside the patch) and a
// copy of every element the walk reached, in the order it reached them.
// Answers true when at least one patch was completed and nothing failed.
// Fails (false; the patches completed so far stay in the list) when:
//   - the mesh falls apart into several patches and allowSeveral is not set;
//   - an edge is shared by two or more elements of 3 nodes or more not yet
//     reached (the surface branches there);
//   - an element's frame cannot be built (coincident or collinear corners);
//   - an element names a node that the contour does not hold (checked first);
//   - a laid element comes out of its patch turned over, or of no area,
//     against the seed's sense (the surface folds when laid flat), the sense
//     carried from element to element by the way each runs their shared edge.
// Elements of fewer than 3 nodes (lines, single nodes) are never seeds: they
// go into the patch of an element whose edge reaches them, are not laid, and
// neither make a branch nor count among the surface's elements. The source
// contour is not changed.
//
// Laying an element from its edge b-c (UnfoldElement): with L the curved
// length of b-c and d its chord, b and c are placed on the x axis of the
// element's frame U (origin at b, x towards c) at -(L - d)/2 and d + (L - d)/2,
// so that they lie L apart; every other node l is placed where the circles
// of radius CurvedDistance(b, l) about b and CurvedDistance(c, l) about c
// meet (its own position in U where they do not), on the side of positive y
// for the seed and of negative y in the parent's flat frame otherwise.
//
// Patches are the same, scaled and moved, at every scale and place: frames
// and circle crossings take tolerances of 1e-10 of the element's own lengths,
// lengths are measured from coordinates relative to the element, and seed
// candidates within 1e-6 of the largest distance from the centre are tied
// (the first wins).
//
// Node and element indices are 0-based; positions are model length.

#include "geometry/LocalFrame3D.h"
#include "geometry/Point3D.h"

// The length along the surface between p and q whose unit normals are m and
// k: the chord d = |q - p| when |k - m| is within 1e-5 (the arc would be
// longer by less than 5e-12 of it) or the normals span no frame (m of no
// length, k along m); otherwise the arc over the chord that turns by the
// angle D between the normals, D d / |k - m| (= d for a flat surface, R D on
// a cylinder of radius R for points on one circle). Independent of where p
// lies.
double CurvedDistance(const Point3D& p, const Point3D& m, const Point3D& q, const Point3D& k);

// atan2(dy, dx) of the frame coordinates of p + v minus those of p (radians).
double AngleInFrame(const Point3D& p, const Point3D& v, const LocalFrame3D& frame);
