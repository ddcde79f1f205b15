/*
 * Holds the single pipeline state as a function-local static and implements the scopes and setters
 * that change it. The report scope sets the log frame and restores the identity. The generation
 * scopes count nesting and empty the contour registry at the outermost open and close.
 */
#include "mesh/engines/MeshPipelineState.h"

#include <algorithm>
#include <cmath>

MeshPipelineState& MeshPipeline() {
  static MeshPipelineState state;
  return state;
}

MESH_Log* GetMeshLog() { return &MeshPipeline().log; }

MeshReportScope::MeshReportScope(double originX, double originY, double scale) {
  MeshPipelineState& s = MeshPipeline();
  s.reportOriginX = originX;
  s.reportOriginY = originY;
  // A zero, negative, NaN or infinite scale falls back to 1, so ReportedPoint never divides by it;
  // scale 0 reports positions unscaled.
  s.reportScale = scale > 0.0 && std::isfinite(scale) ? scale : 1.0;
}

MeshReportScope::~MeshReportScope() {
  MeshPipelineState& s = MeshPipeline();
  s.reportOriginX = 0.0;
  s.reportOriginY = 0.0;
  s.reportScale = 1.0;
}

MeshGenerationScope::MeshGenerationScope() {
  MeshPipelineState& s = MeshPipeline();
  if (s.scopeCount == 0) s.meshedContourIds.clear();
  ++s.scopeCount;
}

MeshGenerationScope::~MeshGenerationScope() {
  MeshPipelineState& s = MeshPipeline();
  // Clamping to 0 keeps a surplus close from leaving the count negative.
  if (--s.scopeCount <= 0) {
    s.scopeCount = 0;
    s.meshedContourIds.clear();
  }
}

void RegisterMeshedContour(std::int32_t id) {
  MeshPipelineState& s = MeshPipeline();
  // The linear search keeps each id only once.
  if (id <= 0 || s.scopeCount == 0 || IsContourMeshed(id)) return;
  s.meshedContourIds.push_back(id);
}

bool IsContourMeshed(std::int32_t id) {
  const std::vector<std::int32_t>& ids = MeshPipeline().meshedContourIds;
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::vector<ContourUserPointRecord>* GetContourUserPointRecords() { return &MeshPipeline().contourUserPoints; }

std::int32_t SetContourUnionSwitch(std::int32_t v) { return MeshPipeline().contourUnionSwitch = v; }
std::int32_t SetElementCutSwitch(std::int32_t v) { return MeshPipeline().elementCutSwitch = v; }
std::int32_t SetDivisionUsesDefaultSize(std::int32_t v) { return MeshPipeline().divisionUsesDefaultSize = v; }
double SetDefaultDivisionSize(double v) { return MeshPipeline().defaultDivisionSize = v; }
