#pragma once
// DefContour (kind 2): a closed chain of line and arc segments with the
// ModContour derived from it: the contour's input nodes are the chain's
// points after arc division and fillets, its segments the chain with the
// fillets resolved, its system fitted to the chain's points.

#include "modeller/kernel/ModObjectDef.h"
#include "modeller/kernel/ModSegment.h"

class DefContour : public ModObjectDef {
 public:
  DefContour() = default;

  std::int32_t GetKind() const override { return kind; }
  std::int32_t GetContourCount() override { return 1; }
  ModContour* GetContour(std::int32_t /*i*/) override { return &contour; }
  // Removes zero-length segments (when set), empties the contour and builds
  // it again from the closed chain.
  void Rebuild() override;
  // The closed chain's nodes and edges; a chain of two points gone there and
  // back keeps one edge.
  void Discretize(std::vector<DefEdgeNode>& nodes, std::vector<DefEdge>& edges, ArcDivision* division) override;
  bool HasFlaggedSegments(const ArcDivision* division) override;
  // kind, the chain, the contour's items.
  std::vector<ModItem> Save() override;
  // kind, the chain; from format 9 the contour, below it one unused int and
  // a Rebuild.
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  // Into a DefContour: base fields, kind, the contour unless copyMode is 1
  // (replacing the target's), clones of the segments appended. Into a
  // DefPolyLine: base fields, kind 1, clones of the segments and one more of
  // the first. Other targets: nothing.
  void CopyTo(ModObjectDef* target, std::int32_t copyMode) override;
  std::unique_ptr<ModObjectDef> Clone(std::int32_t copyMode) override;
  void CollectElementPolygons(std::vector<std::vector<Point3D>>& polygons) override {
    contour.CollectElementPolygons(polygons);
  }
  void CollectSegments(std::vector<Segment3D>& segments) override { contour.CollectElementEdges(segments); }
  void CollectPoints(std::vector<Point3D>& points) override { contour.CollectNodePoints(points); }
  // The chain's points; without segments the node count of the contour's
  // second child.
  std::int32_t GetPointCount() override;
  Point3D* GetPoint(std::int32_t i) override;
  std::int32_t GetHandleCount() override { return GetPointCount(); }
  Point3D* GetHandle(std::int32_t i) override;
  // Fitted to the handles as a contour (cylindrical where needed) and centred
  // on them.
  ModLCS* GetLCS() override;

  // value >= 0 sets removeZeroSegments to (value != 0); returns it.
  bool SetRemoveZeroSegments(std::int16_t value);
  void InvalidateArcIndex() {
    arcIndexStale = true;
    arcIndex.clear();
  }

  std::int32_t kind = DefKind::Contour;
  ModSegmentList segments;
  std::vector<std::int32_t> arcIndex;
  bool arcIndexStale = true;
  bool removeZeroSegments = true;
  ModContour contour;
};
