/*
 * Builds the stiffness and the end forces of the two-node grillage beam. Initialize stores L and
 * the rotation from the local node coordinates. GetStiffness and ComputeNodalValues use these
 * stored values, so they are meaningful only after Initialize has run. CheckData tests the same
 * inputs on its own so that the rigidities and stiffness terms are finite and positive.
 */
#include "fem/coreB2NPL.h"

#include <cmath>

#include "fem/coreElasticity.h"
#include "fem/coreMaterial.h"
#include "fem/coreProperties.h"

// Stores L and the direction cosines of the axis from node 0 to node 1. E.g. nodes (0, 0) and (3,
// 4) give L = 5, c = 0.6, s = 0.8.
void coreB2NPL::Initialize() {
  double x[2], y[2];
  ReadLocalCoordinates(2, x, y);
  const double dx = x[1] - x[0];
  const double dy = y[1] - y[0];
  length = std::sqrt(dx * dx + dy * dy);
  const double c = dx / length;
  const double s = dy / length;
  rotation[0][0] = c;
  rotation[0][1] = s;
  rotation[1][0] = -s;
  rotation[1][1] = c;
}

int32_t coreB2NPL::GetNodes(std::vector<int32_t>& out) const {
  out = nodes;
  return static_cast<int32_t>(nodes.size());
}

// The 6 x 6 local matrix is built row by row in the order (w0, bs0, bn0, w1, bs1, bn1). With EI =
// 1 and L = 2 this gives a = 1.5, b = 1.5, c = 2 and d = 1. The zero entries keep bending and
// torsion uncoupled.
void coreB2NPL::LocalStiffness(double kl[36]) const {
  const double ei = material->youngsModulus * properties->bendingInertia;
  const double gj = material->shearModulus * properties->torsionConstant;
  const double l = length;
  const double a = 12.0 * ei / (l * l * l);
  const double b = 6.0 * ei / (l * l);
  const double c = 4.0 * ei / l;
  const double d = 2.0 * ei / l;
  const double t = gj / l;
  const double rows[36] = {
      a,  -b, 0.0, -a, -b, 0.0,
      -b, c,  0.0, b,  d,  0.0,
      0.0, 0.0, t, 0.0, 0.0, -t,
      -a, b,  0.0, a,  b,  0.0,
      -b, d,  0.0, b,  c,  0.0,
      0.0, 0.0, -t, 0.0, 0.0, t};
  for (int i = 0; i < 36; ++i) kl[i] = rows[i];
}

namespace {

// T = diag(1, R, 1, R) with R = [[c, -s], [s, c]], as a dense 6 x 6 matrix.
void Transformation(const double rotation[2][2], double t[36]) {
  const double c = rotation[0][0];
  const double s = rotation[0][1];
  for (int i = 0; i < 36; ++i) t[i] = 0.0;
  for (int node = 0; node < 2; ++node) {
    const int o = 3 * node;
    // Each node's block sits at offset 0 or 3. w passes through unchanged, so T^T maps (rx, ry) to
    // (c rx + s ry, -s rx + c ry).
    t[6 * o + o] = 1.0;
    t[6 * (o + 1) + (o + 1)] = c;
    t[6 * (o + 1) + (o + 2)] = -s;
    t[6 * (o + 2) + (o + 1)] = s;
    t[6 * (o + 2) + (o + 2)] = c;
  }
}

}  // namespace

int32_t coreB2NPL::GetStiffness(std::vector<double>& k) const {
  k.resize(36);
  double kl[36], t[36], a[36];
  LocalStiffness(kl);
  Transformation(rotation, t);
  // A = K_l T^T, then K = T A.
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      double sum = 0.0;
      // t[6 * j + m] is T(j, m), so this reads T transposed without building it.
      for (int m = 0; m < 6; ++m) sum += kl[6 * i + m] * t[6 * j + m];
      a[6 * i + j] = sum;
    }
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      double sum = 0.0;
      for (int m = 0; m < 6; ++m) sum += t[6 * i + m] * a[6 * m + j];
      k[6 * i + j] = sum;
    }
  return 6;
}

void coreB2NPL::ComputeNodalValues(std::vector<double>& values) const {
  GrowList(values, 6);
  double kl[36], t[36], ul[6];
  LocalStiffness(kl);
  Transformation(rotation, t);
  for (int i = 0; i < 6; ++i) {
    double sum = 0.0;
    // u_l = T^T u is read from the input before the list is cleared.
    for (int m = 0; m < 6; ++m) sum += t[6 * m + i] * values[m];
    ul[i] = sum;
  }
  // Clearing after u_l is taken also leaves any entries past the sixth at 0.
  for (double& v : values) v = 0.0;
  for (int i = 0; i < 6; ++i) {
    double sum = 0.0;
    for (int m = 0; m < 6; ++m) sum += kl[6 * i + m] * ul[m];
    values[i] = sum;
  }
}

// Answers the first check that fails, in the order shown. L is computed from the coordinates here
// rather than taken from `length`.
coreElementCheck coreB2NPL::CheckData() const {
  if (factory == nullptr || material == nullptr || properties == nullptr || nodes.size() != 2)
    return coreElementCheck::missingRecord;
  if (!IsPositiveFinite(material->youngsModulus)) return coreElementCheck::badYoungsModulus;
  if (!IsPositiveFinite(material->shearModulus)) return coreElementCheck::badShearModulus;
  if (!IsPositiveFinite(properties->bendingInertia)) return coreElementCheck::badBendingInertia;
  if (!IsPositiveFinite(properties->torsionConstant)) return coreElementCheck::badTorsionConstant;
  double x[2], y[2];
  ReadLocalCoordinates(2, x, y);
  if (!CoordinatesUsable(2, x, y)) return coreElementCheck::degenerateGeometry;
  const double dx = x[1] - x[0];
  const double dy = y[1] - y[0];
  const double l = std::sqrt(dx * dx + dy * dy);
  if (!IsPositiveFinite(l)) return coreElementCheck::degenerateGeometry;
  // Extreme but finite inputs can still overflow or underflow the rigidities
  // and the stiffness terms.
  const double ei = material->youngsModulus * properties->bendingInertia;
  const double gj = material->shearModulus * properties->torsionConstant;
  if (!IsPositiveFinite(ei)) return coreElementCheck::badBendingInertia;
  if (!IsPositiveFinite(gj)) return coreElementCheck::badTorsionConstant;
  // E.g. L = 1e-110 gives L^3 = 0 in double, so 12 EI / L^3 is infinite and the beam answers
  // degenerateGeometry although L itself is positive.
  if (!IsPositiveFinite(12.0 * ei / (l * l * l)) || !IsPositiveFinite(6.0 * ei / (l * l)) ||
      !IsPositiveFinite(4.0 * ei / l) || !IsPositiveFinite(gj / l))
    return coreElementCheck::degenerateGeometry;
  return coreElementCheck::ok;
}
