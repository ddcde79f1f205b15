/*
 * Computes the stiffness, Gauss-point and nodal stresses, loads and data check of a four-node
 * membrane. Each method rereads the node coordinates and rebuilds D from the current material and
 * analysis type. StrainMatrix is shared by the stiffness and the stress recovery.
 * ComputeNodalValues runs ComputeStresses on a copy of the displacements and then extrapolates.
 * ComputeStresses takes its displacements in the same vector that receives the stresses.
 */
#include "fem/coreQ4N1OMB.h"

#include <cmath>

#include "fem/coreElasticity.h"
#include "fem/coreElementLoads.h"
#include "fem/coreElementOwner.h"
#include "fem/coreIntegrationRules.h"
#include "fem/coreMaterial.h"
#include "fem/coreProperties.h"
#include "fem/coreQuadGeometry.h"

namespace {

// Strain-displacement matrix (3 x 8) at a point.
void StrainMatrix(const coreQuadPoint& p, double b[3][8]) {
  // Columns 2i and 2i+1 hold ux and uy of node i; the rows are eps_x, eps_y and gamma_xy.
  for (int i = 0; i < 4; ++i) {
    b[0][2 * i] = p.dndx[i];
    b[0][2 * i + 1] = 0.0;
    b[1][2 * i] = 0.0;
    b[1][2 * i + 1] = p.dndy[i];
    b[2][2 * i] = p.dndy[i];
    b[2][2 * i + 1] = p.dndx[i];
  }
}

}  // namespace

int32_t coreQ4N1OMB::GetNodes(std::vector<int32_t>& out) const {
  out = nodes;
  return 4;
}

int32_t coreQ4N1OMB::GetStiffness(std::vector<double>& k) const {
  k.assign(64, 0.0);
  double d[9] = {};
  BuildMembraneElasticity(factory->GetAnalysisType(), *material, d);
  double x[4], y[4];
  ReadLocalCoordinates(4, x, y);
  for (int gi = 0; gi < 2; ++gi) {
    for (int gj = 0; gj < 2; ++gj) {
      // xi follows gi and eta follows gj, so the four products of one-dimensional weights cover
      // the 2 x 2 rule.
      const double xi = GaussLegendreTable[0][0][gi];
      const double eta = GaussLegendreTable[0][0][gj];
      const double w = GaussLegendreTable[1][0][gi] * GaussLegendreTable[1][0][gj];
      const coreQuadPoint p = EvaluateQuad(x, y, xi, eta);
      double b[3][8];
      StrainMatrix(p, b);
      double db[3][8];
      for (int r = 0; r < 3; ++r)
        for (int j = 0; j < 8; ++j) db[r][j] = d[3 * r] * b[0][j] + d[3 * r + 1] * b[1][j] + d[3 * r + 2] * b[2][j];
      const double factor = w * std::fabs(p.det) * properties->thickness;
      // k is 8 x 8, stored row by row at entry 8i + j, in the dof order of b.
      for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
          k[8 * i + j] += factor * (b[0][i] * db[0][j] + b[1][i] * db[1][j] + b[2][i] * db[2][j]);
    }
  }
  return 8;
}

int32_t coreQ4N1OMB::GetStressPoints(std::vector<double>& xs, std::vector<double>& ys) const {
  double x[4], y[4], ox = 0.0, oy = 0.0;
  ReadLocalCoordinates(4, x, y, &ox, &oy);
  QuadStressPointCoordinates(x, y, xs, ys);
  for (int k = 0; k < 4; ++k) {
    xs[k] += ox;
    ys[k] += oy;
  }
  return 4;
}

void coreQ4N1OMB::ComputeStresses(std::vector<double>& values) const {
  GrowList(values, 8);
  double u[8];
  // The displacements are copied out first because the assign below overwrites values with the 12
  // stress slots.
  for (int j = 0; j < 8; ++j) u[j] = values[j];
  values.assign(12, 0.0);
  double d[9] = {};
  BuildMembraneElasticity(factory->GetAnalysisType(), *material, d);
  double x[4], y[4];
  ReadLocalCoordinates(4, x, y);
  for (int k = 0; k < 4; ++k) {
    const coreQuadPoint p = EvaluateQuad(x, y, QuadStressPoints[k][0], QuadStressPoints[k][1]);
    double b[3][8];
    StrainMatrix(p, b);
    double strain[3] = {0.0, 0.0, 0.0};
    for (int r = 0; r < 3; ++r)
      for (int j = 0; j < 8; ++j) strain[r] += b[r][j] * u[j];
    for (int r = 0; r < 3; ++r)
      values[3 * k + r] = d[3 * r] * strain[0] + d[3 * r + 1] * strain[1] + d[3 * r + 2] * strain[2];
  }
}

void coreQ4N1OMB::ComputeNodalValues(std::vector<double>& values) const {
  std::vector<double> atPoints = values;
  ComputeStresses(atPoints);
  values.assign(12, 0.0);
  const double root3 = std::sqrt(3.0);
  // A node at natural coordinate ±1 lies at ±sqrt(3) in units of g = 1/sqrt(3); the rows are nodes
  // 0 to 3 at (-1,-1), (1,-1), (1,1), (-1,1).
  const double corner[4][2] = {{-root3, -root3}, {root3, -root3}, {root3, root3}, {-root3, root3}};
  // Corner of Gauss point k in units of g, in stress-point order.
  const double gaussCorner[4][2] = {{-1.0, -1.0}, {-1.0, 1.0}, {1.0, -1.0}, {1.0, 1.0}};
  for (int n = 0; n < 4; ++n) {
    for (int k = 0; k < 4; ++k) {
      // m is the bilinear function of Gauss point k in the g-scaled frame, evaluated at node n.
      // The four weights of a node sum to 1, e.g. (1 + sqrt3/2) - 1/2 - 1/2 + (1 - sqrt3/2) = 1,
      // so a uniform stress is kept.
      const double m = (1.0 + corner[n][0] * gaussCorner[k][0]) * (1.0 + corner[n][1] * gaussCorner[k][1]) / 4.0;
      for (int c = 0; c < 3; ++c) values[3 * n + c] += m * atPoints[3 * k + c];
    }
  }
}

void coreQ4N1OMB::GetEdgeLoadVector(int32_t edge, double from, double to, std::vector<double>& loads,
                                    std::vector<int32_t>& edgeNodes) const {
  SurfaceEdgeLoad(4, 2, edge, from, to, loads, edgeNodes);
}

void coreQ4N1OMB::GetSurfaceLoadVector(std::vector<double>& loads) const {
  double x[4], y[4];
  ReadLocalCoordinates(4, x, y);
  IntegrateQuadSurfaceLoad(2, x, y, loads);
}

coreElementCheck coreQ4N1OMB::CheckData() const {
  // The null and node-count tests come first because the calls after them dereference material and
  // properties and ask for four node coordinates.
  if (factory == nullptr || material == nullptr || properties == nullptr || nodes.size() < 4)
    return coreElementCheck::missingRecord;
  const coreElementCheck values = CheckMembraneValues(factory->GetAnalysisType(), *material, *properties);
  if (values != coreElementCheck::ok) return values;
  double x[4], y[4];
  ReadLocalCoordinates(4, x, y);
  return QuadUsable(x, y) ? coreElementCheck::ok : coreElementCheck::degenerateGeometry;
}
