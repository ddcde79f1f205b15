/*
 * Turns an arc held as start, end and a through point into mesh input, item streams, copies and
 * drawing segments. Each geometric step rebuilds the circle from the three points and walks it in
 * a frame at the centre. Its x axis points towards start and its y side is fixed by ArcSidePoint,
 * so angle 0 is start and angles grow in the arc's sense. Copies into contours and polylines
 * become an arc segment followed by a line segment.
 */
#include "modeller/kernel/DefArc.h"

#include <cmath>
#include <numbers>

#include "geometry/GeomTolerance.h"
#include "modeller/kernel/ArcPieces.h"
#include "modeller/kernel/CircleThroughThreePoints.h"
#include "modeller/kernel/DefContour.h"
#include "modeller/kernel/DefEdge.h"
#include "modeller/kernel/DefPolyLine.h"
#include "modeller/kernel/LcsFitting.h"

void DefArc::Discretize(std::vector<DefEdgeNode>& nodes, std::vector<DefEdge>& edges, ArcDivision* division) {
  ArcDivision local;
  ArcDivision& div = division ? *division : local;
  nodes.emplace_back(start);
  nodes.emplace_back(end);
  DefEdge edge;
  // Node numbers are counted from the end of nodes, so the two nodes just appended are the edge's
  // ends whatever the vector held before.
  edge.startNode = static_cast<std::int32_t>(nodes.size()) - 2;
  edge.endNode = static_cast<std::int32_t>(nodes.size()) - 1;
  if (div.fine != 0) {
    edge.curveKind = DefCurveKind::Arc;
    edge.curvePoint = through;
  }
  ResetTinyStep(div);
  const double tol = GetGeomTolerance();
  const Point3D c = CircleCentreThroughThreePoints(start, end, through);
  const Point3D side = ArcSidePoint(start, end, through);
  const double r = CircleRadiusThroughThreePoints(start, end, through);
  const LocalFrame3D g(c, start, side);
  if (g.IsValid()) {
    const double sweep = ArcAngleThroughThreePoints(start, end, through);
    const double d = ArcPieceAngle(sweep, r, div, false);
    const std::int32_t n = PieceWalkCount(sweep - d / 2.0, d);
    edge.points.reserve(static_cast<std::size_t>(n) + 1);
    for (std::int32_t i = 0; i < n; ++i) {
      const double a = i * d;
      edge.points.push_back(g.ToGlobal(Point3D(r * std::cos(a), r * std::sin(a), 0.0)));
    }
    // The last point is end itself, not a point computed on the circle, so the edge closes exactly
    // on its node.
    edge.points.push_back(end);
  } else {
    const double len = (end - start).Length();
    // With no frame the points are in line, and the edge is straight only when through lies
    // between the ends, i.e. the detour through it beats the chord by less than tol. Otherwise the
    // edge keeps no points.
    if (len > tol && tol > (through - start).Length() + (end - through).Length() - len) {
      std::int32_t mode = div.mode;
      if (mode < 0 || mode > 2) mode = 1;
      double n = div.count;
      if (div.fine != 0) n = 36;
      else if (mode == 1) n = div.count / 2;
      else if (mode == 2) n = div.step > tol ? std::floor((len / 2.0) * std::numbers::pi / div.step + 0.5) : 18;
      // The negated test also sends a NaN count to the maximum.
      if (!(n <= kMaxArcPieces)) n = kMaxArcPieces;
      const auto count = static_cast<std::int32_t>(n);
      for (std::int32_t i = 0; i < count; ++i) edge.points.push_back(start + (static_cast<double>(i) / count) * (end - start));
      edge.points.push_back(end);
    }
  }
  edges.push_back(std::move(edge));
}

std::vector<ModItem> DefArc::Save() {
  ModItemStream s;
  s.Begin(0);
  s.WriteInt(kind);
  s.WritePoint(start);
  s.WritePoint(end);
  s.WritePoint(through);
  return s.ToArray();
}

std::int32_t DefArc::Load(const ModItemSpan& items, std::int32_t at) {
  ModItemStream s(items, at);
  s.SetPosition(0);
  std::int32_t k = kind;
  Point3D a = start, b = end, t = through;
  s.ReadInt(k);
  s.ReadPoint(a);
  s.ReadPoint(b);
  s.ReadPoint(t);
  // Values are read into locals and copied in only when the stream did not fail, so a failed load
  // leaves the arc as it was.
  if (s.Failed()) return -1;
  kind = k;
  start = a;
  end = b;
  through = t;
  return s.GetPosition();
}

namespace {

template <class Chain>
void AppendArcChain(Chain& target, std::int32_t kind, const Point3D& start, const Point3D& through, const Point3D& end) {
  target.kind = kind;
  target.segments.push_back(std::make_unique<ModSegmentArc>(start, through));
  target.segments.push_back(std::make_unique<ModSegmentLine>(end));
  target.InvalidateArcIndex();
}

}  // namespace

void DefArc::CopyTo(ModObjectDef* target, std::int32_t copyMode) {
  if (!target || target == this) return;
  if (auto* a = dynamic_cast<DefArc*>(target)) {
    ModObjectDef::CopyTo(a, copyMode);
    a->kind = kind;
    a->start = start;
    a->end = end;
    a->through = through;
  } else if (auto* c = dynamic_cast<DefContour*>(target)) {
    ModObjectDef::CopyTo(c, copyMode);
    AppendArcChain(*c, DefKind::Contour, start, through, end);
  } else if (auto* p = dynamic_cast<DefPolyLine*>(target)) {
    ModObjectDef::CopyTo(p, copyMode);
    AppendArcChain(*p, DefKind::PolyLine, start, through, end);
  }
}

std::unique_ptr<ModObjectDef> DefArc::Clone(std::int32_t copyMode) {
  auto a = std::make_unique<DefArc>();
  CopyTo(a.get(), copyMode);
  return a;
}

void DefArc::CollectSegments(std::vector<Segment3D>& segments) {
  const Point3D c = CircleCentreThroughThreePoints(start, end, through);
  const LocalFrame3D g(c, start, ArcSidePoint(start, end, through));
  if (!g.IsValid()) return;
  const double r = CircleRadiusThroughThreePoints(start, end, through);
  const double sweep = ArcAngleThroughThreePoints(start, end, through);
  const double d = sweep / 36.0;
  const auto at = [&](double a) { return g.ToGlobal(Point3D(r * std::cos(a), r * std::sin(a), 0.0)); };
  // The bound stops after 36 pieces of a 36th of the sweep; the cap of 37 ends the loop when d is
  // 0.
  for (std::int32_t i = 0; i < 37 && i * d <= sweep - d / 2.0; ++i) segments.emplace_back(at(i * d), at((i + 1) * d));
}

void DefArc::CollectPoints(std::vector<Point3D>& points) {
  points.push_back(start);
  points.push_back(end);
  points.push_back(through);
  points.push_back(CircleCentreThroughThreePoints(start, end, through));
}

Point3D* DefArc::GetPoint(std::int32_t i) {
  switch (i) {
    case 0: return &start;
    case 1: return &end;
    case 2: return &through;
    default: return nullptr;
  }
}

Point3D* DefArc::GetHandle(std::int32_t i) {
  if (i == 0) return &start;
  if (i == 1) return &end;
  // Every index other than 0 or 1, negative ones included, gives through, so the result is never
  // null.
  return &through;
}

ModLCS* DefArc::GetLCS() {
  const Point3D c = CircleCentreThroughThreePoints(start, end, through);
  // When centre, start and end give no frame, as when start and end are opposite on the circle,
  // through takes end's place.
  if (LocalFrame3D(c, start, end).IsValid()) FitLcsToPoints({c, start, end}, &lcs);
  else FitLcsToPoints({c, start, through}, &lcs);
  return &lcs;
}
