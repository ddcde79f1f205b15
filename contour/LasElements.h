#pragma once
// The pieces of the line-and-arc arrangement that LAS_Solver builds: elements
// (LAS_Line, LAS_Arc) between nodes referred to by index, the node (LasNode)
// with its incident elements in leaving order, and the face walk that traces
// closed loops from that order.
//
// Angles: a polar angle runs counter-clockwise from +x in [0, 2 pi)
// (Solver2d::PolarAngle, which snaps near-axis directions); an azimuth runs
// clockwise from +y: LasAzimuth(a) = pi/2 - a for 0 <= a <= pi/2, else
// 5 pi/2 - a, also in [0, 2 pi).
//
// Leaving order at a node: increasing azimuth of each element's leaving
// direction (clockwise); among elements leaving in one direction, arcs
// turning counter-clockwise first (smaller radius first), then the line, then
// arcs turning clockwise (larger radius first). Elements leave in one
// direction when their azimuths are equal, or when they touch at the node
// within the solver's tolerance by the tests the contact points come from
// (a line at the arc's radius from its centre, two circles tangent), so the
// order agrees with the touching point found there and not with the
// rounding of two nearly equal azimuths.
//
// Face walk: from a node along an element whose end there is not done, then
// at every node onto the element preceding the arrival in leaving order (the
// sharpest right turn), until the walk returns to its first node (closed) or
// meets a node it passed (marked per walk, LAS_Solver::BeginWalkMarks) or a
// dead end (nothing). A closed walk is accepted when its turning-angle sums
// satisfy p <= q (the bounded faces, traced clockwise); the outer side of a
// boundary is rejected. Accepting marks every element's end at its step done
// and raises its traversal count.

#include <cstdint>
#include <vector>

#include "geometry/Arc2D.h"
#include "geometry/ImplicitLine2D.h"
#include "geometry/LAContour.h"
#include "geometry/Point2D.h"

class LAS_Solver;
class LasLoop;
class LasNode;
class LAS_ProClosedContour;
class ProContourFactory;

// Azimuth of a polar angle (clockwise from +y).
double LasAzimuth(double polarAngle);

// An operand contour that an element lies along: the element was added for
// one of its edges (or is a piece of one), running with the contour's
// direction or against it.
struct LasSource {
  const LAContour* contour;  // not owned
  bool reversed;             // the element runs from its start to its end against the contour
};

class LAS_Element {
 public:
  LAS_Element(std::int32_t kind, std::int32_t start, std::int32_t end, LAS_Solver* owner)
      : owner(owner), kind(kind), start(start), end(end) {}
  virtual ~LAS_Element() = default;
  LAS_Element(const LAS_Element&) = delete;
  LAS_Element& operator=(const LAS_Element&) = delete;

  // Clears out and appends the contact points with other; returns their count.
  // Elements along one line or one circle (centres and radii within the
  // tolerance) meet where an end of one lies on the other, so a piece of
  // boundary they share is split at the same nodes in both.
  virtual std::int32_t Intersect(LAS_Element* other, std::vector<Point2D>& out, std::int32_t flag) = 0;
  // Start or end point within the solver's tolerance of p.
  std::int32_t HasEndAt(const Point2D& p) const;
  // A point in the element's leaving direction, seen from its end that is not
  // farEnd.
  virtual void LeavingPoint(Point2D& out, std::int32_t farEnd) const = 0;
  // Lines: the far end's point, radius 0, sense 1. Arcs: the centre, the
  // radius at the near end, sense 1 when the arc turns counter-clockwise
  // leaving the near end.
  virtual void CurvatureAt(Point2D& out, std::int32_t farEnd, double& radius, std::int32_t& sense) const = 0;

  Point2D StartPoint() const;
  Point2D EndPoint() const;
  // The middle point: of the segment, or of the arc (its start turned about
  // the centre by half the sweep).
  Point2D MidPoint() const;
  void MarkEndDone(std::int32_t node) {
    if (node == start) startDone = 1;
    else if (node == end) endDone = 1;
  }
  std::int32_t EndDone(std::int32_t node) const { return node == start ? startDone : (node == end ? endDone : 0); }
  // A closed walk leaving this end was traced and rejected: a walk from any
  // step of it traces the same loop, so it is not traced again.
  void MarkEndTried(std::int32_t node) {
    if (node == start) startTried = 1;
    else if (node == end) endTried = 1;
  }
  bool EndTried(std::int32_t node) const { return node == start ? startTried != 0 : (node == end && endTried != 0); }
  // The source for the contour, or null.
  const LasSource* SourceFor(const LAContour* contour) const {
    for (const LasSource& s : sources)
      if (s.contour == contour) return &s;
    return nullptr;
  }
  ImplicitSegment2D ToSegment() const { return {StartPoint(), EndPoint()}; }
  // Same two node indices in either order.
  bool LineEquals(const LAS_Element& o) const {
    return (start == o.start && end == o.end) || (start == o.end && end == o.start);
  }

  LAS_Solver* owner;  // not owned
  std::int32_t kind;  // 0 line, 1 arc
  std::int32_t start;
  std::int32_t end;
  std::int32_t startDone = 0;
  std::int32_t endDone = 0;
  std::int32_t traversals = 0;
  std::int32_t startTried = 0, endTried = 0;
  std::uint64_t serial = 0;         // order of creation in the solver's elements
  std::vector<LasSource> sources;   // the operand contours it lies along
};

class LAS_Line : public LAS_Element {
 public:
  LAS_Line(std::int32_t start, std::int32_t end, LAS_Solver* owner) : LAS_Element(0, start, end, owner) {}
  std::int32_t Intersect(LAS_Element* other, std::vector<Point2D>& out, std::int32_t flag) override;
  void LeavingPoint(Point2D& out, std::int32_t farEnd) const override;
  void CurvatureAt(Point2D& out, std::int32_t farEnd, double& radius, std::int32_t& sense) const override;
  // The two pieces at p (on the line, at neither end); 1 when two were made.
  std::int32_t SplitLine(const Point2D& p, std::vector<ImplicitSegment2D>& out) const;
};

class LAS_Arc : public LAS_Element {
 public:
  LAS_Arc(std::int32_t start, std::int32_t end, std::int32_t centre, double sweep, LAS_Solver* owner)
      : LAS_Element(1, start, end, owner), centre(centre), sweep(sweep) {}
  // The arc from start through the middle node to end: sweep = 4 atan2(2h, c)
  // (positive), the centre an intersection of the circles of that radius
  // about both ends (the one whose distance to the middle differs least from
  // the radius), added as a node. Not added to the solver's elements. When no
  // centre is found the arc has centre -1 and sweep 0 (unusable).
  LAS_Arc(std::int32_t start, std::int32_t end, std::int32_t middle, LAS_Solver* owner);

  std::int32_t Intersect(LAS_Element* other, std::vector<Point2D>& out, std::int32_t flag) override;
  void LeavingPoint(Point2D& out, std::int32_t farEnd) const override;
  void CurvatureAt(Point2D& out, std::int32_t farEnd, double& radius, std::int32_t& sense) const override;
  // Same centre node, and the same ends with sweeps within 1e-4, or exchanged
  // ends with opposite sweeps within 1e-4.
  bool ArcEquals(const LAS_Arc& o) const;
  Point2D CentrePoint() const;
  Arc2D ToArc2D() const;
  std::int32_t SplitArc(const Point2D& p, std::vector<Arc2D>& out) const;

  std::int32_t centre;  // node index of the circle's centre (no element ends there)
  double sweep;         // radians, positive counter-clockwise from start to end
};

class LasNode {
 public:
  LasNode(const Point2D& p, LAS_Solver* owner, std::int32_t index) : point(p), owner(owner), index(index) {
    incident.reserve(10);
  }

  // Inserts b before the first element it does not go after; else appends.
  void AddIncident(LAS_Element* b);
  void RemoveIncident(LAS_Element* e);
  std::int32_t IncidentIndex(const LAS_Element* e) const;
  // This node's index in the solver (kept by the solver as nodes are removed).
  std::int32_t Index() const { return index; }
  // The end index of e that is not this node.
  std::int32_t FarEnd(const LAS_Element* e) const;
  Point2D LeavingPointOf(const LAS_Element* e) const;
  double AzimuthTo(const Point2D& p) const;
  double ElementAzimuth(const LAS_Element* e) const;
  // a and b leave this node in one direction (see the leaving order above);
  // never for two lines of different azimuths or azimuths pi/2 or more apart.
  bool LeaveTogether(const LAS_Element* a, const LAS_Element* b) const;
  // The same with their azimuths (ElementAzimuth) given.
  bool LeaveTogether(const LAS_Element* a, const LAS_Element* b, double za, double zb) const;
  // 1 when b goes after a in leaving order at this node.
  std::int32_t CompareLeaving(const LAS_Element* a, const LAS_Element* b) const;
  // The element before (after) e in leaving order, cyclically, skipping those
  // whose end here is done (skipDone) or that were traversed (skipTraversed);
  // null when e is not incident or nothing else qualifies.
  LAS_Element* PrecedingElement(const LAS_Element* e, bool skipDone, bool skipTraversed) const;
  LAS_Element* FollowingElement(const LAS_Element* e, bool skipDone, bool skipTraversed) const;
  // Incident elements whose end here is not done.
  std::int32_t OpenEndCount() const;
  // Azimuth of e's leaving direction minus that of f's (an arc's tangent, a
  // line's far end), plus 2 pi when negative: the inner angle at this node of
  // a walk arriving by e and leaving by f clockwise; 0 when they leave
  // together.
  double TurnAngle(const LAS_Element* f, const LAS_Element* e) const;
  // Azimuth of b's chord minus that of a's chord, plus 2 pi when negative.
  double ChordAngle(const LAS_Element* a, const LAS_Element* b) const;
  // Adds f's arc angles to the turning sums (nothing for a line): with
  // h = pi - |sweep|, h to q and 2 pi - h to p when f leaves this node
  // counter-clockwise, the other way round when clockwise.
  void AddArcAngles(const LAS_Element* f, double& p, double& q) const;
  // Appends to out the open chains (owned by the caller) that start at this
  // node's elements no accepted loop or earlier chain used: each follows the
  // preceding untraversed element at every node and ends where none is left;
  // a chain that comes back to a node it passed is dropped.
  void CollectOpenChains(std::vector<LAContour*>& out);

  Point2D point;
  LAS_Solver* owner;                   // not owned
  std::vector<LAS_Element*> incident;  // not owned; leaving order
  std::int32_t index;                  // position in the solver's nodes
};

// A walk in progress: step k is (node k, element k); element k leaves node k
// and ends at node k + 1 (node 0 after the last step of a closed walk).
class LasWalk {
 public:
  LasWalk(LAS_Solver* solver, ProContourFactory* factory) : solver(solver), factory(factory) {
    elements.reserve(20);
    nodes.reserve(20);
  }
  // Turning-angle sums of the closed walk: p the inner angles at the nodes
  // (between tangents) plus pi + the turn of every arc, q the outer ones;
  // p + q = (nodes + arcs) 2 pi and p - q = -4 pi for a clockwise walk,
  // +4 pi for a counter-clockwise one. Accepted (clockwise) when p <= q.
  bool TurningAngles(double& p, double& q) const;
  // An accepted loop (owned by the caller), or null when the test fails.
  LasLoop* BuildLoop();
  // The walk's edges (arcs with the sweep signed by the walking direction)
  // and a closing straight edge at the far end of the last element; no test.
  LAContour* BuildOpenContour();
  // Marks the walk used: every element's end at its step done, traversals up.
  void MarkUsed();

  LAS_Solver* solver;            // not owned
  ProContourFactory* factory;    // not owned, may be null
  std::vector<LAS_Element*> elements;
  std::vector<LasNode*> nodes;
};

// A closed contour of an accepted walk (check: run the angle test first), or
// null. Owned by the caller.
LAS_ProClosedContour* LasBuildClosedContour(LasWalk& walk, bool check);
// Traces the loops starting at n's elements whose end there is not done:
// with outputFlag 1 accepted ones become closed contours appended to
// contours, with 0 loops appended to the solver's loops. A closed walk that
// the angle test rejects marks its steps tried, and a tried end starts no
// walk (any walk from a step of it traces the same loop), so the outer side
// of a long boundary is traced once, not once per node.
void LasWalkFaces(LasNode* n, ProContourFactory* factory, std::vector<LAS_ProClosedContour*>* contours,
                  std::int32_t outputFlag);
