#pragma once
// Datasets: the property records that modeller items carry beside their
// geometry, saved inside their owners' item arrays and copied by assignment.
//   DefNodeDataset      every node of a ModContour (division count, mark and
//                       division mode of the segment that starts at it)
//   DefEdgeDataset      every DefEdge (a text and an unsaved int32)
//   DefInteriorDataset  every ModObject and ModModification (a text)
//   DefObjectDataset    every ModObject and ModModification (object
//                       properties, read by format version)
// A dataset is always a member of its owner, never deleted through ModDataset.
// Every Save writes without count header and GetItemCount equals the number of
// items it writes. Load answers the items consumed, -1 for refused items (the
// dataset unchanged); within bounds an item of the wrong tag leaves its field
// as it was and is offered to the next read.

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/Point3D.h"
#include "modeller/kernel/ModItemStream.h"

class ModDataset {
 public:
  virtual ~ModDataset() = default;
  // Null (an empty array) in the base.
  virtual std::vector<ModItem> Save() const { return {}; }
  // 0 in the base.
  virtual std::int32_t Load(const ModItemSpan& /*items*/, std::int32_t /*start*/) { return 0; }
  // 0 in the base.
  virtual std::int32_t GetItemCount() const { return 0; }

 protected:
  ModDataset() = default;
  ModDataset(const ModDataset&) = default;
  ModDataset& operator=(const ModDataset&) = default;
};

// Node properties, all 0 at construction. Saved as three tag-3 items.
class DefNodeDataset : public ModDataset {
 public:
  DefNodeDataset() = default;
  DefNodeDataset(const DefNodeDataset&) = default;
  DefNodeDataset& operator=(const DefNodeDataset&) = default;

  std::vector<ModItem> Save() const override;
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  std::int32_t GetItemCount() const override { return 3; }

  std::int16_t divisionCount = 0;
  std::int16_t mark = 0;          // 2: contact node inserted by the mesh preparation
  std::int16_t divisionMode = 0;  // 0 unassigned, 1 from the element size, 2 from a shared segment
};

// Edge properties: a text (saved) and an int32 (not saved, 0 after Load).
class DefEdgeDataset : public ModDataset {
 public:
  DefEdgeDataset() = default;
  DefEdgeDataset(const DefEdgeDataset&) = default;
  DefEdgeDataset& operator=(const DefEdgeDataset&) = default;

  std::vector<ModItem> Save() const override;
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  // ceil(n/4) + 1 for a text of n characters.
  std::int32_t GetItemCount() const override;

  std::string text;
  std::int32_t value = 0;
};

// Interior properties: a text.
class DefInteriorDataset : public ModDataset {
 public:
  DefInteriorDataset() = default;
  DefInteriorDataset(const DefInteriorDataset&) = default;
  DefInteriorDataset& operator=(const DefInteriorDataset&) = default;

  std::vector<ModItem> Save() const override;
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  std::int32_t GetItemCount() const override;

  std::string text;
};

// Object properties. Save order (tag): text1, text2; short1..short10 (3);
// real7, real1, real2, real3 (4); short11..short18 (3); real4..real6 (4);
// short19 (3), real8 (4), short20, short21, short22 (3); point1 (9) only when
// short22 != 0; int1, int2 as their low 16 bits (3); text5, text3, text4;
// point2 (9), real9 (4); text6. Load reads the same sequence; a field newer
// than the format version being loaded is not read and takes its old-format
// value (short21 3: 0; real6 5: 0.3; int1 11: 1; text5 13: ""; short22 and
// point1 17: 0, point1 kept; int2 18: 0; short6 19: 0; short19 24: 0; text3
// 26: ""; real7 27: 0; real8, short20 28: 0.65, 1; text4, point2, real9 32:
// "", origin, 0; text6 33: ""). While the process switch
// objectDatasetsSkipped is on, Save writes nothing and Load reads nothing.
class DefObjectDataset : public ModDataset {
 public:
  DefObjectDataset() = default;
  DefObjectDataset(const DefObjectDataset&) = default;
  DefObjectDataset& operator=(const DefObjectDataset&) = default;

  std::vector<ModItem> Save() const override;
  std::int32_t Load(const ModItemSpan& items, std::int32_t start) override;
  // 40 + (1 when short22 != 0) + the packed items of the six texts.
  std::int32_t GetItemCount() const override;

  // int2 holds two 4-bit codes: bits 0-3 and bits 4-7. The setters clear
  // every bit above bit 7; v is expected in 0..15.
  std::int16_t GetLowNibble() const { return static_cast<std::int16_t>(int2 & 0x0F); }
  std::int16_t GetHighNibble() const { return static_cast<std::int16_t>((int2 >> 4) & 0x0F); }
  void SetLowNibble(std::int16_t v) { int2 = (int2 & 0xF0) | v; }
  void SetHighNibble(std::int16_t v) { int2 = (int2 & 0x0F) | (v << 4); }

  std::string text1, text2, text3, text4;
  std::int16_t short1 = 0, short2 = 0, short3 = 0, short4 = 0, short5 = 0;
  std::int16_t short6 = 0, short7 = 0, short8 = 0, short9 = 0, short10 = 0;
  double real1 = 0.0, real2 = 0.0, real3 = 0.0;
  std::int16_t short11 = 0, short12 = 0, short13 = 0, short14 = 0;
  std::int16_t short15 = 0, short16 = 0, short17 = 0, short18 = 0;
  double real4 = 0.0, real5 = 0.0, real6 = 0.0;
  std::int16_t short19 = 0;
  double real7 = 0.0;
  double real8 = 0.0;
  std::int16_t short20 = 0;
  std::int32_t int1 = 1;
  std::int16_t short21 = 2;
  std::int16_t short22 = 0;  // non-zero: point1 is present
  Point3D point1;
  std::string text5;
  std::int32_t int2 = 0;
  Point3D point2;
  double real9 = 0.0;
  std::string text6;
};
