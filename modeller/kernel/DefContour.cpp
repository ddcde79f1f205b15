/*
 * Keeps a contour object as a list of segments plus a meshed ModContour built from them. Rebuild
 * discretises the segments into the contour's segments and input nodes and refits its system.
 * Discretize hands the segments' edges to the caller, and Save and Load write and read the
 * segments followed by the contour. Points and handles come from the segments, or from the nodes
 * of contour.child2 when the segments give none.
 */
#include "modeller/kernel/DefContour.h"

#include "modeller/kernel/DefEdge.h"
#include "modeller/kernel/DefPolyLine.h"
#include "modeller/kernel/LcsFitting.h"
#include "modeller/kernel/ModellerState.h"

void DefContour::Rebuild() {
  // Zero-length segments are removed first when the flag is set, so they add no repeated input
  // nodes.
  if (removeZeroSegments) segments.RemoveZeroLengthSegments(true, -1.0);
  contour.inputNodes.clear();
  contour.DeleteSegments();
  contour.storedNodeCount = 0;
  contour.storedInputNodeCount = 0;
  contour.storedElementCount = 0;
  contour.storedSegmentCount = 0;
  contour.Clear();
  std::vector<DefEdgeNode> nodes;
  std::vector<DefEdge> edges;
  // contour.segments receives the discretised segments; each edge gives all its points but the
  // last as input nodes.
  segments.Discretize(nodes, edges, true, &contour.segments);
  for (const DefEdge& e : edges)
    for (std::size_t k = 0; k + 1 < e.points.size(); ++k) contour.inputNodes.emplace_back(e.points[k]);
  contour.lcs = std::make_unique<ModLCS>();
  InvalidateArcIndex();
  const std::vector<Point3D> handles = HandlePoints(*this);
  // Fitting is skipped for kind 0 or keepLcs 1, leaving the fresh, unfitted ModLCS.
  if (GetKind() != 0 && keepLcs != 1) FitLcsToContourPoints(handles, contour.lcs.get(), arcIndex);
}

void DefContour::Discretize(std::vector<DefEdgeNode>& nodes, std::vector<DefEdge>& edges, ArcDivision* /*division*/) {
  const std::size_t base = edges.size();
  segments.Discretize(nodes, edges, true, nullptr);
  // When the segments give exactly two edges of two points each, the first is removed and one
  // straight edge remains.
  if (edges.size() - base == 2 && edges[base].points.size() == 2 && edges[base + 1].points.size() == 2)
    edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(base));
  InvalidateArcIndex();
}

bool DefContour::HasFlaggedSegments(const ArcDivision* /*division*/) { return segments.HasFlaggedSegments(); }

std::vector<ModItem> DefContour::Save() {
  ModItemStream s;
  s.Begin(0);
  s.WriteInt(kind);
  WriteSegmentList(s, segments);
  s.AppendItems(contour.Save());
  return s.ToArray();
}

std::int32_t DefContour::Load(const ModItemSpan& items, std::int32_t start) {
  const std::int32_t version = GetModFormatVersion();
  ModItemStream s(items, start);
  s.SetPosition(0);
  std::int32_t k = kind;
  s.ReadInt(k);
  ModSegmentList read;
  ReadSegmentList(s, read);
  std::unique_ptr<ModContour> loaded;
  if (version >= 9) {
    loaded = std::make_unique<ModContour>();
    s.ReadNested([&](const ModItemSpan& span, std::int32_t at) { return loaded->Load(span, at); });
  } else {
    std::int32_t unused = 0;
    s.ReadInt(unused);
  }
  if (s.Failed()) return -1;
  kind = k;
  // Read segments are appended after any already held, not put in their place.
  for (auto& segment : read.segments) segments.push_back(std::move(segment));
  InvalidateArcIndex();
  if (loaded) {
    ReplaceContour(contour, *loaded, 0);
  } else {
    RebuildAfterLoad();
  }
  return s.GetPosition();
}

void DefContour::CopyTo(ModObjectDef* target, std::int32_t copyMode) {
  if (!target || target == this) return;
  if (auto* c = dynamic_cast<DefContour*>(target)) {
    ModObjectDef::CopyTo(c, copyMode);
    c->kind = kind;
    if (copyMode != 1) {
      ReplaceContour(c->contour, contour, copyMode);
    }
    segments.AppendClonesTo(c->segments);
    c->InvalidateArcIndex();
  } else if (auto* p = dynamic_cast<DefPolyLine*>(target)) {
    ModObjectDef::CopyTo(p, copyMode);
    p->kind = DefKind::PolyLine;
    segments.AppendClonesTo(p->segments);
    // After the copies a second clone of the first segment is appended, so the polyline's chain
    // ends with the segment it began with.
    if (!segments.empty())
      if (auto first = CloneModSegment(segments[0])) p->segments.push_back(std::move(first));
    p->InvalidateArcIndex();
  }
}

std::unique_ptr<ModObjectDef> DefContour::Clone(std::int32_t copyMode) {
  auto c = std::make_unique<DefContour>();
  CopyTo(c.get(), copyMode);
  return c;
}

std::int32_t DefContour::GetPointCount() {
  const std::int32_t n = segments.CountPoints(arcIndex, arcIndexStale);
  // With no points in the segments, the count falls back to the nodes of contour.child2.
  if (n == 0 && contour.child2) return static_cast<std::int32_t>(contour.child2->nodes.size());
  return n;
}

Point3D* DefContour::GetPoint(std::int32_t i) {
  if (!segments.empty()) {
    // CountPoints refreshes a stale arcIndex before GetPointAt uses it.
    segments.CountPoints(arcIndex, arcIndexStale);
    return segments.GetPointAt(arcIndex, i);
  }
  if (contour.child2 && i >= 0 && static_cast<std::size_t>(i) < contour.child2->nodes.size())
    return &contour.child2->nodes[static_cast<std::size_t>(i)].position;
  return nullptr;
}

Point3D* DefContour::GetHandle(std::int32_t i) {
  Point3D* p = GetPoint(i);
  // A missing point gives ModZeroPoint() instead of null.
  return p ? p : ModZeroPoint();
}

ModLCS* DefContour::GetLCS() {
  const std::vector<Point3D> handles = HandlePoints(*this);
  FitLcsToContourPoints(handles, &lcs, arcIndex);
  CentreLcsOnPolyline(handles, &lcs);
  return &lcs;
}

bool DefContour::SetRemoveZeroSegments(std::int16_t value) {
  // A negative value only reads the flag.
  if (value >= 0) removeZeroSegments = value != 0;
  return removeZeroSegments;
}
