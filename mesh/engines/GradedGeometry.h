#pragma once
// Planar predicates of graded node generation.
//
// The graded stage decides everything with these: comparisons with an
// absolute tolerance of 1e-6 (never the global geometric tolerance; the stage
// hands them working coordinates scaled to its band, GradedRun.h), the
// relation of a segment to a circle in 13 cases, the crossings of a circle and
// a segment, angles and arcs on a circle, and a tolerant sort. The predicates
// over the contour lists (edges, the outer box, point in region) belong to the
// run (GradedRun.h). Operations that can take long first poll the stage
// (GradedCancelled) and return its code when that is not 0.
//
// Codes: 100 degenerate input, 103 inconsistent outcome (a cosine out of
// range), 107 equal points given for a line (or the stage's cancel code).

#include <cstdint>

#include "geometry/Point2D.h"

inline constexpr double kGradedTolerance = 1e-6;

// ---- Tolerance comparisons (t <= 0 means kGradedTolerance) ----------------

bool TolDiffers(double a, double b, double t = kGradedTolerance);          // |a - b| > t
bool TolEqual(double a, double b, double t = kGradedTolerance);            // |a - b| <= t
bool TolGreater(double a, double b, double t = kGradedTolerance);          // a > b and |a - b| > t
bool TolLess(double a, double b, double t = kGradedTolerance);             // a < b and |a - b| > t
bool TolGreaterOrEqual(double a, double b, double t = kGradedTolerance);   // a > b or |a - b| <= t
bool TolLessOrEqual(double a, double b, double t = kGradedTolerance);      // a < b or |a - b| <= t
// The order predicate of SortAnglesAscending: TolGreaterOrEqual(a, b).
bool IsNotLessWithinTolerance(double a, double b);
// Both coordinates TolEqual.
bool PointsTolEqual(const Point2D& a, const Point2D& b);

// ---- Records ----------------------------------------------------------------------

// a x + b y + c = 0; b = 1 for every line that is not vertical, (1, 0, -x) for
// a vertical one.
struct GradedLine {
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
};

struct GradedCircle {
  double x = 0.0;
  double y = 0.0;
  double r = 0.0;
};

struct GradedBox {
  double xmin = 0.0;
  double ymin = 0.0;
  double xmax = 0.0;
  double ymax = 0.0;
};

// ---- Operations -------------------------------------------------------------------

// |P.x - Q.x| < |P.y - Q.y| (exact).
bool IsSteep(const Point2D& p, const Point2D& q);
// The line through P and Q: 107 and no line when they are equal within the
// tolerance; a vertical line when their x do not differ beyond it.
std::int16_t LineThroughPoints(const Point2D& p, const Point2D& q, GradedLine* line);
// 1 when X lies on the line (|a x + b y + c| within the tolerance) and between
// A and B (the x and y extents add up within the tolerance), else 0.
int PointOnSegment(const GradedLine& line, const Point2D& a, const Point2D& b, const Point2D& x);
// 0 when P lies beyond the box by more than the tolerance on some side, else 1.
int InsideBoundingBox(const Point2D& p, const GradedBox& box);

// Distance from C to the segment A-B: 0 when C equals an end, |C - A| when A
// equals B; otherwise, with t1 = (A - C).(B - A) and t2 = (B - C).(B - A), the
// nearer end when the foot of the perpendicular lies outside the segment
// (t1 t2 >= 0 within 1e-24) and the perpendicular distance when it lies inside.
std::int16_t CentreSegmentDistance(const Point2D& c, const Point2D& a, const Point2D& b, double* d);

// How the segment A-B lies against the circle: 1 both ends inside, 2 both on
// the circle, 3 A inside and B on it, 4 A on it and B inside, 5 A on it and B
// outside with the segment dipping into the disc, 6 the same staying outside,
// 7 A inside and B outside, 8 / 9 / 10 the mirror cases of 5 / 6 / 7, 11 both
// outside without contact, 12 tangent, 13 crossing twice; 100 for a radius
// <= 0 or a segment of zero length (within the tolerance), 103 inconsistent.
std::int16_t ClassifySegmentCircle(const Point2D& a, const Point2D& b, const GradedCircle& circle);

// Real roots of a x^2 + b x + c: m = 2 (smaller-first for a > 0), 1 (double
// root) or 0; 100 when a is 0 within the tolerance.
std::int16_t SolveQuadratic(double a, double b, double c, double* x1, double* x2, int* m);
// Points where the line meets the circle (a radius not above 0 by the
// tolerance counts as 0): m points, both equal for a tangent.
void LineCircleIntersection(const GradedCircle& circle, const GradedLine& line, Point2D* x1, Point2D* x2, int* m);
// Crossings of the circle with the closed segment P-Q, in order along the
// segment's larger extent: n = 2 (a tangent point on the segment gives two
// equal points), 1 (both outputs hold it) or 0. 107 when P equals Q.
std::int16_t SegmentCircleCrossings(const GradedCircle& circle, const Point2D& p, const Point2D& q, Point2D* x1,
                                    Point2D* x2, int* n);

// (cx + R cos t, cy + R sin t).
Point2D PointOnCircle(const GradedCircle& circle, double t);
// The angle of X on the circle in [0, 2 pi); 103 when X lies beyond the
// circle's x extent by more than the tolerance.
std::int16_t AngleOnCircle(const GradedCircle& circle, const Point2D& x, double* angle);
// Length of the arc from start to end (radians, counter-clockwise) on radius r:
// 0 for equal angles, 2 pi r for angles 2 pi apart, wrapping through 2 pi when
// start is above end.
double ArcLength(double start, double end, double r);
// Sorts ascending by adjacent exchanges wherever predicate(next, this) is
// false; values within the tolerance of each other are never exchanged.
void SortAnglesAscending(double* values, int n, bool (*predicate)(double, double));
