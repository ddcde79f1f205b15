/*
 * Checks how QUARNOPT copies and compares itself, how MeshSizeRecord compares, and how
 * MeshOptionSettings::Convert fills an options object and a size record. IsEqual takes doubles
 * within a tolerance and checks every int16 field. Random-choice marks (preferences 5, weights 3)
 * pass through Copy and Convert unchanged. Convert maps the element kind to an element code and a
 * quadratic flag, and leaves some target fields as they were.
 */
#include "mesh/engines/MeshOptions.h"

#include <gtest/gtest.h>

// A default QUARNOPT differs from the one set up here and equals it after Copy. A targetSize
// change of 1e-7 still compares equal while 1e-5 does not, so IsEqual's tolerance lies between the
// two.
TEST(MeshOptions, CopyComparesEqualWithinTolerance) {
  QUARNOPT a;
  a.method = QUARN_METHOD_DELAUNAY;
  a.skipSync = 1;
  a.areaFactor = 0.4;
  QUARNOPT b;
  EXPECT_FALSE(b.IsEqual(a));
  b.Copy(a);
  EXPECT_TRUE(b.IsEqual(a));

  b.targetSize = a.targetSize + 1e-7;
  EXPECT_TRUE(b.IsEqual(a));
  b.targetSize = a.targetSize + 1e-5;
  EXPECT_FALSE(b.IsEqual(a));

  // Every int16 field counts, the last one included.
  b.Copy(a);
  b.boundaryLayers = 2;
  EXPECT_FALSE(b.IsEqual(a));
}

TEST(MeshOptions, RandomMarksStayUntilAPreparationTakesItsCopy) {
  // The options never draw: a copy and the conversion from the settings
  // keep every mark, for the preparation to draw.
  const auto expectMarked = [](const QUARNOPT& o, const char* how) {
    EXPECT_EQ(o.methodPreference, 5) << how;
    EXPECT_EQ(o.typePreference, 5) << how;
    EXPECT_EQ(o.coonsPreference, 5) << how;
    EXPECT_EQ(o.isoVariantPreference, 5) << how;
    EXPECT_EQ(o.coonsWeight, 3) << how;
    EXPECT_EQ(o.isoWeight, 3) << how;
    EXPECT_EQ(o.delaunayWeight, 3) << how;
  };
  QUARNOPT marked;
  marked.methodPreference = marked.typePreference = marked.coonsPreference = marked.isoVariantPreference = 5;
  marked.coonsWeight = marked.isoWeight = marked.delaunayWeight = 3;
  QUARNOPT copied;
  copied.Copy(marked);
  expectMarked(copied, "Copy");
  EXPECT_TRUE(copied.IsEqual(marked));

  MeshOptionSettings s;
  s.methodPreference = s.typePreference = s.coonsPreference = s.isoVariantPreference = 5;
  QUARNOPT converted;
  converted.coonsWeight = converted.isoWeight = converted.delaunayWeight = 3;
  MeshSizeRecord r;
  // The weights were set to 3 on the target before this call, so the check below shows that
  // Convert keeps them. The preferences of 5 come from the settings.
  s.Convert(converted, r, nullptr);
  expectMarked(converted, "Convert");

  // A drawn value is another setting than the mark.
  copied.coonsWeight = 2;
  EXPECT_FALSE(copied.IsEqual(marked));
}

// Only mode and secondSize are shown to matter. fourthValue is ignored, and b = a restores
// equality before mode alone is changed.
TEST(MeshOptions, SizeRecordComparesModeSizeAndSecondSizeOnly) {
  MeshSizeRecord a, b;
  EXPECT_EQ(a.mode, QUARN_EMI_DEFA);
  b.fourthValue = 7.0;  // not compared
  EXPECT_TRUE(a.IsEqual(b));
  b.secondSize += 1e-5;
  EXPECT_FALSE(a.IsEqual(b));
  b = a;
  b.mode = QUARN_EMI_USER;
  EXPECT_FALSE(a.IsEqual(b));
}

TEST(MeshOptions, ConversionMapsElementKindsAndKeepsWhatItDoesNotWrite) {
  struct Case { std::int16_t kind, code, quadratic; };
  // Kinds 0 to 3 give element codes 3, 4, 1, 2, with quadratic 1 for the last two. Kinds 9 and -1
  // fall back to code 3 and linear. The 7 put in quadratic beforehand is overwritten every time.
  const Case cases[] = {{0, 3, 0}, {1, 4, 0}, {2, 1, 1}, {3, 2, 1}, {9, 3, 0}, {-1, 3, 0}};
  for (const Case& c : cases) {
    MeshOptionSettings s;
    s.elementKind = c.kind;
    QUARNOPT o;
    o.quadratic = 7;
    MeshSizeRecord r;
    s.Convert(o, r, nullptr);
    EXPECT_EQ(o.elementCode, c.code) << "kind " << c.kind;
    EXPECT_EQ(o.quadratic, c.quadratic) << "kind " << c.kind;
  }

  MeshOptionSettings s;
  s.auxiliarySelector = 1;
  s.sizeMode = 1;
  s.elementSize = 3.5;
  s.sizeRecordMode = QUARN_EMI_USER;
  s.sizeRecordSize = 0.25;
  s.boundaryLayers = 3;
  QUARNOPT o;
  o.coonsWeight = 3;
  o.isoWeight = 0;
  o.delaunayWeight = 1;
  o.targetSize = 9.0;
  MeshSizeRecord r;
  r.thirdValue = 4.0;
  const std::int8_t skip = 1;
  s.Convert(o, r, &skip);
  // auxiliarySelector 1 gives code 5 (selector 4 gives 6 below). The weights and the record's
  // thirdValue set before the call stay, while mode and size come from the settings and skipSync
  // from the pointed-to 1.
  EXPECT_EQ(o.auxiliaryCode, 5);
  EXPECT_EQ(o.targetSize, 0.0);  // size mode other than 2
  EXPECT_EQ(o.coonsWeight, 3);
  EXPECT_EQ(o.isoWeight, 0);
  EXPECT_EQ(o.delaunayWeight, 1);
  EXPECT_EQ(o.boundaryLayers, 3);
  EXPECT_EQ(o.skipSync, 1);
  EXPECT_EQ(r.mode, QUARN_EMI_USER);
  EXPECT_EQ(r.size, 0.25);
  EXPECT_EQ(r.thirdValue, 4.0);

  // Size mode 2 copies elementSize 3.5 into targetSize. A null skip pointer resets skipSync to 0.
  s.sizeMode = 2;
  s.auxiliarySelector = 4;
  s.Convert(o, r, nullptr);
  EXPECT_EQ(o.targetSize, 3.5);
  EXPECT_EQ(o.auxiliaryCode, 6);
  EXPECT_EQ(o.skipSync, 0);
}
