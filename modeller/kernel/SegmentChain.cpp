// Segment chains turned into nodes and edges, counted and enumerated, cleaned
// of zero-length segments, and written to and read from the item stream.
//
// Save format of a chain: the segment count (8), then per segment
//   line: point (9), filletFlag (3) and, when the flag is set, filletRadius
//         (4) and the division's mode, count, fine (8 each) and step (4);
//   arc:  the kind 2 (8), point (9), through (9), the division's mode, count,
//         fine (8 each) and step (4).
// A line has no kind item: a reader takes the kind from a leading tag-8 item
// and 1 otherwise. Fine and step are in the format from version 29 on, the
// fillet of a line from version 4 on.
#include <cmath>

#include "geometry/GeomTolerance.h"
#include "geometry/LocalFrame3D.h"
#include "modeller/kernel/DefArc.h"
#include "modeller/kernel/DefEdge.h"
#include "modeller/kernel/ModItemStream.h"
#include "modeller/kernel/ModPointCompare.h"
#include "modeller/kernel/ModSegment.h"
#include "modeller/kernel/ModellerState.h"

bool ComputeFillet(const Point3D& a, const Point3D& b, const Point3D& c, double r, Point3D& centre, Point3D& tangentIn,
                   Point3D& tangentOut, Point3D& middle) {
  centre = tangentIn = tangentOut = middle = a;
  const LocalFrame3D f(a, b, c);
  if (!f.IsValid()) return false;
  const Point3D u = f.ToLocal(b).Normalized();
  const Point3D w = f.ToLocal(c).Normalized();
  const Point3D half = u + w;
  // h is the angle of the bisector u + w in the local frame. For example, u = (1,0,0) and w =
  // (0,1,0) give half (1,1,0), h = 45°, t = r, centre cl = (r, r, 0), and middle at cl scaled by
  // (r√2 − r)/(r√2).
  const double h = std::atan2(half.y, half.x);
  const double t = r / std::tan(h);
  tangentIn = f.ToGlobal(t * u);
  tangentOut = f.ToGlobal(t * w);
  const Point3D cl = t * u + Point3D(0.0, r, 0.0);
  centre = f.ToGlobal(cl);
  const double len = cl.Length();
  // Scaling cl by (len − r)/len moves from the centre a distance r back towards the local origin,
  // onto the fillet circle.
  middle = len > 0.0 ? f.ToGlobal(((len - r) / len) * cl) : a;
  // The outputs stay set even when this returns false; only the length check against each leg
  // decides the result.
  return (tangentIn - a).Length() <= (b - a).Length() && (tangentOut - a).Length() <= (c - a).Length();
}

void ModSegmentList::Discretize(std::vector<DefEdgeNode>& nodes, std::vector<DefEdge>& edges, bool closed,
                                ModSegmentList* resolved) const {
  if (resolved == this) resolved = nullptr;  // a chain cannot receive itself
  // The resolved list is emptied before the early returns, so an empty chain or a one-segment open
  // chain still leaves it empty.
  if (resolved) resolved->segments.clear();
  const std::size_t n = segments.size();
  if (n == 0) return;
  // An open chain of 3 segments has 2 pieces, and its last segment only marks the end. A closed
  // chain of 3 has 3 pieces, the third running back to segment 0.
  const std::size_t pieces = closed ? n : n - 1;
  if (pieces == 0) return;
  const std::size_t nodeBase = nodes.size();
  const std::size_t edgeBase = edges.size();
  const auto seg = [&](std::size_t i) { return segments[i].get(); };

  // Corner nodes and straight edges.
  for (std::size_t i = 0; i < pieces; ++i) {
    nodes.emplace_back(seg(i)->point);
    const auto j = static_cast<std::int32_t>(nodes.size() - 1);
    // In an open chain the end point's node follows the last corner node directly, so node j + 1
    // exists for the last piece's end.
    if (!closed && i == n - 2) nodes.emplace_back(seg(n - 1)->point);
    DefEdge e;
    e.startNode = j;
    // For a closed chain with nodeBase 0 and 3 pieces, the edges run 0→1, 1→2 and 2→0.
    e.endNode = (closed && i == pieces - 1) ? static_cast<std::int32_t>(nodeBase) : j + 1;
    e.points = {seg(i)->point, seg((i + 1) % n)->point};
    edges.push_back(std::move(e));
  }
  // Edge positions are offset by edgeBase because the lists may already hold entries from earlier
  // calls.
  const auto edge = [&](std::size_t i) -> DefEdge& { return edges[edgeBase + i]; };

  // Curves: arcs divided, line corners filleted.
  for (std::size_t i = 0; i < pieces; ++i) {
    // This second pass runs after every straight edge exists, so a fillet can trim the previous
    // piece's edge, including a closed chain's last edge when i is 0.
    bool pieceResolved = false;
    if (const auto* arc = dynamic_cast<const ModSegmentArc*>(seg(i))) {
      DefEdge& e = edge(i);
      // With fine set, the edge records an exact arc through the through point, and the resolved
      // chain gets an arc copy instead of polygon lines.
      if (arc->division.fine != 0) {
        if (resolved) {
          auto copy = std::make_unique<ModSegmentArc>(e.points.front(), arc->through);
          copy->division = arc->division;
          resolved->push_back(std::move(copy));
          pieceResolved = true;
        }
        e.curveKind = DefCurveKind::Arc;
        e.curvePoint = arc->through;
      }
      // The arc's polyline replaces the edge's two straight points. A local copy of the division
      // is passed, so the segment's own division is not written through. The through point gets an
      // extra node after the corner nodes.
      DefArc piece(e.points.front(), e.points[1], arc->through);
      std::vector<DefEdgeNode> tmpNodes;
      std::vector<DefEdge> tmpEdges;
      ArcDivision division = arc->division;
      piece.Discretize(tmpNodes, tmpEdges, &division);
      e.points = tmpEdges.front().points;
      nodes.emplace_back(arc->through);
    } else if (const auto* line = dynamic_cast<const ModSegmentLine*>(seg(i)); line && line->filletFlag != 0) {
      // p is the piece ending at this corner: the previous one, wrapping to the last piece for a
      // closed chain's first corner. An open chain's first corner has one only when the end
      // returns to the start; for example, n = 4 gives p = 2.
      std::ptrdiff_t p = -1;
      if (closed || i > 0) {
        p = i == 0 ? static_cast<std::ptrdiff_t>(pieces) - 1 : static_cast<std::ptrdiff_t>(i) - 1;
      } else if (n >= 2 && PointsEqualWithinTolerance(seg(0)->point, seg(n - 1)->point)) {
        p = static_cast<std::ptrdiff_t>(n) - 2;
      }
      // No fillet is made when the incoming piece is an arc.
      if (p >= 0 && static_cast<std::size_t>(p) < pieces && !dynamic_cast<const ModSegmentArc*>(seg(static_cast<std::size_t>(p)))) {
        DefEdge& e = edge(i);
        DefEdge& before = edge(static_cast<std::size_t>(p));
        if (e.points.size() >= 2 && before.points.size() >= 2) {
          const Point3D a = e.points.front();
          // If the previous piece was already filleted earlier in this loop, its second-last point
          // is that fillet's outgoing tangent point, so the incoming leg is measured only to
          // there.
          const Point3D b = before.points[before.points.size() - 2];
          const Point3D c = e.points[1];
          Point3D centre, tangentIn, tangentOut, middle;
          if (ComputeFillet(a, b, c, line->filletRadius, centre, tangentIn, tangentOut, middle)) {
            DefArc fillet(tangentIn, tangentOut, middle);
            std::vector<DefEdgeNode> tmpNodes;
            std::vector<DefEdge> tmpEdges;
            ArcDivision division = line->division;
            fillet.Discretize(tmpNodes, tmpEdges, &division);
            // The edge becomes the fillet polyline followed by the piece's far end c, and the
            // previous edge's final point (the corner) moves to the incoming tangent point.
            e.points = tmpEdges.front().points;
            e.points.push_back(c);
            before.points.back() = tangentIn;
            // fine is tested on the local copy after the fillet's Discretize has taken it.
            if (division.fine != 0) {
              if (resolved) {
                auto arcSegment = std::make_unique<ModSegmentArc>(tangentIn, middle);
                arcSegment->division.fine = 1;
                resolved->push_back(std::move(arcSegment));
                resolved->push_back(std::make_unique<ModSegmentLine>(tangentOut));
                pieceResolved = true;
              }
              e.curveKind = DefCurveKind::Fillet;
              e.curvePoint = middle;
            }
          }
        }
      }
    }
    // Pieces not resolved as exact curves enter the resolved chain as lines at each edge point
    // except the last, which is the next piece's first point.
    if (resolved && !pieceResolved) {
      const DefEdge& e = edge(i);
      for (std::size_t k = 0; k + 1 < e.points.size(); ++k)
        resolved->push_back(std::make_unique<ModSegmentLine>(e.points[k]));
    }
  }
  // The last edge's end point closes the resolved chain, so it ends where the edges end.
  if (resolved && edges.size() > edgeBase) {
    const DefEdge& last = edges.back();
    if (last.points.size() >= 2) resolved->push_back(std::make_unique<ModSegmentLine>(last.points.back()));
  }
}

std::int32_t ModSegmentList::CountPoints(std::vector<std::int32_t>& arcIndex, bool& arcIndexStale) const {
  // The index is rebuilt only when it is marked stale and is empty. Afterwards the flag is true
  // when arcs were found and false when none were. For example, 3 segments with an arc at position
  // 1 give index {1} and a count of 4.
  if (arcIndexStale && arcIndex.empty()) {
    arcIndexStale = false;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      if (dynamic_cast<const ModSegmentArc*>(segments[i].get())) {
        arcIndex.push_back(static_cast<std::int32_t>(i));
        arcIndexStale = true;
      }
    }
  }
  return static_cast<std::int32_t>(segments.size() + arcIndex.size());
}

Point3D* ModSegmentList::GetPointAt(const std::vector<std::int32_t>& arcIndex, std::int32_t i) const {
  if (i < 0) return nullptr;
  const auto n = static_cast<std::int32_t>(segments.size());
  // Indices past the segments address arc through points. With 3 segments and index {1}, i = 3
  // gives segment 1's through point and i = 4 gives null.
  if (i < n) return &segments[static_cast<std::size_t>(i)]->point;
  const std::int32_t k = i - n;
  if (k >= static_cast<std::int32_t>(arcIndex.size())) return nullptr;
  const std::int32_t at = arcIndex[static_cast<std::size_t>(k)];
  // An index entry that is out of range, or that names a segment that is no longer an arc, gives
  // null.
  if (at < 0 || at >= n) return nullptr;
  auto* arc = dynamic_cast<ModSegmentArc*>(segments[static_cast<std::size_t>(at)].get());
  return arc ? &arc->through : nullptr;
}

std::int32_t ModSegmentList::RemoveZeroLengthSegments(bool closed, double tolerance) {
  const double saved = GetGeomTolerance();
  // PointsEqualWithinTolerance multiplies the global tolerance by 100, hence the division. The
  // setter normalises to a power of ten (see NormalisedTolerance), so the limit is 100 times that
  // power rather than exactly tolerance. The global is restored at the end only when the set
  // reported success.
  const bool override = tolerance > 0.0 && SetGeomTolerance(tolerance / 100.0);
  std::int32_t removed = 0;
  std::size_t k = 0;
  while (k + 1 < segments.size()) {
    // k is not advanced after an erase, so the new successor is compared with the same position. A
    // run of equal points collapses to its last segment, which keeps its own type.
    if (PointsEqualWithinTolerance(segments[k]->point, segments[k + 1]->point)) {
      erase(k);
      removed = 1;
    } else {
      ++k;
    }
  }
  // In a closed chain, a last point equal to the first would start a zero-length closing piece, so
  // the last segment is dropped.
  if (closed && segments.size() > 1 && PointsEqualWithinTolerance(segments.back()->point, segments.front()->point)) {
    erase(segments.size() - 1);
    removed = 1;
  }
  if (override) SetGeomTolerance(saved);
  return removed;
}

namespace {

void WriteDivision(ModItemStream& s, const ArcDivision& d) {
  s.WriteCount(d.mode);
  s.WriteCount(d.count);
  s.WriteCount(d.fine);
  s.WriteDouble(d.step);
}

void ReadDivision(ModItemStream& s, ArcDivision& d, std::int32_t version) {
  s.ReadShort(d.mode);
  s.ReadShort(d.count);
  // Before version 29 the stream has no fine or step, so fine 0 and step 1.0 are set instead.
  if (version >= 29) {
    s.ReadShort(d.fine);
    s.ReadDouble(d.step);
  } else {
    d.fine = 0;
    d.step = 1.0;
  }
}

}  // namespace

void WriteSegmentList(ModItemStream& s, const ModSegmentList& list) {
  s.WriteCount(static_cast<std::int32_t>(list.size()));
  for (const auto& segment : list.segments) {
    if (const auto* line = dynamic_cast<const ModSegmentLine*>(segment.get())) {
      s.WritePoint(line->point);
      s.WriteShort(line->filletFlag);
      if (line->filletFlag != 0) {
        s.WriteDouble(line->filletRadius);
        WriteDivision(s, line->division);
      }
    } else if (const auto* arc = dynamic_cast<const ModSegmentArc*>(segment.get())) {
      s.WriteCount(ModSegmentKind::Arc);
      s.WritePoint(arc->point);
      s.WritePoint(arc->through);
      WriteDivision(s, arc->division);
    }
  }
}

bool ReadSegmentList(ModItemStream& s, ModSegmentList& list) {
  // The version is read from the process-wide setting, so it must match the stream before reading,
  // for example via ModFormatVersionScope.
  const std::int32_t version = GetModFormatVersion();
  std::int32_t n = 0;
  s.ReadCount(n);
  if (!s.CheckCount(n, 1)) return false;
  // Segments collect in a local list and move to list only when the stream has not failed, which
  // is how a failed read appends nothing.
  ModSegmentList read;
  for (std::int32_t i = 0; i < n && !s.Failed(); ++i) {
    std::int32_t kind = ModSegmentKind::Line;
    if (const ModItem* next = s.Peek(); next && next->Is(ModItemTag::Int)) s.ReadCount(kind);
    Point3D point;
    s.ReadPoint(point);
    // A kind other than 1 or 2 has its point read but makes no segment, so n can exceed the number
    // of segments appended.
    if (kind == ModSegmentKind::Line) {
      auto line = std::make_unique<ModSegmentLine>(point);
      if (version >= 4) {
        s.ReadShort(line->filletFlag);
        if (line->filletFlag != 0) {
          s.ReadDouble(line->filletRadius);
          ReadDivision(s, line->division, version);
        }
      }
      read.push_back(std::move(line));
    } else if (kind == ModSegmentKind::Arc) {
      Point3D through;
      s.ReadPoint(through);
      auto arc = std::make_unique<ModSegmentArc>(point, through);
      ReadDivision(s, arc->division, version);
      read.push_back(std::move(arc));
    }
  }
  if (s.Failed()) return false;
  for (auto& segment : read.segments) list.push_back(std::move(segment));
  return true;
}
