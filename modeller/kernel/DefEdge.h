#pragma once
// DefEdge: one edge of a modeller object, the polyline of points along one
// piece of a definition, the indices of its end nodes in the node list it was
// built with, the exact curve behind the points and its property record.
// DefEdgeNode: a node of such edges, a bare point.
//
// An edge offers its two end points to the selection tests and draws its
// segments into the host's view.

#include <cstdint>
#include <vector>

#include "geometry/Point3D.h"
#include "geometry/Segment3D.h"
#include "modeller/kernel/M_ObjDrawable.h"
#include "modeller/kernel/ModDataset.h"
#include "modeller/kernel/ModItemStream.h"

// The exact curve behind an edge's points.
namespace DefCurveKind {
inline constexpr std::int16_t None = 0;    // a polyline or straight side
inline constexpr std::int16_t Arc = 1;     // arc through curvePoint
inline constexpr std::int16_t Circle = 2;  // full circle
inline constexpr std::int16_t Fillet = 3;  // corner fillet, curvePoint its middle
}  // namespace DefCurveKind

class DefEdgeNode {
 public:
  DefEdgeNode() = default;
  virtual ~DefEdgeNode() = default;
  DefEdgeNode(const DefEdgeNode&) = default;
  DefEdgeNode& operator=(const DefEdgeNode&) = default;
  explicit DefEdgeNode(const Point3D& p) : point(p) {}

  // One tag-9 item.
  virtual std::vector<ModItem> Save() const;
  // ReadPoint: 1, or 0 when the item is not a point; -1 when none is left.
  virtual std::int32_t Load(const ModItemSpan& items, std::int32_t start);

  Point3D point;
};

class DefEdge : public M_ObjSelectable {
 public:
  DefEdge() = default;
  // Constructs, then CopyFrom (the selection flags keep their constructed
  // values).
  DefEdge(const DefEdge& other) : M_ObjSelectable() { CopyFrom(other); }
  DefEdge& operator=(const DefEdge& other) {
    CopyFrom(other);
    return *this;
  }
  ~DefEdge() override = default;

  // Draws every segment with style 2 into the first argument taken as an
  // RView, else the second; without a view nothing.
  void Draw(RZoom3* zoom, RPix* pix, void* argument) override;
  // The first point at cursor 0, the last at cursor 1, then null; null at
  // once without points.
  Point3D* NextPoint(PointCursor& cursor) override;

  // Copies nodes, curve, points and dataset; the text is emptied while
  // linear-support copying is blocked.
  virtual void CopyFrom(const DefEdge& other);
  // The dataset's items, the point count (8), the points (9), startNode and
  // endNode (8), curveKind (3), curvePoint (9).
  virtual std::vector<ModItem> Save() const;
  // The same reads; curveKind and curvePoint from format version 30 on.
  // Points are appended to those held. -1 (edge unchanged) for refused items.
  virtual std::int32_t Load(const ModItemSpan& items, std::int32_t start);

  // One segment per consecutive pair of points.
  void CollectSegments(std::vector<Segment3D>& segments) const;
  // The sum of the distances between consecutive points (0 below two points).
  double GetLength() const;

  DefEdgeDataset dataset;
  std::vector<Point3D> points;
  std::int32_t startNode = 0;
  std::int32_t endNode = 0;
  std::int16_t curveKind = DefCurveKind::None;
  Point3D curvePoint;  // kinds 1 and 3: a point of the exact arc
};

// The sum of GetLength over the edges (null entries skipped).
double GetTotalEdgeLength(const std::vector<const DefEdge*>& edges);
