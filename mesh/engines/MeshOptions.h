// The three small records that travel with every meshing run:
//   QUARNOPT        the mesh options (method, element type, flags, sizes,
//                   ratios and the preferences of the automatic method choice);
//   MeshSizeRecord  the element-size record handed beside them;
//   ModContourInfo  the three numbers that name the contour piece to mesh.
// The mesher facade builds one of each on the stack; the preparation, meshing
// and post-processing steps keep their own copies of the options and the size
// record, and the engines and the Delaunay mesher read the options through a
// pointer. Plain values: no ownership, no global state.
#pragma once

#include <cstdint>

// Size record modes (MeshSizeRecord::mode); the engines' messages name them.
inline constexpr std::int16_t QUARN_EMI_DEFA = 1;  // default element size
inline constexpr std::int16_t QUARN_EMI_USER = 2;  // size given by the user

// Meshing methods (QUARNOPT::method).
inline constexpr std::int16_t QUARN_METHOD_COONS = 0;
inline constexpr std::int16_t QUARN_METHOD_ISOPARAMETRIC = 1;
inline constexpr std::int16_t QUARN_METHOD_DELAUNAY = 2;
inline constexpr std::int16_t QUARN_METHOD_AUTOMATIC = 3;

// Element type codes (QUARNOPT::elementCode), shared by the pipeline and the
// engines. The callback path also knows 0 (two-node segment) and -1 (single
// node).
inline constexpr std::int16_t QUARN_ELEMENT_T6 = 1;  // six-node triangle
inline constexpr std::int16_t QUARN_ELEMENT_Q8 = 2;  // eight-node quadrilateral
inline constexpr std::int16_t QUARN_ELEMENT_T3 = 3;  // three-node triangle
inline constexpr std::int16_t QUARN_ELEMENT_Q4 = 4;  // four-node quadrilateral

// Bits of QUARNOPT::flags.
inline constexpr std::int16_t QUARN_FLAG_GRID_NODES = 1;  // advancing front: grid nodes, split long edges
inline constexpr std::int16_t QUARN_FLAG_NODE_PREPASS = 2;  // graded nodes placed before meshing
inline constexpr std::int16_t QUARN_FLAG_DELAUNAY_ROAD = 4;  // Delaunay road through the refinement mesher

// The mesh options. Doubles compare within 1e-6 in IsEqual.
//
// Strength codes (methodPreference, typePreference, coonsPreference,
// isoVariantPreference), read by the automatic method choice: for a candidate
// other than the one asked for, 2 weighs 0.8, 3 weighs 0.5, 4 weighs 0.1; any
// other code weighs every candidate 1.0. Factor codes (coonsWeight, isoWeight,
// delaunayWeight): 1 is 0.5, 2 is 1.0, any other 0.
//
// Random marks, replaced by rand() values when a preparation step takes its
// copy (never here): 5 in methodPreference (then rand() % 3), typePreference
// (% 2), coonsPreference (% 5) and isoVariantPreference (% 2); 3 in
// coonsWeight, isoWeight and delaunayWeight (each % 3).
class QUARNOPT {
 public:
  // Every field at the default given beside it.
  QUARNOPT() = default;
  virtual ~QUARNOPT() = default;
  QUARNOPT(const QUARNOPT&) = default;
  QUARNOPT& operator=(const QUARNOPT&) = default;

  // Copies every field of other.
  void Copy(const QUARNOPT& other);
  // True when every int16 field is equal and every double field differs by at
  // most 1e-6.
  bool IsEqual(const QUARNOPT& other) const;

  // 0 Coons patches, 1 isoparametric, 2 Delaunay, 3 automatic choice.
  std::int16_t method = QUARN_METHOD_AUTOMATIC;
  // Variant of the chosen method: the Coons variant 0..4, or the
  // isoparametric variant 0 or 1 written by the automatic choice.
  std::int16_t coonsVariant = 1;
  // Isoparametric variant asked for (weighed with isoVariantPreference).
  std::int16_t isoVariant = 1;
  // QUARN_FLAG_* bits.
  std::int16_t flags = QUARN_FLAG_GRID_NODES;
  // 1 for the quadratic family (6- and 8-node elements).
  std::int16_t quadratic = 0;
  // QUARN_ELEMENT_* code.
  std::int16_t elementCode = QUARN_ELEMENT_T3;
  // Carried, copied, compared and converted; no step reads it.
  std::int16_t auxiliaryCode = 6;
  // 1: smooth the mesh after the advancing-front triangulation.
  std::int16_t smoothing = 0;
  // Carried, copied, compared and converted; no step reads it.
  std::int16_t sizeMode = 0;
  // Divisions in the first direction (isoparametric; boundary division count).
  std::int16_t divisionsU = 0;
  // Divisions in the second direction (isoparametric).
  std::int16_t divisionsV = 0;
  // Target element size (model length); 0 or less: derived from the perimeter.
  double targetSize = 0.0;
  // Largest size of graded nodes (model length).
  double maxSize = 1000.0;
  // Growth ratio of graded nodes (the engines use at most 5).
  double growthRatio = 1.2;
  // Carried, copied, compared and converted; no step reads it.
  double auxiliaryFactor = 1.0;
  std::int16_t methodPreference = 3;      // strength code for method
  std::int16_t typePreference = 3;        // strength code for elementCode
  std::int16_t coonsPreference = 1;       // strength code of the Coons variants
  std::int16_t isoVariantPreference = 1;  // strength code for isoVariant
  std::int16_t coonsWeight = 2;           // factor code of the Coons method
  std::int16_t isoWeight = 1;             // factor code of the isoparametric method
  std::int16_t delaunayWeight = 2;        // factor code of the Delaunay method
  // Carried, copied, compared and converted; no step reads it.
  std::int16_t auxiliaryFlag = 0;
  // Quality threshold for merging triangle pairs into quadrilaterals, -1..1.
  double consolidationThreshold = 0.0;
  // Area factor of the Delaunay refinement (used only when above 0.1).
  double areaFactor = 0.65;
  // Boundary layers plus one (the Delaunay mesher gets this minus 1, at least 0).
  std::int16_t boundaryLayers = 1;
  // Non-zero: synchronisation of shared segment divisions is skipped; the
  // preparation, method choice, meshing and post-processing steps test it too.
  std::int16_t skipSync = 0;
};

// True when options is not null and has QUARN_FLAG_DELAUNAY_ROAD set.
bool QuarnoptHasFlag4(const QUARNOPT* options);
// True for 0 <= code < 3: the three-sided Coons variants.
bool IsShortCodeBelow3(std::int16_t code);

// The element-size record. The meshing step passes mode, size and secondSize
// to the engines; the engines' refinement record takes size, thirdValue,
// fourthValue and mode.
struct MeshSizeRecord {
  std::int16_t mode = QUARN_EMI_DEFA;  // QUARN_EMI_DEFA or QUARN_EMI_USER (stage 1 also tests bit 4)
  std::int16_t subMode = 1;            // carried
  double size = 1.0;                   // element size (model length)
  double secondSize = 1.0;
  double thirdValue = 1.0;
  double fourthValue = 2.0;

  // True when mode is equal and size and secondSize differ by at most 1e-6.
  bool IsEqual(const MeshSizeRecord& other) const;
};

// The contour piece to mesh: `contour` is the contour id that the preparation
// compares with the provider's contour marks; the other two name the piece
// within it. (-1, -1, -1) means unset; the facade passes (1, -1, 0).
class ModContourInfo {
 public:
  ModContourInfo() = default;
  ModContourInfo(std::int32_t a, std::int32_t b, std::int32_t c) : contour(a), piece(b), part(c) {}
  virtual ~ModContourInfo() = default;
  ModContourInfo(const ModContourInfo&) = default;
  ModContourInfo& operator=(const ModContourInfo&) = default;

  bool operator==(const ModContourInfo& o) const {
    return contour == o.contour && piece == o.piece && part == o.part;
  }

  std::int32_t contour = -1;
  std::int32_t piece = -1;
  std::int32_t part = -1;
};

// An outer settings record of the mesh options, in its own field order, and
// its conversion into the pipeline's records. Nothing in the module converts;
// it is kept for hosts that hold their options in this form.
struct MeshOptionSettings {
  std::int16_t method = QUARN_METHOD_AUTOMATIC;
  std::int16_t variant = 1;
  std::int16_t isoVariant = 1;
  std::int16_t flags = QUARN_FLAG_GRID_NODES;
  // 0 three-node triangles, 1 four-node quadrilaterals, 2 six-node triangles,
  // 3 eight-node quadrilaterals; any other value gives three-node triangles.
  std::int16_t elementKind = 0;
  // 0 gives auxiliaryCode 6, 1 gives 5, any other 6.
  std::int16_t auxiliarySelector = 0;
  std::int16_t smoothing = 0;
  std::int16_t sizeMode = 0;
  std::int16_t divisionsU = 0;
  std::int16_t divisionsV = 0;
  double maxSize = 1000.0;
  double growthRatio = 1.2;
  double auxiliaryFactor = 1.0;
  std::int16_t methodPreference = 3;
  std::int16_t typePreference = 3;
  std::int16_t coonsPreference = 1;
  std::int16_t isoVariantPreference = 1;
  std::int16_t sizeRecordMode = QUARN_EMI_DEFA;
  double sizeRecordSize = 1.0;
  double sizeRecordSecondSize = 1.0;
  double consolidationThreshold = 0.0;
  std::int16_t auxiliaryFlag = 0;
  // Taken as the target size only when sizeMode is 2; else the target is 0.
  double elementSize = 0.0;
  double areaFactor = 0.65;
  std::int16_t boundaryLayers = 1;

  // Writes these settings into options and sizeRecord. coonsWeight, isoWeight
  // and delaunayWeight keep their values, as do the size record's fields other
  // than mode, size and secondSize. skipSyncSwitch (may be null) is the
  // synchronisation switch of the caller: options.skipSync becomes its value,
  // 0 without it.
  void Convert(QUARNOPT& options, MeshSizeRecord& sizeRecord, const std::int8_t* skipSyncSwitch) const;
};
