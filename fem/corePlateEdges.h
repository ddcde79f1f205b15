// Discrete Kirchhoff-Mindlin edge quantities shared by the triangular and the
// quadrilateral plate.
//
// The rotations of both plates are the linear (bilinear) interpolation of the
// nodal rotations plus one quadratic edge function P_k per edge along the
// edge's tangent (C_k, S_k), with amplitude delta_k. A discrete shear
// constraint on each edge ties delta_k to the nodal values:
//   a_k delta_k = w_a - w_b - dX_k (rx_a + rx_b) / 2 - dY_k (ry_a + ry_b) / 2,
//   a_k = 2/3 L_k (1 + phi_k),  phi_k = 12 Db / (Ds L_k^2),
// where edge k runs from local node a = k to b = (k + 1) mod n. The tangential
// shear strain of edge k is then -2/3 phi_k delta_k; in the thin limit
// (phi_k -> 0) it vanishes and the element becomes a discrete Kirchhoff one.
#pragma once

#include <cstdint>

struct corePlateEdges {
  int32_t n = 0;                      // node (and edge) count, 3 or 4
  double dx[4], dy[4], length[4];     // edge vectors and lengths
  double c[4], s[4];                  // direction cosines of the edges
  double phi[4];                      // bending-to-shear ratio 12 Db / (Ds L^2)
  double a[4];                        // 2/3 L (1 + phi)
  double aDelta[4][12];               // delta = aDelta u (row k, 3n columns)
};

// Builds the edge quantities for nodes (x[i], y[i]), i < n, and the plate
// rigidities Db (bending) and Ds (shear).
void BuildPlateEdges(int32_t n, const double x[], const double y[], double bendingRigidity,
                     double shearRigidity, corePlateEdges& e);

// Curvature matrix Bb (3 rows, 3n columns, row by row with stride 12):
// Bb = B_beta + B_delta aDelta, where for node i the rx column of B_beta is
// (dNi/dx, 0, dNi/dy) and the ry column (0, dNi/dy, dNi/dx), and column k of
// B_delta is (dPk/dx C_k, dPk/dy S_k, dPk/dy C_k + dPk/dx S_k).
void AssemblePlateCurvature(const corePlateEdges& e, const double dndx[], const double dndy[],
                            const double dpdx[], const double dpdy[], double bb[3][12]);

// Shear-strain matrix Bs = B_sdelta aDelta (2 rows, 3n columns), B_sdelta given
// as 2 rows of n columns (gamma_xz, gamma_yz per unit delta_k).
void AssemblePlateShear(const corePlateEdges& e, const double bsDelta[2][4], double bs[2][12]);

// K += factor (Bb^T Dbend Bb + Ds Bs^T Bs); K is 3n x 3n row by row.
void AddPlateStiffness(int32_t n, const double bb[3][12], const double bs[2][12], const double bending[9],
                       double shearRigidity, double factor, double* k);

// Moments and shear forces at a point: (Q_x, Q_y, M_x, M_y, M_xy) written to out[0..4].
void PlateStressResultants(int32_t n, const double bb[3][12], const double bs[2][12], const double bending[9],
                           double shearRigidity, const double* u, double* out);
