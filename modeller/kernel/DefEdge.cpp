/*
 * Saves, loads, copies, measures and draws edges and edge nodes. Each Load reads into locals
 * seeded with the current values and assigns the members only after the stream's Failed check, so
 * a refused stream leaves the object as it was and returns -1; otherwise it returns the stream
 * position reached. DefEdge::Load must read the items in the order DefEdge::Save writes them, with
 * the curve fields gated on format 30.
 */
#include "modeller/kernel/DefEdge.h"

#include "modeller/kernel/ModObjectAccessLock.h"
#include "modeller/kernel/ModellerState.h"

std::vector<ModItem> DefEdgeNode::Save() const {
  ModItemStream s;
  s.Begin(0);
  s.WritePoint(point);
  return s.ToArray();
}

std::int32_t DefEdgeNode::Load(const ModItemSpan& items, std::int32_t start) {
  ModItemStream s(items, start);
  s.SetPosition(0);
  // Seeded with the current point so that the member keeps its value unless the read succeeds.
  Point3D p = point;
  s.ReadPoint(p);
  if (s.Failed()) return -1;
  point = p;
  return s.GetPosition();
}

void DefEdge::CopyFrom(const DefEdge& other) {
  // Copying onto itself changes nothing, not even the dataset text that the blocked case below
  // would clear.
  if (this == &other) return;
  startNode = other.startNode;
  endNode = other.endNode;
  curveKind = other.curveKind;
  curvePoint = other.curvePoint;
  points = other.points;
  dataset = other.dataset;
  // The check follows the whole dataset copy, so only the text is dropped and the rest of the
  // dataset still comes from other.
  if (!dataset.text.empty() && IsLinearSupportCopyingBlocked()) dataset.text.clear();
}

std::vector<ModItem> DefEdge::Save() const {
  ModItemStream s;
  s.Begin(0);
  // The dataset goes first as nested items; Load reads it back with ReadNested before the point
  // count.
  s.AppendItems(dataset.Save());
  s.WriteCount(static_cast<std::int32_t>(points.size()));
  for (const Point3D& p : points) s.WritePoint(p);
  s.WriteCount(startNode);
  s.WriteCount(endNode);
  s.WriteShort(curveKind);
  s.WritePoint(curvePoint);
  return s.ToArray();
}

std::int32_t DefEdge::Load(const ModItemSpan& items, std::int32_t start) {
  ModItemStream s(items, start);
  s.SetPosition(0);
  DefEdgeDataset d = dataset;
  s.ReadNested([&](const ModItemSpan& span, std::int32_t at) { return d.Load(span, at); });
  std::int32_t n = 0;
  s.ReadCount(n);
  std::vector<Point3D> read;
  // Points are reserved and read only when CheckCount accepts n.
  if (s.CheckCount(n, 1)) {
    read.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
      Point3D p;
      s.ReadPoint(p);
      read.push_back(p);  // appended even when the item is not a point
    }
  }
  std::int32_t a = startNode, b = endNode;
  s.ReadCount(a);
  s.ReadCount(b);
  std::int16_t kind = 0;
  Point3D through;
  // Older streams carry no curve: curveKind stays None (0) and curvePoint a default-constructed
  // point.
  if (GetModFormatVersion() >= 30) {
    s.ReadShort(kind);
    s.ReadPoint(through);
  }
  if (s.Failed()) return -1;
  dataset = d;
  points.insert(points.end(), read.begin(), read.end());
  startNode = a;
  endNode = b;
  curveKind = kind;
  curvePoint = through;
  return s.GetPosition();
}

void DefEdge::CollectSegments(std::vector<Segment3D>& segments) const {
  // The i + 1 < size test avoids an unsigned wrap on an empty list; 0 or 1 point give no segment,
  // 3 points give segments 0-1 and 1-2.
  for (std::size_t i = 0; i + 1 < points.size(); ++i) segments.emplace_back(points[i], points[i + 1]);
}

double DefEdge::GetLength() const {
  double sum = 0.0;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) sum += (points[i + 1] - points[i]).Length();
  return sum;
}

double GetTotalEdgeLength(const std::vector<const DefEdge*>& edges) {
  double sum = 0.0;
  for (const DefEdge* e : edges)
    if (e) sum += e->GetLength();
  return sum;
}

// The cursor's position carries the state between calls, so a caller loops until null; with one
// point, front and back are that same point, returned twice.
Point3D* DefEdge::NextPoint(PointCursor& cursor) {
  if (points.empty()) return nullptr;
  if (cursor.position == 0) {
    cursor.position = 1;
    return &points.front();
  }
  if (cursor.position == 1) {
    cursor.position = 2;
    return &points.back();
  }
  return nullptr;
}

void DefEdge::Draw(RZoom3* zoom, RPix* pix, void* /*argument*/) {
  // A host view class derives RView alongside RZoom3 or RPix, so a cross cast on either side finds
  // it.
  RView* view = dynamic_cast<RView*>(zoom);
  if (!view) view = dynamic_cast<RView*>(pix);
  if (!view) return;
  std::vector<Segment3D> segments;
  CollectSegments(segments);
  for (const Segment3D& s : segments) view->DrawLine(s.start, s.end, 2);
}
