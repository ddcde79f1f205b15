#pragma once
// Further operations on the LAS_Solver arrangement: the part of a solid that
// lies above a horizontal line (y >= c) or right of a vertical line (x >= c),
// closed along the line by chords, as a new processed-contour tree; and tools
// that load a list of edge lists and split them at their crossings or trace
// them into closed contours and dangling chains. Each expects a new solver
// (its arrays are not reset); results belong to the caller.
//
// Position and scale: a cut works on a copy of the solid in the local
// coordinates of its box (LocalCoordinates: shifted near the box centre when
// far from (0, 0), scaled by a power of two to an extent in [1, 2)), with the
// solver's tolerance scaled alike (LAS_Solver::RunInFrame), and maps the
// result and the solver's nodes back. There the cutting line is the segment
// at c reaching past the solid's box by its extent on both sides, and a point
// is on the kept side with a slack of 1e-8 local units (1e-8 of the extent
// to within a factor of two); a solid of extent in [1, 2) near the origin is
// cut as it stands.

#include <cstdint>
#include <vector>

#include "contour/LAS_Solver.h"
#include "contour/ProContour.h"
#include "geometry/LAContour.h"

// Inserts p before the first point with a larger x (byX) or y; else appends.
void InsertPointByAxis(std::vector<Point2D>& list, const Point2D& p, bool byX);

// The part of the solid with y >= c (x >= c): its edges clipped to the half
// plane, the crossings joined by chords whose middles lie in the solid, and
// the faces traced and nested (BuildCutResult). Null for a null solid or
// factory or a c that is NaN, or when the traced contours cross or touch
// from outside.
ProComplexContour* CutContourAtHorizontal(LAS_Solver& solver, ProSolidContour* solid, double c,
                                          ProContourFactory* factory);
ProComplexContour* CutContourAtVertical(LAS_Solver& solver, ProSolidContour* solid, double c,
                                        ProContourFactory* factory);

// AddContourEdges of every list (closed 0: open chains).
void AddContourList(LAS_Solver& solver, const std::vector<LAContour*>& lists, std::int32_t closed);
// The lists as open chains, split at their crossings.
void SplitContourList(LAS_Solver& solver, const std::vector<LAContour*>& lists);
// The lists (expected not to cross) traced into accepted closed contours and
// the open chains no contour used.
void TraceFacesAndChains(LAS_Solver& solver, const std::vector<LAContour*>& lists, ProContourFactory* factory,
                         std::vector<LAS_ProClosedContour*>& closed, std::vector<LAContour*>& chains);
// LasWalkFaces (closed contours) from every sorted node.
void WalkFacesToContours(LAS_Solver& solver, ProContourFactory* factory, std::vector<LAS_ProClosedContour*>& closed,
                         std::vector<LAContour*>& chains);
// LasNode::CollectOpenChains from every sorted node.
void CollectOpenChainsAll(LAS_Solver& solver, ProContourFactory* factory, std::vector<LAS_ProClosedContour*>& closed,
                          std::vector<LAContour*>& chains);
// 0 contours: an empty region; 1: one solid; 2: a solid with a hole, or two
// solids when apart (null when they cross or touch); more: NestContours
// (strict). Deletes every contour of the list (which is emptied); outlines
// come out counter-clockwise, holes clockwise.
ProComplexContour* BuildCutResult(LAS_Solver& solver, std::vector<LAS_ProClosedContour*>& list,
                                  ProContourFactory* factory);
// The contours nested by containment (outlines at even depth); null when a
// relation was a crossing or touching and strict is set.
ProComplexContour* NestContours(LAS_Solver& solver, const std::vector<LAContour*>& list, ProContourFactory* factory,
                                std::int32_t strict);
