/*
 * Builds the constant-strain membrane triangle. Initialize reads the local corner coordinates once
 * and caches the doubled signed area and the 3x6 strain matrix B; stiffness, stresses, nodal
 * values and the surface load all reuse these. So Initialize must run before them, and again
 * whenever the coordinates change. The elasticity matrix D is rebuilt on each call from the
 * analysis type and material, so changes to the records take effect without re-initialising.
 * Stresses take the element displacements from the same list they write into.
 */
#include "fem/coreT3N1OMB.h"

#include <cmath>

#include "fem/coreElasticity.h"
#include "fem/coreElementLoads.h"
#include "fem/coreElementOwner.h"
#include "fem/coreMaterial.h"
#include "fem/coreProperties.h"

namespace {

double DoubledArea(const double x[3], const double y[3]) {
  return x[1] * y[2] + x[2] * y[0] + x[0] * y[1] - x[0] * y[2] - x[2] * y[1] - x[1] * y[0];
}

}  // namespace

void coreT3N1OMB::Initialize() {
  double x[3], y[3];
  ReadLocalCoordinates(3, x, y);
  doubleArea = DoubledArea(x, y);
  // Every entry of B is divided by 2A, so a zero area fills B with infinities or NaN.
  const double r = 1.0 / doubleArea;
  // Example: corners (0,0), (1,0), (0,1) give 2A = 1, b = (-1, 1, 0) and c = (-1, 0, 1).
  const double b[3] = {(y[1] - y[2]) * r, (y[2] - y[0]) * r, (y[0] - y[1]) * r};
  const double c[3] = {(x[2] - x[1]) * r, (x[0] - x[2]) * r, (x[1] - x[0]) * r};
  for (int i = 0; i < 3; ++i) {
    // Columns interleave the dofs as ux0, uy0, ux1, uy1, ux2, uy2. Row 0 pairs b_i with ux, row 1
    // pairs c_i with uy, and row 2 mixes both for the shear strain.
    strainMatrix[0][2 * i] = b[i];
    strainMatrix[0][2 * i + 1] = 0.0;
    strainMatrix[1][2 * i] = 0.0;
    strainMatrix[1][2 * i + 1] = c[i];
    strainMatrix[2][2 * i] = c[i];
    strainMatrix[2][2 * i + 1] = b[i];
  }
}

int32_t coreT3N1OMB::GetNodes(std::vector<int32_t>& out) const {
  out = nodes;
  return 3;
}

int32_t coreT3N1OMB::GetStiffness(std::vector<double>& k) const {
  double d[9] = {};
  // D is 3x3, row-major.
  BuildMembraneElasticity(factory->GetAnalysisType(), *material, d);
  double db[3][6];
  // DB is formed once, so the 6x6 triple product needs only one further pass.
  for (int r = 0; r < 3; ++r)
    for (int j = 0; j < 6; ++j)
      db[r][j] = d[3 * r] * strainMatrix[0][j] + d[3 * r + 1] * strainMatrix[1][j] + d[3 * r + 2] * strainMatrix[2][j];
  k.resize(36);
  // Half of 2A is the area. For clockwise nodes this factor is negative and flips the sign of
  // every entry.
  const double factor = 0.5 * doubleArea * properties->thickness;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      k[6 * i + j] = (strainMatrix[0][i] * db[0][j] + strainMatrix[1][i] * db[1][j] +
                      strainMatrix[2][i] * db[2][j]) * factor;
  // k is a row-major 6x6 matrix, and the return value is its order.
  return 6;
}

int32_t coreT3N1OMB::GetStressPoints(std::vector<double>& xs, std::vector<double>& ys) const {
  double x[3], y[3], ox = 0.0, oy = 0.0;
  ReadLocalCoordinates(3, x, y, &ox, &oy);
  xs.assign(1, ox + (x[0] + x[1] + x[2]) / 3.0);
  ys.assign(1, oy + (y[0] + y[1] + y[2]) / 3.0);
  return 1;
}

void coreT3N1OMB::ComputeStresses(std::vector<double>& values) const {
  // On entry, entries 0..5 hold ux, uy per node. Growing the list keeps the reads of values[0..5]
  // in range.
  GrowList(values, 6);
  double strain[3] = {0.0, 0.0, 0.0};
  // All strains are summed before any entry of 0..2 is overwritten, because those entries are both
  // input and output.
  for (int r = 0; r < 3; ++r)
    for (int j = 0; j < 6; ++j) strain[r] += strainMatrix[r][j] * values[j];
  double d[9] = {};
  BuildMembraneElasticity(factory->GetAnalysisType(), *material, d);
  for (int r = 0; r < 3; ++r) values[r] = d[3 * r] * strain[0] + d[3 * r + 1] * strain[1] + d[3 * r + 2] * strain[2];
}

void coreT3N1OMB::ComputeNodalValues(std::vector<double>& values) const {
  // Growing to 9 first makes the growth to 6 inside ComputeStresses a no-op.
  GrowList(values, 9);
  ComputeStresses(values);
  // Node 0 keeps entries 0..2; the chained assignment copies that stress to the slots of nodes 1
  // and 2.
  for (int i = 0; i < 3; ++i) values[3 + i] = values[6 + i] = values[i];
}

void coreT3N1OMB::GetEdgeLoadVector(int32_t edge, double from, double to, std::vector<double>& loads,
                                    std::vector<int32_t>& edgeNodes) const {
  SurfaceEdgeLoad(3, 2, edge, from, to, loads, edgeNodes);
}

void coreT3N1OMB::GetSurfaceLoadVector(std::vector<double>& loads) const {
  IntegrateTriangleSurfaceLoad(2, 0.5 * doubleArea, loads);
}

coreElementCheck coreT3N1OMB::CheckData() const {
  if (factory == nullptr || material == nullptr || properties == nullptr || nodes.size() < 3)
    return coreElementCheck::missingRecord;
  // Material and property values are checked before geometry, so their error code takes
  // precedence.
  const coreElementCheck values = CheckMembraneValues(factory->GetAnalysisType(), *material, *properties);
  if (values != coreElementCheck::ok) return values;
  double x[3], y[3];
  ReadLocalCoordinates(3, x, y);
  return TriangleUsable(x, y) ? coreElementCheck::ok : coreElementCheck::degenerateGeometry;
}
