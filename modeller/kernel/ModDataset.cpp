/*
 * Saves and loads the four dataset records as flat item arrays through ModItemStream. Every Save
 * starts its stream with Begin(0), so no count header is inserted and the array length matches
 * GetItemCount. Every Load reads into a copy and assigns it back only when the stream has not
 * failed, so refused items leave the dataset as it was. DefObjectDataset reads its fields in its
 * Save order but skips fields that predate the version GetModFormatVersion reports, setting their
 * old-format values instead.
 */
#include "modeller/kernel/ModDataset.h"

#include "modeller/kernel/ModellerState.h"

namespace {

// The record of a text dataset: the packed text.
std::vector<ModItem> SaveText(const std::string& text) {
  // Begin(0) means no count header: the array holds exactly the length item and the packed items.
  ModItemStream s;
  s.Begin(0);
  s.WriteString(text);
  return s.ToArray();
}

// Reads a packed text into text: the items consumed, -1 (text unchanged)
// for refused items.
std::int32_t LoadText(const ModItemSpan& items, std::int32_t start, std::string& text) {
  ModItemStream s(items, start);
  s.SetPosition(0);
  // Reading into a copy keeps a failed read from half-changing text. A length item of another tag
  // returns 0 without failing the stream, so t keeps the old text and the answer is 0 items
  // consumed.
  std::string t = text;
  s.ReadString(t);
  if (s.Failed()) return -1;
  text = std::move(t);
  return s.GetPosition();
}

}  // namespace

std::vector<ModItem> DefNodeDataset::Save() const {
  ModItemStream s;
  s.Begin(0);
  s.WriteShort(divisionCount);
  s.WriteShort(mark);
  s.WriteShort(divisionMode);
  return s.ToArray();
}

std::int32_t DefNodeDataset::Load(const ModItemSpan& items, std::int32_t start) {
  ModItemStream s(items, start);
  s.SetPosition(0);
  // Work on a copy, because the first reads may succeed before a later one fails the stream.
  DefNodeDataset d(*this);
  s.ReadShort(d.divisionCount);
  s.ReadShort(d.mark);
  s.ReadShort(d.divisionMode);
  if (s.Failed()) return -1;
  *this = d;
  return s.GetPosition();
}

std::vector<ModItem> DefEdgeDataset::Save() const { return SaveText(text); }

std::int32_t DefEdgeDataset::Load(const ModItemSpan& items, std::int32_t start) {
  const std::int32_t n = LoadText(items, start, text);
  // value is not in the saved record, so a successful load resets it to 0. A refusal leaves both
  // fields untouched.
  if (n >= 0) value = 0;
  return n;
}

// One length item plus the packed items: a 5-character text gives ceil(5/4) + 1 = 3.
std::int32_t DefEdgeDataset::GetItemCount() const { return StringItemCount(text) + 1; }

std::vector<ModItem> DefInteriorDataset::Save() const { return SaveText(text); }

std::int32_t DefInteriorDataset::Load(const ModItemSpan& items, std::int32_t start) {
  return LoadText(items, start, text);
}

std::int32_t DefInteriorDataset::GetItemCount() const { return StringItemCount(text) + 1; }

std::vector<ModItem> DefObjectDataset::Save() const {
  // While the switch is on, the record is an empty array, matching Load consuming nothing.
  if (ModellerState().objectDatasetsSkipped) return {};
  ModItemStream s;
  s.Begin(0);
  s.WriteString(text1);
  s.WriteString(text2);
  for (std::int16_t v : {short1, short2, short3, short4, short5, short6, short7, short8, short9, short10})
    s.WriteShort(v);
  for (double v : {real7, real1, real2, real3}) s.WriteDouble(v);
  for (std::int16_t v : {short11, short12, short13, short14, short15, short16, short17, short18}) s.WriteShort(v);
  for (double v : {real4, real5, real6}) s.WriteDouble(v);
  s.WriteShort(short19);
  s.WriteDouble(real8);
  s.WriteShort(short20);
  s.WriteShort(short21);
  s.WriteShort(short22);
  if (short22 != 0) s.WritePoint(point1);
  s.WriteIntAsShort(int1);
  s.WriteIntAsShort(int2);
  s.WriteString(text5);
  s.WriteString(text3);
  s.WriteString(text4);
  s.WritePoint(point2);
  s.WriteDouble(real9);
  s.WriteString(text6);
  return s.ToArray();
}

std::int32_t DefObjectDataset::Load(const ModItemSpan& items, std::int32_t start) {
  if (ModellerState().objectDatasetsSkipped) return 0;
  // Read once before any item; every optional field below is chosen by this version.
  const std::int32_t version = GetModFormatVersion();
  ModItemStream s(items, start);
  s.SetPosition(0);
  DefObjectDataset d(*this);
  s.ReadString(d.text1);
  s.ReadString(d.text2);
  for (std::int16_t* v : {&d.short1, &d.short2, &d.short3, &d.short4, &d.short5}) s.ReadShort(*v);
  if (version >= 19) s.ReadShort(d.short6);
  else d.short6 = 0;
  for (std::int16_t* v : {&d.short7, &d.short8, &d.short9, &d.short10}) s.ReadShort(*v);
  if (version >= 27) s.ReadDouble(d.real7);
  else d.real7 = 0.0;
  for (double* v : {&d.real1, &d.real2, &d.real3}) s.ReadDouble(*v);
  for (std::int16_t* v : {&d.short11, &d.short12, &d.short13, &d.short14, &d.short15, &d.short16, &d.short17,
                          &d.short18})
    s.ReadShort(*v);
  s.ReadDouble(d.real4);
  s.ReadDouble(d.real5);
  // Example: a version 4 array has no real6 item, so the item after real5 is read by the next
  // present field, and real6 takes 0.3.
  if (version >= 5) s.ReadDouble(d.real6);
  else d.real6 = 0.3;
  if (version >= 24) s.ReadShort(d.short19);
  else d.short19 = 0;
  if (version >= 28) {
    s.ReadDouble(d.real8);
    s.ReadShort(d.short20);
  } else {
    d.real8 = 0.65;
    d.short20 = 1;
  }
  if (version >= 3) s.ReadShort(d.short21);
  else d.short21 = 0;
  if (version >= 17) {
    s.ReadShort(d.short22);
    // point1 is in the items only when short22 is non-zero, as Save writes it; otherwise point1
    // keeps its earlier value.
    if (d.short22 != 0) s.ReadPoint(d.point1);
  } else {
    d.short22 = 0;
  }
  if (version >= 11) s.ReadIntAsShort(d.int1);
  else d.int1 = 1;
  if (version >= 18) s.ReadIntAsShort(d.int2);
  else d.int2 = 0;
  if (version >= 13) s.ReadString(d.text5);
  else d.text5.clear();
  if (version >= 26) s.ReadString(d.text3);
  else d.text3.clear();
  if (version >= 32) {
    s.ReadString(d.text4);
    s.ReadPoint(d.point2);
    s.ReadDouble(d.real9);
  } else {
    d.text4.clear();
    d.point2 = Point3D();
    d.real9 = 0.0;
  }
  if (version >= 33) s.ReadString(d.text6);
  else d.text6.clear();
  if (s.Failed()) return -1;
  *this = std::move(d);
  return s.GetPosition();
}

std::int32_t DefObjectDataset::GetItemCount() const {
  // 34 fixed value items plus the six length items of the texts make 40; the optional point1 adds
  // 1.
  std::int32_t n = 40 + (short22 != 0 ? 1 : 0);
  for (const std::string* t : {&text1, &text2, &text3, &text4, &text5, &text6}) n += StringItemCount(*t);
  return n;
}
