#pragma once
// Line-and-arc contours: LAEdge, one straight or circular edge, and LAContour,
// the ordered edge list of one closed contour.
//
// An edge runs from its start to the start of the next edge of its contour;
// the last edge runs to the first edge's start. An arc edge's radius is
// |start - centre|; its end point is not stored. A contour built from a model
// contour or traced by the boolean solver repeats its first point as the start
// of a final straight edge (a zero-length closing edge).

#include <cstdint>
#include <vector>

#include "geometry/Arc2D.h"
#include "geometry/ImplicitLine2D.h"
#include "geometry/Point2D.h"

struct Affine2D;
struct BoundingBox2D;
struct Rotation2D;

struct LAEdge {
  std::int32_t type = 0;  // 0 line, 1 arc
  Point2D start;
  Point2D centre;         // arcs only
  double sweep = 0.0;     // arcs only; radians, positive counter-clockwise

  LAEdge() = default;
  // A line edge at the given start.
  explicit LAEdge(const Point2D& s) : start(s) {}
  // An arc edge from s about c with the given sweep.
  static LAEdge Arc(const Point2D& s, const Point2D& c, double sweepAngle) {
    LAEdge e(s);
    e.type = 1;
    e.centre = c;
    e.sweep = sweepAngle;
    return e;
  }

  bool IsArc() const { return type == 1; }
  double ArcRadius() const { return (start - centre).Length(); }

  // Defined in the contour library (contour/LAContourOps.h has the contracts).
  Point2D ArcEndPoint() const;
  Point2D ArcMidPoint() const;
  double SectorArea() const;
  static LAEdge& MakeArc(LAEdge& out, const Point2D& p, double r);
};

class LAContour : public std::vector<LAEdge> {
 public:
  using std::vector<LAEdge>::vector;

  // The arc of the edge at position i (start angle from its start point,
  // radius ArcRadius); 1, or 0 for a line edge or a position outside the list.
  std::int32_t GetArc(std::size_t i, Arc2D& out) const {
    if (i >= size() || !(*this)[i].IsArc()) return 0;
    const LAEdge& e = (*this)[i];
    out.SetFromCentreStart(e.start, e.start, e.centre, e.sweep, e.ArcRadius());
    return 1;
  }
  // The segment of the line edge at position i, from its start to the next
  // edge's start (the first after the last); 1, or 0 for an arc edge or a
  // position outside the list.
  std::int32_t GetSegment(std::size_t i, ImplicitSegment2D& out) const {
    if (i >= size() || (*this)[i].IsArc()) return 0;
    out.SetEndpoints((*this)[i].start, (*this)[i + 1 < size() ? i + 1 : 0].start);
    return 1;
  }

  // Defined in the contour library (contour/LAContourOps.h has the contracts).
  void Clear() { clear(); }
  std::uint8_t GetBoundingBox(BoundingBox2D& out) const;
  BoundingBox2D BoundingBox() const;
  void Translate(const Point2D& offset);
  void Rotate(const Rotation2D& rotation);
  void Transform(const Affine2D& map);
  std::int16_t Orientation() const;
};
