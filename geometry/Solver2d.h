#pragma once
// Solver2d: a tolerance holder whose members answer the line-and-arc questions
// of the boolean solver and of the mesh preparation: coincidence, points on
// segments and arcs, intersections and splits of segments, arcs and circles,
// and the relations of points, edges and contours to closed line-and-arc
// contours and region trees.
//
// Every answer uses the one tolerance tol the object carries (an absolute
// length); p and q coincide when |p - q| <= tol. Users build it on the stack
// with 100 * GetGeomTolerance(), GetGeomTolerance() or 1e-4. Nothing is
// reported: answers are counts, indices (-1 for none), codes or bools.
//
// Output lists: IntersectSegments, IntersectCircleLine, IntersectArcs,
// IntersectArcSegment, SplitSegmentAtPoint and SplitArcAtPoint empty their list
// first; IntersectCircles, PolarAngles and AddPointIfNew append. A flag that is
// given starts at 0.
//
// Relation codes (see PointInContour, SegmentRelation, ContourEdgesRelation
// and ContourRelation for each level):
//   point/contour:   0 inside, 1 outside, 2 on an edge;
//   edge/contour:    0 inside (may touch), 1 outside without contact,
//                    2 crossing, 4 outside with contact, 5 on the boundary;
//   contour/contour: 0 B inside A, 1 A inside B, 2 crossing, 3 apart (or B
//                    empty), 5 B outside A sharing boundary.

#include <cstdint>
#include <vector>

#include "geometry/Arc2D.h"
#include "geometry/ImplicitLine2D.h"
#include "geometry/LAContour.h"
#include "geometry/Point2D.h"

class ProSolidContour;
class ProComplexContour;

class Solver2d {
 public:
  explicit Solver2d(double tolerance) : tol_(tolerance) {}

  double Tolerance() const { return tol_; }
  void SetTolerance(double t) { tol_ = t; }

  // ---- Points and angles -------------------------------------------------------

  // |p - q| <= tol.
  bool PointsCoincide(const Point2D& p, const Point2D& q) const { return (p - q).Length() <= tol_; }
  // Direction of v in [0, 2 pi); a coordinate below tol in magnitude (not
  // scaled by |v|) snaps the result to an axis angle, (0, 0) gives 0.
  double PolarAngle(const Point2D& v) const;
  // Appends the polar angle of each vector.
  void PolarAngles(const std::vector<Point2D>& vectors, std::vector<double>& angles) const;
  // Angle turned about c from the direction of a to that of b, in the given
  // sense, in [0, 2 pi).
  double SweepBetween(const Point2D& a, const Point2D& c, const Point2D& b, bool clockwise) const;
  // Index of the first point met turning clockwise (counter-clockwise) about c
  // from the direction of s; -1 for an empty list (or when every angle and the
  // start direction are 0 for the clockwise form).
  std::int32_t FirstPointClockwise(const Point2D& c, const Point2D& s, const std::vector<Point2D>& points) const;
  std::int32_t FirstPointCounterClockwise(const Point2D& c, const Point2D& s,
                                          const std::vector<Point2D>& points) const;

  // ---- Points on primitives ----------------------------------------------------

  // At an end, or within tol of its perpendicular foot inside the segment.
  bool PointOnSegment(const ImplicitSegment2D& seg, const Point2D& p) const;
  // Within tol of the circle and on the arc's angular range (a full circle,
  // either sense, holds every point of its circle; a zero sweep only its ends).
  bool PointOnArc(const Arc2D& arc, const Point2D& p) const;
  Point2D SegmentMidPoint(const ImplicitSegment2D& seg) const;
  // The start point turned about the centre by half the sweep.
  Point2D ArcMidPoint(const Arc2D& arc) const;

  // ---- Intersections -------------------------------------------------------------

  // Ends of either segment lying on the other (b's start, b's end, a's start,
  // a's end, each counted once), else the proper crossing (flag 1).
  std::int32_t IntersectSegments(const ImplicitSegment2D& a, const ImplicitSegment2D& b, std::vector<Point2D>& out,
                                 std::int32_t* crossing = nullptr) const;
  // 0, 1 or 2 points of the circle and the line, in order of increasing x (or
  // y for a line vertical within tol). With h the distance of the centre from
  // the line: none when h > r + tol; one, the foot of the perpendicular from
  // the centre, when |h - r| <= tol (a tangent, so a touching line is not cut
  // into pieces between two crossings a hair apart); else the two crossings.
  // Computed about the foot, so the answer keeps its accuracy for any
  // direction, position and scale. A degenerate line (a = b = 0, e.g. the
  // line of a zero-length edge) gives 0.
  std::int32_t IntersectCircleLine(const Circle2D& circle, const ImplicitLine2D& line,
                                   std::vector<Point2D>& out) const;
  // Appends 0, 1 (tangency within tol) or 2 points (flag 1). Concentric
  // circles (|c1 - c2| < tol) have none. An inner tangency gives
  // c1 + (c2 - c1)/d * r1 * sign(r1 - r2), on the first circle.
  std::int32_t IntersectCircles(const Point2D& c1, double r1, const Point2D& c2, double r2,
                                std::vector<Point2D>& out, std::int32_t* twoPoints = nullptr) const;
  std::int32_t IntersectArcCircles(const Arc2D& a, const Arc2D& b, std::vector<Point2D>& out,
                                   std::int32_t* twoPoints = nullptr) const {
    return IntersectCircles(a.centre, a.radius, b.centre, b.radius, out, twoPoints);
  }
  // Points of both circles on both arcs (0 to 2); the flag is set when the
  // circles cross at two points and a kept point is no arc end.
  std::int32_t IntersectArcs(const Arc2D& a, const Arc2D& b, std::vector<Point2D>& out,
                             std::int32_t* crossing = nullptr) const;
  // Points of the circle and the segment's line on both; the flag is set for a
  // contact away from every end, and cleared again for a single touch (the
  // perpendicular foot of the centre on the segment no nearer than r - tol).
  // A degenerate segment counts as its start point.
  std::int32_t IntersectArcSegment(const Arc2D& arc, const ImplicitSegment2D& seg, std::vector<Point2D>& out,
                                   std::int32_t* crossing = nullptr) const;

  // ---- Splits and point lists ------------------------------------------------------

  // 0 when p is off the segment; 1 (the segment itself) at an end; else 2
  // (start-p, p-end).
  std::int32_t SplitSegmentAtPoint(const ImplicitSegment2D& seg, const Point2D& p,
                                   std::vector<ImplicitSegment2D>& out) const;
  // The same for an arc; the pieces keep its centre, radius and sense and their
  // sweeps sum to the arc's.
  std::int32_t SplitArcAtPoint(const Arc2D& arc, const Point2D& p, std::vector<Arc2D>& out) const;
  // 1 when p was appended, 0 when a coinciding point is already there.
  std::int32_t AddPointIfNew(std::vector<Point2D>& list, const Point2D& p) const;
  // Nothing when a coinciding point is in the list before the insertion place;
  // with sort, inserted before the first element with a larger x (byX) or y;
  // else appended.
  void InsertPointSorted(const Point2D& p, std::vector<Point2D>& list, bool sort, bool byX) const;
  // b lies on a.
  bool SegmentLiesOnSegment(const ImplicitSegment2D& a, const ImplicitSegment2D& b) const;
  // Same centre and radius within tol, b no longer than a, b's ends and middle
  // on a, and b not running the other way round the circle.
  bool ArcLiesOnArc(const Arc2D& a, const Arc2D& b) const;

  // ---- Contours ----------------------------------------------------------------------

  // First edge whose start coincides with p, or -1.
  std::int32_t FindEdgeAtStartPoint(const LAContour& contour, const Point2D& p) const;
  // First edge on which p lies, or -1.
  std::int32_t FindEdgeContainingPoint(const LAContour& contour, const Point2D& p) const;
  bool PointOnContour(const LAContour& contour, const Point2D& p) const {
    return FindEdgeContainingPoint(contour, p) != -1;
  }
  // The first edge start on the arc (segment), copied to out when given.
  bool ContourVertexOnArc(const LAContour& contour, const Arc2D& arc, Point2D* out = nullptr) const;
  bool ContourVertexOnSegment(const LAContour& contour, const ImplicitSegment2D& seg, Point2D* out = nullptr) const;
  // The first contact of the contour's edges with the arc (segment) that is not
  // an end of the arc (segment).
  bool ContourMeetsArcInterior(const LAContour& contour, const Arc2D& arc, Point2D* out = nullptr) const;
  bool ContourMeetsSegmentInterior(const LAContour& contour, const ImplicitSegment2D& seg,
                                   Point2D* out = nullptr) const;
  // (xmin - R - 20, ymin - R - 20): below and left of everything the contour
  // reaches (R the largest arc radius).
  Point2D OuterReferencePoint(const LAContour& contour) const;
  // 2 on an edge; else ray parity toward the reference point (moved left by 10
  // while the ray meets a vertex, up to 100 attempts), counted with tol 1e-7
  // (times the contour's extent when that is below 1): 0 inside, 1 outside.
  // An empty contour has no inside (1).
  std::int32_t PointInContour(const LAContour& contour, const Point2D& p);
  bool PointInOrOnContour(const LAContour& contour, const Point2D& p) { return PointInContour(contour, p) != 1; }
  // Edge code of a segment (arc) against contour A: 2 when its ends lie on
  // opposite sides or it crosses an edge's interior; 5 for an edge of A itself;
  // otherwise, without contact, the ends decide (1 outside, 0 inside), and with
  // a contact or both ends on A the pieces between the contacts decide
  // (SegmentBisectRelation / ArcBisectRelation).
  std::int32_t SegmentRelation(const LAContour& a, const ImplicitSegment2D& seg);
  std::int32_t ArcRelation(const LAContour& a, const Arc2D& arc);
  // Edge code of an edge whose ends lie on A, by splitting at interior contacts
  // or the middle until the pieces classify (depth counts the levels). The
  // pieces of one edge share a budget of splits (null: a fresh one), so an
  // edge that meets A all along cannot double its pieces at every level; a
  // piece met after the budget is spent counts as on A (5) unless its middle
  // decides.
  std::int32_t SegmentBisectRelation(const LAContour& a, const ImplicitSegment2D& seg, short depth,
                                     std::int32_t* budget = nullptr);
  std::int32_t ArcBisectRelation(const LAContour& a, const Arc2D& arc, short depth, std::int32_t* budget = nullptr);
  // One-way code of B's edges against A: 0 inside, 1 all outside, 2 crossing or
  // both sides, 3 B empty, 5 outside and on. Edges of B no longer than tol are
  // points and take no part (B of such edges only counts as empty).
  std::int32_t ContourEdgesRelation(const LAContour& a, const LAContour& b);
  // Two-contour code (see above). When B's edges lie outside A (code 1 or 5),
  // A's edges against B decide: inside or on B (0) makes A inside B (1); all
  // outside B (1) with B's touching nothing makes them apart (3); outside and on
  // B's boundary (5) makes them share boundary (5).
  std::int32_t ContourRelation(const LAContour& a, const LAContour& b);
  // The four region-tree questions are defined with the tree, in the contour
  // library. Inside or on the outline and not inside or on a hole (unless inside
  // a solid nested in that hole).
  bool PointInSolidContour(ProSolidContour& solid, const Point2D& p);
  bool PointInComplexContour(ProComplexContour& complex, const Point2D& p);
  bool PointOnSolidContourBoundary(ProSolidContour& solid, const Point2D& p);
  bool PointOnComplexContourBoundary(ProComplexContour& complex, const Point2D& p);
  // Some line (arc) edge of the contour carries the segment (arc).
  bool SegmentOnContourEdge(const LAContour& contour, const ImplicitSegment2D& seg) const;
  bool ArcOnContourEdge(const LAContour& contour, const Arc2D& arc) const;

 private:
  double tol_;
};

// Sets a solver's tolerance for the scope's lifetime and restores it after.
class Solver2dToleranceScope {
 public:
  Solver2dToleranceScope(Solver2d& solver, double tolerance) : saved_(solver.Tolerance()), solver_(solver) {
    solver.SetTolerance(tolerance);
  }
  ~Solver2dToleranceScope() { solver_.SetTolerance(saved_); }
  Solver2dToleranceScope(const Solver2dToleranceScope&) = delete;
  Solver2dToleranceScope& operator=(const Solver2dToleranceScope&) = delete;

 private:
  double saved_;
  Solver2d& solver_;  // not owned
};
