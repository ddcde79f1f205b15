#pragma once
// Polyline tools: the cut of a closed polygon by a line, and the offset of a
// polyline by a distance into a path of straight pieces and circular arcs
// with rounded corners, optional extensions and end caps, handed element by
// element to a sink together with the path's total length. Tolerances are
// fixed: eps = 2^-23 for lengths, sines and determinants, eps^2 for squared
// lengths (PolylineMeasures.h). Angles are radians. Nothing is kept between
// calls.

#include <cstdint>
#include <vector>

#include "contour/PolylineMeasures.h"
#include "geometry/LineEquation2D.h"
#include "geometry/Point2D.h"

// One element of an offset path.
struct PathElement2D {
  static constexpr std::int16_t kLine = 76;  // 'L'
  static constexpr std::int16_t kArc = 65;   // 'A'

  // Roles, with their emission order (ComparePathElementsByFlag).
  static constexpr std::int16_t kStartTail = 32;  // straight tail after the start cap
  static constexpr std::int16_t kStartCap = 4;    // start cap arc
  static constexpr std::int16_t kCorner = 2;      // rounded corner at a vertex
  static constexpr std::int16_t kArcEdge = 1;     // offset of an arc edge about the given centre
  static constexpr std::int16_t kLineEdge = 16;   // offset of a straight edge
  static constexpr std::int16_t kEndCap = 8;      // end cap arc
  static constexpr std::int16_t kEndTail = 64;    // straight tail after the end cap

  std::int16_t kind = 0;
  std::int16_t flag = 0;
  Point2D start;   // line start
  Point2D end;     // line end
  Point2D centre;  // arc centre
  double radius = 0.0;
  double startAngle = 0.0;
  double endAngle = 0.0;
  std::int16_t sense = 0;  // +1 counter-clockwise, -1 clockwise, 0 none
};

// Receives an offset path, element by element.
class OffsetPathSink {
 public:
  virtual ~OffsetPathSink() = default;
  virtual void AddLine(const Point2D& start, const Point2D& end, std::int16_t flag) = 0;
  // Angles in radians; the start angle is brought next to the end angle in
  // the arc's sense (at most a turn away).
  virtual void AddArc(const Point2D& centre, double radius, double startAngle, double endAngle, std::int16_t sense,
                      std::int16_t flag) = 0;
};

// Priority of the first element's flag minus that of the second (tail 1,
// start cap 2, corner 3, arc edge 4, line edge 5, end cap 6, end tail 7, any
// other flag 0).
int ComparePathElementsByFlag(const PathElement2D& a, const PathElement2D& b);

// Gives every zero entry of s[from..to] a sign: a run of zeros between two
// equal signs takes that sign, between opposite signs the default; a run at an
// end of the range takes its one neighbour's sign; an all-zero range +1.
// Nothing when from > to or the range leaves the array (indices are checked
// against size).
void FillZeroSigns(std::vector<std::int8_t>& s, long from, long to, std::int8_t defaultSign);

// Cuts the polygon (closed implicitly; a last point within eps of the first is
// dropped) by the line of the points X with (X - p).(cos t, sin t) = d. The
// part on p's side goes to nearOut, the other to farOut (either may be null);
// points on the line (within eps) belong to both parts, and the crossings of
// the edges are inserted. Points are appended with PolylineAppendPoint. Both
// outputs are cleared first; nothing more for fewer than 3 points.
void SplitPolygonByLine(const Polyline2D& polygon, const Point2D& p, double t, double d, Polyline2D* nearOut,
                        Polyline2D* farOut);

// Offsets the polyline by dist (> 0; the side of each vertex comes from its
// turn: left turns offset to the right) into a path of straight pieces, arcs
// about the given centre (for edges whose ends lie on one circle about it and
// whose vertices turn alike; null: no arc edges), rounded corners of radius
// dist, and at the ends optional extensions (lengths along the first and last
// edge), cap arcs (turned by |capAngle|; a negative angle with a tail flips
// the end's side) and straight tails (a negative tail: no cap). Each edge's
// elements go to the sink (may be null) in the order of their roles.
// An arc edge whose offset radius is not positive gives no arc; its caps sit
// at the polyline's ends as for any other edge.
// Returns the total length of the path; 0 for fewer than 2 points or
// dist < eps (NaN included).
double OffsetPolyline(const Polyline2D& poly, const Point2D* centre, double dist, OffsetPathSink* sink,
                      double startExtension, double startCapAngle, double startTail, double endExtension,
                      double endCapAngle, double endTail);
