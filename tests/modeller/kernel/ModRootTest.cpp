/*
 * Tests the Mod base class and the dataset classes. Mod saves only its kind as one Int item, and
 * Load returns the number of items read, 0 on a wrong tag, or -1 when no item is present.
 * Interpolate, TransformObject and InverseTransformObject act on editable objects through their
 * handles and return new copies. The dataset tests check item counts, save-load-save round trips,
 * refusal of truncated input, and the defaults taken for older format versions under
 * ModFormatVersionScope. They also cover nibble packing in int2 and the ModellerState switch that
 * skips object datasets.
 */
#include <gtest/gtest.h>

#include "KernelTestSupport.h"
#include "modeller/kernel/Mod.h"
#include "modeller/kernel/ModDataset.h"
#include "modeller/kernel/ModellerState.h"

namespace {

// A mapping that adds (2, 4, 6).
class Shift : public Mod {
 public:
  Point3D TransformPoint(const Point3D& p) override { return p + Point3D(2, 4, 6); }
};

TEST(ModRoot, SavesAndLoadsItsKind) {
  Mod m;
  m.baseKind = 7;
  const std::vector<ModItem> items = m.Save();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].Is(ModItemTag::Int));
  Mod back;
  EXPECT_EQ(back.Load(items, 0), 1);
  EXPECT_EQ(back.GetKind(), 7);

  const std::vector<ModItem> wrong{ModItem(1.0)};
  // A double where the kind belongs gives 0, and the kind stays 7.
  EXPECT_EQ(back.Load(wrong, 0), 0);
  EXPECT_EQ(back.GetKind(), 7);
  EXPECT_EQ(back.Load(ModItemSpan(), 0), -1);  // nothing to read
  EXPECT_EQ(back.GetKind(), 7);

  std::unique_ptr<Mod> c = m.Clone(0);
  EXPECT_EQ(c->GetKind(), 7);
}

TEST(ModRoot, InterpolateBlendsHandles) {
  Shift shift;
  FakeOutline object({Point3D(0, 0, 0), Point3D(2, 0, 0)});
  struct Case {
    std::int32_t direction;
    Point3D first, second;
  } cases[] = {
      {0, {1, 2, 3}, {3, 2, 3}},
      {1, {1, 2, 3}, {3, 2, 3}},
      {2, {2, 4, 6}, {4, 4, 6}},
  };
  for (const Case& c : cases) {
    // Direction 2 applies the full shift (2,4,6), while directions 0 and 1 go half way, moving
    // (0,0,0) to (1,2,3).
    auto copy = shift.Interpolate(&object, 0.5, nullptr, 0, 0, c.direction);
    auto* out = dynamic_cast<FakeOutline*>(copy.get());
    ASSERT_NE(out, nullptr);
    ExpectNear(out->handles[0], c.first);
    ExpectNear(out->handles[1], c.second);
  }
  // The object itself is untouched; the inverse of the identity is itself.
  ExpectNear(object.handles[1], Point3D(2, 0, 0));
  auto inverse = shift.InverseTransformObject(&object);
  ExpectNear(dynamic_cast<FakeOutline*>(inverse.get())->handles[1], Point3D(2, 0, 0));
  // A null object yields null.
  EXPECT_EQ(shift.TransformObject(nullptr), nullptr);
}

TEST(Datasets, ObjectDatasetItemCounts) {
  DefObjectDataset d;
  // An empty dataset saves 40 items. Setting short22 with point1 adds one item, and "abcde" in
  // text1 adds (5 + 3) / 4 = 2 more.
  EXPECT_EQ(d.Save().size(), 40u);
  EXPECT_EQ(d.GetItemCount(), 40);
  d.short22 = 1;
  d.point1 = Point3D(1, 2, 3);
  std::vector<ModItem> items = d.Save();
  EXPECT_EQ(items.size(), 41u);
  EXPECT_EQ(d.GetItemCount(), 41);
  d.text1 = "abcde";
  EXPECT_EQ(d.Save().size(), 43u);
  EXPECT_EQ(d.GetItemCount(), 43);
}

TEST(Datasets, ObjectDatasetRoundTripAndTruncation) {
  DefObjectDataset d;
  d.text1 = "one";
  d.text6 = "six";
  d.short6 = 6;
  d.real7 = 7.5;
  d.int1 = 70000;
  d.short22 = 1;
  d.point1 = Point3D(1, 2, 3);
  d.point2 = Point3D(4, 5, 6);
  DefObjectDataset back;
  ExpectSaveLoadSave(d, back);
  // int1 goes out as a Short: 70000 - 65536 = 4464.
  EXPECT_EQ(back.int1, 4464);  // saved as its low 16 bits
  EXPECT_EQ(back.text6, "six");
  ExpectNear(back.point1, Point3D(1, 2, 3));

  // Every truncation is refused with the dataset unchanged.
  const std::vector<ModItem> items = d.Save();
  // Every span shorter than the full save, from empty up to one item short, returns -1. text1 and
  // short21's default of 2 show that nothing was written.
  for (std::size_t n = 0; n < items.size(); ++n) {
    DefObjectDataset target;
    target.text1 = "mine";
    EXPECT_EQ(target.Load(ModItemSpan(items.data(), static_cast<std::int32_t>(n)), 0), -1) << n;
    EXPECT_EQ(target.text1, "mine");
    EXPECT_EQ(target.short21, 2);
  }
}

TEST(Datasets, ObjectDatasetOlderVersionsTakeDefaults) {
  // A stream of version 27 holds everything up to real7.
  DefObjectDataset source;
  source.real7 = 3.0;
  source.real8 = 9.0;
  source.short20 = 9;
  source.text4 = "text4";
  source.real9 = 9.0;
  source.text6 = "t6";
  ModItemStream w;  // the version-27 layout: without real8, short20, text4, point2, real9, text6
  w.Begin(0);
  w.WriteString("");
  w.WriteString("");
  for (int i = 0; i < 10; ++i) w.WriteShort(0);
  for (double v : {3.0, 0.0, 0.0, 0.0}) w.WriteDouble(v);
  for (int i = 0; i < 8; ++i) w.WriteShort(0);
  for (int i = 0; i < 3; ++i) w.WriteDouble(0.0);
  w.WriteShort(0);  // short19
  w.WriteShort(2);  // short21
  w.WriteShort(0);  // short22
  w.WriteIntAsShort(1);
  w.WriteIntAsShort(0);
  w.WriteString("");
  w.WriteString("");
  const std::vector<ModItem> v27 = w.ToArray();
  {
    // Under version 27 the fields missing from the layout take defaults: real8 0.65, short20 1,
    // real9 0 and empty texts. This includes text6, which held a value before the load.
    ModFormatVersionScope scope(27);
    DefObjectDataset d;
    d.text6 = "keep?";
    EXPECT_EQ(d.Load(v27, 0), static_cast<std::int32_t>(v27.size()));
    EXPECT_EQ(d.real7, 3.0);
    EXPECT_EQ(d.real8, 0.65);
    EXPECT_EQ(d.short20, 1);
    EXPECT_TRUE(d.text4.empty());
    EXPECT_TRUE(d.text6.empty());
    EXPECT_EQ(d.real9, 0.0);
  }
  {
    // Version 2: short21, real6 and int1 are not in the stream.
    ModItemStream w2;
    w2.Begin(0);
    w2.WriteString("");
    w2.WriteString("");
    for (int i = 0; i < 9; ++i) w2.WriteShort(0);  // no short6
    for (int i = 0; i < 3; ++i) w2.WriteDouble(0.0);  // no real7
    for (int i = 0; i < 8; ++i) w2.WriteShort(0);
    for (int i = 0; i < 2; ++i) w2.WriteDouble(0.0);  // no real6
    const std::vector<ModItem> v2 = w2.ToArray();
    // Under version 2 the missing fields come out as short21 0, real6 0.3 and int1 1.
    ModFormatVersionScope scope(2);
    DefObjectDataset d;
    EXPECT_EQ(d.Load(v2, 0), static_cast<std::int32_t>(v2.size()));
    EXPECT_EQ(d.short21, 0);
    EXPECT_EQ(d.real6, 0.3);
    EXPECT_EQ(d.int1, 1);
  }
}

TEST(Datasets, NibblesAndSmallDatasets) {
  DefObjectDataset d;
  // Both nibbles share int2, with 5 in the low one and 12 in the high one.
  d.SetLowNibble(5);
  d.SetHighNibble(12);
  EXPECT_EQ(d.GetLowNibble(), 5);
  EXPECT_EQ(d.GetHighNibble(), 12);
  d.int2 = 0x1FF;
  // Setting the low nibble of 0x1FF to 1 keeps bits 4 to 7 and clears everything above them, which
  // leaves 0xF1.
  d.SetLowNibble(1);
  EXPECT_EQ(d.int2, 0xF1);

  DefEdgeDataset e;
  e.text = "abcde";
  e.value = 9;
  // The edge dataset saves its text alone: a length plus two character items makes 3. value is not
  // saved, and the load sets the target's value to 0.
  EXPECT_EQ(e.Save().size(), 3u);
  EXPECT_EQ(e.GetItemCount(), 3);
  DefEdgeDataset eb;
  eb.value = 4;
  ExpectSaveLoadSave(e, eb);
  EXPECT_EQ(eb.value, 0);

  DefNodeDataset n;
  n.divisionCount = 4;
  n.mark = 2;
  n.divisionMode = 1;
  // A node dataset saves its three fields as three Short items.
  const std::vector<ModItem> items = n.Save();
  ASSERT_EQ(items.size(), 3u);
  for (const ModItem& it : items) EXPECT_TRUE(it.Is(ModItemTag::Short));
  DefNodeDataset nb;
  ExpectSaveLoadSave(n, nb);
  EXPECT_EQ(nb.mark, 2);

  DefInteriorDataset i;
  i.text = "interior";
  DefInteriorDataset ib;
  ExpectSaveLoadSave(i, ib);
  EXPECT_EQ(ib.text, "interior");
}

TEST(Datasets, SkipSwitchSavesAndLoadsNothing) {
  DefObjectDataset d;
  // The switch is global, so the test turns it back off at the end.
  ModellerState().objectDatasetsSkipped = true;
  EXPECT_TRUE(d.Save().empty());
  const std::vector<ModItem> any{ModItem(1.0)};
  // While skipped, Load consumes nothing and returns 0.
  EXPECT_EQ(d.Load(any, 0), 0);
  ModellerState().objectDatasetsSkipped = false;
}

}  // namespace
