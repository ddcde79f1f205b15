// The structure provider: where the geometry to be meshed comes from.
//
// The meshing steps and the engines ask the current provider how many
// contours there are, which one is the outer one, a copy of a contour, the
// nodes and elements already present, which nodes carry a refinement size
// and what tolerance to use. Every operation of this base answers an empty
// default; the mesher facade's provider (d4ExtMesher2d) answers from the
// points, rings, segments and sizes it was given. Nodes, elements and
// contours are numbered from 1.
//
// The current provider is process-wide state of the pipeline
// (MeshPipelineState): set by the facade before a run, read by the steps and
// the engines, never cleared after a run.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/ExtStructureBase.h"
#include "geometry/Point3D.h"

class ModContour;
class ModContourInfo;
class DefEdge;

// A node's element-size record. The engines fill one from their size record
// (its size, its third and fourth values and its mode as the flags) when they
// hand a default refinement to SetDefaultRefinement.
struct RefinementRecord {
  double size = 1.0;  // element size at the node (model length)
  double second = 1.0;
  double third = 2.0;
  std::int32_t flags = 0;
};

class ExtStructureInterface : public ExtStructureBase {
 public:
  ExtStructureInterface() = default;
  ~ExtStructureInterface() override = default;

  // A new full copy of piece `piece` of the selected contour (SelectContour),
  // owned by the caller; null in the base. `info` may receive the piece's
  // triple.
  virtual ModContour* GetContourPiece(std::int32_t /*piece*/, ModContourInfo* /*info*/) { return nullptr; }
  // Fills `items` with user item `item` of the contour selected by
  // SelectContourUserItems; non-zero when filled. 0 in the base.
  virtual std::int32_t GetContourUserItem(std::int32_t /*item*/, std::vector<DefEdge>* /*items*/) { return 0; }
  // Selects a contour; answers its number of pieces (0 in the base).
  virtual std::int32_t SelectContour(std::int32_t /*contour*/) { return 0; }
  // Selects a contour for GetContourUserItem; answers its number of user
  // items (0 in the base).
  virtual std::int32_t SelectContourUserItems(std::int32_t /*contour*/) { return 0; }
  // Adds a node at p with the structure's merge mode; its number, 0 in the base.
  virtual std::int32_t AddNode(const Point3D& /*p*/, std::int16_t /*mode*/) { return 0; }
  virtual std::int32_t GetContourCode(std::int32_t /*contour*/) { return 0; }
  // Non-zero for the outer contour.
  virtual std::int16_t IsOuterContour(std::int32_t /*contour*/) { return 0; }
  virtual std::int32_t GetContourFlagA(std::int32_t) { return 0; }
  virtual std::int32_t GetContourFlagB(std::int32_t) { return 0; }
  virtual std::int32_t GetRefinementPointCount() { return 0; }
  virtual std::int32_t IsRefinementNode(std::int32_t /*node*/) { return 0; }
  // The node's size record; {1.0, 1.0, 2.0, 0} in the base.
  virtual RefinementRecord GetRefinementRecord(std::int32_t /*node*/) { return RefinementRecord(); }
  // Accepted and without effect in every provider of the module.
  virtual void SetNodePrepassFlag(bool) {}
  virtual void SetDefaultRefinement(const RefinementRecord*) {}
  // The provider's tolerance (model length); 1e-10 in the base.
  virtual double GetTolerance() { return 1e-10; }
  // Lets the provider adjust a user point in place before it is used;
  // nothing in the base.
  virtual void PrepareUserPoint(Point3D* /*point*/, std::int32_t /*forced*/) {}
  // The contour's claim mark (the contour id of the preparation that claimed
  // it, 0 for none); 0 in the base, and SetContourMark does nothing.
  virtual std::int32_t GetContourMark(std::int32_t /*contour*/) { return 0; }
  virtual void SetContourMark(std::int32_t /*contour*/, std::int32_t /*mark*/) {}
  // Maps `in` into *out and answers out; the base copies (identity).
  // `context` is the caller's record of the line the point was made on; no
  // provider of the module reads it.
  virtual Point3D* TransformPoint(Point3D* out, const Point3D& in, const void* /*context*/) {
    if (out != nullptr) *out = in;
    return out;
  }
  // Intermediate points of the line a-b into `points`; their number, 0 in the base.
  virtual std::int32_t GetLinePoints(std::vector<Point3D>* /*points*/, const Point3D& /*a*/, const Point3D& /*b*/) {
    return 0;
  }
  // User point pairs of a contour into `points`; non-zero when filled, 0 in the base.
  virtual std::int32_t GetContourUserPoints(std::int32_t /*contour*/, std::vector<Point3D>* /*points*/) { return 0; }

  // m < 0 only reads; otherwise m is stored when m is 0 or the lock is 0.
  // Answers the mode.
  virtual std::int16_t SetMode(std::int16_t m);
  // l < 0 only reads; otherwise stores l. Answers the lock.
  virtual std::int16_t SetLock(std::int16_t l);

 protected:
  std::int16_t mode_ = 0;
  std::int16_t lock_ = 0;
};

// The current provider (null at load; not owned).
ExtStructureInterface* GetCurrentStructure();
void SetCurrentStructure(ExtStructureInterface* s);

// Makes a provider (or none, for null) current for the scope's lifetime and
// restores the one that was current before (clearing it when there was none).
class ExtStructureInterfacScope {
 public:
  explicit ExtStructureInterfacScope(ExtStructureInterface* s);
  virtual ~ExtStructureInterfacScope();
  ExtStructureInterfacScope(const ExtStructureInterfacScope&) = delete;
  ExtStructureInterfacScope& operator=(const ExtStructureInterfacScope&) = delete;

 protected:
  ExtStructureInterface* made_;      // not owned
  ExtStructureInterface* previous_;  // not owned
};
