/*
 * Implements the open chain on top of ModSegmentList: discretising, saving and loading it, copying
 * it into another polyline or a closed contour, and point access through an arc index. The arc
 * index is a cache over the segments: each path here that changes the segments or discretises them
 * marks it stale, and GetPointCount and GetPoint let CountPoints rebuild it before use. The
 * outline is derived again on every GetOutline call.
 */
#include "modeller/kernel/DefPolyLine.h"

#include "modeller/kernel/DefContour.h"
#include "modeller/kernel/DefEdge.h"
#include "modeller/kernel/ModPointCompare.h"

ModContour* DefPolyLine::GetOutline(std::int32_t /*i*/) {
  // The temporary contour takes CopyTo's contour branch, so a chain of fewer than two segments
  // gives it none; Rebuild then builds from whatever it holds.
  DefContour closed;
  CopyTo(&closed, 0);
  closed.Rebuild();
  ReplaceContour(outline, closed.contour, 0);
  return &outline;
}

void DefPolyLine::Discretize(std::vector<DefEdgeNode>& nodes, std::vector<DefEdge>& edges, ArcDivision* /*division*/) {
  // The index is dropped afterwards so that the next point query rebuilds it.
  segments.Discretize(nodes, edges, false, nullptr);
  InvalidateArcIndex();
}

bool DefPolyLine::HasFlaggedSegments(const ArcDivision* /*division*/) { return segments.HasFlaggedSegments(); }

std::vector<ModItem> DefPolyLine::Save() {
  ModItemStream s;
  s.Begin(0);
  s.WriteInt(kind);
  WriteSegmentList(s, segments);
  return s.ToArray();
}

std::int32_t DefPolyLine::Load(const ModItemSpan& items, std::int32_t start) {
  ModItemStream s(items, start);
  s.SetPosition(0);
  std::int32_t k = kind;
  s.ReadInt(k);
  ModSegmentList read;
  // The chain is read into a separate list and moved over only after the Failed check, so a
  // refused stream adds no segments.
  ReadSegmentList(s, read);
  if (s.Failed()) return -1;
  kind = k;
  for (auto& segment : read.segments) segments.push_back(std::move(segment));
  InvalidateArcIndex();
  return s.GetPosition();
}

void DefPolyLine::CopyTo(ModObjectDef* target, std::int32_t copyMode) {
  if (!target || target == this) return;
  if (auto* p = dynamic_cast<DefPolyLine*>(target)) {
    ModObjectDef::CopyTo(p, copyMode);
    p->kind = kind;
    segments.AppendClonesTo(p->segments);
    p->InvalidateArcIndex();
  } else if (auto* c = dynamic_cast<DefContour*>(target)) {
    ModObjectDef::CopyTo(c, copyMode);
    c->kind = DefKind::Contour;
    // Fewer than two segments cannot close: the target keeps the base fields and kind 2 but gets
    // no segments.
    if (segments.size() < 2) return;
    segments.AppendClonesTo(c->segments);
    // Example: points P, Q, R, P give the contour P, Q, R, the closed contour joining R back to P
    // itself; segments the target already held take part in this test.
    if (c->segments.size() >= 2 && PointsEqualWithinTolerance(c->segments[0]->point, c->segments.back()->point))
      c->segments.erase(c->segments.size() - 1);
    c->InvalidateArcIndex();
  }
}

std::unique_ptr<ModObjectDef> DefPolyLine::Clone(std::int32_t copyMode) {
  auto p = std::make_unique<DefPolyLine>();
  CopyTo(p.get(), copyMode);
  return p;
}

void DefPolyLine::CollectSegments(std::vector<Segment3D>& out) {
  std::vector<DefEdgeNode> nodes;
  std::vector<DefEdge> edges;
  ArcDivision division;
  // The ArcDivision is only a local; nodes are discarded, and Discretize also drops the arc index.
  Discretize(nodes, edges, &division);
  for (const DefEdge& e : edges) e.CollectSegments(out);
}

void DefPolyLine::CollectPoints(std::vector<Point3D>& points) {
  const std::int32_t n = GetPointCount();
  // Positions where GetPoint gives null are skipped.
  for (std::int32_t i = 0; i < n; ++i)
    if (const Point3D* p = GetPoint(i)) points.push_back(*p);
}

// arcIndex and arcIndexStale go by reference so that CountPoints can rebuild the index when stale.
std::int32_t DefPolyLine::GetPointCount() { return segments.CountPoints(arcIndex, arcIndexStale); }

Point3D* DefPolyLine::GetPoint(std::int32_t i) {
  segments.CountPoints(arcIndex, arcIndexStale);  // builds the arc index when stale
  return segments.GetPointAt(arcIndex, i);
}

Point3D* DefPolyLine::GetHandle(std::int32_t i) {
  Point3D* p = GetPoint(i);
  return p ? p : ModZeroPoint();
}

// The first and last segment's own points; arc through points are not considered.
Point3D* DefPolyLine::GetFirstPoint() { return segments.empty() ? nullptr : &segments[0]->point; }

Point3D* DefPolyLine::GetLastPoint() { return segments.empty() ? nullptr : &segments.back()->point; }
