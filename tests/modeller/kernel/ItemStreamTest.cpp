/*
 * Exercises ModItemStream, which writes typed items into an array and reads them back through a
 * cursor. A writer starts with Begin, whose argument decides whether a count header is inserted,
 * and ToArray yields the items. A reader is built over an array and a start index, placed with
 * SetPosition, and then reads typed values. The tests check that a read meeting the wrong tag
 * returns 0 and keeps the cursor, that bad lengths, counts, starts and nesting fail the stream
 * instead of reading past the end, and how strings pack into items.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "KernelTestSupport.h"
#include "modeller/kernel/ModItemStream.h"

namespace {

// Builds a vector from a brace list, so a test can hand a literal item array to a reader.
std::vector<ModItem> Items(std::initializer_list<ModItem> list) { return std::vector<ModItem>(list); }

TEST(ItemStream, CountHeaderGoesToIndexOne) {
  ModItemStream w;
  // Begin(1) reserves index 1 for the total item count, so the first value stays at 0 and later
  // values shift up by one: 15, then the header, then 7 and 2.5.
  w.Begin(1);
  w.WriteInt(15);
  w.WriteInt(7);
  w.WriteDouble(2.5);
  // ToArray fills the header with the final size, which counts the header itself: four here.
  const std::vector<ModItem> a = w.ToArray();
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(w.GetItemCount(), 4);
  EXPECT_EQ(a[0].IntValue(), 15);
  EXPECT_TRUE(a[1].Is(ModItemTag::Int));
  EXPECT_EQ(a[1].IntValue(), 4);
  EXPECT_EQ(a[2].IntValue(), 7);
  EXPECT_EQ(a[3].DoubleValue(), 2.5);

  // Begin(0) restarts the same writer without a header, so two writes give exactly two items and
  // nothing from the earlier round remains.
  w.Begin(0);
  w.WriteInt(15);
  w.WriteInt(7);
  EXPECT_EQ(w.ToArray().size(), 2u);
}

TEST(ItemStream, ShortAndIntConversions) {
  ModItemStream w;
  w.Begin(0);
  // Only the low 16 bits are kept, and they are stored as a Short item: 70000 - 65536 = 4464.
  w.WriteIntAsShort(70000);
  w.WriteShort(-2);
  w.WriteInt(70000);
  w.WriteInt(65537);
  const std::vector<ModItem> a = w.ToArray();
  EXPECT_TRUE(a[0].Is(ModItemTag::Short));
  EXPECT_EQ(a[0].ShortValue(), 4464);

  ModItemStream r(a, 0);
  r.SetPosition(0);
  std::int32_t v = 0;
  EXPECT_EQ(r.ReadIntAsShort(v), 1);
  EXPECT_EQ(v, 4464);
  EXPECT_EQ(r.ReadInt(v), 0);  // a tag-3 item is not an int
  // The refused ReadInt left the cursor at 1, on the Short -2, and did not fail the stream.
  EXPECT_EQ(r.GetPosition(), 1);
  EXPECT_EQ(r.ReadIntAsShort(v), 1);
  EXPECT_EQ(v, -2);
  // ReadCount takes the whole Int item 70000.
  EXPECT_EQ(r.ReadCount(v), 1);
  EXPECT_EQ(v, 70000);
  std::int16_t s = 0;
  // ReadShort also accepts an Int item and narrows it.
  EXPECT_EQ(r.ReadShort(s), 1);
  EXPECT_EQ(s, 1);  // low 16 bits of 65537
  EXPECT_FALSE(r.Failed());
}

TEST(ItemStream, ShortOrIntKeepsTheWholeValue) {
  const struct {
    std::int32_t value;
    ModItemTag tag;
  } cases[] = {{-32768, ModItemTag::Short}, {32767, ModItemTag::Short}, {-32769, ModItemTag::Int},
               {32768, ModItemTag::Int},    {65537, ModItemTag::Int}};
  for (const auto& k : cases) {
    ModItemStream w;
    w.Begin(0);
    // A Short is chosen only inside -32768..32767, and an Int is used outside that range.
    // ReadIntAsShort therefore returns each value whole, including 65537, which WriteIntAsShort
    // would cut to 1.
    w.WriteShortOrInt(k.value);
    const std::vector<ModItem> a = w.ToArray();
    EXPECT_TRUE(a[0].Is(k.tag)) << k.value;
    ModItemStream r(a, 0);
    r.SetPosition(0);
    std::int32_t v = 0;
    EXPECT_EQ(r.ReadIntAsShort(v), 1);
    EXPECT_EQ(v, k.value);
  }
}

TEST(ItemStream, WrongTagIsNotConsumed) {
  const auto a = Items({ModItem(1.5), ModItem(Point3D(1, 2, 3))});
  ModItemStream r(a, 0);
  r.SetPosition(0);
  Point3D p(9, 9, 9);
  // The first item is a double, so ReadPoint leaves both p and the cursor unchanged, and the
  // ReadDouble that follows still gets 1.5.
  EXPECT_EQ(r.ReadPoint(p), 0);
  ExpectNear(p, Point3D(9, 9, 9));
  double d = 0;
  EXPECT_EQ(r.ReadDouble(d), 1);
  EXPECT_EQ(r.ReadPoint(p), 1);
  ExpectNear(p, Point3D(1, 2, 3));
  EXPECT_FALSE(r.Failed());
}

TEST(ItemStream, StringsPackFourCharactersAnItem) {
  // ceil(n/4) + 1 items for n characters.
  for (const char* text : {"", "a", "abcd", "abcde", "abcdefgh", "abcdefghi"}) {
    ModItemStream w;
    w.Begin(0);
    // A string is stored as its length followed by its characters, four to an item: "abcdefghi"
    // has 9 characters, so (9 + 3) / 4 = 3 character items plus the length gives 4.
    w.WriteString(text);
    const std::vector<ModItem> a = w.ToArray();
    const std::size_t n = std::strlen(text);
    EXPECT_EQ(a.size(), (n + 3) / 4 + 1) << text;
    // StringItemCount counts only the character items, not the length item.
    EXPECT_EQ(StringItemCount(text), static_cast<std::int32_t>((n + 3) / 4));
    ModItemStream r(a, 0);
    r.SetPosition(0);
    std::string back = "old";
    EXPECT_EQ(r.ReadString(back), 1);
    EXPECT_EQ(back, text);
    // A good read leaves the cursor just past the last character item.
    EXPECT_EQ(r.GetPosition(), static_cast<std::int32_t>(a.size()));
  }
  ModItemStream w;
  w.Begin(0);
  w.WriteString("abcde");
  const std::vector<ModItem> a = w.ToArray();
  // The length item holds 5, the first four characters share item 1, and the fifth sits alone in
  // item 2.
  EXPECT_EQ(a[0].IntValue(), 5);
  EXPECT_EQ(static_cast<std::uint32_t>(a[1].IntValue()), 0x64636261u);
  EXPECT_EQ(a[2].IntValue(), 0x65);
}

TEST(ItemStream, BrokenStringLeavesCursorBeforeItsLength) {
  auto a = Items({ModItem(std::int32_t{5}), ModItem(std::int32_t{0x64636261}), ModItem(1.0)});
  ModItemStream r(a, 0);
  r.SetPosition(0);
  std::string text = "keep";
  // The length 5 calls for two character items, but the second one is a double. ReadString returns
  // 0, keeps the old text and rewinds to the length item.
  EXPECT_EQ(r.ReadString(text), 0);
  EXPECT_EQ(text, "keep");
  EXPECT_EQ(r.GetPosition(), 0);
  EXPECT_FALSE(r.Failed());
}

TEST(ItemStream, PackAndUnpackIntoCallerArrays) {
  std::vector<ModItem> a(4);
  // Packing at index 1 writes the length plus two character items into indices 1 to 3 of the four,
  // and returns 3.
  EXPECT_EQ(PackStringItems(a, 1, "abcde"), 3);
  std::string back;
  EXPECT_EQ(UnpackStringItems(a, 1, back), 3);
  EXPECT_EQ(back, "abcde");
  // From index 2 the three items would need index 4, which the array does not have.
  EXPECT_EQ(PackStringItems(a, 2, "abcde"), -1);  // does not fit
  std::vector<ModItem> target(3);
  // The arrays are copied back to back from the start index, so 1.0, 2.0 and 3.0 land at indices 0
  // to 2.
  EXPECT_EQ(FlattenItemArrays(target, 0, {Items({ModItem(1.0)}), Items({ModItem(2.0), ModItem(3.0)})}), 2);
  EXPECT_EQ(target[2].DoubleValue(), 3.0);
  // Three items from index 1 would need index 3 in a target of size 3, so -1 is returned.
  EXPECT_EQ(FlattenItemArrays(target, 1, {Items({ModItem(1.0), ModItem(1.0), ModItem(1.0)})}), -1);
}

// Every way outside bytes can lie about their size fails the stream instead
// of reading past the array or allocating what a count claims.
TEST(ItemStream, BoundsFailTheStream) {
  const auto one = Items({ModItem(std::int32_t{3})});
  {
    ModItemStream r(one, 0);
    r.SetPosition(0);
    std::int32_t v = 0;
    EXPECT_EQ(r.ReadInt(v), 1);
    EXPECT_EQ(r.ReadInt(v), 0);  // past the end
    EXPECT_TRUE(r.Failed());
  }
  {
    // A start of 2 lies past a one-item array, so the constructor itself fails the stream.
    ModItemStream r(one, 2);  // start past the end
    EXPECT_TRUE(r.Failed());
  }
  {
    // A span built with kModMaxNestingDepth + 1 as its third argument fails the reader at once.
    ModItemStream r(ModItemSpan(one.data(), 1, kModMaxNestingDepth + 1), 0);
    EXPECT_TRUE(r.Failed());
  }
  {
    const auto a = Items({ModItem(std::int32_t{1000}), ModItem(std::int32_t{0})});
    ModItemStream r(a, 0);
    r.SetPosition(0);
    std::string text;
    // A length of 1000 claims (1000 + 3) / 4 = 250 character items where only one follows.
    EXPECT_EQ(r.ReadString(text), 0);  // length beyond the array
    EXPECT_TRUE(r.Failed());
  }
  {
    const auto a = Items({ModItem(std::int32_t{-1})});
    ModItemStream r(a, 0);
    r.SetPosition(0);
    std::string text;
    EXPECT_EQ(r.ReadString(text), 0);
    EXPECT_TRUE(r.Failed());
  }
  {
    ModItemStream r(one, 0);
    r.SetPosition(0);
    // CheckCount(1, 1) fits the single item and CheckCount(2, 1) does not; the refusal also marks
    // the stream failed.
    EXPECT_TRUE(r.CheckCount(1, 1));
    EXPECT_FALSE(r.CheckCount(2, 1));
    EXPECT_TRUE(r.Failed());
  }
  {
    ModItemStream r(one, 0);
    r.SetPosition(0);
    // ReadNested hands the callback a span and a start and expects the number of items consumed.
    // Zero, more than remain, and -1 each make it return false.
    EXPECT_FALSE(r.ReadNested([](const ModItemSpan&, std::int32_t) { return 0; }));  // consumed nothing
    EXPECT_TRUE(r.Failed());
  }
  {
    ModItemStream r(one, 0);
    r.SetPosition(0);
    EXPECT_FALSE(r.ReadNested([](const ModItemSpan&, std::int32_t) { return 2; }));  // more than remains
  }
  {
    ModItemStream r(one, 0);
    r.SetPosition(0);
    EXPECT_FALSE(r.ReadNested([](const ModItemSpan&, std::int32_t) { return -1; }));  // refused
  }
}

TEST(ItemStream, NestingDepthIsLimited) {
  // A load that nests one level per item fails at the limit instead of
  // exhausting the stack.
  std::vector<ModItem> a(200, ModItem(std::int32_t{1}));
  // Each level reads one int and, while items remain, recurses through ReadNested, so 200 items
  // would nest 200 deep; a failed level reports -1 upward.
  std::function<std::int32_t(const ModItemSpan&, std::int32_t)> load = [&](const ModItemSpan& span,
                                                                            std::int32_t start) {
    ModItemStream s(span, start);
    s.SetPosition(0);
    std::int32_t v = 0;
    s.ReadInt(v);
    if (s.Remaining() > 0) s.ReadNested(load);
    return s.Failed() ? -1 : s.GetPosition();
  };
  // The limit stops the 200-level chain, while ten levels fit and report all 10 items consumed.
  EXPECT_EQ(load(ModItemSpan(a), 0), -1);
  std::vector<ModItem> shallow(10, ModItem(std::int32_t{1}));
  EXPECT_EQ(load(ModItemSpan(shallow), 0), 10);
}

}  // namespace
