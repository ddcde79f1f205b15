/*
 * Compares and copies the mesh options and the size record, and converts the outer settings record
 * into both. Int16 fields compare exactly and doubles through NearlyEqual. Convert maps the
 * element kind onto an element code and the quadratic flag, and copies the other fields one by
 * one.
 */
#include "mesh/engines/MeshOptions.h"

#include <cmath>

namespace {

// The tolerance is absolute, not relative: 1000.0 and 1000.0000005 are equal, but 0.0 and 2e-6 are
// not.
bool NearlyEqual(double a, double b) { return std::fabs(a - b) <= 1e-6; }

}  // namespace

void QUARNOPT::Copy(const QUARNOPT& other) {
  // A self-copy is skipped; any other copy uses the defaulted assignment.
  if (this != &other) *this = other;
}

bool QUARNOPT::IsEqual(const QUARNOPT& o) const {
  return method == o.method && coonsVariant == o.coonsVariant && isoVariant == o.isoVariant &&
         flags == o.flags && quadratic == o.quadratic && elementCode == o.elementCode &&
         auxiliaryCode == o.auxiliaryCode && smoothing == o.smoothing && sizeMode == o.sizeMode &&
         divisionsU == o.divisionsU && divisionsV == o.divisionsV &&
         NearlyEqual(targetSize, o.targetSize) && NearlyEqual(maxSize, o.maxSize) &&
         NearlyEqual(growthRatio, o.growthRatio) && NearlyEqual(auxiliaryFactor, o.auxiliaryFactor) &&
         methodPreference == o.methodPreference && typePreference == o.typePreference &&
         coonsPreference == o.coonsPreference && isoVariantPreference == o.isoVariantPreference &&
         coonsWeight == o.coonsWeight && isoWeight == o.isoWeight && delaunayWeight == o.delaunayWeight &&
         auxiliaryFlag == o.auxiliaryFlag && NearlyEqual(consolidationThreshold, o.consolidationThreshold) &&
         NearlyEqual(areaFactor, o.areaFactor) && boundaryLayers == o.boundaryLayers &&
         skipSync == o.skipSync;
}

// Only bit value 4 is tested, so flags 5 (grid nodes plus Delaunay road) also gives true.
bool QuarnoptHasFlag4(const QUARNOPT* options) {
  return options != nullptr && (options->flags & QUARN_FLAG_DELAUNAY_ROAD) != 0;
}

bool IsShortCodeBelow3(std::int16_t code) { return code >= 0 && code < 3; }

bool MeshSizeRecord::IsEqual(const MeshSizeRecord& o) const {
  // subMode, thirdValue and fourthValue are not compared, so records that differ only in those
  // fields count as equal.
  return mode == o.mode && NearlyEqual(size, o.size) && NearlyEqual(secondSize, o.secondSize);
}

void MeshOptionSettings::Convert(QUARNOPT& options, MeshSizeRecord& sizeRecord,
                                 const std::int8_t* skipSyncSwitch) const {
  options.method = method;
  options.coonsVariant = variant;
  options.isoVariant = isoVariant;
  options.flags = flags;
  // Example: elementKind 2 gives T6 with quadratic 1, and elementKind 7 falls to the default, T3
  // with quadratic 0.
  switch (elementKind) {
    case 1: options.elementCode = QUARN_ELEMENT_Q4; options.quadratic = 0; break;
    case 2: options.elementCode = QUARN_ELEMENT_T6; options.quadratic = 1; break;
    case 3: options.elementCode = QUARN_ELEMENT_Q8; options.quadratic = 1; break;
    default: options.elementCode = QUARN_ELEMENT_T3; options.quadratic = 0; break;
  }
  options.auxiliaryCode = auxiliarySelector == 1 ? 5 : 6;
  options.smoothing = smoothing;
  options.sizeMode = sizeMode;
  options.divisionsU = divisionsU;
  options.divisionsV = divisionsV;
  options.maxSize = maxSize;
  options.growthRatio = growthRatio;
  options.auxiliaryFactor = auxiliaryFactor;
  options.methodPreference = methodPreference;
  options.typePreference = typePreference;
  options.coonsPreference = coonsPreference;
  options.isoVariantPreference = isoVariantPreference;
  sizeRecord.mode = sizeRecordMode;
  sizeRecord.size = sizeRecordSize;
  sizeRecord.secondSize = sizeRecordSecondSize;
  options.consolidationThreshold = consolidationThreshold;
  options.auxiliaryFlag = auxiliaryFlag;
  // With sizeMode 1 and elementSize 0.5 the target becomes 0, which the options treat as a size
  // derived from the perimeter; only sizeMode 2 carries the 0.5 through.
  options.targetSize = sizeMode == 2 ? elementSize : 0.0;
  options.areaFactor = areaFactor;
  options.boundaryLayers = boundaryLayers;
  // The int8 switch is widened into the int16 field.
  options.skipSync = skipSyncSwitch != nullptr ? *skipSyncSwitch : 0;
}
