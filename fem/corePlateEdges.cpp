/*
 * Turns plate geometry and rigidities into edge constants, then into the curvature and
 * shear-strain matrices of one integration point, its stiffness term and its stress resultants.
 * BuildPlateEdges must run first: both assemble functions read its aDelta rows, which remove the
 * edge amplitudes so that Bb and Bs act on nodal dofs alone, laid out (w, rx, ry) at columns 3i,
 * 3i+1, 3i+2.
 */
#include "fem/corePlateEdges.h"

#include <cmath>

void BuildPlateEdges(int32_t n, const double x[], const double y[], double bendingRigidity,
                     double shearRigidity, corePlateEdges& e) {
  e.n = n;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t a = k;
    // The modulo closes the polygon: for n = 4, edge 3 runs from node 3 back to node 0.
    const int32_t b = (k + 1) % n;
    e.dx[k] = x[b] - x[a];
    e.dy[k] = y[b] - y[a];
    e.length[k] = std::sqrt(e.dx[k] * e.dx[k] + e.dy[k] * e.dy[k]);
    e.c[k] = e.dx[k] / e.length[k];
    e.s[k] = e.dy[k] / e.length[k];
    e.phi[k] = (bendingRigidity / shearRigidity) * 12.0 / (e.length[k] * e.length[k]);
    e.a[k] = 0.6666666666666666 * e.length[k] * (1.0 + e.phi[k]);
    double* row = e.aDelta[k];
    // The whole row of 12 is cleared so that a triangle's unused columns 9 to 11 stay zero.
    for (int32_t j = 0; j < 12; ++j) row[j] = 0.0;
    // Only the two end nodes of edge k get nonzero entries in row k.
    row[3 * a] = 1.0 / e.a[k];
    row[3 * b] = -1.0 / e.a[k];
    row[3 * a + 1] = row[3 * b + 1] = -e.dx[k] / 2.0 / e.a[k];
    row[3 * a + 2] = row[3 * b + 2] = -e.dy[k] / 2.0 / e.a[k];
  }
}

void AssemblePlateCurvature(const corePlateEdges& e, const double dndx[], const double dndy[],
                            const double dpdx[], const double dpdy[], double bb[3][12]) {
  const int32_t n = e.n;
  for (int r = 0; r < 3; ++r)
    for (int j = 0; j < 12; ++j) bb[r][j] = 0.0;
  // B_beta leaves every w column (3i) at zero, so the curvature depends on deflection only through
  // the aDelta rows added below.
  for (int32_t i = 0; i < n; ++i) {
    bb[0][3 * i + 1] = dndx[i];
    bb[2][3 * i + 1] = dndy[i];
    bb[1][3 * i + 2] = dndy[i];
    bb[2][3 * i + 2] = dndx[i];
  }
  for (int32_t k = 0; k < n; ++k) {
    const double col[3] = {dpdx[k] * e.c[k], dpdy[k] * e.s[k], dpdy[k] * e.c[k] + dpdx[k] * e.s[k]};
    for (int r = 0; r < 3; ++r)
      for (int32_t j = 0; j < 3 * n; ++j) bb[r][j] += col[r] * e.aDelta[k][j];
  }
}

void AssemblePlateShear(const corePlateEdges& e, const double bsDelta[2][4], double bs[2][12]) {
  const int32_t n = e.n;
  for (int r = 0; r < 2; ++r) {
    for (int j = 0; j < 12; ++j) bs[r][j] = 0.0;
    for (int32_t k = 0; k < n; ++k)
      for (int32_t j = 0; j < 3 * n; ++j) bs[r][j] += bsDelta[r][k] * e.aDelta[k][j];
  }
}

void AddPlateStiffness(int32_t n, const double bb[3][12], const double bs[2][12], const double bending[9],
                       double shearRigidity, double factor, double* k) {
  // k is indexed with stride m = 3n, not 12, and is added to, so the caller must clear it
  // beforehand.
  const int32_t m = 3 * n;
  double dbb[3][12];  // Dbend Bb
  // Dbend is read row by row as a 3 x 3 matrix.
  for (int r = 0; r < 3; ++r)
    for (int32_t j = 0; j < m; ++j)
      dbb[r][j] = bending[3 * r] * bb[0][j] + bending[3 * r + 1] * bb[1][j] + bending[3 * r + 2] * bb[2][j];
  for (int32_t i = 0; i < m; ++i) {
    for (int32_t j = 0; j < m; ++j) {
      const double bendingPart = bb[0][i] * dbb[0][j] + bb[1][i] * dbb[1][j] + bb[2][i] * dbb[2][j];
      const double shearPart = shearRigidity * (bs[0][i] * bs[0][j] + bs[1][i] * bs[1][j]);
      k[i * m + j] += factor * (bendingPart + shearPart);
    }
  }
}

void PlateStressResultants(int32_t n, const double bb[3][12], const double bs[2][12], const double bending[9],
                           double shearRigidity, const double* u, double* out) {
  const int32_t m = 3 * n;
  double kappa[3] = {0.0, 0.0, 0.0};
  double gamma[2] = {0.0, 0.0};
  for (int32_t j = 0; j < m; ++j) {
    for (int r = 0; r < 3; ++r) kappa[r] += bb[r][j] * u[j];
    for (int r = 0; r < 2; ++r) gamma[r] += bs[r][j] * u[j];
  }
  // The shear forces use the scalar Ds; the moments use the full bending matrix applied to the
  // curvatures.
  out[0] = shearRigidity * gamma[0];
  out[1] = shearRigidity * gamma[1];
  for (int r = 0; r < 3; ++r)
    out[2 + r] = bending[3 * r] * kappa[0] + bending[3 * r + 1] * kappa[1] + bending[3 * r + 2] * kappa[2];
}
