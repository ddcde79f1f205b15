// Coons corner search: the three or four nodes of a closed boundary loop that
// serve best as the corners of a Coons patch, and a quality for the fit.
//
// A node loop is a list of 1-based node numbers of the structure the callback
// bridge serves (StaticCallbacks.h), in walking order, without division
// markers, ending with 0; the last node joins the first. Loop position i is
// the index of a node in the list; "entries" counts the 0 as well. Node
// positions are read through the bridge (StaticGetNode, StaticGetNodeNormalized)
// and predefined corners are added with StaticAddNode, so every search runs
// while a static interface serves the meshed contour.
//
// Angles: the spatial angle at a node is the unsigned angle between the
// directions to its two neighbours, in (0, pi) (a straight run is near pi, a
// sharp turn either way small); the projected angle is the same with every z
// set to 0. With the projection switch on a node's key is the sum of both,
// otherwise the spatial angle; the sharpest nodes have the smallest keys.
// Quality: 0 means no usable corner set, 1 is the best fit.
//
// Corner outputs are appended to (never cleared), in loop order.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/Point2D.h"
#include "geometry/Point3D.h"

class ModContour;
class d4MeshPrep;

// The counter-clockwise angle at q from the direction q -> r to q -> p, in
// (0, 2 pi] (the interior angle at q of a counter-clockwise polygon p, q, r;
// r on the ray from q through p gives 2 pi); -1 when p and q coincide.
double PlanarNodeAngle(const Point2D& p, const Point2D& q, const Point2D& r);
// The unsigned angle at b between the directions to a and to c, in (0, pi);
// pi when a and b coincide or c lies on their line (within 1e-10).
double SpatialNodeAngle(const Point3D& a, const Point3D& b, const Point3D& c);
// SpatialNodeAngle of the nodes' positions (z set to 0 when projected); -1
// when a node cannot be read.
double NodeAngle(std::int32_t a, std::int32_t b, std::int32_t c, bool projected);
// Fills spatial (and projectedList, when given and projected is set) with the
// angle at every loop position. 1; 0 for fewer than 4 entries (nothing
// appended).
std::int32_t ComputeLoopAngles(const std::vector<std::int32_t>& loop, std::vector<double>& spatial,
                               std::vector<double>* projectedList, bool projected);
// Appends the n positions of smallest key in ascending key order (the earlier
// of equal keys first; -1 for missing ones). 1.
std::int32_t SelectSharpestNodes(const std::vector<double>& spatial, const std::vector<double>* projectedList,
                                 std::int16_t n, std::vector<std::int32_t>& out);
// key(i) > key(j).
bool AngleKeyGreater(const std::vector<double>& spatial, const std::vector<double>* projectedList, std::int32_t i,
                     std::int32_t j);
// 1 - m / scale with m = (mean + maximum) / 2 of the list (the maximum starts
// from 0); a scale that is not positive is pi / 4; 1 for an empty list.
double DeviationQuality(const std::vector<double>& list, double scale);

// The n (3 or 4) sharpest nodes of the loop, rated by how straight the
// boundary runs between them (evenWeight: also by how evenly the corner
// angles share the polygon's angle sum). The contour's predefined corners,
// when it has a valid set, are used instead (added with StaticAddNode kind 2;
// quality 1 and *usedPredefined = 1; a set of another count gives 0). A loop
// of exactly n nodes gives its nodes and 1 without angles unless evenWeight.
// Quality 0 (nothing appended) when n is not below the entries or the
// corners' angle sum is 1.55 (n - 2) pi or more.
double FindCoonsCorners(ModContour* contour, std::int16_t n, const std::vector<std::int32_t>& loop,
                        std::vector<std::int32_t>& corners, std::int32_t evenWeight, bool projected,
                        std::int32_t* usedPredefined);
// The sharpest nodes together with nodes of like sharpness (within 0.1 pi),
// thinned to n by removing, one at a time, the candidate whose two
// neighbouring candidates lie closest together in the plane (of equal gaps
// the earlier candidate, the first one ranking last). Predefined
// corners as in FindCoonsCorners. The angle lists are computed unless
// spatialIn is given. 1 found, 0 not.
std::int32_t FindSpreadCorners(ModContour* contour, std::int16_t n, const std::vector<std::int32_t>& loop,
                               std::vector<std::int32_t>& corners, const std::vector<double>* spatialIn,
                               const std::vector<double>* projectedIn, bool projected, std::int32_t* usedPredefined);
// 1.0 when FindSpreadCorners (with freshly computed angles) finds corners,
// else 0.0.
double SpreadCornersQuality(ModContour* contour, std::int16_t n, const std::vector<std::int32_t>& loop,
                            std::vector<std::int32_t>& corners, bool projected, std::int32_t* usedPredefined);
// SpreadCornersQuality on the preparation's meshed contour; the outputs are
// zeroed first and get the first n corners when at least n came back (c4
// only for n = 4; it may be null for n = 3).
double FindConvexCorners(d4MeshPrep* prep, ModContour* contour, std::int16_t n, const std::vector<std::int32_t>& loop,
                         std::int32_t* c1, std::int32_t* c2, std::int32_t* c3, std::int32_t* c4, bool projected,
                         std::int32_t* usedPredefined);
// The same around FindSpreadCorners without computing angles first.
std::int32_t FindSpreadCornersDirect(d4MeshPrep* prep, ModContour* contour, std::int16_t n,
                                     const std::vector<std::int32_t>& loop, std::int32_t* c1, std::int32_t* c2,
                                     std::int32_t* c3, std::int32_t* c4, bool projected,
                                     std::int32_t* usedPredefined);
