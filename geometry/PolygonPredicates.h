#pragma once
// Region predicates of the meshing on closed polygons and on the engines' node
// contours: bounds, orientation, convexity, points on and in, segment contacts
// and the pieces of a segment inside or outside, containment and edge
// crossings of two contours, and the split of a node contour along a chord.
//
// A polygon is a vector of Point3D whose last vertex joins the first (no
// repeated closing vertex); the 2D routines read x and y only. Node lists are
// read through a NodeCoordinatesFn (NodeListEncoding.h). Comparisons use the
// global geometric tolerance tol unless a routine takes its own. Contact kinds
// are those of SegmentIntersection2D: 0 none, 1 crossing, 2 end on end, 3 end
// on line or overlap. Flags are 16-bit (0 or 1). Nothing is reported except by
// SplitNodeContourAlongChord (-1). Not thread-safe (global tolerance and the
// reference point of the distance sort).

#include <cstdint>
#include <vector>

#include "geometry/NodeListEncoding.h"
#include "geometry/Point2D.h"
#include "geometry/Point3D.h"
#include "geometry/PolygonEdgeIndex.h"
#include "geometry/UserEleData.h"

// ---- Node lists -----------------------------------------------------------------

// Clears the polygon and appends (x, y, 0) for every node of the whole list;
// (-2, k) pairs and other negative items are skipped.
void NodeListToPolygon(const std::int32_t* list, std::vector<Point3D>& polygon, NodeCoordinatesFn coords);
// Number of leading positive items.
std::int16_t NodeListLength(const std::int32_t* list);
// PolygonBounds2D of the list's polygon; returns its vertex count.
int NodeContourBounds(const std::int32_t* list, NodeCoordinatesFn coords, double& xmin, double& ymin, double& xmax,
                      double& ymax);
// Positions in the leading positive run of the nodes of least x, least y,
// greatest x and greatest y (the first of equals). An empty run answers all 0
// without asking for any node.
void NodeContourExtremes(const std::int32_t* list, NodeCoordinatesFn coords, int& iMinX, int& iMinY, int& iMaxX,
                         int& iMaxY);
// -1 counter-clockwise (y up), +1 clockwise, 0 degenerate, from the turn at the
// node of least x; a closing node repeating the first is ignored.
std::int16_t NodeContourOrientation(const std::int32_t* list, NodeCoordinatesFn coords);
std::int16_t PointOnNodeContour(double x, double y, const std::int32_t* list, NodeCoordinatesFn coords);
std::int16_t PointInNodeContour(double x, double y, const std::int32_t* list, NodeCoordinatesFn coords,
                                std::int16_t excludeBoundary);
std::int16_t IntersectSegmentNodeContour(double x1, double y1, double x2, double y2, const std::int32_t* list,
                                         NodeCoordinatesFn coords, int* count, std::vector<UserEleDataN2>* pieces,
                                         int wantInside, const UserEleDataBas* templ);
std::int16_t NodeContourContainsNodeContour(const std::int32_t* listA, const std::int32_t* listB,
                                            NodeCoordinatesFn coords, std::int16_t strict);
// Splits the contour along the path from its node nearest (x1, y1) through the
// new nodes newA at (x1, y1) and newB at (x2, y2) to its node nearest (x2, y2),
// handing the two new lists to split. 1 split; 0 when a point is not strictly
// inside or the chord touches the contour (nothing handed over); -1 when an
// allocation or the callback fails.
std::int16_t SplitNodeContourAlongChord(int newA, double x1, double y1, int newB, double x2, double y2,
                                        const std::int32_t* list, NodeCoordinatesFn coords, NodeListSplitFn split);

// ---- Polygons ---------------------------------------------------------------------

std::size_t PolygonVertexCount(const std::vector<Point3D>& polygon);
// Sum of the 3D edge lengths, the closing edge included.
double PolygonPerimeter(const std::vector<Point3D>& polygon);
// The 2D bounds (all 0 when empty); returns the vertex count.
int PolygonBounds2D(const std::vector<Point3D>& polygon, double& xmin, double& ymin, double& xmax, double& ymax);
// 1 when every turn above tol has the same sense and at least one counts.
std::int16_t IsPolygonConvex(const std::vector<Point3D>& polygon);
// 1 when every inner vertex lies within tol of the line first-last (and, when
// ordered, does not step back along it by more than tol); 1 for fewer than 3.
std::int16_t IsPolylineStraight(const std::vector<Point3D>& polyline, std::int16_t ordered);
// Unit normal of a planar polygon, pointing to the side from which it runs
// counter-clockwise; (0, 0, 0) when all points are collinear (tolerance e).
Point3D PolygonNormal3D(const std::vector<Point3D>& points, double tolerance);
// 1 when (x, y) is within tol of an edge (and of its tolerance box).
std::int16_t PointOnPolygon2D(double x, double y, const std::vector<Point3D>& polygon);
// The same through the polygon's edge index (many points of one polygon).
std::int16_t PointOnPolygon2D(double x, double y, const PolygonEdgeIndex& index);
// 1 when PointOnSegment3D holds for some edge; 0 for fewer than two vertices.
std::int16_t PointOnPolygon3D(const Point3D& p, const std::vector<Point3D>& polygon);
// 1 inside, 0 outside, by the parity of a ray toward the left of the box that
// avoids vertices and edges (11 attempts, else 0). A boundary point is inside
// unless excludeBoundary.
std::int16_t PointInPolygon2D(double x, double y, const std::vector<Point3D>& polygon, std::int16_t excludeBoundary);
std::int16_t PointInPolygon2D(double x, double y, const PolygonEdgeIndex& index, std::int16_t excludeBoundary);
// Highest contact kind of the segment with the edges. count (when given)
// becomes the number of proper crossings when the result is 0 or 1, else 0
// (untouched for an empty polygon). With pieces, the segment is cut at the
// contacts and the pieces whose middle is inside (wantInside 1) or outside (0)
// are appended, carrying the template's source, item and index when given; a
// piece between coinciding contacts (PointsEqual2D) is not a piece.
std::int16_t IntersectSegmentPolygon(double x1, double y1, double x2, double y2, const std::vector<Point3D>& polygon,
                                     int* count, std::vector<UserEleDataN2>* pieces, int wantInside,
                                     const UserEleDataBas* templ);
std::int16_t IntersectSegmentPolygon(double x1, double y1, double x2, double y2, const PolygonEdgeIndex& index,
                                     int* count, std::vector<UserEleDataN2>* pieces, int wantInside,
                                     const UserEleDataBas* templ);
// 1 when some edge of A has any contact with B.
std::int16_t PolygonEdgesCross(const std::vector<Point3D>& a, const std::vector<Point3D>& b);
// PolygonEdgesCross of a copy of A whose vertices farther than 10 d from its
// box centre move by d toward it.
std::int16_t ShrunkPolygonEdgesCross(const std::vector<Point3D>& a, const std::vector<Point3D>& b, double d);
// 1 when A contains B: strictly (no contact, vertices strictly inside) or not
// (no crossing, vertices inside or on A).
std::int16_t PolygonContainsPolygon(const std::vector<Point3D>& a, const std::vector<Point3D>& b, std::int16_t strict);

// Sorts the points by their exact squared distance from (x, y) (a strict weak
// ordering), comparing with IsCloserToReferencePoint about (x, y).
void SortByDistanceFrom(std::vector<Point2D>& points, double x, double y);
// a strictly closer than b to ref (a NaN distance ranks after every number).
bool IsCloserToReferencePoint(const Point2D& ref, const Point2D& a, const Point2D& b);
