#pragma once
// ModObjectDef: the definition of a primitive modeller object's shape by a few
// points or a chain of line and arc segments. The object that owns it derives
// its edges and nodes (Discretize), its outline contour, its picking points
// and editing handles and a local system from it. Kinds:
//   1 DefPolyLine  open chain of segments
//   2 DefContour   closed chain with a derived ModContour
//   3 DefRectangle three points and a contour, every operation empty
//   4 DefArc       arc through three points
//   7 DefCircle    circle through three points with a derived ModContour
//   100 DefIntObj  a set of polylines with stored parameters
//
// Save writes the kind first (tag 8), then the kind's fields; Load reads them
// back under the format version of the tree being loaded and answers the
// items consumed, -1 (definition unchanged) for refused items. CopyTo copies
// into the target types each kind lists; Clone is construction plus CopyTo.

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/Arc2D.h"
#include "geometry/Point3D.h"
#include "geometry/Segment3D.h"
#include "modeller/kernel/ModContour.h"
#include "modeller/kernel/ModItemStream.h"
#include "modeller/kernel/ModLCS.h"
#include "modeller/kernel/ModellerState.h"

class DefEdge;
class DefEdgeNode;
class ModSegment;

namespace DefKind {
inline constexpr std::int32_t PolyLine = 1;
inline constexpr std::int32_t Contour = 2;
inline constexpr std::int32_t Rectangle = 3;
inline constexpr std::int32_t Arc = 4;
inline constexpr std::int32_t Circle = 7;
inline constexpr std::int32_t IntObj = 100;
}  // namespace DefKind

// Arc and circle divisions are capped at this many pieces, whatever the
// division asks for.
inline constexpr std::int32_t kMaxArcPieces = 65536;

class ModObjectDef {
 public:
  ModObjectDef() = default;
  virtual ~ModObjectDef() = default;
  ModObjectDef(const ModObjectDef&) = delete;
  ModObjectDef& operator=(const ModObjectDef&) = delete;

  virtual std::int32_t GetKind() const { return 0; }
  virtual std::int32_t GetContourCount() { return 0; }
  virtual ModContour* GetContour(std::int32_t /*i*/) { return nullptr; }
  virtual std::int32_t GetOutlineCount() { return GetContourCount(); }
  // With one contour, outline becomes a copy of it; the address of outline
  // in every case.
  virtual ModContour* GetOutline(std::int32_t i);
  virtual void Rebuild() {}
  // Appends the definition's nodes (characteristic points) and one edge per
  // piece to the lists (callers hand in empty lists). Arcs and circles may
  // normalise the division in place; a null division is the default one.
  virtual void Discretize(std::vector<DefEdgeNode>& /*nodes*/, std::vector<DefEdge>& /*edges*/,
                          ArcDivision* /*division*/) {}
  virtual bool HasFlaggedSegments(const ArcDivision* /*division*/) { return false; }
  virtual std::int32_t GetSubobjectCount() { return 0; }
  virtual void* GetSubobject(std::int32_t /*i*/) { return nullptr; }
  virtual std::vector<ModItem> Save() { return {}; }
  virtual std::int32_t Load(const ModItemSpan& /*items*/, std::int32_t /*start*/) { return 0; }
  // keepLcs and a copy of anchorPoints into the target.
  virtual void CopyTo(ModObjectDef* target, std::int32_t copyMode);
  virtual std::unique_ptr<ModObjectDef> Clone(std::int32_t /*copyMode*/) { return nullptr; }
  virtual void CollectElementPolygons(std::vector<std::vector<Point3D>>& /*polygons*/) {}
  virtual void CollectSegments(std::vector<Segment3D>& /*segments*/) {}
  virtual void CollectPoints(std::vector<Point3D>& /*points*/) {}
  virtual std::int32_t GetPointCount() { return 0; }
  virtual Point3D* GetPoint(std::int32_t /*i*/) { return nullptr; }
  virtual std::int32_t GetHandleCount() { return 0; }
  // A process-wide zero point (never null).
  virtual Point3D* GetHandle(std::int32_t /*i*/) { return ModZeroPoint(); }
  virtual Point3D* GetFirstPoint() { return nullptr; }
  virtual Point3D* GetLastPoint() { return nullptr; }
  // lcs, fitted to the kind's points first where the kind says so.
  virtual ModLCS* GetLCS() { return &lcs; }

  std::int32_t GetKeepLcs() const { return keepLcs; }
  // Calls Rebuild (the Loads of old formats).
  void RebuildAfterLoad() { Rebuild(); }
  // Appends the definition as a segment chain to a DefPolyLine or DefContour
  // target, straight along its discretised edges (keepCurves 0) or keeping
  // its own arcs and fillets; records per segment the source piece number and
  // the source segment (not owned) or null. Nothing is cleared first.
  void BuildSegmentChain(ModObjectDef* target, std::vector<std::int32_t>& sourceIndex,
                         std::vector<ModSegment*>& sourceSegment, ArcDivision* division, std::int32_t keepCurves);

  ModLCS lcs;
  std::int32_t keepLcs = 0;  // 1: DefContour::Rebuild keeps the new system unfitted
  ModContour outline;
  std::vector<Point3D> anchorPoints;  // entry 0: where the owning object is marked in a view
};

// Empties a contour: input nodes, nodes, elements, segments, children and
// corners, stored counts, prepare mode and a default system.
void EmptyContour(ModContour& contour);
// target becomes a copy of source (ModContour::CopyTo with flag into the
// emptied target; the contour's own CopyTo appends).
void ReplaceContour(ModContour& target, ModContour& source, std::int32_t flag);
// The handles 0 .. GetHandleCount() - 1 of the definition, in order.
std::vector<Point3D> HandlePoints(ModObjectDef& def);
// Fits lcs to the handles (FitLcsToPoints).
ModLCS* FitLcsToHandles(ModObjectDef& def);
