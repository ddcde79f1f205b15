#pragma once
// DefPolyLine (kind 1): an open chain of line and arc segments. Its nodes and
// edges come straight from the chain; its outline is the closed contour that
// the chain outlines; its points and handles are the segment points followed
// by the arcs' through points.

#include "modeller/kernel/ModObjectDef.h"
#include "modeller/kernel/ModSegment.h"

class DefPolyLine : public ModObjectDef {
 public:
  DefPolyLine() = default;

  std::int32_t GetKind() const override { return kind; }
  std::int32_t GetOutlineCount() override { return 1; }
  // The chain closed through a temporary DefContour, rebuilt, and copied into
  // outline (replacing it).
  ModContour* GetOutline(std::int32_t i) override;
  // The open chain's nodes and edges.
  void Discretize(std::vector<DefEdgeNode>& nodes, std::vector<DefEdge>& edges, ArcDivision* division) override;
  // The segments' flags; the argument is not used.
  bool HasFlaggedSegments(const ArcDivision* division) override;
  // kind, then the chain.
  std::vector<ModItem> Save() override;
  // kind, then the chain appended to segments.
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  // Into a DefPolyLine: base fields, kind and clones of the segments
  // appended. Into a DefContour: base fields, kind 2, and with at least two
  // segments their clones appended, the last dropped when it repeats the
  // first's point. Other targets: nothing.
  void CopyTo(ModObjectDef* target, std::int32_t copyMode) override;
  std::unique_ptr<ModObjectDef> Clone(std::int32_t copyMode) override;
  // One segment per consecutive pair of points of the discretised edges.
  void CollectSegments(std::vector<Segment3D>& segments) override;
  void CollectPoints(std::vector<Point3D>& points) override;
  std::int32_t GetPointCount() override;
  Point3D* GetPoint(std::int32_t i) override;
  std::int32_t GetHandleCount() override { return GetPointCount(); }
  // GetPoint(i), or the zero point.
  Point3D* GetHandle(std::int32_t i) override;
  Point3D* GetFirstPoint() override;
  Point3D* GetLastPoint() override;
  // Fitted to the handles.
  ModLCS* GetLCS() override { return FitLcsToHandles(*this); }

  // Marks the arc index for rebuilding.
  void InvalidateArcIndex() {
    arcIndexStale = true;
    arcIndex.clear();
  }

  std::int32_t kind = DefKind::PolyLine;
  ModSegmentList segments;
  std::vector<std::int32_t> arcIndex;  // positions of the arc segments, built on demand
  bool arcIndexStale = true;
};
