/*
 * Normalised node access for the engines: positions are read through GetNode and made through
 * AddNode, with the pipeline's normaliser mapping plane x, y to normalised x, y and back.
 */
#include "mesh/prep/MeshPrepContext.h"

#include "mesh/engines/MeshPipelineState.h"

bool MeshPrepContext::GetNodeNormalized(std::int32_t node, double& x, double& y) {
  Point3D p;
  if (!GetNode(node, p)) return false;
  x = p.x;
  y = p.y;
  MeshPipeline().normalizer.ToNormalized(&x, &y);
  return true;
}

std::int32_t MeshPrepContext::AddNodeDenormalized(double x, double y) {
  MeshPipeline().normalizer.FromNormalized(&x, &y);
  return AddNode(Point3D(x, y, 0.0), 1);
}

std::vector<Point3D> MeshPrepContext::LoopPolygon(const std::vector<std::int32_t>& loop) {
  std::vector<Point3D> polygon;
  // Stops at the closing 0; for example a, -2, 3, b, 0 yields the vertices of a and b.
  for (std::size_t i = 0; i < loop.size() && loop[i] != 0; ++i) {
    if (loop[i] < 0) {
      if (loop[i] == -2) ++i;  // the count of a division marker
      continue;
    }
    double x = 0.0, y = 0.0;
    if (GetNodeNormalized(loop[i], x, y)) polygon.emplace_back(x, y, 0.0);
  }
  return polygon;
}
