// Elasticity matrices of the membranes and plates, and the checks that keep
// them finite and definite.
#pragma once

#include <cstdint>

#include "fem/coreFiniteElement.h"

class coreMaterial;
class coreProperties;

// Membrane elasticity D (3 x 3, row by row) relating (sigma_x, sigma_y, tau_xy)
// to (epsilon_x, epsilon_y, gamma_xy), gamma_xy = du/dy + dv/dx.
//   type 0, plane stress: b = E / (1 - nu^2); D11 = D22 = b, D12 = nu b,
//           D33 = (1 - nu) b / 2.
//   type 1, plane strain: b = E (1 - nu) / ((1 - 2 nu)(1 + nu)); D11 = D22 = b,
//           D12 = nu b / (1 - nu), D33 = (1 - 2 nu) b / (2 (1 - nu)) = G.
// Any other type leaves `d` as passed.
void BuildMembraneElasticity(int32_t type, const coreMaterial& material, double d[9]);

// Plate rigidities: bending Db = E t^3 / (12 (1 - nu^2)) (force x length) and
// shear Ds = 5/6 G t with G = E / (2 (1 + nu)) (force / length).
struct corePlateRigidity {
  double bending = 0.0;
  double shear = 0.0;
};
corePlateRigidity PlateRigidity(const coreMaterial& material, const coreProperties& properties);

// Bending matrix (3 x 3, row by row) relating (M_x, M_y, M_xy) to
// (kappa_x, kappa_y, kappa_xy): Db [[1, nu, 0], [nu, 1, 0], [0, 0, (1 - nu)/2]].
void BuildPlateBending(double bendingRigidity, double nu, double d[9]);

// Value checks. E must be finite and positive, t finite and positive, and nu
// finite with -1 < nu < 1 for plane stress and plates, -1 < nu < 0.5 for
// plane strain; outside these the elasticity matrix is infinite or not
// positive definite. Rigidities (D t, Db, Ds) that overflow for extreme but
// finite values answer badThickness. A membrane check for a type other than 0
// or 1 answers unsupportedAnalysisType.
coreElementCheck CheckMembraneValues(int32_t type, const coreMaterial& material,
                                     const coreProperties& properties);
coreElementCheck CheckPlateValues(const coreMaterial& material, const coreProperties& properties);

// True when v is finite and greater than zero (false for NaN).
bool IsPositiveFinite(double v);
