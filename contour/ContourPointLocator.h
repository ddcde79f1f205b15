#pragma once
// Where points lie against one closed line-and-arc contour (an LAContour),
// asked many times: the boolean solver classifies every face of its
// arrangement by a point against the operands' contours, and nests loops by
// a point against other loops.
//
// The contour is cut into pieces monotone in x and y (straight edges, and
// arcs cut at their quarter-turn points), held in horizontal bands
// (RayCrossingIndex). Side(p) is the parity of the pieces crossing the ray
// from p toward +x, a piece counting when one end lies above p and the other
// on or below it (half-open): a straight piece decides the side of p by
// OrientationSign, an arc piece by the x of the circle at p's height, so the
// answer is exact for straight contours and within rounding for arcs.
// Boundary: p lies on a straight edge or at the circle's x on an arc. An
// arc piece ends at the edges' own start points (the next edge's start), and
// its circle is taken about its centre with the radius at its start. Edges of
// another type, and points or contours with a coordinate that is not finite,
// are left out (a point that is not finite is Outside).

#include <memory>
#include <vector>

#include "contour/PolygonContainment.h"
#include "contour/RayCrossingIndex.h"
#include "geometry/LAContour.h"
#include "geometry/Point2D.h"

class ContourPointLocator {
 public:
  explicit ContourPointLocator(const LAContour& contour);
  RingSide Side(const Point2D& p) const;

 private:
  struct Piece {
    Point2D from, to;   // ends; y monotone from one to the other
    Point2D centre;     // arcs: the circle
    double radius = 0;  // 0: a straight piece
    int side = 0;       // arcs: +1 the circle's right half, -1 its left half
  };
  std::vector<Piece> pieces_;
  std::unique_ptr<RayCrossingIndex> index_;
};
