/*
 * Tests BSTR allocation, conversions between UTF-16, UTF-8 and the active ANSI code page, and the
 * GUID text form. The code page is process-wide, so CodePageTest puts back 65001 after each test
 * that changes it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Bstr.h"
#include "platform/ComTypes.h"

namespace {

// Restores the default code page after each test.
class CodePageTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ends the test early, so a failed case cannot leave 1252 or 1250
  // active for later tests.
  void TearDown() override { SetActiveAnsiCodePage(65001); }
};

TEST(Bstr, AllocationKeepsLengthAndTerminator) {
  const char16_t text[] = {u'a', 0, u'b'};
  BSTR s = SysAllocStringLen(text, 3);  // embedded NUL is kept
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 3u);
  // The byte length is twice the unit count: 3 UTF-16 units give 6 bytes.
  EXPECT_EQ(SysStringByteLen(s), 6u);
  EXPECT_EQ(s[2], u'b');
  // A terminator follows the counted text, so the string also reads as NUL-terminated.
  EXPECT_EQ(s[3], 0);
  SysFreeString(s);

  BSTR z = SysAllocStringLen(nullptr, 4);
  EXPECT_EQ(SysStringLen(z), 4u);
  EXPECT_EQ(z[0], 0);
  SysFreeString(z);

  BSTR b = SysAllocStringByteLen("abc", 3);  // odd byte count
  EXPECT_EQ(SysStringByteLen(b), 3u);
  // Three bytes hold one whole UTF-16 unit; the odd byte shows only in the byte length.
  EXPECT_EQ(SysStringLen(b), 1u);
  SysFreeString(b);

  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);  // null is the empty text
  SysFreeString(nullptr);
  EXPECT_EQ(BstrToAnsi(nullptr), "");
}

TEST(Bstr, ReAllocReplacesText) {
  BSTR s = SysAllocString(u"old");
  ASSERT_TRUE(SysReAllocString(&s, u"newer"));
  EXPECT_EQ(std::u16string(s), u"newer");
  SysFreeString(s);
}

TEST_F(CodePageTest, RoundTripsEveryByteInBothCodePages) {
  for (UINT cp : {1252u, 1250u}) {
    ASSERT_TRUE(SetActiveAnsiCodePage(cp));
    std::string all;
    // Each nonzero byte value must come back unchanged through AnsiToBstr and BstrToAnsi.
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    BSTR s = AnsiToBstr(all);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), all.size());
    EXPECT_EQ(BstrToAnsi(s), all) << "code page " << cp;
    SysFreeString(s);
  }
}

TEST_F(CodePageTest, KnownCharactersAndUnmappable) {
  struct Case {
    UINT cp;
    std::u16string wide;
    std::string ansi;
  };
  const Case cases[] = {
      {1252, u"\u20AC", "\x80"},          // euro sign
      {1252, u"\u00E9", "\xE9"},          // e acute, Latin-1 range
      {1252, u"\u0178", "\x9F"},          // Y diaeresis
      {1252, u"\u0159", "?"},             // r caron: not in 1252
      {1250, u"\u0159", "\xF8"},          // r caron in 1250
      {1250, u"\u0141\u00F3d\u017A", "\xA3\xF3" "d\x9F"},  // Polish city name
      {1250, u"\u00E8", "?"},             // e grave: not in 1250
      {1250, u"\u02D9", "\xFF"},
      {1252, u"a\U0001F600b", "a?b"},     // surrogate pair: one '?'
      {1252, u"\u4E2D", "?"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetActiveAnsiCodePage(c.cp));
    EXPECT_EQ(Utf16ToAnsi(c.wide), c.ansi) << "code page " << c.cp;
    // The reverse direction is checked only where no '?' was substituted, since that substitution
    // loses the character.
    if (c.ansi.find('?') == std::string::npos) EXPECT_EQ(AnsiToUtf16(c.ansi), c.wide);
  }
}

TEST_F(CodePageTest, UnsupportedCodePageIsRefused) {
  EXPECT_EQ(GetActiveAnsiCodePage(), 65001u);  // UTF-8 by default
  EXPECT_FALSE(SetActiveAnsiCodePage(437));
  // The refused call leaves the active code page as it was.
  EXPECT_EQ(GetActiveAnsiCodePage(), 65001u);
}

// The default conversion loses nothing: distinct texts stay distinct.
TEST_F(CodePageTest, Utf8DefaultIsLossless) {
  for (const std::u16string& wide : {std::u16string(u"Нагрузка"),
                                     std::u16string(u"荷载"), std::u16string(u"a😀b")}) {
    // Texts outside any single-byte page survive because the default is UTF-8.
    EXPECT_EQ(AnsiToUtf16(Utf16ToAnsi(wide)), wide);
    EXPECT_EQ(Utf16ToAnsi(wide).find('?'), std::string::npos);
  }
}

TEST(Utf8, RoundTripAndMalformedInput) {
  const std::u16string wide = u"x\u00E9\u20AC\U0001F600";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(wide)), wide);
  EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFD" "b");
  // Each byte of the cut sequence becomes its own U+FFFD.
  EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");  // truncated sequence
  // The two-byte overlong form of NUL is rejected, not decoded to zero.
  EXPECT_EQ(Utf8ToUtf16("\xC0\x80"), u"\uFFFD\uFFFD");  // overlong NUL
}

TEST(Guid, TextFormRoundTripAndRejects) {
  const GUID g{0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  const std::string text = GuidToString(g);
  EXPECT_EQ(text, "{12345678-9ABC-DEF0-0123-456789ABCDEF}");
  GUID back{};
  ASSERT_TRUE(GuidFromString("{12345678-9abc-def0-0123-456789abcdef}", &back));
  EXPECT_EQ(back, g);
  GUID untouched = GUID_NULL;
  for (const char* bad : {"12345678-9ABC-DEF0-0123-456789ABCDEF", "{12345678-9ABC-DEF0-0123-456789ABCDEG}",
                          "{12345678-9ABC-DEF0-0123456789ABCDEF0}", "{12345678-9ABC-DEF0-0123-456789ABCDE}", ""}) {
    EXPECT_FALSE(GuidFromString(bad, &untouched)) << bad;
  }
  // Rejected text never writes the output GUID.
  EXPECT_EQ(untouched, GUID_NULL);
}

}  // namespace
