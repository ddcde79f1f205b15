/*
 * Builds the DKMT plate triangle. Initialize caches only the signed area; every stiffness or
 * stress call runs BuildPoints, which rereads the coordinates, the rigidities and the edge data
 * and forms curvature and shear matrices at the three mid-edge points. Initialize must run again
 * after the coordinates change, because BuildPoints pairs fresh coordinates with the cached area.
 * GetStiffness sums the point contributions, ComputeStresses turns the nine nodal dofs at the head
 * of the list into five resultants per point, and ComputeNodalValues averages those onto the
 * nodes.
 */
#include "fem/coreT3N1OPL.h"

#include "fem/coreElasticity.h"
#include "fem/coreElementLoads.h"
#include "fem/coreIntegrationRules.h"
#include "fem/coreMaterial.h"
#include "fem/corePlateEdges.h"
#include "fem/coreProperties.h"

// bending is the 3x3 bending matrix. bb holds 3 curvature rows and bs 2 shear rows, each 12
// columns wide as filled by AssemblePlateCurvature and AssemblePlateShear.
struct coreT3N1OPL::PointMatrices {
  double bending[9];
  double shearRigidity;
  double bb[3][3][12];  // per mid-edge point
  double bs[3][2][12];
};

namespace {

double SignedArea(const double x[3], const double y[3]) {
  return 0.5 * (x[1] * y[2] + x[2] * y[0] + x[0] * y[1] - x[0] * y[2] - x[2] * y[1] - x[1] * y[0]);
}

}  // namespace

void coreT3N1OPL::Initialize() {
  double x[3], y[3];
  ReadLocalCoordinates(3, x, y);
  signedArea = SignedArea(x, y);
}

int32_t coreT3N1OPL::GetNodes(std::vector<int32_t>& out) const {
  out = nodes;
  return 3;
}

void coreT3N1OPL::BuildPoints(PointMatrices& m) const {
  double x[3], y[3];
  ReadLocalCoordinates(3, x, y);
  const corePlateRigidity rigidity = PlateRigidity(*material, *properties);
  BuildPlateBending(rigidity.bending, material->poissonRatio, m.bending);
  m.shearRigidity = rigidity.shear;
  corePlateEdges e;
  BuildPlateEdges(3, x, y, rigidity.bending, rigidity.shear, e);

  const double twoA = 2.0 * signedArea;
  // These are the same linear shape-function derivatives as in the membrane triangle; a zero area
  // makes them infinite.
  const double dndx[3] = {(y[1] - y[2]) / twoA, (y[2] - y[0]) / twoA, (y[0] - y[1]) / twoA};
  const double dndy[3] = {(x[2] - x[1]) / twoA, (x[0] - x[2]) / twoA, (x[1] - x[0]) / twoA};
  // Corner determinants: edges c - 1 and c meet at node c.
  const double det[3] = {e.c[0] * e.s[2] - e.c[2] * e.s[0], e.c[1] * e.s[0] - e.c[0] * e.s[1],
                         e.c[2] * e.s[1] - e.c[1] * e.s[2]};
  // The factor 2/3 is the one in the tangential shear strain -2/3 phi_k delta_k.
  const double twoThirds = 0.6666666666666666;

  for (int k = 0; k < 3; ++k) {
    const double xi = MidEdgeRule3[k][0];
    const double eta = MidEdgeRule3[k][1];
    // Parent derivatives of the edge functions.
    const double dpdxi[3] = {4.0 * (1.0 - 2.0 * xi - eta), 4.0 * eta, -4.0 * eta};
    // With P_0 = 4(1 - xi - eta) xi, P_1 = 4 xi eta and P_2 = 4 eta (1 - xi - eta), these lines
    // are the partial derivatives along xi and eta.
    const double dpdeta[3] = {-4.0 * xi, 4.0 * xi, 4.0 * (1.0 - xi - 2.0 * eta)};
    double dpdx[3], dpdy[3];
    for (int j = 0; j < 3; ++j) {
      // This is the chain rule through the inverse Jacobian of x = x0 + (x1 - x0) xi + (x2 - x0)
      // eta, whose determinant is 2A.
      dpdx[j] = ((y[2] - y[0]) * dpdxi[j] + (y[0] - y[1]) * dpdeta[j]) / twoA;
      dpdy[j] = ((x[0] - x[2]) * dpdxi[j] + (x[1] - x[0]) * dpdeta[j]) / twoA;
    }
    AssemblePlateCurvature(e, dndx, dndy, dpdx, dpdy, m.bb[k]);

    // These are the area coordinates of the point: L2 = xi, L3 = eta.
    const double l1 = 1.0 - xi - eta;
    const double l2 = xi;
    const double l3 = eta;
    double bsDelta[2][4] = {};
    // Column k holds the coefficient of edge k's amplitude in (gamma_x, gamma_y). At each end
    // corner of edge k, the two tangential conditions meeting there are solved by Cramer's rule
    // with that corner's determinant. The result is weighted by the corner's area coordinate.
    bsDelta[0][0] = twoThirds * e.phi[0] * (e.s[1] * l2 / det[1] - e.s[2] * l1 / det[0]);
    bsDelta[1][0] = twoThirds * e.phi[0] * (e.c[2] * l1 / det[0] - e.c[1] * l2 / det[1]);
    bsDelta[0][1] = twoThirds * e.phi[1] * (e.s[2] * l3 / det[2] - e.s[0] * l2 / det[1]);
    bsDelta[1][1] = twoThirds * e.phi[1] * (e.c[0] * l2 / det[1] - e.c[2] * l3 / det[2]);
    bsDelta[0][2] = twoThirds * e.phi[2] * (e.s[0] * l1 / det[0] - e.s[1] * l3 / det[2]);
    bsDelta[1][2] = twoThirds * e.phi[2] * (e.c[1] * l3 / det[2] - e.c[0] * l1 / det[0]);
    AssemblePlateShear(e, bsDelta, m.bs[k]);
  }
}

int32_t coreT3N1OPL::GetStiffness(std::vector<double>& k) const {
  k.assign(81, 0.0);
  PointMatrices m;
  BuildPoints(m);
  for (int p = 0; p < 3; ++p)
    AddPlateStiffness(3, m.bb[p], m.bs[p], m.bending, m.shearRigidity, signedArea / 3.0, k.data());
  return 9;
}

int32_t coreT3N1OPL::GetStressPoints(std::vector<double>& xs, std::vector<double>& ys) const {
  double x[3], y[3], ox = 0.0, oy = 0.0;
  ReadLocalCoordinates(3, x, y, &ox, &oy);
  xs.assign(3, 0.0);
  ys.assign(3, 0.0);
  for (int k = 0; k < 3; ++k) {
    // Example: a point with (xi, eta) = (1/2, 0) has L = (1/2, 1/2, 0) and lies midway between
    // nodes 0 and 1.
    const double l[3] = {1.0 - MidEdgeRule3[k][0] - MidEdgeRule3[k][1], MidEdgeRule3[k][0], MidEdgeRule3[k][1]};
    xs[k] = ox + (l[0] * x[0] + l[1] * x[1] + l[2] * x[2]);
    ys[k] = oy + (l[0] * y[0] + l[1] * y[1] + l[2] * y[2]);
  }
  return 3;
}

void coreT3N1OPL::ComputeStresses(std::vector<double>& values) const {
  // On entry, entries 0..8 hold w, rx, ry per node. Outputs go to 5p .. 5p + 4 for points p =
  // 0..2.
  GrowList(values, 15);
  double u[9];
  // The displacements are copied first, because points 0 and 1 overwrite entries 0..9 while later
  // points still need them.
  for (int j = 0; j < 9; ++j) u[j] = values[j];
  PointMatrices m;
  BuildPoints(m);
  for (int p = 0; p < 3; ++p)
    PlateStressResultants(3, m.bb[p], m.bs[p], m.bending, m.shearRigidity, u, &values[5 * p]);
}

void coreT3N1OPL::ComputeNodalValues(std::vector<double>& values) const {
  GrowList(values, 15);
  // The copy supplies the same displacements to ComputeStresses, while values itself receives the
  // node results.
  std::vector<double> atPoints = values;
  ComputeStresses(atPoints);
  // Node n lies on the edges n - 1 and n: mean of their midpoint values.
  const int before[3] = {2, 0, 1};
  // Example: node 0 takes the mean of atPoints[0..4] and atPoints[10..14], the values of points 0
  // and 2.
  for (int n = 0; n < 3; ++n)
    for (int c = 0; c < 5; ++c) values[5 * n + c] = 0.5 * (atPoints[5 * n + c] + atPoints[5 * before[n] + c]);
}

void coreT3N1OPL::GetEdgeLoadVector(int32_t edge, double from, double to, std::vector<double>& loads,
                                    std::vector<int32_t>& edgeNodes) const {
  // Three nodes with three dofs (w, rx, ry) each.
  SurfaceEdgeLoad(3, 3, edge, from, to, loads, edgeNodes);
}

void coreT3N1OPL::GetSurfaceLoadVector(std::vector<double>& loads) const {
  // One transverse value per node, integrated over the signed area.
  IntegrateTriangleSurfaceLoad(1, signedArea, loads);
}

coreElementCheck coreT3N1OPL::CheckData() const {
  if (factory == nullptr || material == nullptr || properties == nullptr || nodes.size() < 3)
    return coreElementCheck::missingRecord;
  const coreElementCheck values = CheckPlateValues(*material, *properties);
  if (values != coreElementCheck::ok) return values;
  double x[3], y[3];
  ReadLocalCoordinates(3, x, y);
  return TriangleUsable(x, y) ? coreElementCheck::ok : coreElementCheck::degenerateGeometry;
}
