// Measures of the preparation step that the pipeline, the preparation extras
// and the engines share: the perimeter of a contour, how many division nodes
// a boundary segment gets from the element size, the point lists of a
// contour in a frame, the planarity and simplicity tests, and the sanity
// bound on the size of a meshing.
//
// The contour functions work on a ModContour's input nodes (the boundary
// handed in) unless said otherwise. A "frame" is a Mod (normally the meshed
// contour) whose TransformPoint maps a global point into its local
// coordinates; a null frame means the contour's own. Lengths are model
// lengths.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/Point3D.h"
#include "mesh/engines/MeshOptions.h"

class Mod;
class ModContour;

// The sum of the 3D distances from each input node to the next, the last to
// the first; 0 for an empty contour.
double ContourPerimeter(const ModContour* c);

// Answer of SegmentDivisionCount for an element size the contour cannot be
// divided into (see there).
inline constexpr std::int32_t kDivisionRefused = -1;

// The number of division nodes on a segment of length L of a contour of
// perimeter P (model lengths), from the options' first division count
// (`divisionsU`) and element size (`targetSize`):
//   1. c < 0 takes the options' division count;
//   2. L <= the geometric tolerance gives 0 (ratio untouched);
//   3. c <= 0 and an options' size not > 0 give 0 (ratio untouched);
//   4. the target size x is the options' size when it is > 0 and either the
//      options' skipSync is set or useDefault is 0; else defaultSize when
//      useDefault is set and size is not > 0; else P / (4 c) when size < 0,
//      and size / c otherwise;
//   5. ratio = L / x (written when ratio is not null); the result is
//      (int32)(L / x - 0.5), truncated towards zero.
// A segment of length 3.2 with size 1.0 gets 2 division nodes, 1.4 gets 0,
// 1.5 gets 1. A target size that is not finite and positive, or below
// max(P, L) x 1e-6, is refused: kDivisionRefused, an error in the meshing
// log, ratio untouched (such a size would overflow the count and ask for
// more elements than any meshing can hold).
std::int32_t SegmentDivisionCount(double length, double perimeter, const QUARNOPT* options, std::int32_t count,
                                  std::int32_t useDefault, double defaultSize, double size, double* ratio);

// SegmentDivisionCount(|p - q|, ContourPerimeter(c), options, count,
// divisionUsesDefaultSize, defaultDivisionSize, size, ratio) with the
// pipeline's division switches (MeshPipelineState).
std::int32_t SegmentDivisionCountOfNodes(const QUARNOPT* options, const ModContour* c, const Point3D& p,
                                         const Point3D& q, std::int32_t count, double size, double* ratio);

// Appends the frame's TransformPoint of every input node's position.
void AppendPointsOfContour(std::vector<Point3D>& out, ModContour* c, Mod* frame);
// Empties out and fills it as AppendPointsOfContour. Answers 1 without a
// frame; with one, 1 when every point has |z| <= 1000 x the geometric
// tolerance, 0 at the first that does not (the list stays complete).
std::int32_t FillContourPoints(std::vector<Point3D>& out, ModContour* c, Mod* frame);
// False when some input node, in the frame, has |z| > 1000 x the geometric
// tolerance; an empty contour is planar.
bool IsContourPlanar(ModContour* c, Mod* frame);
// The same test over the contour's mesh nodes.
bool AreContourNodesPlanar(ModContour* c, Mod* frame);
// Every input node's z within 1000 x the tolerance of the first node's (no
// transform); true for an empty contour.
bool IsContourLevel(const ModContour* c);
// The input nodes in the frame as a closed (x, y) polygon: false when empty,
// when two consecutive points are closer than the tolerance, or when an edge
// crosses or touches an earlier one (SegmentIntersection2D kind 1 or 3).
bool IsContourSimple(ModContour* c, Mod* frame);
// The two segments have the same ends, in either order, within 1000 x the
// tolerance.
bool SegmentsCoincideLoose(const Point3D& a1, const Point3D& a2, const Point3D& b1, const Point3D& b2);

// Largest number of elements a meshing may ask for; a request estimated
// above it fails before any engine runs.
inline constexpr double kMaxEstimatedElements = 2.0e7;

// The number of equilateral triangles of side `size` that cover `area`:
// area / (size^2 sqrt(3) / 4); infinite for a size that is not positive.
double EstimatedElementCount(double area, double size);

// True when a meshing of `area` at `size` stays within
// kMaxEstimatedElements; otherwise false with an error in the meshing log.
bool CheckElementEstimate(double area, double size);
