// Thickness or beam-section record of a finite element.
//
// Owned by the analysis driver's property maps; elements point to it (not
// owned). Surface elements read `thickness`; the grillage beam reads
// `bendingInertia` and `torsionConstant`. A field nobody set holds a quiet NaN
// (see coreMaterial).
#pragma once

#include <limits>

class coreProperties {
 public:
  coreProperties() = default;
  virtual ~coreProperties() = default;

  double thickness = std::numeric_limits<double>::quiet_NaN();        // t, length
  double bendingInertia = std::numeric_limits<double>::quiet_NaN();   // I, length^4
  double torsionConstant = std::numeric_limits<double>::quiet_NaN();  // J, length^4
};
