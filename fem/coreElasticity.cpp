/*
 * Builds the membrane and plate elasticity matrices and rigidities, and checks material values.
 * The checks first test E, nu and t, then build the same matrices or rigidities to catch overflow.
 */
#include "fem/coreElasticity.h"

#include <cmath>

#include "fem/coreMaterial.h"
#include "fem/coreProperties.h"

// NaN fails both tests.
bool IsPositiveFinite(double v) { return std::isfinite(v) && v > 0.0; }

void BuildMembraneElasticity(int32_t type, const coreMaterial& material, double d[9]) {
  const double e = material.youngsModulus;
  const double nu = material.poissonRatio;
  // E.g. E = 200 and nu = 0.25 give b = 213.33, D12 = 53.33 and D33 = 80, which is G.
  if (type == 0) {
    const double b = e / (1.0 - nu * nu);
    d[0] = b;       d[1] = nu * b;  d[2] = 0.0;
    d[3] = nu * b;  d[4] = b;       d[5] = 0.0;
    d[6] = 0.0;     d[7] = 0.0;     d[8] = (1.0 - nu) * 0.5 * b;
  } else if (type == 1) {
    // E.g. E = 200 and nu = 0.25 give b = 240, D12 = 80 and D33 = 80, which is G.
    const double b = e * (1.0 - nu) / ((1.0 - 2.0 * nu) * (1.0 + nu));
    const double offDiagonal = nu * b / (1.0 - nu);
    d[0] = b;            d[1] = offDiagonal;  d[2] = 0.0;
    d[3] = offDiagonal;  d[4] = b;            d[5] = 0.0;
    d[6] = 0.0;          d[7] = 0.0;          d[8] = (1.0 - 2.0 * nu) * 0.5 * b / (1.0 - nu);
  }
}

corePlateRigidity PlateRigidity(const coreMaterial& material, const coreProperties& properties) {
  const double e = material.youngsModulus;
  const double nu = material.poissonRatio;
  const double t = properties.thickness;
  corePlateRigidity r;
  r.bending = e * t * t * t / (12.0 * (1.0 - nu * nu));
  // 0.8333333333333334 is 5/6 in double. E.g. E = 12, nu = 0 and t = 1 give Db = 1 and Ds = 5.
  r.shear = e / (2.0 * (1.0 + nu)) * 0.8333333333333334 * t;
  return r;
}

void BuildPlateBending(double bendingRigidity, double nu, double d[9]) {
  d[0] = bendingRigidity;       d[1] = nu * bendingRigidity;  d[2] = 0.0;
  d[3] = nu * bendingRigidity;  d[4] = bendingRigidity;       d[5] = 0.0;
  d[6] = 0.0;                   d[7] = 0.0;                   d[8] = (1.0 - nu) * 0.5 * bendingRigidity;
}

namespace {

coreElementCheck CheckCommon(double nuUpper, const coreMaterial& material,
                             const coreProperties& properties) {
  if (!IsPositiveFinite(material.youngsModulus)) return coreElementCheck::badYoungsModulus;
  const double nu = material.poissonRatio;
  // The bounds are strict: nu = 1 makes 1 - nu^2 zero, and nu = 0.5 makes 1 - 2 nu zero.
  if (!std::isfinite(nu) || !(nu > -1.0) || !(nu < nuUpper)) return coreElementCheck::badPoissonRatio;
  if (!IsPositiveFinite(properties.thickness)) return coreElementCheck::badThickness;
  return coreElementCheck::ok;
}

}  // namespace

coreElementCheck CheckMembraneValues(int32_t type, const coreMaterial& material,
                                     const coreProperties& properties) {
  if (type != 0 && type != 1) return coreElementCheck::unsupportedAnalysisType;
  const coreElementCheck c = CheckCommon(type == 0 ? 1.0 : 0.5, material, properties);
  if (c != coreElementCheck::ok) return c;
  // Extreme but finite inputs can still overflow the rigidities D t.
  double d[9] = {};
  BuildMembraneElasticity(type, material, d);
  const double t = properties.thickness;
  // D12 t is only required to be finite, since nu <= 0 makes it zero or negative.
  if (!IsPositiveFinite(d[0] * t) || !IsPositiveFinite(d[8] * t) || !std::isfinite(d[1] * t))
    return coreElementCheck::badThickness;
  return coreElementCheck::ok;
}

coreElementCheck CheckPlateValues(const coreMaterial& material, const coreProperties& properties) {
  coreElementCheck c = CheckCommon(1.0, material, properties);
  if (c != coreElementCheck::ok) return c;
  // Extreme but finite inputs can still overflow the rigidities.
  const corePlateRigidity r = PlateRigidity(material, properties);
  // E.g. t = 1e110 makes t^3, and so Db, infinite, and the check answers badThickness.
  if (!IsPositiveFinite(r.bending) || !IsPositiveFinite(r.shear)) return coreElementCheck::badThickness;
  return coreElementCheck::ok;
}
