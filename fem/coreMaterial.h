// Material record of a finite element.
//
// Owned by the analysis driver's material maps; elements point to it (not
// owned). Which fields are filled depends on where the record came from: a
// surface material sets `youngsModulus`, `poissonRatio` and `thirdConstant`; a
// beam material sets `youngsModulus`, `shearModulus` and `thirdConstant`.
// A field nobody set holds a quiet NaN, so an element that needs it reports the
// record as invalid (coreFiniteElement::CheckData) instead of computing with an
// indeterminate value.
#pragma once

#include <limits>

class coreMaterial {
 public:
  coreMaterial() = default;
  virtual ~coreMaterial() = default;

  double youngsModulus = std::numeric_limits<double>::quiet_NaN();  // E, force / length^2
  double poissonRatio = std::numeric_limits<double>::quiet_NaN();   // nu, membranes and plates
  double thirdConstant = std::numeric_limits<double>::quiet_NaN();  // carried, read by no element
  double shearModulus = std::numeric_limits<double>::quiet_NaN();   // G, force / length^2, beams only
};
