#pragma once
// DefRectangle (kind 3): three points and a contour that answer every
// definition operation with its empty result; it is never saved or copied.
// DefIntObj (kind 100): a definition whose shape arrives ready-made: a set of
// polylines that become its edges, an outline contour saved with it, and
// parameters stored, copied, saved and loaded without being interpreted.

#include "modeller/kernel/ModObjectDef.h"

class DefRectangle : public ModObjectDef {
 public:
  DefRectangle() = default;

  std::int32_t GetKind() const override { return kind; }

  std::int32_t kind = DefKind::Rectangle;
  Point3D p1, p2, p3;
  ModContour contour;
};

class DefIntObj : public ModObjectDef {
 public:
  DefIntObj() = default;

  std::int32_t GetKind() const override { return kind; }
  std::int32_t GetOutlineCount() override { return 1; }
  // outline as loaded or copied.
  ModContour* GetOutline(std::int32_t /*i*/) override { return &outline; }
  // One edge per polyline (no nodes; startNode and endNode -1); the edges at
  // indices the previous list also had keep that edge's dataset.
  void Discretize(std::vector<DefEdgeNode>& nodes, std::vector<DefEdge>& edges, ArcDivision* division) override;
  // Save format (tags): kind (8); the length of indexListA (3) and its
  // entries (8); form (3); with form 1 pointA, pointB, pointC (9), otherwise
  // the length of indexListB (3), its entries (8) and formValue (3); shortA,
  // shortB (3), realA (4), shortC (3), realC (4), realB (4); the polyline
  // count (3) and per polyline its point count (3) and points (9); the
  // outline's items. A length above 32767 and a form outside 16 bits are
  // written as tag-8 items, which the reader accepts alike; formValue keeps
  // its low 16 bits.
  std::vector<ModItem> Save() override;
  // realB from format 10 (else 1.0), polylines from 12 (else none), the
  // outline from 16 (else as constructed).
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  // Into a DefIntObj only: base fields, every field, the outline replaced.
  void CopyTo(ModObjectDef* target, std::int32_t copyMode) override;
  std::unique_ptr<ModObjectDef> Clone(std::int32_t copyMode) override;
  // The points of all polylines, one polyline after the other.
  std::int32_t GetHandleCount() override;
  // Point i of that sequence, or the zero point.
  Point3D* GetHandle(std::int32_t i) override;
  // Fitted to all handles.
  ModLCS* GetLCS() override { return FitLcsToHandles(*this); }

  std::int32_t kind = DefKind::IntObj;
  std::vector<std::int32_t> indexListA;
  std::vector<std::int32_t> indexListB;
  std::int32_t form = 0;  // 1: the three-point form in the save format
  std::int32_t formValue = 0;
  Point3D pointA, pointB, pointC;
  std::int16_t shortA = 1, shortB = 1;
  double realA = 1.0;
  double realB = 1.0;
  std::int16_t shortC = 1;
  double realC = 1.0;
  std::vector<std::vector<Point3D>> polylines;
};
