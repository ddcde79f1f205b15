#include "modeller/kernel/ModObjectDef.h"

#include "modeller/kernel/LcsFitting.h"

void ModObjectDef::CopyTo(ModObjectDef* target, std::int32_t /*copyMode*/) {
  if (!target || target == this) return;
  target->keepLcs = keepLcs;
  target->anchorPoints = anchorPoints;
}

ModContour* ModObjectDef::GetOutline(std::int32_t /*i*/) {
  if (GetContourCount() == 1) {
    if (ModContour* c = GetContour(0); c && c != &outline) {
      // The copy replaces what outline held (a copy appends).
      EmptyContour(outline);
      c->CopyTo(&outline, 0);
    }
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

ModLCS* FitLcsToHandles(ModObjectDef& def) {
  std::vector<Point3D> points;
  const std::int32_t n = def.GetHandleCount();
  for (std::int32_t i = 0; i < n; ++i) points.push_back(*def.GetHandle(i));
  FitLcsToPoints(points, &def.lcs);
  return &def.lcs;
}
