/*
 * Turns linearly varying load intensities on an edge, a triangle or a bilinear quadrilateral into
 * equivalent nodal loads, written over the intensities in the same list. Each function pads the
 * list with zeros first. Then, for each component, it sums the interpolated intensity times each
 * node's weight over the points of a fixed rule from coreIntegrationRules.h.
 */
#include "fem/coreElementLoads.h"

#include <cstddef>

#include "fem/coreIntegrationRules.h"
#include "fem/coreQuadGeometry.h"

namespace {

// Only grows: a longer list keeps its extra entries untouched.
void GrowTo(std::vector<double>& v, std::size_t n) {
  if (v.size() < n) v.resize(n, 0.0);
}

}  // namespace

void IntegrateEdgeLoad(int32_t d, double from, double to, double length, std::vector<double>& loads) {
  GrowTo(loads, static_cast<std::size_t>(2 * d));
  // ds = (to - from) / 2 dt, and the length factor L turns the t integral into one along the edge;
  // from = 0, to = 1 and L = 2 give a factor of 1.
  const double jacobian = 0.5 * (to - from) * length;
  for (int32_t i = 0; i < d; ++i) {
    const double qs = loads[i];
    const double qe = loads[d + i];
    auto position = [&](double t) { return ((to - from) * t + to + from) / 2.0; };
    auto intensity = [&](double s) { return qs + s * (qe - qs); };
    const double start = IntegrateLine3([&](double t) {
      const double s = position(t);
      return intensity(s) * (1.0 - s) * jacobian;
    });
    const double end = IntegrateLine3([&](double t) {
      const double s = position(t);
      return intensity(s) * s * jacobian;
    });
    // Both ends of component i were read above, so overwriting them here loses nothing. For a
    // uniform q = 1 over a whole edge of length 2, the exact integrals are 1 and 1.
    loads[i] = start;
    loads[d + i] = end;
  }
}

void IntegrateTriangleSurfaceLoad(int32_t components, double area, std::vector<double>& loads) {
  GrowTo(loads, static_cast<std::size_t>(3 * components));
  for (int32_t c = 0; c < components; ++c) {
    const double q0 = loads[c];
    const double q1 = loads[components + c];
    const double q2 = loads[2 * components + c];
    double f[3] = {0.0, 0.0, 0.0};
    for (const auto& pt : IntegrateTriangle3) {
      const double l[3] = {1.0 - pt[0] - pt[1], pt[0], pt[1]};
      const double q = q0 * l[0] + q1 * l[1] + q2 * l[2];
      for (int i = 0; i < 3; ++i) f[i] += q * l[i] / 3.0;
    }
    for (int i = 0; i < 3; ++i) loads[components * i + c] = area * f[i];
  }
}

void IntegrateQuadSurfaceLoad(int32_t components, const double x[4], const double y[4],
                              std::vector<double>& loads) {
  GrowTo(loads, static_cast<std::size_t>(4 * components));
  coreQuadPoint pts[4];
  // Shape values and determinants depend only on the geometry, so they are computed once for all
  // components.
  for (int k = 0; k < 4; ++k) pts[k] = EvaluateQuad(x, y, IntegrateQuad2x2[k][0], IntegrateQuad2x2[k][1]);
  for (int32_t c = 0; c < components; ++c) {
    const double q0 = loads[c];
    const double q1 = loads[components + c];
    const double q2 = loads[2 * components + c];
    double f[4] = {0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k < 4; ++k) {
      const double xi = IntegrateQuad2x2[k][0];
      const double eta = IntegrateQuad2x2[k][1];
      const double q = q0 + (q1 - q0) * (1.0 + xi) / 2.0 + (q2 - q1) * (1.0 + eta) / 2.0;
      for (int i = 0; i < 4; ++i) f[i] += q * pts[k].n[i] * pts[k].det;
    }
    for (int i = 0; i < 4; ++i) loads[components * i + c] = f[i];
  }
}
