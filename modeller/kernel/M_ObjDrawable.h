#pragma once
// The object interfaces of modeller items shown in the host's views:
// M_ObjDrawable (drawing), M_ObjSelectable (hit and region tests over the
// item's characteristic points), and, in M_ObjEditable.h, M_ObjEditable
// (handles that can be dragged along the item's edges).
//
// Point enumeration uses a PointCursor: each Next... call returns the point at
// the cursor's position (a pointer into the object, or null after the last)
// and advances the cursor by one.
//
// Region tests (IsInScreenRect, IsNearScreenPoint, IsInScreenPolygon,
// IsInSlab, IsAcceptedBy) share one rule: with any set, true when at least one
// point passes; with any clear, true when all pass; false when the object
// offers no point at all. A null view or frame offers no point.

#include <cstdint>
#include <vector>

#include "geometry/LocalFrame3D.h"
#include "geometry/Point3D.h"
#include "modeller/kernel/HostView.h"

struct PointCursor {
  std::int32_t position = 0;
  PointCursor() = default;
  explicit PointCursor(std::int32_t p) : position(p) {}
};

// A screen pixel (x, y).
struct ScreenPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

class M_ObjDrawable {
 public:
  M_ObjDrawable() = default;
  virtual ~M_ObjDrawable() = default;

  // Draws into the first of the two views that is an RView; nothing here.
  virtual void Draw(RZoom3* /*zoom*/, RPix* /*pix*/, void* /*argument*/) {}
  // The box of the item's points; false (nothing written) here.
  virtual bool GetBoundingBox(Point3D* /*min*/, Point3D* /*max*/) { return false; }
  virtual bool IsInView(RZoom3* /*view*/) { return false; }
  virtual bool HitsScreenPoint(std::int32_t /*x*/, std::int32_t /*y*/, void* /*argument*/) { return false; }

  std::int8_t drawFlag = 1;  // read by no operation of these interfaces
};

class M_ObjSelectable : public M_ObjDrawable {
 public:
  // Answer of ScreenDistanceSquared for an item that cannot be selected.
  static constexpr double kNoHit = 4294967295.0;

  M_ObjSelectable() = default;
  ~M_ObjSelectable() override = default;

  // Box over the selection points (NextSelectPoint): true when there is one.
  bool GetBoundingBox(Point3D* min, Point3D* max) override;

  // Least squared pixel distance from the point to a view point's projection,
  // in double; -1 without view points; kNoHit when not selectable.
  virtual double ScreenDistanceSquared(RZoom3* view, const ScreenPoint& point);
  // View points whose projection lies in the rectangle of the two corners
  // (any order, bounds included). With any clear an item not visible in the
  // view fails at once.
  virtual bool IsInScreenRect(RZoom3* view, const ScreenPoint& a, const ScreenPoint& b, bool any);
  // View points whose projection lies within radius pixels of the point
  // (radius^2 >= dx^2 + dy^2, in exact integer arithmetic).
  virtual bool IsNearScreenPoint(RZoom3* view, const ScreenPoint& point, double radius, bool any);
  // View points whose projection lies strictly inside the closed polygon of
  // the pixels (Polygon2D::ContainsPoint with tolerance 0.01: a point on an
  // edge is outside).
  virtual bool IsInScreenPolygon(RZoom3* view, const std::vector<ScreenPoint>& polygon, bool any);
  // Selection points whose local z in the frame satisfies above > z > -below.
  virtual bool IsInSlab(const LocalFrame3D* frame, double above, double below, bool any);
  // True when the filter accepts the whole item; else the selection points
  // through the filter's point test.
  virtual bool IsAcceptedBy(SelectionFilter* filter, bool any);

  // The item's points; none here.
  virtual Point3D* NextPoint(PointCursor& /*cursor*/) { return nullptr; }
  // The points offered for selection: NextPoint here.
  virtual Point3D* NextSelectPoint(PointCursor& cursor) { return NextPoint(cursor); }
  // The selection points when the item is visible in the view, else none.
  virtual Point3D* NextViewPoint(PointCursor& cursor, RZoom3* view) {
    return IsVisibleIn(view) ? NextSelectPoint(cursor) : nullptr;
  }
  virtual bool IsVisibleIn(RZoom3* /*view*/) { return true; }

  std::int8_t IsSelectable() const { return selectable; }
  std::int8_t IsSelected() const { return selected; }
  std::int8_t WasSelected() const { return previousSelected; }
  // When selectable: previous = selected, selected = v; returns v (0 when not
  // selectable, nothing changed).
  std::int8_t SetSelected(std::int8_t v);
  // When selectable: previous = v.
  void SetWasSelected(std::int8_t v);

  std::int8_t selected = 0;
  std::int8_t previousSelected = 0;
  std::int8_t selectable = 1;  // 0: every test answers false
  std::int8_t selectFlag = 0;  // read by no operation of these interfaces

 private:
  // Walks the view points (or the selection points when view is null and
  // viewPoints is false) with the any/all rule; pass tells one point.
  template <class Pass>
  bool TestPoints(RZoom3* view, bool viewPoints, bool any, Pass&& pass);
};
