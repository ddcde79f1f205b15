/*
 * Evaluates bilinear quadrilateral geometry at a parent point, and maps each Gauss stress point to
 * global coordinates by interpolating the node coordinates with the shape functions EvaluateQuad
 * returns there.
 */
#include "fem/coreQuadGeometry.h"

#include "fem/coreIntegrationRules.h"

coreQuadPoint EvaluateQuad(const double x[4], const double y[4], double xi, double eta) {
  coreQuadPoint p;
  p.n[0] = (1.0 - xi) * (1.0 - eta) / 4.0;
  p.n[1] = (1.0 + xi) * (1.0 - eta) / 4.0;
  p.n[2] = (1.0 + xi) * (1.0 + eta) / 4.0;
  p.n[3] = (1.0 - xi) * (1.0 + eta) / 4.0;
  p.dndxi[0] = 0.25 * (eta - 1.0);
  p.dndxi[1] = 0.25 * (1.0 - eta);
  p.dndxi[2] = 0.25 * (1.0 + eta);
  p.dndxi[3] = -0.25 * (1.0 + eta);
  p.dndeta[0] = 0.25 * (xi - 1.0);
  p.dndeta[1] = -0.25 * (1.0 + xi);
  p.dndeta[2] = 0.25 * (1.0 + xi);
  p.dndeta[3] = 0.25 * (1.0 - xi);
  p.j11 = p.j12 = p.j21 = p.j22 = 0.0;
  for (int i = 0; i < 4; ++i) {
    p.j11 += p.dndxi[i] * x[i];
    p.j12 += p.dndxi[i] * y[i];
    p.j21 += p.dndeta[i] * x[i];
    p.j22 += p.dndeta[i] * y[i];
  }
  // For the unit square x = {0,1,1,0}, y = {0,0,1,1}: j11 = j22 = 0.5 and j12 = j21 = 0, so det =
  // 0.25, a quarter of the area.
  p.det = p.j11 * p.j22 - p.j21 * p.j12;
  for (int i = 0; i < 4; ++i) {
    // Applies the inverse Jacobian, so each Cartesian derivative mixes both parent derivatives
    // divided by det.
    p.dndx[i] = (p.j22 * p.dndxi[i] - p.j12 * p.dndeta[i]) / p.det;
    p.dndy[i] = (-p.j21 * p.dndxi[i] + p.j11 * p.dndeta[i]) / p.det;
  }
  return p;
}

void QuadStressPointCoordinates(const double x[4], const double y[4], std::vector<double>& xs,
                                std::vector<double>& ys) {
  // Zeroing first lets the sums below accumulate and drops any earlier contents.
  xs.assign(4, 0.0);
  ys.assign(4, 0.0);
  for (int k = 0; k < 4; ++k) {
    // Only the shape functions of this evaluation are used.
    const coreQuadPoint p = EvaluateQuad(x, y, QuadStressPoints[k][0], QuadStressPoints[k][1]);
    for (int i = 0; i < 4; ++i) {
      xs[k] += p.n[i] * x[i];
      ys[k] += p.n[i] * y[i];
    }
  }
}
