#pragma once
// Circles and circular arcs in the plane, and the record that says how finely
// an arc is divided into points.
//
// An arc is a circle part (centre, radius) with a start angle and a signed
// sweep (radians; positive counter-clockwise, a full circle is +/-2 pi). The
// end angle start + sweep is not stored. A start angle derived from a point
// lies in (-pi, pi] (Point2D::PolarAngle); one passed in is stored unchanged.

#include "geometry/Point2D.h"

struct Circle2D {
  Point2D centre;
  double radius = 0.0;

  Circle2D() = default;
  Circle2D(const Point2D& c, double r) : centre(c), radius(r) {}
  void Set(const Point2D& c, double r) { centre = c; radius = r; }
  Point2D Centre() const { return centre; }
  double Radius() const { return radius; }
};

struct Arc2D : Circle2D {
  double startAngle = 0.0;
  double sweep = 0.0;
  unsigned char valid = 0;

  // Centre (0, 0), radius 0, start 0, sweep 0, not valid.
  Arc2D() = default;
  // SetThroughPoints(start, end, through).
  Arc2D(const Point2D& start, const Point2D& end, const Point2D& through) { SetThroughPoints(start, end, through); }
  // SetFromCircle.
  Arc2D(const Circle2D& circle, double start, double sweepAngle) { SetFromCircle(circle, start, sweepAngle); }
  // SetFromCentreStart (the end point is not used).
  Arc2D(const Point2D& start, const Point2D& end, const Point2D& centre, double sweepAngle, double radius) {
    SetFromCentreStart(start, end, centre, sweepAngle, radius);
  }

  Circle2D Circle() const { return {centre, radius}; }

  // Copies the circle, start angle and sweep; valid.
  void SetFromCircle(const Circle2D& circle, double start, double sweepAngle);
  // The circle as given, start angle toward s (its distance from the centre
  // does not change the radius), the sweep unchanged; valid. The second point
  // is not used.
  void SetFromCircleStart(const Circle2D& circle, const Point2D& s, const Point2D& unused, double sweepAngle);
  void SetFromCentreStart(const Point2D& s, const Point2D& unused, const Point2D& centre, double sweepAngle,
                          double radius) {
    SetFromCircleStart(Circle2D(centre, radius), s, unused, sweepAngle);
  }
  // The arc from a to b through m: the centre is the meeting point of the
  // chords' perpendicular bisectors. Counter-clockwise (sweep in [0, 2 pi))
  // when m lies on the counter-clockwise way from a to b, else clockwise.
  // Not valid, other fields untouched, when the bisectors do not meet
  // (|(m - a) x (b - m)| < 1e-10: collinear points, m at a or b, a = b).
  void SetThroughPoints(const Point2D& a, const Point2D& b, const Point2D& m);
  // Circle (c, |a - c|) from a to b in the given sense: counter-clockwise sweeps
  // lie in [0, 2 pi), clockwise ones in [-2 pi, 0); b in the direction of a
  // gives 0 counter-clockwise or -2 pi clockwise. Valid.
  void SetFromCentreAndEnds(const Point2D& a, const Point2D& c, const Point2D& b, bool clockwise);

  // centre + (radius, 0) turned by the start (end) angle.
  Point2D StartPoint() const;
  Point2D EndPoint() const;
  double Sweep() const { return sweep; }
};

// How an arc or circle is divided into points. Pieces are equal in angle: the
// points lie at the start and at every multiple of the piece angle while the
// angle stays below sweep - piece/2, and the end point follows.
struct ArcDivision {
  short mode = 1;      // 0 fixed pieces, 1 pieces per full circle, 2 pieces of a fixed length
  short count = 36;    // pieces of the arc (mode 0) or of a full circle (mode 1)
  short fine = 0;      // non-zero: 72 pieces per full circle whatever the mode
  double step = 1.0;   // piece length (mode 2)

  ArcDivision() = default;

  // Piece angle (positive) for an arc of the given sweep (its magnitude is
  // used; 2 pi for a full circle) and radius:
  // - fine, or mode 1 with count: the per-circle angle adjusted to divide the
  //   sweep evenly, and at most sweep/3 (sweep/3 for a count of 0 or below);
  // - mode 0: sweep / max(count, 3);
  // - mode 2: sweep / max(1, round(sweep radius / step)), a full circle in at
  //   least 3 pieces (one piece for a non-finite radius).
  // A mode-2 record whose step is below the global geometric tolerance (or not
  // a number) is first reset in place to the defaults. A zero sweep gives 0.
  double PieceAngle(double sweep, double radius);
  // Number of pieces: round(|sweep| / PieceAngle), 0 for a zero sweep.
  int PieceCount(double sweep, double radius);
};
