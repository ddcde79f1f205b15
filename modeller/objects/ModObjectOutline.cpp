/*
 * Draws outlines as lines and point crosses, hands out their segment ends and free points as
 * handles under one running index, clones outlines for editing, and turns a ModEditLCS's four
 * points into its system's rotation and scale.
 */
#include "modeller/objects/ModObjectOutline.h"

#include "modeller/objects/RMarkerView.h"
#include "modeller/objects/ViewMarkers.h"

// ---- ModObjectOutline ----

void ModObjectOutline::Draw(RZoom3* zoom, RPix* pix, void* /*argument*/) {
  RView* view = FindDrawingView(zoom, pix);
  if (!view) return;
  for (const Segment3D& s : segments) view->DrawLine(s.start, s.end, 2);
  if (auto* markers = dynamic_cast<RMarkerView*>(view))
    for (const Point3D& p : points) DrawPointCross(*markers, p);
}

Point3D* ModObjectOutline::NextHandle(PointCursor& cursor) {
  // The cursor advances before any check, so a negative or spent index still moves on; with 2
  // segments and 1 point, 3 is segment 1's end, 4 the point, 5 null.
  const std::int64_t c = cursor.position++;
  const auto n = static_cast<std::int64_t>(segments.size());
  const auto m = static_cast<std::int64_t>(points.size());
  if (c < 0) return nullptr;
  if (c < n) return &segments[static_cast<std::size_t>(c)].start;
  if (c < 2 * n) return &segments[static_cast<std::size_t>(c - n)].end;
  if (c < 2 * n + m) return &points[static_cast<std::size_t>(c - 2 * n)];
  return nullptr;
}

std::unique_ptr<M_ObjEditable> ModObjectOutline::CloneForEdit() {
  return std::make_unique<ModObjectOutline>(points, segments);
}

// ---- ModBufferedObjectOutline ----

std::unique_ptr<M_ObjEditable> ModBufferedObjectOutline::CloneForEdit() {
  return std::make_unique<ModBufferedObjectOutline>(parameter, points, segments);
}

// ---- ModEditLCS ----

ModEditLCS::ModEditLCS() : ModEditLCS(Point3D(), Point3D::UnitX, Point3D::UnitY, Point3D::UnitZ) {}

ModEditLCS::ModEditLCS(const Point3D& origin, const Point3D& xEnd, const Point3D& yEnd, const Point3D& zEnd) {
  points = {origin, xEnd, yEnd, zEnd};
}

std::unique_ptr<M_ObjEditable> ModEditLCS::CloneForEdit() {
  auto copy = std::make_unique<ModEditLCS>();
  // Four or more points replace the defaults wholesale, so extra points are copied too.
  if (points.size() > 3) copy->points = points;
  return copy;
}

bool ModEditLCS::UpdateLCS() {
  if (points.size() < 4) return false;
  // Point 3 has no part in the rotation, only in the third factor.
  lcs.SetRotation(points[0], points[1], points[2]);
  const Point3D arms((points[1] - points[0]).Length(), (points[2] - points[0]).Length(),
                     (points[3] - points[0]).Length());
  return lcs.scale.SetFactors(arms);
}
