#pragma once
// DefArc (kind 4): the arc from start to end through a third point. Its
// discretisation is one edge along the arc between two nodes (start and end);
// the division sets the pieces (ArcPieces.h). Collinear points give a straight
// polyline when the through point lies between the ends, else an edge without
// points.

#include "modeller/kernel/ModObjectDef.h"

class DefArc : public ModObjectDef {
 public:
  DefArc() = default;
  DefArc(const Point3D& s, const Point3D& e, const Point3D& t) : start(s), end(e), through(t) {}

  std::int32_t GetKind() const override { return kind; }
  // Nodes at start and end; one edge of points on the arc from start's place
  // on the circle to the end point itself. With fine set the edge notes the
  // exact arc (curveKind 1, curvePoint through).
  void Discretize(std::vector<DefEdgeNode>& nodes, std::vector<DefEdge>& edges, ArcDivision* division) override;
  bool HasFlaggedSegments(const ArcDivision* division) override { return division && division->fine != 0; }
  // kind, start, end, through: 4 items.
  std::vector<ModItem> Save() override;
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  // Into a DefArc: the base fields and the points. Into a DefContour or a
  // DefPolyLine: the base fields, the target's kind, and an arc segment at
  // start through `through` followed by a line segment at end.
  void CopyTo(ModObjectDef* target, std::int32_t copyMode) override;
  std::unique_ptr<ModObjectDef> Clone(std::int32_t copyMode) override;
  // 36 pieces along the arc whatever the division.
  void CollectSegments(std::vector<Segment3D>& segments) override;
  // start, end, through and the centre.
  void CollectPoints(std::vector<Point3D>& points) override;
  std::int32_t GetPointCount() override { return 3; }
  // 0 start, 1 end, 2 through, other null.
  Point3D* GetPoint(std::int32_t i) override;
  std::int32_t GetHandleCount() override { return 3; }
  // 0 start, 1 end, any other through.
  Point3D* GetHandle(std::int32_t i) override;
  Point3D* GetFirstPoint() override { return &start; }
  Point3D* GetLastPoint() override { return &end; }
  // Fitted to centre, start, end (or centre, start, through when the first
  // three give no frame).
  ModLCS* GetLCS() override;

  std::int32_t kind = DefKind::Arc;
  Point3D start;
  Point3D end;
  Point3D through;
};
