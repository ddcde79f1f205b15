// Bilinear quadrilateral geometry at a parent point.
//
// Local nodes 0 to 3 sit at the parent points (-1, -1), (1, -1), (1, 1),
// (-1, 1) with N1 = (1 - xi)(1 - eta)/4, N2 = (1 + xi)(1 - eta)/4,
// N3 = (1 + xi)(1 + eta)/4, N4 = (1 - xi)(1 + eta)/4; x and y are interpolated
// with the same functions.
#pragma once

#include <vector>

struct coreQuadPoint {
  double n[4];                 // shape functions
  double dndxi[4], dndeta[4];  // parent derivatives
  double j11, j12, j21, j22;   // Jacobian: j11 = dx/dxi, j12 = dy/dxi, j21 = dx/deta, j22 = dy/deta
  double det;                  // j11 j22 - j21 j12, positive for counter-clockwise nodes
  double dndx[4], dndy[4];     // Cartesian derivatives (non-finite when det is 0)
};

// Evaluates the shape functions, the Jacobian and the Cartesian derivatives.
coreQuadPoint EvaluateQuad(const double x[4], const double y[4], double xi, double eta);

// Global coordinates of the four stress points, the 2 x 2 Gauss points in the
// order (-g, -g), (-g, g), (g, -g), (g, g); both lists are resized to 4.
void QuadStressPointCoordinates(const double x[4], const double y[4], std::vector<double>& xs,
                                std::vector<double>& ys);
