/*
 * Builds a circle from three points: each pass derives centre, radius and a frame at the centre
 * with x towards p1, then an edge of points, a contour and a fitted system. Rebuild marks the
 * contour stale for Discretize to refill. Load either takes a stored contour or rebuilds, and
 * copies carry the contour unless copyMode is 1.
 */
#include "modeller/kernel/DefCircle.h"

#include <cmath>
#include <numbers>

#include "modeller/kernel/ArcPieces.h"
#include "modeller/kernel/CircleThroughThreePoints.h"
#include "modeller/kernel/DefEdge.h"
#include "modeller/kernel/LcsFitting.h"
#include "modeller/kernel/ModellerState.h"

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
}

void DefCircle::Rebuild() {
  // The stored counts are zeroed with the mesh so nothing carries into the next build.
  contourStale = true;
  contour.storedNodeCount = 0;
  contour.storedElementCount = 0;
  contour.Clear();
}

void DefCircle::Discretize(std::vector<DefEdgeNode>& nodes, std::vector<DefEdge>& edges, ArcDivision* division) {
  ArcDivision local;
  ArcDivision& div = division ? *division : local;
  nodes.emplace_back(p1);
  nodes.emplace_back(p2);
  nodes.emplace_back(p3);
  DefEdge edge;
  edge.startNode = 0;
  edge.endNode = 0;
  if (div.fine != 0) edge.curveKind = DefCurveKind::Circle;
  ResetTinyStep(div);
  const Point3D c = CircleCentreThroughThreePoints(p1, p2, p3);
  const double r = CircleRadiusThroughThreePoints(p1, p2, p3);
  const LocalFrame3D g(c, p1, ArcSidePoint(p1, p2, p3));
  if (!g.IsValid()) {
    edges.push_back(std::move(edge));
    return;
  }
  const double d = ArcPieceAngle(kTwoPi, r, div, true);
  // The walk covers a full turn from p1 at angle 0 in steps of d.
  const std::int32_t n = PieceWalkCount(kTwoPi + d / 2.0, d);
  edge.points.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    const double a = i * d;
    edge.points.push_back(g.ToGlobal(Point3D(r * std::cos(a), r * std::sin(a), 0.0)));
  }

  if (contourStale) {
    contour.inputNodes.clear();
    contour.DeleteSegments();
    // Every point but the last becomes an input node.
    for (std::size_t i = 0; i + 1 < edge.points.size(); ++i) {
      contour.inputNodes.emplace_back(edge.points[i]);
      if (div.fine == 0) contour.segments.push_back(std::make_unique<ModSegmentLine>(edge.points[i]));
    }
    contour.lcs = std::make_unique<ModLCS>();
    if (div.fine != 0) {
      const Point3D q = g.ToLocal(p1);
      // p1 lies on the frame's x axis, so these are p1 and its copies turned 90, 180 and 270
      // degrees about the centre in the circle's plane.
      const Point3D quarter[4] = {g.ToGlobal(Point3D(q.x, q.y, q.z)), g.ToGlobal(Point3D(-q.y, q.x, q.z)),
                                  g.ToGlobal(Point3D(-q.x, -q.y, q.z)), g.ToGlobal(Point3D(q.y, -q.x, q.z))};
      // Two arcs, one from p1 through the quarter point and one from the opposite point through
      // the three-quarter point, cover the circle in halves; the line at p1 then closes the chain.
      for (int k = 0; k < 4; k += 2) {
        auto arc = std::make_unique<ModSegmentArc>(quarter[k], quarter[k + 1]);
        arc->division.fine = 1;
        contour.segments.push_back(std::move(arc));
      }
    }
    contour.segments.push_back(std::make_unique<ModSegmentLine>(p1));
    FitLcsToPoints({c, p1, p2, p3}, contour.lcs.get());
  }
  edges.push_back(std::move(edge));
}

std::vector<ModItem> DefCircle::Save() {
  ModItemStream s;
  s.Begin(0);
  s.WriteInt(kind);
  s.WritePoint(p1);
  s.WritePoint(p2);
  s.WritePoint(p3);
  s.AppendItems(contour.Save());
  return s.ToArray();
}

std::int32_t DefCircle::Load(const ModItemSpan& items, std::int32_t start) {
  const std::int32_t version = GetModFormatVersion();
  ModItemStream s(items, start);
  s.SetPosition(0);
  std::int32_t k = kind;
  Point3D a = p1, b = p2, c = p3;
  s.ReadInt(k);
  s.ReadPoint(a);
  s.ReadPoint(b);
  s.ReadPoint(c);
  std::unique_ptr<ModContour> loaded;
  if (version >= 9) {
    loaded = std::make_unique<ModContour>();
    s.ReadNested([&](const ModItemSpan& span, std::int32_t at) { return loaded->Load(span, at); });
  } else if (version >= 4) {
    std::int32_t unused = 0;
    s.ReadInt(unused);
  }
  // Points and kind are committed only after a clean read; a failed load leaves the circle
  // unchanged and returns -1.
  if (s.Failed()) return -1;
  kind = k;
  p1 = a;
  p2 = b;
  p3 = c;
  if (loaded) {
    ReplaceContour(contour, *loaded, 0);
  } else {
    // Formats before 9 store no contour, so it is rebuilt from the points.
    RebuildAfterLoad();
  }
  return s.GetPosition();
}

void DefCircle::CopyTo(ModObjectDef* target, std::int32_t copyMode) {
  auto* t = dynamic_cast<DefCircle*>(target);
  if (!t || t == this) return;
  ModObjectDef::CopyTo(t, copyMode);
  t->p1 = p1;
  t->p2 = p2;
  t->p3 = p3;
  t->kind = kind;
  if (copyMode != 1) {
    ReplaceContour(t->contour, contour, copyMode);
  }
}

std::unique_ptr<ModObjectDef> DefCircle::Clone(std::int32_t copyMode) {
  auto c = std::make_unique<DefCircle>();
  CopyTo(c.get(), copyMode);
  return c;
}

void DefCircle::CollectPoints(std::vector<Point3D>& points) {
  points.push_back(p1);
  points.push_back(p2);
  points.push_back(p3);
  points.push_back(CircleCentreThroughThreePoints(p1, p2, p3));
}

Point3D* DefCircle::GetPoint(std::int32_t i) {
  switch (i) {
    case 0: return &p1;
    case 1: return &p2;
    case 2: return &p3;
    default: return nullptr;
  }
}

Point3D* DefCircle::GetHandle(std::int32_t i) {
  if (i >= 0 && i <= 2) return GetPoint(i);
  // The centre is recomputed into the member on each call, so the pointer lives as long as the
  // circle.
  centre = CircleCentreThroughThreePoints(p1, p2, p3);
  return &centre;
}

ModLCS* DefCircle::GetLCS() {
  FitLcsToPoints({CircleCentreThroughThreePoints(p1, p2, p3), p1, p2, p3}, &lcs);
  return &lcs;
}
