#pragma once
// DefCircle (kind 7): the circle through three points, with the circle as a
// contour of input nodes and segments rebuilt by every Discretize.

#include "modeller/kernel/ModObjectDef.h"

class DefCircle : public ModObjectDef {
 public:
  DefCircle() = default;
  DefCircle(const Point3D& a, const Point3D& b, const Point3D& c) : p1(a), p2(b), p3(c) {}

  std::int32_t GetKind() const override { return kind; }
  std::int32_t GetContourCount() override { return 1; }
  ModContour* GetContour(std::int32_t /*i*/) override { return &contour; }
  // Marks the contour stale and empties its mesh.
  void Rebuild() override;
  // Nodes at p1, p2, p3; one closed edge (start and end node 0) of points on
  // the circle from p1's place round to it again. While the contour is stale
  // it is rebuilt from the edge: an input node per point, line segments (or,
  // with fine, two exact half-circle arcs) and a final line at p1, and a
  // system fitted to the centre and the three points. Collinear points give
  // an edge without points and leave the contour as it was.
  void Discretize(std::vector<DefEdgeNode>& nodes, std::vector<DefEdge>& edges, ArcDivision* division) override;
  bool HasFlaggedSegments(const ArcDivision* division) override { return division && division->fine != 0; }
  // kind, p1, p2, p3, then the contour's items.
  std::vector<ModItem> Save() override;
  // From format 9 the contour is read; from 4 to 8 one unused int, then
  // Rebuild; below 4 Rebuild.
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  // Into a DefCircle only: the base fields, points and kind, and unless
  // copyMode is 1 the contour (replacing the target's).
  void CopyTo(ModObjectDef* target, std::int32_t copyMode) override;
  std::unique_ptr<ModObjectDef> Clone(std::int32_t copyMode) override;
  void CollectElementPolygons(std::vector<std::vector<Point3D>>& polygons) override {
    contour.CollectElementPolygons(polygons);
  }
  void CollectSegments(std::vector<Segment3D>& segments) override { contour.CollectElementEdges(segments); }
  // p1, p2, p3 and the centre.
  void CollectPoints(std::vector<Point3D>& points) override;
  std::int32_t GetPointCount() override { return 3; }
  Point3D* GetPoint(std::int32_t i) override;
  std::int32_t GetHandleCount() override { return 4; }
  // p1, p2, p3 for 0..2; any other index the centre (computed into centre).
  Point3D* GetHandle(std::int32_t i) override;
  Point3D* GetFirstPoint() override { return &p1; }
  Point3D* GetLastPoint() override { return &p2; }
  // Fitted to the centre and the three points.
  ModLCS* GetLCS() override;

  std::int32_t kind = DefKind::Circle;
  Point3D p1, p2, p3;
  ModContour contour;
  bool contourStale = true;  // nothing clears it: every Discretize rebuilds the contour
  Point3D centre;
};
