/*
 * Geometry helpers shared by the elements. ReadLocalCoordinates turns node coordinates into
 * offsets from the first node. TriangleUsable and QuadUsable first call CoordinatesUsable and then
 * compare the area or Jacobian against a limit scaled by the element's squared size.
 * SurfaceEdgeLoad measures one edge in local coordinates and passes its length to
 * IntegrateEdgeLoad.
 */
#include "fem/coreFiniteElement.h"

#include <cmath>
#include <limits>

#include "fem/coreElementLoads.h"
#include "fem/coreElementOwner.h"
#include "fem/coreIntegrationRules.h"
#include "fem/coreQuadGeometry.h"

void coreFiniteElement::ReadLocalCoordinates(int32_t count, double* x, double* y, double* originX,
                                             double* originY) const {
  for (int32_t i = 0; i < count; ++i) {
    // NaN is the preset, so a missing node or owner yields coordinates that CoordinatesUsable
    // rejects.
    x[i] = y[i] = std::numeric_limits<double>::quiet_NaN();
    if (factory != nullptr && static_cast<std::size_t>(i) < nodes.size())
      factory->GetNodeCoordinates(nodes[i], x[i], y[i]);
  }
  const double ox = count > 0 ? x[0] : 0.0;
  const double oy = count > 0 ? y[0] : 0.0;
  // Non-finite first coordinates stay non-finite in every local coordinate.
  for (int32_t i = 0; i < count; ++i) {
    x[i] -= ox;
    y[i] -= oy;
  }
  if (originX != nullptr) *originX = ox;
  if (originY != nullptr) *originY = oy;
}

bool coreFiniteElement::CoordinatesUsable(int32_t count, const double* x, const double* y) {
  for (int32_t i = 0; i < count; ++i)
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return false;
  for (int32_t i = 0; i < count; ++i)
    for (int32_t j = i + 1; j < count; ++j)
      if (x[i] == x[j] && y[i] == y[j]) return false;
  return true;
}

namespace {

// Largest squared distance between two of the first `count` nodes.
double SquaredSize(int32_t count, const double* x, const double* y) {
  double size2 = 0.0;
  for (int32_t i = 0; i < count; ++i)
    for (int32_t j = i + 1; j < count; ++j)
      size2 = std::fmax(size2, (x[j] - x[i]) * (x[j] - x[i]) + (y[j] - y[i]) * (y[j] - y[i]));
  return size2;
}

// The limit scales with size. A triangle whose longest edge is 1000 needs a doubled area above
// 1e-6.
constexpr double kRelativeAreaLimit = 1e-12;

}  // namespace

bool coreFiniteElement::TriangleUsable(const double* x, const double* y) {
  if (!CoordinatesUsable(3, x, y)) return false;
  // This is twice the signed area, and it is positive for counter-clockwise nodes. For (0,0),
  // (1,0), (0,1) it is 1.
  const double doubleArea = x[1] * y[2] + x[2] * y[0] + x[0] * y[1] - x[0] * y[2] - x[2] * y[1] - x[1] * y[0];
  return doubleArea > kRelativeAreaLimit * SquaredSize(3, x, y);
}

bool coreFiniteElement::QuadUsable(const double* x, const double* y) {
  if (!CoordinatesUsable(4, x, y)) return false;
  const double limit = kRelativeAreaLimit * SquaredSize(4, x, y);
  int positive = 0;
  for (const auto& pt : QuadStressPoints) {
    const coreQuadPoint q = EvaluateQuad(x, y, pt[0], pt[1]);
    // The negated comparison also rejects a NaN determinant.
    if (!(std::fabs(q.det) > limit)) return false;
    positive += q.det > 0.0;
  }
  // Accepts only when all four determinants share a sign.
  return positive == 0 || positive == 4;
}

void coreFiniteElement::SurfaceEdgeLoad(int32_t count, int32_t d, int32_t edge, double from, double to,
                                        std::vector<double>& loads, std::vector<int32_t>& edgeNodes) const {
  // The list is grown first, so writing the 2d entries stays in range even on the early return.
  GrowList(loads, static_cast<std::size_t>(2 * d));
  if (edge < 0 || edge >= count || nodes.size() < static_cast<std::size_t>(count)) {
    edgeNodes.clear();
    for (int32_t i = 0; i < 2 * d; ++i) loads[i] = 0.0;
    return;
  }
  const int32_t a = edge;
  // The edge wraps around. With count 3, edge 2 runs from local node 2 to local node 0.
  const int32_t b = (edge + 1) % count;
  edgeNodes.assign({nodes[a], nodes[b]});
  double x[4], y[4];
  ReadLocalCoordinates(count, x, y);
  const double dx = x[b] - x[a];
  const double dy = y[b] - y[a];
  const double length = std::sqrt(dx * dx + dy * dy);
  IntegrateEdgeLoad(d, from, to, length, loads);
}

void coreFiniteElement::GrowList(std::vector<double>& v, std::size_t n) {
  if (v.size() < n) v.resize(n, 0.0);
}
