#pragma once
// LAContourBuilder: builds a closed line-and-arc contour from corner points
// given one by one. A corner may be marked as rounded with a radius; a single
// rounded mark on its own makes a circle. On Close every rounded corner
// becomes an arc tangent to its two sides, and a polyline following the
// result (arcPoints points per arc) is recorded when a point list is given.
//
// States: open (-1) after construction and Reset; closed (1) after a
// successful Close; aborted (0) after Abort or a failed Close. AddPoint and
// AddArcCorner act only while open; only Reset reopens.

#include <cstdint>
#include <vector>

#include "geometry/LAContour.h"
#include "geometry/Point2D.h"

class LAContourBuilder {
 public:
  // contour: not owned, the contour being built (emptied by Reset). points:
  // not owned, may be null (no polyline). arcPoints: points recorded per arc,
  // at least 2. gapTolerance: the largest distance between an arc's end and
  // the next corner that needs no connecting side.
  LAContourBuilder(LAContour* contour, std::vector<Point2D>* points, std::int32_t arcPoints, double gapTolerance);

  // Open again: the contour emptied; the points list's size remembered.
  void Reset();
  // A plain corner (a line edge starting at p).
  void AddPoint(const Point2D& p);
  // A corner at p rounded with radius r (LAEdge::MakeArc).
  void AddArcCorner(const Point2D& p, double r);
  // Aborted: the contour emptied and the points list cut back to its size at
  // the last Reset. Returns false.
  bool Abort();
  // Rounds the marked corners. When already closed or aborted, answers that
  // outcome (true after a successful close) and changes nothing; an empty
  // contour answers false and stays open. Aborts (false) for one plain corner,
  // exactly two corners, a rounded corner whose sides lie on one line
  // (straight on or folding back) or that coincides with a neighbour. One
  // rounded mark alone gives a circle of two half-circle arcs (clockwise) and
  // a closing line edge. A rounded corner's arc is worked out about the
  // corner point (its sides' lines through it), so far from (0, 0) it keeps
  // its digits.
  bool Close();

  std::int32_t State() const { return state_; }

 private:
  // Appends `count` points from p turned about c by `step` each (p first).
  void RecordArc(Point2D p, const Point2D& c, double step, std::int32_t count);

  LAContour* contour_;            // not owned
  std::vector<Point2D>* points_;  // not owned, may be null
  std::int32_t pointsStart_ = 0;
  std::int32_t state_ = -1;  // -1 open, 0 aborted, 1 closed
  std::int32_t arcPoints_;
  double gapTolerance_;
};
