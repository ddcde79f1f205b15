#pragma once
// Segment chains: a boundary of straight and circular pieces. Each segment
// stores the point where its piece begins; the piece runs to the next
// segment's point (in a closed chain the last piece runs back to the first
// segment's point; in an open chain the last segment only marks the end).
// A line segment makes its piece straight (optionally with a circular fillet
// at the corner where it begins); an arc segment makes it a circular arc
// through a stored intermediate point.

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/Arc2D.h"
#include "geometry/Point3D.h"

class DefEdge;
class DefEdgeNode;
class ModItemStream;
struct ModItemSpan;

namespace ModSegmentKind {
inline constexpr std::int32_t Plain = 0;
inline constexpr std::int32_t Line = 1;
inline constexpr std::int32_t Arc = 2;
}  // namespace ModSegmentKind

class ModSegment {
 public:
  ModSegment() = default;
  virtual ~ModSegment() = default;

  Point3D GetPoint() const { return point; }
  std::int32_t GetKind() const { return kind; }
  // CloneModSegment(this).
  std::unique_ptr<ModSegment> Clone() const;

  std::int32_t kind = ModSegmentKind::Plain;
  Point3D point;  // where the segment's piece begins

 protected:
  ModSegment(std::int32_t k, const Point3D& p) : kind(k), point(p) {}
};

class ModSegmentLine : public ModSegment {
 public:
  ModSegmentLine() : ModSegment(ModSegmentKind::Line, Point3D()) {}
  explicit ModSegmentLine(const Point3D& p) : ModSegment(ModSegmentKind::Line, p) {}

  std::int32_t mark = 0;          // copied by clones, not saved, read by no operation
  std::int16_t filletFlag = 0;    // non-zero: a circular fillet at the corner where the piece begins
  double filletRadius = 1.0;
  ArcDivision division;           // of the fillet arc
};

class ModSegmentArc : public ModSegment {
 public:
  ModSegmentArc() : ModSegment(ModSegmentKind::Arc, Point3D()) {}
  ModSegmentArc(const Point3D& p, const Point3D& t) : ModSegment(ModSegmentKind::Arc, p), through(t) {}

  Point3D through;  // a point of the arc between the piece's ends
  ArcDivision division;
};

// A copy of a line (point, mark, fillet and division) or an arc (point,
// through, division); null for any other segment.
std::unique_ptr<ModSegment> CloneModSegment(const ModSegment* segment);

// A chain of owned segments in chain order.
class ModSegmentList {
 public:
  ModSegmentList() = default;
  ModSegmentList(const ModSegmentList&) = delete;
  ModSegmentList& operator=(const ModSegmentList&) = delete;
  ModSegmentList(ModSegmentList&&) = default;
  ModSegmentList& operator=(ModSegmentList&&) = default;

  std::size_t size() const { return segments.size(); }
  bool empty() const { return segments.empty(); }
  ModSegment* operator[](std::size_t i) const { return segments[i].get(); }
  ModSegment* back() const { return segments.back().get(); }
  void push_back(std::unique_ptr<ModSegment> s) { segments.push_back(std::move(s)); }
  // Deletes segment i and closes the gap.
  void erase(std::size_t i) { segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(i)); }

  // Deletes every segment and empties the list.
  void DeleteAll() { segments.clear(); }
  // True when some arc's division has fine set, or some line has both its
  // fillet flag and its division's fine set.
  bool HasFlaggedSegments() const;
  // Appends a clone of every member to the target (null clones skipped);
  // returns this list's size. CopyTo is the same.
  std::int32_t AppendClonesTo(ModSegmentList& target) const;
  std::int32_t CopyTo(ModSegmentList& target) const { return AppendClonesTo(target); }

  // ---- Chain operations (SegmentChain.cpp) ----
  // Appends the chain's nodes and edges (edge i for piece i) to the lists:
  // corner nodes first, then one node per arc at its through point; arcs and
  // corner fillets divided by their own segments' divisions. When resolved is
  // given it is emptied and receives the chain after fillets (exact arcs
  // where a division asks for them, else the polygon pieces).
  void Discretize(std::vector<DefEdgeNode>& nodes, std::vector<DefEdge>& edges, bool closed,
                  ModSegmentList* resolved) const;
  // Segment count plus the arc count; rebuilds the arc index (the positions
  // of the arc segments) when stale and empty.
  std::int32_t CountPoints(std::vector<std::int32_t>& arcIndex, bool& arcIndexStale) const;
  // The chain's point i: segment points in order, then the through points of
  // the arcs named by the arc index; null past the end.
  Point3D* GetPointAt(const std::vector<std::int32_t>& arcIndex, std::int32_t i) const;
  // Removes segments whose stored point equals the next one's (and, closed,
  // the last when it equals the first), comparing within 100 times the
  // geometric tolerance, or within tolerance when tolerance > 0. 1 when any
  // was removed.
  std::int32_t RemoveZeroLengthSegments(bool closed, double tolerance);

  std::vector<std::unique_ptr<ModSegment>> segments;
};

// The circular fillet of radius r at corner A between the legs towards B and
// C: its tangent points on both legs, its centre and its middle (the point
// nearest the corner). Outputs are A when the legs are collinear or coincide;
// false also when a tangent point falls beyond its leg's end.
bool ComputeFillet(const Point3D& a, const Point3D& b, const Point3D& c, double r, Point3D& centre, Point3D& tangentIn,
                   Point3D& tangentOut, Point3D& middle);

// Writes a chain into a writing stream (see SegmentChain.cpp for the items).
void WriteSegmentList(ModItemStream& stream, const ModSegmentList& list);
// Reads a chain from the stream's position, appending new segments to list
// (nothing appended when the stream fails). Returns !stream.Failed().
bool ReadSegmentList(ModItemStream& stream, ModSegmentList& list);
