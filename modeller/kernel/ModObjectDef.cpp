/*
 * Implements the base definition's copy and outline, along with helpers that empty or replace a
 * contour and fit the definition's system to its handle points.
 */
#include "modeller/kernel/ModObjectDef.h"

#include "modeller/kernel/LcsFitting.h"

void ModObjectDef::CopyTo(ModObjectDef* target, std::int32_t /*copyMode*/) {
  if (!target || target == this) return;
  target->keepLcs = keepLcs;
  target->anchorPoints = anchorPoints;
}

ModContour* ModObjectDef::GetOutline(std::int32_t /*i*/) {
  if (GetContourCount() == 1) {
    // Copied only when the contour is a different object, because ReplaceContour empties its
    // target first.
    if (ModContour* c = GetContour(0); c && c != &outline) ReplaceContour(outline, *c, 0);
  }
  return &outline;
}

void EmptyContour(ModContour& contour) {
  contour.inputNodes.clear();
  contour.segments.DeleteAll();
  contour.child1.reset();
  contour.child2.reset();
  contour.corners = {-1, -1, -1, -1};
  contour.storedInputNodeCount = 0;
  contour.storedSegmentCount = 0;
  contour.Clear();
  contour.lcs = std::make_unique<ModLCS>();
}

void ReplaceContour(ModContour& target, ModContour& source, std::int32_t flag) {
  // Without this check EmptyContour would empty the source before it is copied.
  if (&target == &source) return;
  EmptyContour(target);
  source.CopyTo(&target, flag);
}

std::vector<Point3D> HandlePoints(ModObjectDef& def) {
  std::vector<Point3D> points;
  const std::int32_t n = def.GetHandleCount();
  for (std::int32_t i = 0; i < n; ++i) points.push_back(*def.GetHandle(i));
  return points;
}

ModLCS* FitLcsToHandles(ModObjectDef& def) {
  FitLcsToPoints(HandlePoints(def), &def.lcs);
  return &def.lcs;
}
