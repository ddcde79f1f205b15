#pragma once
// M_ObjEditable: an item with handles (its points) that can be moved, and
// edges between them, so that an outline can be dragged corner by corner
// while keeping its edge directions.
//
// Handles are enumerated with NextHandle (NextPoint is NextHandle). Selection
// points are the handles 0 .. n-1 followed by the midpoints of edges 0, 1, ...
// at indices n, n+1, ... while midpoints are selectable. The edge list is
// built on first need and is a closed loop through the handles in order.

#include <cstdint>
#include <memory>
#include <vector>

#include "modeller/kernel/M_ObjDrawable.h"
#include "modeller/kernel/MTrans.h"

struct M_ObjEditEdge {
  std::int32_t first = 0;   // handle index
  std::int32_t second = 0;  // handle index
};

class M_ObjEditable : public M_ObjSelectable {
 public:
  M_ObjEditable() = default;
  ~M_ObjEditable() override = default;

  // The handles.
  Point3D* NextPoint(PointCursor& cursor) override { return NextHandle(cursor); }
  // Handle c, or past the handles (while midpoints are selectable) the
  // midpoint of edge c - n, returned in one buffer shared by all objects that
  // the next such call overwrites.
  Point3D* NextSelectPoint(PointCursor& cursor) override;

  // Applies t to every handle (of a CloneForEdit copy when onCopy), reporting
  // each through OnHandleTransformed, then EndEdit(1). Returns the copy when
  // onCopy, else null; null when not editable or the copy cannot be made.
  virtual std::unique_ptr<M_ObjEditable> ApplyTransform(const MTrans* t, bool onCopy);
  virtual bool MoveHandleBy(std::int32_t /*handle*/, double /*distance*/) { return false; }
  // The constrained drag of selection point i by d (see the source for the
  // frame split). Dragging a corner of a rectangle moves it by d, its
  // neighbours by the matching parts of d and leaves the opposite corner, so
  // the rectangle stays a rectangle. A midpoint drags both ends of its edge by
  // d/2. Unconstrained, or at a handle without edges, the whole item moves.
  // False when not editable, or i names no selection point; else true.
  virtual bool MoveHandle(std::int32_t i, const Point3D& d);
  // Handle i += v, reported through OnHandleTransformed; returns false.
  virtual bool TranslateHandle(std::int32_t i, const Point3D& v);
  virtual std::int32_t GetHandleMode(std::int32_t /*handle*/) { return 0; }
  // The item's handles; none here.
  virtual Point3D* NextHandle(PointCursor& /*cursor*/) { return nullptr; }
  // Edges (k, k+1) between consecutive handles and (last, 0), skipping an edge
  // whose ends are the same handle.
  virtual void BuildEdgeList();
  // A new editable copy (the caller owns it); null here.
  virtual std::unique_ptr<M_ObjEditable> CloneForEdit() { return nullptr; }
  virtual bool EndEdit(std::int32_t /*flag*/) { return true; }
  virtual void OnHandleMoved(std::int32_t /*handle*/, const MTrans* /*change*/) {}
  virtual void OnHandleTransformed(std::int32_t /*handle*/, const MTrans* /*change*/) {}
  virtual std::int32_t GetHandleInfo(std::int32_t /*handle*/, void* /*argument*/) { return 0; }

  std::int8_t IsEditable() const { return editable; }
  std::int8_t IsConstrained() const { return constrained; }
  std::int8_t SelectsMidpoints() const { return selectMidpoints; }
  // Each setter returns the previous value.
  std::int8_t SetEditable(std::int8_t v) { return Swap(editable, v); }
  std::int8_t SetConstrained(std::int8_t v) { return Swap(constrained, v); }
  std::int8_t SetSelectsMidpoints(std::int8_t v) { return Swap(selectMidpoints, v); }
  std::int8_t SetEditFlag(std::int8_t v) { return Swap(editFlag, v); }
  void AddEdge(std::int32_t first, std::int32_t second) { edges.push_back({first, second}); }

  std::vector<M_ObjEditEdge> edges;
  std::int8_t editable = 1;
  std::int8_t constrained = 1;
  std::int8_t selectMidpoints = 1;
  std::int8_t editFlag = 0;         // set by its accessor, read nowhere
  std::int32_t firstMidpoint = -1;  // index of the first midpoint selection point

 private:
  static std::int8_t Swap(std::int8_t& field, std::int8_t v) {
    const std::int8_t old = field;
    field = v;
    return old;
  }
  // Handle i (null when there is none).
  Point3D* Handle(std::int32_t i);
  std::int32_t HandleCount();
};
