/*
 * Computes the stiffness, Gauss-point resultants, nodal values, loads and data check of a
 * four-node plate with dofs w, rx, ry per node. BuildPoints does the geometric and material work
 * once per call: at each Gauss point it forms Bb and Bs through the shared edge functions and
 * stores them, with |det J|, in a PointMatrices record. GetStiffness integrates from that record
 * and ComputeStresses applies it to the displacements, so both use identical matrices.
 */
#include "fem/coreQ4N1OPL.h"

#include <cmath>

#include "fem/coreElasticity.h"
#include "fem/coreElementLoads.h"
#include "fem/coreIntegrationRules.h"
#include "fem/coreMaterial.h"
#include "fem/corePlateEdges.h"
#include "fem/coreProperties.h"
#include "fem/coreQuadGeometry.h"

struct coreQ4N1OPL::PointMatrices {
  double bending[9];
  double shearRigidity;
  double absDet[4];     // per Gauss point, in stress-point order
  double bb[4][3][12];
  double bs[4][2][12];
};

int32_t coreQ4N1OPL::GetNodes(std::vector<int32_t>& out) const {
  out = nodes;
  return 4;
}

void coreQ4N1OPL::BuildPoints(PointMatrices& m) const {
  double x[4], y[4];
  ReadLocalCoordinates(4, x, y);
  const corePlateRigidity rigidity = PlateRigidity(*material, *properties);
  BuildPlateBending(rigidity.bending, material->poissonRatio, m.bending);
  m.shearRigidity = rigidity.shear;
  corePlateEdges e;
  BuildPlateEdges(4, x, y, rigidity.bending, rigidity.shear, e);

  for (int k = 0; k < 4; ++k) {
    const double xi = QuadStressPoints[k][0];
    const double eta = QuadStressPoints[k][1];
    const coreQuadPoint p = EvaluateQuad(x, y, xi, eta);
    m.absDet[k] = std::fabs(p.det);
    // The inverse Jacobian is the adjugate over det; j11 to j22 here are its entries, not those of
    // J.
    const double j11 = p.j22 / p.det;
    const double j12 = -p.j12 / p.det;
    const double j21 = -p.j21 / p.det;
    const double j22 = p.j11 / p.det;

    // These are the derivatives of P_k = (1-xi^2)(1-eta)/2, (1+xi)(1-eta^2)/2, (1-xi^2)(1+eta)/2,
    // (1-xi)(1-eta^2)/2. Each is zero on the other edges and 1 at the midpoint of edge k; for
    // example, P_0 at (0,-1) is 1·2/2 = 1.
    const double dpdxi[4] = {-xi * (1.0 - eta), 0.5 * (1.0 - eta * eta), -xi * (1.0 + eta), -0.5 * (1.0 - eta * eta)};
    const double dpdeta[4] = {-0.5 * (1.0 - xi * xi), -(1.0 + xi) * eta, 0.5 * (1.0 - xi * xi), -(1.0 - xi) * eta};
    double dpdx[4], dpdy[4];
    for (int j = 0; j < 4; ++j) {
      dpdx[j] = j11 * dpdxi[j] + j12 * dpdeta[j];
      dpdy[j] = j21 * dpdxi[j] + j22 * dpdeta[j];
    }
    AssemblePlateCurvature(e, p.dndx, p.dndy, dpdx, dpdy, m.bb[k]);

    // Each factor falls linearly from L_k phi_k / 3 on its own edge to zero on the opposite edge;
    // for edge 0, eta = -1 gives 2 L_0 phi_0 / 6.
    const double f0 = (1.0 - eta) * e.length[0] * e.phi[0] / 6.0;
    const double f1 = (1.0 + xi) * e.length[1] * e.phi[1] / 6.0;
    const double f2 = (1.0 + eta) * e.length[2] * e.phi[2] / 6.0;
    const double f3 = (1.0 - xi) * e.length[3] * e.phi[3] / 6.0;
    // Edges 0 and 2 strain along xi and edges 1 and 3 along eta, mapped to x and y by the
    // inverse-Jacobian columns. Edges 2 and 3 run toward -xi and -eta, hence their opposite sign.
    const double bsDelta[2][4] = {{-j11 * f0, -j12 * f1, j11 * f2, j12 * f3},
                                  {-j21 * f0, -j22 * f1, j21 * f2, j22 * f3}};
    AssemblePlateShear(e, bsDelta, m.bs[k]);
  }
}

int32_t coreQ4N1OPL::GetStiffness(std::vector<double>& k) const {
  k.assign(144, 0.0);
  PointMatrices m;
  BuildPoints(m);
  // Stress-point order is the Gauss order with xi outer and eta inner.
  for (int p = 0; p < 4; ++p) {
    const double w = GaussLegendreTable[1][0][p / 2] * GaussLegendreTable[1][0][p % 2];
    // The weight times |det J| is the only scale passed here; the rigidities are already held in
    // m.
    AddPlateStiffness(4, m.bb[p], m.bs[p], m.bending, m.shearRigidity, w * m.absDet[p], k.data());
  }
  return 12;
}

int32_t coreQ4N1OPL::GetStressPoints(std::vector<double>& xs, std::vector<double>& ys) const {
  double x[4], y[4], ox = 0.0, oy = 0.0;
  ReadLocalCoordinates(4, x, y, &ox, &oy);
  QuadStressPointCoordinates(x, y, xs, ys);
  for (int k = 0; k < 4; ++k) {
    xs[k] += ox;
    ys[k] += oy;
  }
  return 4;
}

void coreQ4N1OPL::ComputeStresses(std::vector<double>& values) const {
  GrowList(values, 20);
  double u[12];
  // u is copied before the resultants overwrite values[0..19], whose first 12 entries held the
  // displacements.
  for (int j = 0; j < 12; ++j) u[j] = values[j];
  PointMatrices m;
  BuildPoints(m);
  for (int p = 0; p < 4; ++p)
    PlateStressResultants(4, m.bb[p], m.bs[p], m.bending, m.shearRigidity, u, &values[5 * p]);
}

void coreQ4N1OPL::ComputeNodalValues(std::vector<double>& values) const {
  std::vector<double> atPoints = values;
  ComputeStresses(atPoints);
  values.assign(20, 0.0);
  // Each node is weighted by the bilinear shape functions at the Gauss points: the nearest point
  // gets (1+g)^2/4 ≈ 0.622, each adjacent point 1/6 and the farthest ≈ 0.045. All weights are
  // positive and sum to 1, so a nodal value stays within the range of the point values.
  const double g = std::sqrt(3.0) / 3.0;
  for (int k = 0; k < 4; ++k) {
    const double xi = QuadStressPoints[k][0] < 0.0 ? -g : g;
    const double eta = QuadStressPoints[k][1] < 0.0 ? -g : g;
    const double n[4] = {(1.0 - xi) * (1.0 - eta) / 4.0, (1.0 + xi) * (1.0 - eta) / 4.0,
                         (1.0 + xi) * (1.0 + eta) / 4.0, (1.0 - xi) * (1.0 + eta) / 4.0};
    for (int node = 0; node < 4; ++node)
      for (int c = 0; c < 5; ++c) values[5 * node + c] += n[node] * atPoints[5 * k + c];
  }
}

void coreQ4N1OPL::GetEdgeLoadVector(int32_t edge, double from, double to, std::vector<double>& loads,
                                    std::vector<int32_t>& edgeNodes) const {
  SurfaceEdgeLoad(4, 3, edge, from, to, loads, edgeNodes);
}

void coreQ4N1OPL::GetSurfaceLoadVector(std::vector<double>& loads) const {
  double x[4], y[4];
  ReadLocalCoordinates(4, x, y);
  IntegrateQuadSurfaceLoad(1, x, y, loads);
}

coreElementCheck coreQ4N1OPL::CheckData() const {
  // The tests for missing records run first because CheckPlateValues and ReadLocalCoordinates
  // dereference the material, the properties and the nodes.
  if (factory == nullptr || material == nullptr || properties == nullptr || nodes.size() < 4)
    return coreElementCheck::missingRecord;
  const coreElementCheck values = CheckPlateValues(*material, *properties);
  if (values != coreElementCheck::ok) return values;
  double x[4], y[4];
  ReadLocalCoordinates(4, x, y);
  return QuadUsable(x, y) ? coreElementCheck::ok : coreElementCheck::degenerateGeometry;
}
